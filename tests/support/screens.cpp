#include "support/screens.h"

#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

namespace tc = tessaramundelion::common;

namespace Screens {

void applyLook(bool dark)
{
    ThemeContextX::apply(dark ? AppTheme::darkThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor())
                              : AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()));
}

std::vector<Override> languageOverrides(const QString &tag)
{
    const Language language = tag == QLatin1String("en_US")   ? tc::LANGUAGE_EN_US
                              : tag == QLatin1String("zh_TW") ? tc::LANGUAGE_ZH_TW
                                                              : tc::LANGUAGE_ZH_CN;
    return {bootstrapLanguageProvider.overrideWithValue(language),
            bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(I18nService::load(language)))};
}

QStringList languageTags()
{
    return {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"), QStringLiteral("en_US")};
}

void addLanguageAndThemeRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const QString &language : languageTags())
        QTest::newRow(qPrintable(language)) << language << false;
    QTest::newRow("zh_CN_dark") << QStringLiteral("zh_CN") << true;
}

void addLanguageThemeAndWidthRows(const QList<int> &widths)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (int width : widths) {
        const QString w = QStringLiteral(" ") + QString::number(width);
        for (const QString &language : languageTags())
            QTest::newRow(qPrintable(language + w)) << language << false << width;
        QTest::newRow(qPrintable(QStringLiteral("zh_CN_dark") + w)) << QStringLiteral("zh_CN") << true << width;
    }
}

void addScreenLanguageAndThemeRows(const QStringList &screens)
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const QString &screen : screens) {
        for (const QString &language : languageTags())
            QTest::newRow(qPrintable(screen + QLatin1Char(' ') + language)) << screen << language << false;
        QTest::newRow(qPrintable(screen + QStringLiteral(" dark"))) << screen << QStringLiteral("zh_CN") << true;
    }
}

void addEveryLanguageInBothThemesRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const QString &language : languageTags()) {
        QTest::newRow(qPrintable(language)) << language << false;
        QTest::newRow(qPrintable(language + QStringLiteral("_dark"))) << language << true;
    }
}

QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    return QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name);
}

bool shoot(QWidget *widget, const QString &name)
{
    // Scroll areas show or hide their bars through queued calls.
    QCoreApplication::processEvents();
    return widget->grab().save(screenshotPath(name));
}

QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    }
    for (QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        if (edit->isVisibleTo(root) && !edit->placeholderText().isEmpty())
            texts << edit->placeholderText();
    }
    return texts;
}

bool hasHan(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

void tap(QWidget *widget, const QPoint &at)
{
    const QPointF point = at.x() < 0 ? QRectF(widget->rect()).center() : QPointF(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace Screens
