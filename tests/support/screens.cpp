/*
 * Prepares and examines rendered widgets for screen tests. The row helpers declare language,
 * theme, width and screen columns, whose values a test passes to applyLook and languageOverrides
 * before it builds its page. The remaining functions work on the finished widget: they save
 * pictures, collect texts and focused accessibility objects, measure contrast and label room, and
 * deliver mouse events. The measurements use the widget's current size, so layout must be done
 * first.
 */
#include "support/screens.h"

#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMetaEnum>
#include <QtCore/QSet>
#include <QtGui/QAccessible>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace tc = tessaramundelion::common;

namespace Screens {

void applyLook(bool dark)
{
    ThemeContextX::apply(dark ? AppTheme::darkThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor())
                              : AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()));
}

std::vector<Override> languageOverrides(const QString &tag)
{
    // Any tag other than "en_US" and "zh_TW", a misspelt one included, selects zh_CN.
    const Language language = tag == QLatin1String("en_US")   ? tc::LANGUAGE_EN_US
                              : tag == QLatin1String("zh_TW") ? tc::LANGUAGE_ZH_TW
                                                              : tc::LANGUAGE_ZH_CN;
    // Language and text table are overridden together so that they can't disagree.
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
    // Dark is covered in one language only, which makes four rows instead of six.
    QTest::newRow("zh_CN_dark") << QStringLiteral("zh_CN") << true;
}

void addLanguageThemeAndWidthRows(const QList<int> &widths)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (int width : widths) {
        // The width becomes part of the row name to keep names distinct, as in "zh_CN 360". Two
        // widths give eight rows.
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
    // Creates missing parent folders too, and succeeds when the folder already exists.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    return QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name);
}

bool shoot(QWidget *widget, const QString &name)
{
    // Scroll areas show or hide their bars through queued calls.
    QCoreApplication::processEvents();
    // The image format follows from the suffix of the name, so the name needs one, such as ".png".
    return widget->grab().save(screenshotPath(name));
}

QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if root were shown, so root itself may
        // still be hidden. Results come grouped as labels, buttons, then placeholders, not in
        // screen order.
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    }
    for (QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        // The placeholder is listed even when the field holds typed text.
        if (edit->isVisibleTo(root) && !edit->placeholderText().isEmpty())
            texts << edit->placeholderText();
    }
    return texts;
}

namespace {

void collectFocused(QAccessibleInterface *face, QSet<QAccessibleInterface *> &seen, QStringList &out, int depth)
{
    // The seen set stops cycles and repeated visits, and the depth limit bounds the recursion:
    // depth 80 is still read, 81 is not. A null interface, for the window or a child, adds
    // nothing.
    if (!face || depth > 80 || seen.contains(face))
        return;
    seen.insert(face);
    // An entry looks like "EditableText: Name". The walk goes on below a focused object, because
    // its current item may report focus as well.
    if (face->state().focused)
        out << QStringLiteral("%1: %2").arg(
            QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role())),
            face->text(QAccessible::Name));
    for (int i = 0, count = face->childCount(); i < count; ++i)
        collectFocused(face->child(i), seen, out, depth + 1);
}

} // namespace

QStringList focusedObjects(QWidget *window)
{
    QSet<QAccessibleInterface *> seen;
    QStringList found;
    collectFocused(QAccessible::queryAccessibleInterface(window), seen, found, 0);
    return found;
}

bool hasHan(const QString &text)
{
    // One Han character is enough. Punctuation shared between scripts, such as the ideographic
    // full stop, doesn't count.
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        // The 0.05 of the contrast formula is added here, so the ratio needs no further terms:
        // white gives 1.05 and black 0.05, hence 21. Alpha is ignored.
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF()) + 0.05;
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return std::max(la, lb) / std::min(la, lb);
}

bool showsWhole(const QLabel *label)
{
    // A wrapped label needs the width from its minimum size hint and the height its text takes at
    // the present width. An unwrapped one needs its full size hint: text 130 wide fails in a label
    // 120 wide.
    const QSize needed = label->wordWrap()
                             ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                             : label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
}

int bandsAcrossLeftEdge(QWidget *window, QWidget *control)
{
    const QImage image = window->grab().toImage();
    // The grab is in device pixels while widget geometry is logical. A window 800 wide grabbed as
    // 1600 pixels gives a scale of 2; max avoids dividing by zero.
    const double scale = double(image.width()) / std::max(1, window->width());
    const QRect box(control->mapTo(window, QPoint(0, 0)), control->size());
    const int y = int(box.center().y() * scale);
    QList<QColor> line;
    // Steps in logical pixels. A control at x 20 and 100 wide is sampled from 14 to 36; a narrow
    // one only to its middle, short of its far edge.
    for (int x = std::max(0, box.left() - 6); x <= box.left() + std::min(16, box.width() / 2); ++x)
        line << image.pixelColor(int(x * scale), y);
    int bands = 0;
    QColor current;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const bool steady = contrast(line[i], line[i + 1]) < 1.15;
        // The first steady pixel opens a band; later ones must differ from the colour that opened
        // the current band. White, white, grey, black, black, white, white gives three: the grey
        // matches no neighbour and is skipped. A stripe needs two similar samples in a row to
        // count.
        if (steady && (bands == 0 || contrast(line[i], current) >= 1.5)) {
            current = line[i];
            ++bands;
        }
    }
    return bands;
}

void tap(QWidget *widget, const QPoint &at)
{
    // A negative x selects the centre, whatever y is.
    const QPointF point = at.x() < 0 ? QRectF(widget->rect()).center() : QPointF(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event, so the left button is no longer held
    // here, while the press lists it.
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace Screens
