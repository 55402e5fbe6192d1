#include "features/document_tools/data/services/text_diff_service.h"

#include "core/async/background.h"
#include "core/utils/line_lcs.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <vector>

namespace {

class BlockBuilder
{
public:
    BlockBuilder(const QStringList &left, const QStringList &right, DiffResult &result)
        : m_left(left)
        , m_right(right)
        , m_result(result)
    {
    }

    void same(qsizetype leftIndex)
    {
        const QString &line = m_left.at(leftIndex);
        m_result.leftBlocks.append({DiffType::same, line, m_leftLine, m_leftLine});
        m_result.rightBlocks.append({DiffType::same, line, m_rightLine, m_rightLine});
        ++m_leftLine;
        ++m_rightLine;
    }

    // Unmatched lines [leftFrom, leftTo) and [rightFrom, rightTo): pairs first.
    void gap(qsizetype leftFrom, qsizetype leftTo, qsizetype rightFrom, qsizetype rightTo)
    {
        const qsizetype leftCount = leftTo - leftFrom;
        const qsizetype rightCount = rightTo - rightFrom;
        const qsizetype paired = std::min(leftCount, rightCount);
        if (paired > 0) {
            m_result.leftBlocks.append(block(DiffType::modified, m_left, leftFrom, paired, m_leftLine));
            m_result.rightBlocks.append(block(DiffType::modified, m_right, rightFrom, paired, m_rightLine));
            m_leftLine += int(paired);
            m_rightLine += int(paired);
            m_result.modifiedLines += int(paired);
        }
        if (leftCount > paired) {
            const qsizetype count = leftCount - paired;
            m_result.leftBlocks.append(block(DiffType::removed, m_left, leftFrom + paired, count, m_leftLine));
            m_leftLine += int(count);
            m_result.removedLines += int(count);
        }
        if (rightCount > paired) {
            const qsizetype count = rightCount - paired;
            m_result.rightBlocks.append(block(DiffType::added, m_right, rightFrom + paired, count, m_rightLine));
            m_rightLine += int(count);
            m_result.addedLines += int(count);
        }
    }

private:
    // A copy of the lines, also of lines that point into their text.
    static DiffBlock block(DiffType type, const QStringList &lines, qsizetype from, qsizetype count, int startLine)
    {
        qsizetype size = count - 1;
        for (qsizetype k = from; k < from + count; ++k)
            size += lines.at(k).size();
        QString content;
        content.reserve(size);
        for (qsizetype k = from; k < from + count; ++k) {
            if (k > from)
                content.append(QLatin1Char('\n'));
            content.append(lines.at(k).constData(), lines.at(k).size());
        }
        return {type, content, startLine, startLine + int(count) - 1};
    }

    const QStringList &m_left;
    const QStringList &m_right;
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

QCoro::Task<DiffResult> TextDiffService::compare(TextDiffRequest request, CancelToken) const
{
    auto work = runInBackground([request = std::move(request)] { return compareTexts(request.left, request.right); });
    DiffResult result = co_await work;
    co_return result;
}

DiffResult TextDiffService::compareTexts(const QString &left, const QString &right, qint64 maxTableCells)
{
    // Same blocks keep the left lines; the right ones are only compared and copied.
    const QStringList leftLines = splitLines(left);
    const QStringList rightLines = splitLinesOver(right);
    const std::vector<LineMatch> matches = longestCommonLineSubsequence(leftLines, rightLines, maxTableCells);

    DiffResult result;
    // A side has at most one block per line.
    result.leftBlocks.reserve(leftLines.size());
    result.rightBlocks.reserve(rightLines.size());
    BlockBuilder builder(leftLines, rightLines, result);
    qsizetype leftNext = 0;
    qsizetype rightNext = 0;
    for (const LineMatch &match : matches) {
        builder.gap(leftNext, match.left, rightNext, match.right);
        builder.same(match.left);
        leftNext = match.left + 1;
        rightNext = match.right + 1;
    }
    builder.gap(leftNext, leftLines.size(), rightNext, rightLines.size());

    result.sameLines = int(matches.size());
    const qsizetype longer = std::max(leftLines.size(), rightLines.size());
    result.similarity = longer == 0 ? 1.0 : double(result.sameLines) / double(longer);
    return result;
}
