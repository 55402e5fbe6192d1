/*
 * Compares catalogue entries and picks their display texts for a language. Labels fall back to an
 * identifier, while a missing description is reported as absent.
 */
#include "features/knowledge_base/domain/models/document_type.h"

#include "core/i18n/localized_text.h"

// Order matters: the same two translations swapped compare as different. The size check keeps
// b.Get(i) in range.
bool sameLocalizedTexts(const LocalizedTexts &a, const LocalizedTexts &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.Get(i).language() != b.Get(i).language() || a.Get(i).text() != b.Get(i).text())
            return false;
    }
    return true;
}

QString DocumentTypeItem::label(Language language) const
{
    return resolveLocalizedText(names, language, id);
}

std::optional<QString> DocumentTypeItem::description(Language language) const
{
    // No fallback text is passed here, so an empty result can be told apart and becomes nullopt.
    const QString text = resolveLocalizedText(descriptions, language);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool DocumentTypeItem::operator==(const DocumentTypeItem &other) const
{
    return id == other.id && icon == other.icon && sameLocalizedTexts(names, other.names)
           && sameLocalizedTexts(descriptions, other.descriptions);
}

QString DocumentDomainGroup::label(Language language) const
{
    return resolveLocalizedText(names, language, domain);
}

bool DocumentDomainGroup::operator==(const DocumentDomainGroup &other) const
{
    // Compares the types in order through DocumentTypeItem::operator==.
    return domain == other.domain && icon == other.icon && sameLocalizedTexts(names, other.names)
           && types == other.types;
}
