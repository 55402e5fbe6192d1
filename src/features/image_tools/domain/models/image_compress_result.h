/*
 * Holds the outcome of compressing one picture: the path and byte size on success, otherwise only
 * an error text.
 */
#pragma once

#include <QtCore/QString>

#include <optional>

struct ImageCompressResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<qint64> compressedSize;
    std::optional<QString> error;

    static ImageCompressResult written(const QString &path, qint64 size) { return {true, path, size, std::nullopt}; }
    /* Path and size stay unset, so check success before reading either. */
    static ImageCompressResult failure(const QString &error) { return {false, {}, {}, error}; }

    bool operator==(const ImageCompressResult &) const = default;
};
