/*
 * Checks TextTransformService and the block-wise Utf8CharacterTransform against fixed examples,
 * against QString's own mappings and against each other. The table-driven tests name an operation
 * as a string; check() finds it in the operations() table, runs it and compares the result. Later
 * tests tie the layers together: case operations are compared with QString, byte forms with text
 * operations, and the block-wise transform with itself when its input is cut in two. A rule
 * changed in a text operation therefore has to change in its byte form too, or utf8FormsMatchText
 * fails.
 */
#include "features/document_tools/data/services/text_transform_service.h"
#include "support/app_test.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtTest/QTest>

#include <functional>

namespace {

using Operation = std::function<QString(const TextTransformService &, const QString &)>;

// Maps the names used in the data rows to member functions. std::function calls a member pointer
// with the service as its first argument, so operations of one signature fit one table.
// emptyText() walks the whole table, so an entry added here is also run on empty text.
const QHash<QString, Operation> &operations()
{
    using S = TextTransformService;
    static const QHash<QString, Operation> table{
        {QStringLiteral("upper"), &S::toUpperCase},
        {QStringLiteral("lower"), &S::toLowerCase},
        {QStringLiteral("title"), &S::toTitleCase},
        {QStringLiteral("sentence"), &S::toSentenceCase},
        {QStringLiteral("toggle"), &S::toggleCase},
        {QStringLiteral("camel"), &S::toCamelCase},
        {QStringLiteral("pascal"), &S::toPascalCase},
        {QStringLiteral("snake"), &S::toSnakeCase},
        {QStringLiteral("kebab"), &S::toKebabCase},
        {QStringLiteral("constant"), &S::toConstantCase},
        {QStringLiteral("traditional"), &S::toTraditional},
        {QStringLiteral("simplified"), &S::toSimplified},
        {QStringLiteral("half"), &S::toHalfWidth},
        {QStringLiteral("full"), &S::toFullWidth},
        {QStringLiteral("trimSpaces"), &S::trimSpaces},
        {QStringLiteral("trimEmptyLines"), &S::trimEmptyLines},
        {QStringLiteral("collapse"), &S::collapseWhitespace},
        {QStringLiteral("noWhitespace"), &S::removeAllWhitespace},
        {QStringLiteral("stripHtml"), &S::stripHtmlTags},
        {QStringLiteral("noSpecial"), &S::removeSpecialChars},
        {QStringLiteral("noNumbers"), &S::removeNumbers},
        {QStringLiteral("onlyNumbers"), &S::keepOnlyNumbers},
        {QStringLiteral("onlyLetters"), &S::keepOnlyLetters},
        {QStringLiteral("onlyChinese"), &S::keepOnlyChinese},
        {QStringLiteral("sortAsc"), &S::sortLinesAsc},
        {QStringLiteral("sortDesc"), &S::sortLinesDesc},
        {QStringLiteral("dedupe"), &S::removeDuplicateLines},
        {QStringLiteral("reverseLines"), &S::reverseLines},
        {QStringLiteral("addNumbers"), &S::addLineNumbers},
        {QStringLiteral("removeNumbers"), &S::removeLineNumbers},
        {QStringLiteral("reverseText"), &S::reverseText},
        {QStringLiteral("pinyinTone"), &S::toPinyinWithTone},
        {QStringLiteral("pinyin"), &S::toPinyin},
        {QStringLiteral("pinyinNumber"), &S::toPinyinWithToneNumber},
    };
    return table;
}

const QString emoji = QString::fromUcs4(U"\U0001F600");

// Rows must stream their values in this order: operation, input, expected.
void addColumns()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
}

// Shared body of the table-driven tests. A failed QVERIFY2 or QCOMPARE returns only from this
// helper, not from the slot that called it, so the callers do nothing after it.
void check()
{
    QFETCH(QString, operation);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // For an unknown name, value() would give an empty std::function, and calling that throws; a
    // misspelt row is reported by name instead.
    QVERIFY2(operations().contains(operation), qPrintable(operation));
    QCOMPARE(operations().value(operation)(TextTransformService::instance(), input), expected);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name, so the two must be renamed together. Q_OBJECT in a source file also needs
// the .moc include at the end.
class TestTextTransformService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyText();
    void letterCase_data();
    void letterCase();
    void namingStyles_data();
    void namingStyles();
    void chinese_data();
    void chinese();
    void tablePairs();
    void width_data();
    void width();
    void cleanupFilters_data();
    void cleanupFilters();
    void extraction_data();
    void extraction();
    void lines_data();
    void lines();
    void pinyin_data();
    void pinyin();
    void annotation_data();
    void annotation();
    void lineNumbersRoundTrip();
    void caseMappingsOfEveryKind_data();
    void caseMappingsOfEveryKind();
    void utf8FormsMatchText_data();
    void utf8FormsMatchText();
    void utf8CaseOfEveryCharacter();
    void characterTransformsAcrossBlocks_data();
    void characterTransformsAcrossBlocks();
};

void TestTextTransformService::emptyText()
{
    const auto &service = TextTransformService::instance();
    for (auto it = operations().cbegin(); it != operations().cend(); ++it) {
        // Empty text still counts as one line, so numbering gives it "1. " where the other
        // operations return nothing.
        const QString expected = it.key() == u"addNumbers" ? QStringLiteral("1. ") : QString();
        QVERIFY2(it.value()(service, QString()) == expected, qPrintable(it.key()));
    }
    QCOMPARE(service.addPinyinAnnotation(QString(), QStringLiteral("ruby")), QString());
}

void TestTextTransformService::letterCase_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("upper") << "upper" << "hello World ß" << "HELLO WORLD SS";
    QTest::newRow("lower") << "lower" << "HeLLo ÄÖ" << "hello äö";
    // Only a space starts a new word: both spaces survive, and "world" after the line feed stays
    // lower case.
    QTest::newRow("title runs of spaces") << "title" << "hello  big\nworld" << "Hello  Big\nworld";
    QTest::newRow("title mixed") << "title" << "hello WORLD" << "Hello World";
    // An end mark is followed by exactly one space even where the input had none: "YOU?fine"
    // becomes "you? Fine".
    QTest::newRow("sentence") << "sentence" << "hello WORLD. how are YOU?fine" << "Hello world. How are you? Fine";
    // The rule does not look at digits, so a decimal point ends a sentence as well.
    QTest::newRow("sentence decimal") << "sentence" << "Pi is 3.14" << "Pi is 3. 14";
    // White space after an end mark, here a line feed, is replaced by the single space.
    QTest::newRow("sentence line break") << "sentence" << "One.\nTwo." << "One. Two.";
    // Each dot ends a sentence of its own, hence a space after all three.
    QTest::newRow("sentence ellipsis") << "sentence" << "Wait...what" << "Wait. . . What";
    QTest::newRow("sentence trailing space") << "sentence" << "hi. " << "Hi. ";
    // The capital goes to the first character of the sentence, which is the space here, so "hi"
    // stays lower case.
    QTest::newRow("sentence leading space") << "sentence" << " hi" << " hi";
    // The full-width marks end a sentence too, and the space added after them is the ASCII one.
    QTest::newRow("sentence chinese") << "sentence" << "好。ok！yes" << "好。 Ok！ Yes";
    QTest::newRow("toggle") << "toggle" << "aB1中" << "Ab1中";
    QTest::newRow("toggle emoji") << "toggle" << QString(QStringLiteral("x") + emoji) << QString(QStringLiteral("X") + emoji);
    // clang-format on
}

void TestTextTransformService::letterCase()
{
    check();
}

void TestTextTransformService::namingStyles_data()
{
    addColumns();
    // One source holds a lower-to-upper step, a space, a hyphen and an underscore, so each style
    // must find the same five words.
    const QString source = QStringLiteral("helloWorld foo-bar_baz");
    // clang-format off
    QTest::newRow("snake") << "snake" << source << "hello_world_foo_bar_baz";
    QTest::newRow("kebab") << "kebab" << source << "hello-world-foo-bar-baz";
    QTest::newRow("constant") << "constant" << source << "HELLO_WORLD_FOO_BAR_BAZ";
    QTest::newRow("pascal") << "pascal" << source << "HelloWorldFooBarBaz";
    QTest::newRow("camel") << "camel" << source << "helloWorldFooBarBaz";
    QTest::newRow("camel acronym") << "camel" << "JSON parser" << "jsonParser";
    // A word starts only where an upper-case letter follows a lower-case one. "getHTMLTitle"
    // therefore splits into "get" and "HTMLTitle", and the second becomes "Htmltitle".
    QTest::newRow("pascal acronym") << "pascal" << "getHTMLTitle" << "GetHtmltitle";
    // A digit before an upper-case letter makes no boundary, so this stays one word.
    QTest::newRow("digits no boundary") << "snake" << "version2Update" << "version2update";
    // Line feeds and tabs separate words too, and the run "\t-_" counts as one separator, not
    // three.
    QTest::newRow("lines join") << "snake" << "a b\nc\t-_d" << "a_b_c_d";
    QTest::newRow("punctuation stays") << "kebab" << "a.b c" << "a.b-c";
    // clang-format on
    for (const char *style : {"camel", "pascal", "snake", "kebab", "constant"})
        // clang-format off
        QTest::addRow("spaces %s", style) << style << "   " << "";
    // clang-format on
}

void TestTextTransformService::namingStyles()
{
    check();
}

void TestTextTransformService::chinese_data()
{
    addColumns();
    // The same text is input and expected result in both directions: 里, 台 and 只 must stay, as must
    // ASCII and the emoji's surrogate pair.
    const QString mixed = QStringLiteral("ab 里台只 ") + emoji;
    // clang-format off
    QTest::newRow("to traditional") << "traditional" << "后来" << "後來";
    QTest::newRow("to simplified") << "simplified" << "後來" << "后来";
    // Conversion goes character by character without regard to the word, so 干 becomes 幹 and 表
    // becomes 錶 wherever they stand.
    QTest::newRow("to traditional fixed forms") << "traditional" << "表面发干" << "錶麵發幹";
    QTest::newRow("to simplified fixed forms") << "simplified" << "錶麵" << "表面";
    // The table pairs 发 with 發 and 干 with 幹, so the other traditional forms 髮 and 乾 have no way
    // back and pass through.
    QTest::newRow("not in table") << "simplified" << "髮乾" << "髮乾";
    QTest::newRow("pass through t") << "traditional" << mixed << mixed;
    QTest::newRow("pass through s") << "simplified" << mixed << mixed;
    // clang-format on
}

void TestTextTransformService::chinese()
{
    check();
}

// Guards the table that both directions of conversion rest on. Adding a pair means updating the
// counts below, and a pair that reuses a character on either side fails the set sizes.
void TestTextTransformService::tablePairs()
{
    const auto &pairs = TextTransformService::simplifiedTraditionalPairs();
    QCOMPARE(pairs.size(), 431);
    QSet<QChar> keys;
    QSet<QChar> values;
    int toThemselves = 0;
    for (const auto &[simplified, traditional] : pairs) {
        keys.insert(simplified);
        values.insert(traditional);
        toThemselves += simplified == traditional;
    }
    // As many distinct characters as pairs on each side means that a lookup has one answer in
    // either direction.
    QCOMPARE(keys.size(), 431);
    QCOMPARE(values.size(), 431);
    QCOMPARE(toThemselves, 7);
    for (const auto &[simplified, traditional] : pairs) {
        // Apart from pairs that map a character to itself, no traditional form may also be a
        // simplified key; otherwise one character would belong to two pairs.
        QVERIFY(simplified == traditional || !keys.contains(traditional));
        QCOMPARE(TextTransformService::instance().toSimplified(traditional), QString(simplified));
    }
}

// Full-width forms lie 0xFEE0 above ASCII: A is U+0041 and Ａ is U+FF21. The space does not follow
// that offset and pairs with U+3000.
void TestTextTransformService::width_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("full") << "full" << "A b!~" << QStringLiteral("Ａ\u3000ｂ！～");
    QTest::newRow("half") << "half" << QStringLiteral("Ａ\u3000ｂ！～") << "A b!~";
    // ｱ is U+FF71, past ～ at U+FF5E, so it lies outside the range that mirrors ASCII.
    QTest::newRow("half katakana untouched") << "half" << QStringLiteral("ｱ") << QStringLiteral("ｱ");
    // clang-format on
}

void TestTextTransformService::width()
{
    check();
}

void TestTextTransformService::cleanupFilters_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("trimSpaces") << "trimSpaces" << "  a   b\t c  " << "a b\t c";
    // Inside the text only runs of spaces shrink, but at both ends line feeds are trimmed as well.
    QTest::newRow("trimSpaces line breaks") << "trimSpaces" << "\n a \n" << "a";
    // A line holding only spaces counts as empty, and so does the one after the last line feed, so
    // the result ends without a feed.
    QTest::newRow("trimEmptyLines") << "trimEmptyLines" << "a\n\n  \nb\n" << "a\nb";
    QTest::newRow("collapse") << "collapse" << QStringLiteral(" a \n\t b\u3000c ") << "a b c";
    // The no-break space and U+FEFF are removed as white space, while U+0085 stays.
    QTest::newRow("noWhitespace") << "noWhitespace" << QStringLiteral("a b\tc\nd\u00a0e\ufefff\u0085") << QStringLiteral("abcdef\u0085");
    // A "<" with no ">" after it is plain text and must stay.
    QTest::newRow("stripHtml") << "stripHtml" << "a<b>bold</b> x < y" << "abold x < y";
    // A tag may run over a line feed; entities are not decoded.
    QTest::newRow("stripHtml across lines") << "stripHtml" << "a<p\nclass=x>b&amp;" << "ab&amp;";
    QTest::newRow("noSpecial") << "noSpecial" << "Hello, 世界！_ok" << "Hello 世界_ok";
    // é, 〇 and the emoji are dropped although Unicode does not class é and 〇 as punctuation; line
    // feeds are kept.
    QTest::newRow("noSpecial others") << "noSpecial" << QString(QStringLiteral("é〇1\n") + emoji) << "1\n";
    // Only ASCII digits count as numbers: the full-width ２ stays here and is left out by
    // onlyNumbers below.
    QTest::newRow("noNumbers") << "noNumbers" << "a1b２3" << "ab２";
    // clang-format on
}

void TestTextTransformService::cleanupFilters()
{
    check();
}

void TestTextTransformService::extraction_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("numbers") << "onlyNumbers" << "a1b22\n３" << "122";
    QTest::newRow("letters") << "onlyLetters" << "a1B é_z" << "aBz";
    // 龥 is U+9FA5, the last character accepted; U+9FA6 right after it is dropped, and so is 〇,
    // which lies below the range.
    QTest::newRow("chinese") << "onlyChinese" << "中a，〇文龥\u9fa6" << "中文龥";
    // clang-format on
}

void TestTextTransformService::extraction()
{
    check();
}

// Text is split at line feeds alone, so a trailing feed leaves an empty last line that is sorted,
// reversed and kept like the others. That is why the ascending result begins with a feed.
void TestTextTransformService::lines_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("sortAsc") << "sortAsc" << "b\na\nB\n" << "\nB\na\nb";
    QTest::newRow("sortAsc prefix") << "sortAsc" << "ab\na" << "a\nab";
    // Already in descending order by code unit, with b (0x62), a (0x61), B (0x42) and then the
    // empty line, so nothing moves.
    QTest::newRow("sortDesc") << "sortDesc" << "b\na\nB\n" << "b\na\nB\n";
    QTest::newRow("dedupe") << "dedupe" << "a\nA\na\n" << "a\nA\n";
    // The carriage return belongs to its line: "a\r" and "a" differ, and only the third line, a
    // second "a\r", is dropped.
    QTest::newRow("dedupe carriage return") << "dedupe" << "a\r\na\na\r" << "a\r\na";
    QTest::newRow("reverseLines") << "reverseLines" << "a\nb\n" << "\nb\na";
    QTest::newRow("addNumbers") << "addNumbers" << "x\ny" << "1. x\n2. y";
    QTest::newRow("removeNumbers") << "removeNumbers" << "1. x\n2) y\n[3] z" << "x\ny\n[3] z";
    // Digits followed by a space are enough to count as a number, so "10 " goes. In "1.5 kg" the
    // "1." is taken for one, and "7x" has neither mark nor space.
    QTest::newRow("removeNumbers space") << "removeNumbers" << "10 apples\n1.5 kg\n7x" << "apples\n5 kg\n7x";
    // The emoji is two UTF-16 units that must keep their order; reversing unit by unit would leave
    // two unpaired surrogates.
    QTest::newRow("reverseText") << "reverseText" << QString(QStringLiteral("ab") + emoji + QStringLiteral("c"))
                                 << QString(QStringLiteral("c") + emoji + QStringLiteral("ba"));
    // clang-format on
}

void TestTextTransformService::lines()
{
    check();
}

void TestTextTransformService::pinyin_data()
{
    addColumns();
    // clang-format off
    QTest::newRow("tone") << "pinyinTone" << "中国" << "zhōng guó";
    QTest::newRow("number") << "pinyinNumber" << "中国" << "zhong1 guo2";
    QTest::newRow("plain") << "pinyin" << "中国" << "zhong guo";
    // ü is written as v in the forms without tone marks.
    QTest::newRow("umlaut plain") << "pinyin" << "绿" << "lv";
    QTest::newRow("umlaut number") << "pinyinNumber" << "绿" << "lv4";
    // Characters are joined by a space, and the space in the input is one of them, so three stand
    // between a and b.
    QTest::newRow("spaces") << "pinyin" << "a b" << "a   b";
    QTest::newRow("copied") << "pinyin" << "ab" << "a b";
    QTest::newRow("emoji") << "pinyin" << QString(emoji + QStringLiteral("中")) << QString(emoji + QStringLiteral(" zhong"));
    // clang-format on
}

void TestTextTransformService::pinyin()
{
    check();
}

// Style takes the place of the operation column, because addPinyinAnnotation has a second argument
// and does not fit the operations() table.
void TestTextTransformService::annotation_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("inline") << "inline" << "中[zhōng]a";
    QTest::newRow("newline") << "newline" << "zhōng\n中a";
    QTest::newRow("bracket") << "bracket" << "中(zhōng)a";
    QTest::newRow("ruby") << "ruby" << "<ruby>中<rp>(</rp><rt>zhōng</rt><rp>)</rp></ruby>a";
    // A style that is not known gives the same result as "bracket".
    QTest::newRow("unknown") << "other" << "中(zhōng)a";
    // clang-format on
}

void TestTextTransformService::annotation()
{
    QFETCH(QString, style);
    QFETCH(QString, expected);
    QCOMPARE(TextTransformService::instance().addPinyinAnnotation(QStringLiteral("中a"), style), expected);
}

// The text has four lines, two of them empty. They become "2. " and "4. ", and removal must take
// the space along with the number to give back empty lines.
void TestTextTransformService::lineNumbersRoundTrip()
{
    const auto &service = TextTransformService::instance();
    const QString text = QStringLiteral("alpha\n\nbeta gamma\n");
    QCOMPARE(service.removeLineNumbers(service.addLineNumbers(text)), text);
}

void TestTextTransformService::caseMappingsOfEveryKind_data()
{
    QTest::addColumn<QString>("text");
    // Mappings that lengthen a unit (ß, ŉ, ﬁ, İ), a title-case digraph, Greek,
    // a surrogate pair with its own case (Deseret), a lone surrogate and CJK.
    QTest::newRow("long mappings") << QStringLiteral("straße ŉ ﬁne İstanbul ǅemal");
    QTest::newRow("greek") << QStringLiteral("ΣΊΣΥΦΟΣ. όλα καλά! ΐ");
    QTest::newRow("surrogates") << (QStringLiteral("a \U00010428b \U00010400C ") + QChar(0xD800) + QStringLiteral("x"));
    QTest::newRow("unpaired low surrogate") << (QStringLiteral("ab") + QChar(0xDC00) + QStringLiteral("ß"));
    QTest::newRow("high surrogate at the end") << (QStringLiteral("straße ") + QChar(0xD801));
    QTest::newRow("no surrogates") << QStringLiteral("ǅ ǈ ΐ ΰ İ ı ς Σ ﬀ ß Ꞷ ⱥ");
    QTest::newRow("mixed") << QStringLiteral("中文 Hello wORLD. ｆｕｌｌ ＷＩＤＴＨ? 1st\n  next line");
}

void TestTextTransformService::caseMappingsOfEveryKind()
{
    // The mappings are QString's own, piece by piece as the rules say.
    QFETCH(QString, text);
    const auto &service = TextTransformService::instance();
    // Works on single UTF-16 units, so a surrogate pair at the start of a piece is split between
    // the two halves and keeps its case. The empty check is needed because runs of spaces give
    // empty pieces, on which at(0) is not allowed.
    const auto firstUpperRestLower = [](const QString &piece) {
        return piece.isEmpty() ? piece : QString(piece.at(0)).toUpper() + piece.mid(1).toLower();
    };
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString &piece : pieces)
        piece = firstUpperRestLower(piece);
    QCOMPARE(service.toTitleCase(text), pieces.join(QLatin1Char(' ')));
    QString toggled;
    for (const QChar c : text) {
        // Surrogates are copied before any mapping, so toggling leaves a Deseret letter alone
        // although toUpper() on the whole text maps it. A title-case ǅ is not equal to its upper
        // case, so it becomes Ǆ.
        const QString unit(c);
        toggled += c.isSurrogate() ? unit : unit.toUpper() == unit ? unit.toLower() : unit.toUpper();
    }
    QCOMPARE(service.toggleCase(text), toggled);
    QCOMPARE(service.toUpperCase(text), text.toUpper());
    QCOMPARE(service.toLowerCase(text), text.toLower());
}

void TestTextTransformService::utf8FormsMatchText_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("  Hello   World 42\tfoo\r\nbar  \n\n");
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("long mappings") << QStringLiteral("straße ŉ ﬁne İstanbul ıi ǅemal ǈ");
    QTest::newRow("greek final sigma") << QStringLiteral("ΣΊΣΥΦΟΣ. όλα καλά! ΐ ΰ ς σ");
    // Case mapping can change the byte count: ɐ takes two bytes and its capital three, while ⱥ
    // takes three and Ⱥ two. An output buffer sized to the input would not do.
    QTest::newRow("growing bytes") << QStringLiteral("ɐɑ ⱥ Ⱥ ȿ ⱦ Ꞷ ꞷ ſ K Å Ω");
    QTest::newRow("pairs") << QStringLiteral("a \U00010428b \U00010400C \U0001E922 \U0001F600");
    QTest::newRow("mixed scripts") << QStringLiteral("中文 Hello wORLD. ｆｕｌｌ ＷＩＤＴＨ? Привет МИР 1st\n  next line");
    // clang-format on
    // White space of every kind, also at both ends; U+0085 is trimmed but is no white space.
    QTest::newRow("white space kinds") << QStringLiteral(
        "\u3000\u00a0 a\u1680b\u2000\u200ac\u2028\u2029\u202f\u205f\ufeffd\u0085e \u0085\u3000");
    QTest::newRow("next line ends") << QStringLiteral("\u0085 x \u0085");
    QTest::newRow("line feeds only") << QStringLiteral("\n\n\n");
    QTest::newRow("lines") << QStringLiteral("one\ntwo 2\n\nthree 中\n");
    QTest::newRow("tags") << QStringLiteral("<p class=\"中\">段落 <b>bold</b></p>\n1 > 0 <br\n/> x <<i>> y");
    // The last "<" is never closed, so what follows it must come out unchanged; a form that
    // dropped bytes before seeing ">" would lose them.
    QTest::newRow("unclosed tag") << QStringLiteral("a <b>c</b> < 2 中文\nand on");
    QTest::newRow("blank lines") << QStringLiteral("\n\n \u3000\u0085\t\n x \n\r\n\u2028\n中文 \n\n");
    QTest::newRow("first line kept") << QStringLiteral("x\n\n y\n");
    // UTF-16 order: a surrogate pair (from U+D800) sorts before U+E000 to U+FFFF, after the rest.
    QTest::newRow("line order of units") << QStringLiteral(
        "\uff21\n\U0001F600\na\n\ue000x\n\u4e2d\n\U0001F600a\n\U00010000\nB\n\nab\na\n\uffff");
    // The byte forms go 32 bytes at a time where they can: runs end inside
    // characters of every kind, and a character that may change case or be
    // white space comes at every place of a run.
    for (int run = 27; run <= 37; ++run) {
        // With a run of 32 the first 中 starts right at the 32-byte edge; with 31 one of its three
        // bytes lies before it, with 30 two.
        QTest::addRow("run of %d, then other characters", run)
            << QString(run, u'a')
                   + QStringLiteral("中Äｆ\u3000ｚ\ufeff\u0085 ΐ\U00010428  Ωx \u00a0中文中文中文中文中文中文中文中文")
                   + QString(run, u'B') + QStringLiteral("\u2028 \u1680中\n") + QString(run, u'x');
    }
    // Spaces next to white space of every kind and other characters, in
    // every order: a run takes a space only between characters that cannot
    // be white space.
    const QStringList pieces{QStringLiteral(" "),          QStringLiteral("  "),     QStringLiteral("\u3000"),
                             QStringLiteral("\u00a0"),     QStringLiteral("\u0085"), QStringLiteral("\u2028"),
                             QStringLiteral("\u1680"),     QStringLiteral("\ufeff"), QStringLiteral("\t"),
                             QStringLiteral("\n"),         QStringLiteral("word"),   QStringLiteral("中文"),
                             QStringLiteral("é"),          QStringLiteral("ｆ"),     QStringLiteral("\u00b7"),
                             QStringLiteral("\U00010428"), QStringLiteral("x")};
    // A space that a run takes would stay; one before white space to the end is trimmed.
    for (const QString &space : pieces.first(9))
        // clang-format off
        QTest::addRow("space before white space %d to the end", int(space.front().unicode()))
            << QString(40, u'a') + QStringLiteral(" ") + space.repeated(40) + QStringLiteral(" ");
    // clang-format on
    QRandomGenerator generator(11);
    // The generator has a fixed seed, so a row number stands for the same text on each run and a
    // failure can be repeated.
    for (int row = 0; row < 24; ++row) {
        QString text;
        // The last piece may overshoot: the longest has 4 units, so a text ends up with 120 to
        // 123.
        while (text.size() < 120)
            text += pieces.at(generator.bounded(int(pieces.size())));
        QTest::addRow("spaces among others %d", row) << text;
    }
}

void TestTextTransformService::utf8FormsMatchText()
{
    // Every byte form gives the UTF-8 of its text operation's result.
    QFETCH(QString, text);
    using S = TextTransformService;
    using TextForm = QString (S::*)(const QString &) const;
    using ByteForm = std::optional<QByteArray> (S::*)(QByteArrayView) const;
    // The left form is the reference for the right one. A byte form returns an empty optional for
    // malformed input, which a text form has no need of since it receives a decoded QString.
    const std::pair<TextForm, ByteForm> forms[] = {
        {&S::toUpperCase, &S::toUpperCaseUtf8},
        {&S::toLowerCase, &S::toLowerCaseUtf8},
        {&S::trimSpaces, &S::trimSpacesUtf8},
        {&S::collapseWhitespace, &S::collapseWhitespaceUtf8},
        {&S::removeAllWhitespace, &S::removeAllWhitespaceUtf8},
        {&S::removeNumbers, &S::removeNumbersUtf8},
        {&S::keepOnlyNumbers, &S::keepOnlyNumbersUtf8},
        {&S::keepOnlyLetters, &S::keepOnlyLettersUtf8},
        {&S::stripHtmlTags, &S::stripHtmlTagsUtf8},
        {&S::trimEmptyLines, &S::trimEmptyLinesUtf8},
        {&S::reverseLines, &S::reverseLinesUtf8},
        {&S::sortLinesAsc, &S::sortLinesAscUtf8},
        {&S::sortLinesDesc, &S::sortLinesDescUtf8},
        {&S::addLineNumbers, &S::addLineNumbersUtf8},
    };
    const S &service = S::instance();
    const QByteArray bytes = text.toUtf8();
    // Malformed bytes anywhere: cut off, overlong, a surrogate, past U+10FFFF, a stray continuation.
    // And right after runs of ASCII longer than the 32 bytes taken at once.
    const QByteArray run(40, 'a');
    // F4 90 80 80 would decode to U+110000, one past the last code point, and E0 80 AF is a slash
    // spread over three bytes. With run.first(31) the cut sequence starts on the last byte of a
    // 32-byte step and crosses its edge.
    const QByteArray malformed[] = {bytes + "\xE4\xB8",
                                    "\xC0\xAF" + bytes,
                                    bytes + "\xED\xA0\x80" + bytes,
                                    "\xF4\x90\x80\x80" + bytes,
                                    bytes + "\x80",
                                    "\xE0\x80\xAF",
                                    bytes + "\xFF" + bytes,
                                    run + "\xC0\xAF" + run,
                                    run.first(31) + "\xE4\xB8" + run,
                                    run + run + "\xED\xA0\x80",
                                    run.first(33) + "\xBF" + run,
                                    run + "\xE4\xB8"};
    for (const auto &[textForm, byteForm] : forms) {
        const std::optional<QByteArray> result = (service.*byteForm)(bytes);
        // Must come before the comparison, since dereferencing an empty optional is undefined.
        QVERIFY(result);
        QCOMPARE(*result, (service.*textForm)(text).toUtf8());
        // Forms that would drop the bad bytes anyway, such as keepOnlyNumbers, must refuse the
        // input too instead of returning a partial result.
        for (const QByteArray &bad : malformed)
            QVERIFY2(!(service.*byteForm)(bad), bad.toPercentEncoding().constData());
    }
}

void TestTextTransformService::utf8CaseOfEveryCharacter()
{
    // Every character on its own and all of them in one text: the byte form
    // maps character by character, which holds only if QString does too.
    const auto &service = TextTransformService::instance();
    QString all;
    for (char32_t c = 1; c < 0x20000; ++c) {
        // Surrogate code points are no characters of their own and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // For a character below U+10000 the second unit is meaningless; the length of 1 given
        // below leaves it out.
        const char16_t units[] = {QChar::requiresSurrogates(c) ? QChar::highSurrogate(c) : char16_t(c),
                                  QChar::lowSurrogate(c)};
        const QString alone = QString(reinterpret_cast<const QChar *>(units), QChar::requiresSurrogates(c) ? 2 : 1);
        all += alone;
        // Separators vary what follows a character, so a mapping that looked at its neighbours
        // would show. Σ is 931 = 7 × 133, so it stands after an x and before a space, just where a
        // word-end rule would choose ς over σ.
        all += QLatin1Char(c % 7 == 0 ? ' ' : 'x');
        const QByteArray bytes = alone.toUtf8();
        // An empty optional differs from any byte array, so a refused character fails here as
        // well.
        if (service.toUpperCaseUtf8(bytes) != alone.toUpper().toUtf8()
            || service.toLowerCaseUtf8(bytes) != alone.toLower().toUtf8())
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
    // value_or turns a refusal into an ordinary mismatch instead of a read from an empty optional.
    QCOMPARE(service.toUpperCaseUtf8(all.toUtf8()).value_or("none"), all.toUpper().toUtf8());
    QCOMPARE(service.toLowerCaseUtf8(all.toUtf8()).value_or("none"), all.toLower().toUtf8());
    // The text operations look mappings up per character too.
    QCOMPARE(service.toUpperCase(all), all.toUpper());
    QCOMPARE(service.toLowerCase(all), all.toLower());
}

void TestTextTransformService::characterTransformsAcrossBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("  Straße  ΐ\u3000\u0085 x\t\n 12 中文\U00010428 \u00a0 y  \u0085\u3000 ");
    // Longer than the 32 bytes taken at once, so a cut also falls inside such a run.
    // clang-format off
    QTest::newRow("runs") << QStringLiteral(
        "  Straße ΐ\u3000 camelCaseWords_and_more 中文中文中文中文中文中文中文中文中文 ｆｕｌｌ"
        "ＷＩＤＴＨ \u00a0 y abcdefghijklmnopqrstuvwxyzABCDEFGHIJ  \u0085\u3000 ");
    // Ends in an open "<", so the transform still holds undecided bytes when finish() is called.
    QTest::newRow("tags") << QStringLiteral("<a href=\"中文\">link</a> x <b\n>y</b> <<z> 1 > 0 <");
    QTest::newRow("closed tags") << QStringLiteral("<p>段落</p> <i>中</i>");
    QTest::newRow("blank lines") << QStringLiteral("\n \t\n  a b \n\u3000\u0085\n\n 中\n\u00a0\n\r\nlast \n ");
    // clang-format on
}

// put() returns how many bytes it took and may leave an unfinished character at the end of a
// block; the caller must pass those bytes again at the front of the next one. finish() must come
// last, to write out what is still held back.
void TestTextTransformService::characterTransformsAcrossBlocks()
{
    // Cut into two blocks at every byte: the same result as in one, with cut
    // characters carried over and white space held back across the cut.
    QFETCH(QString, text);
    const QByteArray bytes = text.toUtf8();
    using T = Utf8CharacterTransform;
    for (const T::Kind kind :
         {T::upperCase, T::lowerCase, T::trimSpaces, T::collapseWhitespace, T::removeAllWhitespace, T::removeNumbers,
          T::keepOnlyNumbers, T::keepOnlyLetters, T::stripHtmlTags, T::trimEmptyLines}) {
        QByteArray whole;
        T one(kind);
        // The text ends on a whole character, so nothing may be left over.
        QCOMPARE(one.put(bytes, whole), bytes.size());
        one.finish(whole);
        // Both ends are included, so an empty first block and an empty second block are tried too.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            // A transform keeps state between calls, so each cut needs a fresh one.
            T two(kind);
            QByteArray out;
            const qsizetype used = two.put(QByteArrayView(bytes).first(cut), out);
            // At most three bytes may be left, since a character has at most four. A cut after two
            // bytes of 中 may give used = cut - 2.
            QVERIFY(used >= 0 && used <= cut && cut - used < 4);
            // Starts at used, not at cut, so the bytes left over are seen again together with the
            // rest of their character.
            QCOMPARE(two.put(QByteArrayView(bytes).sliced(used), out), bytes.size() - used);
            two.finish(out);
            QVERIFY2(out == whole, qPrintable(QStringLiteral("kind %1, cut %2").arg(int(kind)).arg(cut)));
        }
    }
}

APP_TEST(TestTextTransformService)
#include "test_text_transform_service.moc"
