#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/domain/models/document_type.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>

// The node agent's knowledge constants; tests put a fake behind
// kbConstantsServiceProvider.
class KBConstantsOperations
{
public:
    virtual ~KBConstantsOperations();

    virtual QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() = 0;
};

// This edition has no channel: the call fails with "gRPC service
// unavailable" before a request exists.
class KBConstantsGrpcService final : public BaseGrpcService, public KBConstantsOperations
{
public:
    static KBConstantsGrpcService &instance();

    QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() override;

private:
    KBConstantsGrpcService();
};
