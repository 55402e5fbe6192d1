#pragma once

#include <QtCore/QString>

#include <optional>

// Outcome of a tool that writes one picture: crop, rotate, metadata removal.
struct ImageOutputResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> error;

    static ImageOutputResult written(const QString &path, int width, int height)
    {
        return {true, path, width, height, std::nullopt};
    }
    static ImageOutputResult failure(const QString &error) { return {false, {}, {}, {}, error}; }

    bool operator==(const ImageOutputResult &) const = default;
};

// Outcome of a tool that reports only the path it wrote: stitch, effects, watermark.
struct ImageWrittenResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<QString> error;

    static ImageWrittenResult written(const QString &path) { return {true, path, std::nullopt}; }
    static ImageWrittenResult failure(const QString &error) { return {false, std::nullopt, error}; }

    bool operator==(const ImageWrittenResult &) const = default;
};

using ImageStitchResult = ImageWrittenResult;
using ImageEffectResult = ImageWrittenResult;
using ImageWatermarkResult = ImageWrittenResult;

using ImageCropResult = ImageOutputResult;
using ImageRotateResult = ImageOutputResult;
using ImageMetadataRemoveResult = ImageOutputResult;
