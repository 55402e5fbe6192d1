/*
 * Builds the small styled widgets that tool pages share, tells a page when to redraw, and formats
 * a few path and size texts. A page takes a ThemeData from toolKitTheme() and passes it, or
 * colours out of it, to the make functions, which write those colours into style sheets and icons
 * at once. Colours set this way do not follow a later theme change, so the callbacks given to
 * followThemeAndLanguage() have to apply them again. Each new widget goes to the parent passed in.
 */
#include "core/widgets/tools/tool_style.h"

#include "core/feedback/app_feedback_listener.h"
#include "core/widgets/tools/follow_theme_and_language.h"

#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_providers.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Judges by the window background: lightness runs from 0 to 255, so #202020 at 32 counts as dark
// and #f0f0f0 at 240 as light.
bool systemAppearsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

// Reads the providers without watching them, so the result is a snapshot; a page has to call this
// again after a theme change.
ThemeData toolKitTheme(ProviderContainer &container)
{
    return AppTheme::themeFor(container.read(themeFamilyProvider), container.read(themeSeedColorProvider),
                              container.read(themeModeProvider), systemAppearsDark());
}

// Without recolour, a theme change and a language change both end in refresh, through the
// follower. With it, a theme change runs only recolour and a language change only refresh, so new
// colours alone do not rebuild the texts.
void followThemeAndLanguage(QWidget *page, ProviderWatcher &watcher, std::function<void()> refresh,
                            std::function<void()> recolour)
{
    // Taken before the next line moves recolour away, since a moved-from function may test either
    // way.
    const bool split = bool(recolour);
    auto *follower = new ThemeFollower(page, split ? std::move(recolour) : refresh);
    std::function<void()> onTexts = [follower] { follower->schedule(); };
    if (split) {
        // Once on the next pass, however many tables arrive in this one.
        auto pending = std::make_shared<bool>(false);
        // The guarded pointer covers a watcher that outlives the page; the flag is shared so that
        // copies of this function see the same one.
        onTexts = [page = QPointer<QWidget>(page), refresh = std::move(refresh), pending] {
            // exchange() raises the flag and returns its old value: the first change of a pass
            // goes on, a second or third stops here.
            if (!page || std::exchange(*pending, true))
                return;
            QMetaObject::invokeMethod(
                page,
                [refresh, pending] {
                    *pending = false;
                    // The flag is already down, so tables that arrive during refresh queue one
                    // more pass instead of being lost.
                    refresh();
                },
                Qt::QueuedConnection);
        };
    }
    // The watch reports the current tables at once; only later ones count.
    auto first = std::make_shared<bool>(true);
    watcher.watch(effectiveI18nProvider, [onTexts = std::move(onTexts), first](const std::optional<I18nService> &) {
        if (!std::exchange(*first, false))
            onTexts();
    });
}

// Undoes the sRGB curve for each channel, then weights the linear values. White gives 0.2126 +
// 0.7152 + 0.0722 = 1, black 0 and the grey #808080 about 0.216. Alpha plays no part.
double relativeLuminance(const QColor &color)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Alpha comes first, as Qt style sheets read eight digits: opaque red is #ffff0000.
QString cssColor(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QPushButton *makeFilledButton(const QString &text, const QString &iconName, const ThemeData &theme, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Set before the button is first shown: property selectors are matched when the style polishes
    // it, and a later change would need a repolish.
    button->setProperty("variant", QStringLiteral("filled"));
    if (!iconName.isEmpty())
        button->setIcon(AppIcons::icon(iconName, theme.colorScheme.onPrimary, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A valid color tints the icon alone; text and outline stay with the application style sheet.
QPushButton *makeOutlinedButton(const QString &text, const QString &iconName, const ThemeData &theme, QWidget *parent,
                                const QColor &color)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    if (!iconName.isEmpty())
        button->setIcon(AppIcons::icon(iconName, color.isValid() ? color : theme.colorScheme.primary, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *makeTextButton(const QString &text, const QString &iconName, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    if (!iconName.isEmpty())
        button->setIcon(AppIcons::icon(iconName, color, 18));
    // A disabled button greys its text as its icon, in the theme's disabled text colour.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
            .arg(cssColor(color), cssColor(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText))));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton *makeIconButton(const QString &iconName, const QString &tooltip, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(iconName, color, 20));
    button->setToolTip(tooltip);
    // An icon has no text a screen reader could read: the tooltip names it.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *makeIconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(iconName, color, size));
    label->setFixedSize(size, size);
    return label;
}

// Starts from the label's current font, so its family stays and only size and weight change. A
// sheet set on the label before is replaced.
void applyTextStyle(QLabel *label, const TextStyle &style, const QColor &color)
{
    QFont font = label->font();
    // Qt refuses a pixel size of 0 or less: 0.4 rounds to 0 and is raised to 1, while 13.5 becomes
    // 14.
    font.setPixelSize(std::max(1, int(std::lround(style.size))));
    font.setWeight(QFont::Weight(style.weight));
    label->setFont(font);
    label->setStyleSheet(textSheet(color));
}

QString textSheet(const QColor &color)
{
    return QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColor(color));
}

// Compares style by style with the colour blanked. A style added to TextTheme must join the list
// below, or a change in it goes unnoticed.
bool sameTextShapes(const TextTheme &a, const TextTheme &b)
{
    // Taken by value, so the reset touches a copy and not the theme.
    const auto shape = [](TextStyle style) {
        style.color.reset();
        return style;
    };
    for (auto field : {&TextTheme::headlineSmall, &TextTheme::titleLarge, &TextTheme::titleMedium,
                       &TextTheme::titleSmall, &TextTheme::bodyLarge, &TextTheme::bodyMedium, &TextTheme::bodySmall,
                       &TextTheme::labelLarge, &TextTheme::labelMedium, &TextTheme::labelSmall}) {
        if (shape(a.*field) != shape(b.*field))
            return false;
    }
    return true;
}

QLabel *makeTextLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    applyTextStyle(label, style, color);
    return label;
}

QWidget *makeDividerLine(const ThemeData &theme, Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.divider.color)));
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QWidget *makeBottomStrip(const ThemeData &theme, const QString &objectName, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(objectName);
    strip->setAttribute(Qt::WA_StyledBackground);
    const QColor card = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    // The id selector keeps fill and border on the strip itself; bare declarations would reach its
    // child widgets too. objectName goes in as it stands, so it must be usable as an id.
    strip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-top: 1px solid %3; }")
                             .arg(objectName, cssColor(card), cssColor(theme.divider.color)));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 10);
    // It holds the page's run button: a notice sits above it.
    AppFeedbackListener::keepClearOfNotices(strip);
    return strip;
}

QString reductionBadgeText(qint64 original, qint64 result)
{
    if (original <= 0)
        return QStringLiteral("-0%");
    // Truncated toward zero, so a saving is not overstated: 1000 to 1 is 99.9 and shows -99%, 1000
    // to 1004 is -0.4 and shows -0%, 1000 to 1500 shows +50%.
    const auto percent = qint64(std::trunc(double(original - result) / double(original) * 100));
    if (percent < 0)
        return QStringLiteral("+%1%").arg(-percent);
    return QStringLiteral("-%1%").arg(percent);
}

QString lowerExtensionAfterDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? lastPathSegment(path).toLower() : path.mid(dot + 1).toLower();
}

QString lastPathSegment(const QString &path)
{
    // Without a slash lastIndexOf() gives -1 and the + 1 makes it 0, the whole path; a trailing
    // slash gives an empty string.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// On focus the border grows by 1 px and the padding shrinks by 1, so 1 + 4 = 2 + 3 and 1 + 10 = 2
// + 9: the chip keeps its size and its neighbours do not shift.
static QString chipStyle(const ThemeData &theme)
{
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; "
                          "background: transparent; color: %2; }"
                          "QPushButton:checked { background: %3; color: %4; border-color: %5; }"
                          // This sheet overrides the application's ring: the chip rings itself.
                          "QPushButton:focus { border: 2px solid %5; padding: 3px 9px; }")
        .arg(cssColor(theme.divider.color), cssColor(theme.colorScheme.onSurface),
             cssColor(theme.colorScheme.primaryContainer), cssColor(theme.colorScheme.onPrimaryContainer),
             cssColor(theme.colorScheme.primary));
}

QPushButton *makeChoiceChip(const ThemeData &theme, const QString &text, const QString &icon, QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    // Checking one chip leaves its siblings as they are.
    chip->setAutoExclusive(false);
    chip->setStyleSheet(chipStyle(theme));
    chip->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        chip->setIcon(AppIcons::icon(icon, theme.colorScheme.primary, 16));
    return chip;
}
