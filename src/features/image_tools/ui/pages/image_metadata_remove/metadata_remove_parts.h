#pragma once

#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"

#include <QtCore/QString>

class ProviderContainer;

// What the metadata page's screen and its batch share.
namespace metadata_remove {

// The page's texts in the interface language: `t("key", "fallback", args)`.
struct Texts
{
    ProviderContainer &container;

    QString operator()(const char *key, const char *fallback, const TrArgs &args = {}) const
    {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
    }
};

} // namespace metadata_remove
