#pragma once

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <vector>

// No lines for an empty text; otherwise the text split at every "\n" (a
// trailing line break gives a last, empty line).
QStringList splitLines(const QString &text);
// The same lines without copying them: each points into text, so the list
// and every line taken from it are valid only while text lives unchanged.
// For lines that are compared or copied, never kept.
QStringList splitLinesOver(const QString &text);
// How many lines splitLines gives, without making them.
qsizetype splitLineCount(const QString &text);

// A pair of equal lines, by their 0-based positions on each side.
struct LineMatch
{
    qsizetype left = 0;
    qsizetype right = 0;
};

// The matches of a longest common subsequence of two line lists, in order:
// those of the walk back through the full table of counts, found without the
// table. Lines found on one side only are left out of the search, which
// computes about D² / 4 positions for D edits among the rest (outside the
// common suffix) and keeps about D × 128 of them; throws ArgumentError when
// it would compute more than maxCells instead of running on.
std::vector<LineMatch> longestCommonLineSubsequence(const QStringList &left, const QStringList &right, qint64 maxCells);
// A run of consecutive matches: lines [left, left + length) and
// [right, right + length) pair up.
struct LineRun
{
    qsizetype left = 0;
    qsizetype right = 0;
    qsizetype length = 0;
};

// The matches of longestCommonLineSubsequence for the lines of two texts as
// splitLines cuts them, as runs. The lines are read in place (no list of
// lines is made) and a run costs what one pair did: what the diff page
// compares, beside the texts it keeps.
std::vector<LineRun> commonLineRuns(const QString &left, const QString &right, qint64 maxCells);
