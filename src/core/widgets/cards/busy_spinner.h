#pragma once

#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

class QVariantAnimation;

// A circular spinner turning without a value.
class BusySpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySpinner)

public:
    BusySpinner(const QColor &color, int side, double stroke, QWidget *parent = nullptr);
    ~BusySpinner() override;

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

// The still arc a start or save button shows while its work runs.
QIcon busyRingIcon(const QColor &color, int side = 18);
