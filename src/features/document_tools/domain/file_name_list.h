#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// File names as a sentence lists them, in the language of the lookup:
// “a.pdf”、“b.pdf”. Pages and the work on workers name files alike.
QString quotedFileNames(const TextLookup &translate, const QStringList &names);
