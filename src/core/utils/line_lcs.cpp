#include "core/utils/line_lcs.h"

#include "core/utils/errors.h"

#include <algorithm>
#include <cstdint>

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// Walking back from the end, the table takes the common suffix as matches
// whatever the rest holds, so that suffix is matched up front and left out.
std::vector<LineMatch> longestCommonLineSubsequence(const QStringList &left, const QStringList &right, qint64 maxCells)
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

    std::vector<LineMatch> matches;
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
