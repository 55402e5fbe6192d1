#include "features/document_tools/data/services/document_stats_service.h"

#include "features/document_tools/data/services/text_rules.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using TextRules::isAsciiDigit;
using TextRules::isAsciiLetter;
using TextRules::isWhitespace;

namespace {

bool isCountedPunctuation(char32_t codePoint)
{
    static constexpr char32_t marks[] = {
        U',', U'.', U';', U':', U'!', U'?', U'，', U'。', U'；', U'：', U'！', U'？', U'、',
        U'"', U'\'', U'「', U'」', U'【', U'】', U'《', U'》', U'（', U'）', U'-', U'—', U'…',
    };
    return std::find(std::begin(marks), std::end(marks), codePoint) != std::end(marks);
}

bool isSentenceEnd(char16_t unit)
{
    return unit == u'.' || unit == u'。' || unit == u'!' || unit == u'！' || unit == u'?' || unit == u'？';
}

enum AsciiKind : unsigned char {
    letterKind = 1,
    digitKind = 2,
    punctuationKind = 4,
    spaceKind = 8,
    sentenceEndKind = 16,
};

// The classes of every ASCII unit, from the same tests as the other units.
const std::array<unsigned char, 128> &asciiKinds()
{
    static const std::array<unsigned char, 128> kinds = [] {
        std::array<unsigned char, 128> table{};
        for (char16_t unit = 0; unit < 128; ++unit) {
            unsigned char kind = 0;
            if (isAsciiLetter(unit))
                kind |= letterKind;
            else if (isAsciiDigit(unit))
                kind |= digitKind;
            else if (isCountedPunctuation(unit))
                kind |= punctuationKind;
            if (isWhitespace(unit))
                kind |= spaceKind;
            if (isSentenceEnd(unit))
                kind |= sentenceEndKind;
            table[unit] = kind;
        }
        return table;
    }();
    return kinds;
}

// English words: a run of ASCII letters, optionally an apostrophe and a further run.
template<typename Visit>
void forEachEnglishWord(QStringView text, const Visit &visit)
{
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    qsizetype i = 0;
    while (i < size) {
        if (!isAsciiLetter(units[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size && isAsciiLetter(units[i]))
            ++i;
        if (i + 1 < size && units[i] == u'\'' && isAsciiLetter(units[i + 1])) {
            i += 1;
            while (i < size && isAsciiLetter(units[i]))
                ++i;
        }
        visit(text.mid(start, i - start));
    }
}

// Parts of the text between matches of "\n\s*\n".
int countParagraphs(QStringView text)
{
    int count = 0;
    qsizetype partStart = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    auto finishPart = [&](qsizetype end) {
        if (!TextRules::isBlank(text.mid(partStart, end - partStart)))
            ++count;
    };
    while (i < size) {
        if (units[i] != u'\n') {
            ++i;
            continue;
        }
        qsizetype lastBreak = -1;
        qsizetype j = i + 1;
        for (; j < size && isWhitespace(units[j]); ++j) {
            if (units[j] == u'\n')
                lastBreak = j;
        }
        if (lastBreak < 0) {
            // The white space after this break holds no other break: none of it starts a separator.
            i = j;
            continue;
        }
        finishPart(i);
        partStart = lastBreak + 1;
        i = lastBreak + 1;
    }
    finishPart(size);
    return count;
}

// The counts of the frequency list, one entry per distinct word or Chinese
// sequence. A sequence of two to four characters of U+4E00..U+9FA5 (15 bits
// each) is packed into one integer with its length, so no string is made for
// it; only the entries that reach the list become strings.
class FrequencyCounter
{
public:
    void addWord(QStringView word)
    {
        m_lower.resize(size_t(word.size()));
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t unit = word.utf16()[i];
            m_lower[size_t(i)] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
        }
        const std::u16string_view key(m_lower);
        auto it = m_words.find(key);
        if (it == m_words.end())
            m_words.emplace(std::u16string(key), Entry{1, m_nextOrder++});
        else
            ++it->second.count;
    }

    // The next character of the joined Chinese text: counts the windows ending at it.
    void addChinese(char16_t unit)
    {
        const quint64 code = quint64(unit - 0x4E00);
        m_recent = ((m_recent << 15) | code) & ((quint64(1) << 60) - 1);
        ++m_chineseLength;
        for (int length = 2; length <= 4 && length <= m_chineseLength; ++length) {
            const quint64 mask = (quint64(1) << (15 * length)) - 1;
            // Windows of one length come before the longer ones, each in the order of its start.
            const quint64 order = (quint64(length) << 40) + quint64(m_chineseLength - length);
            addSequence((quint64(length) << 60) | (m_recent & mask), order);
        }
    }

    QList<WordFrequency> top(qsizetype limit) const
    {
        struct Found
        {
            int count;
            quint64 order;
            quint64 sequence; // 0 for a word
            const std::u16string *word;
        };
        std::vector<Found> found;
        qint64 total = 0;
        for (const auto &[word, entry] : m_words) {
            if (entry.count >= 2) {
                found.push_back({entry.count, entry.order, 0, &word});
                total += entry.count;
            }
        }
        for (const Slot &slot : m_slots) {
            if (slot.key != 0 && slot.entry.count >= 2) {
                found.push_back({slot.entry.count, slot.entry.order, slot.key, nullptr});
                total += slot.entry.count;
            }
        }
        const auto before = [](const Found &a, const Found &b) {
            return a.count != b.count ? a.count > b.count : a.order < b.order;
        };
        const size_t kept = std::min(found.size(), size_t(limit));
        std::partial_sort(found.begin(), found.begin() + qsizetype(kept), found.end(), before);
        QList<WordFrequency> entries;
        for (size_t i = 0; i < kept; ++i) {
            const Found &f = found[i];
            const QString word = f.word ? QString::fromUtf16(f.word->data(), qsizetype(f.word->size()))
                                        : sequenceText(f.sequence);
            entries.append({word, f.count, total > 0 ? double(f.count) / double(total) * 100.0 : 0.0});
        }
        return entries;
    }

private:
    struct Entry
    {
        int count = 0;
        quint64 order = 0;
    };
    struct Slot
    {
        quint64 key = 0; // 0: empty; a sequence key always holds its length
        Entry entry;
    };
    struct WordHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view word) const { return std::hash<std::u16string_view>()(word); }
    };

    static QString sequenceText(quint64 key)
    {
        const int length = int(key >> 60);
        QString text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = QChar(char16_t(0x4E00 + ((key >> (15 * (length - 1 - i))) & 0x7FFF)));
        return text;
    }

    void addSequence(quint64 key, quint64 order)
    {
        if ((m_used + 1) * 10 > m_slots.size() * 7)
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.key == key) {
                ++slot.entry.count;
                return;
            }
            if (slot.key == 0) {
                slot = {key, {1, order}};
                ++m_used;
                return;
            }
        }
    }

    static size_t hashOf(quint64 key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return size_t(key);
    }

    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.key == 0)
                continue;
            size_t i = hashOf(slot.key) & mask;
            while (m_slots[i].key != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::unordered_map<std::u16string, Entry, WordHash, std::equal_to<>> m_words;
    std::u16string m_lower;
    quint64 m_nextOrder = 0;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    quint64 m_recent = 0;
    qint64 m_chineseLength = 0;
};

} // namespace

const DocumentStatsService &DocumentStatsService::instance()
{
    static const DocumentStatsService service;
    return service;
}

DocumentStats DocumentStatsService::analyzeText(const QString &text) const
{
    DocumentStats stats;
    if (text.isEmpty())
        return stats;

    stats.charCount = int(text.size());
    const qsizetype size = text.size();
    const char16_t *units = QStringView(text).utf16();
    int sentenceEnds = 0;
    bool inSentenceEnd = false;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            // One table look-up classes an ASCII unit.
            const unsigned char kind = asciiKinds()[unit];
            stats.englishChars += kind & letterKind ? 1 : 0;
            stats.digitChars += kind & digitKind ? 1 : 0;
            stats.punctuationChars += kind & punctuationKind ? 1 : 0;
            stats.charCountNoSpaces += kind & spaceKind ? 0 : 1;
            if (unit == u'\n') {
                stats.longestLine = std::max(stats.longestLine, int(i - lineStart));
                lineStart = i + 1;
                ++stats.lineCount;
            }
            const bool end = kind & sentenceEndKind;
            sentenceEnds += end && !inSentenceEnd ? 1 : 0;
            inSentenceEnd = end;
            continue;
        }
        if (!isWhitespace(unit))
            ++stats.charCountNoSpaces;
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            codePoint = QChar::surrogateToUcs4(unit, units[i + 1]);
            // The low half is no white space and ends no sentence.
            ++stats.charCountNoSpaces;
            inSentenceEnd = false;
            ++i;
        }
        if (codePoint >= 0x4E00 && codePoint <= 0x9FFF)
            ++stats.chineseChars;
        else if (isCountedPunctuation(codePoint))
            ++stats.punctuationChars;
        if (codePoint != unit)
            continue;
        const bool end = isSentenceEnd(unit);
        if (end && !inSentenceEnd)
            ++sentenceEnds;
        inSentenceEnd = end;
    }
    stats.longestLine = std::max(stats.longestLine, int(size - lineStart));
    ++stats.lineCount;
    // Every unit but the line feeds belongs to one line.
    stats.averageLineLength = double(size - (stats.lineCount - 1)) / double(stats.lineCount);

    int englishWords = 0;
    forEachEnglishWord(text, [&](QStringView) { ++englishWords; });
    stats.wordCount = englishWords + stats.chineseChars;

    stats.paragraphCount = countParagraphs(text);
    stats.sentenceCount = std::max(sentenceEnds, 1);
    stats.readingTimeMinutes = stats.chineseChars / 400.0 + englishWords / 200.0;
    return stats;
}

QList<WordFrequency> DocumentStatsService::getWordFrequency(const QString &text) const
{
    FrequencyCounter counter;
    forEachEnglishWord(text, [&](QStringView word) {
        if (word.size() >= 2)
            counter.addWord(word);
    });
    for (const QChar c : text) {
        if (TextRules::isCjkBasic(c.unicode()))
            counter.addChinese(c.unicode());
    }
    return counter.top(15);
}
