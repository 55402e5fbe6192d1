#pragma once

#include "core/i18n/language_providers.h"

#include <QtCore/QString>

// What the composer's layout and its sending share.
namespace chat_input_parts {

inline QString text(ProviderContainer &container, const char *key, const char *fallback = "")
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace chat_input_parts
