#pragma once

#include "core/i18n/i18n_service.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

// Translation lookups of the shell's widgets, on the tables the widget last
// saw (none: the fallback text, then the key).
QString shellText(const std::optional<I18nService> &tables, const QString &key, const QString &fallback = {},
                  const TrArgs &args = {});
const QHash<QString, QString> *shellTranslations(const std::optional<I18nService> &tables);

class QColor;
class QLabel;

// A label's text colour as its own style sheet: a palette colour would be
// reset when a theme change re-polishes the application after this widget
// took the new colours.
void setShellTextColor(QLabel *label, const QColor &color);
