#include "features/document_tools/data/services/text_diff_service.h"

#include "core/utils/errors.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Match
{
    qsizetype left;
    qsizetype right;
};

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// Matches of a longest common subsequence. Walking back from the end, the
// table takes the common suffix as matches whatever the rest holds, so that
// suffix is matched up front and left out of the table.
std::vector<Match> longestCommonSubsequence(const QStringList &left, const QStringList &right, qint64 maxCells)
{
    const qsizetype totalLeft = left.size();
    const qsizetype totalRight = right.size();
    qsizetype suffix = 0;
    while (suffix < totalLeft && suffix < totalRight
           && left.at(totalLeft - 1 - suffix) == right.at(totalRight - 1 - suffix))
        ++suffix;
    const qsizetype n = totalLeft - suffix;
    const qsizetype m = totalRight - suffix;

    const qint64 cells = qint64(n + 1) * qint64(m + 1);
    if (cells > maxCells)
        throw ArgumentError(QStringLiteral("texts too large to compare (%1 × %2 lines)").arg(totalLeft).arg(totalRight));

    const auto width = static_cast<size_t>(m + 1);
    std::vector<uint32_t> table(static_cast<size_t>(cells), 0);
    auto cell = [&](qsizetype i, qsizetype j) -> uint32_t & { return table[size_t(i) * width + size_t(j)]; };
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            if (left.at(i - 1) == right.at(j - 1))
                cell(i, j) = cell(i - 1, j - 1) + 1;
            else
                cell(i, j) = std::max(cell(i - 1, j), cell(i, j - 1));
        }
    }

    std::vector<Match> matches;
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 && j > 0) {
        if (left.at(i - 1) == right.at(j - 1)) {
            matches.push_back({i - 1, j - 1});
            --i;
            --j;
        } else if (cell(i - 1, j) > cell(i, j - 1)) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(matches.begin(), matches.end());
    for (qsizetype k = 0; k < suffix; ++k)
        matches.push_back({n + k, m + k});
    return matches;
}

class BlockBuilder
{
public:
    BlockBuilder(const QStringList &left, const QStringList &right, DiffResult &result)
        : m_left(left), m_right(right), m_result(result)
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
    static DiffBlock block(DiffType type, const QStringList &lines, qsizetype from, qsizetype count, int startLine)
    {
        return {type, lines.mid(from, count).join(QLatin1Char('\n')), startLine, startLine + int(count) - 1};
    }

    const QStringList &m_left;
    const QStringList &m_right;
    DiffResult &m_result;
    int m_leftLine = 1;
    int m_rightLine = 1;
};

} // namespace

TextDiffService::TextDiffService(qint64 maxTableCells)
    : m_maxTableCells(maxTableCells)
{
}

const TextDiffService &TextDiffService::instance()
{
    static const TextDiffService service;
    return service;
}

DiffResult TextDiffService::compareTexts(const QString &left, const QString &right) const
{
    const QStringList leftLines = splitLines(left);
    const QStringList rightLines = splitLines(right);
    const std::vector<Match> matches = longestCommonSubsequence(leftLines, rightLines, m_maxTableCells);

    DiffResult result;
    BlockBuilder builder(leftLines, rightLines, result);
    qsizetype leftNext = 0;
    qsizetype rightNext = 0;
    for (const Match &match : matches) {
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
