#pragma once

#include "core/i18n/language_providers.h"

// A text of the picture analysis pages: its key and built-in fallback.
inline QString analysisText(ProviderContainer &container, const char *key, const char *fallback,
                            const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}
