/*
 * Builds a row of tool buttons that act as one choice. m_selected holds the chosen value and is
 * the source of truth; syncChecks copies it to the buttons' checked states after every change. A
 * user's click goes through the lambda made in addSegment, which emits selectionChanged, while
 * setSelected and clearSelection change the state silently. applyTheme builds each button's style
 * from its place in the row, so it runs again after each added segment and each theme change.
 */
#include "core/widgets/controls/segmented_button.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

SegmentedButton::SegmentedButton(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

SegmentedButton::~SegmentedButton() = default;

void SegmentedButton::addSegment(const QString &value, const QString &label, const QString &key)
{
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setMinimumHeight(34);
    if (!key.isEmpty())
        button->setObjectName(key);
    m_group->addButton(button);
    m_row->addWidget(button);
    m_segments.append({value, button});
    // clicked comes from a press and not from setChecked, so syncing the buttons from code cannot
    // come back here. A press on the chosen segment only restores the checks and emits nothing.
    connect(button, &QToolButton::clicked, this, [this, value] {
        if (value == m_selected) {
            syncChecks();
            return;
        }
        m_selected = value;
        syncChecks();
        // Emitted last, so a slot that calls selected() already reads the new value.
        Q_EMIT selectionChanged(value);
    });
    // An empty m_selected means nothing is chosen, so the first segment added becomes the
    // selection, without a signal.
    if (m_selected.isEmpty())
        m_selected = value;
    syncChecks();
    // All segments are styled again: the one that was last until now has to lose its rounded right
    // end.
    applyTheme();
}

void SegmentedButton::setSegmentLabel(const QString &value, const QString &label)
{
    // An unknown value is ignored here and in the other setters that take one.
    QToolButton *button = segment(value);
    if (!button || button->text() == label)
        return;
    button->setText(label);
    relayout();
}

void SegmentedButton::setSegmentIcon(const QString &value, const QIcon &icon)
{
    QToolButton *button = segment(value);
    if (!button)
        return;
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    relayout();
}

void SegmentedButton::relayout()
{
    // A label change while hidden would otherwise keep the old widths until
    // something else asks for a layout.
    m_row->invalidate();
    // invalidate drops the cached size hints and activate lays the row out at once; updateGeometry
    // then tells the layout around this widget.
    m_row->activate();
    updateGeometry();
}

void SegmentedButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

void SegmentedButton::setSelected(const QString &value)
{
    // A value without a segment leaves the current selection in place, so a selection can be set
    // only after its segment is added.
    if (!segment(value))
        return;
    m_selected = value;
    syncChecks();
}

void SegmentedButton::clearSelection()
{
    // Cleared before the sync, so that no segment with a non-empty value matches and all of those
    // get unchecked.
    m_selected.clear();
    // An exclusive group keeps one button checked.
    m_group->setExclusive(false);
    syncChecks();
    m_group->setExclusive(true);
}

QToolButton *SegmentedButton::segment(const QString &value) const
{
    for (const auto &entry : m_segments) {
        if (entry.first == value)
            return entry.second;
    }
    return nullptr;
}

int SegmentedButton::count() const
{
    return int(m_segments.size());
}

void SegmentedButton::syncChecks()
{
    // The order of the segments does not matter: an exclusive group refuses to uncheck its checked
    // button, but checking the new one then unchecks the old one.
    for (const auto &entry : m_segments)
        entry.second->setChecked(entry.first == m_selected);
}

void SegmentedButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void SegmentedButton::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const QString outline = ThemeContextX::cssColor(c.outline);
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool first = i == 0;
        // A row of three gets the left and right radii 17/0, 0/0 and 0/17; a single segment is
        // both first and last and is rounded at both ends. 17 is half the minimum height of 34.
        const bool last = i == m_segments.size() - 1;
        // Neighbours share one border line: only the first draws its left edge.
        const QString radius = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                                              " border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                                   .arg(first ? 17 : 0)
                                   .arg(last ? 17 : 0);
        // All nine strings go in with one arg call, which fills the places in a single pass, so
        // their order must follow the numbers. On focus the border grows from 1 to 2 while the
        // vertical padding drops from 6 to 5: both add up to 7, so the text does not jump up or
        // down.
        m_segments[i].second->setStyleSheet(
            QStringLiteral("QToolButton { padding: 6px 14px; font-size: 13px; font-weight: 600; color: %1;"
                           " background: transparent; border: 1px solid %2; %3 %4 }"
                           "QToolButton:checked { background: %5; color: %6; }"
                           "QToolButton:hover:!checked { background: %7; }"
                           "QToolButton:disabled { color: %8; }"
                           // The keyboard ring is wider than the shared border line.
                           "QToolButton:focus { border: 2px solid %9; padding: 5px 13px; }")
                .arg(ThemeContextX::cssColor(c.onSurface), outline, radius,
                     first ? QString() : QStringLiteral("border-left: none;"),
                     ThemeContextX::cssColor(c.secondaryContainer), ThemeContextX::cssColor(c.onSecondaryContainer),
                     ThemeContextX::cssColor(c.onSurface, 0.08), ThemeContextX::cssColor(c.onSurface, 0.38),
                     ThemeContextX::cssColor(c.primary)));
    }
}
