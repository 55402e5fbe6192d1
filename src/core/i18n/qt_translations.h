#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>

// Qt's own texts (file dialogs, message boxes, context menus) in the
// interface language: installs the "qt" catalogue of the locale into the
// application, replacing the one installed before. English needs none.
class QtTranslations final
{
public:
    // True when a catalogue for the locale was found and installed.
    static bool install(const QLocale &locale, const QString &folder = defaultFolder());
    static QString defaultFolder();
};
