#pragma once

#include "features/document_tools/domain/models/diff_result.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The two texts of one comparison.
struct TextDiffRequest
{
    QString left;
    QString right;
};

// Line-level comparison of two texts through a longest common subsequence.
// Pages reach it through textDiffServiceProvider.
class TextDiffService final
{
public:
    // The search's default bound: 64 Mi positions (about 16,000 edits among the
    // lines both texts hold; it bounds the time, memory stays near linear).
    static constexpr qint64 defaultMaxTableCells = qint64(64) * 1024 * 1024;

    static const TextDiffService &instance();

    // Compares on a worker. Nothing stops it: a run goes on to its
    // end after its page closes, and the page drops the result. Throws what
    // compareTexts throws.
    QCoro::Task<DiffResult> compare(TextDiffRequest request) const;

    // Blocking. Throws ArgumentError when the search of the two texts would
    // exceed the bound.
    static DiffResult compareTexts(const QString &left, const QString &right,
                                   qint64 maxTableCells = defaultMaxTableCells);

private:
    TextDiffService() = default;
};
