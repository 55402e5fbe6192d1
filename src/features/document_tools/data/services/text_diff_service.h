#pragma once

#include "features/document_tools/domain/models/diff_result.h"

#include <QtCore/QtGlobal>

class QString;

// Line-level comparison of two texts through a longest common subsequence.
// Pages reach it through textDiffServiceProvider. Takes two texts; no cancel
// token: a run goes on to its end after its page closes, and the page drops the
// result.
class TextDiffService final
{
public:
    // The search's default bound: 64 Mi positions (about 16,000 edits among the
    // lines both texts hold; it bounds the time, memory stays near linear).
    static constexpr qint64 defaultMaxTableCells = qint64(64) * 1024 * 1024;

    explicit TextDiffService(qint64 maxTableCells = defaultMaxTableCells);

    static const TextDiffService &instance();

    // Throws ArgumentError when the search of the two texts would exceed the bound.
    DiffResult compareTexts(const QString &left, const QString &right) const;

private:
    qint64 m_maxTableCells = defaultMaxTableCells;
};
