#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The extensions an import accepts (lower case, no dot), in their fixed order.
const QStringList &acceptedImportExtensions();
bool isAcceptedImportExtension(const QString &extension);
// The extension of a path's last segment: after its last dot, lower case.
QString importExtensionOf(const QString &path);
// The MIME type the node agent is told for an extension (any case).
QString getMimeType(const QString &extension);

// One file of the import dialog's list.
struct PendingFile
{
    QString path;
    QString name;
    qint64 size = 0;
    QString extension;
    bool selected = true;

    QString formattedSize() const;
    // The AppIcons ligature of the file's kind.
    QString icon() const;

    bool operator==(const PendingFile &) const = default;
};

// One file offered to the ingest service; its contents are never read here.
struct LocalPathEntry
{
    QString path;
    QString name;
    QString mimeType;

    bool operator==(const LocalPathEntry &) const = default;
};

enum class BatchSubmitOutcome { unspecified, accepted, partiallyAccepted, conflict, rejected };

struct BatchSubmitResult
{
    BatchSubmitOutcome outcome = BatchSubmitOutcome::unspecified;
    int acceptedCount = 0;
    int rejectedCount = 0;
    QString batchId;
};

// What a submitter hands back to the dialog.
struct UploadResult
{
    int acceptedCount = 0;
    int failedCount = 0;
    // The batch the node agent started, when it reported one.
    std::optional<QString> batchId;
    BatchSubmitOutcome outcome = BatchSubmitOutcome::unspecified;

    bool isFailure() const { return acceptedCount == 0 && failedCount > 0; }
    bool operator==(const UploadResult &) const = default;
};

enum class ImportDataProcessingConsentState { unspecified, notRequired, approved, pending, denied };

// The node agent's answer to the consent question and what its dialog shows.
struct ImportDataProcessingRequirement
{
    ImportDataProcessingConsentState state = ImportDataProcessingConsentState::unspecified;
    QString title;
    QString message;
};

// The node agent's import capacity for the user.
struct KnowledgeImportLimits
{
    int maxFilesPerImport = 0;
    qint64 maxFileSizeBytes = 0;
    qint64 remainingBytes = 0;

    bool operator==(const KnowledgeImportLimits &) const = default;
};
