/*
 * Submits picked files or scanned directories to an import service and turns the batch answer into
 * an UploadResult. Both submitters run a bounded loop that builds a new path source for each
 * attempt and passes the same operation id again. Exceptions derived from std::exception end up in
 * the log and in a failure result, not at the caller. The providers bind these coroutines, and the
 * loading of the import limits, to KBIngestGrpcService.
 */
#include "features/knowledge_base/presentation/providers/kb_import_providers.h"
#include "core/log/log.h"

#include <algorithm>
#include <exception>

namespace {

// Counts the first try too, so 2 means one retry.
constexpr int kAttempts = 2;

// Rejected entries are reported as failed. An empty batch id leaves upload.batchId unset, so
// callers test for presence rather than for an empty string.
UploadResult uploadResultOf(const BatchSubmitResult &result)
{
    UploadResult upload;
    upload.acceptedCount = result.acceptedCount;
    upload.failedCount = result.rejectedCount;
    upload.outcome = result.outcome;
    if (!result.batchId.isEmpty())
        upload.batchId = result.batchId;
    return upload;
}

} // namespace

// Holds service by reference across the await, so the service must outlive the task.
QCoro::Task<UploadResult> submitFiles(KBImportOperations &service, QList<PendingFile> files, QString knowledgeBaseId,
                                      QString operationId)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            // The list is copied, not moved: a second attempt needs it again, and so does the
            // failure count below.
            auto source = std::make_shared<PendingFilePathSource>(files);
            const std::function<void(int)> onSent;
            auto sending = service.importLocalPaths(knowledgeBaseId, operationId, source, kImportBatchSize, onSent);
            const BatchSubmitResult result = co_await std::move(sending);
            // Any returned answer ends the loop, even one with rejected entries; only an exception
            // leads to another attempt.
            co_return uploadResultOf(result);
        } catch (const std::exception &) {
            Log::w(QStringLiteral("文件导入提交失败，将重试"), LogError(std::current_exception()));
        }
    }
    UploadResult failed;
    failed.failedCount = int(files.size());
    co_return failed;
}

QCoro::Task<UploadResult> streamSubmitDirectory(KBImportOperations &service, QStringList directoryPaths,
                                                QString knowledgeBaseId, QString operationId)
{
    int lastProduced = 0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // The counter is shared with the scan source, so it can still be read here after the
        // source has been moved away. A new one per attempt keeps the counts of two scans apart.
        auto produced = std::make_shared<std::atomic<int>>(0);
        try {
            auto source = std::make_shared<FolderScanPathSource>(directoryPaths, produced);
            const std::function<void(int)> onSent = [](int) {};
            auto sending =
                service.importLocalPaths(knowledgeBaseId, operationId, std::move(source), kImportBatchSize, onSent);
            const BatchSubmitResult result = co_await std::move(sending);
            co_return uploadResultOf(result);
        } catch (const std::exception &) {
            Log::w(QStringLiteral("目录导入提交失败，将重试"), LogError(std::current_exception()));
        }
        // Reached only after a failed attempt, and overwrites the earlier count: scans of 400 and
        // then 250 entries report 250, not 650.
        lastProduced = produced->load();
    }
    UploadResult failed;
    // A scan that failed before producing an entry has count 0, which would look like nothing went
    // wrong, so it is reported as 1.
    failed.failedCount = std::max(lastProduced, 1);
    co_return failed;
}

// Goes through the loader provider, so overriding that provider also changes what
// knowledgeImportLimitsProvider yields.
QCoro::Task<KnowledgeImportLimits> loadKnowledgeImportLimits(Ref &ref)
{
    const KnowledgeImportLimitsLoader loader = ref.read(knowledgeImportLimitsLoaderProvider);
    const KnowledgeImportLimits limits = co_await loader();
    co_return limits;
}

const Provider<KBSelectedFilesSubmitter> kbSelectedFilesSubmitterProvider{[](Ref &) {
    return KBSelectedFilesSubmitter([](QList<PendingFile> files, QString knowledgeBaseId, QString operationId) {
        return submitFiles(KBIngestGrpcService::instance(), std::move(files), std::move(knowledgeBaseId),
                           std::move(operationId));
    });
}};
const Provider<KBDirectorySubmitter> kbDirectorySubmitterProvider{[](Ref &) {
    return KBDirectorySubmitter([](QStringList paths, QString knowledgeBaseId, QString operationId) {
        return streamSubmitDirectory(KBIngestGrpcService::instance(), std::move(paths), std::move(knowledgeBaseId),
                                     std::move(operationId));
    });
}};
const Provider<KnowledgeImportLimitsLoader> knowledgeImportLimitsLoaderProvider{[](Ref &) {
    return KnowledgeImportLimitsLoader([] { return KBIngestGrpcService::instance().getImportLimits(); });
}};
const FutureProvider<KnowledgeImportLimits> knowledgeImportLimitsProvider{&loadKnowledgeImportLimits};
