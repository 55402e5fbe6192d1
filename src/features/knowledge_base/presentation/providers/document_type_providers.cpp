/*
 * Supplies the document type catalogue: one provider hands out the shared gRPC service, and the
 * other reads that service and awaits its list of groups.
 */
#include "features/knowledge_base/presentation/providers/document_type_providers.h"

const Provider<KBConstantsOperations *> kbConstantsServiceProvider{
    [](Ref &) -> KBConstantsOperations * { return &KBConstantsGrpcService::instance(); }};
const FutureProvider<QList<DocumentDomainGroup>> documentTypeGroupsProvider{
    [](Ref &ref) -> QCoro::Task<QList<DocumentDomainGroup>> {
        KBConstantsOperations *service = ref.read(kbConstantsServiceProvider);
        auto load = service->listDocumentTypes();
        co_return co_await std::move(load);
    }};
