#pragma once

#include <QtCore/QString>

#include <optional>

enum class StitchDirection { horizontal, vertical, grid };

// "StitchDirection.horizontal" and so on.
QString stitchDirectionText(StitchDirection direction);
// The page's "horizontal" / "vertical"; anything else is grid.
StitchDirection stitchDirectionFromSetting(const QString &value);

struct StitchImage
{
    QString path;
    QString name;

    bool operator==(const StitchImage &) const = default;
};

struct ImageStitchResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<QString> error;

    static ImageStitchResult written(const QString &path) { return {true, path, std::nullopt}; }
    static ImageStitchResult failure(const QString &error) { return {false, std::nullopt, error}; }

    bool operator==(const ImageStitchResult &) const = default;
};
