// One counter, TextCounter, for typed texts and files alike: it is fed UTF-16
// units (analyze) or UTF-8 bytes block by block (analyzeFile, memory bounded
// by the distinct words). Only the four-character Chinese windows are counted
// while reading; the two- and three-character ones are derived at the end,
// with the same counts and order as counting them all would give.

#include "features/document_tools/data/services/document_stats_service.h"

#include "features/document_tools/data/services/text_rules.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_read_budget.h"
#include "core/file/text_file_io.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using TextRules::isAsciiDigit;
using TextRules::isAsciiLetter;
using TextRules::isWhitespace;

namespace {

bool isCountedPunctuation(char32_t codePoint)
{
    static constexpr char32_t marks[] = {
        U',', U'.',  U';',  U':',  U'!',  U'?',  U'，', U'。', U'；', U'：', U'！', U'？', U'、',
        U'"', U'\'', U'「', U'」', U'【', U'】', U'《', U'》', U'（', U'）', U'-',  U'—',  U'…',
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

// The counts of the frequency list, one entry per distinct word or Chinese
// sequence. A sequence of two to four characters of U+4E00..U+9FA5 (15 bits
// each) is packed into one integer with its length, so no string is made for
// it; only the entries that reach the list become strings. Only the windows of
// four are counted as the text goes; those of two and three are the prefixes
// of the fours plus the few at the end of the text, summed up once at the end.
class FrequencyCounter
{
public:
    // The next English word, already lower-cased, with a hash of its bytes.
    void addWord(std::string_view word, quint64 hash)
    {
        if ((m_wordsUsed + 1) * 10 > m_wordSlots.size() * 7)
            growWords();
        const size_t mask = m_wordSlots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            WordSlot &slot = m_wordSlots[i];
            if (slot.length == 0) {
                slot = {hash, quint32(m_wordBytes.size()), quint32(word.size()), {1, m_nextOrder++}};
                m_wordBytes.append(word);
                ++m_wordsUsed;
                return;
            }
            if (slot.hash == hash && slot.length == word.size()
                && std::string_view(m_wordBytes).substr(slot.offset, slot.length) == word) {
                ++slot.entry.count;
                return;
            }
        }
    }

    // The next character of the joined Chinese text.
    void addChinese(char16_t unit)
    {
        m_recent = ((m_recent << 15) | quint64(unit - 0x4E00)) & ((quint64(1) << 60) - 1);
        if (++m_chineseLength >= 4)
            addSequence(m_fours, (quint64(4) << 60) | m_recent, 1, quint64(m_chineseLength - 4));
    }

    QList<WordFrequency> top(qsizetype limit)
    {
        summarizeShorter();
        struct Found
        {
            int count;
            quint64 order;
            quint64 sequence; // 0 for a word
            std::string_view word;
        };
        std::vector<Found> found;
        qint64 total = 0;
        for (const WordSlot &slot : m_wordSlots) {
            if (slot.length != 0 && slot.entry.count >= 2) {
                found.push_back({slot.entry.count, slot.entry.order, 0,
                                 std::string_view(m_wordBytes).substr(slot.offset, slot.length)});
                total += slot.entry.count;
            }
        }
        for (const SequenceTable *table : {&m_twos, &m_threes, &m_fours}) {
            for (const Slot &slot : table->cells) {
                if (slot.key != 0 && slot.entry.count >= 2) {
                    // Windows of one length come before the longer ones, each in the order of its start.
                    found.push_back({slot.entry.count, ((slot.key >> 60) << 40) + slot.entry.order, slot.key, {}});
                    total += slot.entry.count;
                }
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
            const QString word = f.sequence == 0 ? QString::fromLatin1(f.word.data(), qsizetype(f.word.size()))
                                                 : sequenceText(f.sequence);
            entries.append({word, f.count, total > 0 ? double(f.count) / double(total) * 100.0 : 0.0});
        }
        return entries;
    }

private:
    struct Entry
    {
        int count = 0;
        quint64 order = 0; // words: order of first appearance; sequences: first start
    };
    struct Slot
    {
        quint64 key = 0; // 0: empty; a sequence key always holds its length
        Entry entry;
    };
    struct SequenceTable
    {
        std::vector<Slot> cells;
        size_t used = 0;
    };
    struct WordSlot
    {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 length = 0; // 0: empty
        Entry entry;
    };

    static QString sequenceText(quint64 key)
    {
        const int length = int(key >> 60);
        QString text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = QChar(char16_t(0x4E00 + ((key >> (15 * (length - 1 - i))) & 0x7FFF)));
        return text;
    }

    // The twos and threes: prefixes of every four, then the windows that start
    // too late for a four.
    void summarizeShorter()
    {
        for (const Slot &slot : m_fours.cells) {
            if (slot.key == 0)
                continue;
            const quint64 chars = slot.key & ((quint64(1) << 60) - 1);
            addSequence(m_threes, (quint64(3) << 60) | (chars >> 15), slot.entry.count, slot.entry.order);
            addSequence(m_twos, (quint64(2) << 60) | (chars >> 30), slot.entry.count, slot.entry.order);
        }
        const qint64 length = m_chineseLength;
        for (int n = 2; n <= 3; ++n) {
            for (qint64 start = std::max<qint64>(0, length - 3); start <= length - n; ++start) {
                const int after = int(length - start - n); // characters of the window's end to the text's end
                const quint64 chars = (m_recent >> (15 * after)) & ((quint64(1) << (15 * n)) - 1);
                addSequence(n == 2 ? m_twos : m_threes, (quint64(n) << 60) | chars, 1, quint64(start));
            }
        }
    }

    static void addSequence(SequenceTable &table, quint64 key, int count, quint64 start)
    {
        if ((table.used + 1) * 10 > table.cells.size() * 7)
            grow(table);
        const size_t mask = table.cells.size() - 1;
        for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            Slot &slot = table.cells[i];
            if (slot.key == key) {
                slot.entry.count += count;
                slot.entry.order = std::min(slot.entry.order, start);
                return;
            }
            if (slot.key == 0) {
                slot = {key, {count, start}};
                ++table.used;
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

    static void grow(SequenceTable &table)
    {
        std::vector<Slot> old(std::max<size_t>(1024, table.cells.size() * 2));
        old.swap(table.cells);
        const size_t mask = table.cells.size() - 1;
        for (const Slot &slot : old) {
            if (slot.key == 0)
                continue;
            size_t i = hashOf(slot.key) & mask;
            while (table.cells[i].key != 0)
                i = (i + 1) & mask;
            table.cells[i] = slot;
        }
    }

    void growWords()
    {
        std::vector<WordSlot> old(std::max<size_t>(1024, m_wordSlots.size() * 2));
        old.swap(m_wordSlots);
        const size_t mask = m_wordSlots.size() - 1;
        for (const WordSlot &slot : old) {
            if (slot.length == 0)
                continue;
            size_t i = size_t(slot.hash) & mask;
            while (m_wordSlots[i].length != 0)
                i = (i + 1) & mask;
            m_wordSlots[i] = slot;
        }
    }

    std::vector<WordSlot> m_wordSlots;
    std::string m_wordBytes;
    size_t m_wordsUsed = 0;
    quint64 m_nextOrder = 0;
    SequenceTable m_twos;
    SequenceTable m_threes;
    SequenceTable m_fours;
    quint64 m_recent = 0; // the last four Chinese characters
    qint64 m_chineseLength = 0;
};

// Every figure of the statistics, and optionally the frequency list, counted
// in one pass that is fed a character at a time: from UTF-16 units or from
// UTF-8 bytes, a block at a time, with the same results. Lengths count UTF-16
// units, so a character outside the Basic Multilingual Plane counts two.
class TextCounter
{
public:
    explicit TextCounter(bool frequency)
        : m_frequency(frequency)
    {
    }

    void putUtf16(QStringView text)
    {
        const qsizetype size = text.size();
        const char16_t *units = text.utf16();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = units[i];
            if (unit < 0x80) {
                putAscii(uchar(unit));
            } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                putPair();
                ++i;
            } else {
                // An unpaired surrogate stands for itself.
                putBmp(unit);
            }
        }
    }

    // Counts the whole characters of bytes and returns how many bytes they
    // took: a sequence cut off at the end is left for the next block. -1 when
    // the bytes are not UTF-8 (by the rules of Qt's strict decoder).
    qsizetype putUtf8(const uchar *bytes, qsizetype size)
    {
        const uchar *p = bytes;
        const uchar *const end = bytes + size;
        while (p < end) {
            if (*p < 0x80) {
                putAscii(*p);
                ++p;
                continue;
            }
            const TextRules::Utf8Char c = TextRules::decodeUtf8(p, end);
            if (c.length == 0)
                return -1;
            if (c.length < 0)
                break;
            if (c.length == 4)
                putPair();
            else
                putBmp(char16_t(c.codePoint));
            p += c.length;
        }
        return p - bytes;
    }

    DocumentStats stats() const
    {
        DocumentStats stats;
        if (m_units == 0)
            return stats;
        stats.charCount = int(m_units);
        stats.charCountNoSpaces = int(m_noSpaces);
        stats.chineseChars = int(m_chinese);
        stats.englishChars = int(m_english);
        stats.digitChars = int(m_digits);
        stats.punctuationChars = int(m_punctuation);
        stats.lineCount = int(m_lines + 1);
        stats.longestLine = int(std::max(m_longestLine, m_units - m_lineStart));
        // Every unit but the line feeds belongs to one line.
        stats.averageLineLength = double(m_units - m_lines) / double(m_lines + 1);
        const qint64 words = m_englishWords + (m_wordState != outside ? 1 : 0);
        stats.wordCount = int(words + m_chinese);
        stats.paragraphCount = int(m_paragraphs + (m_partHasContent ? 1 : 0));
        stats.sentenceCount = int(std::max<qint64>(m_sentenceEnds, 1));
        stats.readingTimeMinutes = double(m_chinese) / 400.0 + double(words) / 200.0;
        return stats;
    }

    // Whether a character a plain text editor gives back changed was seen.
    bool editorChanges() const { return m_editorChanges; }

    QList<WordFrequency> frequency(qsizetype limit)
    {
        endWord();
        return m_counter.top(limit);
    }

private:
    enum WordState : unsigned char {
        outside,
        firstRun,   // letters
        apostrophe, // letters, then an apostrophe that may join a second run
        secondRun,  // letters, apostrophe, letters
    };

    void putAscii(uchar unit)
    {
        const unsigned char kind = m_kinds[unit];
        m_english += kind & letterKind ? 1 : 0;
        m_digits += kind & digitKind ? 1 : 0;
        m_punctuation += kind & punctuationKind ? 1 : 0;
        m_noSpaces += kind & spaceKind ? 0 : 1;
        m_editorChanges = m_editorChanges || unit == '\r';
        if (unit == '\n') {
            m_longestLine = std::max(m_longestLine, m_units - m_lineStart);
            m_lineStart = m_units + 1;
            ++m_lines;
            ++m_runBreaks;
        } else if (!(kind & spaceKind)) {
            putContent(true);
        }
        const bool end = kind & sentenceEndKind;
        m_sentenceEnds += end && !m_inSentenceEnd ? 1 : 0;
        m_inSentenceEnd = end;
        if (kind & letterKind)
            putLetter(unit);
        else if (m_wordState != outside)
            putNonLetter(unit == '\'');
        ++m_units;
    }

    void putBmp(char16_t unit)
    {
        const bool space = isWhitespace(unit);
        m_noSpaces += space ? 0 : 1;
        m_editorChanges = m_editorChanges
                          || (space ? unit == 0xA0 || unit == 0x2028 || unit == 0x2029 : (unit | 1) == 0xFDD1);
        if (unit >= 0x4E00 && unit <= 0x9FFF) {
            ++m_chinese;
            if (m_frequency && unit <= 0x9FA5)
                m_counter.addChinese(unit);
        } else if (isCountedPunctuation(unit)) {
            ++m_punctuation;
        }
        const bool end = isSentenceEnd(unit);
        m_sentenceEnds += end && !m_inSentenceEnd ? 1 : 0;
        m_inSentenceEnd = end;
        if (!space)
            putContent(unit != 0x85); // U+0085 ends a run of white space but is trimmed like it
        if (m_wordState != outside)
            putNonLetter(false);
        ++m_units;
    }

    // A character outside the Basic Multilingual Plane: two units, no class.
    void putPair()
    {
        m_noSpaces += 2;
        m_inSentenceEnd = false;
        putContent(true);
        if (m_wordState != outside)
            putNonLetter(false);
        m_units += 2;
    }

    // Paragraphs are cut where a run of white space holds two line feeds or more.
    void putContent(bool visible)
    {
        if (m_runBreaks >= 2) {
            m_paragraphs += m_partHasContent ? 1 : 0;
            m_partHasContent = false;
        }
        m_runBreaks = 0;
        m_partHasContent = m_partHasContent || visible;
    }

    // English words: a run of ASCII letters, optionally an apostrophe and a further run.
    void putLetter(uchar letter)
    {
        switch (m_wordState) {
        case outside:
            m_wordState = firstRun;
            m_word.clear();
            m_wordHash = 0xcbf29ce484222325ULL;
            break;
        case apostrophe:
            m_wordState = secondRun;
            addToWord('\'');
            break;
        default:
            break;
        }
        addToWord(letter >= 'A' && letter <= 'Z' ? uchar(letter + 32) : letter);
    }

    void putNonLetter(bool isApostrophe)
    {
        if (m_wordState == firstRun && isApostrophe) {
            m_wordState = apostrophe;
            return;
        }
        endWord();
    }

    void endWord()
    {
        if (m_wordState == outside)
            return;
        m_wordState = outside;
        ++m_englishWords;
        if (m_frequency && m_word.size() >= 2)
            m_counter.addWord(m_word, m_wordHash);
    }

    void addToWord(uchar c)
    {
        if (!m_frequency)
            return;
        m_word.push_back(char(c));
        m_wordHash = (m_wordHash ^ c) * 0x100000001b3ULL;
    }

    const bool m_frequency;
    const std::array<unsigned char, 128> &m_kinds = asciiKinds();
    qint64 m_units = 0;
    qint64 m_noSpaces = 0;
    qint64 m_chinese = 0;
    qint64 m_english = 0;
    qint64 m_digits = 0;
    qint64 m_punctuation = 0;
    qint64 m_lines = 0; // line feeds seen
    qint64 m_lineStart = 0;
    qint64 m_longestLine = 0;
    qint64 m_sentenceEnds = 0;
    bool m_inSentenceEnd = false;
    qint64 m_paragraphs = 0;
    bool m_partHasContent = false;
    int m_runBreaks = 0; // line feeds in the current run of white space
    bool m_editorChanges = false;
    WordState m_wordState = outside;
    qint64 m_englishWords = 0; // finished words
    std::string m_word;
    quint64 m_wordHash = 0;
    FrequencyCounter m_counter;
};

} // namespace

const DocumentStatsService &DocumentStatsService::instance()
{
    static const DocumentStatsService service;
    return service;
}

QCoro::Task<DocumentAnalysis> DocumentStatsService::count(DocumentStatsRequest request) const
{
    auto work = runInBackground(
        [request = std::move(request)] { return request.path ? analyzeFile(*request.path) : analyze(request.text); });
    DocumentAnalysis analysis = co_await work;
    co_return analysis;
}

DocumentStats DocumentStatsService::analyzeText(const QString &text)
{
    TextCounter counter(false);
    counter.putUtf16(text);
    return counter.stats();
}

QList<WordFrequency> DocumentStatsService::getWordFrequency(const QString &text)
{
    TextCounter counter(true);
    counter.putUtf16(text);
    return counter.frequency(15);
}

DocumentAnalysis DocumentStatsService::analyze(const QString &text)
{
    TextCounter counter(true);
    counter.putUtf16(text);
    return {counter.stats(), counter.frequency(15), !counter.editorChanges()};
}

DocumentAnalysis DocumentStatsService::analyzeFile(const QString &path)
{
    // Streamed, so only a folder or an undecodable name is refused.
    FileReadBudget::check(path, std::numeric_limits<qint64>::max());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    constexpr qsizetype blockBytes = 1024 * 1024;
    QByteArray block(blockBytes + 4, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<uchar *>(block.data());
    TextCounter counter(true);
    qsizetype carried = 0;
    bool first = true;
    for (;;) {
        const qint64 got = file.read(block.data() + carried, blockBytes);
        if (got < 0)
            throw FileSystemError(file.errorString(), path);
        if (got == 0) {
            // A sequence cut off at the end of the file.
            if (carried > 0)
                throw NotUtf8Error(path);
            break;
        }
        const qsizetype filled = carried + qsizetype(got);
        qsizetype start = 0;
        // The reader drops a byte-order mark at the start of the file.
        if (first && filled >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            start = 3;
        first = false;
        const qsizetype used = counter.putUtf8(bytes + start, filled - start);
        if (used < 0)
            throw NotUtf8Error(path);
        carried = filled - start - used;
        std::memmove(bytes, bytes + start + used, size_t(carried));
    }
    return {counter.stats(), counter.frequency(15), !counter.editorChanges()};
}
