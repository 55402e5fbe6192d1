/*
 * Pairs a folder with a file name made by one of two factories. fromInput reuses an input file's
 * stem, while fromFileName starts from a requested name and falls back to a default one.
 */
#pragma once

#include <QtCore/QString>

#include <optional>

// An output folder and a file name derived from an input or a requested name.
struct LiteOutputFileTarget
{
    QString directory;
    QString fileName;

    // Joins the two fields; the name is not checked for being free.
    QString expectedPath() const;

    static LiteOutputFileTarget fromInput(const QString &inputPath, const QString &directory, const QString &suffix,
                                          const std::optional<QString> &extension = std::nullopt);
    static LiteOutputFileTarget fromFileName(const QString &extension, const QString &defaultBaseName,
                                             const QString &directory, const QString &requestedName);
    static QString fileNameFromInput(const std::optional<QString> &extension, const QString &inputPath,
                                     const QString &suffix);
    static QString normalizeFileName(const QString &extension, const QString &defaultBaseName,
                                     const QString &requestedName);

    // Compares the strings as they are, so "out" and "out/" differ.
    bool operator==(const LiteOutputFileTarget &) const = default;
};
