/*
 * Runs the search providers on an authority and identity set by the test, and on catalogue and
 * page replies that the test completes itself. FakeSearchLoaders::overrides() points the two scope
 * providers at test notifiers and turns each loader into a coroutine that logs its arguments and
 * then waits. The remaining helpers build authorities and catalogues and turn a caught exception
 * into text.
 */
#pragma once

#include "features/knowledge_base/presentation/providers/search_providers.h"
#include "support/pending_replies.h"
#include "tessaramundelion/facade/knowledge/knowledge.pb.h"

#include <QtCore/QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

inline std::optional<SearchAuthority> noTestAuthority()
{
    return std::nullopt;
}
inline std::optional<ProfileIdentityScope> noTestIdentity()
{
    return std::nullopt;
}

// The authority and identity scope the search providers see in tests.
inline const NotifierProvider<SearchChoiceNotifier<std::optional<SearchAuthority>, noTestAuthority>>
    testAuthorityProvider;
// Being inline, this is one object across all translation units, so a test that sets it and the
// override that watches it mean the same provider.
inline const NotifierProvider<SearchChoiceNotifier<std::optional<ProfileIdentityScope>, noTestIdentity>>
    testIdentityProvider;

// The identity scope's second argument is fixed, so two results for the same profile can differ
// only in revision or space.
inline SearchAuthority authorityOf(const QString &profile, qint64 revision, const QString &space)
{
    return SearchAuthority{ProfileIdentityScope(profile, 1), revision, space};
}

// The default of 32 bytes is the length of a SHA-256 digest; pass another size to get one of the
// wrong length.
inline QByteArray digestOf(char fill, int size = 32)
{
    return QByteArray(size, fill);
}

// The digest goes in as raw bytes, not as hex text, and toStdString() copies its full length even
// if it contains zero bytes.
inline void addTarget(tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse &response,
                      const std::string &peer, const std::string &kb, const QByteArray &digest,
                      const std::string &label)
{
    auto *info = response.add_targets();
    info->mutable_target()->set_peer_node_id(peer);
    info->mutable_target()->set_knowledge_base_id(kb);
    info->mutable_target()->set_execution_identity_sha256(digest.toStdString());
    info->set_display_name(label);
}

// A catalogue of the given peers ("peer/kb" labels), all with valid digests.
inline LanSearchCatalog catalogueOf(std::initializer_list<const char *> peers, bool partial = false)
{
    tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse response;
    response.set_success(true);
    response.set_incomplete(partial);
    // Gives each peer its own digest. For "a" and "b" the targets carry 32 bytes of 1 and 32 bytes
    // of 2, share the knowledge base id "kb", and are labelled "a label" and "b label".
    char fill = 1;
    for (const char *peer : peers)
        addTarget(response, peer, "kb", digestOf(fill++), std::string(peer) + " label");
    // Going through the response message puts test data through the same conversion as a reply,
    // rather than filling the catalogue directly.
    return LanSearchCatalog::fromResponse(response);
}

// Rethrowing is how the type behind an exception_ptr is found, and the pointer must not be null.
// Anything other than an AppException becomes "?", so an unexpected type stands out when a test
// compares texts.
inline QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.message();
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Catalogue and page loaders answered by hand; they keep every scope and params.
struct FakeSearchLoaders
{
    PendingReplies<LanSearchCatalog> catalogues;
    std::vector<std::shared_ptr<SearchRpcScope>> catalogueScopes;
    PendingReplies<SearchPageResult> pages;
    std::vector<SearchParams> params;
    std::vector<std::shared_ptr<SearchRpcScope>> pageScopes;

    std::vector<Override> overrides()
    {
        // Both scope overrides use watch, not a single read, so changing a test notifier also
        // updates the providers that depend on it.
        return {
            searchAuthorityProvider.overrideWith([](Ref &ref) { return ref.watch(testAuthorityProvider); }),
            profileIdentityScopeProvider.overrideWith([](Ref &ref) { return ref.watch(testIdentityProvider); }),
            lanCatalogLoaderProvider.overrideWithValue(
                [this](std::shared_ptr<SearchRpcScope> scope) -> QCoro::Task<LanSearchCatalog> {
                    catalogueScopes.push_back(scope);
                    // The captured this is used only before co_await. A lambda's captures live in
                    // the closure and not in the coroutine frame, so using them after the wait
                    // would need the closure to still exist; the waiter and the result are locals
                    // for that reason.
                    auto waiter = catalogues.wait();
                    LanSearchCatalog catalog = co_await waiter;
                    co_return catalog;
                }),
            searchPageLoaderProvider.overrideWithValue(
                [this](SearchParams request, std::shared_ptr<SearchRpcScope> scope) -> QCoro::Task<SearchPageResult> {
                    // Logged together with the scope before waiting, so params[i] and
                    // pageScopes[i] describe the same request, even one that is never answered.
                    params.push_back(request);
                    pageScopes.push_back(scope);
                    auto waiter = pages.wait();
                    SearchPageResult page = co_await waiter;
                    co_return page;
                }),
        };
    }
};
