#pragma once

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <vector>

// No lines for an empty text; otherwise the text split at every "\n" (a
// trailing line break gives a last, empty line).
QStringList splitLines(const QString &text);

// A pair of equal lines, by their 0-based positions on each side.
struct LineMatch
{
    qsizetype left = 0;
    qsizetype right = 0;
};

// The matches of a longest common subsequence of two line lists, in order:
// those of the walk back through the full table of counts, found without the
// table. The search keeps one position per diagonal and edit count (about
// D² / 2 for D edits outside the common suffix); throws ArgumentError when
// they would exceed maxCells instead of exhausting memory.
std::vector<LineMatch> longestCommonLineSubsequence(const QStringList &left, const QStringList &right, qint64 maxCells);
