/*
 * Binds the file calls of the knowledge base screens to the shared KBFileGrpcService. The two pool
 * providers hand out callables that an override can swap, while the family calls the service
 * directly with its knowledge base id.
 */
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"

const Provider<KBFileRecordsLoader> kbFileRecordsLoaderProvider{[](Ref &) {
    return KBFileRecordsLoader(
        [](int pageSize, std::optional<QString> pageToken, QString query, KBFileReferenceFilter referenceFilter) {
            // The instance is looked up on each call, not when the provider is first read.
            return KBFileGrpcService::instance().listKBFileRecords(pageSize, std::move(pageToken), std::move(query),
                                                                   referenceFilter);
        });
}};
const Provider<KBFileRecordsDeleter> kbFileRecordsDeleterProvider{[](Ref &) {
    return KBFileRecordsDeleter(
        [](QStringList ids) { return KBFileGrpcService::instance().deleteKBFileRecords(std::move(ids)); });
}};
const FutureProviderFamily<FileListResult, QString> kbFileListProvider{[](Ref &, const QString &knowledgeBaseId) {
    return KBFileGrpcService::instance().listKnowledgeBaseFiles(knowledgeBaseId);
}};
