/*
 * Pins down how subtitle files are read and written, through table rows for parsing, exact strings
 * for writing, and round trips through both. Parsed cues are flattened into one string, so a
 * single comparison covers their number, order, index, timing and text. Reading fills a cue's
 * original text while writing emits its translation, which is why the round trips copy or compare
 * across those two fields.
 */
#include "features/translation/domain/srt_format.h"

#include "support/app_test.h"

#include <QtTest/QTest>

namespace {

// "index|timeCode|text" per cue, cues joined by ";".
QString described(const QList<SubtitleEntry> &entries)
{
    // The translation is left out on purpose of the comparison: these strings describe what was
    // read, which lands in originalText.
    QStringList cues;
    for (const SubtitleEntry &e : entries)
        cues << QString::number(e.index) + QLatin1Char('|') + e.timeCode + QLatin1Char('|') + e.originalText;
    return cues.join(QLatin1Char(';'));
}

// The original is the fixed word "source", so it would show up in the output if writing ever used
// it.
SubtitleEntry translated(qint64 index, const QString &timeCode, const QString &translation)
{
    return {index, timeCode, QStringLiteral("source"), translation, true};
}

} // namespace

class TestSrtFormat final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("cues");
        const QString t = QStringLiteral("00:00:01,000 --> 00:00:02,000");
        // clang-format off
        QTest::newRow("two cues") << "1\n" + t + "\nHello\n\n2\n" + t + "\nWorld\n"
                                  << "1|" + t + "|Hello;2|" + t + "|World";
        QTest::newRow("crlf like lf") << "1\r\n" + t + "\r\nHello\r\n\r\n2\r\n" + t + "\r\nWorld\r\n"
                                      << "1|" + t + "|Hello;2|" + t + "|World";
        // The line feed is not escaped in the expected string, so this is one cue, not two.
        QTest::newRow("two-line text keeps its line feed") << "1\n" + t + "\nline one\nline two\n"
                                                           << "1|" + t + "|line one\nline two";
        // The mark sits right before the index and must not make it unreadable. The input also
        // ends without a line feed, so the end of the text closes the last cue.
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "1\n" + t + "\nHi" << "1|" + t + "|Hi";
        // Only the bad block is lost, and the next cue keeps its own index 2 instead of being
        // renumbered.
        QTest::newRow("first line not a number skipped") << "x\n" + t + "\nA\n\n2\n" + t + "\nB"
                                                         << "2|" + t + "|B";
        QTest::newRow("second line without arrow skipped") << "1\n00:00:01 00:00:02\nA\n\n2\n" + t + "\nB"
                                                           << "2|" + t + "|B";
        QTest::newRow("two-line block skipped") << "1\n" + t + "\n\n2\n" + t + "\nB" << "2|" + t + "|B";
        QTest::newRow("three blank lines between cues") << "1\n" + t + "\nA\n\n\n\n2\n" + t + "\nB"
                                                        << "1|" + t + "|A;2|" + t + "|B";
        QTest::newRow("separator of spaces and tabs ends a cue") << "1\n" + t + "\nA\n \t \n2\n" + t + "\nB"
                                                                 << "1|" + t + "|A;2|" + t + "|B";
        // 0x1F is 1 * 16 + 15 = 31.
        QTest::newRow("sign and hexadecimal numbers") << "+7\n" + t + "\nA\n\n0x1F\n" + t + "\nB\n\n007\n" + t + "\nC"
                                                      << "7|" + t + "|A;31|" + t + "|B;7|" + t + "|C";
        // The outer blanks go but the two spaces after the arrow stay, and the timing itself is
        // not validated.
        QTest::newRow("timing trimmed verbatim") << "1\n  00:01 -->  garbage  \nA" << "1|00:01 -->  garbage|A";
        QTest::newRow("bare carriage returns give nothing") << "1\r" + t + "\rA\r\r2\r" + t + "\rB" << "";
        QTest::newRow("empty") << "" << "";
        // Neither character may pass for a hexadecimal digit, while 0xa in the last block still
        // reads as 10.
        QTest::newRow("hexadecimal index with a character above a byte skipped")
            << "0x中\n" + t + "\nA\n\n0x\uFFFF\n" + t + "\nB\n\n0xa\n" + t + "\nC" << "10|" + t + "|C";
        QTest::newRow("two carriage returns end a line like one")
            << "1\r\r\n" + t + "\r\r\nline one\r\r\nline two\r\r\n" << "1|" + t + "|line one\nline two";
        // clang-format on
    }

    void reads()
    {
        QFETCH(QString, content);
        QFETCH(QString, cues);
        QCOMPARE(described(Srt::parse(content)), cues);
    }

    void writesOnlyTranslationsSeparatedByOneEmptyLine()
    {
        const QList<SubtitleEntry> two{translated(1, "T", "X"), translated(2, "T2", "Y")};
        QCOMPARE(Srt::write(two), QStringLiteral("1\nT\nX\n\n2\nT2\nY\n"));
        QCOMPARE(Srt::cueText(two.at(0)), QStringLiteral("1\nT\nX\n"));
        // The original is no fallback: an empty translation leaves an empty text line.
        QList<SubtitleEntry> untranslated{{5, "T", "source", "", false}};
        QCOMPARE(Srt::write(untranslated), QStringLiteral("5\nT\n\n"));
        QCOMPARE(Srt::write({}), QString());
    }

    // Parse, write the text as its translation, parse again: the same cues.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("content");
        const QString t = QStringLiteral("00:00:01,000 --> 00:00:02,000");
        QTest::newRow("two carriage returns") << "1\r\r\n" + t + "\r\r\nline one\r\r\nline two\r\r\n";
        QTest::newRow("carriage return inside a line") << "1\n" + t + "\na\rb\nc\n";
        // The first pass turns 0x1F into 31, and the second must get 31 back from the written
        // form.
        QTest::newRow("hexadecimal and signed indexes") << "0x1F\n" + t + "\nA\n\n-3\n" + t + "\nB";
        QTest::newRow("wide blank line inside the text") << "1\n" + t + "\nA\n\u3000\nB";
    }
    void roundTrips()
    {
        QFETCH(QString, content);
        QList<SubtitleEntry> first = Srt::parse(content);
        // Without this, a parse that found nothing would equal itself and pass.
        QVERIFY(!first.isEmpty());
        for (SubtitleEntry &cue : first)
            cue.translatedText = cue.originalText;
        QCOMPARE(described(Srt::parse(Srt::write(first))), described(first));
    }

    void readBackWhatItWrites()
    {
        QList<SubtitleEntry> cues;
        for (int i = 1; i <= 3; ++i)
            cues.append({i, QStringLiteral("00:00:0%1,000 --> 00:00:0%2,000").arg(i).arg(i + 1), QStringLiteral("s"),
                         QStringLiteral("行 %1\n第二行").arg(i), true});
        const QList<SubtitleEntry> read = Srt::parse(Srt::write(cues));
        // Checked first because the loop below indexes up to 2.
        QCOMPARE(read.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(read.at(i).index, cues.at(i).index);
            QCOMPARE(read.at(i).timeCode, cues.at(i).timeCode);
            QCOMPARE(read.at(i).originalText, cues.at(i).translatedText);
        }
    }
};

APP_TEST(TestSrtFormat)
#include "test_srt_format.moc"
