#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>

class OutputFolder;

// What the local converter writes; the order is the order of the enumeration's names.
enum class ImageOutputFormat {
    png,
    jpg,
    bmp,
    gif,
    tiff,
};

// Where a conversion runs: inside the application, or through the node agent
// (which no format of this edition uses).
enum class ImageConvertRoute {
    local,
    nodeAgent,
};

// "ImageOutputFormat.png" and so on.
QString toString(ImageOutputFormat format);
// "ImageConvertRoute.local" and so on.
QString toString(ImageConvertRoute route);
// ".png", ".jpg", ".bmp", ".gif", ".tiff".
QString fileExtensionOf(ImageOutputFormat format);

// One conversion: targetFormat is a label such as "PNG".
struct ImageConvertRequest
{
    QString inputPath;
    bool lossless = false;
    QString outputPath;
    int quality = 80;
    QString targetFormat;
    // A batch's own folder, which outputPath is in; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

struct ImageConvertResult
{
    bool success = false;
    std::optional<QString> outputPath;
    qint64 originalSize = 0;
    qint64 convertedSize = 0;
    std::optional<QString> errorMessage;

    static ImageConvertResult written(const QString &path, qint64 originalSize, qint64 convertedSize)
    {
        return {true, path, originalSize, convertedSize, std::nullopt};
    }
    static ImageConvertResult failure(const QString &message) { return {false, std::nullopt, 0, 0, message}; }

    bool operator==(const ImageConvertResult &) const = default;
};
