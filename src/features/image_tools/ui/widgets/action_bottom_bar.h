#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

class QPushButton;
class QGridLayout;
class QLabel;

struct ActionBottomBarOptions
{
    QString label;
    QString icon;
    // The primary button takes clicks (never while loading).
    bool enabled = false;
    bool isLoading = false;
    // No secondary button without a label.
    QString secondaryLabel;
    bool secondaryEnabled = false;
};

// The page's main action: optional info view at the start, the optional
// secondary button and the primary button (a spinner while loading).
class ActionBottomBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionBottomBar)

public:
    ActionBottomBar(const ThemeData &theme, QWidget *info = nullptr, QWidget *parent = nullptr);
    ~ActionBottomBar() override;

    void setOptions(ActionBottomBarOptions options);
    void setInfo(QWidget *info);
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *secondaryButton() const { return m_secondary; }
    bool isLoading() const { return m_options.isLoading; }

Q_SIGNALS:
    void pressed();
    void secondaryPressed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ThemeData m_theme;
    ActionBottomBarOptions m_options;
    QWidget *m_info = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
    QGridLayout *m_grid = nullptr;
};

// Grey and white squares of 6 × 6 behind transparent pictures, grey first.
class CheckerboardWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckerboardWidget)

public:
    explicit CheckerboardWidget(QWidget *parent = nullptr);
    ~CheckerboardWidget() override;

    static void paintCheckerboard(QPainter &painter, const QRectF &area, const QColor &dark = QColor(0xFFBDBDBD),
                                  const QColor &light = Qt::white);

protected:
    void paintEvent(QPaintEvent *event) override;
};
