#pragma once

#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>

// Where the topology graph puts this node and its peers in a box.
struct LanTopologyLayout
{
    QPointF centre;
    // One per peer, in the order of the given peers.
    QList<QPointF> positions;
    double scale = 1;
    double selfRadius = 56;
    double peerRadius = 50;
    double radiusX = 0;
    double radiusY = 0;
};

// This node in the centre, the peers on an ellipse clockwise from the top,
// online peers first.
LanTopologyLayout computeLanTopologyLayout(QSizeF size, const QList<LanPeerInfo> &peers);

// A link's dashes at animation value t: [start, end] distances along it.
QList<QPair<double, double>> lanTopologyAntDashes(double length, double t);

// File sharing, knowledge search and asset sync colour a link as a product.
bool lanPeerHasProductCapability(const LanPeerInfo &peer);
