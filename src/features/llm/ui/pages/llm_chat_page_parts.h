#pragma once

#include "core/i18n/language_providers.h"

#include <QtCore/QString>

// What the chat page's layout, its task and workspace actions and its
// provider selector share.
namespace llm_chat_page_parts {

inline QString text(ProviderContainer &container, const char *key, const char *fallback)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace llm_chat_page_parts
