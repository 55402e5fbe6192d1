#pragma once

#include "core/i18n/app_language.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <utility>
#include <vector>

// Placeholder arguments in the caller's order: {"error", 42}.
using TrArgs = std::vector<std::pair<QString, QVariant>>;
// A lookup in some language's tables, for texts built below the screens.
using TextLookup = std::function<QString(const QString &key, const QString &fallback, const TrArgs &args)>;

// The merged translation tables of one language.
class I18nService final
{
public:
    I18nService() = default;
    I18nService(QHash<QString, QString> translations, Language language);

    // Reads every "assets/i18n/<tag>/*.json" resource along the fallback chain.
    // Blocking file reads of a few small files; throws only when the resource
    // folder itself cannot be listed.
    static I18nService load(Language language, const QString &resourceRoot = QStringLiteral(":/assets/i18n"));
    static QStringList resolutionChain(Language language);

    QString tr(const QString &key, const QString &fallback = {}, const TrArgs &args = {}) const;

    const QHash<QString, QString> &translations() const noexcept { return m_translations; }
    Language language() const noexcept { return m_language; }

    bool operator==(const I18nService &) const = default;

private:
    QHash<QString, QString> m_translations;
    Language m_language = tessaramundelion::common::LANGUAGE_ZH_CN;
};

// Replaces each "{name}" of the template in one pass, so a value that itself
// holds "{name}" is never rewritten. Unknown placeholders stay.
QString fillPlaceholders(const QString &text, const TrArgs &args);
// The lookup without tables: the fallback, or the key.
QString fallbackText(const QString &key, const QString &fallback, const TrArgs &args);
// For services on workers, which have no page's tables: the lookup in the
// interface language (the default locale the shell sets), its tables loaded
// once per language. Thread-safe.
QString interfaceLanguageText(const QString &key, const QString &fallback, const TrArgs &args);
