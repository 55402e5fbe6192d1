#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

// The strip between sidebar and content that changes the sidebar's width by
// drag and by keys (arrows ±8, with Shift ±24, Home and End to the limits).
// It asks for a width; the page answers with the width it took.
class SidebarResizeHandle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarResizeHandle)

public:
    explicit SidebarResizeHandle(QWidget *parent = nullptr);
    ~SidebarResizeHandle() override;

    // The sidebar's width now, which drags and keys start from.
    void setCurrentWidth(double width) { m_width = width; }
    void setTheme(const ThemeData &theme);
    void setTexts(const QString &label, const QString &value, const QString &hint);

Q_SIGNALS:
    void widthRequested(double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double m_width = 0;
    ThemeData m_theme;
    bool m_dragging = false;
    double m_lastX = 0;
};
