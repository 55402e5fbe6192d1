#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>

class QBoxLayout;
class QComboBox;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// One row of a settings card: a leading mark, the title over the subtitle and
// an optional trailing control. A tile with a tap handler is a button (mouse,
// Enter, Space); without one it is disabled unless it carries a control.
class SettingsTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTile)

public:
    explicit SettingsTile(QWidget *parent = nullptr);
    ~SettingsTile() override;

    // An icon of the theme font in colour (the primary one when invalid).
    void setLeadingIcon(const QString &icon, const QColor &color = {});
    // Replaces the leading mark by a widget of the caller's.
    void setLeading(QWidget *leading);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // A widget at the title's end (a badge).
    void setTitleSuffix(QWidget *suffix);
    void setTitleColor(const QColor &color, int weight);
    void setTrailing(QWidget *trailing);
    void setChevron(bool chevron);
    // A tappable tile is enabled, takes the focus and reports taps; one that is
    // not is disabled.
    void setTappable(bool tappable);
    // What the trailing control reports a user's change to.

    QString title() const;
    QString subtitle() const;
    QWidget *trailing() const { return m_trailing; }
    QLabel *titleLabel() const { return m_title; }
    bool isTappable() const { return m_tappable; }
    // Runs the tap handler when the tile is enabled.
    void tap();

Q_SIGNALS:
    void tapped();
    // The user changed the trailing switch or dropdown.
    void controlChanged(const QVariant &value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QLabel *m_leading = nullptr;
    QWidget *m_customLeading = nullptr;
    QString m_icon;
    QColor m_iconColor;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QBoxLayout *m_titleRow = nullptr;
    QBoxLayout *m_row = nullptr;
    QWidget *m_trailing = nullptr;
    QLabel *m_chevron = nullptr;
    QColor m_titleColor;
    int m_titleWeight = 500;
    bool m_applyingTheme = false;
    bool m_tappable = false;
};

// A titled group: a header row (icon and bold title) over one card holding the entries.
class SettingsCardSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCardSection)

public:
    SettingsCardSection(const QString &icon, QWidget *parent = nullptr);
    ~SettingsCardSection() override;

    void setTitle(const QString &title);
    QString title() const;
    void addEntry(QWidget *entry);
    void addDivider();
    QFrame *card() const { return m_card; }
    QVBoxLayout *entries() const { return m_entries; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_icon;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_title = nullptr;
    QFrame *m_card = nullptr;
    QVBoxLayout *m_entries = nullptr;
};

// A thin line between the rows of a card.
QFrame *settingsDivider(QWidget *parent);

using SettingsDropdownItems = QList<QPair<QVariant, QString>>;

// The builders every section and tile of the settings page is made from.
class SettingsSectionBuilder final
{
public:
    SettingsSectionBuilder() = delete;

    static SettingsCardSection *buildSection(QWidget *parent, const QList<QWidget *> &entries, const QString &icon,
                                             const QString &title);
    // The switch carries the title as its accessible name; the tile's
    // controlChanged reports a flip.
    static SettingsTile *buildSwitchSetting(QWidget *parent, const QString &title, const QString &subtitle, bool value,
                                            bool enabled);
    // A combo box inside a focus outline; its accessible name is the title and
    // the tile's controlChanged reports the chosen item's value.
    static SettingsTile *buildDropdownSetting(QWidget *parent, const SettingsDropdownItems &items,
                                              const QString &subtitle, const QString &title, const QVariant &current,
                                              const QString &controlKey = {});

    static ToggleSwitch *switchOf(const SettingsTile *tile);
    static QComboBox *dropdownOf(const SettingsTile *tile);
    // Shows value and enables or disables the switch, without reporting a change.
    static void updateSwitch(SettingsTile *tile, bool value, bool enabled);
    // Relabels the items and selects current, without reporting a change.
    static void updateDropdown(SettingsTile *tile, const SettingsDropdownItems &items, const QVariant &current);
};
