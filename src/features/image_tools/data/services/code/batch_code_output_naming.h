#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// Safe, distinct file names for the lines of a batch of codes. Never throws.
class BatchCodeOutputNaming final
{
public:
    BatchCodeOutputNaming() = delete;

    static constexpr int maxStemLength = 50; // UTF-16 code units

    // One name per content, in order; repeats (ignoring case) get _2, _3, ...
    static QStringList uniqueFileNames(const QStringList &contents, const QString &extension,
                                       const QString &fallbackStem);
    static QString sanitizeStem(const QString &content, const QString &fallbackStem);
    // stem + "_" + n, the stem cut so the whole stays within 50 units.
    static QString appendDuplicateSuffix(const QString &stem, int n);
};
