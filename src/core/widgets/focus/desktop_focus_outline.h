#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// The keyboard-focus ring around a control, drawn from the theme's desktop
// interaction settings (nothing without them). The ring stands out from the
// child by gap + width, so the outline reserves that room around it.
class DesktopFocusOutline final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopFocusOutline)

public:
    // focusSource: the widget whose focus shows the ring; without one, the
    // ring shows while any widget inside the child has the focus.
    DesktopFocusOutline(QWidget *child, double borderRadius, QWidget *focusSource = nullptr, QWidget *parent = nullptr);
    ~DesktopFocusOutline() override;

    void setFocusSource(QWidget *focusSource);
    bool isRingShown() const { return m_shown; }
    QWidget *ring() const { return m_ring; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onFocusChanged();
    void applyTheme();

    QWidget *m_child = nullptr;
    QPointer<QWidget> m_focusSource;
    QWidget *m_ring = nullptr;
    double m_radius = 0;
    bool m_shown = false;
};
