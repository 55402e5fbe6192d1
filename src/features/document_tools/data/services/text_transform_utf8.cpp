// The transforms on UTF-8 bytes, for runOnFile (text_transform_files.cpp).
// The eight character-by-character transforms and the stripping of HTML tags
// (an open tag's bytes held until its ">") and of blank lines (a line's
// leading white space held) stream through Utf8CharacterTransform; sorting,
// reversing and numbering lines work on the mapped file and keep UTF-16
// order (utf16Less). All but removing white space check a block first
// (isWholeUtf8, 32 bytes at a time); the number and letter filters then keep
// or drop bytes (filterBytes). Case mapping and trimming go 32 bytes at a time
// through runs without a character that may change case (mapAsciiCaseRun) or
// be white space (copyRunWithoutWhitespace), one character at a time
// otherwise. Those three are built twice (ORVANE_AVX2_CLONES: AVX2 and plain
// x86-64).
// Case mapping on bytes holds only because each character maps on its own
// and the lead bytes a run passes belong to characters without case (the
// test utf8CaseOfEveryCharacter guards both): add no mapping that depends on
// context.

#include "features/document_tools/data/services/text_transform_service.h"

#include "features/document_tools/data/services/text_rules.h"

#include "base/cpu_clones.h"

#include <QtCore/QSysInfo>

#include <algorithm>
#include <cstring>
#include <vector>

using TextRules::isAsciiLetter;
using TextRules::isWhitespace;

namespace {

// The white space of the rules; only characters of the Basic Multilingual Plane are.
Q_ALWAYS_INLINE bool isWhitespaceCodePoint(char32_t codePoint)
{
    return codePoint < 0x10000 && isWhitespace(char16_t(codePoint));
}

// 32 bytes at a time, in the widest registers the processor has. Lanes go
// to and from helpers by reference: by value they would change the calling
// convention between the two builds of a function.
using Utf8Lanes = uchar __attribute__((vector_size(32)));

Q_ALWAYS_INLINE void loadLanes(Utf8Lanes &lanes, const uchar *from)
{
    std::memcpy(&lanes, from, sizeof lanes);
}

// Whether any lane is set, and the first set lane (of lanes all 0 or 0xFF).
Q_ALWAYS_INLINE bool anyLane(const Utf8Lanes &lanes)
{
    quint64 words[4];
    std::memcpy(words, &lanes, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

Q_ALWAYS_INLINE int firstLane(const Utf8Lanes &lanes)
{
    quint64 words[4];
    std::memcpy(words, &lanes, sizeof words);
    for (int i = 0; i < 4; ++i) {
        if (words[i] != 0) {
            const int bit = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? qCountTrailingZeroBits(words[i])
                                                                          : qCountLeadingZeroBits(words[i]);
            return i * 8 + bit / 8;
        }
    }
    return 32;
}

// Sets the lanes of the 32 bytes from p that break UTF-8, given the three
// bytes before p: a continuation byte where none is due or the reverse, a
// byte that never starts a character, and the second bytes of overlong
// forms, surrogates and code points past U+10FFFF.
Q_ALWAYS_INLINE void addUtf8Faults(Utf8Lanes &faults, const uchar *p)
{
    Utf8Lanes bytes;
    Utf8Lanes before1;
    Utf8Lanes before2;
    Utf8Lanes before3;
    loadLanes(bytes, p);
    loadLanes(before1, p - 1);
    loadLanes(before2, p - 2);
    loadLanes(before3, p - 3);
    const auto continuation = Utf8Lanes((bytes & 0xC0) == 0x80);
    const auto due = Utf8Lanes((before1 >= 0xC0) | (before2 >= 0xE0) | (before3 >= 0xF0));
    faults |= Utf8Lanes(continuation != due);
    faults |= Utf8Lanes((bytes >= 0xF5) | ((bytes & 0xFE) == 0xC0));
    faults |= Utf8Lanes(((before1 == 0xE0) & (bytes < 0xA0)) | ((before1 == 0xED) & (bytes >= 0xA0)));
    faults |= Utf8Lanes(((before1 == 0xF0) & (bytes < 0x90)) | ((before1 == 0xF4) & (bytes >= 0x90)));
}

// Whether the bytes are UTF-8 by the rules of Qt's strict decoder, ending
// with a whole character.
ORVANE_AVX2_CLONES bool isWholeUtf8(const uchar *bytes, qsizetype size)
{
    // The first 32 bytes and the rest after the last 32 through a copy with
    // zeros around: no continuation is due before the text, and the zeros
    // after it end any character cut off.
    uchar padded[3 + 32] = {};
    const qsizetype head = std::min<qsizetype>(size, 32);
    std::memcpy(padded + 3, bytes, size_t(head));
    Utf8Lanes faults{};
    addUtf8Faults(faults, padded + 3);
    if (size < 32)
        return !anyLane(faults);
    qsizetype at = 32;
    for (; at + 32 <= size; at += 32)
        addUtf8Faults(faults, bytes + at);
    std::memset(padded, 0, sizeof padded);
    std::memcpy(padded, bytes + at - 3, size_t(size - at + 3));
    addUtf8Faults(faults, padded + 3);
    return !anyLane(faults);
}

// Where a block's whole characters end: a sequence cut off at the end is left
// out (one of bytes that are not UTF-8 is not).
qsizetype wholeCharactersEnd(const uchar *bytes, qsizetype size)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(size, 4); ++back) {
        const uchar b = bytes[size - back];
        if ((b & 0xC0) == 0x80)
            continue;
        const int length = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        return length > back ? size - back : size;
    }
    return size;
}

// Where a run of 32 bytes at a time stopped, in the input and the output.
struct Utf8Run
{
    const uchar *p;
    char *o;
};

// Case-maps whole UTF-8 32 bytes at a time while no character in them may
// change case but ASCII letters (first to first + 25 flipped): up to the
// first that may, or to fewer than 32 bytes before end. The lead bytes of
// characters without case are passed: U+05C0 to U+0FFF, U+3000 to U+9FFF,
// U+B000 to U+EFFF and from U+40000 (the test of every character holds this
// to QString's mapping).
ORVANE_AVX2_CLONES Utf8Run mapAsciiCaseRun(const uchar *p, const uchar *const end, char *o, uchar first)
{
    while (end - p >= 32) {
        Utf8Lanes bytes;
        loadLanes(bytes, p);
        const auto letters = Utf8Lanes(Utf8Lanes(bytes - first) < 26);
        const Utf8Lanes mapped = bytes ^ (letters & 0x20);
        std::memcpy(o, &mapped, sizeof mapped);
        const auto cased = Utf8Lanes((Utf8Lanes(bytes - 0xC2) < 0x15) | (bytes == 0xE1) | (bytes == 0xE2)
                                     | (bytes == 0xEA) | (bytes == 0xEF) | (bytes == 0xF0));
        if (anyLane(cased)) {
            const int upTo = firstLane(cased);
            return {p + upTo, o + upTo};
        }
        p += 32;
        o += 32;
    }
    return {p, o};
}

// Copies whole UTF-8 32 bytes at a time while none of them is white space
// (of the rules, or U+0085) or another control character, but for single
// spaces before a character that cannot be white space: up to the first that
// may be, or to 32 bytes or fewer before end. Trimming and collapsing keep
// such a space as it is, for what comes before it in a run is a kept
// character that is not white space (p must not start with a space). A lead
// byte with the byte after it tells the white space of more than one byte.
ORVANE_AVX2_CLONES Utf8Run copyRunWithoutWhitespace(const uchar *p, const uchar *const end, char *o)
{
    while (end - p > 32) {
        Utf8Lanes bytes;
        Utf8Lanes next;
        loadLanes(bytes, p);
        loadLanes(next, p + 1);
        std::memcpy(o, &bytes, sizeof bytes);
        auto spaces = Utf8Lanes((bytes < 0x20) | ((bytes == 0xC2) & ((next == 0x85) | (next == 0xA0)))
                                | ((bytes == 0xE1) & (next == 0x9A)) | ((bytes == 0xE2) & ((next & 0xFE) == 0x80))
                                | ((bytes == 0xE3) & (next == 0x80)) | ((bytes == 0xEF) & (next == 0xBB)));
        spaces |= Utf8Lanes(
            (bytes == 0x20)
            & ((next <= 0x20) | (next == 0xC2) | (next == 0xE1) | (next == 0xE2) | (next == 0xE3) | (next == 0xEF)));
        if (anyLane(spaces)) {
            const int upTo = firstLane(spaces);
            return {p + upTo, o + upTo};
        }
        p += 32;
        o += 32;
    }
    return {p, o};
}

// A character of valid UTF-8 from its lead byte.
Q_ALWAYS_INLINE TextRules::Utf8Char decodeValidUtf8(const uchar *p)
{
    const uchar lead = *p;
    if (lead < 0xE0)
        return {char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F), 2};
    if (lead < 0xF0)
        return {char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F), 3};
    return {char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F), 4};
}

} // namespace

// Utf8CharacterTransform runs a file a block at a time; the service's byte
// forms below run it over a whole text.

// QString's full case mapping of one code point in UTF-8, learned once per
// distinct character: QString maps each character on its own, without context.
struct Utf8CharacterTransform::CaseTable
{
    explicit CaseTable(bool toUpper)
        : upper(toUpper)
        , entries(tabled, 0)
    {
    }

    static constexpr quint32 unchanged = 0xFFFFFFFF;
    // Up to the end of the first supplementary plane, with all its letters
    // (Deseret, Osage, Adlam and the like); beyond it each time.
    static constexpr char32_t tabled = 0x20000;

    QByteArray mappedText(char32_t codePoint) const
    {
        // Not fromUcs4 or fromUtf16, which drop a byte-order mark.
        const char16_t units[] = {QChar::requiresSurrogates(codePoint) ? QChar::highSurrogate(codePoint)
                                                                       : char16_t(codePoint),
                                  QChar::lowSurrogate(codePoint)};
        const QString alone(reinterpret_cast<const QChar *>(units), QChar::requiresSurrogates(codePoint) ? 2 : 1);
        return (upper ? alone.toUpper() : alone.toLower()).toUtf8();
    }

    // 0 means not yet known; otherwise unchanged, or the offset and length of the mapped bytes.
    quint32 learn(char32_t codePoint, QByteArrayView bytes)
    {
        const QByteArray text = mappedText(codePoint);
        if (text == bytes)
            return unchanged;
        const auto entry = quint32(mapped.size() << 4) | quint32(text.size());
        mapped += text;
        return entry;
    }

    const bool upper;
    std::vector<quint32> entries;
    QByteArray mapped;
};

Utf8CharacterTransform::Utf8CharacterTransform(Kind kind)
    : m_kind(kind)
{
    if (kind == upperCase || kind == lowerCase)
        m_cases = std::make_unique<CaseTable>(kind == upperCase);
}

Utf8CharacterTransform::~Utf8CharacterTransform() = default;

// Where a pass over one block stopped: p at the first byte not used, o past
// the last byte written.
struct Utf8Pass
{
    const uchar *p;
    char *o;
    bool malformed;
    char *heldFrom = nullptr; // trimming: where white space that may end the text begins
};

namespace {

// Copies one character of two to four bytes with a fixed-size copy each.
char *copyCharacter(const uchar *from, int length, char *to)
{
    switch (length) {
    case 2:
        std::memcpy(to, from, 2);
        return to + 2;
    case 3:
        std::memcpy(to, from, 3);
        return to + 3;
    default:
        std::memcpy(to, from, 4);
        return to + 4;
    }
}

// Each character kept or dropped. Pointers are passed by value so they stay
// in registers.
template <typename KeepAscii, typename KeepOther>
Utf8Pass filterUtf8(const uchar *p, const uchar *const end, char *o, KeepAscii keepAscii, KeepOther keepOther)
{
    while (p < end) {
        if (*p < 0x80) {
            *o = char(*p);
            o += keepAscii(*p) ? 1 : 0;
            ++p;
            continue;
        }
        const TextRules::Utf8Char c = TextRules::decodeUtf8(p, end);
        if (c.length == 0)
            return {p, o, true};
        if (c.length < 0)
            break;
        if (keepOther(c.codePoint))
            o = copyCharacter(p, c.length, o);
        p += c.length;
    }
    return {p, o, false};
}

// Each byte kept or dropped, without a branch.
template <typename Keep>
Utf8Pass filterBytes(const uchar *p, const uchar *const end, char *o, Keep keep)
{
    for (; p < end; ++p) {
        *o = char(*p);
        o += keep(*p) ? 1 : 0;
    }
    return {p, o, false};
}

} // namespace

// Whole characters of valid UTF-8: runs without a character that may change
// case but ASCII letters go 32 bytes at a time, the others one by one.
Utf8Pass Utf8CharacterTransform::mapCase(const uchar *p, const uchar *const end, char *o)
{
    CaseTable &table = *m_cases;
    const uchar first = table.upper ? 'a' : 'A';
    // Held in locals: the writes through o could alias the table's members.
    quint32 *const entries = table.entries.data();
    const char *mapped = table.mapped.constData();
    const auto isCasedLead = [](uchar b) {
        return uchar(b - 0xC2) < 0x15 || b == 0xE1 || b == 0xE2 || b == 0xEA || b == 0xEF || b == 0xF0;
    };
    while (p < end) {
        const Utf8Run run = mapAsciiCaseRun(p, end, o, first);
        p = run.p;
        o = run.o;
        // Characters that may change case next to each other, or the last
        // bytes, before the next run.
        while (p < end) {
            // A run may end inside a character without case: its other bytes go as they are.
            if (*p < 0xC0) {
                *o++ = char(unsigned(*p - first) < 26u ? *p ^ 0x20 : *p);
                ++p;
            } else {
                const TextRules::Utf8Char c = decodeValidUtf8(p);
                if (c.codePoint >= CaseTable::tabled) {
                    const QByteArray text = table.mappedText(c.codePoint);
                    o = std::copy(text.cbegin(), text.cend(), o);
                } else {
                    quint32 entry = entries[c.codePoint];
                    if (entry == 0) {
                        entry = table.learn(c.codePoint, QByteArrayView(p, c.length));
                        entries[c.codePoint] = entry;
                        mapped = table.mapped.constData();
                    }
                    if (entry == CaseTable::unchanged)
                        o = copyCharacter(p, c.length, o);
                    else
                        o = std::copy_n(mapped + (entry >> 4), entry & 15, o);
                }
                p += c.length;
            }
            if (end - p >= 32 && !isCasedLead(*p))
                break;
        }
    }
    return {p, o, false};
}

// Runs shrink as they come; white space and U+0085 at the start are dropped,
// those at the end held back until a later character shows they are not the
// end. heldFrom marks where in the output the white space that may end the
// text begins. Whole characters of valid UTF-8.
Utf8Pass Utf8CharacterTransform::trim(const uchar *p, const uchar *const end, char *o, char *heldFrom)
{
    // Held in locals: the writes through o could alias the members.
    const bool collapse = m_kind == collapseWhitespace;
    char32_t previous = m_previous;
    bool started = m_started;
    while (p < end) {
        // Characters one by one while they are white space or control
        // characters, or the last bytes, before the next run.
        while (p < end) {
            if ((*p & 0xC0) == 0x80) {
                // The rest of a character a run passed.
                *o++ = char(*p++);
                continue;
            }
            const TextRules::Utf8Char c = *p < 0x80 ? TextRules::Utf8Char{*p, 1} : decodeValidUtf8(p);
            char32_t written = c.codePoint;
            bool write = true;
            if (!collapse) {
                write = c.codePoint != u' ' || previous != u' ';
                previous = c.codePoint;
            } else {
                const bool whitespace = isWhitespaceCodePoint(c.codePoint);
                // A run of white space is one space.
                if (whitespace) {
                    write = previous != u' ';
                    written = u' ';
                }
                previous = whitespace ? u' ' : c.codePoint;
            }
            const uchar *from = p;
            p += c.length;
            if (write) {
                const bool trimmedAway = written == 0x85 || isWhitespaceCodePoint(written);
                if (!trimmedAway || started) {
                    if (trimmedAway && !heldFrom)
                        heldFrom = o;
                    else if (!trimmedAway)
                        heldFrom = nullptr;
                    started = true;
                    if (written != c.codePoint || c.length == 1)
                        *o++ = char(written);
                    else
                        o = copyCharacter(from, c.length, o);
                }
            }
            if (end - p > 32 && *p > 0x20)
                break;
        }
        if (p == end)
            break;
        const Utf8Run run = copyRunWithoutWhitespace(p, end, o);
        if (run.p != p) {
            p = run.p;
            o = run.o;
            // The run ends with a kept character or a space before one, so
            // nothing held back ends the text; previous is a space or not.
            previous = char32_t(p[-1]);
            started = true;
            heldFrom = nullptr;
        }
    }
    m_previous = previous;
    m_started = started;
    return {p, o, false, heldFrom};
}

qsizetype Utf8CharacterTransform::put(QByteArrayView bytes, QByteArray &out)
{
    const qsizetype before = out.size();
    // No character's mapping is longer than three times its bytes (ΐ: two bytes, six mapped).
    out.resize(before + 3 * bytes.size());
    const auto *begin = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = begin + bytes.size();
    char *o = out.data() + before;
    Utf8Pass pass{};
    qsizetype whole = bytes.size();
    switch (m_kind) {
    case upperCase:
    case lowerCase:
    case trimSpaces:
    case collapseWhitespace:
    case stripHtmlTags:
    case trimEmptyLines:
    case removeNumbers:
    case keepOnlyNumbers:
    case keepOnlyLetters:
        // Checked first, then transformed without checks.
        whole = wholeCharactersEnd(begin, bytes.size());
        if (!isWholeUtf8(begin, whole)
            || (whole < bytes.size() && TextRules::decodeUtf8(begin + whole, end).length == 0)) {
            out.truncate(before);
            return -1;
        }
        break;
    default:
        break;
    }
    switch (m_kind) {
    case upperCase:
    case lowerCase:
        pass = mapCase(begin, begin + whole, o);
        break;
    case trimSpaces:
    case collapseWhitespace: {
        // White space held back from the block before goes first, still held.
        out.resize(out.size() + m_held.size());
        o = std::copy(m_held.cbegin(), m_held.cend(), out.data() + before);
        pass = trim(begin, begin + whole, o, m_held.isEmpty() ? nullptr : out.data() + before);
        m_held = pass.heldFrom ? QByteArray(pass.heldFrom, pass.o - pass.heldFrom) : QByteArray();
        if (pass.heldFrom)
            pass.o = pass.heldFrom;
        break;
    }
    case stripHtmlTags:
        pass = stripTags(begin, begin + whole, o);
        break;
    case trimEmptyLines:
        // The white space held from blocks before may be written with this one.
        out.resize(out.size() + m_held.size() + 1);
        o = out.data() + before;
        pass = dropBlankLines(begin, begin + whole, o);
        break;
    // On checked bytes these keep or drop ASCII only, with all other
    // characters or none: byte by byte, no character decoded.
    case removeNumbers:
        pass = filterBytes(begin, begin + whole, o, [](uchar b) { return b < '0' || b > '9'; });
        break;
    case keepOnlyNumbers:
        pass = filterBytes(begin, begin + whole, o, [](uchar b) { return b >= '0' && b <= '9'; });
        break;
    case keepOnlyLetters:
        pass = filterBytes(begin, begin + whole, o, [](uchar b) { return isAsciiLetter(b); });
        break;
    case removeAllWhitespace:
        pass = filterUtf8(
            begin, end, o, [](uchar b) { return !isWhitespaceCodePoint(b); },
            [](char32_t c) { return !isWhitespaceCodePoint(c); });
        break;
    }
    out.truncate(pass.o - out.constData());
    return pass.malformed ? -1 : qsizetype(pass.p - begin);
}

void Utf8CharacterTransform::finish(QByteArray &out)
{
    // A tag never closed stays; trailing white space held back is trimmed.
    if (m_inTag)
        out.append(m_held);
    m_held.clear();
    m_inTag = false;
}

// A line of nothing but white space (U+0085 too) is dropped with its line
// feed; the others are joined by line feeds, without one at the end. A line's
// leading white space is held until the line proves to hold more.
Utf8Pass Utf8CharacterTransform::dropBlankLines(const uchar *p, const uchar *const end, char *o)
{
    while (p < end) {
        if (m_lineKept) {
            const auto *feed = static_cast<const uchar *>(std::memchr(p, '\n', size_t(end - p)));
            const uchar *const lineEnd = feed ? feed : end;
            std::memcpy(o, p, size_t(lineEnd - p));
            o += lineEnd - p;
            p = lineEnd;
            if (feed) {
                m_lineKept = false;
                ++p;
            }
            continue;
        }
        if (*p == '\n') {
            m_held.clear();
            ++p;
            continue;
        }
        const TextRules::Utf8Char c = *p < 0x80 ? TextRules::Utf8Char{*p, 1} : decodeValidUtf8(p);
        if (c.codePoint == 0x85 || isWhitespaceCodePoint(c.codePoint)) {
            m_held.append(reinterpret_cast<const char *>(p), c.length);
            p += c.length;
            continue;
        }
        if (m_started)
            *o++ = '\n';
        o = std::copy(m_held.cbegin(), m_held.cend(), o);
        m_held.clear();
        m_started = true;
        m_lineKept = true;
    }
    return {p, o, false};
}

// A tag runs from "<" to the next ">", over lines and blocks; its bytes are
// held until it closes, since an unclosed one is kept.
Utf8Pass Utf8CharacterTransform::stripTags(const uchar *p, const uchar *const end, char *o)
{
    while (p < end) {
        const auto left = size_t(end - p);
        if (m_inTag) {
            const auto *close = static_cast<const uchar *>(std::memchr(p, '>', left));
            if (!close) {
                m_held.append(reinterpret_cast<const char *>(p), qsizetype(left));
                p = end;
                break;
            }
            m_held.clear();
            m_inTag = false;
            p = close + 1;
            continue;
        }
        const auto *open = static_cast<const uchar *>(std::memchr(p, '<', left));
        const uchar *const kept = open ? open : end;
        std::memcpy(o, p, size_t(kept - p));
        o += kept - p;
        if (!open) {
            p = end;
            break;
        }
        m_held = QByteArrayLiteral("<");
        m_inTag = true;
        p = open + 1;
    }
    return {p, o, false};
}

namespace {

std::optional<QByteArray> runWhole(Utf8CharacterTransform::Kind kind, QByteArrayView utf8)
{
    Utf8CharacterTransform transform(kind);
    QByteArray out;
    if (transform.put(utf8, out) != utf8.size())
        return std::nullopt;
    transform.finish(out);
    out.squeeze();
    return out;
}

} // namespace

std::optional<QByteArray> TextTransformService::toUpperCaseUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::upperCase, utf8);
}

std::optional<QByteArray> TextTransformService::toLowerCaseUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::lowerCase, utf8);
}

std::optional<QByteArray> TextTransformService::trimSpacesUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::trimSpaces, utf8);
}

std::optional<QByteArray> TextTransformService::collapseWhitespaceUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::collapseWhitespace, utf8);
}

std::optional<QByteArray> TextTransformService::removeAllWhitespaceUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::removeAllWhitespace, utf8);
}

std::optional<QByteArray> TextTransformService::removeNumbersUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::removeNumbers, utf8);
}

std::optional<QByteArray> TextTransformService::keepOnlyNumbersUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::keepOnlyNumbers, utf8);
}

std::optional<QByteArray> TextTransformService::keepOnlyLettersUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::keepOnlyLetters, utf8);
}

std::optional<QByteArray> TextTransformService::stripHtmlTagsUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::stripHtmlTags, utf8);
}

std::optional<QByteArray> TextTransformService::trimEmptyLinesUtf8(QByteArrayView utf8) const
{
    return runWhole(Utf8CharacterTransform::trimEmptyLines, utf8);
}

namespace {

// The lines of UTF-8 bytes, as views: split at every line feed.
std::vector<QByteArrayView> utf8Lines(QByteArrayView utf8)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = utf8.indexOf('\n', start);
        if (feed < 0)
            break;
        lines.push_back(utf8.sliced(start, feed - start));
        start = feed + 1;
    }
    lines.push_back(utf8.sliced(start));
    return lines;
}

QByteArray joinUtf8Lines(const std::vector<QByteArrayView> &lines, qsizetype size)
{
    QByteArray result(size, Qt::Uninitialized);
    char *out = result.data();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *out++ = '\n';
        std::memcpy(out, lines[i].data(), size_t(lines[i].size()));
        out += lines[i].size();
    }
    return result;
}

// The order of the UTF-16 code units of two valid UTF-8 texts. UTF-8 bytes
// sort like code points, which differs from UTF-16 only where a character
// past U+FFFF (a surrogate pair, from U+D800) meets one from U+E000 to U+FFFF.
bool utf16Less(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    // The first differing byte, eight bytes at a time.
    qsizetype at = 0;
    for (; at + 8 <= common; at += 8) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y) {
            at += (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? qCountTrailingZeroBits(x ^ y)
                                                                 : qCountLeadingZeroBits(x ^ y))
                  / 8;
            break;
        }
    }
    if (at + 8 > common) {
        while (at < common && a[at] == b[at])
            ++at;
    }
    if (at == common)
        return a.size() < b.size();
    const auto x = uchar(a[at]);
    const auto y = uchar(b[at]);
    if (x < 0x80 || y < 0x80)
        return x < y;
    qsizetype start = at;
    while ((uchar(a[start]) & 0xC0) == 0x80)
        --start;
    const auto *pa = reinterpret_cast<const uchar *>(a.data()) + start;
    const auto *pb = reinterpret_cast<const uchar *>(b.data()) + start;
    const char32_t ca = TextRules::decodeUtf8(pa, reinterpret_cast<const uchar *>(a.data()) + a.size()).codePoint;
    const char32_t cb = TextRules::decodeUtf8(pb, reinterpret_cast<const uchar *>(b.data()) + b.size()).codePoint;
    const auto firstUnit = [](char32_t c) { return c >= 0x10000 ? char32_t(QChar::highSurrogate(c)) : c; };
    if ((ca >= 0x10000) == (cb >= 0x10000))
        return ca < cb;
    return firstUnit(ca) < firstUnit(cb);
}

} // namespace

std::optional<QByteArray> TextTransformService::sortLinesAscUtf8(QByteArrayView utf8) const
{
    if (!isWholeUtf8(reinterpret_cast<const uchar *>(utf8.data()), utf8.size()))
        return std::nullopt;
    std::vector<QByteArrayView> lines = utf8Lines(utf8);
    std::sort(lines.begin(), lines.end(), utf16Less);
    return joinUtf8Lines(lines, utf8.size());
}

std::optional<QByteArray> TextTransformService::sortLinesDescUtf8(QByteArrayView utf8) const
{
    if (!isWholeUtf8(reinterpret_cast<const uchar *>(utf8.data()), utf8.size()))
        return std::nullopt;
    std::vector<QByteArrayView> lines = utf8Lines(utf8);
    std::sort(lines.begin(), lines.end(), [](QByteArrayView a, QByteArrayView b) { return utf16Less(b, a); });
    return joinUtf8Lines(lines, utf8.size());
}

std::optional<QByteArray> TextTransformService::addLineNumbersUtf8(QByteArrayView utf8) const
{
    if (!isWholeUtf8(reinterpret_cast<const uchar *>(utf8.data()), utf8.size()))
        return std::nullopt;
    const std::vector<QByteArrayView> lines = utf8Lines(utf8);
    QByteArray result(utf8.size() + qsizetype(lines.size()) * 24, Qt::Uninitialized);
    char *out = result.data();
    char digits[24];
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *out++ = '\n';
        int length = 0;
        for (size_t number = i + 1; number > 0; number /= 10)
            digits[length++] = char('0' + number % 10);
        while (length > 0)
            *out++ = digits[--length];
        *out++ = '.';
        *out++ = ' ';
        std::memcpy(out, lines[i].data(), size_t(lines[i].size()));
        out += lines[i].size();
    }
    result.truncate(out - result.constData());
    return result;
}

std::optional<QByteArray> TextTransformService::reverseLinesUtf8(QByteArrayView utf8) const
{
    QByteArray result;
    result.reserve(utf8.size());
    if (!reverseLinesUtf8(utf8, [&result](QByteArrayView piece) { result.append(piece); }))
        return std::nullopt;
    return result;
}

bool TextTransformService::reverseLinesUtf8(QByteArrayView utf8, const std::function<void(QByteArrayView)> &sink) const
{
    if (!isWholeUtf8(reinterpret_cast<const uchar *>(utf8.data()), utf8.size()))
        return false;
    constexpr qsizetype pieceBytes = 1024 * 1024;
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    qsizetype filled = 0;
    const auto put = [&](const char *from, qsizetype size) {
        if (filled + size > pieceBytes) {
            sink(QByteArrayView(piece.constData(), filled));
            filled = 0;
            if (size > pieceBytes) {
                sink(QByteArrayView(from, size));
                return;
            }
        }
        std::memcpy(piece.data() + filled, from, size_t(size));
        filled += size;
    };
    // From the end: each line feed found backwards ends the line before the
    // one after it.
    const char *const begin = utf8.data();
    const char *lineEnd = begin + utf8.size();
    for (;;) {
        const auto *feed = static_cast<const char *>(memrchr(begin, '\n', size_t(lineEnd - begin)));
        if (!feed) {
            put(begin, lineEnd - begin);
            break;
        }
        put(feed + 1, lineEnd - feed - 1);
        put("\n", 1);
        lineEnd = feed;
    }
    if (filled > 0)
        sink(QByteArrayView(piece.constData(), filled));
    return true;
}
