#pragma once

#include "core/connection/base_grpc_service.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// The answer to a created download job.
struct DownloadJobResult
{
    QString jobId;

    bool operator==(const DownloadJobResult &) const = default;
};

// What a download job fetches: an entry of a peer's share into a local folder.
struct DownloadJobRequest
{
    QString savePath;
    QString peerId;
    QString peerName;
    bool isDirectory = false;
    QString remotePath;
    QString shareId;

    bool operator==(const DownloadJobRequest &) const = default;
};

// The node agent's transfer operations, one coroutine each. A failed call
// throws GrpcTransportError. The base forms take the node-agent channel,
// which throws this edition's unavailable-service error before any request.
class LanTransferClient
{
public:
    virtual ~LanTransferClient();
    virtual QCoro::Task<tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesResponse>
    listCompletedDeliveries(tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesRequest request);
    virtual QCoro::Task<DownloadJobResult> createDownloadJob(DownloadJobRequest request);
};

// Download jobs and their delivery receipts. Transport failures are logged
// under "LanTransferGrpc" and thrown as the public failure; any other error
// passes unchanged.
class LanTransferGrpcService final : public BaseGrpcService
{
public:
    explicit LanTransferGrpcService(std::shared_ptr<LanTransferClient> client);

    static LanTransferGrpcService &instance();

    // Every receipt: the first page (100, empty token), then the following
    // pages while the agent names a new token.
    QCoro::Task<QList<tessaramundelion::facade::lan_share::LANDeliveryReceipt>> listCompletedDeliveries();
    QCoro::Task<DownloadJobResult> createDownloadJob(QString savePath, QString peerId, QString peerName,
                                                     bool isDirectory, QString remotePath, QString shareId);

private:
    std::shared_ptr<LanTransferClient> m_client;
};

// How screens start a download; holds no state.
class LanDownloadActions final
{
public:
    explicit LanDownloadActions(LanTransferGrpcService &service);

    // The new job's id; failures reach the caller unchanged.
    QCoro::Task<QString> startDownload(QString savePath, QString peerId, QString peerName, bool isDirectory,
                                       QString remotePath, QString shareId);

private:
    LanTransferGrpcService &m_service;
};
