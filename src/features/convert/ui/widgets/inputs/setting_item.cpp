/*
 * Lays out two kinds of settings row: a heading and hint above a control supplied by the caller,
 * and a heading and hint beside a built-in check box. Both give the title to the control as its
 * accessible name. The check box row reports toggles by the user, while a value set through
 * setValue stays silent.
 */
#include "features/convert/ui/widgets/inputs/setting_item.h"

#include "core/debug/keys/convert.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

SettingItem::SettingItem(const ThemeData &theme, const QString &title, const QString &subtitle, QWidget *control,
                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *heading = makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, this);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setWordWrap(true);
    // Caps the heading at two lines plus two spare pixels: a line spacing of 18 gives 38. It is
    // measured after setFont because the heavier font is the one that counts.
    heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(heading);
    column->addSpacing(4);
    QLabel *hint =
        makeTextLabel(subtitle, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(12);
    // A null control is allowed and leaves just the heading and hint. Otherwise the item becomes
    // its parent and deletes it along with itself.
    if (control) {
        control->setParent(this);
        column->addWidget(control);
        // A screen reader reads the control by the item's title.
        QList<QWidget *> parts = control->findChildren<QWidget *>();
        // findChildren leaves out the control itself, so it is added by hand. Only parts reachable
        // by Tab and still without a name get the title; a name set earlier is kept, and children
        // added to the control later are not covered.
        parts.prepend(control);
        for (QWidget *part : std::as_const(parts)) {
            if ((part->focusPolicy() & Qt::TabFocus) && part->accessibleName().isEmpty())
                part->setAccessibleName(title);
        }
    }
}

SettingItem::~SettingItem() = default;

SwitchSettingItem::SwitchSettingItem(const ThemeData &theme, const QString &title, const QString &subtitle,
                                     QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::convertSwitchSetting());
    // The selector spells the name out, so the style applies only while the object name set above
    // is that same string.
    setStyleSheet(QStringLiteral("#convert_switch_setting { background: %1; border-radius: 12px; }")
                      .arg(cssColor(theme.colorScheme.surfaceContainerLow)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *heading = makeTextLabel(title, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    QFont font = heading->font();
    font.setWeight(QFont::Medium);
    heading->setFont(font);
    texts->addWidget(heading);
    QLabel *hint =
        makeTextLabel(subtitle, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    hint->setWordWrap(true);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(MCPDebugKeys::convertSwitchToggle());
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QCheckBox::toggled, this, &SwitchSettingItem::toggled);
}

SwitchSettingItem::~SwitchSettingItem() = default;

void SwitchSettingItem::setValue(bool value)
{
    // Blocks every signal of the check box until the function returns, so listeners connected
    // directly to toggle() hear nothing either.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(value);
}

bool SwitchSettingItem::value() const
{
    return m_switch->isChecked();
}
