#pragma once

#include "core/connection/base_grpc_service.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// One folder or file this node offers on the LAN.
struct SharePathEntry
{
    QString id;
    QString name;
    QString path;
    bool isFile = false;
    // The file's extension with its dot; empty for folders.
    QString suffix;

    bool operator==(const SharePathEntry &) const = default;
};

// The node's share list, as the local shares page needs it.
class LanSharePathService
{
public:
    virtual ~LanSharePathService();
    virtual QCoro::Task<QList<SharePathEntry>> listSharePaths() = 0;
    virtual QCoro::Task<> createSharePath(bool isFile, QString path, QString name, QString suffix) = 0;
    virtual QCoro::Task<> deleteSharePath(QString id) = 0;
};

// The node agent's share operations. A failed call throws GrpcTransportError;
// the base forms take the node-agent channel, which throws this edition's
// unavailable-service error before any request.
class LanSharePathClient
{
public:
    virtual ~LanSharePathClient();
    virtual QCoro::Task<QList<SharePathEntry>> listShareConfigs(
        tessaramundelion::facade::lan_share::ListShareConfigsRequest request);
    virtual QCoro::Task<> createShareConfig(SharePathEntry entry);
    virtual QCoro::Task<> deleteShareConfig(QString id);
};

// Transport failures become the public failure without a log line of its
// own; any other error passes unchanged.
class LanSharePathGrpcService final : public BaseGrpcService, public LanSharePathService
{
public:
    explicit LanSharePathGrpcService(std::shared_ptr<LanSharePathClient> client);

    static LanSharePathGrpcService &instance();

    // An empty request: no page size, no token.
    QCoro::Task<QList<SharePathEntry>> listSharePaths() override;
    QCoro::Task<> createSharePath(bool isFile, QString path, QString name, QString suffix) override;
    QCoro::Task<> deleteSharePath(QString id) override;

private:
    std::shared_ptr<LanSharePathClient> m_client;
};
