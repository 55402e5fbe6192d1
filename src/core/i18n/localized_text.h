#pragma once

#include "core/i18n/app_language.h"

#include <google/protobuf/repeated_ptr_field.h>

#include <QtCore/QString>

// Picks the text of a multi-language list along the language's fallback chain.
QString resolveLocalizedText(const google::protobuf::RepeatedPtrField<tessaramundelion::common::LocalizedText> &texts,
                             Language language, const QString &fallback = {});
