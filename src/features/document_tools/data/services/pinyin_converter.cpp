/*
 * Turns Chinese text into pinyin in two stages. The text is first cut into pieces, each either a
 * syllable with its tone mark or a character passed through, and then the syllables are formatted
 * and joined, or cut to their first letter. The dictionary behind this is parsed from three
 * resource tables and moved into a converter whose methods leave it unchanged. A character without
 * a reading ends the whole conversion with an exception, so there is no partial result.
 */
#include "features/document_tools/data/services/pinyin_converter.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t firstHan = 0x4E00;
constexpr char16_t lastHan = 0x9FA5;
constexpr char16_t ling = 0x3007; // 〇

// Wider than isChinese by one character: 〇 lies outside the Han range but has a reading of its
// own.
bool isConvertible(char16_t unit)
{
    return (unit >= firstHan && unit <= lastHan) || unit == ling;
}

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Missing pinyin table %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// The tone is 0 where a letter changes but carries no tone, and plain is 0 where a mark sets the
// tone but adds no letter. formatSyllable tests both for zero.
struct ToneMark
{
    char16_t marked;
    char16_t plain;
    int tone;
};

// Precomposed vowels and the few consonant syllables (ḿ, ń, ň, ǹ) the tables use.
// clang-format off
constexpr ToneMark toneMarks[] = {
    {u'ā', u'a', 1}, {u'á', u'a', 2}, {u'ǎ', u'a', 3}, {u'à', u'a', 4}, {u'ē', u'e', 1}, {u'é', u'e', 2},
    {u'ě', u'e', 3}, {u'è', u'e', 4}, {u'ī', u'i', 1}, {u'í', u'i', 2}, {u'ǐ', u'i', 3}, {u'ì', u'i', 4},
    {u'ō', u'o', 1}, {u'ó', u'o', 2}, {u'ǒ', u'o', 3}, {u'ò', u'o', 4}, {u'ū', u'u', 1}, {u'ú', u'u', 2},
    {u'ǔ', u'u', 3}, {u'ù', u'u', 4}, {u'ǖ', u'v', 1}, {u'ǘ', u'v', 2}, {u'ǚ', u'v', 3}, {u'ǜ', u'v', 4},
    {u'ü', u'v', 0}, {u'ḿ', u'm', 2}, {u'ń', u'n', 2}, {u'ň', u'n', 3}, {u'ǹ', u'n', 4},
    // Combining marks, as in ê̄ and m̄.
    {0x0304, 0, 1}, {0x0301, 0, 2}, {0x030C, 0, 3}, {0x0300, 0, 4},
};
// clang-format on

} // namespace

// Throws StateError when a table can't be opened or the readings are too few. In the other two
// tables an entry of the wrong shape is skipped.
PinyinDictionary PinyinDictionary::builtIn()
{
    PinyinDictionary dictionary;

    // One line per code point from U+4E00 to U+9FA5, then one for 〇.
    const QStringList readingLines =
        readResource(QStringLiteral(":/document_tools/pinyin/pinyin_readings.txt")).split(QLatin1Char('\n'));
    // 0x9FA5 - 0x4E00 + 1 is 20902, so the table needs at least 20903 lines with the one for 〇.
    // The split keeps empty lines, because a line's position alone tells its character.
    const qsizetype hanCount = lastHan - firstHan + 1;
    if (readingLines.size() < hanCount + 1)
        throw StateError(QStringLiteral("Truncated pinyin readings table"));
    dictionary.readings.reserve(hanCount + 1);
    for (qsizetype i = 0; i <= hanCount; ++i) {
        const QString &reading = readingLines.at(i);
        if (!reading.isEmpty())
            dictionary.readings.insert(i < hanCount ? char16_t(firstHan + i) : ling, reading);
    }

    const QString words = readResource(QStringLiteral(":/document_tools/pinyin/pinyin_words.txt"));
    for (const QStringView line : QStringView(words).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
        // The first field is the word and the rest are its syllables, one for each UTF-16 unit: a
        // word of two characters needs three fields.
        if (fields.size() != fields.first().size() + 1)
            continue;
        QStringList syllables;
        for (qsizetype i = 1; i < fields.size(); ++i)
            syllables.append(fields.at(i).toString());
        dictionary.words.insert(fields.first().toString(), syllables);
    }

    const QString pairs = readResource(QStringLiteral(":/document_tools/pinyin/pinyin_traditional.txt"));
    for (const QStringView pair :
         QStringView(pairs).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Two UTF-16 units, the traditional character first. A later pair for the same character
        // replaces the earlier one.
        if (pair.size() == 2)
            dictionary.traditionalToSimplified.insert(pair.at(0).unicode(), pair.at(1).unicode());
    }
    return dictionary;
}

PinyinConverter::PinyinConverter(PinyinDictionary dictionary)
    : m_dictionary(std::move(dictionary))
{
    // The longest key, in UTF-16 units, limits how far pieces looks ahead. With no words it stays
    // 0 and each character is read on its own.
    for (auto it = m_dictionary.words.cbegin(); it != m_dictionary.words.cend(); ++it)
        m_longestWord = std::max(m_longestWord, it.key().size());
}

const PinyinConverter &PinyinConverter::instance()
{
    // A local static is built once even when several threads arrive together. If loading throws,
    // it stays unbuilt and the next call tries again.
    static const PinyinConverter converter(PinyinDictionary::builtIn());
    return converter;
}

bool PinyinConverter::isChinese(QChar unit)
{
    return unit.unicode() >= firstHan && unit.unicode() <= lastHan;
}

// A character without an entry maps to itself, so callers needn't check whether it is traditional.
char16_t PinyinConverter::simplified(char16_t unit) const
{
    return m_dictionary.traditionalToSimplified.value(unit, unit);
}

// The character's own reading comes first, and the simplified form is tried only when there is
// none.
QString PinyinConverter::readingOf(QChar unit) const
{
    QString reading = m_dictionary.readings.value(unit.unicode());
    if (reading.isEmpty())
        reading = m_dictionary.readings.value(simplified(unit.unicode()));
    if (reading.isEmpty())
        throw PinyinError(QStringLiteral("Can't convert to pinyin: ") + unit);
    return reading;
}

// At each position the longest dictionary word wins, so a character inside a word gets the word's
// syllable and not its first reading. A position without a word falls back to readingOf, which may
// throw.
QList<PinyinConverter::Piece> PinyinConverter::pieces(const QString &text) const
{
    QList<Piece> result;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t unit = text.at(i).unicode();
        if (!isConvertible(unit)) {
            // A surrogate pair stays in one piece, so that convert can't put a separator between
            // its halves. A lone surrogate passes as one unit.
            const qsizetype length =
                text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
            result.append({text.mid(i, length), false});
            i += length;
            continue;
        }
        // Counts the convertible characters from here on, at most m_longestWord, so a candidate
        // never reaches across punctuation or Latin text.
        qsizetype run = 1;
        while (run < m_longestWord && i + run < text.size() && isConvertible(text.at(i + run).unicode()))
            ++run;
        const QStringList *word = nullptr;
        // Tries the longest candidate first, down to two characters, each as written and then with
        // its characters simplified. With a run of 4 the lengths are 4, 3 and 2.
        for (qsizetype length = run; length >= 2 && !word; --length) {
            const QString candidate = text.mid(i, length);
            auto found = m_dictionary.words.constFind(candidate);
            if (found == m_dictionary.words.cend()) {
                QString asSimplified = candidate;
                for (QChar &c : asSimplified)
                    c = QChar(simplified(c.unicode()));
                found = m_dictionary.words.constFind(asSimplified);
            }
            if (found != m_dictionary.words.cend()) {
                // The pointer stays valid because the dictionary doesn't change here. Setting it
                // also ends the loop, so i moves on just once.
                word = &found.value();
                i += length;
            }
        }
        if (word) {
            for (const QString &syllable : *word)
                result.append({syllable, true});
        } else {
            result.append({readingOf(text.at(i)), true});
            ++i;
        }
    }
    return result;
}

// With a tone number "zhōng" becomes "zhong1", "lǚ" becomes "lv3", and a syllable without a mark
// gets 5.
QString PinyinConverter::formatSyllable(const QString &marked, PinyinFormat format)
{
    if (format == PinyinFormat::withToneMark)
        return marked;
    QString plain;
    plain.reserve(marked.size() + 1);
    int tone = 5;
    for (const QChar c : marked) {
        const ToneMark *mark = nullptr;
        for (const ToneMark &candidate : toneMarks) {
            if (candidate.marked == c.unicode()) {
                mark = &candidate;
                break;
            }
        }
        if (!mark) {
            plain.append(c);
            continue;
        }
        // A combining mark has no letter to add: m followed by U+0304 gives "m" and sets tone 1.
        if (mark->plain)
            plain.append(QChar(mark->plain));
        // Plain ü has tone 0 in the table and must not overwrite the tone found so far.
        if (mark->tone)
            tone = mark->tone;
    }
    if (format == PinyinFormat::withToneNumber)
        plain.append(QChar(u'0' + tone));
    return plain;
}

QString PinyinConverter::convert(const QString &text, const QString &separator, PinyinFormat format) const
{
    QString result;
    result.reserve(text.size() * 4);
    bool first = true;
    for (const Piece &piece : pieces(text)) {
        if (!first)
            result.append(separator);
        first = false;
        result.append(piece.syllable ? formatSyllable(piece.text, format) : piece.text);
    }
    return result;
}

QString PinyinConverter::initials(const QString &text) const
{
    QString result;
    result.reserve(text.size());
    for (const Piece &piece : pieces(text)) {
        // The tone mark goes before the cut, so "ān" gives "a" and not "ā".
        if (piece.syllable)
            result.append(formatSyllable(piece.text, PinyinFormat::withoutTone).left(1));
        else
            result.append(piece.text);
    }
    return result;
}
