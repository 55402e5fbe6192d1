/*
 * Builds the small widgets the translation views have in common and copies text for them. Theme
 * colours are read from the parent once and written into the style sheet, so a widget keeps them
 * until it is styled again or rebuilt.
 */
#include "features/translation/presentation/widgets/translation_widget_kit.h"

#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

QFrame *translationRule(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).divider)));
    return line;
}

QScrollArea *translationScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, content whose minimum width exceeds the viewport is cut off, so it
    // must be able to shrink.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QLabel *translationChip(const QString &text, QWidget *parent, int fontPixels)
{
    const ColorScheme &c = ThemeContextX::of(parent).colorScheme;
    auto *chip = new QLabel(text, parent);
    // Text that looks like markup is shown as typed instead of being rendered.
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 1px 6px;"
                                       " font-size: %3px; }")
                            .arg(ThemeContextX::cssColor(c.secondaryContainer),
                                 ThemeContextX::cssColor(c.onSecondaryContainer))
                            .arg(fontPixels));
    return chip;
}

void copyTranslationText(ProviderContainer &container, const QString &text, const QString &notice)
{
    Clipboard *clipboard = Platform::instance().clipboard.get();
    // Without a clipboard the notice is skipped too, so it does not report a copy that was not
    // made.
    if (!clipboard)
        return;
    clipboard->setText(text);
    ScaffoldMessengerX::showInfo(container, notice);
}
