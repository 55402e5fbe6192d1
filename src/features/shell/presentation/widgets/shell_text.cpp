/*
 * Looks up shell texts, with a fallback when no tables are loaded.
 */
#include "features/shell/presentation/widgets/shell_text.h"

QString shellText(const std::optional<I18nService> &tables, const QString &key, const QString &fallback,
                  const TrArgs &args)
{
    return tables ? tables->tr(key, fallback, args) : fallbackText(key, fallback, args);
}

// Use the pointer before tables changes or goes away.
const QHash<QString, QString> *shellTranslations(const std::optional<I18nService> &tables)
{
    return tables ? &tables->translations() : nullptr;
}
