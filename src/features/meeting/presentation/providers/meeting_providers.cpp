/*
 * Keeps the paged meeting list, the pane flags of the meeting page and the providers that expose
 * them. Both the first build and a refresh go through loadMeetings, which resets the page cursor,
 * asks for the first page and converts the answer; loadMore then continues from the cursor's
 * token. A failed first page is thrown and so becomes the list's state, while a failed later page
 * is only shown as feedback and leaves the list as it was. Creating and deleting edit the held
 * list after the node has agreed, without loading it again. After a wait, mounted() is checked
 * before the state or ref() is used.
 */
#include "features/meeting/presentation/providers/meeting_providers.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/log/log.h"
#include "features/meeting/domain/models/meeting_errors.h"

#include <chrono>

namespace {

// Log lines get the name of the error code only; the error's message is left out of them.
QString codeName(const tessaramundelion::client::common::Error &error)
{
    return QString::fromStdString(tessaramundelion::client::common::ErrorCode_Name(error.code()));
}

// Clears a mark however the scope ends.
class MarkGuard final
{
public:
    explicit MarkGuard(bool &mark)
        : m_mark(mark)
    {
        m_mark = true;
    }
    // Runs on co_return as well as on a throw, so no exit path has to lower the mark itself. The
    // guard holds a reference, so the mark must outlive it.
    ~MarkGuard() { m_mark = false; }
    Q_DISABLE_COPY_MOVE(MarkGuard)

private:
    bool &m_mark;
};

} // namespace

const TaggedLogger &MeetingListNotifier::logger()
{
    static const TaggedLogger log(QStringLiteral("MeetingList"));
    return log;
}

MeetingGrpcService &MeetingListNotifier::service()
{
    return *ref().read(meetingGrpcServiceProvider);
}

AppFeedbackNotifier &MeetingListNotifier::feedback()
{
    return ref().notifier(appFeedbackProvider);
}

// Gives a copy that callers may edit and pass to setState. While the state holds no value, the
// result is an empty list.
QList<MeetingInfo> MeetingListNotifier::currentList() const
{
    const QList<MeetingInfo> *list = state().valueOrNull();
    return list ? *list : QList<MeetingInfo>();
}

QCoro::Task<QList<MeetingInfo>> MeetingListNotifier::build()
{
    auto first = loadMeetings();
    co_return co_await first;
}

QCoro::Task<QList<MeetingInfo>> MeetingListNotifier::loadMeetings()
{
    auto self = retain();
    // Dropped before the request goes out: until a new first page has arrived, hasMore() is false
    // and loadMore returns at once, so a token from the former listing cannot be used. After a
    // failure it stays that way.
    m_page.clear();
    try {
        auto call = service().listMeetings();
        const meetingpb::ListMeetingsResponse response = co_await call;
        // With the notifier gone there is no state to fill, and ref() must not be used for texts
        // or feedback.
        if (!mounted())
            co_return {};
        if (response.has_error()) {
            // A blocked page is told apart first and thrown as its own type, without a log line or
            // feedback, so that readers of the state can recognise it.
            if (auto block = meetingAccessBlockFor(ref(), response.error()))
                throw MeetingAccessBlockedException(std::move(*block));
            // The same text goes to the feedback and into the exception, so the message shown and
            // the list's error state agree.
            const QString text = localizedMeetingUserVisibleError(ref(), safePublicMessage(response.error()));
            logger().e(QStringLiteral("加载会议列表失败: code=") + codeName(response.error()));
            feedback().error(text);
            throw StateError(text);
        }
        // An empty token counts as the last page, after which hasMore() is false.
        m_page.keep(response.next_page_token());
        QList<MeetingInfo> meetings;
        meetings.reserve(response.meetings_size());
        for (const auto &meeting : response.meetings())
            meetings.append(meetingFromProto(meeting));
        co_return meetings;
    } catch (const MeetingAccessBlockedException &) {
        // These two types already have their final form. Without the rethrows the catch-all below
        // would handle them again and give a second feedback message for one failure.
        throw;
    } catch (const StateError &) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The original exception goes on untouched here, since looking for a block or translating
        // it needs ref().
        if (!mounted())
            throw;
        // A block can also arrive as a thrown failure instead of an error in the response, so it
        // is looked for on this path too.
        if (auto block = meetingAccessBlockFor(ref(), error))
            throw MeetingAccessBlockedException(std::move(*block));
        logger().e(QStringLiteral("加载会议列表异常"), error);
        const QString text = localizedMeetingUserVisibleError(ref(), error);
        feedback().error(text);
        throw StateError(text);
    }
}

QCoro::Task<> MeetingListNotifier::loadMore()
{
    if (!m_page.hasMore() || m_loadingMore)
        co_return;
    auto self = retain();
    // Declared after self, so it is destroyed first and lowers the member while self is still
    // held.
    const MarkGuard loading(m_loadingMore);
    // Reads ref(), so it may be called only once mounted() has been confirmed.
    const auto failedText = [this](const QString &error) {
        return meetingText(ref(), QStringLiteral("meeting.load_more_meetings_failed"),
                           {{QStringLiteral("error"), error}}, QStringLiteral("加载更多会议失败：{error}"));
    };
    try {
        auto call = service().listMeetings(m_page.nextPageToken);
        const meetingpb::ListMeetingsResponse response = co_await call;
        if (!mounted())
            co_return;
        // The cursor is not touched on failure, so the next call asks for the same page again.
        if (response.has_error()) {
            feedback().error(failedText(safePublicMessage(response.error())));
            co_return;
        }
        m_page.keep(response.next_page_token());
        // Read after the wait, not before it: a meeting created or deleted while the page was on
        // its way would otherwise be undone by the setState below.
        QList<MeetingInfo> meetings = currentList();
        for (const auto &meeting : response.meetings())
            meetings.append(meetingFromProto(meeting));
        setState(AsyncValue<QList<MeetingInfo>>::data(std::move(meetings)));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().e(QStringLiteral("加载更多会议异常"), error);
        if (mounted())
            feedback().error(failedText(publicErrorMessage(error)));
    }
}

// Failures are only logged, with no feedback; the caller learns of them from the empty result and
// has to tell the user.
QCoro::Task<std::optional<MeetingInfo>> MeetingListNotifier::createMeeting(QString title, QString description)
{
    auto self = retain();
    try {
        auto call = service().createMeeting(title, description);
        const meetingpb::CreateMeetingResponse response = co_await call;
        if (response.has_error()) {
            logger().e(QStringLiteral("创建会议失败: code=") + codeName(response.error()));
            co_return std::nullopt;
        }
        const MeetingInfo created = meetingFromProto(response.meeting());
        // The meeting exists on the node by now, so it is returned even when the list can no
        // longer take it.
        if (mounted()) {
            QList<MeetingInfo> meetings = currentList();
            meetings.prepend(created);
            setState(AsyncValue<QList<MeetingInfo>>::data(std::move(meetings)));
        }
        co_return created;
    } catch (...) {
        logger().e(QStringLiteral("创建会议异常"), std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<bool> MeetingListNotifier::deleteMeeting(QString meetingId)
{
    auto self = retain();
    try {
        auto call = service().deleteMeeting(meetingId);
        const meetingpb::DeleteMeetingResponse response = co_await call;
        if (response.has_error()) {
            logger().e(QStringLiteral("删除会议失败: code=") + codeName(response.error()));
            co_return false;
        }
        if (mounted()) {
            QList<MeetingInfo> meetings = currentList();
            // When the id is not among the loaded pages nothing is removed, and the call still
            // returns true.
            meetings.removeIf([&meetingId](const MeetingInfo &meeting) { return meeting.id == meetingId; });
            setState(AsyncValue<QList<MeetingInfo>>::data(std::move(meetings)));
        }
        co_return true;
    } catch (...) {
        logger().e(QStringLiteral("删除会议异常"), std::current_exception());
        co_return false;
    }
}

QCoro::Task<> MeetingListNotifier::refresh()
{
    auto self = retain();
    setState(AsyncValue<QList<MeetingInfo>>::loading());
    // Holds either result until the try block is left, so setState runs once and outside it. Both
    // branches fill it, which is why it can be dereferenced without a check.
    std::optional<AsyncValue<QList<MeetingInfo>>> outcome;
    try {
        auto first = loadMeetings();
        QList<MeetingInfo> meetings = co_await first;
        outcome = AsyncValue<QList<MeetingInfo>>::data(std::move(meetings));
    } catch (...) {
        outcome = AsyncValue<QList<MeetingInfo>>::error(std::current_exception());
    }
    // Also discards the empty list loadMeetings returns when the notifier went away during the
    // wait.
    if (mounted())
        setState(std::move(*outcome));
}

// An empty argument keeps the present value. From {true, false, false}, copyWith(nullopt, true,
// true) gives {true, true, true}.
MeetingUIState MeetingUIState::copyWith(std::optional<bool> list, std::optional<bool> summary,
                                        std::optional<bool> autoGenerate) const
{
    return MeetingUIState{list.value_or(showList), summary.value_or(showSummary),
                          autoGenerate.value_or(autoGenerateSummary)};
}

void MeetingUINotifier::toggleSummary()
{
    setState(state().copyWith(std::nullopt, !state().showSummary));
}

void MeetingUINotifier::toggleList()
{
    setState(state().copyWith(!state().showList));
}

void MeetingUINotifier::requestSummary()
{
    setState(state().copyWith(std::nullopt, true, true));
    // Finished timers are removed at the next request instead of in their callbacks, where erasing
    // one would destroy the timer whose callback is still running.
    std::erase_if(m_autoGenerateResets, [](const std::unique_ptr<Timer> &timer) { return !timer->isActive(); });
    TimerFactory *timers = ref().read(meetingTimersProvider);
    // The timers belong to this notifier: they are cancelled when it goes.
    m_autoGenerateResets.push_back(timers->singleShot(std::chrono::milliseconds(500), [this] {
        // With requests at 0 and 300 ms, the first timer lowers the flag at 500 ms and the second,
        // at 800 ms, finds it already down. The summary pane itself stays open.
        if (mounted())
            setState(state().copyWith(std::nullopt, std::nullopt, false));
    }));
}

// Hands out the address of the shared instance, so readers must not delete it.
const Provider<MeetingGrpcService *> meetingGrpcServiceProvider{[](Ref &) { return &MeetingGrpcService::instance(); }};
const Provider<const Clock *> meetingClockProvider{[](Ref &ref) { return ref.read(clockProvider); }};
const AsyncNotifierProvider<MeetingListNotifier> meetingListProvider{{.dependencies = {&effectiveI18nProvider}}};
const NotifierProvider<SelectedMeetingIdNotifier> selectedMeetingIdProvider;
// The response is passed on as it came, without looking into it; a thrown failure leaves through
// the future.
const FutureProvider<meetingpb::GetMeetingCapabilitiesResponse> meetingCapabilitiesProvider{
    [](Ref &ref) -> QCoro::Task<meetingpb::GetMeetingCapabilitiesResponse> {
        MeetingGrpcService *service = ref.watch(meetingGrpcServiceProvider);
        auto call = service->getCapabilities();
        co_return co_await call;
    }};
const NotifierProvider<MeetingUINotifier> meetingUIProvider;
