/*
 * Builds the rows and cards of a settings page and repaints them when the theme changes. A builder
 * creates a tile, places a control in its trailing slot and connects that control to the tile's
 * controlChanged, so a page listens to the tile and needs no knowledge of the control. Values
 * travel the other way through the update functions, which block the control's signals so that a
 * value set by the program is not reported as a user's choice. Both widget classes draw every
 * colour in applyTheme, which therefore has to run after any change to what it reads.
 */
#include "features/settings/ui/widgets/settings_section_builder.h"

#include "core/debug/keys/image_tools.h"
#include "core/debug/keys/settings.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/focus/desktop_focus_outline.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace {

constexpr int kLeadingIcon = 22;

} // namespace

// Every label is created here and the optional ones stay hidden, since a hidden widget takes no
// room in a layout. The row then starts as leading mark 0, texts 1, chevron 2, and the setters
// below insert relative to that order.
SettingsTile::SettingsTile(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::settingsTile());
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 10, 16, 10);
    m_row->setSpacing(16);
    m_leading = new QLabel(this);
    m_leading->setFixedSize(kLeadingIcon, kLeadingIcon);
    m_leading->hide();
    m_row->addWidget(m_leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::settingsTileTitle());
    m_title->setWordWrap(true);
    m_titleRow->addWidget(m_title, 1);
    texts->addLayout(m_titleRow);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(MCPDebugKeys::settingsTileSubtitle());
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(18, 18);
    m_chevron->hide();
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // A notice may lie over a row's end, never over what the row says.
    AppFeedbackListener::keepTextClearOfNotices(this);
    applyTheme();
}

SettingsTile::~SettingsTile() = default;

// An empty name hides the mark, and applyTheme then skips drawing it. An invalid colour means the
// theme's primary colour, looked up anew at each repaint so that it follows the theme.
void SettingsTile::setLeadingIcon(const QString &icon, const QColor &color)
{
    m_icon = icon;
    m_iconColor = color;
    m_leading->setVisible(!icon.isEmpty());
    applyTheme();
}

// Deletes the previous custom widget before storing the new one, so the same widget must not be
// passed twice. Null leaves the row with neither icon nor custom mark.
void SettingsTile::setLeading(QWidget *leading)
{
    m_leading->hide();
    // With no icon name left, later theme changes do not redraw the hidden label.
    m_icon.clear();
    delete m_customLeading;
    m_customLeading = leading;
    if (leading)
        m_row->insertWidget(1, leading, 0, Qt::AlignVCenter);
}

// The title doubles as the accessible name of whatever the user operates. In a switch row that is
// the switch, so the tile gets no name here; in a plain or tappable row it is the tile itself.
void SettingsTile::setTitle(const QString &title)
{
    m_title->setText(title);
    if (m_trailing)
        m_trailing->setAccessibleName(title);
    // A dropdown sits inside its focus outline, so naming the trailing widget alone would leave
    // the combo box without a name.
    if (auto *combo = m_trailing ? m_trailing->findChild<QComboBox *>() : nullptr)
        combo->setAccessibleName(title);
    // A tile the user taps is itself the control, whatever it shows at its end.
    if (!m_trailing || m_tappable)
        setAccessibleName(title);
}

void SettingsTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

// Meant for one suffix per tile, since each call adds another stretch to the title row.
void SettingsTile::setTitleSuffix(QWidget *suffix)
{
    m_titleRow->insertWidget(1, suffix, 0, Qt::AlignVCenter);
    // The title gives up its stretch and an empty one at the end takes the spare width. Otherwise
    // the title would fill the row and push the badge away from the words it belongs to.
    m_titleRow->setStretch(0, 0);
    m_titleRow->addStretch(1);
}

void SettingsTile::setTitleColor(const QColor &color, int weight)
{
    m_titleColor = color;
    m_titleWeight = weight;
    applyTheme();
}

// Deletes the control it replaces, which also takes it out of the row; null just empties the slot.
void SettingsTile::setTrailing(QWidget *trailing)
{
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        // Looks the chevron up because its position varies: it is 2 in a plain row and 3 once a
        // custom leading widget is in. The control takes that place and the chevron moves one
        // further.
        m_row->insertWidget(m_row->indexOf(m_chevron), trailing, 0, Qt::AlignVCenter);
        // Covers callers that set the title before the control; setTitle covers the opposite
        // order.
        trailing->setAccessibleName(m_title->text());
    }
}

void SettingsTile::setChevron(bool chevron)
{
    m_chevron->setVisible(chevron);
}

void SettingsTile::setTappable(bool tappable)
{
    // Stored before setEnabled, because a change of the enabled state runs applyTheme at once and
    // that reads this flag for the opacity and the hover tint.
    m_tappable = tappable;
    // Disabling the tile disables its children as well, so a row with a working switch or dropdown
    // must not be passed false here. The builders below leave the flag at its default and the tile
    // enabled.
    setEnabled(tappable);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    if (tappable) {
        // setTitle skips the tile's own name when there is a trailing widget and the tile is not
        // yet tappable, so it is filled in now.
        setAccessibleName(m_title->text());
        exposeAsPushButton(this, [this] { tap(); });
    }
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, tappable);
}

QString SettingsTile::title() const
{
    return m_title->text();
}

QString SettingsTile::subtitle() const
{
    return m_subtitle->text();
}

// The single gate for mouse, keyboard and the exposed button. isEnabled is also false when a
// parent is disabled, so a row in a disabled page reports nothing.
void SettingsTile::tap()
{
    if (isEnabled() && m_tappable)
        Q_EMIT tapped();
}

void SettingsTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to land inside the row, so the user can still back out of a press by
    // dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tappable) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SettingsTile::keyPressEvent(QKeyEvent *event)
{
    if (m_tappable
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        tap();
        return;
    }
    // Keys the tile does not use go to the base class, which leaves them for the parent widgets.
    QFrame::keyPressEvent(event);
}

// The enabled state counts as well as the theme because the text opacity depends on it.
void SettingsTile::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) || event->type() == QEvent::EnabledChange)
        applyTheme();
}

void SettingsTile::applyTheme()
{
    // Our own style sheet below changes the palette again.
    if (m_applyingTheme)
        return;
    const QScopedValueRollback guard(m_applyingTheme, true);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // Only a tappable row fades to 0.5 when disabled. A row that merely shows information is
    // disabled too, yet it stays at 1.0 so that its text remains readable.
    const double opacity = isEnabled() || !m_tappable ? 1.0 : 0.5;
    if (!m_icon.isEmpty()) {
        const QColor color = m_iconColor.isValid() ? m_iconColor : scheme.primary;
        m_leading->setPixmap(AppIcons::icon(m_icon, color, kLeadingIcon).pixmap(kLeadingIcon, kLeadingIcon));
    }
    const QColor title = m_titleColor.isValid() ? m_titleColor : scheme.onSurface;
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, title, opacity, m_titleWeight));
    m_subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant, opacity));
    // Drawn even while hidden, since setChevron only switches the visibility and does not repaint.
    m_chevron->setPixmap(AppIcons::icon(QStringLiteral("chevron_right"), scheme.onSurfaceVariant, 18).pixmap(18, 18));
    // A row the keyboard is on shows the ring; its room is kept when it does
    // not. Named by its class: most rows take an automation key as their name.
    setStyleSheet(QStringLiteral("SettingsTile { background: transparent; border: 2px solid transparent; "
                                 "border-radius: 12px; }"
                                 "SettingsTile:hover { background: %1; }"
                                 "SettingsTile:focus { border-color: %2; }")
                      .arg(ThemeContextX::cssColor(scheme.onSurface, m_tappable ? 0.05 : 0.0),
                           ThemeContextX::cssColor(scheme.primary, 1.0)));
}

// The card has no side margins: rows reach its edges, so their hover tint does too, and each tile
// insets its own content by 16.
SettingsCardSection::SettingsCardSection(const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(8);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(20, 20);
    header->addWidget(m_iconLabel);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::settingsSectionTitle());
    m_title->setAccessibleName(QString());
    header->addWidget(m_title, 1);
    column->addLayout(header);
    m_card = new QFrame(this);
    m_card->setObjectName(MCPDebugKeys::settingsCard());
    m_entries = new QVBoxLayout(m_card);
    m_entries->setContentsMargins(0, 6, 0, 6);
    m_entries->setSpacing(0);
    column->addWidget(m_card);
    // Its heading as well as its rows.
    AppFeedbackListener::keepTextClearOfNotices(this);
    applyTheme();
}

SettingsCardSection::~SettingsCardSection() = default;

void SettingsCardSection::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString SettingsCardSection::title() const
{
    return m_title->text();
}

// The layout makes the card the entry's parent, so the card owns it from here on, whatever parent
// it was created with.
void SettingsCardSection::addEntry(QWidget *entry)
{
    m_entries->addWidget(entry);
}

void SettingsCardSection::addDivider()
{
    m_entries->addWidget(settingsDivider(m_card));
}

void SettingsCardSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Needs no re-entry guard like the tile's: the style sheets go to child widgets, whose style
// changes do not come back to this widget's changeEvent.
void SettingsCardSection::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_iconLabel->setPixmap(AppIcons::icon(m_icon, scheme.primary, 20).pixmap(20, 20));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 700));
    // Selected by object name because labels and tiles are frames too, and a bare QFrame rule
    // would draw the border around each of them. The names must equal those the MCPDebugKeys
    // functions return, or the rules match nothing.
    m_card->setStyleSheet(
        QStringLiteral("QFrame#settings_card { background: %1; border: 1px solid %2; border-radius: 16px; }"
                       "QFrame#settings_divider { background: %2; border: none; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), ThemeContextX::cssColor(scheme.outlineVariant)));
}

// Sets no colour of its own. The line is painted by the card's style sheet, so it has to be placed
// inside a card.
QFrame *settingsDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(MCPDebugKeys::settingsDivider());
    line->setFixedHeight(1);
    line->setContentsMargins(16, 0, 16, 0);
    return line;
}

SettingsCardSection *SettingsSectionBuilder::buildSection(QWidget *parent, const QList<QWidget *> &entries,
                                                          const QString &icon, const QString &title)
{
    auto *section = new SettingsCardSection(icon, parent);
    section->setTitle(title);
    for (QWidget *entry : entries)
        section->addEntry(entry);
    return section;
}

SettingsTile *SettingsSectionBuilder::buildSwitchSetting(QWidget *parent, const QString &title, const QString &subtitle,
                                                         bool value, bool enabled)
{
    auto *tile = new SettingsTile(parent);
    tile->setLeadingIcon(QStringLiteral("toggle_on"));
    auto *toggle = new ToggleSwitch(tile);
    // Placed before the title is set, so that setTitle finds the switch and names it.
    tile->setTrailing(toggle);
    tile->setTitle(title);
    tile->setSubtitle(subtitle);
    // toggled also fires when code changes the state, which is why updateSwitch blocks signals;
    // the starting value set below is therefore not reported.
    QObject::connect(toggle, &QAbstractButton::toggled, tile,
                     [tile](bool checked) { Q_EMIT tile->controlChanged(checked); });
    updateSwitch(tile, value, enabled);
    return tile;
}

SettingsTile *SettingsSectionBuilder::buildDropdownSetting(QWidget *parent, const SettingsDropdownItems &items,
                                                           const QString &subtitle, const QString &title,
                                                           const QVariant &current, const QString &controlKey)
{
    auto *tile = new SettingsTile(parent);
    tile->setLeadingIcon(QStringLiteral("tune"));
    auto *combo = new QComboBox;
    if (!controlKey.isEmpty())
        combo->setObjectName(controlKey);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(150);
    auto *outline = new DesktopFocusOutline(combo, 10, nullptr, tile);
    tile->setTrailing(outline);
    tile->setTitle(title);
    tile->setSubtitle(subtitle);
    updateDropdown(tile, items, current);
    // activated fires only for a user's choice, unlike currentIndexChanged, and also when the same
    // item is picked again. Listeners must accept a value equal to the current one.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), tile, [tile, combo](int index) {
        if (index >= 0)
            Q_EMIT tile->controlChanged(combo->itemData(index));
    });
    return tile;
}

ToggleSwitch *SettingsSectionBuilder::switchOf(const SettingsTile *tile)
{
    return qobject_cast<ToggleSwitch *>(tile->trailing());
}

// Searches below the trailing widget because that is the focus outline and not the combo box. Null
// when the tile carries no dropdown.
QComboBox *SettingsSectionBuilder::dropdownOf(const SettingsTile *tile)
{
    return tile->trailing() ? tile->trailing()->findChild<QComboBox *>() : nullptr;
}

// The tile must carry a switch, as one from buildSwitchSetting does; the result of switchOf is
// used unchecked.
void SettingsSectionBuilder::updateSwitch(SettingsTile *tile, bool value, bool enabled)
{
    ToggleSwitch *toggle = switchOf(tile);
    {
        const QSignalBlocker block(toggle);
        toggle->setChecked(value);
    }
    // Only the switch is disabled, so the row's title and subtitle keep their full strength.
    toggle->setEnabled(enabled);
}

// Needs a tile from buildDropdownSetting. With an unchanged number of items, as after a change of
// language, texts and values are overwritten in place; a different number clears and refills the
// list.
void SettingsSectionBuilder::updateDropdown(SettingsTile *tile, const SettingsDropdownItems &items,
                                            const QVariant &current)
{
    QComboBox *combo = dropdownOf(tile);
    const QSignalBlocker block(combo);
    if (combo->count() != items.size()) {
        combo->clear();
        for (const auto &[value, label] : items)
            combo->addItem(label, value);
    } else {
        for (int i = 0; i < items.size(); ++i) {
            combo->setItemText(i, items[i].second);
            combo->setItemData(i, items[i].first);
        }
    }
    // A value that is not among the items gives -1 and leaves nothing selected: with values 1, 2
    // and 4, a current value of 3 shows an empty box.
    combo->setCurrentIndex(combo->findData(current));
    combo->setAccessibleName(tile->title());
}
