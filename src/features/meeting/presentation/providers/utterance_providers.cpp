/*
 * Loads, pages and edits the selected meeting's transcript, with a process-wide cache holding one
 * list per meeting. build() reads the cached list, awaits the first page from loadUtterances(),
 * merges the two and writes the result back before it becomes the provider's state. loadMore()
 * continues from the token kept in m_page, and editUtterance() patches one item after the service
 * has accepted the text. Both write the cache first and the state second. Each coroutine checks
 * mounted() after its await before it touches the notifier's state.
 */
#include "features/meeting/presentation/providers/utterance_providers.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/log/log.h"
#include "features/meeting/domain/models/meeting_errors.h"

#include <algorithm>
#include <map>

namespace {

// The sort is stable, so items with equal sequences keep the order in which they were appended.
void sortBySequence(QList<UtteranceItem> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const UtteranceItem &a, const UtteranceItem &b) { return a.sequence < b.sequence; });
}

} // namespace

// A linear scan is enough because set() trims the list to kCapacity entries.
std::list<UtteranceLruCache::Entry>::iterator UtteranceLruCache::find(const QString &meetingId)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&meetingId](const Entry &entry) { return entry.first == meetingId; });
}

QList<UtteranceItem> UtteranceLruCache::get(const QString &meetingId)
{
    const auto it = find(meetingId);
    if (it == m_entries.end())
        return {};
    // splice() relinks the node at the end without copying the transcript, so back() on the next
    // line is the entry just found.
    m_entries.splice(m_entries.end(), m_entries, it);
    return m_entries.back().second;
}

void UtteranceLruCache::set(const QString &meetingId, QList<UtteranceItem> items)
{
    // Erasing first keeps one entry per meeting and lets the append below mark it as the most
    // recent. A 21st meeting makes the size 21, so the loop drops one entry from the front, the
    // one unused for longest.
    if (const auto it = find(meetingId); it != m_entries.end())
        m_entries.erase(it);
    m_entries.emplace_back(meetingId, std::move(items));
    while (m_entries.size() > std::size_t(kCapacity))
        m_entries.pop_front();
}

bool UtteranceLruCache::contains(const QString &meetingId) const
{
    // Unlike get(), this leaves the order of use alone, so asking does not protect a meeting from
    // being dropped.
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&meetingId](const Entry &entry) { return entry.first == meetingId; });
}

UtteranceLruCache &utteranceLruCache()
{
    static UtteranceLruCache cache;
    return cache;
}

QList<UtteranceItem> mergeUtterancePage(const QList<UtteranceItem> &cached, const QList<UtteranceItem> &page)
{
    // The page is not sorted here; build() passes one that loadUtterances() has already put in
    // order.
    if (cached.isEmpty())
        return page;
    // The map's key order gives the ascending result. With a page of 4 and 5 and a cache of final
    // 3, partial 5 and partial 7, the result is 4, 5 from the page and partial 7; the final 3 is
    // dropped because only partial items are carried over.
    std::map<int, UtteranceItem> bySequence;
    for (const UtteranceItem &item : page)
        bySequence.insert_or_assign(item.sequence, item);
    // Interim lines the node has not confirmed yet stay until a page holds their sequence.
    for (const UtteranceItem &item : cached) {
        if (item.isPartial && !bySequence.contains(item.sequence))
            bySequence.emplace(item.sequence, item);
    }
    QList<UtteranceItem> merged;
    merged.reserve(qsizetype(bySequence.size()));
    for (auto &[sequence, item] : bySequence)
        merged.append(std::move(item));
    return merged;
}

const TaggedLogger &UtteranceListNotifier::logger()
{
    static const TaggedLogger log(QStringLiteral("UtteranceList"));
    return log;
}

MeetingGrpcService &UtteranceListNotifier::service()
{
    return *ref().read(meetingGrpcServiceProvider);
}

std::optional<QString> UtteranceListNotifier::selectedMeetingId()
{
    return ref().read(selectedMeetingIdProvider);
}

QList<UtteranceItem> UtteranceListNotifier::currentList() const
{
    const QList<UtteranceItem> *list = state().valueOrNull();
    return list ? *list : QList<UtteranceItem>();
}

void UtteranceListNotifier::setCache(const QString &meetingId, const QList<UtteranceItem> &items)
{
    // The cache is a plain object that providers cannot watch, so each write through here also
    // bumps the revision, which they can.
    utteranceLruCache().set(meetingId, items);
    ref().notifier(utteranceCacheRevisionProvider).increment();
}

Stream<int> UtteranceListNotifier::onInserted()
{
    return ref().read(utteranceInsertionControllerProvider)->stream();
}

QCoro::Task<QList<UtteranceItem>> UtteranceListNotifier::build()
{
    // The handle stays in the coroutine frame until the end, across the await after which members
    // are used again.
    auto self = retain();
    // watch() ties this build to the selection, whereas selectedMeetingId() only reads it and
    // creates no dependency.
    const std::optional<QString> meetingId = ref().watch(selectedMeetingIdProvider);
    if (!meetingId) {
        m_page.clear();
        co_return {};
    }
    const QList<UtteranceItem> cached = utteranceLruCache().get(*meetingId);
    auto first = loadUtterances(*meetingId);
    const QList<UtteranceItem> page = co_await first;
    // The notifier went away during the load, so the page is returned without writing the cache or
    // bumping the revision.
    if (!mounted())
        co_return page;
    const QList<UtteranceItem> merged = mergeUtterancePage(cached, page);
    setCache(*meetingId, merged);
    co_return merged;
}

QCoro::Task<QList<UtteranceItem>> UtteranceListNotifier::loadUtterances(QString meetingId)
{
    auto self = retain();
    // Clearing before the request means a failed load leaves no token from the earlier list.
    m_page.clear();
    try {
        auto call = service().getUtterances(meetingId);
        const meetingpb::GetUtterancesResponse response = co_await call;
        if (!mounted())
            co_return {};
        // An error reply is logged and shown here, then thrown. The StateError handler below
        // rethrows it untouched, so the general handler does not report it a second time.
        if (response.has_error()) {
            const QString text = QStringLiteral("加载发言记录失败：") + safePublicMessage(response.error());
            logger().e(text);
            ref().notifier(appFeedbackProvider).error(text);
            throw StateError(text);
        }
        m_page.keep(response.next_page_token());
        QList<UtteranceItem> items;
        items.reserve(response.utterances_size());
        for (const auto &utterance : response.utterances())
            items.append(utteranceFromProto(utterance));
        sortBySequence(items);
        co_return items;
    } catch (const StateError &) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().e(QStringLiteral("加载发言记录异常"), error);
        const QString text = QStringLiteral("加载发言记录异常：") + exceptionTextForm(error);
        // Feedback goes through ref() and so needs a mounted notifier; the StateError is thrown
        // either way.
        if (mounted())
            ref().notifier(appFeedbackProvider).error(text);
        throw StateError(text);
    }
}

QCoro::Task<> UtteranceListNotifier::loadMore()
{
    if (!m_page.hasMore())
        co_return;
    const std::optional<QString> meetingId = selectedMeetingId();
    if (!meetingId)
        co_return;
    auto self = retain();
    const auto failedText = [this](const QString &error) {
        return meetingText(ref(), QStringLiteral("meeting.load_more_utterances_failed"),
                           {{QStringLiteral("error"), error}}, QStringLiteral("加载更多发言失败：{error}"));
    };
    try {
        auto call = service().getUtterances(*meetingId, m_page.nextPageToken);
        const meetingpb::GetUtterancesResponse response = co_await call;
        if (!mounted())
            co_return;
        // A failed reply leaves both the token and the list as they were, so the next call asks
        // for the same page again.
        if (response.has_error()) {
            ref().notifier(appFeedbackProvider).error(failedText(safePublicMessage(response.error())));
            co_return;
        }
        m_page.keep(response.next_page_token());
        QList<UtteranceItem> items = currentList();
        for (const auto &utterance : response.utterances())
            items.append(utteranceFromProto(utterance));
        sortBySequence(items);
        // The cache write comes before setState() because the list is moved away there.
        setCache(*meetingId, items);
        setState(AsyncValue<QList<UtteranceItem>>::data(std::move(items)));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().e(QStringLiteral("加载更多发言异常"), error);
        if (mounted())
            ref().notifier(appFeedbackProvider).error(failedText(publicErrorMessage(error)));
    }
}

QCoro::Task<bool> UtteranceListNotifier::editUtterance(QString utteranceId, QString newText)
{
    const std::optional<QString> meetingId = selectedMeetingId();
    if (!meetingId)
        co_return false;
    auto self = retain();
    try {
        auto call = service().updateUtterance(*meetingId, newText, utteranceId);
        const meetingpb::UpdateUtteranceResponse response = co_await call;
        // A refused edit is reported to the caller only as false, with no feedback shown from
        // here.
        if (response.has_error())
            co_return false;
        if (!mounted())
            co_return true;
        QList<UtteranceItem> items = currentList();
        // The list is read and searched after the await, since it may have changed while the call
        // ran.
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&utteranceId](const UtteranceItem &item) { return item.id == utteranceId; });
        if (it != items.end()) {
            *it = it->copyWith(newText, true);
            if (const std::optional<QString> stillSelected = selectedMeetingId())
                setCache(*stillSelected, items);
            setState(AsyncValue<QList<UtteranceItem>>::data(std::move(items)));
        }
        co_return true;
    } catch (...) {
        logger().e(QStringLiteral("编辑发言异常"), std::current_exception());
        co_return false;
    }
}

const NotifierProvider<UtteranceCacheRevisionNotifier> utteranceCacheRevisionProvider;
const Provider<std::shared_ptr<StreamController<int>>> utteranceInsertionControllerProvider{[](Ref &ref) {
    auto controller = std::make_shared<StreamController<int>>(StreamKind::broadcast);
    // The callback shares ownership of the controller, so it still exists when disposal closes the
    // stream.
    ref.onDispose([controller] { controller->close(); });
    return controller;
}};
const AsyncNotifierProvider<UtteranceListNotifier> utteranceListProvider{{.dependencies = {&effectiveI18nProvider}}};
