/*
 * Chooses one text from a multi-language list: it first collects the usable entries by language,
 * then tries the languages of the fallback chain in order.
 */
#include "core/i18n/localized_text.h"

#include <QtCore/QList>

#include <utility>

QString resolveLocalizedText(const google::protobuf::RepeatedPtrField<tessaramundelion::common::LocalizedText> &texts,
                             Language language, const QString &fallback)
{
    // Insertion-ordered map: a later entry for a language replaces the text in place.
    QList<std::pair<Language, QString>> byLanguage;
    for (const auto &entry : texts) {
        const QString text = QString::fromStdString(entry.text());
        // Blank texts are dropped here, so an empty translation cannot hide a filled one further
        // down the chain.
        if (entry.language() == tessaramundelion::common::LANGUAGE_UNSPECIFIED || text.trimmed().isEmpty())
            continue;
        auto it = std::find_if(byLanguage.begin(), byLanguage.end(),
                               [&](const auto &p) { return p.first == entry.language(); });
        if (it != byLanguage.end())
            it->second = text;
        else
            byLanguage.append({entry.language(), text});
    }
    for (Language wanted : AppLanguage::fallbackChain(language)) {
        for (const auto &[l, text] : byLanguage) {
            if (l == wanted)
                return text;
        }
    }
    // Any text beats none: a list holding only Japanese answers an English reader in Japanese. The
    // caller's fallback serves only when no usable entry exists.
    return byLanguage.isEmpty() ? fallback : byLanguage.first().second;
}
