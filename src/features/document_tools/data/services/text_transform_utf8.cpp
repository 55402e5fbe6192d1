#include "features/document_tools/data/services/text_transform_service.h"

#include "features/document_tools/data/services/text_rules.h"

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

// Eight ASCII bytes at once with the letters from first to first + 25 flipped
// in case: no byte is above 0x7F, so the sums never carry into the next byte.
quint64 flipAsciiCase(quint64 bytes, uchar first)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 fromFirst = bytes + ones * (0x80 - first);
    const quint64 pastLast = bytes + ones * (0x80 - first - 26);
    return bytes ^ (((fromFirst & ~pastLast) & (ones * 0x80)) >> 2);
}

bool hasOnlyAscii(quint64 bytes)
{
    return (bytes & 0x8080808080808080ULL) == 0;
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
        , entries(0x10000, 0)
    {
    }

    static constexpr quint32 unchanged = 0xFFFFFFFF;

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

} // namespace

Utf8Pass Utf8CharacterTransform::mapCase(const uchar *p, const uchar *const end, char *o)
{
    CaseTable &table = *m_cases;
    const uchar first = table.upper ? 'a' : 'A';
    // Held in locals: the writes through o could alias the table's members.
    quint32 *const entries = table.entries.data();
    const char *mapped = table.mapped.constData();
    while (p < end) {
        if (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (hasOnlyAscii(eight)) {
                eight = flipAsciiCase(eight, first);
                std::memcpy(o, &eight, 8);
                p += 8;
                o += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            *o++ = char(unsigned(*p - first) < 26u ? *p ^ 0x20 : *p);
            ++p;
            continue;
        }
        // U+4000 to U+9FFF, leads E4 to E9, are ideographs and symbols without
        // case; only their bytes are checked (the test of every character
        // holds this to QString's mapping).
        if (*p >= 0xE4 && *p <= 0xE9 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            o = copyCharacter(p, 3, o);
            p += 3;
            continue;
        }
        const TextRules::Utf8Char c = TextRules::decodeUtf8(p, end);
        if (c.length == 0)
            return {p, o, true};
        if (c.length < 0)
            break;
        if (c.length == 4) {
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
    return {p, o, false};
}

// Runs shrink as they come; white space and U+0085 at the start are dropped,
// those at the end held back until a later character shows they are not the
// end. heldFrom marks where in the output the white space that may end the
// text begins.
Utf8Pass Utf8CharacterTransform::trim(const uchar *p, const uchar *const end, char *o, char *heldFrom)
{
    // Held in locals: the writes through o could alias the members.
    const bool collapse = m_kind == collapseWhitespace;
    char32_t previous = m_previous;
    bool started = m_started;
    Utf8Pass pass{p, o, false, heldFrom};
    constexpr quint64 ones = 0x0101010101010101ULL;
    while (p < end) {
        // Eight ASCII bytes without white space or other control characters
        // (every byte above 0x20) are copied as they are.
        if (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (hasOnlyAscii(eight) && ((eight - ones * 0x21) & ~eight & (ones * 0x80)) == 0) {
                std::memcpy(o, &eight, 8);
                p += 8;
                o += 8;
                previous = char32_t(eight >> 56);
                if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
                    previous = char32_t(eight & 0xFF);
                started = true;
                heldFrom = nullptr;
                continue;
            }
        }
        const TextRules::Utf8Char c = TextRules::decodeUtf8(p, end);
        if (c.length == 0) {
            pass = {p, o, true, heldFrom};
            break;
        }
        if (c.length < 0)
            break;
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
        if (!write)
            continue;
        const bool trimmedAway = written == 0x85 || isWhitespaceCodePoint(written);
        if (trimmedAway && !started)
            continue;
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
    if (!pass.malformed)
        pass = {p, o, false, heldFrom};
    m_previous = previous;
    m_started = started;
    return pass;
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
    const auto never = [](char32_t) { return false; };
    switch (m_kind) {
    case upperCase:
    case lowerCase:
        pass = mapCase(begin, end, o);
        break;
    case trimSpaces:
    case collapseWhitespace: {
        // White space held back from the block before goes first, still held.
        out.resize(out.size() + m_held.size());
        o = std::copy(m_held.cbegin(), m_held.cend(), out.data() + before);
        pass = trim(begin, end, o, m_held.isEmpty() ? nullptr : out.data() + before);
        m_held = pass.heldFrom ? QByteArray(pass.heldFrom, pass.o - pass.heldFrom) : QByteArray();
        if (pass.heldFrom)
            pass.o = pass.heldFrom;
        break;
    }
    case removeNumbers:
        pass = filterUtf8(begin, end, o, [](uchar b) { return b < '0' || b > '9'; }, [](char32_t) { return true; });
        break;
    case keepOnlyNumbers:
        pass = filterUtf8(begin, end, o, [](uchar b) { return b >= '0' && b <= '9'; }, never);
        break;
    case keepOnlyLetters:
        pass = filterUtf8(begin, end, o, [](uchar b) { return isAsciiLetter(b); }, never);
        break;
    case removeAllWhitespace:
        pass = filterUtf8(begin, end, o, [](uchar b) { return !isWhitespaceCodePoint(b); },
                          [](char32_t c) { return !isWhitespaceCodePoint(c); });
        break;
    }
    out.truncate(pass.o - out.constData());
    return pass.malformed ? -1 : qsizetype(pass.p - begin);
}

void Utf8CharacterTransform::finish(QByteArray &)
{
    // Trailing white space held back is trimmed.
    m_held.clear();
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
            at += (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? qCountTrailingZeroBits(x ^ y) : qCountLeadingZeroBits(x ^ y)) / 8;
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
    if (!utf8.isValidUtf8())
        return std::nullopt;
    std::vector<QByteArrayView> lines = utf8Lines(utf8);
    std::sort(lines.begin(), lines.end(), utf16Less);
    return joinUtf8Lines(lines, utf8.size());
}

std::optional<QByteArray> TextTransformService::sortLinesDescUtf8(QByteArrayView utf8) const
{
    if (!utf8.isValidUtf8())
        return std::nullopt;
    std::vector<QByteArrayView> lines = utf8Lines(utf8);
    std::sort(lines.begin(), lines.end(), [](QByteArrayView a, QByteArrayView b) { return utf16Less(b, a); });
    return joinUtf8Lines(lines, utf8.size());
}

std::optional<QByteArray> TextTransformService::addLineNumbersUtf8(QByteArrayView utf8) const
{
    if (!utf8.isValidUtf8())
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
    if (!utf8.isValidUtf8())
        return std::nullopt;
    std::vector<QByteArrayView> lines = utf8Lines(utf8);
    std::reverse(lines.begin(), lines.end());
    return joinUtf8Lines(lines, utf8.size());
}
