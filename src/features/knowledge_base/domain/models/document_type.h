#pragma once

#include "core/i18n/app_language.h"

#include <google/protobuf/repeated_ptr_field.h>

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

using LocalizedTexts = google::protobuf::RepeatedPtrField<tessaramundelion::common::LocalizedText>;

// Same languages and texts in the same order.
bool sameLocalizedTexts(const LocalizedTexts &a, const LocalizedTexts &b);

// One document type of the node agent's catalogue; its id is what a
// knowledge base stores.
struct DocumentTypeItem
{
    QString id;
    LocalizedTexts names;
    LocalizedTexts descriptions;
    QString icon;

    // The name along the language's fallback chain, else another language's, else the id.
    QString label(Language language) const;
    // The same for the descriptions; none when there is no text.
    std::optional<QString> description(Language language) const;

    bool operator==(const DocumentTypeItem &other) const;
};

// One domain of the catalogue with its types in display order.
struct DocumentDomainGroup
{
    QString domain;
    LocalizedTexts names;
    QString icon;
    QList<DocumentTypeItem> types;

    QString label(Language language) const;

    bool operator==(const DocumentDomainGroup &other) const;
};
