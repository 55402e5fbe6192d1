#pragma once

#include "features/convert/domain/models/format_detection_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// The file one detection reads.
struct FormatDetectionRequest
{
    QString path;
};

// The file a name repair would rename and the extension it would take.
struct ExtensionFixRequest
{
    QString path;
    QString newExtension;
};

// Tells a file's real format from its first 16 bytes and repairs a name
// whose extension contradicts the content. Stateless and thread-safe.
// Pages reach it through formatDetectionServiceProvider. The operations run
// on a worker and nothing stops them: a run goes on after its page
// closes and a rename it made stays.
class FormatDetectionService final
{
public:
    static FormatDetectionService &instance();

    // Throws what analyzeFile throws.
    QCoro::Task<DetectionResult> detect(FormatDetectionRequest request) const;
    // Throws what buildFixPreview throws.
    QCoro::Task<std::optional<ExtensionFixPreview>> previewFix(ExtensionFixRequest request) const;
    // The plan previewFix gave. Never throws.
    QCoro::Task<ExtensionFixResult> fixExtension(ExtensionFixPreview plan) const;

    // The blocking steps.
    // Throws FileSystemError when the file cannot be opened or read.
    static DetectionResult analyzeFile(const QString &path);
    static FormatInfo getFormatInfo(const QString &mimeType, const QByteArray &header);
    // None when the file does not exist.
    static std::optional<ExtensionFixPreview> buildFixPreview(const QString &path, const QString &newExtension);
    // Renames without ever replacing a file. Never throws.
    static ExtensionFixResult fixFileExtension(const ExtensionFixPreview &preview);

    static QString getCategoryLabel(const QString &category);
    static QString getCategoryFromExtension(const QString &fileName);

private:
    FormatDetectionService() = default;
};

// Header rendering: "89 50 4E 47" and printable bytes as themselves, the rest as ".".
QString bytesToHex(const QByteArray &bytes);
QString bytesToAscii(const QByteArray &bytes);
