/*
 * Holds the search inputs, the LAN catalogue and the paged results, all tied to the identity they
 * were loaded for. SearchResultsNotifier watches the inputs, so a change of one rebuilds it to an
 * empty result; a search runs only when search() is called. search() freezes the inputs into
 * m_params, which loadMore() then works from. Answers that arrive late are held off in two ways:
 * the RPC scope is cancelled, and isCurrent() compares generation, authority and identity before a
 * page is applied.
 */
#include "features/knowledge_base/presentation/providers/search_providers.h"

#include "base/errors.h"

namespace {

const QString kTargetNotReady = QStringLiteral("搜索目标未就绪");

} // namespace

// Without an identity scope there is no authority, and the profile space is not watched at all.
const Provider<std::optional<SearchAuthority>> searchAuthorityProvider{[](Ref &ref) -> std::optional<SearchAuthority> {
    const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
    if (!scope)
        return std::nullopt;
    return searchAuthorityOf(*scope, ref.watch(profileSpaceProvider(*scope)));
}};

QStringList SelectedSearchKbIdsNotifier::build()
{
    // The value is not used; watching it empties the selection when the authority changes, so ids
    // chosen under one authority are not carried to the next.
    ref().watch(searchAuthorityProvider);
    return {};
}

// Drops selected ids that the given list lacks and keeps the order of selection: a, b, c against a
// list of c and a leaves a, c. An empty list clears the selection.
void SelectedSearchKbIdsNotifier::retainListed(const QList<KnowledgeBase> &knowledgeBases)
{
    QSet<QString> listed;
    for (const KnowledgeBase &knowledgeBase : knowledgeBases)
        listed.insert(knowledgeBase.id);
    QStringList kept;
    for (const QString &id : state()) {
        if (listed.contains(id))
            kept.append(id);
    }
    setState(std::move(kept));
}

const FutureProvider<QList<KnowledgeBase>> searchKbListProvider{
    [](Ref &ref) -> QCoro::Task<QList<KnowledgeBase>> {
        // Both providers are watched before the early return, so a login or a changed service
        // reloads the list. Logged out, the list is empty without a service call.
        const bool loggedIn = ref.watch(isLoggedInProvider);
        KnowledgeBaseOperations *service = ref.watch(knowledgeBaseServiceProvider);
        if (!loggedIn)
            co_return QList<KnowledgeBase>();
        auto load = service->listKnowledgeBases();
        QList<KnowledgeBase> list = co_await std::move(load);
        co_return list;
    },
    {.autoDispose = true}};

const Provider<LanCatalogLoader> lanCatalogLoaderProvider{[](Ref &ref) -> LanCatalogLoader {
    SearchGrpcService *service = ref.watch(searchServiceProvider);
    return [service](std::shared_ptr<SearchRpcScope> scope) { return service->listLanTargets(std::move(scope)); };
}};

const FutureProvider<LanSearchCatalog> lanCatalogProvider{
    [](Ref &ref) -> QCoro::Task<LanSearchCatalog> {
        const std::optional<SearchAuthority> authority = ref.watch(searchAuthorityProvider);
        // Ends in an error state rather than an empty catalogue, so "not ready" differs from "no
        // targets". The watch above reruns the load once an authority appears.
        if (!authority)
            throw StateError(QStringLiteral("LAN 身份未就绪"));
        auto scope = std::make_shared<SearchRpcScope>();
        // Registered before the request starts, so disposal during the await cancels it. The
        // lambda shares ownership of the scope.
        ref.onDispose([scope] { scope->cancel(); });
        const LanCatalogLoader loader = ref.read(lanCatalogLoaderProvider);
        auto load = loader(scope);
        LanSearchCatalog catalog = co_await std::move(load);
        // The authority may have changed during the await; a catalogue loaded for the former one
        // must not be published.
        if (!ref.mounted() || ref.read(searchAuthorityProvider) != authority)
            throw StateError(QStringLiteral("LAN 身份已变化"));
        co_return catalog;
    },
    {.autoDispose = true}};

std::optional<LanSearchTarget> SelectedLanTargetNotifier::build()
{
    // Watched only for its effect: a new authority clears the chosen target.
    ref().watch(searchAuthorityProvider);
    return std::nullopt;
}

const NotifierProvider<SelectedLanTargetNotifier> selectedLanTargetProvider{{.autoDispose = true}};

const Provider<SearchPageLoader> searchPageLoaderProvider{[](Ref &ref) -> SearchPageLoader {
    SearchGrpcService *service = ref.watch(searchServiceProvider);
    return [service](SearchParams params, std::shared_ptr<SearchRpcScope> cancellation) {
        return service->search(std::move(params), std::move(cancellation));
    };
}};

// Sends no request. It cancels what is under way, registers the dependencies and resets the paging
// fields.
QCoro::Task<SearchState> SearchResultsNotifier::build()
{
    if (m_scope) {
        m_scope->cancel();
        m_scope.reset();
    }
    ref().watch(profileIdentityScopeProvider);
    ref().watch(searchAuthorityProvider);
    ref().watch(searchQueryProvider);
    ref().watch(searchScopeProvider);
    ref().watch(searchModeProvider);
    ref().watch(selectedSearchKbIdsProvider);
    ref().watch(selectedLanTargetProvider);
    m_params.reset();
    m_sequence.clear();
    // Makes a search() or loadMore() still awaiting its page fail isCurrent(), even if the
    // cancelled call delivers an answer.
    ++m_generation;
    co_return SearchState{};
}

// Skips items whose id was already shown: after a, b a page of b, c adds only c. hasMore comes
// from the newest page, even when that page added nothing.
void SearchResultsNotifier::appendPage(SearchState &state, const SearchPageResult &page)
{
    for (const SearchResultItem &item : page.results) {
        if (!m_sequence.contains(item.id)) {
            m_sequence.insert(item.id);
            state.results.append(item);
        }
    }
    state.hasMore = page.hasMore;
}

// Cancels the previous request before replacing its scope, so at most one scope is live. The
// dispose callback captures this scope itself, not the member, which may point to a later one by
// then.
void SearchResultsNotifier::startScope()
{
    if (m_scope)
        m_scope->cancel();
    m_scope = std::make_shared<SearchRpcScope>();
    ref().onDispose([scope = m_scope] { scope->cancel(); });
}

// True only if the notifier is mounted, no newer search, rebuild or clear() took place, and the
// authority and identity are those the search began with. Must be asked after each await, before
// the state is touched.
bool SearchResultsNotifier::isCurrent(const ProfileIdentityScope &identity, quint64 generation)
{
    if (!mounted() || generation != m_generation)
        return false;
    return ref().read(searchAuthorityProvider) == m_authority && ref().read(profileIdentityScopeProvider) == identity;
}

// Failures, including the target checks below, end up as an error state and do not reach the
// caller.
QCoro::Task<> SearchResultsNotifier::search()
{
    auto self = retain();
    startScope();
    const QString query = ref().read(searchQueryProvider);
    if (query.trimmed().isEmpty()) {
        setState(AsyncValue<SearchState>::data(SearchState{}));
        co_return;
    }
    const std::optional<ProfileIdentityScope> identity = ref().read(profileIdentityScopeProvider);
    if (!identity) {
        setState(AsyncValue<SearchState>::data(SearchState{}));
        co_return;
    }
    // Taken before the await and compared after it: if this search gets 5 and the next one 6, the
    // first answer is discarded.
    const quint64 generation = ++m_generation;
    setState(AsyncValue<SearchState>::loading());
    try {
        const SearchScope scope = ref().read(searchScopeProvider);
        // Kept in a member because isCurrent() also compares against it for later loadMore()
        // calls.
        m_authority = ref().read(searchAuthorityProvider);
        const std::optional<LanSearchTarget> lanTarget = ref().read(selectedLanTargetProvider);
        if (scope == SearchScope::knowledgeNetwork)
            throw StateError(kTargetNotReady);
        if (scope == SearchScope::lan) {
            // A LAN search needs an authority, a target and a loaded catalogue that still lists
            // the target; otherwise no request is sent.
            if (!m_authority || !lanTarget)
                throw StateError(kTargetNotReady);
            const AsyncValue<LanSearchCatalog> catalog = ref().read(lanCatalogProvider);
            // The catalogue's own error is passed on, unless a reload is running; that case is
            // reported as still loading.
            if (catalog.hasError() && !catalog.isLoading())
                std::rethrow_exception(catalog.error());
            if (catalog.isLoading() || !catalog.hasValue())
                throw StateError(QStringLiteral("LAN 目录仍在加载"));
            if (!catalog.value().lists(*lanTarget))
                throw StateError(kTargetNotReady);
        }
        const SearchMode mode = ref().read(searchModeProvider);
        // Knowledge base ids apply to local searches only and the target to LAN searches only, so
        // a leftover choice from another scope is not sent.
        const QStringList ids = scope == SearchScope::local ? ref().read(selectedSearchKbIdsProvider) : QStringList();
        m_params = SearchParams(scope == SearchScope::lan ? lanTarget : std::nullopt, query, scope, mode, ids);
        m_sequence.clear();
        auto fetch = fetchPage();
        SearchPageResult page = co_await std::move(fetch);
        if (!isCurrent(*identity, generation))
            co_return;
        // Starts from an empty state, so the new results replace the old ones.
        SearchState next;
        appendPage(next, page);
        setState(AsyncValue<SearchState>::data(std::move(next)));
    } catch (...) {
        if (isCurrent(*identity, generation))
            setState(AsyncValue<SearchState>::error(std::current_exception()));
    }
}

QCoro::Task<SearchPageResult> SearchResultsNotifier::fetchPage()
{
    if (!m_params)
        throw StateError(QStringLiteral("搜索上下文已失效"));
    // The request uses its own copy, since build() or clear() may reset m_params during the await.
    const SearchParams params = m_params->copyWith();
    const SearchPageLoader loader = ref().read(searchPageLoaderProvider);
    auto load = loader(params, m_scope);
    SearchPageResult page = co_await std::move(load);
    co_return page;
}

QCoro::Task<> SearchResultsNotifier::loadMore()
{
    auto self = retain();
    const SearchState *current = state().valueOrNull();
    // isLoadingMore blocks a second call while one is running, so a page is not requested twice by
    // repeated scrolling.
    if (!current || state().isLoading() || !current->hasMore || current->isLoadingMore || !m_params)
        co_return;
    const std::optional<ProfileIdentityScope> identity = ref().read(profileIdentityScopeProvider);
    if (!identity)
        co_return;
    // Read, not raised: loading more belongs to the current search, and a newer search makes it
    // stale.
    const quint64 generation = m_generation;
    // Copied before setState(), because current points into the state being replaced.
    SearchState loadingMore = *current;
    loadingMore.isLoadingMore = true;
    setState(AsyncValue<SearchState>::data(loadingMore));
    try {
        auto fetch = fetchPage();
        SearchPageResult page = co_await std::move(fetch);
        if (!isCurrent(*identity, generation))
            co_return;
        // Appends to the state as it is after the await, not to the copy taken before it.
        SearchState next = state().valueOrNull() ? *state().valueOrNull() : SearchState{};
        appendPage(next, page);
        next.isLoadingMore = false;
        next.error.clear();
        setState(AsyncValue<SearchState>::data(std::move(next)));
    } catch (const std::exception &failure) {
        if (!isCurrent(*identity, generation))
            co_return;
        // Unlike in search(), a failure keeps the results already shown and only adds its text.
        // hasMore stays as it was, so the caller can try again.
        SearchState next = state().valueOrNull() ? *state().valueOrNull() : SearchState{};
        next.isLoadingMore = false;
        next.error = QString::fromUtf8(failure.what());
        setState(AsyncValue<SearchState>::data(std::move(next)));
    }
}

// Raises the generation as well as cancelling, so an answer already on its way cannot refill the
// emptied results.
void SearchResultsNotifier::clear()
{
    if (m_scope)
        m_scope->cancel();
    ++m_generation;
    m_params.reset();
    m_sequence.clear();
    setState(AsyncValue<SearchState>::data(SearchState{}));
}

const AsyncNotifierProvider<SearchResultsNotifier> searchResultsProvider{{.autoDispose = true}};

// True only during the first page of a search; loadMore() keeps a data state and shows in
// isLoadingMore instead.
const Provider<bool> isSearchingProvider{[](Ref &ref) { return ref.watch(searchResultsProvider).isLoading(); },
                                         {.autoDispose = true}};

const NotifierProvider<SearchChoiceNotifier<QString, initialSearchQuery>> searchQueryProvider;
const NotifierProvider<SearchChoiceNotifier<SearchScope, initialSearchScope>> searchScopeProvider;
const NotifierProvider<SearchChoiceNotifier<SearchMode, initialSearchMode>> searchModeProvider;
const Provider<SearchGrpcService *> searchServiceProvider{
    [](Ref &) -> SearchGrpcService * { return &SearchGrpcService::instance(); }};
const NotifierProvider<SelectedSearchKbIdsNotifier> selectedSearchKbIdsProvider;
