/*
 * Checks the document counter in three ways: against figures worked out by hand, against a slower
 * second implementation of the same rules, and by comparing a file's result with that of its text.
 * plainStats and plainFrequency are that second implementation; they take one figure at a time
 * with patterns and loops, so a change to a counting rule has to be made in them as well. Random
 * texts from fixed seeds feed both sides, which makes a failure repeatable. Tests that need files
 * write them into a temporary directory of their own, so no test depends on another having run.
 */
#include "base/errors.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/data/services/text_rules.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. Renaming one of a pair means renaming both.
class TestDocumentStatsService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helloWorld();
    void empty();
    void operationCountsTheFileOrTheText();
    void counts_data();
    void counts();
    void readingTime_data();
    void readingTime();
    void frequency();
    void frequencyLimit();
    void frequencyRangeEnds();
    void frequencyTiesKeepFirstAppearance();
    void frequencyShortChineseTexts_data();
    void frequencyShortChineseTexts();
    void matchesPlainRules();
    void fileMatchesText_data();
    void fileMatchesText();
    void fileAcrossBlocks_data();
    void fileAcrossBlocks();
    void fileRefusals();
};

namespace {

// The patterns do not match across an unpaired surrogate; U+FFFD stands in
// for it, which every rule treats alike (no letter, space, mark or Chinese).
QString pairedOnly(QString text)
{
    // A valid pair is stepped over whole; any other surrogate is replaced one for one, so the
    // length stays the same. For D83D D83D DE00 the first unit is replaced and the other two
    // remain a pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Matches are taken left to right without overlap, so a greedy pattern such as a run of marks
// counts once per run.
int countMatches(const QString &text, const QString &pattern)
{
    int count = 0;
    // The step expression it.next() consumes the match; without it hasNext() would stay true and
    // the loop would not end.
    for (auto it = QRegularExpression(pattern).globalMatch(pairedOnly(text)); it.hasNext(); it.next())
        ++count;
    return count;
}

// The rules written out plainly, one pattern or loop per figure, to check the
// one-pass counter against.
DocumentStats plainStats(const QString &text)
{
    DocumentStats s;
    // Without this return an empty text would report one line, because split gives one empty part,
    // and one sentence, because of the floor of 1 below.
    if (text.isEmpty())
        return s;
    // Sizes are in UTF-16 units, so a character outside the basic plane adds 2 here and to the
    // line lengths.
    s.charCount = int(text.size());
    for (const QChar c : text)
        s.charCountNoSpaces += TextRules::isWhitespace(c.unicode()) ? 0 : 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate keeps its own value, which lies in none of the ranges below and is not
        // among the marks, so it adds to no class.
        char32_t cp = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        static const std::u32string marks = U",.;:!?，。；：！？、\"'「」【】《》（）-—…";
        // This range runs to U+9FFF, while plainFrequency stops at U+9FA5. U+9FA6 therefore counts
        // as a Chinese character and a word here, but never enters a sequence there.
        if (cp >= 0x4E00 && cp <= 0x9FFF)
            ++s.chineseChars;
        else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
            ++s.englishChars;
        else if (!(cp >= '0' && cp <= '9'))
            s.punctuationChars += marks.find(cp) != std::u32string::npos ? 1 : 0;
        else
            ++s.digitChars;
    }
    // At most one apostrophe part belongs to a word: "don't" is one word, while "a'b'c" gives
    // "a'b" and "c".
    const int words = countMatches(text, QStringLiteral("[a-zA-Z]+(?:'[a-zA-Z]+)?"));
    // Each Chinese character counts as a word of its own, so "don't 1-2 中文" has 1 + 2 = 3 words;
    // digits add none.
    s.wordCount = words + s.chineseChars;
    // Empty parts are kept, so a line break at the end of the text adds an empty last line.
    const QStringList lines = text.split(u'\n');
    s.lineCount = int(lines.size());
    qsizetype total = 0;
    for (const QString &line : lines) {
        s.longestLine = std::max(s.longestLine, int(line.size()));
        total += line.size();
    }
    // The split yields at least one part, so the divisor is never zero. Line breaks are not part
    // of the total.
    s.averageLineLength = double(total) / double(lines.size());
    // The class includes the line break itself, so the greedy run swallows several blank lines as
    // one separator. It is static so that the pattern is built once for the many random texts.
    static const QRegularExpression separator(
        QStringLiteral("\n[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]*\n"));
    // Blank parts, such as the empty one before a separator that opens the text, are not
    // paragraphs, so a text of spaces alone has none.
    for (const QString &part : pairedOnly(text).split(separator))
        s.paragraphCount += TextRules::isBlank(part) ? 0 : 1;
    // A run such as "...!" ends one sentence, and a nonempty text without any mark still counts as
    // one.
    s.sentenceCount = std::max(1, countMatches(text, QStringLiteral("[.。!！?？]+")));
    // This uses words, not s.wordCount, which already includes the Chinese characters and would
    // count their time twice.
    s.readingTimeMinutes = s.chineseChars / 400.0 + words / 200.0;
    return s;
}

// Collects words and then Chinese sequences in one list, drops what occurs once, sorts by count
// and first appearance, and returns at most 15 entries with their percentages.
QList<WordFrequency> plainFrequency(const QString &text)
{
    struct Counted
    {
        QString word;
        int count = 0;
        // Position of the first appearance, used to break ties; later repeats do not change it.
        qint64 order = 0;
    };
    // Maps a word to its position in counted. Positions stay valid when the list grows and moves
    // its elements, which pointers would not.
    QHash<QString, qsizetype> index;
    QList<Counted> counted;
    auto add = [&](const QString &word, qint64 order) {
        const auto it = index.constFind(word);
        if (it != index.cend()) {
            ++counted[*it].count;
            return;
        }
        // The size is read before the append, so it is exactly the position the new entry will
        // take. Swapping the two lines would point one past it.
        index.insert(word, counted.size());
        counted.append({word, 1, order});
    };
    static const QRegularExpression wordPattern(QStringLiteral("[a-zA-Z]+(?:'[a-zA-Z]+)?"));
    qint64 wordOrder = 0;
    for (const QRegularExpressionMatch &match : wordPattern.globalMatch(pairedOnly(text))) {
        // The length test drops single letters such as "I", and lowering the case makes "Go" and
        // "GO" one entry. The order also advances on repeats; the gaps do no harm, since only the
        // comparison matters.
        if (match.capturedLength() >= 2)
            add(match.captured().toLower(), wordOrder++);
    }
    // All Chinese characters are joined with everything between them removed, so sequences reach
    // across letters, punctuation and line breaks: "甲乙丙x甲乙" is windowed as "甲乙丙甲乙".
    QString chinese;
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            chinese += c;
    }
    for (int n = 2; n <= 4; ++n) {
        // A text shorter than n gives no window. Shifting n by 40 bits sorts sequences after the
        // words and shorter ones before longer ones: for n = 2 and start = 5 the order is
        // 2199023255552 + 5.
        for (qsizetype start = 0; start + n <= chinese.size(); ++start)
            add(chinese.mid(start, n), (qint64(n) << 40) + start);
    }
    // Removal shifts the entries, so the positions in index are stale from here on and add must
    // not be called again.
    counted.removeIf([](const Counted &c) { return c.count < 2; });
    // No two entries share an order value, so equal counts are still fully ordered and an unstable
    // sort gives one fixed result.
    std::sort(counted.begin(), counted.end(), [](const Counted &a, const Counted &b) {
        return a.count != b.count ? a.count > b.count : a.order < b.order;
    });
    qint64 total = 0;
    for (const Counted &c : counted)
        total += c.count;
    QList<WordFrequency> entries;
    // The total covers entries beyond the fifteenth too, so the listed percentages may sum to less
    // than 100. With nothing left the loop does not run, and the zero total is never a divisor.
    for (qsizetype i = 0; i < std::min<qsizetype>(15, counted.size()); ++i)
        entries.append({counted[i].word, counted[i].count, double(counted[i].count) / double(total) * 100.0});
    return entries;
}

// Texts of pieces that meet every rule's edge: words with apostrophes, white
// space runs of every kind, sentence marks, both Chinese ranges, pairs.
QString randomText(QRandomGenerator &random, int pieces, bool loneSurrogates)
{
    static const QStringList parts{QStringLiteral("a"),      QStringLiteral("Zq"),     QStringLiteral("'"),
                                   QStringLiteral("\n"),     QStringLiteral(" "),      QStringLiteral("\t"),
                                   QStringLiteral("\r"),     QStringLiteral("\u3000"), QStringLiteral("\u0085"),
                                   QStringLiteral("\u00a0"), QStringLiteral("\ufeff"), QStringLiteral("."),
                                   QStringLiteral("。"),     QStringLiteral("!"),      QStringLiteral("？"),
                                   QStringLiteral("中"),     QStringLiteral("国"),     QStringLiteral("\u9fa5"),
                                   QStringLiteral("\u9fa6"), QStringLiteral("\u4e00"), QStringLiteral("é"),
                                   QStringLiteral("1"),      QStringLiteral("-"),      QStringLiteral("—"),
                                   QStringLiteral("Go"),     QStringLiteral("go"),     QString::fromUcs4(U"\U0001F600"),
                                   QStringLiteral("it's"),   QStringLiteral("中国人")};
    QString text;
    for (int i = 0; i < pieces; ++i) {
        // When loneSurrogates is false the short circuit draws no number here, so the flag also
        // changes which pieces follow. A high half followed by chance by a low one forms a real
        // pair.
        if (loneSurrogates && random.bounded(40) == 0)
            text += QChar(char16_t(random.bounded(2) ? 0xD83D : 0xDE00));
        else
            text += parts.at(random.bounded(int(parts.size())));
    }
    return text;
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    // Opening with WriteOnly empties an existing file, so one directory can serve several calls in
    // turn. Without the Text flag the bytes, line breaks included, are written as given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // The QFile is closed when it goes out of scope, which flushes its buffer before the caller
    // reads the path. The file lives only as long as the caller's QTemporaryDir.
    return path;
}

} // namespace

void TestDocumentStatsService::helloWorld()
{
    const DocumentStats stats = DocumentStatsService::instance().analyzeText(QStringLiteral("Hello world."));
    // Fields not set below keep their defaults, so the comparison also checks that no Chinese
    // characters or digits were counted.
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

// The page's run: a path counts the file's bytes, no path the text; a file
// that cannot be read fails as the blocking call does.
void TestDocumentStatsService::operationCountsTheFileOrTheText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("count.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("one two two\nthree");
    // Closing flushes the buffered bytes; otherwise the count could read a file that is still
    // empty.
    file.close();
    const DocumentStatsService &service = DocumentStatsService::instance();
    // The request carries both a text and a path. "x" has one line and the file two, so the line
    // count below shows that the path won.
    const DocumentAnalysis onFile = waitForTask(service.count(DocumentStatsRequest{QStringLiteral("x"), path}));
    QCOMPARE(onFile.stats, DocumentStatsService::analyzeFile(path).stats);
    QCOMPARE(onFile.stats.lineCount, 2);
    const DocumentAnalysis onText =
        waitForTask(service.count(DocumentStatsRequest{QStringLiteral("x y"), std::nullopt}));
    QCOMPARE(onText.stats, DocumentStatsService::analyzeText(QStringLiteral("x y")));
    QVERIFY_THROWS_EXCEPTION(
        FileSystemError,
        waitForTask(service.count(DocumentStatsRequest{QString(), dir.filePath(QStringLiteral("gone.txt"))})));
}

void TestDocumentStatsService::empty()
{
    // Compare the "spaces only" row of counts_data, where a text without visible characters still
    // has one line and one sentence.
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
    // clang-format off
    QTest::newRow("paragraphs") << "ab\n\ncd" << QList<int>{6, 4, 2, 3, 2, 1, 0, 4, 0, 0, 2} << 4.0 / 3;
    // The lines are "ab", space and tab, empty, "cd" and empty: 2 + 2 + 0 + 2 + 0 = 6 units over 5
    // lines. The three breaks in the middle form a single paragraph separator.
    QTest::newRow("blank separator") << "ab\n \t\n\ncd\n" << QList<int>{10, 4, 2, 5, 2, 1, 0, 4, 0, 0, 2} << 6.0 / 5;
    // The run "...!" is one sentence but four punctuation marks; with "?" and "。" that makes 3
    // sentences and 6 marks.
    QTest::newRow("sentence runs") << "Hi...! ok? 好。" << QList<int>{13, 11, 3, 1, 1, 3, 1, 4, 0, 6, 13} << 13.0;
    // The emoji takes two units in the character counts and the line length, but belongs to no
    // character class.
    QTest::newRow("emoji") << QString(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"))
                           << QList<int>{3, 3, 1, 1, 1, 1, 0, 1, 0, 0, 3} << 3.0;
    QTest::newRow("apostrophe") << "don't 1-2 中文" << QList<int>{12, 10, 3, 1, 1, 1, 2, 4, 2, 2, 12} << 12.0;
    // U+9FA6 counts as Chinese and so as a word; U+3007 lies outside the range and is not a listed
    // mark either.
    QTest::newRow("wide chinese range") << QStringLiteral("\u9fa6\u3007") << QList<int>{2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 2}
                                        << 2.0;
    QTest::newRow("spaces only") << "   " << QList<int>{3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3} << 3.0;
    // clang-format on
}

void TestDocumentStatsService::counts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QFETCH(double, average);
    const DocumentStats s = DocumentStatsService::instance().analyzeText(text);
    // The order must follow the column list in counts_data, since the values are matched by
    // position only.
    const QList<int> actual{s.charCount,      s.charCountNoSpaces, s.wordCount,    s.lineCount,
                            s.paragraphCount, s.sentenceCount,     s.chineseChars, s.englishChars,
                            s.digitChars,     s.punctuationChars,  s.longestLine};
    QCOMPARE(actual, expected);
    QCOMPARE(s.averageLineLength, average);
}

void TestDocumentStatsService::readingTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // 600 / 400 = 1.5 minutes, which is shown rounded up to 2.
    QTest::newRow("600 chinese") << QString(600, u'中') << "约 2 分钟";
    QTest::newRow("5400 words") << QStringLiteral("word ").repeated(5400) << "约 27 分钟";
    // Exactly 60 minutes already takes the form with hours, and the zero minutes are still
    // written.
    QTest::newRow("24000 chinese") << QString(24000, u'中') << "约 1 小时 0 分钟";
    // 399 / 400 = 0.9975 would round to 1, so the one-minute limit has to be tested on the
    // unrounded value.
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
    // Joined, the Chinese text is "中国人好中国人". Windows across the seam, such as "人好", occur once and
    // are dropped, leaving one word and three sequences.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).word, QStringLiteral("go"));
    QCOMPARE(entries.at(0).count, 3);
    const QStringList others{entries.at(1).word, entries.at(2).word, entries.at(3).word};
    QCOMPARE(others, (QStringList{QStringLiteral("中国"), QStringLiteral("国人"), QStringLiteral("中国人")}));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(entries.at(i).count, 2);
    // The four counts are 3 + 2 + 2 + 2 = 9; entries that occur once are not in the divisor.
    QCOMPARE(entries.at(0).percentage, 3.0 / 9.0 * 100.0);
    QVERIFY(service.getWordFrequency(QStringLiteral("one two three 中文")).isEmpty());
}

void TestDocumentStatsService::frequencyLimit()
{
    QString text;
    // Makes "wa" to "wt", each twice, because arg replaces both %1 markers. Letters are used since
    // a digit would end the word and leave a single "w", too short to count.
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
    const QList<WordFrequency> entries =
        DocumentStatsService::instance().getWordFrequency(QStringLiteral("\u4e00x\u9fa5\n\u4e00\u9fa5\u9fa6"));
    // After the removals the text is U+4E00 U+9FA5 twice over. The reversed pair in the middle and
    // both windows of three occur once, so a single entry holds the whole total.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).word, QStringLiteral("\u4e00\u9fa5"));
    QCOMPARE(entries.at(0).count, 2);
    QCOMPARE(entries.at(0).percentage, 100.0);
}

void TestDocumentStatsService::frequencyTiesKeepFirstAppearance()
{
    // Words first, in text order; then the sequences by length and by start.
    const QList<WordFrequency> entries =
        DocumentStatsService::instance().getWordFrequency(QStringLiteral("zz 甲乙丙丁 yy 甲乙丙丁 zz yy Zz"));
    // "Zz" joins "zz" to make 3. The joined sequences also contain windows across the seam, such
    // as "丁甲", which occur once and do not appear.
    QStringList words;
    for (const WordFrequency &entry : entries)
        words << QStringLiteral("%1:%2").arg(entry.word).arg(entry.count);
    QCOMPARE(words, (QStringList{QStringLiteral("zz:3"), QStringLiteral("yy:2"), QStringLiteral("甲乙:2"),
                                 QStringLiteral("乙丙:2"), QStringLiteral("丙丁:2"), QStringLiteral("甲乙丙:2"),
                                 QStringLiteral("乙丙丁:2"), QStringLiteral("甲乙丙丁:2")}));
}

void TestDocumentStatsService::frequencyShortChineseTexts_data()
{
    // The windows of two and three at the end of the Chinese text are counted on their own.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two twice") << QStringLiteral("甲乙 甲乙") << QStringList{QStringLiteral("甲乙:2")};
    QTest::newRow("three, all windows") << QStringLiteral("甲乙甲") << QStringList{};
    QTest::newRow("overlapping pairs") << QStringLiteral("甲甲甲") << QStringList{QStringLiteral("甲甲:2")};
    // Overlapping windows all count: four equal characters hold three pairs, two triples and one
    // window of four, and the last is dropped for occurring once.
    QTest::newRow("four of one") << QStringLiteral("甲甲甲甲")
                                 << QStringList{QStringLiteral("甲甲:3"), QStringLiteral("甲甲甲:2")};
    QTest::newRow("five of one") << QStringLiteral("甲甲甲甲甲")
                                 << QStringList{QStringLiteral("甲甲:4"), QStringLiteral("甲甲甲:3"),
                                                QStringLiteral("甲甲甲甲:2")};
    QTest::newRow("end repeats the start") << QStringLiteral("甲乙丙x甲乙") << QStringList{QStringLiteral("甲乙:2")};
}

void TestDocumentStatsService::frequencyShortChineseTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList words;
    for (const WordFrequency &entry : DocumentStatsService::instance().getWordFrequency(text))
        words << QStringLiteral("%1:%2").arg(entry.word).arg(entry.count);
    QCOMPARE(words, expected);
    // The strings above leave out the percentage, so the entries are also compared with those of
    // the plain counter.
    QCOMPARE(DocumentStatsService::instance().getWordFrequency(text), plainFrequency(text));
}

void TestDocumentStatsService::matchesPlainRules()
{
    const DocumentStatsService &service = DocumentStatsService::instance();
    // The fixed seed gives the same 400 texts on each run, so a failing one comes up again.
    QRandomGenerator random(98);
    for (int round = 0; round < 400; ++round) {
        // The upper bound is exclusive, so a text has 1 to 59 pieces.
        const QString text = randomText(random, int(random.bounded(1, 60)), true);
        const DocumentStats expected = plainStats(text);
        const QList<WordFrequency> frequency = plainFrequency(text);
        // A plain test instead of QCOMPARE lets the failure name the text; percent encoding makes
        // line breaks and invisible characters readable in the message.
        if (service.analyzeText(text) != expected || service.getWordFrequency(text) != frequency)
            QFAIL(qPrintable(
                QStringLiteral("differs for %1").arg(QString::fromLatin1(text.toUtf8().toPercentEncoding()))));
        // The combined call must agree with the two separate ones.
        const DocumentAnalysis both = service.analyze(text);
        QCOMPARE(both.stats, expected);
        QCOMPARE(both.frequency, frequency);
    }
}

void TestDocumentStatsService::fileMatchesText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // as the reader gives it
    // clang-format off
    QTest::newRow("hello") << QByteArray("Hello world.") << QStringLiteral("Hello world.");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "go go 中文中文")
                                             << QStringLiteral("go go 中文中文");
    // Only a mark at the start is dropped; here it stays as a character. The literal is split
    // because "b" is a hex digit and would otherwise be read as part of the escape.
    QTest::newRow("later mark kept") << QByteArray("a\xEF\xBB\xBF" "b") << QStringLiteral("a\ufeffb");
    QTest::newRow("all widths") << QStringLiteral("aé中😀\n\n\u3000x。").toUtf8()
                                << QStringLiteral("aé中😀\n\n\u3000x。");
    // clang-format on
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        // No lone surrogates here: they have no UTF-8 form, so the bytes would not give the same
        // text back.
        const QString text = randomText(random, 80, false);
        QTest::addRow("random %d", i) << text.toUtf8() << text;
    }
}

void TestDocumentStatsService::fileMatchesText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const DocumentAnalysis file = DocumentStatsService::instance().analyzeFile(writeFile(dir, bytes));
    // The expected side is the plain counter, not analyzeText, so an error shared by the file and
    // text paths would still show.
    QCOMPARE(file.stats, plainStats(text));
    QCOMPARE(file.frequency, plainFrequency(text));
}

void TestDocumentStatsService::fileAcrossBlocks_data()
{
    // Characters of one to four bytes, words and Chinese sequences fall across
    // the 1 MiB blocks at every offset.
    QTest::addColumn<int>("shift");
    for (int shift = 0; shift < 4; ++shift)
        QTest::addRow("shift %d", shift) << shift;
}

void TestDocumentStatsService::fileAcrossBlocks()
{
    QFETCH(int, shift);
    // One repeat is 31 bytes in UTF-8, so the file has 3,720,000 bytes plus the shift and passes
    // three 1 MiB marks. 1,048,576 = 33,825 * 31 + 1, so with shift 0 the first mark falls one
    // byte into "中", and each added x moves it back by one.
    const QString text = QString(shift, u'x') + QStringLiteral("中文a😀é don't\n\n甲乙丙 ").repeated(120000);
    QTemporaryDir dir;
    const DocumentStatsService &service = DocumentStatsService::instance();
    const DocumentAnalysis file = service.analyzeFile(writeFile(dir, text.toUtf8()));
    const DocumentAnalysis whole = service.analyze(text);
    QCOMPARE(file.stats, whole.stats);
    QCOMPARE(file.frequency, whole.frequency);
    // Ties both results to the plain rules; the two comparisons above only show that they agree
    // with each other.
    QCOMPARE(whole.stats, plainStats(text));
}

void TestDocumentStatsService::fileRefusals()
{
    QTemporaryDir dir;
    const DocumentStatsService &service = DocumentStatsService::instance();
    QVERIFY_THROWS_EXCEPTION(FileSystemError, service.analyzeFile(dir.filePath(QStringLiteral("none.txt"))));
    // A directory exists but cannot be read as a file, and it must fail with the same error type
    // as a missing path.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, service.analyzeFile(dir.path()));
    // Each entry is malformed UTF-8, among them a character cut short by the end of the file. The
    // last puts its bad byte after 1,048,577 letters, so the check has to go on beyond the first 1
    // MiB.
    const QByteArray bad[] = {QByteArray("caf\xE9!"),         QByteArray("ab\xE4\xB8"),
                              QByteArray("\xC0\xAF"),         QByteArray("\xED\xA0\x80"),
                              QByteArray("\xF4\x90\x80\x80"), QByteArray("\xE0\x80\xAF"),
                              QByteArray("a\x80z"),           QByteArray(1024 * 1024 + 1, 'a') + QByteArray("\xFF!")};
    // These files open and read normally, so the error is about their content: FormatError, not
    // FileSystemError. Each round overwrites the same file.
    for (const QByteArray &bytes : bad)
        QVERIFY_THROWS_EXCEPTION(FormatError, service.analyzeFile(writeFile(dir, bytes)));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it, as done below.
APP_TEST(TestDocumentStatsService)
#include "test_document_stats_service.moc"
