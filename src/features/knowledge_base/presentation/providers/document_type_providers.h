#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_constants_grpc_service.h"

#include <QtCore/QList>

// Where the document type catalogue comes from; tests put a fake here.
inline const Provider<KBConstantsOperations *> kbConstantsServiceProvider{
    [](Ref &) -> KBConstantsOperations * { return &KBConstantsGrpcService::instance(); }};

// The catalogue, loaded once and kept for the container's life (never
// refreshed, so a failure stays until restart).
inline const FutureProvider<QList<DocumentDomainGroup>> documentTypeGroupsProvider{
    [](Ref &ref) -> QCoro::Task<QList<DocumentDomainGroup>> {
        KBConstantsOperations *service = ref.read(kbConstantsServiceProvider);
        auto load = service->listDocumentTypes();
        co_return co_await std::move(load);
    }};
