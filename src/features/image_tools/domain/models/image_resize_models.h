/*
 * Values passed around by the resize tool: the mode, the wanted dimensions, the size bounds, the
 * request and its result. They hold data and do no resizing; the one checked way in is fromKiB().
 */
#pragma once

#include <QtCore/QString>

#include <optional>

enum class ResizeMode { fit, fill, stretch };

// "fit", "fill", "stretch"; anything else is fit.
ResizeMode resizeModeFromSetting(const QString &value);

struct ImageResizeDimensions
{
    int width = 1;
    int height = 1;
    double percent = 100;

    bool operator==(const ImageResizeDimensions &) const = default;
};

// Bounds in bytes, an unset side being open. fromKiB() makes sure that one is set and that they
// are in order; a range built directly is not checked.
struct ImageResizeFileSizeRange
{
    std::optional<qint64> minimumBytes;
    std::optional<qint64> maximumBytes;

    // KiB texts as the user typed them; throws FormatError.
    static ImageResizeFileSizeRange fromKiB(const QString &minimumText, const QString &maximumText);

    bool operator==(const ImageResizeFileSizeRange &) const = default;
};

struct ImageResizeRequest
{
    QString suffix = {};
    QString inputPath = {};
    std::optional<qint64> maxFileSize = std::nullopt;
    std::optional<qint64> minFileSize = std::nullopt;
    ResizeMode mode = ResizeMode::fit;
    std::optional<QString> outputPath = std::nullopt;
    int quality = 90;
    // Height is declared before width, so positional initialisation takes them in that order, and
    // designated initialisers must follow it too.
    int height = 1;
    int width = 1;
};

struct ImageResizeResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> fileSize;
    std::optional<QString> error;

    // Here width comes before height, the reverse of the request's field order.
    static ImageResizeResult written(const QString &path, int width, int height, qint64 size)
    {
        return {true, path, width, height, size, std::nullopt};
    }
    static ImageResizeResult failure(const QString &error) { return {false, {}, {}, {}, {}, error}; }

    bool operator==(const ImageResizeResult &) const = default;
};

// Starts at 0 by 0, unlike ImageResizeDimensions, which starts at 1 by 1.
struct ImageDimensions
{
    int width = 0;
    int height = 0;

    bool operator==(const ImageDimensions &) const = default;
};
