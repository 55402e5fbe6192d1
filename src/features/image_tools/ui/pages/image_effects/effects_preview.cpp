/*
 * Paints the preview of the effects editor and reports long presses on it. The owner feeds it
 * through setPicture, setFrame and the other setters, which schedule a repaint and, where the
 * layout can change, call resizeEvent(nullptr) to compare the picture's painted size with the last
 * one. Mouse and Space share one press state and one timer that ends in longPressed. The widget
 * does not switch to the original by itself: it emits the signal, and the view changes when
 * setShowOriginal is called. Geometry is computed anew from the current state on each call, so
 * painting and hit testing agree.
 */
#include "features/image_tools/ui/pages/image_effects/effects_preview.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLongPressMs = 500;
constexpr int kHintAnimationMs = 200;

// Blends each channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. An
// alpha of 0.7 blended halfway towards 1.0 gives 0.85.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

QRgb EffectsCheckerboardPainter::colorAt(int column, int row)
{
    return (column + row) % 2 == 0 ? 0xFF2A2A2A : 0xFF3A3A3A;
}

void EffectsCheckerboardPainter::paint(QPainter &painter, const QSizeF &size)
{
    // Rounds up so that a partly visible square still covers the edge: a width of 160 needs 11
    // columns, the last one reaching past the border.
    const int columns = int(std::ceil(size.width() / kSquare));
    const int rows = int(std::ceil(size.height() / kSquare));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            painter.fillRect(QRectF(column * kSquare, row * kSquare, kSquare, kSquare),
                             QColor::fromRgba(colorAt(column, row)));
}

EffectsPreview::EffectsPreview(const ThemeData &theme, QString viewingOriginal, QString longPressHint, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_viewingOriginal(std::move(viewingOriginal))
    , m_longPressHint(std::move(longPressHint))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::effectsPreview());
    setMinimumSize(160, 120);
    // Tab reaches it, so the keyboard can hold Space to see the original.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_longPressHint);
    // A screen reader's press cannot be held: each press switches between
    // the original and the result.
    exposeAsPushButton(this, [this] { Q_EMIT longPressed(!m_showOriginal); });
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(kLongPressMs);
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        if (!m_pressing)
            return;
        m_longPressed = true;
        Q_EMIT longPressed(true);
    });
    m_hintAnimation = new QVariantAnimation(this);
    m_hintAnimation->setDuration(kHintAnimationMs);
    // Every animation step stores the blend and repaints, since paintEvent reads m_hintBlend for
    // the pill's colours.
    connect(m_hintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hintBlend = value.toDouble();
        update();
    });
}

EffectsPreview::~EffectsPreview() = default;

void EffectsPreview::setPicture(const QImage &original, Load state)
{
    m_original = original;
    // Until setFrame brings a processed frame, the original stands in for it, so the old picture's
    // result is not shown with the new one.
    m_processed = original;
    m_state = state;
    update();
    // A null event means "no real resize, just check the picture's size". It has to follow the
    // assignments above, because pictureRect reads m_original and m_state.
    resizeEvent(nullptr);
}

void EffectsPreview::setFrame(const QImage &processed)
{
    m_processed = processed;
    update();
}

void EffectsPreview::setFrameStyle(const EffectsFrameStyle &style)
{
    if (style == m_style)
        return;
    // Only the border takes room away from the picture. A new colour or radius needs a repaint but
    // leaves the size alone.
    const bool moved = style.border != m_style.border || style.borderWidth != m_style.borderWidth;
    m_style = style;
    update();
    if (moved)
        resizeEvent(nullptr);
}

void EffectsPreview::setShowOriginal(bool showOriginal)
{
    if (showOriginal == m_showOriginal)
        return;
    m_showOriginal = showOriginal;
    m_hintAnimation->stop();
    // Starts from the present blend, not from 0 or 1, so a release halfway through the fade turns
    // back without a jump in colour.
    m_hintAnimation->setStartValue(m_hintBlend);
    m_hintAnimation->setEndValue(showOriginal ? 1.0 : 0.0);
    m_hintAnimation->start();
    update();
    // The original is shown without its border, so with a border on, this switch gives the picture
    // more or less room.
    resizeEvent(nullptr);
}

void EffectsPreview::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    update();
    resizeEvent(nullptr);
}

QString EffectsPreview::hintText() const
{
    return m_showOriginal ? m_viewingOriginal : m_longPressHint;
}

EffectsFrameStyle EffectsPreview::effectiveStyle() const
{
    // The original appears bare: no border and square corners. The geometry and path methods go
    // through here instead of reading m_style, which keeps them in step with what is painted.
    if (m_showOriginal)
        return {.border = false, .borderWidth = 0, .borderColor = m_style.borderColor, .radius = 0};
    return m_style;
}

QRectF EffectsPreview::pictureRect() const
{
    const EffectsFrameStyle style = effectiveStyle();
    const double margin = m_compact ? 16 : 32;
    const double border = style.border ? std::max(0, style.borderWidth) : 0;
    // In a 400 x 300 widget with a border of 10, the margin of 32 leaves a room of 316 x 216. A
    // 1600 x 1200 picture is scaled by min(0.1975, 0.18) = 0.18 to 288 x 216 and centred at (56,
    // 42).
    const QRectF room = QRectF(rect()).adjusted(margin + border, margin + border, -margin - border, -margin - border);
    // A widget smaller than its margins gives an empty rectangle at the centre instead of a
    // negative scale.
    if (room.width() <= 0 || room.height() <= 0)
        return {room.center(), QSizeF(0, 0)};
    // Without a usable picture a 4:3 box takes its place, which also avoids dividing by the zero
    // size of a null image.
    const QSizeF natural = m_state == Load::failed || m_original.isNull() ? QSizeF(4, 3) : QSizeF(m_original.size());
    const double scale = std::min(room.width() / natural.width(), room.height() / natural.height());
    const QSizeF size = natural * scale;
    return {room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(), size.height()};
}

QRectF EffectsPreview::outerRect() const
{
    const EffectsFrameStyle style = effectiveStyle();
    const double border = style.border ? std::max(0, style.borderWidth) : 0;
    return pictureRect().adjusted(-border, -border, border, border);
}

QPainterPath EffectsPreview::clipPath() const
{
    const EffectsFrameStyle style = effectiveStyle();
    // The inner corner is the outer radius less the border's width, so both curves share a centre:
    // radius 20 with border 8 gives 12. A border wider than the radius gives square inner corners.
    const double inner = std::max(0, style.radius - (style.border ? style.borderWidth : 0));
    QPainterPath path;
    path.addRoundedRect(pictureRect(), inner, inner);
    return path;
}

QPainterPath EffectsPreview::borderPath() const
{
    const EffectsFrameStyle style = effectiveStyle();
    QPainterPath path;
    if (!style.border || style.borderWidth <= 0)
        return path;
    // With the odd-even rule the inner shape cuts a hole in the outer one, leaving just the ring
    // to be filled.
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(outerRect(), style.radius, style.radius);
    path.addPath(clipPath());
    return path;
}

void EffectsPreview::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    const QSizeF size = pictureRect().size();
    // Compares the size alone; a picture that merely moves emits nothing. The first check differs
    // from the default, invalid size and so emits once.
    if (size != m_lastPictureSize) {
        m_lastPictureSize = size;
        Q_EMIT pictureGeometryChanged();
    }
}

void EffectsPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Drawn before antialiasing is switched on, so that neighbouring squares meet without blended
    // edges.
    EffectsCheckerboardPainter::paint(painter, size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    if (m_state == Load::failed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.colorScheme.surfaceContainerHighest);
        painter.drawRoundedRect(picture, 8, 8);
        const int icon = int(std::clamp(picture.height() / 4, 24.0, 64.0));
        painter.drawPixmap(QPointF(picture.center().x() - icon / 2.0, picture.center().y() - icon / 2.0),
                           AppIcons::pixmap(QStringLiteral("broken_image"), m_theme.colorScheme.onSurfaceVariant, icon,
                                            devicePixelRatioF()));
    } else {
        const QImage shown = shownImage();
        if (!shown.isNull()) {
            // The clip is confined by save and restore; left in place, it would cut off the border
            // ring, which lies outside the picture.
            painter.save();
            painter.setClipPath(clipPath());
            painter.drawImage(picture, shown);
            painter.restore();
        }
        const QPainterPath ring = borderPath();
        if (!ring.isEmpty())
            painter.fillPath(ring, effectiveStyle().borderColor);
    }

    // The hint pill, centred near the bottom edge.
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString text = hintText();
    const QSizeF pill(metrics.horizontalAdvance(text) + 28, metrics.height() + 12);
    const QRectF pillRect(width() / 2.0 - pill.width() / 2, height() - pill.height() - 12, pill.width(), pill.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(QColor::fromRgba(0xB3000000), m_theme.colorScheme.primary, m_hintBlend));
    painter.drawRoundedRect(pillRect, pill.height() / 2, pill.height() / 2);
    painter.setPen(mix(Qt::white, m_theme.colorScheme.onPrimary, m_hintBlend));
    painter.drawText(pillRect, Qt::AlignCenter, text);
    if (hasFocus()) {
        painter.setPen(QPen(ThemeRenderer::focusRingColor(m_theme), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void EffectsPreview::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Presses on the surrounding checkerboard are ignored, while the border counts as part of the
    // picture.
    if (event->button() != Qt::LeftButton || !outerRect().contains(event->position()))
        return;
    m_pressing = true;
    m_longPressed = false;
    m_pressTimer->start();
}

void EffectsPreview::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        endPress();
}

void EffectsPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held key sends repeated presses. Skipping them keeps the timer from restarting, which
    // would otherwise put off the long press.
    if (!event->isAutoRepeat() && !m_pressing) {
        m_pressing = true;
        m_longPressed = false;
        m_pressTimer->start();
    }
}

void EffectsPreview::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat also sends releases while the key is still down, and these must not end the
    // press. Modifiers are not checked here, so a Space let go after Shift was added still ends
    // it.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    endPress();
}

void EffectsPreview::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void EffectsPreview::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Once the focus has gone, the release of Space goes to another widget, so the press has to
    // end here or the original would stay on show.
    endPress();
    update();
}

// Shared end of mouse, key and focus presses, harmless when no press is running. A press let go
// before the 500 ms are up stops the timer and emits nothing. The flags are cleared before the
// signal, so a slot that calls back finds the widget idle.
void EffectsPreview::endPress()
{
    m_pressTimer->stop();
    const bool wasLong = m_longPressed;
    m_pressing = false;
    m_longPressed = false;
    if (wasLong)
        Q_EMIT longPressed(false);
}
