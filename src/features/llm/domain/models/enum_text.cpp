/*
 * Uses the value as an index into the names, after a range check that keeps the pointer arithmetic
 * inside the list.
 */
#include "features/llm/domain/models/enum_text.h"

QString qualifiedEnumText(const char *type, std::initializer_list<const char *> names, int value)
{
    const QString prefix = QLatin1String(type) + QLatin1Char('.');
    if (value < 0 || value >= static_cast<int>(names.size()))
        return prefix + QString::number(value);
    return prefix + QLatin1String(*(names.begin() + value));
}
