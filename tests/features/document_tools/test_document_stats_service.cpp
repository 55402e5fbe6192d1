#include "features/document_tools/data/services/document_stats_service.h"
#include "support/app_test.h"

#include <QtTest/QTest>

class TestDocumentStatsService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helloWorld();
    void empty();
    void counts_data();
    void counts();
    void readingTime_data();
    void readingTime();
    void frequency();
    void frequencyLimit();
    void frequencyRangeEnds();
    void frequencyTiesKeepFirstAppearance();
};

void TestDocumentStatsService::helloWorld()
{
    const DocumentStats stats = DocumentStatsService::instance().analyzeText(QStringLiteral("Hello world."));
    DocumentStats expected;
    expected.charCount = 12;
    expected.charCountNoSpaces = 11;
    expected.wordCount = 2;
    expected.lineCount = 1;
    expected.paragraphCount = 1;
    expected.sentenceCount = 1;
    expected.englishChars = 10;
    expected.punctuationChars = 1;
    expected.readingTimeMinutes = 2 / 200.0;
    expected.longestLine = 12;
    expected.averageLineLength = 12.0;
    QCOMPARE(stats, expected);
    QCOMPARE(stats.formattedReadingTime(), QStringLiteral("不到 1 分钟"));
}

void TestDocumentStatsService::empty()
{
    QCOMPARE(DocumentStatsService::instance().analyzeText(QString()), DocumentStats{});
    QVERIFY(DocumentStatsService::instance().getWordFrequency(QString()).isEmpty());
}

void TestDocumentStatsService::counts_data()
{
    // charCount, charCountNoSpaces, wordCount, lineCount, paragraphCount, sentenceCount,
    // chinese, english, digits, punctuation, longestLine
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<double>("average");
    QTest::newRow("paragraphs") << "ab\n\ncd" << QList<int>{6, 4, 2, 3, 2, 1, 0, 4, 0, 0, 2} << 4.0 / 3;
    QTest::newRow("blank separator") << "ab\n \t\n\ncd\n" << QList<int>{10, 4, 2, 5, 2, 1, 0, 4, 0, 0, 2} << 6.0 / 5;
    QTest::newRow("sentence runs") << "Hi...! ok? 好。" << QList<int>{13, 11, 3, 1, 1, 3, 1, 4, 0, 6, 13} << 13.0;
    QTest::newRow("emoji") << QString(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"))
                           << QList<int>{3, 3, 1, 1, 1, 1, 0, 1, 0, 0, 3} << 3.0;
    QTest::newRow("apostrophe") << "don't 1-2 中文" << QList<int>{12, 10, 3, 1, 1, 1, 2, 4, 2, 2, 12} << 12.0;
    QTest::newRow("wide chinese range") << QStringLiteral("\u9fa6\u3007") << QList<int>{2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 2}
                                        << 2.0;
    QTest::newRow("spaces only") << "   " << QList<int>{3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3} << 3.0;
}

void TestDocumentStatsService::counts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QFETCH(double, average);
    const DocumentStats s = DocumentStatsService::instance().analyzeText(text);
    const QList<int> actual{s.charCount,    s.charCountNoSpaces, s.wordCount,    s.lineCount,
                            s.paragraphCount, s.sentenceCount,   s.chineseChars, s.englishChars,
                            s.digitChars,   s.punctuationChars,  s.longestLine};
    QCOMPARE(actual, expected);
    QCOMPARE(s.averageLineLength, average);
}

void TestDocumentStatsService::readingTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("600 chinese") << QString(600, u'中') << "约 2 分钟";
    QTest::newRow("5400 words") << QStringLiteral("word ").repeated(5400) << "约 27 分钟";
    QTest::newRow("24000 chinese") << QString(24000, u'中') << "约 1 小时 0 分钟";
    QTest::newRow("under a minute") << QString(399, u'中') << "不到 1 分钟";
    // 119.75 minutes: the rounded remainder carries into the hours.
    QTest::newRow("carry") << QString(47900, u'中') << "约 2 小时 0 分钟";
    QTest::newRow("hours and minutes") << QString(36000, u'中') << "约 1 小时 30 分钟";
}

void TestDocumentStatsService::readingTime()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DocumentStatsService::instance().analyzeText(text).formattedReadingTime(), expected);
}

void TestDocumentStatsService::frequency()
{
    const auto &service = DocumentStatsService::instance();
    // "go" 3 times; "I" and "a" are too short; "中国人" twice gives its windows twice.
    const QList<WordFrequency> entries = service.getWordFrequency(QStringLiteral("Go go GO. I a I a 中国人，好中国人"));
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).word, QStringLiteral("go"));
    QCOMPARE(entries.at(0).count, 3);
    const QStringList others{entries.at(1).word, entries.at(2).word, entries.at(3).word};
    QCOMPARE(others, (QStringList{QStringLiteral("中国"), QStringLiteral("国人"), QStringLiteral("中国人")}));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(entries.at(i).count, 2);
    QCOMPARE(entries.at(0).percentage, 3.0 / 9.0 * 100.0);
    QVERIFY(service.getWordFrequency(QStringLiteral("one two three 中文")).isEmpty());
}

void TestDocumentStatsService::frequencyLimit()
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("w%1 w%1 ").arg(QChar(u'a' + i));
    const QList<WordFrequency> entries = DocumentStatsService::instance().getWordFrequency(text);
    QCOMPARE(entries.size(), 15);
    // The total counts every entry that reached 2, also those cut from the list.
    QCOMPARE(entries.first().percentage, 2.0 / 40.0 * 100.0);
}

void TestDocumentStatsService::frequencyRangeEnds()
{
    // U+4E00 and U+9FA5, the ends of the counted range, across a removed letter and line break.
    const QList<WordFrequency> entries
        = DocumentStatsService::instance().getWordFrequency(QStringLiteral("\u4e00x\u9fa5\n\u4e00\u9fa5\u9fa6"));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).word, QStringLiteral("\u4e00\u9fa5"));
    QCOMPARE(entries.at(0).count, 2);
    QCOMPARE(entries.at(0).percentage, 100.0);
}

void TestDocumentStatsService::frequencyTiesKeepFirstAppearance()
{
    // Words first, in text order; then the sequences by length and by start.
    const QList<WordFrequency> entries = DocumentStatsService::instance().getWordFrequency(
        QStringLiteral("zz 甲乙丙丁 yy 甲乙丙丁 zz yy Zz"));
    QStringList words;
    for (const WordFrequency &entry : entries)
        words << QStringLiteral("%1:%2").arg(entry.word).arg(entry.count);
    QCOMPARE(words, (QStringList{QStringLiteral("zz:3"), QStringLiteral("yy:2"), QStringLiteral("甲乙:2"),
                                 QStringLiteral("乙丙:2"), QStringLiteral("丙丁:2"), QStringLiteral("甲乙丙:2"),
                                 QStringLiteral("乙丙丁:2"), QStringLiteral("甲乙丙丁:2")}));
}

APP_TEST(TestDocumentStatsService)
#include "test_document_stats_service.moc"
