#include "core/widgets/cards/progress_ring.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

#include <algorithm>

ProgressRing::ProgressRing(const QColor &color, int side, double stroke, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(stroke)
{
    setObjectName(QStringLiteral("progress_ring"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

ProgressRing::~ProgressRing() = default;

void ProgressRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double inset = m_stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (!m_value) {
        painter.drawArc(box, -m_angle * 16, 270 * 16);
        return;
    }
    QColor track = m_color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    painter.setPen(pen);
    // Clockwise from twelve o'clock.
    painter.drawArc(box, 90 * 16, -int(std::clamp(*m_value, 0.0, 1.0) * 360 * 16));
}

void ProgressRing::setValue(std::optional<double> value)
{
    m_value = value;
    if (m_value)
        m_spin->stop();
    else if (isVisible())
        m_spin->start();
    update();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_value)
        m_spin->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}
