/*
 * Measures and paints a one-line status badge. The colour is the caller's own if one was set, else
 * the theme's colour for the current tone, looked up whenever it is needed, so a theme change only
 * takes a repaint. sizeHint and paintEvent share the same font, paddings and icon sizes and have
 * to stay in step. Setters that can change the size ask for a new layout; those that change only
 * the colour just repaint.
 */
#include "core/widgets/controls/status_badge.h"

#include "core/theme/theme_context_x.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

constexpr int kIconSize = 14;
constexpr int kIconGap = 4;

// A plain badge has no side padding, so its text lines up with whatever stands above or below it.
int horizontalPadding(StatusBadge::Look look)
{
    return look == StatusBadge::Look::pill ? 8 : 0;
}

int verticalPadding(StatusBadge::Look look)
{
    return look == StatusBadge::Look::pill ? 3 : 1;
}

} // namespace

QColor statusToneColor(StatusTone tone, const QWidget *widget)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(widget);
    switch (tone) {
    case StatusTone::success:
        return status.success;
    case StatusTone::info:
        return status.info;
    case StatusTone::warning:
        return status.warning;
    case StatusTone::error:
        return status.error;
    // Neutral leaves the switch and shares the final return, which also covers a value outside the
    // enum.
    case StatusTone::neutral:
        break;
    }
    return status.neutral;
}

StatusBadge::StatusBadge(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

StatusBadge::~StatusBadge() = default;

void StatusBadge::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The text is painted rather than held by a label, so assistive technology gets it from here.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusBadge::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void StatusBadge::setTone(StatusTone tone)
{
    m_tone = tone;
    // Drops a colour given to setColor, so whichever of the two setters was called last decides.
    m_color.reset();
    update();
}

void StatusBadge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void StatusBadge::setLook(Look look)
{
    m_look = look;
    updateGeometry();
    update();
}

QColor StatusBadge::color() const
{
    // An empty m_color means the tone decides.
    return m_color.value_or(statusToneColor(m_tone, this));
}

QFont StatusBadge::badgeFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // One pixel of slack: advances are fractional, elision is not.
    int w = metrics.horizontalAdvance(m_text) + 1 + 2 * horizontalPadding(m_look);
    // A pill with an icon and a text 40 wide comes to 41 + 16 + 18 = 75. Without a text the gap
    // after the icon is left out.
    if (!m_iconName.isEmpty())
        w += kIconSize + (m_text.isEmpty() ? 0 : kIconGap);
    // The taller of text and icon counts, so the height does not change when an icon is added to a
    // text at least 14 high.
    const int h = std::max(metrics.height(), kIconSize) + 2 * verticalPadding(m_look);
    return {w, h};
}

QSize StatusBadge::minimumSizeHint() const
{
    return sizeHint();
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look == Look::pill) {
        QPainterPath path;
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(path, withOpacity(tint, 0.14));
        painter.setPen(QPen(withOpacity(tint, 0.35), 1));
        // The painter has no brush set, so this strokes the outline only and leaves the tint as
        // filled above.
        painter.drawPath(path);
    }
    int x = horizontalPadding(m_look);
    if (!m_iconName.isEmpty()) {
        const QIcon icon = AppIcons::icon(m_iconName, tint, kIconSize);
        icon.paint(&painter, QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize));
        x += kIconSize + kIconGap;
    }
    painter.setFont(badgeFont());
    painter.setPen(tint);
    // What is left between the icon and the right padding. At the hinted 75 of the example in
    // sizeHint that is 75 - 26 - 8 = 41, enough for the text of 40; in a narrower badge the text
    // is elided.
    const QRect textRect(x, 0, width() - x - horizontalPadding(m_look), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(badgeFont()).elidedText(m_text, Qt::ElideRight, textRect.width()));
}

void StatusBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Polishing may change the font the hint was measured with.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    if (ThemeContextX::isThemeChange(event))
        update();
}
