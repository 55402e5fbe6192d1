#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

// A band filled with one colour and closed by the theme's divider line below.
// It is painted, not styled: a style sheet on a parent re-polishes every
// child and can leave buttons measured with the wrong font.
class DividedBand : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DividedBand)

public:
    explicit DividedBand(QWidget *parent = nullptr);
    ~DividedBand() override;

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
};
