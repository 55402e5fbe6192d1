#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One entry of the format vocabulary.
struct FormatInfo
{
    QString name;
    QString extension; // with its dot, lower case; empty when the format has none
    QString category;  // "image", "video", "audio", "document", "archive", "executable", "unknown"
    double confidence = 0.5;
    QStringList convertibleFormats;

    bool operator==(const FormatInfo &) const = default;
};

// What one file really is, from its first bytes.
struct DetectionResult
{
    QString mimeType;
    QString formatName;
    QString hexHeader;   // "89 50 4E 47 …"
    QString asciiHeader; // printable bytes as themselves, the rest as "."
    QString detectedExtension;
    QString category;
    double confidence = 0.5;
    bool isMismatch = false;
    QStringList convertibleFormats;

    bool operator==(const DetectionResult &) const = default;
};

// A planned rename in the file's own folder.
struct ExtensionFixPreview
{
    QString sourcePath;
    QString targetPath;
    bool hasConflict = false; // the plain name was taken and a counter was inserted

    bool operator==(const ExtensionFixPreview &) const = default;
};

struct ExtensionFixResult
{
    bool success = false;
    std::optional<QString> newPath;
    std::optional<QString> errorMessage;

    static ExtensionFixResult renamed(const QString &path) { return {true, path, std::nullopt}; }
    static ExtensionFixResult failure(const QString &message) { return {false, std::nullopt, message}; }

    bool operator==(const ExtensionFixResult &) const = default;
};
