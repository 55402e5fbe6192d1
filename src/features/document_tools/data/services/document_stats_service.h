#pragma once

#include "features/document_tools/domain/models/document_stats.h"

#include <QtCore/QList>

class QString;

// Counts and frequent words of a text. Stateless.
class DocumentStatsService final
{
public:
    static const DocumentStatsService &instance();

    DocumentStats analyzeText(const QString &text) const;
    // At most 15 entries, most frequent first; equal counts keep the order of
    // first appearance.
    QList<WordFrequency> getWordFrequency(const QString &text) const;

private:
    DocumentStatsService() = default;
};
