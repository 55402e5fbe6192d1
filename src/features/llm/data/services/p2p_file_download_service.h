#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "core/state/providers.h"
#include "protocol/lan_share/p2p_file_download.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace lanpb = tessaramundelion::facade::lan_share;

class P2PFileDownloadClient
{
public:
    virtual ~P2PFileDownloadClient();
    virtual Stream<lanpb::P2PFileDownloadProgress> download(lanpb::P2PFileDownloadRequest request);
    virtual QCoro::Task<QList<lanpb::P2PFileCompletedDownload>> listCompletedDownloads();
};

struct P2PDownloadInput
{
    QString destinationPath;
    tessaramundelion::client::node_agent::p2p::FileContentRouteId fileContentRouteId;
    tessaramundelion::client::node_agent::p2p::KnowledgeBaseRouteId knowledgeBaseRouteId;
    llmpb::AgentPermissionProfileRef permissionProfile;
    QStringList providerPeerIds;
    QString spaceId;
    lanpb::P2PFileTransferConsent transferConsent;
    QString transferId;
    // The user confirmed replacing the file already at the destination.
    bool replaceConfirmed = false;
};

// Downloads of files that other nodes of the space hold.
class P2PFileDownloadService final : public BaseGrpcService
{
public:
    static P2PFileDownloadService &instance();
    explicit P2PFileDownloadService(std::shared_ptr<P2PFileDownloadClient> client);

    // Throws at once for a bad space id; otherwise nothing happens until the
    // stream is listened to.
    Stream<lanpb::P2PFileDownloadProgress> download(const P2PDownloadInput &input);
    QCoro::Task<QList<lanpb::P2PFileCompletedDownload>> listCompletedDownloads();

private:
    std::shared_ptr<P2PFileDownloadClient> m_client;
};

// The downloads of reference files and the finished-downloads list use this
// service; tests override it.
extern const Provider<P2PFileDownloadService *> p2pFileDownloadServiceProvider;
