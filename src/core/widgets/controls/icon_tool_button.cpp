/*
 * Builds a flat tool button owned by parent, with one text serving as both tooltip and accessible
 * name, since an icon alone gives a screen reader nothing to read.
 */
#include "core/widgets/controls/icon_tool_button.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QToolButton>

QToolButton *iconToolButton(QWidget *parent, const QString &key, const QString &icon, const QString &tip, int iconSize)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIconSize(QSize(iconSize, iconSize));
    // The icon is coloured from the parent's theme as it is at this call.
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(parent).colorScheme.onSurfaceVariant, iconSize));
    return button;
}
