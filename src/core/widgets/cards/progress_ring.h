#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

class QVariantAnimation;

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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    double m_stroke;
    int m_angle = 0;
    std::optional<double> m_value;
    QVariantAnimation *m_spin = nullptr;
};
