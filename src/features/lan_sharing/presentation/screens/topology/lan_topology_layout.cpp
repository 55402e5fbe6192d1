/*
 * Pure geometry for the topology graph, with no widgets or painting. A box size and a peer list
 * become a centre, radii and one point per peer; a link length and an animation value become dash
 * intervals. The functions share no state and can be called in any order.
 */
#include "features/lan_sharing/presentation/screens/topology/lan_topology_layout.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

LanTopologyLayout computeLanTopologyLayout(QSizeF size, const QList<LanPeerInfo> &peers)
{
    const double w = size.width();
    const double h = size.height();
    LanTopologyLayout layout;
    layout.centre = QPointF(w / 2, h / 2);
    // A shorter side of 240 or more gives scale 1, 200 gives about 0.83, and below 172.8 it stays
    // at 0.72.
    layout.scale = std::clamp(std::min(w, h) / 240, 0.72, 1.0);
    layout.peerRadius = 50 * layout.scale;
    layout.selfRadius = 56 * layout.scale;
    if (peers.isEmpty())
        return layout;
    // Keeps a peer's circle plus 12 inside each edge: w 400 at scale 1 gives 200 - 50 - 12 = 138.
    // The inner max stops a tiny box from giving a negative radius.
    layout.radiusX = std::min(std::max(w / 2 - layout.peerRadius - 12, 0.0), 200 * layout.scale);
    layout.radiusY = std::min(std::max(h / 2 - layout.peerRadius - 12, 0.0), 170 * layout.scale);

    QList<LanPeerInfo> ordered = peers;
    // Stable, so peers keep their given order within the online and the offline group.
    std::stable_partition(ordered.begin(), ordered.end(), [](const LanPeerInfo &peer) { return peer.online; });
    const qsizetype n = ordered.size();
    QHash<QString, QPointF> slots;
    for (qsizetype k = 0; k < n; ++k) {
        // Screen y grows downwards, so starting at -π/2 puts k = 0 at the top; four peers land
        // top, right, bottom, left.
        const double a = 2 * std::numbers::pi * double(k) / double(n) - std::numbers::pi / 2;
        slots.insert(ordered.at(k).nodeId,
                     QPointF(w / 2 + layout.radiusX * std::cos(a), h / 2 + layout.radiusY * std::sin(a)));
    }
    // The ring order differs from the caller's order, so the points are looked up by node id to
    // line up with peers again.
    layout.positions.reserve(peers.size());
    for (const LanPeerInfo &peer : peers)
        layout.positions << slots.value(peer.nodeId);
    return layout;
}

QList<QPair<double, double>> lanTopologyAntDashes(double length, double t)
{
    QList<QPair<double, double>> dashes;
    // One period is 14: a dash of 8 and a gap of 6. At t 0.5 the first g is -7, so its dash is cut
    // to 0..1 and the next is 7..15. t 0 and t 1 give the same dashes, so the loop has no jump.
    for (double g = -(1 - t) * 14; g < length; g += 14) {
        const double from = std::max(g, 0.0);
        const double to = std::min(g + 8, length);
        if (to > from)
            dashes.append({from, to});
    }
    return dashes;
}

bool lanPeerHasProductCapability(const LanPeerInfo &peer)
{
    return peer.hasServiceCapability(LanServiceCapabilityType::fileSharing)
           || peer.hasServiceCapability(LanServiceCapabilityType::kbSearch)
           || peer.hasServiceCapability(LanServiceCapabilityType::analysisAssetSync);
}
