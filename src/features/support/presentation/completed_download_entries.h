#pragma once

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"
#include "tessaramundelion/facade/lan_share/p2p_file_download.pb.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <variant>

// One file this node received: a finished P2P download or a LAN delivery.
struct CompletedDownloadEntry
{
    QString id;
    QString fileName;
    qint64 sizeBytes = 0;
    int providerCount = 0;
    qint64 completedAt = 0;
    std::variant<tessaramundelion::facade::lan_share::P2PFileCompletedDownload,
                 tessaramundelion::facade::lan_share::LANDeliveryReceipt>
        source;

    bool isLan() const { return source.index() == 1; }
};

// Both kinds in one list, newest first; equal times keep P2P before LAN and
// the order received.
QList<CompletedDownloadEntry> completedDownloadEntries(
    const QList<tessaramundelion::facade::lan_share::P2PFileCompletedDownload> &downloads,
    const QList<tessaramundelion::facade::lan_share::LANDeliveryReceipt> &deliveries);
