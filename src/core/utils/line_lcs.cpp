#include "core/utils/line_lcs.h"

#include "base/errors.h"

#include <algorithm>
#include <cstdint>

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

namespace {

// For each number of edits d, the furthest left position reached on every
// diagonal k = left - right of the grid (Myers): the cells of a diagonal that
// d edits reach form a prefix of it, so one position per diagonal tells the
// edit distance of any cell.
class EditTrace
{
public:
    EditTrace(qsizetype n, qsizetype m, qint64 maxCells)
        : m_n(n), m_m(m), m_maxCells(maxCells)
    {
    }

    // Whether the cell (x, x - k) lies within d edits of the start.
    bool reaches(qsizetype d, qsizetype k, qsizetype x) const
    {
        if (d < 0 || d >= qsizetype(m_low.size()) || k < m_low[size_t(d)] || k > high(d))
            return false;
        return at(d, k) >= x;
    }

    // Grows the trace one edit count at a time until the end corner is
    // reached; returns the edit distance.
    template<typename Equal>
    qsizetype run(const Equal &equal, const QStringList &left, const QStringList &right)
    {
        for (qsizetype d = 0;; ++d) {
            qsizetype low = std::max(-d, -m_m);
            if ((low + d) & 1)
                ++low;
            qsizetype hi = std::min(d, m_n);
            if ((hi + d) & 1)
                --hi;
            const qsizetype count = hi >= low ? (hi - low) / 2 + 1 : 0;
            if (qint64(m_cells.size()) + count > m_maxCells)
                throw ArgumentError(QStringLiteral("texts too large to compare (%1 × %2 lines)")
                                        .arg(left.size())
                                        .arg(right.size()));
            m_start.push_back(m_cells.size());
            m_low.push_back(low);
            m_count.push_back(count);
            for (qsizetype k = low; k <= hi; k += 2) {
                qsizetype x = d == 0 ? 0 : -1;
                // One more right line (from diagonal k + 1) or one more left line (from k - 1).
                if (reaches(d - 1, k + 1, 0) && at(d - 1, k + 1) - k <= m_m)
                    x = at(d - 1, k + 1);
                if (reaches(d - 1, k - 1, 0) && at(d - 1, k - 1) + 1 <= m_n)
                    x = std::max(x, at(d - 1, k - 1) + 1);
                if (reaches(d - 2, k, 0))
                    x = std::max(x, at(d - 2, k));
                if (x >= 0) {
                    qsizetype y = x - k;
                    while (x < m_n && y < m_m && equal(x, y)) {
                        ++x;
                        ++y;
                    }
                    if (x == m_n && y == m_m) {
                        m_cells.push_back(int32_t(x));
                        m_count.back() = (k - low) / 2 + 1;
                        return d;
                    }
                }
                m_cells.push_back(int32_t(x));
            }
        }
    }

private:
    qsizetype high(qsizetype d) const { return m_low[size_t(d)] + 2 * (m_count[size_t(d)] - 1); }
    qsizetype at(qsizetype d, qsizetype k) const
    {
        return m_cells[m_start[size_t(d)] + size_t((k - m_low[size_t(d)]) / 2)];
    }

    qsizetype m_n;
    qsizetype m_m;
    qint64 m_maxCells;
    std::vector<int32_t> m_cells;
    std::vector<size_t> m_start;
    std::vector<qsizetype> m_low;
    std::vector<qsizetype> m_count;
};

} // namespace

// The matches are those of the walk back through the full table of counts
// (a match where the lines are equal, else a step back in the right text
// unless only the left one stays on a longest path), found in O((n + m) D)
// time from the edit trace instead of the n × m table. Walking back takes the
// common suffix as matches whatever the rest holds, so it is left out up
// front; the common prefix costs the first diagonal only.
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
    const auto equal = [&](qsizetype x, qsizetype y) { return left.at(x) == right.at(y); };

    EditTrace trace(n, m, maxCells);
    qsizetype edits = trace.run(equal, left, right);

    std::vector<LineMatch> matches;
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 && j > 0) {
        if (equal(i - 1, j - 1)) {
            matches.push_back({i - 1, j - 1});
            --i;
            --j;
        } else if (trace.reaches(edits - 1, i - (j - 1), i)) {
            --j;
            --edits;
        } else {
            --i;
            --edits;
        }
    }
    std::reverse(matches.begin(), matches.end());
    for (qsizetype k = 0; k < suffix; ++k)
        matches.push_back({n + k, m + k});
    return matches;
}
