#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// The turning angle of busy marks: 0..359 once a second, running only while
// wanted and its widget is shown; each step calls onStep (a repaint).
class SpinClock final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpinClock)

public:
    SpinClock(QWidget *widget, std::function<void()> onStep);
    ~SpinClock() override;

    int angle() const { return m_angle; }
    void setWanted(bool wanted);
    bool isRunning() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget *m_widget;
    std::function<void()> m_onStep;
    QVariantAnimation *m_animation = nullptr;
    int m_angle = 0;
    bool m_wanted = true;
};

// A circular progress ring: turning without a value (only while shown), or
// standing still at a value of 0..1 over a faint track.
class ProgressRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressRing)

public:
    ProgressRing(const QColor &color, int side, double stroke, QWidget *parent = nullptr);
    ~ProgressRing() override;

    void setColor(const QColor &color);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_stroke;
    std::optional<double> m_value;
    SpinClock *m_spin = nullptr;
};
