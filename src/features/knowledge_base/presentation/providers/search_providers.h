#pragma once

#include "core/state/providers.h"
#include "core/state/value_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/knowledge_base/data/services/search_grpc_service.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"
#include "features/knowledge_base/domain/models/search_models.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

// A value the user chose; it lives as long as the container.
template <typename T, T (*initial)()>
using SearchChoiceNotifier = ValueNotifier<T, initial>;

inline QString initialSearchQuery()
{
    return {};
}
inline SearchScope initialSearchScope()
{
    return SearchScope::local;
}
inline SearchMode initialSearchMode()
{
    return SearchMode::hybrid;
}

// The last submitted query.
extern const NotifierProvider<SearchChoiceNotifier<QString, initialSearchQuery>> searchQueryProvider;
extern const NotifierProvider<SearchChoiceNotifier<SearchScope, initialSearchScope>> searchScopeProvider;
extern const NotifierProvider<SearchChoiceNotifier<SearchMode, initialSearchMode>> searchModeProvider;

extern const Provider<SearchGrpcService *> searchServiceProvider;

// The profile and settled active space searches run for; none without an
// identity scope, while the space loads or switches, after a space error or
// for a snapshot of another scope.
extern const Provider<std::optional<SearchAuthority>> searchAuthorityProvider;

// The knowledge bases a local search is limited to; empty means all. A new
// authority empties it, so a search never names another profile's or space's ids.
class SelectedSearchKbIdsNotifier final : public Notifier<QStringList>
{
public:
    QStringList build() override;
    void set(QStringList ids) { setState(std::move(ids)); }
    // Drops the ids a newly loaded list no longer holds.
    void retainListed(const QList<KnowledgeBase> &knowledgeBases);
};

extern const NotifierProvider<SelectedSearchKbIdsNotifier> selectedSearchKbIdsProvider;

// The knowledge bases offered as filter chips: the service's list while
// logged in, else none.
extern const FutureProvider<QList<KnowledgeBase>> searchKbListProvider;

using LanCatalogLoader = std::function<QCoro::Task<LanSearchCatalog>(std::shared_ptr<SearchRpcScope>)>;
extern const Provider<LanCatalogLoader> lanCatalogLoaderProvider;

// The LAN catalogue of the current authority; its listing is cancelled when
// nobody shows it any more (disposal), and the next listener loads it again.
extern const FutureProvider<LanSearchCatalog> lanCatalogProvider;

// The picked LAN target; a new authority resets it.
class SelectedLanTargetNotifier final : public Notifier<std::optional<LanSearchTarget>>
{
public:
    std::optional<LanSearchTarget> build() override;
    void set(std::optional<LanSearchTarget> target) { setState(std::move(target)); }
};

extern const NotifierProvider<SelectedLanTargetNotifier> selectedLanTargetProvider;

using SearchPageLoader = std::function<QCoro::Task<SearchPageResult>(SearchParams, std::shared_ptr<SearchRpcScope>)>;
extern const Provider<SearchPageLoader> searchPageLoaderProvider;

// Runs searches. A search keeps its generation, identity scope and the
// authority captured at its start; its page or failure is applied only while
// it is still current (same generation, still mounted, same authority and scope).
class SearchResultsNotifier final : public AsyncNotifier<SearchState>
{
public:
    QCoro::Task<SearchState> build() override;
    QCoro::Task<> search();
    QCoro::Task<> loadMore();
    void clear();

    const std::optional<SearchParams> &currentParams() const { return m_params; }

private:
    QCoro::Task<SearchPageResult> fetchPage();
    bool isCurrent(const ProfileIdentityScope &identity, quint64 generation);
    void startScope();
    // Appends the results this sequence has not shown yet.
    void appendPage(SearchState &state, const SearchPageResult &page);

    std::shared_ptr<SearchRpcScope> m_scope;
    std::optional<SearchParams> m_params;
    // The result ids of the current sequence, so a later page repeats none.
    QSet<QString> m_sequence;
    std::optional<SearchAuthority> m_authority;
    quint64 m_generation = 0;
};

extern const AsyncNotifierProvider<SearchResultsNotifier> searchResultsProvider;

extern const Provider<bool> isSearchingProvider;
