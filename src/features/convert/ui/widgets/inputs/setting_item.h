#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

class QCheckBox;

// A titled setting: title, muted subtitle, then the held control.
class SettingItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingItem)

public:
    SettingItem(const ThemeData &theme, const QString &title, const QString &subtitle, QWidget *control,
                QWidget *parent = nullptr);
    ~SettingItem() override;
};

// A rounded row with title and subtitle on the left and a switch on the right.
class SwitchSettingItem final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchSettingItem)

public:
    SwitchSettingItem(const ThemeData &theme, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    ~SwitchSettingItem() override;

    void setValue(bool value);
    bool value() const;
    QCheckBox *toggle() const { return m_switch; }

Q_SIGNALS:
    void toggled(bool on);

private:
    QCheckBox *m_switch = nullptr;
};
