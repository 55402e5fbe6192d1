/*
 * Supplies the small building blocks that the pickers share: translated text, a title row with two
 * bulk buttons, icon labels and chips. The title row only creates and names its buttons; its owner
 * connects them and decides when they show. Icons and chips take their colours from the theme
 * once, when they are built, and do not follow later changes.
 */
#include "features/llm/ui/widgets/chat/project_config/project_config_parts.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace project_config {

QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return run_workspace::text(container, key, fallback, args);
}

PickerTitle::PickerTitle(ProviderContainer &container, const QString &icon, const QString &title,
                         const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, theme.colorScheme.primary, 22, this));
    auto *titleLabel = new ElidingLabel(this);
    titleLabel->setFullText(title);
    titleLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface));
    // The title gives up width first and elides, so the two buttons beside it keep their full
    // size.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titleLabel, 1);
    m_selectAll = new QPushButton(text(container, "common.select_all", "全选"), this);
    // The prefix keeps names distinct between pickers: the prefix "x" gives "x_select_all" and
    // "x_clear_all".
    m_selectAll->setObjectName(keyPrefix + QStringLiteral("_select_all"));
    m_selectAll->setProperty("variant", QStringLiteral("text"));
    row->addWidget(m_selectAll);
    m_clearAll = new QPushButton(text(container, "common.clear_all", "清除全部"), this);
    m_clearAll->setObjectName(keyPrefix + QStringLiteral("_clear_all"));
    m_clearAll->setProperty("variant", QStringLiteral("text"));
    row->addWidget(m_clearAll);
}

PickerTitle::~PickerTitle() = default;

QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The colour is drawn into the pixmap, so changing it later means setting a new pixmap.
    label->setPixmap(AppIcons::icon(icon, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QLabel *chipLabel(const QString &text, int maxWidth, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *chip = new QLabel(parent);
    chip->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, theme.colorScheme.onSecondaryContainer)
                        + QStringLiteral("background:%1;border-radius:6px;padding:1px 6px;")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.secondaryContainer)));
    // Applies the style sheet font now; otherwise the text below would be measured with the font
    // the label had before.
    chip->ensurePolished();
    // Cut to fit inside the padding; the whole text stays as the tooltip.
    constexpr int kPadding = 12;
    // kPadding is the sum of the left and right 6px paddings in the style sheet and must change
    // with them. A maxWidth of 160 leaves 148 pixels for text, and 56 leaves 44.
    const QString shown = chip->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - kPadding);
    chip->setText(shown);
    if (shown != text)
        chip->setToolTip(text);
    // Screen readers get the whole text even when the visible one is cut.
    chip->setAccessibleName(text);
    chip->setMaximumWidth(maxWidth);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

} // namespace project_config
