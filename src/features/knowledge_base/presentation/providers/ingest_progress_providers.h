#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"

#include <functional>
#include <optional>

// The progress stream of a knowledge base's batch (knowledgeBaseId, batchId).
using KBIngestProgressWatcher =
    std::function<Stream<IngestBatchProgress>(const QString &, const std::optional<QString> &)>;
// Cancels a batch (knowledgeBaseId, batchId).
using KBIngestBatchCanceller = std::function<QCoro::Task<CancelIngestBatchResult>(QString, QString)>;

extern const Provider<KBIngestProgressWatcher> kbIngestProgressWatcherProvider;

extern const Provider<KBIngestBatchCanceller> kbIngestBatchCancellerProvider;

// The batch to follow for a knowledge base; none at start. The submission
// that starts a batch sets it.
class ActiveIngestBatchIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    explicit ActiveIngestBatchIdNotifier(const QString &) {}
    std::optional<QString> build() override { return std::nullopt; }
    void set(std::optional<QString> batchId) { setState(std::move(batchId)); }
};

extern const NotifierProviderFamily<ActiveIngestBatchIdNotifier, QString> activeIngestBatchIdProvider;

// Follows the knowledge base's batch: passes every snapshot on, resubscribes
// after an error or an early end (1 s doubling to 30 s, back to 1 s after any
// snapshot) and closes on a terminal snapshot, which also invalidates
// kbFileListProvider of that knowledge base. A change of the batch id or the
// connection status starts over. Never disposed for want of watchers.
Stream<IngestBatchProgress> followIngestProgress(Ref &ref, const QString &knowledgeBaseId);

extern const StreamProviderFamily<IngestBatchProgress, QString> ingestProgressProvider;

// The error an attempt reports when its stream ends before a terminal snapshot.
inline const QString kIngestStreamEndedText = QStringLiteral("导入进度流在终态前结束");
