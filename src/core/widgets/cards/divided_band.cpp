/*
 * Paints the whole area in a settable colour, then a one-pixel divider over its bottom row.
 */
#include "core/widgets/cards/divided_band.h"

#include "core/theme/theme_context_x.h"

#include <QtGui/QPainter>

DividedBand::DividedBand(QWidget *parent)
    : QWidget(parent)
{
}

DividedBand::~DividedBand() = default;

void DividedBand::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void DividedBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    // The divider colour is looked up at each paint, so no copy of it has to be kept current.
    painter.fillRect(QRect(0, height() - 1, width(), 1), ThemeContextX::semantic(this).divider);
}
