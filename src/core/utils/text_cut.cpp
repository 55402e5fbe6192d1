/*
 * Cuts a text to a length in UTF-16 units, keeping surrogate pairs whole.
 */
#include "core/utils/text_cut.h"

#include <algorithm>

QString leftAtCharacterBoundary(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    // left() would give the whole text for a negative length.
    return text.left(std::max<qsizetype>(length, 0));
}
