#pragma once

#include <QtCore/QString>

// Character classes shared by the text tools. The white space set is the one of
// ECMAScript's \s (it has U+FEFF, not U+0085), which the tools' rules are written in.
namespace TextRules {

bool isWhitespace(char16_t unit);
// Trimming also drops U+0085.
QString trimmed(const QString &text);
bool isBlank(QStringView text);
inline bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
inline bool isAsciiLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }
inline bool isCjkBasic(char16_t unit) { return unit >= 0x4E00 && unit <= 0x9FA5; }

} // namespace TextRules
