#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <functional>

// The strip between sidebar and content that changes the sidebar's width by
// drag and by keys (arrows ±8, with Shift ±24, Home and End to the limits).
class SidebarResizeHandle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarResizeHandle)

public:
    struct Callbacks
    {
        std::function<double()> width;
        std::function<void(double)> setWidth;
    };

    explicit SidebarResizeHandle(Callbacks callbacks, QWidget *parent = nullptr);
    ~SidebarResizeHandle() override;

    void setTheme(const ThemeData &theme);
    void setTexts(const QString &label, const QString &value, const QString &hint);
    bool isDragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Callbacks m_callbacks;
    ThemeData m_theme;
    bool m_dragging = false;
    double m_lastX = 0;
};
