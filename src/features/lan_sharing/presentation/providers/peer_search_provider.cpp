/*
 * Runs peer searches by address or by text and keeps query, mode, results and message in one
 * state. Each search() or clear() takes a new sequence number, and a search that resumes with an
 * older number leaves without writing.
 */
#include "features/lan_sharing/presentation/providers/peer_search_provider.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"

#include <QtCore/QRegularExpression>

#include <exception>

PeerSearchState PeerSearchState::clearResults() const
{
    PeerSearchState next;
    next.query = query;
    next.mode = mode;
    return next;
}

bool isLanAddressQuery(const QString &trimmed)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}(:\d+)?$)"));
    return pattern.match(trimmed).hasMatch();
}

QCoro::Task<> PeerSearchNotifier::search(QString text)
{
    auto self = retain();
    const QString trimmed = text.trimmed();
    // Counted before the empty check, so emptying the field also cuts off a running search.
    const std::uint64_t sequence = ++m_sequence;
    if (trimmed.isEmpty()) {
        setState(state().clearResults());
        co_return;
    }
    PeerSearchState busy = state();
    busy.isSearching = true;
    busy.query = trimmed;
    busy.errorMsg.reset();
    setState(busy);

    const bool address = isLanAddressQuery(trimmed);
    // The chosen mode applies to addresses only; other text is searched locally, while the state
    // keeps the user's choice.
    const PeerSearchMode mode = address ? busy.mode : PeerSearchMode::local;
    std::optional<QList<LanPeerInfo>> found;
    QString failure;
    try {
        LanNodesGrpcService *service = ref().read(lanNodesGrpcServiceProvider);
        auto call = address ? service->searchPeers(mode, QString(), trimmed)
                            : service->searchPeers(mode, trimmed, QString());
        PeerSearchResult result = co_await call;
        found = std::move(result.peers);
    } catch (...) {
        failure = publicErrorMessage(std::current_exception());
    }
    if (!mounted() || sequence != m_sequence)
        co_return;
    // Taken afresh after the await, so a mode set during the search survives. On failure, earlier
    // results stay beside the message.
    PeerSearchState next = state();
    next.isSearching = false;
    if (found) {
        // Must come before the move below, which empties found's list.
        next.errorMsg = found->isEmpty() ? std::optional(PeerSearchState::kNotFound) : std::nullopt;
        next.results = std::move(found);
    } else {
        next.errorMsg = failure;
    }
    setState(next);
}

void PeerSearchNotifier::setMode(PeerSearchMode mode)
{
    PeerSearchState next = state();
    next.mode = mode;
    setState(next);
}

void PeerSearchNotifier::clear()
{
    // A search still running must not bring its results back.
    ++m_sequence;
    setState(state().clearResults());
}

const NotifierProvider<PeerSearchNotifier> peerSearchProvider;
