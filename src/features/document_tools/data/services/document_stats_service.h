#pragma once

#include "features/document_tools/domain/models/document_stats.h"

#include <QtCore/QList>

struct DocumentAnalysis
{
    DocumentStats stats;
    QList<WordFrequency> frequency;
    // False when the text holds a character a plain text editor gives back
    // changed (a carriage return, a no-break space, a line or paragraph
    // separator, U+FDD0 or U+FDD1): the editor's text then counts otherwise.
    bool keptByPlainEditor = true;
};

class QString;

// Counts and frequent words of a text. Stateless.
// Pages reach it through documentStatsServiceProvider. Takes a text or a path;
// no cancel token: a run goes on to its end after its page closes, and the page
// drops the result.
class DocumentStatsService final
{
public:
    static const DocumentStatsService &instance();

    DocumentStats analyzeText(const QString &text) const;
    // At most 15 entries, most frequent first; equal counts keep the order of
    // first appearance.
    QList<WordFrequency> getWordFrequency(const QString &text) const;
    // Both of the above in one pass over the text.
    DocumentAnalysis analyze(const QString &text) const;
    // The analysis of the text TextFileIo::readUtf8 would give for the file,
    // counted on its bytes a block at a time: memory grows with the distinct
    // words and sequences, not with the file, so no size limit applies.
    // Throws as readUtf8 does.
    DocumentAnalysis analyzeFile(const QString &path) const;

private:
    DocumentStatsService() = default;
};
