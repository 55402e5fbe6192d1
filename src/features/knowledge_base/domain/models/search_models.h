#pragma once

#include "features/identity/domain/profile_identity.h"

#include <QtCore/QByteArray>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tessaramundelion::facade::knowledge {
class ListLANSearchTargetsResponse;
}

// What a search covers, in the order the controls show them.
enum class SearchScope { local, lan, knowledgeNetwork };
// How a search matches.
enum class SearchMode { fullText, hybrid, semantic };

// The profile and active space a search or catalogue load belongs to.
struct SearchAuthority
{
    ProfileIdentityScope profile;
    qint64 revision = 0;
    QString spaceId;

    bool operator==(const SearchAuthority &) const = default;
};

// The authority of a scope's space state: none while it loads or switches,
// after an error, without a snapshot or for a snapshot of another scope.
std::optional<SearchAuthority> searchAuthorityOf(const ProfileIdentityScope &scope, const ProfileSpaceState &state);

// One searchable knowledge base of one LAN peer; only made from a checked
// catalogue answer, so its ids are set and its digest is 32 bytes, not all zero.
class LanSearchTarget final
{
public:
    const QString &peerNodeId() const { return m_peerNodeId; }
    const QString &knowledgeBaseId() const { return m_knowledgeBaseId; }
    const QByteArray &executionIdentitySha256() const { return m_digest; }

    bool operator==(const LanSearchTarget &) const = default;

private:
    friend struct LanSearchCatalog;
    LanSearchTarget(QString peerNodeId, QString knowledgeBaseId, QByteArray digest)
        : m_peerNodeId(std::move(peerNodeId))
        , m_knowledgeBaseId(std::move(knowledgeBaseId))
        , m_digest(std::move(digest))
    {
    }

    QString m_peerNodeId;
    QString m_knowledgeBaseId;
    QByteArray m_digest;
};

inline size_t qHash(const LanSearchTarget &target, size_t seed = 0)
{
    return qHashMulti(seed, target.peerNodeId(), target.knowledgeBaseId(), target.executionIdentitySha256());
}

struct LanSearchEntry
{
    LanSearchTarget target;
    QString label;

    bool operator==(const LanSearchEntry &) const = default;
};

// The LAN targets of the current authority, in the service's order.
struct LanSearchCatalog
{
    QList<LanSearchEntry> entries;
    // The service reported the directory as incomplete.
    bool partial = false;

    bool operator==(const LanSearchCatalog &) const = default;

    bool lists(const LanSearchTarget &target) const;

    // Throws StateError for an unavailable catalogue, a malformed target or
    // two targets of one peer and knowledge base.
    static LanSearchCatalog fromResponse(
        const tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse &response);
};

// One search; every instance carries the same two limits.
class SearchParams final
{
public:
    SearchParams(std::optional<LanSearchTarget> lanTarget, QString query, SearchScope scope, SearchMode mode,
                 QStringList knowledgeBaseIds)
        : lanTarget(std::move(lanTarget))
        , query(std::move(query))
        , scope(scope)
        , mode(mode)
        , knowledgeBaseIds(std::move(knowledgeBaseIds))
    {
    }

    SearchParams copyWith() const { return SearchParams(lanTarget, query, scope, mode, knowledgeBaseIds); }

    std::optional<LanSearchTarget> lanTarget;
    QString query;
    SearchScope scope;
    SearchMode mode;
    QStringList knowledgeBaseIds;
    // Results per page, and the most the service may gather for one page.
    int pageSize = 20;
    int candidateLimit = 50;

    bool operator==(const SearchParams &) const = default;
};

struct SearchResultItem
{
    QString id;
    QString title;
    QString snippet;
    QString knowledgeBaseName;
    double score = 0;

    bool operator==(const SearchResultItem &) const = default;
};

// One page the loader answers.
struct SearchPageResult
{
    QList<SearchResultItem> results;
    bool hasMore = false;

    bool operator==(const SearchPageResult &) const = default;
};

// What the results area shows; the default value is the empty state.
struct SearchState
{
    QList<SearchResultItem> results;
    QString error;
    bool hasMore = false;
    bool isLoadingMore = false;

    bool operator==(const SearchState &) const = default;
};
