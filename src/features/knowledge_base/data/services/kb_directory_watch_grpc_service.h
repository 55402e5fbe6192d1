#pragma once

#include "core/connection/base_grpc_service.h"
#include "tessaramundelion/facade/knowledge/knowledge.pb.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

// The directory-watch calls the sync dialog makes; tests put fakes behind it.
class KBDirectoryWatchOperations
{
public:
    using Watch = tessaramundelion::facade::knowledge::KnowledgeDirectoryWatch;
    using Detection = tessaramundelion::facade::knowledge::DirectoryStorageDetection;
    using Mode = tessaramundelion::facade::knowledge::DirectorySyncMode;

    virtual ~KBDirectoryWatchOperations() = default;
    virtual QCoro::Task<QList<Watch>> list(QString knowledgeBaseId) = 0;
    virtual QCoro::Task<Watch> put(bool deleteMissing, QString knowledgeBaseId, Mode mode, QString directoryPath) = 0;
    virtual QCoro::Task<> deleteWatch(Watch watch) = 0;
    virtual QCoro::Task<> reconcile(Watch watch) = 0;
    virtual QCoro::Task<Detection> detect(QString directoryPath) = 0;
};

// The node agent's directory-watch service. This edition has no channel:
// every call fails where it takes the channel, before its request.
class KBDirectoryWatchGrpcService final : public BaseGrpcService, public KBDirectoryWatchOperations
{
public:
    static KBDirectoryWatchGrpcService &instance();

    QCoro::Task<QList<Watch>> list(QString knowledgeBaseId) override;
    QCoro::Task<Watch> put(bool deleteMissing, QString knowledgeBaseId, Mode mode, QString directoryPath) override;
    QCoro::Task<> deleteWatch(Watch watch) override;
    QCoro::Task<> reconcile(Watch watch) override;
    QCoro::Task<Detection> detect(QString directoryPath) override;

private:
    KBDirectoryWatchGrpcService();
};

#include "core/state/providers.h"

// The service the sync dialog takes when it starts; tests override it.
extern const Provider<KBDirectoryWatchOperations *> kbDirectoryWatchServiceProvider;
