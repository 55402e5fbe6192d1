/*
 * Plays the import backend for tests and writes small files to disk. An import reads the given
 * path source, stores what it saw as an attempt, and only then throws or accepts, so failed
 * attempts can be inspected as well. Consent answers and the failure count are used up call by
 * call, while asking for the limits fails each time.
 */
#pragma once

#include "base/errors.h"
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"
#include "features/knowledge_base/presentation/providers/kb_import_providers.h"
#include "features/knowledge_base/ui/import/kb_import_consent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <deque>
#include <optional>
#include <vector>

// An ingest service that answers the consent question from a script and
// reads a path stream like the real client would, then fails or answers.
class FakeImportService final : public KBImportOperations
{
public:
    struct Attempt
    {
        QString knowledgeBaseId;
        QString operationId;
        int batchSize = 0;
        std::vector<LocalPathEntry> entries;
        // Sampled after the last read but while this method still holds the source, so it shows
        // whether a folder listing is left open at that point.
        int openListingsWhileReading = 0;
    };

    // A state, or no value for a throw.
    std::deque<std::optional<ImportDataProcessingConsentState>> prepareAnswers;
    QStringList prepareOperationIds;
    // Counts down per import: with 2, the first two attempts read their entries and throw, and the
    // third is accepted.
    int failuresLeft = 0;
    // Entries read one at a time up to this count; -1 reads all in batches.
    int readLimit = -1;
    std::vector<Attempt> attempts;

    QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                    std::shared_ptr<LocalPathSource> pathStream, int batchSize,
                                                    std::function<void(int)>) override
    {
        Attempt attempt{knowledgeBaseId, operationId, batchSize, {}, 0};
        if (readLimit < 0) {
            // Only an empty batch ends the loop; a batch shorter than batchSize does not. The
            // source must therefore return an empty one once it is exhausted.
            for (auto batch = pathStream->next(batchSize); !batch.empty(); batch = pathStream->next(batchSize))
                attempt.entries.insert(attempt.entries.end(), batch.begin(), batch.end());
        } else {
            // Makes exactly readLimit reads and does not stop at an empty one: a limit of 3 on a
            // source with two entries records two. A limit below the number of entries leaves the
            // source partly read, and 0 reads nothing.
            for (int i = 0; i < readLimit; ++i) {
                const auto one = pathStream->next(1);
                attempt.entries.insert(attempt.entries.end(), one.begin(), one.end());
            }
        }
        attempt.openListingsWhileReading = FolderScanPathSource::openListings();
        // The parameter lives in the coroutine frame, which can last longer than this call's work.
        // Dropping the reference here means the fake no longer keeps the source alive when the
        // outcome is reported.
        pathStream.reset();
        attempts.push_back(attempt);
        if (failuresLeft > 0) {
            --failuresLeft;
            throw StateError(QStringLiteral("gRPC service unavailable"));
        }
        BatchSubmitResult result;
        result.outcome = BatchSubmitOutcome::accepted;
        // Counts the entries actually read, so a readLimit lowers it too.
        result.acceptedCount = int(attempt.entries.size());
        co_return result;
    }

    QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString, QString operationId) override
    {
        prepareOperationIds << operationId;
        // Starts without a value, so an exhausted queue throws just as a queued empty answer does;
        // a test that expects consent to succeed has to queue a state for every call.
        std::optional<ImportDataProcessingConsentState> answer;
        if (!prepareAnswers.empty()) {
            answer = prepareAnswers.front();
            prepareAnswers.pop_front();
        }
        if (!answer)
            throw StateError(QStringLiteral("gRPC service unavailable"));
        ImportDataProcessingRequirement requirement;
        requirement.state = *answer;
        co_return requirement;
    }

    QCoro::Task<KnowledgeImportLimits> getImportLimits() override
    {
        throw StateError(QStringLiteral("gRPC service unavailable"));
        // Control never gets here, but a co_ keyword is what makes the function a coroutine. With
        // it the exception is kept in the task and surfaces at co_await rather than at the call.
        co_return {};
    }
};

// Creates missing parent folders and replaces existing content. The mkpath result can be ignored
// because open() fails when the folder is absent; true means that the full byte count was
// accepted.
inline bool writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
