/*
 * Tests the line comparison of two texts: equal lines are matched by a longest common subsequence,
 * and what lies between the matches is paired as modified, with the surplus removed or added.
 * compareTexts returns the blocks of each side, the line counts and a similarity, or raises
 * ArgumentError when the search passes its bound. Where several matchings are equally long, the
 * choice is fixed by tableWalk, a slow full-table version that both search functions must agree
 * with on random input. Blocks point into the texts, which the result keeps alive. The task made
 * by compare must give the same result as the blocking call.
 */
#include "features/document_tools/data/services/text_diff_service.h"

#include "base/errors.h"
#include "core/utils/line_lcs.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QRandomGenerator>

#include <QtTest/QTest>

using Blocks = QList<DiffBlock>;
// Registers the list of blocks as a metatype, so that it can be a column type in compare_data.
Q_DECLARE_METATYPE(Blocks)

class TestTextDiffService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operationGivesTheBlockingResult();
    void compare_data();
    void compare();
    void identical();
    void similarityText();
    void blockText();
    void tableBound();
    void linesOnOneSideCostNothing();
    void commonSuffixKeepsTieRule();
    void matchesTheTableWalk_data();
    void matchesTheTableWalk();
    void blocksPointIntoTheTexts();
    void largeTextsWithFewChanges();
};

namespace {

// The walk back through the full table of counts, as the comparison is defined.
std::vector<LineMatch> tableWalk(const QStringList &left, const QStringList &right)
{
    const qsizetype n = left.size();
    const qsizetype m = right.size();
    // cell[i][j] is the length of the longest match between the first i lines of the left and the
    // first j of the right. Row and column 0 stay 0, which is why lines are read at i - 1 and j -
    // 1. The table needs (n + 1) * (m + 1) entries, so it suits short lists only.
    std::vector<std::vector<int>> cell(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j)
            cell[i][j] = left.at(i - 1) == right.at(j - 1) ? cell[i - 1][j - 1] + 1
                                                           : std::max(cell[i - 1][j], cell[i][j - 1]);
    std::vector<LineMatch> matches;
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 && j > 0) {
        if (left.at(i - 1) == right.at(j - 1)) {
            // The walk runs from the end to the start, so each match goes in front to leave the
            // list ascending. Line numbers count from 0 here.
            matches.insert(matches.begin(), LineMatch{i - 1, j - 1});
            --i;
            --j;
        } else if (cell[i - 1][j] > cell[i][j - 1]) {
            --i;
        } else {
            --j;
        }
    }
    return matches;
}

QStringList randomLines(QRandomGenerator &random, int alphabet, int maxLines)
{
    QStringList lines;
    // The upper limit is exclusive, so lists have 0 to maxLines - 1 lines and empty ones occur.
    const int count = random.bounded(maxLines);
    for (int i = 0; i < count; ++i)
        lines.append(QString(QChar(u'a' + random.bounded(alphabet))));
    return lines;
}

} // namespace

void TestTextDiffService::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<Blocks>("leftBlocks");
    QTest::addColumn<Blocks>("rightBlocks");
    QTest::addColumn<QList<int>>("counts"); // same, added, removed, modified
    // In the rows below this is the number of same lines divided by the line count of the longer
    // text. Five lines against three with two in common give 2 / 5 = 0.4.
    QTest::addColumn<double>("similarity");

    // clang-format off
    QTest::newRow("modified")
        << "a\nb\nc" << "a\nx\nc"
        << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::modified, "b", 2, 2}, {DiffType::same, "c", 3, 3}}
        << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::modified, "x", 2, 2}, {DiffType::same, "c", 3, 3}}
        << QList<int>{2, 0, 0, 1} << 2.0 / 3.0;
    QTest::newRow("added") << "a" << "a\nb" << Blocks{{DiffType::same, "a", 1, 1}}
                           << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::added, "b", 2, 2}}
                           << QList<int>{1, 1, 0, 0} << 0.5;
    // The tie rule of tableWalk at work: b is kept, so the left a is removed and the right a
    // added, where the other choice would have kept a.
    QTest::newRow("swapped tie") << "a\nb" << "b\na"
                                 << Blocks{{DiffType::removed, "a", 1, 1}, {DiffType::same, "b", 2, 2}}
                                 << Blocks{{DiffType::same, "b", 1, 1}, {DiffType::added, "a", 2, 2}}
                                 << QList<int>{1, 1, 1, 0} << 0.5;
    // A newline at the end opens one more, empty line, so "a\n" has two lines and the second is an
    // added block with empty content.
    QTest::newRow("trailing newline") << "a" << "a\n" << Blocks{{DiffType::same, "a", 1, 1}}
                                      << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::added, "", 2, 2}}
                                      << QList<int>{1, 1, 0, 0} << 0.5;
    QTest::newRow("gap pairs first")
        << "x\np\nq\nr\ny" << "x\ns\ny"
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "p", 2, 2}, {DiffType::removed, "q\nr", 3, 4},
                  {DiffType::same, "y", 5, 5}}
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "s", 2, 2}, {DiffType::same, "y", 3, 3}}
        << QList<int>{2, 0, 2, 1} << 0.4;
    // An empty text has no lines, not one empty line. Without lines on either side the similarity
    // is 1.0 by definition, as the division would be 0 / 0.
    QTest::newRow("both empty") << "" << "" << Blocks{} << Blocks{} << QList<int>{0, 0, 0, 0} << 1.0;
    // The carriage return stays in the content and does not count as a line break of its own: two
    // lines, 1 to 2.
    QTest::newRow("one empty") << "" << "a\r\nb" << Blocks{} << Blocks{{DiffType::added, "a\r\nb", 1, 2}}
                               << QList<int>{0, 2, 0, 0} << 0.0;
    QTest::newRow("no line in common") << "a\nb" << "c\nd\ne"
                                       << Blocks{{DiffType::modified, "a\nb", 1, 2}}
                                       << Blocks{{DiffType::modified, "c\nd", 1, 2}, {DiffType::added, "e", 3, 3}}
                                       << QList<int>{0, 1, 0, 2} << 0.0;
    // clang-format on
    // The walk steps back over the left-only line, then on past the equal
    // second x, as the table's counts tie: the first x is the match.
    // clang-format off
    QTest::newRow("left-only line before a repeat")
        << "x\nu" << "x\nx"
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "u", 2, 2}}
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "x", 2, 2}}
        << QList<int>{1, 0, 0, 1} << 0.5;
    // After y is matched, the walk goes back over s and meets the second x first, so the earlier x
    // falls into the added block together with r.
    QTest::newRow("right-only lines between repeats")
        << "x\ny" << "x\nr\nx\ns\ny"
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::same, "y", 2, 2}}
        << Blocks{{DiffType::added, "x\nr", 1, 2}, {DiffType::same, "x", 3, 3}, {DiffType::added, "s", 4, 4},
                  {DiffType::same, "y", 5, 5}}
        << QList<int>{2, 3, 0, 0} << 0.4;
    // The empty last line on the left and the fourth a on the right are both left over after the
    // last match, so they pair as modified. Before it the walk matches a, b and a from the end,
    // which leaves the first a on the left as removed.
    QTest::newRow("repeated lines, trailing newline removed")
        << "a\na\nb\na\n" << "a\nb\na\na"
        << Blocks{{DiffType::removed, "a", 1, 1}, {DiffType::same, "a", 2, 2}, {DiffType::same, "b", 3, 3},
                  {DiffType::same, "a", 4, 4}, {DiffType::modified, "", 5, 5}}
        << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::same, "b", 2, 2}, {DiffType::same, "a", 3, 3},
                  {DiffType::modified, "a", 4, 4}}
        << QList<int>{3, 0, 1, 1} << 0.6;
    // clang-format on
}

void TestTextDiffService::compare()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(Blocks, leftBlocks);
    QFETCH(Blocks, rightBlocks);
    QFETCH(QList<int>, counts);
    QFETCH(double, similarity);

    const DiffResult result = TextDiffService::instance().compareTexts(left, right);
    QCOMPARE(result.leftBlocks, leftBlocks);
    QCOMPARE(result.rightBlocks, rightBlocks);
    // The parentheses keep the commas inside the braces from being taken as separators of the
    // macro's arguments.
    QCOMPARE((QList<int>{result.sameLines, result.addedLines, result.removedLines, result.modifiedLines}), counts);
    QCOMPARE(result.similarity, similarity);
}

void TestTextDiffService::identical()
{
    const DiffResult result =
        TextDiffService::instance().compareTexts(QStringLiteral("a\nb\na"), QStringLiteral("a\nb\na"));
    // Same lines are not merged: three equal lines give three blocks, each with its own line
    // number on both sides.
    QCOMPARE(result.leftBlocks.size(), 3);
    QCOMPARE(result.leftBlocks, result.rightBlocks);
    for (const DiffBlock &block : result.leftBlocks)
        QCOMPARE(block.type, DiffType::same);
    QCOMPARE(result.similarity, 1.0);
}

void TestTextDiffService::similarityText()
{
    const DiffResult result =
        TextDiffService::instance().compareTexts(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"));
    // Two of three lines are the same, 66.66… percent, which rounds up to 66.7 with one decimal.
    QCOMPARE(QString::number(result.similarity * 100, 'f', 1), QStringLiteral("66.7"));
}

void TestTextDiffService::blockText()
{
    QCOMPARE(diffTypeText(DiffType::modified), QStringLiteral("DiffType.modified"));
    const DiffBlock shortBlock{DiffType::added, QStringLiteral("b"), 2, 2};
    QCOMPARE(shortBlock.toString(), QStringLiteral("DiffBlock(type: DiffType.added, lines: 2-2, content: b)"));
    // Of 60 characters the text form keeps 50 and adds three dots; the one-letter block above is
    // printed whole.
    const DiffBlock longBlock{DiffType::same, QString(60, u'x'), 1, 1};
    QCOMPARE(longBlock.toString(),
             QStringLiteral("DiffBlock(type: DiffType.same, lines: 1-1, content: %1...)").arg(QString(50, u'x')));
}

void TestTextDiffService::tableBound()
{
    QString left;
    QString right;
    // Each line ends in a newline, so both texts have eleven lines, the last one empty.
    for (int i = 0; i < 10; ++i) {
        left += QStringLiteral("l%1\n").arg(i);
        right += QStringLiteral("l%1\n").arg(9 - i);
    }
    // The same ten lines in the opposite order, plus the shared empty last
    // line: 18 edits, about 150 positions of the search.
    try {
        // The third argument bounds the search. At 100 it lies below the roughly 150 positions
        // this pair needs, so the call must throw instead of returning a rough result.
        TextDiffService::compareTexts(left, right, 100);
        QFAIL("no error");
    } catch (const ArgumentError &error) {
        QVERIFY(error.message().contains(QStringLiteral("too large")));
    }
    // A long shared tail does not count against the bound.
    const QString tail = QString(QStringLiteral("same\n")).repeated(500);
    const DiffResult result =
        TextDiffService::compareTexts(QStringLiteral("a\n") + tail, QStringLiteral("b\n") + tail, 100);
    QCOMPARE(result.sameLines, 501);
    QCOMPARE(result.modifiedLines, 1);
}

void TestTextDiffService::linesOnOneSideCostNothing()
{
    // 50,000 lines a side and none in common: nothing is left to search.
    QStringList left;
    QStringList right;
    for (int i = 0; i < 50000; ++i) {
        left.append(QStringLiteral("left %1").arg(i));
        right.append(QStringLiteral("right %1").arg(i));
    }
    const DiffResult result =
        TextDiffService::compareTexts(left.join(QLatin1Char('\n')), right.join(QLatin1Char('\n')), 100);
    QCOMPARE(result.modifiedLines, 50000);
    QCOMPARE(result.sameLines, 0);
    // The 50,000 pairs are adjacent and all modified, so they collapse into a single block.
    QCOMPARE(result.leftBlocks.size(), 1);
}

void TestTextDiffService::commonSuffixKeepsTieRule()
{
    // Left a, a against right a: the walk from the end matches left line 2.
    const DiffResult result = TextDiffService::instance().compareTexts(QStringLiteral("a\na"), QStringLiteral("a"));
    QCOMPARE(result.leftBlocks, (Blocks{{DiffType::removed, "a", 1, 1}, {DiffType::same, "a", 2, 2}}));
    QCOMPARE(result.rightBlocks, (Blocks{{DiffType::same, "a", 1, 1}}));
}

void TestTextDiffService::matchesTheTableWalk_data()
{
    QTest::addColumn<int>("alphabet");
    // Few distinct lines make many ties between equally long matchings.
    QTest::addColumn<bool>("oneSided");
    QTest::addColumn<int>("maxLines");
    for (int alphabet : {1, 2, 3, 5, 26})
        QTest::addRow("%d distinct lines", alphabet) << alphabet << false << 40;
    // Lines found on one side only, between shared ones that repeat.
    for (int alphabet : {1, 2, 3, 5})
        QTest::addRow("%d distinct lines and one-sided ones", alphabet) << alphabet << true << 40;
    // Hundreds of edits: the walk goes back through several segments of the search.
    QTest::addRow("long, 3 distinct lines") << 3 << false << 900;
    // Up to 899 lines a side, so the reference table can have 900 * 900 entries;
    // matchesTheTableWalk runs fewer rounds for such rows.
    QTest::addRow("long, 5 distinct lines and one-sided ones") << 5 << true << 900;
}

void TestTextDiffService::matchesTheTableWalk()
{
    QFETCH(int, alphabet);
    QFETCH(bool, oneSided);
    QFETCH(int, maxLines);
    // The seed comes from the row alone, so a failure repeats on the next run. Three letters
    // without one-sided lines give 23757, and 23758 with them.
    QRandomGenerator random(quint32(alphabet) * 7919u + (oneSided ? 1u : 0u));
    // The cost of the reference table grows with the product of both lengths, hence 12 rounds for
    // the long rows and 400 for the short ones.
    const int rounds = maxLines > 100 ? 12 : 400;
    for (int round = 0; round < rounds; ++round) {
        QStringList left = randomLines(random, alphabet, maxLines);
        // About half of the pairs start as equal lists, since two independent random lists would
        // seldom be close to each other.
        QStringList right = random.bounded(2) ? randomLines(random, alphabet, maxLines) : left;
        // Some pairs differ by a few edits only.
        for (int edits = random.bounded(4); edits > 0 && !right.isEmpty(); --edits)
            right[random.bounded(int(right.size()))] = QString(QChar(u'a' + random.bounded(alphabet)));
        // Overwrites up to maxLines / 5 - 1 lines a side, 7 for 40 and 179 for 900. Capital L and
        // R lie outside the lower-case letters of randomLines, so such a line can never match the
        // other side.
        if (oneSided) {
            for (QStringList *lines : {&left, &right}) {
                for (int k = random.bounded(maxLines / 5); k > 0 && !lines->isEmpty(); --k)
                    (*lines)[random.bounded(int(lines->size()))] = lines == &left ? QStringLiteral("L")
                                                                                  : QStringLiteral("R");
            }
        }
        // Both searches below get a bound of 1,048,576, above the 808,201 line pairs of the
        // longest input, 899 by 899.
        const std::vector<LineMatch> expected = tableWalk(left, right);
        // The lists' search, and the diff page's: the texts read in place, the matches as runs.
        const std::vector<LineMatch> lists = longestCommonLineSubsequence(left, right, qint64(1) << 20);
        std::vector<LineMatch> runs;
        // The lists are joined to texts for this search. An empty list becomes an empty text,
        // which has no lines, so both searches see the same input.
        for (const LineRun &run :
             commonLineRuns(left.join(QLatin1Char('\n')), right.join(QLatin1Char('\n')), qint64(1) << 20)) {
            // An empty run would add nothing to the matches and so go unnoticed in the comparison
            // below.
            QVERIFY(run.length > 0);
            // Unfolds a run into single matches: left 4, right 6 and length 3 become 4-6, 5-7 and
            // 6-8.
            for (qsizetype k = 0; k < run.length; ++k)
                runs.push_back({run.left + k, run.right + k});
        }
        const std::vector<LineMatch> &texts = runs;
        for (const std::vector<LineMatch> *actual : {&lists, &texts}) {
            // The sizes come first, as a failed check leaves the test before the loop could index
            // past the shorter list.
            QCOMPARE(actual->size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) {
                // Prints both lists on failure, which is the only trace of the random input.
                QVERIFY2(
                    (*actual)[k].left == expected[k].left && (*actual)[k].right == expected[k].right,
                    qPrintable(left.join(QLatin1Char(',')) + QStringLiteral(" / ") + right.join(QLatin1Char(','))));
            }
        }
    }
}

// A block's content is a piece of its side's text, not a copy of its lines,
// and the result keeps the texts it points into.
void TestTextDiffService::blocksPointIntoTheTexts()
{
    // Declared outside the inner block, so that it outlives the two texts it was computed from.
    DiffResult result;
    {
        const QString left = QStringLiteral("same\nold\ngone\ntail\n");
        const QString right = QStringLiteral("same\nnew\ntail\nadded\n");
        result = TextDiffService::compareTexts(left, right);
        // Equal addresses show that the result shares the buffer of the caller's string and did
        // not copy the characters.
        QCOMPARE(result.leftText.constData(), left.constData());
        QCOMPARE(result.rightText.constData(), right.constData());
        for (const auto &[blocks, text] :
             {std::pair{&result.leftBlocks, &left}, std::pair{&result.rightBlocks, &right}}) {
            QVERIFY(!blocks->isEmpty());
            for (const DiffBlock &block : *blocks) {
                // The distance from the start of the text to the start of the block. It is checked
                // against the text's bounds first, because sliced requires a valid range.
                const qsizetype at = block.content.constData() - text->constData();
                QVERIFY2(at >= 0 && at + block.content.size() <= text->size(), qPrintable(block.toString()));
                QCOMPARE(QStringView(*text).sliced(at, block.content.size()), QStringView(block.content));
            }
        }
    }
    // The callers' texts are gone; the result's blocks still read.
    QCOMPARE(result.leftBlocks, (Blocks{{DiffType::same, "same", 1, 1},
                                        {DiffType::modified, "old", 2, 2},
                                        {DiffType::removed, "gone", 3, 3},
                                        {DiffType::same, "tail", 4, 4},
                                        {DiffType::same, "", 5, 5}}));
    QCOMPARE(result.rightBlocks, (Blocks{{DiffType::same, "same", 1, 1},
                                         {DiffType::modified, "new", 2, 2},
                                         {DiffType::same, "tail", 3, 3},
                                         {DiffType::added, "added", 4, 4},
                                         {DiffType::same, "", 5, 5}}));
}

void TestTextDiffService::largeTextsWithFewChanges()
{
    // 100,000 lines with every hundredth changed: far past any table of
    // line pairs, well within the search's bound.
    QStringList left;
    QStringList right;
    for (int i = 0; i < 100000; ++i) {
        left.append(QStringLiteral("line %1").arg(i));
        right.append(i % 100 == 50 ? QStringLiteral("changed %1").arg(i) : left.last());
    }
    const DiffResult result =
        TextDiffService::instance().compareTexts(left.join(QLatin1Char('\n')), right.join(QLatin1Char('\n')));
    QCOMPARE(result.modifiedLines, 1000);
    QCOMPARE(result.sameLines, 99000);
    QCOMPARE(result.addedLines + result.removedLines, 0);
    // 99,000 same lines with a block each and 1,000 separate modified ones; no two changes are
    // adjacent, so nothing merges.
    QCOMPARE(result.leftBlocks.size(), 100000);
}

APP_TEST(TestTextDiffService)
void TestTextDiffService::operationGivesTheBlockingResult()
{
    // The pair yields a same, a modified and an added line, so the compared results hold more than
    // one kind of block.
    const QString left = QStringLiteral("a\nb\nc");
    const QString right = QStringLiteral("a\nx\nc\nd");
    const DiffResult result = waitForTask(TextDiffService::instance().compare(TextDiffRequest{left, right}));
    QCOMPARE(result, TextDiffService::compareTexts(left, right));
}

#include "test_text_diff_service.moc"
