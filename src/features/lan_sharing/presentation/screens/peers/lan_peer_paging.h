#pragma once

#include "core/state/async_value.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <optional>

// The peers page's sizes and paging rules, free of widgets.

// Width of one capability tile for the strip's inner width.
double capabilityMetricWidth(double width);
// The header's maximum height for the body's height; none when unbounded.
std::optional<double> lanPeerHeaderMaxHeight(double height);
// Space, view and trimmed filter text: a change resets the loaded pages.
QString buildPeerQueryScopeKey(const QString &spaceId, LanPeerView view, const QString &filterText);
int countPeersWithCapability(const QList<LanPeerInfo> &peers, LanServiceCapabilityType type);

// An empty token or one already listed is not added again.
void appendPeerPageToken(QStringList &tokens, const QString &token);
// One query per token, in order.
QList<LanPeerQuery> peerPageQueries(const QString &spaceId, LanPeerView view, const QString &filterText,
                                    const QStringList &tokens);

// All loaded pages merged: one item per node id, in the place of its first
// occurrence with the data of its last.
struct PeerPagedResult
{
    QList<LanPeerListItem> items;
    QString nextPageToken;
    std::optional<qint64> totalCount;
    bool isInitialLoading = false;
    bool isLoadingMore = false;
    std::exception_ptr initialError;
    std::exception_ptr loadMoreError;
};

PeerPagedResult mergePeerPages(const QList<AsyncValue<LanPeerQueryResult>> &pages);
