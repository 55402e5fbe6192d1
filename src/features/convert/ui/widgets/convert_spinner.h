#pragma once

#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

class QVariantAnimation;

// A circular spinner turning without a value.
class ConvertSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertSpinner)

public:
    ConvertSpinner(const QColor &color, int side, double stroke, QWidget *parent = nullptr);
    ~ConvertSpinner() override;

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

// The still arc the start buttons show while a conversion runs.
QIcon convertBusyIcon(const QColor &color, int side = 18);
