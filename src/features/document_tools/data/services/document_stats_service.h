#pragma once

#include "features/document_tools/domain/models/document_stats.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct DocumentAnalysis
{
    DocumentStats stats;
    QList<WordFrequency> frequency;
    // False when the text holds a character a plain text editor gives back
    // changed (a carriage return, a no-break space, a line or paragraph
    // separator, U+FDD0 or U+FDD1): the editor's text then counts otherwise.
    bool keptByPlainEditor = true;
};

// What one count takes: the file at path when one is given (counted on its
// bytes), else the text.
struct DocumentStatsRequest
{
    QString text;
    std::optional<QString> path;
};

// Counts and frequent words of a text. Stateless.
// Pages reach it through documentStatsServiceProvider.
class DocumentStatsService final
{
public:
    static const DocumentStatsService &instance();

    // Counts on a worker. Nothing stops it: a run goes on to its end
    // after its page closes, and the page drops the result. Throws what
    // analyzeFile throws.
    QCoro::Task<DocumentAnalysis> count(DocumentStatsRequest request) const;

    // The blocking counts.
    static DocumentStats analyzeText(const QString &text);
    // At most 15 entries, most frequent first; equal counts keep the order of
    // first appearance.
    static QList<WordFrequency> getWordFrequency(const QString &text);
    // Both of the above in one pass over the text.
    static DocumentAnalysis analyze(const QString &text);
    // The analysis of the text TextFileIo::readUtf8 would give for the file,
    // counted on its bytes a block at a time: memory grows with the distinct
    // words and sequences, not with the file, so no size limit applies.
    // Throws as readUtf8 does.
    static DocumentAnalysis analyzeFile(const QString &path);

private:
    DocumentStatsService() = default;
};
