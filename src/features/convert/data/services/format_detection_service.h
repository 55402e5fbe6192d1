#pragma once

#include "features/convert/domain/models/format_detection_models.h"

#include <QtCore/QByteArray>

#include <optional>

// Tells a file's real format from its first 16 bytes and repairs a name
// whose extension contradicts the content. Stateless and thread-safe; file
// access blocks, so pages run it on a worker.
// Pages reach it through formatDetectionServiceProvider. Takes a path or a fix
// plan; no cancel token: a run goes on after its page closes and a rename it
// made stays.
class FormatDetectionService final
{
public:
    static FormatDetectionService &instance();

    // Throws FileSystemError when the file cannot be opened or read.
    DetectionResult analyzeFile(const QString &path) const;
    FormatInfo getFormatInfo(const QString &mimeType, const QByteArray &header) const;
    // None when the file does not exist.
    std::optional<ExtensionFixPreview> buildFixPreview(const QString &path, const QString &newExtension) const;
    // Renames without ever replacing a file. Never throws.
    ExtensionFixResult fixFileExtension(const ExtensionFixPreview &preview) const;

    static QString getCategoryLabel(const QString &category);
    static QString getCategoryFromExtension(const QString &fileName);

private:
    FormatDetectionService() = default;
};

// Header rendering: "89 50 4E 47" and printable bytes as themselves, the rest as ".".
QString bytesToHex(const QByteArray &bytes);
QString bytesToAscii(const QByteArray &bytes);
