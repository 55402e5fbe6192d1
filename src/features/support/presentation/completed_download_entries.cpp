#include "features/support/presentation/completed_download_entries.h"

#include <algorithm>

using namespace tessaramundelion::facade::lan_share;

QList<CompletedDownloadEntry> completedDownloadEntries(const QList<P2PFileCompletedDownload> &downloads,
                                                       const QList<LANDeliveryReceipt> &deliveries)
{
    QList<CompletedDownloadEntry> entries;
    entries.reserve(downloads.size() + deliveries.size());
    for (const P2PFileCompletedDownload &download : downloads)
        entries.append({QString::fromStdString(download.transfer_id()), QString::fromStdString(download.file_name()),
                        download.size_bytes(), download.reportable_provider_peer_ids_size(),
                        download.completed_at(), download});
    for (const LANDeliveryReceipt &receipt : deliveries) {
        // A receipt without payload reads as an empty one.
        const LANDeliveryReceiptPayload &payload = receipt.payload();
        entries.append({QString::fromStdString(payload.delivery_id()), QString::fromStdString(payload.file_name()),
                        payload.size_bytes(), 1, payload.completed_at(), receipt});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CompletedDownloadEntry &a, const CompletedDownloadEntry &b) {
        return a.completedAt > b.completedAt;
    });
    return entries;
}
