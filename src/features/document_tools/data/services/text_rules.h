#pragma once

#include <QtCore/QString>
#include <QtCore/qcompilerdetection.h>

#include <algorithm>
#include <cstddef>

// Character classes shared by the text tools. The white space set is the one of
// ECMAScript's \s (it has U+FEFF, not U+0085), which the tools' rules are written in.
namespace TextRules {

// Inline: the text tools ask it of every character.
Q_ALWAYS_INLINE bool isWhitespace(char16_t unit)
{
    if (unit < 0x1680)
        return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0xA0;
    if (unit > 0x3000)
        return unit == 0xFEFF;
    return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F
           || unit == 0x205F || unit == 0x3000;
}
// Trimming also drops U+0085.
QString trimmed(const QString &text);
bool isBlank(QStringView text);
inline bool isAsciiDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}
inline bool isAsciiLetter(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}
inline bool isCjkBasic(char16_t unit)
{
    return unit >= 0x4E00 && unit <= 0x9FA5;
}

// One character of UTF-8 bytes, by the rules of Qt's strict decoder (no
// overlong forms, surrogates or code points past U+10FFFF). length is 0 for
// bytes that are no UTF-8 and -1 for a sequence that the end cuts off.
struct Utf8Char
{
    char32_t codePoint = 0;
    int length = 0;
};
Q_ALWAYS_INLINE Utf8Char decodeUtf8(const unsigned char *bytes, const unsigned char *end)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1};
    // Most characters of Chinese text take three bytes: checked in one go.
    if ((lead & 0xF0) == 0xE0 && end - bytes >= 3 && (bytes[1] & 0xC0) == 0x80 && (bytes[2] & 0xC0) == 0x80) {
        const char32_t codePoint = char32_t(lead & 0x0F) << 12 | char32_t(bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
        if (codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF))
            return {codePoint, 3};
        return {};
    }
    const int length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0)
        return {};
    const int available = int(std::min<std::ptrdiff_t>(end - bytes, length));
    char32_t codePoint = lead & (0x7F >> length);
    for (int k = 1; k < available; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (bytes[k] & 0x3F);
    }
    if (available < length)
        return {0, -1};
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < least[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return {};
    return {codePoint, length};
}

} // namespace TextRules
