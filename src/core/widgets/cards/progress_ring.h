#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QVariantAnimation;

// A circular progress ring turning without a value; it turns only while shown.
class ProgressRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressRing)

public:
    ProgressRing(const QColor &color, int side, double stroke, QWidget *parent = nullptr);
    ~ProgressRing() override;

    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    double m_stroke;
    int m_angle = 0;
    QVariantAnimation *m_spin = nullptr;
};
