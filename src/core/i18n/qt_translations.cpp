/*
 * Keeps at most one Qt catalogue installed in the application and swaps it when the locale
 * changes, with the current translator owned by a function-local static.
 */
#include "core/i18n/qt_translations.h"

#include "core/log/log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::install(const QLocale &locale, const QString &folder)
{
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    // Checked after the removal above, so switching to English also drops the previous catalogue.
    if (locale.language() == QLocale::English)
        return false;
    auto translator = std::make_unique<QTranslator>();
    // The parts combine to names such as qt_de_DE, and Qt also tries shorter forms such as qt_de.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        Log::w(QStringLiteral("No Qt translations for ") + locale.name() + QStringLiteral(" in ") + folder);
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // installTranslator does not take ownership, so the translator must be kept alive here while
    // it is in use.
    installed() = std::move(translator);
    return true;
}
