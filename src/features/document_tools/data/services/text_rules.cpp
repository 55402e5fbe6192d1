#include "features/document_tools/data/services/text_rules.h"

namespace TextRules {

bool isWhitespace(char16_t unit)
{
    if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0xA0)
        return true;
    if (unit < 0x1680)
        return false;
    return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029
        || unit == 0x202F || unit == 0x205F || unit == 0x3000 || unit == 0xFEFF;
}

static bool isTrimmed(char16_t unit)
{
    return unit == 0x85 || isWhitespace(unit);
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start).unicode()))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!isTrimmed(c.unicode()))
            return false;
    }
    return true;
}

} // namespace TextRules
