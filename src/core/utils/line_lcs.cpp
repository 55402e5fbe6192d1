// The line LCS (Myers) of the diff page and the file-change review. Lines
// get integer ids (each distinct line hashed once); lines found on one side
// only are left out of the search (the walk back keeps the table's tie rule
// across them); the walk recomputes the edit levels a segment of 128 at a
// time from kept ones, so memory grows with the lines plus D × 128 for D
// edits. A search past its bound (about D² / 4 positions among the shared
// lines) throws ArgumentError instead of running on. The texts' form reads
// the lines in place, so no line list is held beside the search; the
// interning table goes before the search starts. splitLinesOver gives lines
// that point into their text; callers copy what they keep.

#include "core/utils/line_lcs.h"

#include "base/errors.h"

#include <QtCore/qhashfunctions.h>

#include <algorithm>
#include <cstdint>

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

namespace {

// The lines of a text as splitLines cuts them, viewed in place.
auto linesOf(const QString &text)
{
    return [text = QStringView(text), at = qsizetype(0), done = text.isEmpty()](QStringView &line) mutable {
        if (done)
            return false;
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        done = end < 0;
        line = text.sliced(at, (done ? text.size() : end) - at);
        at = end + 1;
        return true;
    };
}

} // namespace

QStringList splitLinesOver(const QString &text)
{
    QStringList lines;
    QStringView line;
    for (auto next = linesOf(text); next(line);)
        lines.append(QString::fromRawData(line.data(), line.size()));
    return lines;
}

qsizetype splitLineCount(const QString &text)
{
    return text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1;
}

namespace {

// Every distinct line once: equal lines get equal ids, so the search compares
// integers only. A slot keeps the id beside the upper half of the line's hash,
// so most lines that differ are told apart without reading them.
class LineInterner
{
public:
    explicit LineInterner(qsizetype lines)
    {
        size_t capacity = 16;
        while (capacity < size_t(lines) * 2)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        m_lines.reserve(size_t(lines));
    }

    // Appends the ids of the lines next gives (false past the last), hashed a
    // batch at a time with their first slots fetched ahead: the table is far
    // larger than the caches.
    template <typename NextLine>
    void idsOf(NextLine next, std::vector<int32_t> &ids)
    {
        constexpr int batch = 16;
        QStringView lines[batch];
        size_t hashes[batch];
        for (bool more = true; more;) {
            int count = 0;
            while (count < batch && (more = next(lines[count]))) {
                hashes[count] = qHash(lines[count]);
                __builtin_prefetch(&m_slots[hashes[count] & m_mask]);
                ++count;
            }
            for (int k = 0; k < count; ++k)
                ids.push_back(idOf(lines[k], hashes[k]));
        }
    }

    size_t distinct() const { return m_lines.size(); }

private:
    int32_t idOf(QStringView line, size_t hash)
    {
        const uint64_t tag = uint64_t(uint32_t(hash >> 32) | 1u) << 32;
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const uint64_t slot = m_slots[at];
            if (slot == 0) {
                const auto id = int32_t(m_lines.size());
                m_slots[at] = tag | uint32_t(id);
                m_lines.push_back(line);
                return id;
            }
            if ((slot & ~uint64_t(0xffffffffu)) == tag) {
                const auto id = int32_t(uint32_t(slot));
                if (m_lines[size_t(id)] == line)
                    return id;
            }
        }
    }

    std::vector<uint64_t> m_slots;    // 0 when free
    std::vector<QStringView> m_lines; // into the lines or texts interned
    size_t m_mask = 0;
};

// For each edit count d, the furthest left position reached on the diagonals
// k = left - right of the grid (low, low + 2, …; Myers): the cells of a
// diagonal that d edits reach form a prefix of it, and a cell's edit count has
// the parity of its diagonal, so one position per diagonal tells the edit
// distance of any cell.
struct EditLevel
{
    qsizetype low = 0;
    std::vector<int32_t> x; // -1 where the diagonal is not reached

    bool reaches(qsizetype k, qsizetype cell) const
    {
        if (k < low || k > low + 2 * (qsizetype(x.size()) - 1))
            return false;
        return x[size_t((k - low) / 2)] >= cell;
    }
};

// The levels are computed once forwards; the walk back asks for them from
// the last down, so only every segment's two preceding levels are kept and a
// segment is computed again when the walk reaches it: memory grows with the
// edits times their square root instead of their square.
class EditSearch
{
public:
    EditSearch(const std::vector<int32_t> &left, const std::vector<int32_t> &right, qint64 maxCells)
        : m_left(left)
        , m_right(right)
        , m_n(qsizetype(left.size()))
        , m_m(qsizetype(right.size()))
        , m_maxCells(maxCells)
    {
    }

    // Grows the levels until the end corner is reached; returns the edit
    // distance. Throws when more positions than the bound would be needed.
    qsizetype run()
    {
        EditLevel before2;
        EditLevel before1;
        qint64 cells = 0;
        for (qsizetype d = 0;; ++d) {
            if (d % segment == 0 && d > 0)
                m_checkpoints.push_back({before2, before1});
            EditLevel level;
            const bool done = next(d, d >= 2 ? &before2 : nullptr, d >= 1 ? &before1 : nullptr, level, &cells);
            if (done) {
                m_edits = d;
                return d;
            }
            before2 = std::move(before1);
            before1 = std::move(level);
        }
    }

    // Level d (below the edit distance), for d falling.
    const EditLevel &level(qsizetype d)
    {
        const qsizetype first = d / segment * segment;
        if (first != m_loadedFirst) {
            m_loaded.clear();
            const qsizetype end = std::min(first + segment, m_edits);
            const EditLevel *before2 = nullptr;
            const EditLevel *before1 = nullptr;
            if (first > 0) {
                const auto &kept = m_checkpoints[size_t(first / segment - 1)];
                before2 = &kept.first;
                before1 = &kept.second;
            }
            m_loaded.reserve(size_t(end - first));
            for (qsizetype e = first; e < end; ++e) {
                m_loaded.emplace_back();
                next(e, before2, before1, m_loaded.back(), nullptr);
                before2 = before1;
                before1 = &m_loaded.back();
            }
            m_loadedFirst = first;
        }
        return m_loaded[size_t(d - first)];
    }

private:
    static constexpr qsizetype segment = 128;

    bool next(qsizetype d, const EditLevel *before2, const EditLevel *before1, EditLevel &level, qint64 *cells) const
    {
        qsizetype low = std::max(-d, -m_m);
        if ((low + d) & 1)
            ++low;
        qsizetype hi = std::min(d, m_n);
        if ((hi + d) & 1)
            --hi;
        const qsizetype count = hi >= low ? (hi - low) / 2 + 1 : 0;
        if (cells) {
            *cells += count;
            if (*cells > m_maxCells)
                throw ArgumentError(QStringLiteral("texts too large to compare (%1 × %2 lines)").arg(m_n).arg(m_m));
        }
        level.low = low;
        level.x.resize(size_t(count));
        const auto at = [](const EditLevel *l, qsizetype k) -> qsizetype {
            return l && l->reaches(k, 0) ? l->x[size_t((k - l->low) / 2)] : -1;
        };
        for (qsizetype k = low; k <= hi; k += 2) {
            qsizetype x = d == 0 ? 0 : -1;
            // One more right line (from diagonal k + 1) or one more left line (from k - 1).
            if (const qsizetype from = at(before1, k + 1); from >= 0 && from - k <= m_m)
                x = from;
            if (const qsizetype from = at(before1, k - 1); from >= 0 && from + 1 <= m_n)
                x = std::max(x, from + 1);
            x = std::max(x, at(before2, k));
            if (x >= 0) {
                qsizetype y = x - k;
                while (x < m_n && y < m_m && m_left[size_t(x)] == m_right[size_t(y)]) {
                    ++x;
                    ++y;
                }
                if (x == m_n && y == m_m) {
                    level.x[size_t((k - low) / 2)] = int32_t(x);
                    level.x.resize(size_t((k - low) / 2 + 1));
                    return true;
                }
            }
            level.x[size_t((k - low) / 2)] = int32_t(x);
        }
        return false;
    }

    const std::vector<int32_t> &m_left;
    const std::vector<int32_t> &m_right;
    qsizetype m_n;
    qsizetype m_m;
    qint64 m_maxCells;
    qsizetype m_edits = 0;
    std::vector<std::pair<EditLevel, EditLevel>> m_checkpoints;
    std::vector<EditLevel> m_loaded;
    qsizetype m_loadedFirst = -1;
};

// The ids of both sides' lines, from one interner.
struct LineIds
{
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    size_t distinct = 0;
};

// Interns the lines of both sides, each a function that gives the next line
// (false past the last), sized by the line counts; the table goes before the
// search starts.
template <typename NextLeft, typename NextRight>
LineIds internLines(qsizetype leftCount, NextLeft nextLeft, qsizetype rightCount, NextRight nextRight)
{
    LineInterner interner(leftCount + rightCount);
    LineIds ids;
    ids.left.reserve(size_t(leftCount));
    ids.right.reserve(size_t(rightCount));
    interner.idsOf(nextLeft, ids.left);
    interner.idsOf(nextRight, ids.right);
    ids.distinct = interner.distinct();
    return ids;
}

// The lines of a list in order.
auto linesOf(const QStringList &lines)
{
    return [&lines, k = qsizetype(0)](QStringView &line) mutable {
        if (k == lines.size())
            return false;
        line = lines.at(k++);
        return true;
    };
}

// The matches are those of the walk back through the full table of counts
// (a match where the lines are equal, else a step back in the right text
// unless only the left one stays on a longest path), found in O((n + m) D)
// time from the edit levels instead of the n × m table. Walking back takes the
// common suffix as matches whatever the rest holds, so it is left out up
// front; the common prefix costs the first diagonal only.
//
// Lines found on one side only never match and are left out of the search.
// A right one is passed by the walk at once (its column adds nothing to any
// count); a left one repeats the counts of the line above it, so where the
// walk crosses left-only lines it first steps back in the right text as long
// as that keeps the count, even past equal lines, and goes on as usual from
// there.
template <typename Sink>
void matchLineIds(LineIds ids, qint64 maxCells, Sink &sink)
{
    const auto totalLeft = qsizetype(ids.left.size());
    const auto totalRight = qsizetype(ids.right.size());
    qsizetype suffix = 0;
    while (suffix < totalLeft && suffix < totalRight
           && ids.left[size_t(totalLeft - 1 - suffix)] == ids.right[size_t(totalRight - 1 - suffix)])
        ++suffix;
    const qsizetype n = totalLeft - suffix;
    const qsizetype m = totalRight - suffix;
    std::vector<int32_t> &leftIds = ids.left;
    std::vector<int32_t> &rightIds = ids.right;
    leftIds.resize(size_t(n));
    rightIds.resize(size_t(m));
    std::vector<uint8_t> side(ids.distinct, 0); // bit 1: on the left, bit 2: on the right
    for (const int32_t id : leftIds)
        side[size_t(id)] |= 1;
    for (const int32_t id : rightIds)
        side[size_t(id)] |= 2;
    const auto searched = [&side](const std::vector<int32_t> &lineIds) {
        return size_t(
            std::count_if(lineIds.begin(), lineIds.end(), [&side](int32_t id) { return side[size_t(id)] == 3; }));
    };

    // The searched lines, their positions, and for each count of searched
    // left lines whether left-only lines follow them; sized up front, as
    // they are most of what the search holds.
    std::vector<int32_t> a;
    std::vector<qsizetype> aAt;
    std::vector<uint8_t> leftOnlyAfter(1, 0);
    a.reserve(searched(leftIds));
    aAt.reserve(a.capacity());
    leftOnlyAfter.reserve(a.capacity() + 1);
    for (qsizetype i = 0; i < n; ++i) {
        if (side[size_t(leftIds[size_t(i)])] == 3) {
            a.push_back(leftIds[size_t(i)]);
            aAt.push_back(i);
            leftOnlyAfter.push_back(0);
        } else {
            leftOnlyAfter.back() = 1;
        }
    }
    std::vector<int32_t> b;
    std::vector<qsizetype> bAt;
    b.reserve(searched(rightIds));
    bAt.reserve(b.capacity());
    for (qsizetype j = 0; j < m; ++j) {
        if (side[size_t(rightIds[size_t(j)])] == 3) {
            b.push_back(rightIds[size_t(j)]);
            bAt.push_back(j);
        }
    }
    leftIds = {};
    rightIds = {};
    side = {};

    EditSearch search(a, b, maxCells);
    qsizetype edits = search.run();

    sink.reserve(std::min(a.size(), b.size()) + size_t(suffix));
    // The matches last first: the suffix's, then the walk's.
    for (qsizetype k = suffix - 1; k >= 0; --k)
        sink.add(n + k, m + k);
    qsizetype i = qsizetype(a.size());
    qsizetype j = qsizetype(b.size());
    bool crossed = leftOnlyAfter[size_t(i)] != 0;
    // Whether the cell one right line back keeps the count (lies one edit nearer the start).
    const auto rightStepKeeps = [&] { return edits > 0 && search.level(edits - 1).reaches(i - (j - 1), i); };
    while (i > 0 && j > 0) {
        if (crossed) {
            if (rightStepKeeps()) {
                --j;
                --edits;
                continue;
            }
            crossed = false;
        }
        if (a[size_t(i - 1)] == b[size_t(j - 1)]) {
            sink.add(aAt[size_t(i - 1)], bAt[size_t(j - 1)]);
            --i;
            --j;
            crossed = leftOnlyAfter[size_t(i)] != 0;
        } else if (rightStepKeeps()) {
            --j;
            --edits;
        } else {
            --i;
            --edits;
            crossed = leftOnlyAfter[size_t(i)] != 0;
        }
    }
    sink.finish();
}

// The matches one by one.
struct MatchSink
{
    std::vector<LineMatch> matches;

    void reserve(size_t count) { matches.reserve(count); }
    void add(qsizetype left, qsizetype right) { matches.push_back({left, right}); }
    void finish() { std::reverse(matches.begin(), matches.end()); }
};

// The matches as runs of consecutive pairs: a few edits among many lines
// cost a few runs, not a pair per line.
struct RunSink
{
    std::vector<LineRun> runs;

    void reserve(size_t) {}
    void add(qsizetype left, qsizetype right)
    {
        if (!runs.empty() && runs.back().left == left + 1 && runs.back().right == right + 1) {
            --runs.back().left;
            --runs.back().right;
            ++runs.back().length;
        } else {
            runs.push_back({left, right, 1});
        }
    }
    void finish() { std::reverse(runs.begin(), runs.end()); }
};

} // namespace

std::vector<LineMatch> longestCommonLineSubsequence(const QStringList &left, const QStringList &right, qint64 maxCells)
{
    MatchSink sink;
    matchLineIds(internLines(left.size(), linesOf(left), right.size(), linesOf(right)), maxCells, sink);
    return std::move(sink.matches);
}

std::vector<LineRun> commonLineRuns(const QString &left, const QString &right, qint64 maxCells)
{
    RunSink sink;
    matchLineIds(internLines(splitLineCount(left), linesOf(left), splitLineCount(right), linesOf(right)), maxCells,
                 sink);
    return std::move(sink.runs);
}
