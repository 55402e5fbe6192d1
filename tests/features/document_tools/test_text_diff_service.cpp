#include "features/document_tools/data/services/text_diff_service.h"

#include "core/utils/errors.h"
#include "support/app_test.h"

#include <QtTest/QTest>

using Blocks = QList<DiffBlock>;
Q_DECLARE_METATYPE(Blocks)

class TestTextDiffService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
    void identical();
    void similarityText();
    void blockText();
    void tableBound();
    void commonSuffixKeepsTieRule();
};

void TestTextDiffService::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<Blocks>("leftBlocks");
    QTest::addColumn<Blocks>("rightBlocks");
    QTest::addColumn<QList<int>>("counts"); // same, added, removed, modified
    QTest::addColumn<double>("similarity");

    QTest::newRow("modified")
        << "a\nb\nc" << "a\nx\nc"
        << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::modified, "b", 2, 2}, {DiffType::same, "c", 3, 3}}
        << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::modified, "x", 2, 2}, {DiffType::same, "c", 3, 3}}
        << QList<int>{2, 0, 0, 1} << 2.0 / 3.0;
    QTest::newRow("added") << "a" << "a\nb" << Blocks{{DiffType::same, "a", 1, 1}}
                           << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::added, "b", 2, 2}}
                           << QList<int>{1, 1, 0, 0} << 0.5;
    QTest::newRow("swapped tie") << "a\nb" << "b\na"
                                 << Blocks{{DiffType::removed, "a", 1, 1}, {DiffType::same, "b", 2, 2}}
                                 << Blocks{{DiffType::same, "b", 1, 1}, {DiffType::added, "a", 2, 2}}
                                 << QList<int>{1, 1, 1, 0} << 0.5;
    QTest::newRow("trailing newline") << "a" << "a\n" << Blocks{{DiffType::same, "a", 1, 1}}
                                      << Blocks{{DiffType::same, "a", 1, 1}, {DiffType::added, "", 2, 2}}
                                      << QList<int>{1, 1, 0, 0} << 0.5;
    QTest::newRow("gap pairs first")
        << "x\np\nq\nr\ny" << "x\ns\ny"
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "p", 2, 2}, {DiffType::removed, "q\nr", 3, 4},
                  {DiffType::same, "y", 5, 5}}
        << Blocks{{DiffType::same, "x", 1, 1}, {DiffType::modified, "s", 2, 2}, {DiffType::same, "y", 3, 3}}
        << QList<int>{2, 0, 2, 1} << 0.4;
    QTest::newRow("both empty") << "" << "" << Blocks{} << Blocks{} << QList<int>{0, 0, 0, 0} << 1.0;
    QTest::newRow("one empty") << "" << "a\r\nb" << Blocks{} << Blocks{{DiffType::added, "a\r\nb", 1, 2}}
                               << QList<int>{0, 2, 0, 0} << 0.0;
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
    QCOMPARE((QList<int>{result.sameLines, result.addedLines, result.removedLines, result.modifiedLines}), counts);
    QCOMPARE(result.similarity, similarity);
}

void TestTextDiffService::identical()
{
    const DiffResult result = TextDiffService::instance().compareTexts(QStringLiteral("a\nb\na"), QStringLiteral("a\nb\na"));
    QCOMPARE(result.leftBlocks.size(), 3);
    QCOMPARE(result.leftBlocks, result.rightBlocks);
    for (const DiffBlock &block : result.leftBlocks)
        QCOMPARE(block.type, DiffType::same);
    QCOMPARE(result.similarity, 1.0);
}

void TestTextDiffService::similarityText()
{
    const DiffResult result = TextDiffService::instance().compareTexts(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"));
    QCOMPARE(QString::number(result.similarity * 100, 'f', 1), QStringLiteral("66.7"));
}

void TestTextDiffService::blockText()
{
    QCOMPARE(diffTypeText(DiffType::modified), QStringLiteral("DiffType.modified"));
    const DiffBlock shortBlock{DiffType::added, QStringLiteral("b"), 2, 2};
    QCOMPARE(shortBlock.toString(), QStringLiteral("DiffBlock(type: DiffType.added, lines: 2-2, content: b)"));
    const DiffBlock longBlock{DiffType::same, QString(60, u'x'), 1, 1};
    QCOMPARE(longBlock.toString(),
             QStringLiteral("DiffBlock(type: DiffType.same, lines: 1-1, content: %1...)").arg(QString(50, u'x')));
}

void TestTextDiffService::tableBound()
{
    const TextDiffService bounded(100);
    QString left;
    QString right;
    for (int i = 0; i < 10; ++i) {
        left += QStringLiteral("l%1\n").arg(i);
        right += QStringLiteral("r%1\n").arg(i);
    }
    // Ten different lines a side, plus the shared empty last line: an 11 × 11 table.
    try {
        bounded.compareTexts(left, right);
        QFAIL("no error");
    } catch (const ArgumentError &error) {
        QVERIFY(error.message().contains(QStringLiteral("too large")));
    }
    // A long shared tail does not count against the bound.
    const QString tail = QString(QStringLiteral("same\n")).repeated(500);
    const DiffResult result = bounded.compareTexts(QStringLiteral("a\n") + tail, QStringLiteral("b\n") + tail);
    QCOMPARE(result.sameLines, 501);
    QCOMPARE(result.modifiedLines, 1);
}

void TestTextDiffService::commonSuffixKeepsTieRule()
{
    // Left a, a against right a: the walk from the end matches left line 2.
    const DiffResult result = TextDiffService::instance().compareTexts(QStringLiteral("a\na"), QStringLiteral("a"));
    QCOMPARE(result.leftBlocks, (Blocks{{DiffType::removed, "a", 1, 1}, {DiffType::same, "a", 2, 2}}));
    QCOMPARE(result.rightBlocks, (Blocks{{DiffType::same, "a", 1, 1}}));
}

APP_TEST(TestTextDiffService)
#include "test_text_diff_service.moc"
