/*
 * Tests the conversion of Chinese text to pinyin, first with the shared converter and its built-in
 * dictionary, then with converters built on tiny dictionaries whose content fully explains the
 * result. Readings of whole words win over those of single characters, and traditional characters
 * are found through their simplified form. Characters that are not Chinese pass through, while a
 * Chinese one without a reading raises PinyinError. formatSyllable turns a syllable with tone
 * marks into the plain or numbered form.
 */
#include "features/document_tools/data/services/pinyin_converter.h"
#include "support/app_test.h"

#include <QtTest/QTest>

class TestPinyinConverter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtIn_data();
    void builtIn();
    void initials_data();
    void initials();
    void syllableForms_data();
    void syllableForms();
    void wholeRangeHasReadings();
    void missingReadingRaises();
    void wordsAndTraditional();
};

void TestPinyinConverter::builtIn_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("word list") << "重庆" << "chóng qìng";
    // Alone the character takes its first reading, zhòng, whereas the word in the row above gives
    // it chóng.
    QTest::newRow("first reading alone") << "重" << "zhòng";
    // This character lies outside the block 4E00 to 9FA5 that wholeRangeHasReadings walks through,
    // so it needs a row of its own.
    QTest::newRow("ling") << "〇" << "líng";
    QTest::newRow("traditional word") << "重慶" << "chóng qìng";
    QTest::newRow("traditional char") << "國" << "guó";
    // Each character that is not Chinese becomes a token of its own, so the separator also stands
    // between a, the comma and b.
    QTest::newRow("mixed") << "我a,b" << "wǒ a , b";
    // clang-format on
}

void TestPinyinConverter::builtIn()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(PinyinConverter::instance().convert(input, QStringLiteral(" "), PinyinFormat::withToneMark), expected);
}

void TestPinyinConverter::initials_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("mixed run") << "中国 abc" << "zg abc";
    // The initials follow the word reading: c from chóng, not z from zhòng.
    QTest::newRow("word reading") << "重庆" << "cq";
    // clang-format on
}

void TestPinyinConverter::initials()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(PinyinConverter::instance().initials(input), expected);
}

void TestPinyinConverter::syllableForms_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("numbered");
    // clang-format off
    QTest::newRow("first") << "zhōng" << "zhong" << "zhong1";
    QTest::newRow("umlaut") << "lǘ" << "lv" << "lv2";
    // A syllable without a mark counts as the neutral tone, 5, and ü becomes v even when no tone
    // sits on it.
    QTest::newRow("bare umlaut") << "lü" << "lv" << "lv5";
    QTest::newRow("neutral") << "de" << "de" << "de5";
    QTest::newRow("consonant") << "ň" << "n" << "n3";
    // Unicode has no single character for m with a macron, so the mark is a second code unit that
    // must be found and removed separately.
    QTest::newRow("combining") << QStringLiteral("m\u0304") << "m" << "m1";
    // clang-format on
}

void TestPinyinConverter::syllableForms()
{
    QFETCH(QString, marked);
    QFETCH(QString, plain);
    QFETCH(QString, numbered);
    QCOMPARE(PinyinConverter::formatSyllable(marked, PinyinFormat::withoutTone), plain);
    QCOMPARE(PinyinConverter::formatSyllable(marked, PinyinFormat::withToneNumber), numbered);
    QCOMPARE(PinyinConverter::formatSyllable(marked, PinyinFormat::withToneMark), marked);
}

void TestPinyinConverter::wholeRangeHasReadings()
{
    // Every tone-number form is ASCII letters and one digit, so no mark is left over.
    const auto &converter = PinyinConverter::instance();
    int withoutReading = 0;
    // 20,902 characters. The end lies well below the largest char16_t, so the counter cannot wrap
    // around.
    for (char16_t unit = 0x4E00; unit <= 0x9FA5; ++unit) {
        QString numbered;
        try {
            numbered = converter.convert(QString(QChar(unit)), QStringLiteral(" "), PinyinFormat::withToneNumber);
        } catch (const PinyinError &) {
            // A missing reading is counted and not failed at once, since a few gaps are accepted
            // below.
            ++withoutReading;
            continue;
        }
        QVERIFY2(numbered.size() >= 2 && numbered.back().isDigit(), qPrintable(numbered));
        // Stops before the last character, which is the tone digit. Besides a to z, ê is let
        // through.
        for (qsizetype i = 0; i + 1 < numbered.size(); ++i)
            QVERIFY2((numbered.at(i) >= u'a' && numbered.at(i) <= u'z') || numbered.at(i) == u'ê',
                     qPrintable(numbered));
    }
    QVERIFY(withoutReading < 20);
}

void TestPinyinConverter::missingReadingRaises()
{
    PinyinDictionary dictionary;
    dictionary.readings.insert(u'中', QStringLiteral("zhōng"));
    const PinyinConverter converter(dictionary);
    QCOMPARE(converter.convert(QStringLiteral("中"), QStringLiteral(" "), PinyinFormat::withToneMark),
             QStringLiteral("zhōng"));
    try {
        // The X has no reading either but passes through, so the error names only 国.
        converter.convert(QStringLiteral("中X国"), QStringLiteral(" "), PinyinFormat::withoutTone);
        QFAIL("no error");
    } catch (const PinyinError &error) {
        QCOMPARE(error.message(), QStringLiteral("Can't convert to pinyin: 国"));
    }
}

void TestPinyinConverter::wordsAndTraditional()
{
    PinyinDictionary dictionary;
    // With 行 read xíng alone and háng in the word, the result shows which entry was used.
    dictionary.readings = {
        {u'银', QStringLiteral("yín")}, {u'行', QStringLiteral("xíng")}, {u'长', QStringLiteral("zhǎng")}};
    dictionary.words.insert(QStringLiteral("银行"), {QStringLiteral("yín"), QStringLiteral("háng")});
    dictionary.words.insert(QStringLiteral("银行长"),
                            {QStringLiteral("yín"), QStringLiteral("háng"), QStringLiteral("zhǎng")});
    // The word keys are simplified only, so 銀行長 can match just by way of this map. 行 has no entry
    // and stands for itself.
    dictionary.traditionalToSimplified = {{u'銀', u'银'}, {u'長', u'长'}};
    const PinyinConverter converter(dictionary);
    const auto convert = [&](const QString &text) {
        return converter.convert(text, QStringLiteral("-"), PinyinFormat::withToneNumber);
    };
    // The first 行 belongs to no word and gives xing2; the second is part of 银行 and gives hang2.
    QCOMPARE(convert(QStringLiteral("行银行")), QStringLiteral("xing2-yin2-hang2"));
    QCOMPARE(convert(QStringLiteral("銀行長")), QStringLiteral("yin2-hang2-zhang3"));
    // The blank breaks the word, so 行 falls back to xing2, and it is a token itself, hence the two
    // separators around it.
    QCOMPARE(convert(QStringLiteral("銀 行")), QStringLiteral("yin2- -xing2"));
}

APP_TEST(TestPinyinConverter)
#include "test_pinyin_converter.moc"
