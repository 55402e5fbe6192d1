#pragma once

#include "core/state/providers.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

// What the peers page's search bar shows.
struct PeerSearchState
{
    bool isSearching = false;
    QString query;
    PeerSearchMode mode = PeerSearchMode::local;
    // None until a search has succeeded.
    std::optional<QList<LanPeerInfo>> results;
    // The failure text, or kNotFound after an empty answer.
    std::optional<QString> errorMsg;

    static inline const QString kNotFound = QStringLiteral("not_found");

    // Idle again: same query and mode, no results, no message.
    PeerSearchState clearResults() const;
    bool operator==(const PeerSearchState &) const = default;
};

// Four dot-joined groups of one to three digits with an optional port; the
// digits are not range-tested.
bool isLanAddressQuery(const QString &trimmed);

// Searches the node agent for a node id or an address. Only the latest
// search writes its outcome, so a slow earlier answer never replaces it, and
// the search stays busy until that latest one has ended.
class PeerSearchNotifier final : public Notifier<PeerSearchState>
{
public:
    PeerSearchState build() override { return {}; }
    QCoro::Task<> search(QString text);
    void setMode(PeerSearchMode mode);
    void clear();

private:
    std::uint64_t m_sequence = 0;
};

// Outlives the page, so the last search is there again on return.
extern const NotifierProvider<PeerSearchNotifier> peerSearchProvider;
