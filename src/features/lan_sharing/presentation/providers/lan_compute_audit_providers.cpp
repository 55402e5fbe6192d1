/*
 * Loads compute receipts page by page into one growing list, and filters single records for
 * display. A page travels from the service through the loader provider to the notifier, which
 * either replaces the list (first page) or appends to it (further pages). Both paths share
 * m_generation: a first-page load raises it, a further page just reads it, and each compares it
 * again after its await before touching the state.
 */
#include "features/lan_sharing/presentation/providers/lan_compute_audit_providers.h"

#include "core/connection/diagnostics/public_error_message.h"

// The loader keeps the bare service pointer, so the service must outlive each loader made here.
// Static initialisation takes just the address of the service provider, so the order in which
// source files are initialised does not matter.
const Provider<LanComputeReceiptPageLoader> lanComputeReceiptPageLoaderProvider{
    [](Ref &ref) -> LanComputeReceiptPageLoader {
        LanComputeGrpcService *service = ref.watch(lanComputeServiceProvider);
        return [service](LanComputeReceiptQuery query) { return service->listLanComputeReceipts(std::move(query)); };
    },
    {.dependencies = {&lanComputeServiceProvider}}};

const AsyncNotifierProvider<LanComputeAuditNotifier> lanComputeAuditProvider{
    {.dependencies = {&lanComputeReceiptPageLoaderProvider}}};

LanComputeAuditState LanComputeAuditState::copyWith(bool loadingMore, QString moreError, Changes changes) const
{
    // The two loading fields are overwritten on each call, while an unset member of changes keeps
    // the old value. So copyWith(false, message) ends the loading mark and shows the error without
    // losing a record.
    LanComputeAuditState next = *this;
    next.isLoadingMore = loadingMore;
    next.loadMoreError = std::move(moreError);
    if (changes.spaceId)
        next.spaceId = std::move(*changes.spaceId);
    if (changes.records)
        next.records = std::move(*changes.records);
    if (changes.hasMore)
        next.hasMore = *changes.hasMore;
    return next;
}

QCoro::Task<LanComputeAuditState> LanComputeAuditNotifier::build()
{
    auto self = retain();
    const quint64 generation = ++m_generation;
    auto loading = loadFirstPage();
    LanComputeAuditState loaded = co_await loading;
    // A refresh started meanwhile owns the state; keep what it shows.
    if (generation != m_generation && mounted()) {
        if (const LanComputeAuditState *current = state().valueOrNull()) {
            LanComputeAuditState kept = *current;
            co_return kept;
        }
    }
    co_return loaded;
}

QCoro::Task<LanComputeAuditState> LanComputeAuditNotifier::loadFirstPage()
{
    const LanComputeReceiptPageLoader loader = ref().read(lanComputeReceiptPageLoaderProvider);
    auto loading = loader(LanComputeReceiptQuery{.pageSize = kPageSize});
    const LanComputeReceiptAuditPage page = co_await loading;
    co_return LanComputeAuditState{page.spaceId, page.records, page.hasMore, false, QString()};
}

QCoro::Task<> LanComputeAuditNotifier::refresh()
{
    auto self = retain();
    const quint64 generation = ++m_generation;
    setState(AsyncValue<LanComputeAuditState>::loading());
    // Success and failure are both stored here first, so the single check below decides for either
    // whether this refresh may still publish.
    std::optional<AsyncValue<LanComputeAuditState>> outcome;
    try {
        auto loading = loadFirstPage();
        LanComputeAuditState loaded = co_await loading;
        outcome = AsyncValue<LanComputeAuditState>::data(std::move(loaded));
    } catch (...) {
        outcome = AsyncValue<LanComputeAuditState>::error(std::current_exception());
    }
    if (mounted() && generation == m_generation)
        setState(std::move(*outcome));
}

QCoro::Task<> LanComputeAuditNotifier::loadMore()
{
    auto self = retain();
    const LanComputeAuditState *current = state().valueOrNull();
    // The null test must come first, since the later tests read through current. An empty list is
    // refused because the next query is built from its last record.
    if (!current || state().isLoading() || current->records.isEmpty() || !current->hasMore || current->isLoadingMore)
        co_return;
    // Copied because current points into the state, which the next setState replaces.
    const LanComputeAuditState base = *current;
    const quint64 generation = m_generation;
    // Set before the first await, so a second call made meanwhile sees isLoadingMore and returns.
    // It also clears the error of an earlier attempt.
    setState(AsyncValue<LanComputeAuditState>::data(base.copyWith(true, QString())));
    const LanComputeReceiptAuditRecord &last = base.records.last();
    // The last record's time and id mark where to go on. With 50 records loaded, the 50th supplies
    // both; if 20 more arrive, the list grows to 70 and the next call starts from the 70th.
    const LanComputeReceiptQuery query{base.spaceId, kPageSize, last.completedAtUnixMs, last.executionId};
    std::optional<LanComputeAuditState> next;
    try {
        const LanComputeReceiptPageLoader loader = ref().read(lanComputeReceiptPageLoaderProvider);
        auto loading = loader(query);
        const LanComputeReceiptAuditPage page = co_await loading;
        next =
            base.copyWith(false, QString(),
                          {.spaceId = page.spaceId, .records = base.records + page.records, .hasMore = page.hasMore});
    } catch (...) {
        // A failed page keeps the list and hasMore, so loadMore can be called again from the same
        // place.
        next = base.copyWith(false, publicErrorMessage(std::current_exception()));
    }
    if (mounted() && generation == m_generation)
        setState(AsyncValue<LanComputeAuditState>::data(std::move(*next)));
}

bool lanComputeAuditMatches(const LanComputeReceiptAuditRecord &record, LanComputeAuditOutcome outcome,
                            const QString &query)
{
    if (outcome == LanComputeAuditOutcome::succeeded && !record.succeeded)
        return false;
    if (outcome == LanComputeAuditOutcome::failed && record.succeeded)
        return false;
    // Spaces inside the query stay part of it. The text must occur within one field, so a match
    // cannot span two ids.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    const QStringList fields{record.executionId, record.reservationId, record.consumerNodeId, record.providerNodeId,
                             record.pluginId,    record.instanceId,    record.modelId,        record.replicaId};
    for (const QString &field : fields) {
        if (field.toLower().contains(needle))
            return true;
    }
    for (const QString &device : record.deviceIds) {
        if (device.toLower().contains(needle))
            return true;
    }
    return false;
}
