#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

#include <QtCore/QList>

class QVBoxLayout;

// A group of settings under a heading; collapsible sections fold their children.
class SettingsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSection)

public:
    SettingsSection(const ThemeData &theme, const QString &title, const QString &icon, const QList<QWidget *> &children,
                    const QString &subtitle = {}, bool collapsible = false, bool initiallyExpanded = true,
                    QWidget *parent = nullptr);
    ~SettingsSection() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget *body() const { return m_body; }

private:
    QWidget *m_body = nullptr;
    bool m_expanded = true;
};

// The titled panel of a tool page's settings: header, then the sections in a
// scrolling list with a divider between consecutive sections. It draws its
// edge line on the left beside the primary area, on top when stacked.
class SettingsPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPanel)

public:
    SettingsPanel(const ThemeData &theme, const QString &title, const QList<QWidget *> &sections,
                  QWidget *trailing = nullptr, QWidget *parent = nullptr);
    ~SettingsPanel() override;

    Qt::Orientation orientation() const;
    int dividerCount() const { return m_dividers; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeData m_theme;
    int m_dividers = 0;
};
