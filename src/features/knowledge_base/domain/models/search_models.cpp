/*
 * Decides whether a space state can back a search, and turns the service's LAN directory answer
 * into a catalogue against which a chosen target can be checked.
 */
#include "features/knowledge_base/domain/models/search_models.h"

#include "protocol/knowledge/lan_search_catalogue.h"

#include <algorithm>

std::optional<SearchAuthority> searchAuthorityOf(const ProfileIdentityScope &scope, const ProfileSpaceState &state)
{
    // The snapshot test has to come before the profile test, which dereferences the snapshot.
    if (state.isLoading || state.isSaving || state.error || !state.snapshot || state.snapshot->profile != scope)
        return std::nullopt;
    return SearchAuthority{scope, state.snapshot->revision, state.snapshot->spaceId};
}

bool LanSearchCatalog::lists(const LanSearchTarget &target) const
{
    // Equality includes the digest, so a target kept from an earlier catalogue no longer matches
    // once its entry carries another digest.
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LanSearchEntry &entry) { return entry.target == target; });
}

LanSearchCatalog LanSearchCatalog::fromResponse(
    const tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse &response)
{
    LanSearchCatalog catalog;
    for (const auto &info : readLanSearchCatalogue(response)) {
        const auto &message = info.target();
        const std::string &digest = message.execution_identity_sha256();
        // Copied by explicit length, because the digest is raw bytes and may contain zeros.
        LanSearchTarget target(QString::fromStdString(message.peer_node_id()),
                               QString::fromStdString(message.knowledge_base_id()),
                               QByteArray(digest.data(), qsizetype(digest.size())));
        catalog.entries.append(LanSearchEntry{std::move(target), QString::fromStdString(info.display_name())});
    }
    catalog.partial = response.incomplete();
    return catalog;
}
