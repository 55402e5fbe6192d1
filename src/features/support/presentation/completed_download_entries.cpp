/*
 * Flattens two kinds of protobuf record into one display list, each entry keeping its full source
 * message beside the converted fields. P2P downloads are appended first and LAN receipts second,
 * and the sort relies on that order for ties.
 */
#include "features/support/presentation/completed_download_entries.h"

#include <algorithm>

namespace lanpb = tessaramundelion::facade::lan_share;

QList<CompletedDownloadEntry> completedDownloadEntries(const QList<lanpb::P2PFileCompletedDownload> &downloads,
                                                       const QList<lanpb::LANDeliveryReceipt> &deliveries)
{
    QList<CompletedDownloadEntry> entries;
    entries.reserve(downloads.size() + deliveries.size());
    for (const lanpb::P2PFileCompletedDownload &download : downloads)
        entries.append({QString::fromStdString(download.transfer_id()), QString::fromStdString(download.file_name()),
                        download.size_bytes(), download.reportable_provider_peer_ids_size(), download.completed_at(),
                        download});
    for (const lanpb::LANDeliveryReceipt &receipt : deliveries) {
        // A receipt without payload reads as an empty one.
        const lanpb::LANDeliveryReceiptPayload &payload = receipt.payload();
        // The type of the last initialiser picks the variant alternative, so passing the receipt
        // is what makes isLan() true.
        entries.append({QString::fromStdString(payload.delivery_id()), QString::fromStdString(payload.file_name()),
                        payload.size_bytes(), 1, payload.completed_at(), receipt});
    }
    // The sort must be stable: P2P at 5, P2P at 9 and LAN at 9 become P2P 9, LAN 9, P2P 5.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const CompletedDownloadEntry &a, const CompletedDownloadEntry &b) { return a.completedAt > b.completedAt; });
    return entries;
}
