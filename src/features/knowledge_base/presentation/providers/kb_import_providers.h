#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"

#include <functional>

// Entries per request of the import stream.
inline constexpr int kImportBatchSize = 1000;

// Both submitters try twice under the one operation id; after two failed
// attempts they answer the failure result (nothing accepted, failed = the
// files given, or the last scan's entries, at least 1).
QCoro::Task<UploadResult> submitFiles(KBImportOperations &service, QList<PendingFile> files, QString knowledgeBaseId,
                                      QString operationId);
QCoro::Task<UploadResult> streamSubmitDirectory(KBImportOperations &service, QStringList directoryPaths,
                                                QString knowledgeBaseId, QString operationId);

using KBSelectedFilesSubmitter = std::function<QCoro::Task<UploadResult>(QList<PendingFile>, QString, QString)>;
using KBDirectorySubmitter = std::function<QCoro::Task<UploadResult>(QStringList, QString, QString)>;
using KnowledgeImportLimitsLoader = std::function<QCoro::Task<KnowledgeImportLimits>()>;

extern const Provider<KBSelectedFilesSubmitter> kbSelectedFilesSubmitterProvider;

extern const Provider<KBDirectorySubmitter> kbDirectorySubmitterProvider;

extern const Provider<KnowledgeImportLimitsLoader> knowledgeImportLimitsLoaderProvider;

// Loaded once per container; nothing refreshes it.
QCoro::Task<KnowledgeImportLimits> loadKnowledgeImportLimits(Ref &ref);
extern const FutureProvider<KnowledgeImportLimits> knowledgeImportLimitsProvider;
