/*
 * Draws a ring that either turns or stands at a fixed share, and runs the clock behind the
 * turning. The clock's animation stores an angle and calls a callback, which repaints the ring,
 * and the paint then reads that angle back. Setting a value stops the clock, and clearing it lets
 * the clock run again while the widget is visible.
 */
#include "core/widgets/cards/progress_ring.h"

#include "core/debug/keys/core.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

#include <algorithm>

ProgressRing::ProgressRing(const QColor &color, int side, double stroke, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(stroke)
{
    setObjectName(MCPDebugKeys::progressRing());
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin = new SpinClock(this, [this] { update(); });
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
    // Half the pen lies outside the drawn path, so the box shrinks by that and half a pixel more:
    // a stroke of 4 gives 2.5 per side.
    const double inset = m_stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (!m_value) {
        // QPainter counts sixteenths of a degree, counterclockwise when positive, so the minus
        // makes a growing angle turn clockwise.
        painter.drawArc(box, -m_spin->angle() * 16, 270 * 16);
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
    m_spin->setWanted(!m_value);
    update();
}

SpinClock::SpinClock(QWidget *widget, std::function<void()> onStep)
    : QObject(widget)
    , m_widget(widget)
    , m_onStep(std::move(onStep))
{
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(360);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        if (m_onStep)
            m_onStep();
    });
    widget->installEventFilter(this);
    follow();
}

SpinClock::~SpinClock() = default;

void SpinClock::setWanted(bool wanted)
{
    m_wanted = wanted;
    follow();
}

bool SpinClock::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

bool SpinClock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        follow();
    return QObject::eventFilter(watched, event);
}

void SpinClock::follow()
{
    // Starting an animation that already runs does nothing, so repeated calls don't throw the
    // angle back to 0.
    if (m_wanted && m_widget->isVisible())
        m_animation->start();
    else
        m_animation->stop();
}
