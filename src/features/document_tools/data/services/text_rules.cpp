#include "features/document_tools/data/services/text_rules.h"

namespace TextRules {

// Adds U+0085 to the shared white space set; trimmed and isBlank both test with it, so a text is
// blank exactly when trimming leaves nothing. Empty text counts as blank.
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
