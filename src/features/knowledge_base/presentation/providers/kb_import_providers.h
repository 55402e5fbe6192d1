#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"

#include <functional>

// Entries per request of the import stream.
inline constexpr int kImportBatchSize = 1000;

// Both submitters try twice under the one operation id; after two failed
// attempts they answer the failure result (nothing accepted, failed = the
// files given, or the last scan's entries, at least 1).
QCoro::Task<UploadResult> submitFiles(KBImportOperations &service, QList<PendingFile> files,
                                      QString knowledgeBaseId, QString operationId);
QCoro::Task<UploadResult> streamSubmitDirectory(KBImportOperations &service, QStringList directoryPaths,
                                                QString knowledgeBaseId, QString operationId);

using KBSelectedFilesSubmitter = std::function<QCoro::Task<UploadResult>(QList<PendingFile>, QString, QString)>;
using KBDirectorySubmitter = std::function<QCoro::Task<UploadResult>(QStringList, QString, QString)>;
using KnowledgeImportLimitsLoader = std::function<QCoro::Task<KnowledgeImportLimits>()>;

inline const Provider<KBSelectedFilesSubmitter> kbSelectedFilesSubmitterProvider{[](Ref &) {
    return KBSelectedFilesSubmitter([](QList<PendingFile> files, QString knowledgeBaseId, QString operationId) {
        return submitFiles(KBIngestGrpcService::instance(), std::move(files), std::move(knowledgeBaseId),
                           std::move(operationId));
    });
}};

inline const Provider<KBDirectorySubmitter> kbDirectorySubmitterProvider{[](Ref &) {
    return KBDirectorySubmitter([](QStringList paths, QString knowledgeBaseId, QString operationId) {
        return streamSubmitDirectory(KBIngestGrpcService::instance(), std::move(paths), std::move(knowledgeBaseId),
                                     std::move(operationId));
    });
}};

inline const Provider<KnowledgeImportLimitsLoader> knowledgeImportLimitsLoaderProvider{[](Ref &) {
    return KnowledgeImportLimitsLoader([] { return KBIngestGrpcService::instance().getImportLimits(); });
}};

// Loaded once per container; nothing refreshes it.
QCoro::Task<KnowledgeImportLimits> loadKnowledgeImportLimits(Ref &ref);
inline const FutureProvider<KnowledgeImportLimits> knowledgeImportLimitsProvider{&loadKnowledgeImportLimits};
