/*
 * Fetches finished deliveries and creates download jobs through the node agent. Listing follows
 * page tokens until the agent stops naming new ones and joins the pages into one list; creating a
 * job sends one request and returns its answer. Both log a transport failure under their own
 * operation name and throw the public failure. LanDownloadActions sits on top and reduces the job
 * answer to its id.
 */
#include "features/lan_sharing/data/services/lan_transfer_grpc_service.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"
#include "protocol/lan_share/lan_share_requests.h"

#include <QtCore/QSet>

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

const TaggedLogger &transferLogger()
{
    static const TaggedLogger log(QStringLiteral("LanTransferGrpc"));
    return log;
}

} // namespace

LanTransferClient::~LanTransferClient() = default;

QCoro::Task<lanpb::ListCompletedLANDeliveriesResponse> LanTransferClient::listCompletedDeliveries(
    lanpb::ListCompletedLANDeliveriesRequest)
{
    // The error is stored in the returned task, so callers meet it when they await, as with a real
    // client's failure.
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<DownloadJobResult> LanTransferClient::createDownloadJob(DownloadJobRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

LanTransferGrpcService::LanTransferGrpcService(std::shared_ptr<LanTransferClient> client)
    : BaseGrpcService(QStringLiteral("LanTransferGrpcService"))
    , m_client(std::move(client))
{
}

LanTransferGrpcService &LanTransferGrpcService::instance()
{
    static LanTransferGrpcService service(std::make_shared<LanTransferClient>());
    return service;
}

QCoro::Task<QList<lanpb::LANDeliveryReceipt>> LanTransferGrpcService::listCompletedDeliveries()
{
    // Filled across all pages and returned only at the end: if a later page fails, the receipts
    // already gathered are dropped with the exception.
    QList<lanpb::LANDeliveryReceipt> receipts;
    QString pageToken;
    // A token seen before would page forever.
    QSet<QString> seenTokens;
    try {
        for (;;) {
            auto call = m_client->listCompletedDeliveries(completedDeliveriesRequest(pageToken));
            // The page is held in a local because the loop below walks references into it.
            const lanpb::ListCompletedLANDeliveriesResponse page = co_await call;
            for (const lanpb::LANDeliveryReceipt &receipt : page.receipts())
                receipts.append(receipt);
            pageToken = QString::fromStdString(page.next_page_token());
            // The page's receipts are already appended when this stops the loop. If the answers
            // name "a", "b" and then "a" again, three pages are fetched and kept, and the repeated
            // token is not requested.
            if (pageToken.isEmpty() || seenTokens.contains(pageToken))
                break;
            seenTokens.insert(pageToken);
        }
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, transferLogger(), QStringLiteral("listCompletedDeliveries"), error);
    }
    co_return receipts;
}

QCoro::Task<DownloadJobResult> LanTransferGrpcService::createDownloadJob(QString savePath, QString peerId,
                                                                         QString peerName, bool isDirectory,
                                                                         QString remotePath, QString shareId)
{
    // Fields are set by name because five of the six arguments are QStrings that could be swapped
    // unnoticed.
    DownloadJobRequest request;
    request.savePath = std::move(savePath);
    request.peerId = std::move(peerId);
    request.peerName = std::move(peerName);
    request.isDirectory = isDirectory;
    request.remotePath = std::move(remotePath);
    request.shareId = std::move(shareId);
    try {
        auto call = m_client->createDownloadJob(std::move(request));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, transferLogger(), QStringLiteral("createDownloadJob"), error);
    }
}

// Keeps only a reference, so the service must outlive this object and any download it has started.
LanDownloadActions::LanDownloadActions(LanTransferGrpcService &service)
    : m_service(service)
{
}

QCoro::Task<QString> LanDownloadActions::startDownload(QString savePath, QString peerId, QString peerName,
                                                       bool isDirectory, QString remotePath, QString shareId)
{
    // The strings are moved on, so the job request is their last owner here. There is no try
    // block: the service has already translated transport failures.
    auto call = m_service.createDownloadJob(std::move(savePath), std::move(peerId), std::move(peerName), isDirectory,
                                            std::move(remotePath), std::move(shareId));
    const DownloadJobResult result = co_await call;
    co_return result.jobId;
}
