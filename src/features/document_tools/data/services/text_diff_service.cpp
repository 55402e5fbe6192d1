#include "features/document_tools/data/services/text_diff_service.h"

#include "core/async/background.h"
#include "core/utils/line_lcs.h"

#include <QtCore/QString>

#include <algorithm>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// From this many lines on, the search's freed memory is handed back before
// the blocks are built.
constexpr qsizetype kReleaseSearchLines = 200000;

// The lines of a text taken in order, each run as one piece of the text that
// points into it: the run's lines with the line breaks between them.
class LineRuns
{
public:
    explicit LineRuns(const QString &text)
        : m_text(text)
    {
    }

    QString take(qsizetype count)
    {
        const qsizetype start = m_at;
        qsizetype end = start - 1;
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype next = m_text.indexOf(QLatin1Char('\n'), end + 1);
            end = next < 0 ? m_text.size() : next;
        }
        m_at = end + 1;
        return QString::fromRawData(m_text.constData() + start, end - start);
    }

private:
    const QString &m_text;
    qsizetype m_at = 0;
};

// The blocks of both sides, the lines walked in order through the result's
// own texts.
class BlockBuilder
{
public:
    explicit BlockBuilder(DiffResult &result)
        : m_leftRuns(result.leftText)
        , m_rightRuns(result.rightText)
        , m_result(result)
    {
    }

    void same()
    {
        m_result.leftBlocks.append({DiffType::same, m_leftRuns.take(1), m_leftLine, m_leftLine});
        m_result.rightBlocks.append({DiffType::same, m_rightRuns.take(1), m_rightLine, m_rightLine});
        ++m_leftLine;
        ++m_rightLine;
        ++m_result.sameLines;
    }

    // Unmatched lines: leftCount on the left, rightCount on the right; pairs first.
    void gap(qsizetype leftCount, qsizetype rightCount)
    {
        const qsizetype paired = std::min(leftCount, rightCount);
        if (paired > 0) {
            m_result.leftBlocks.append(block(DiffType::modified, m_leftRuns, paired, &m_leftLine));
            m_result.rightBlocks.append(block(DiffType::modified, m_rightRuns, paired, &m_rightLine));
            m_result.modifiedLines += int(paired);
        }
        if (leftCount > paired) {
            m_result.leftBlocks.append(block(DiffType::removed, m_leftRuns, leftCount - paired, &m_leftLine));
            m_result.removedLines += int(leftCount - paired);
        }
        if (rightCount > paired) {
            m_result.rightBlocks.append(block(DiffType::added, m_rightRuns, rightCount - paired, &m_rightLine));
            m_result.addedLines += int(rightCount - paired);
        }
    }

private:
    static DiffBlock block(DiffType type, LineRuns &runs, qsizetype count, int *line)
    {
        const int start = *line;
        *line += int(count);
        return {type, runs.take(count), start, *line - 1};
    }

    LineRuns m_leftRuns;
    LineRuns m_rightRuns;
    DiffResult &m_result;
    int m_leftLine = 1;
    int m_rightLine = 1;
};

} // namespace

const TextDiffService &TextDiffService::instance()
{
    static const TextDiffService service;
    return service;
}

QCoro::Task<DiffResult> TextDiffService::compare(TextDiffRequest request) const
{
    auto work = runInBackground([request = std::move(request)] { return compareTexts(request.left, request.right); });
    DiffResult result = co_await work;
    co_return result;
}

DiffResult TextDiffService::compareTexts(const QString &left, const QString &right, qint64 maxTableCells)
{
    // The blocks point into the result's texts (shared with the caller's):
    // no line is copied, and no line list outlives the search.
    DiffResult result;
    result.leftText = left;
    result.rightText = right;
    const qsizetype leftLines = splitLineCount(left);
    const qsizetype rightLines = splitLineCount(right);
    const std::vector<LineRun> runs = commonLineRuns(left, right, maxTableCells);
#if defined(__GLIBC__)
    // The search freed tens of MiB in pieces glibc keeps for reuse (below its
    // trim threshold), while the blocks take fresh pages of their own: without
    // this the peak holds both.
    if (leftLines + rightLines >= kReleaseSearchLines)
        malloc_trim(0);
#endif

    // A side has at most one block per line.
    result.leftBlocks.reserve(leftLines);
    result.rightBlocks.reserve(rightLines);
    BlockBuilder builder(result);
    qsizetype leftNext = 0;
    qsizetype rightNext = 0;
    for (const LineRun &run : runs) {
        builder.gap(run.left - leftNext, run.right - rightNext);
        for (qsizetype k = 0; k < run.length; ++k)
            builder.same();
        leftNext = run.left + run.length;
        rightNext = run.right + run.length;
    }
    builder.gap(leftLines - leftNext, rightLines - rightNext);

    const qsizetype longer = std::max(leftLines, rightLines);
    result.similarity = longer == 0 ? 1.0 : double(result.sameLines) / double(longer);
    return result;
}
