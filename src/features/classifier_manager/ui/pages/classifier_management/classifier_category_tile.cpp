/*
 * Builds the widgets that the classifier page puts into its two lists: a card per category, a card
 * per review item, and the placeholder shown while either list loads. Each constructor copies what
 * it needs from the entry or item into labels and icons and offers no way to update them, so a
 * changed entry needs a new tile. Colours and translated texts are read once in the same way. The
 * tiles act on nothing themselves: a menu choice or a tap leaves as a signal, and the owning panel
 * decides what happens. A few local helpers keep the card frame, the icons and the sample count
 * alike across the tiles.
 */
#include "features/classifier_manager/ui/pages/classifier_management/classifier_category_tile.h"

#include "core/debug/keys/classifier_manager.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace {

// The rule is bound to one object name, so the border and background stay on the card and don't
// spread to its child widgets. It follows that the widget must carry exactly this name for the
// style to apply.
QString cardCss(const QString &objectName, const QWidget *widget)
{
    const ThemeData &theme = ThemeContextX::of(widget);
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
        .arg(objectName, ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
             ThemeContextX::cssColor(ThemeContextX::semantic(widget).border));
}

// The parent must not be null, because its device pixel ratio decides how finely the icon is
// drawn. The label is pinned to the icon's size so that a layout can't stretch it.
QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(icon, color, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// Shared by both tiles so that the wording can't drift apart. The count fills the {count}
// placeholder: with the fallback text, 3 gives "3 条示例".
QString sampleCountText(ProviderContainer &container, qsizetype count)
{
    return i18n::tr(&container, QStringLiteral("classifier.sampleCount"), QStringLiteral("{count} 条示例"),
                    {{QStringLiteral("count"), qlonglong(count)}});
}

} // namespace

// The parent supplies the theme and must not be null. The style selects by the type QLabel rather
// than by object name, so a caller may rename the chip, as the category tile does for its model
// chip, without losing the look.
QWidget *classifierChip(const QString &text, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(MCPDebugKeys::classifierChip());
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; "
                                       "padding: 2px 8px; color: %3; }")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest),
                                 ThemeContextX::cssColor(theme.colorScheme.outlineVariant),
                                 ThemeContextX::cssColor(theme.colorScheme.onSurface)));
    return chip;
}

CategoryTile::CategoryTile(ProviderContainer &container, const CategoryEntry &entry, QWidget *parent)
    : QFrame(parent)
{
    // The name has to be set before the next line, which reads it back to build the style
    // selector.
    setObjectName(MCPDebugKeys::classifierCategoryTile());
    setStyleSheet(cardCss(objectName(), this));
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 8, 12);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(iconLabel(QStringLiteral("label"), theme.colorScheme.primary, 22, this), 0, Qt::AlignTop);
    auto *chips = new QWidget(this);
    chips->setObjectName(MCPDebugKeys::classifierLabelChips());
    // The chips wrap onto further rows when an entry has many labels, and the icon and the menu
    // button are aligned to the top so that they stay beside the first row.
    auto *wrap = new WrapLayout(chips, 6, 6);
    for (const LabelNode &label : entry.labels)
        wrap->addWidget(classifierChip(label.displayPath(), chips));
    top->addWidget(chips, 1);

    auto *more = new QToolButton(this);
    more->setObjectName(MCPDebugKeys::classifierCategoryMenu());
    more->setAutoRaise(true);
    // The menu opens on a plain click, since the button has no action of its own. The style below
    // removes the arrow Qt would otherwise draw next to the icon.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    more->setIcon(AppIcons::icon(QStringLiteral("more_vert"), theme.colorScheme.onSurfaceVariant, 20));
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent and
    // the two are destroyed together.
    m_menu = new QMenu(more);
    QAction *edit = m_menu->addAction(AppIcons::icon(QStringLiteral("edit"), theme.colorScheme.onSurfaceVariant, 18),
                                      i18n::tr(&container, QStringLiteral("classifier.edit"), QStringLiteral("编辑")));
    edit->setObjectName(MCPDebugKeys::edit());
    // This string, not the translated caption, is what the triggered handler compares, so it must
    // match the literal there.
    edit->setData(QStringLiteral("edit"));
    QAction *remove =
        m_menu->addAction(AppIcons::icon(QStringLiteral("delete"), status.error, 18),
                          i18n::tr(&container, QStringLiteral("classifier.delete"), QStringLiteral("删除")));
    remove->setObjectName(MCPDebugKeys::deleteKey());
    remove->setData(QStringLiteral("delete"));
    // One handler serves the whole menu and turns the action's data into a signal. An action whose
    // data is neither "edit" nor "delete" is ignored, so a new menu item needs its own branch
    // here.
    connect(m_menu, &QMenu::triggered, this, [this](QAction *a) {
        const QString value = a->data().toString();
        if (value == QLatin1String("edit"))
            Q_EMIT editRequested();
        else if (value == QLatin1String("delete"))
            Q_EMIT deleteRequested();
    });
    more->setMenu(m_menu);
    top->addWidget(more, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *meta = new QHBoxLayout;
    // The left margin of 34 is the icon's 22 plus the top row's spacing of 12, which lines this
    // row up under the chips. On the right, 8 here plus the column's 8 gives 16, equal to the
    // column's left margin.
    meta->setContentsMargins(34, 0, 8, 0);
    meta->setSpacing(12);
    QWidget *model = classifierChip(entry.embeddingModel.label(), this);
    // Replaces the general chip name that classifierChip has set, so the model can be told apart
    // from the label chips.
    model->setObjectName(MCPDebugKeys::classifierModelChip());
    meta->addWidget(model);
    auto *count = new QLabel(sampleCountText(container, entry.sampleTexts.size()), this);
    count->setObjectName(MCPDebugKeys::classifierSampleCount());
    count->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeContextX::semantic(this).textSecondary));
    meta->addWidget(count);
    if (entry.shared) {
        auto *shared = new QWidget(this);
        shared->setObjectName(MCPDebugKeys::classifierSharedMark());
        auto *row = new QHBoxLayout(shared);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(iconLabel(QStringLiteral("cloud_done"), status.info, 16, shared));
        auto *text =
            new QLabel(i18n::tr(&container, QStringLiteral("classifier.shared"), QStringLiteral("已共享")), shared);
        text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, status.info));
        row->addWidget(text);
        meta->addWidget(shared);
    }
    meta->addStretch(1);
    column->addLayout(meta);
}

CategoryTile::~CategoryTile() = default;

// The base class gets a callback that merely holds the pointer to this object while it is still
// being built; the signal goes out when the card is tapped. The title falls back to the item's id
// when it has no labels, so the card is never left without a heading as long as the id is set.
ReviewItemTile::ReviewItemTile(ProviderContainer &container, const ReviewItem &item, QWidget *parent)
    : TappableCard([this] { Q_EMIT tapped(); }, parent)
{
    setObjectName(MCPDebugKeys::classifierReviewTile());
    setStyleSheet(cardCss(objectName(), this));
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto *avatar = new QLabel(this);
    avatar->setPixmap(iconBadge(QStringLiteral("rate_review"), theme.colorScheme.onPrimaryContainer, 20,
                                theme.colorScheme.primaryContainer, 40, devicePixelRatioF()));
    avatar->setFixedSize(40, 40);
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString labels = item.labelDisplay();
    m_title = labels.isEmpty() ? item.id : labels;
    // The label may shorten the text on screen, while m_title keeps the full one for title().
    auto *title = new ElidingLabel(this);
    title->setObjectName(MCPDebugKeys::classifierReviewTitle());
    title->setFullText(m_title);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    texts->addWidget(title);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(16);
    meta->addWidget(new SmallMeta(QStringLiteral("person"), item.submitter, this));
    meta->addWidget(new SmallMeta(QStringLiteral("memory"), item.embeddingModel.label(), this));
    meta->addWidget(
        new SmallMeta(QStringLiteral("description"), sampleCountText(container, item.sampleTexts.size()), this));
    meta->addStretch(1);
    texts->addLayout(meta);
    // The stretch gives the texts all spare width, which pushes the chevron to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), theme.colorScheme.onSurfaceVariant, 20, this));
}

ReviewItemTile::~ReviewItemTile() = default;

// The hint colour is used for icon and text alike, so the pair reads as one unit.
SmallMeta::SmallMeta(const QString &icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    const QColor hint = ThemeContextX::semantic(this).textSecondary;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(iconLabel(icon, hint, 14, this));
    auto *label = new QLabel(text, this);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall, hint));
    row->addWidget(label);
}

SmallMeta::~SmallMeta() = default;

ClassifierSkeleton::ClassifierSkeleton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::classifierSkeleton());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    for (int i = 0; i < 6; ++i)
        column->addWidget(new ShimmerCardTile(64, this));
    // Takes the leftover height, so the cards stay together at the top of a tall panel.
    column->addStretch(1);
}

ClassifierSkeleton::~ClassifierSkeleton() = default;
