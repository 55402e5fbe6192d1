/*
 * Paints an on/off switch from the button's checked, enabled and focus states; it keeps no state
 * of its own. All shapes are worked out from the widget's rectangle: the track sits inside it, the
 * knob inside the track, and the focus ring runs round the edge.
 */
#include "core/widgets/controls/toggle_switch.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"

#include <QtGui/QPainter>

namespace {

// The track, and round it room for the focus ring with a gap of the surface:
// a ring drawn on the track melts into the filled track of a switch that is on.
constexpr int kToggleRingRoom = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ToggleSwitch::~ToggleSwitch() = default;

QSize ToggleSwitch::sizeHint() const
{
    // The room is added on both sides, which makes the widget 50 by 30.
    return {44 + 2 * kToggleRingRoom, 24 + 2 * kToggleRingRoom};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel more than the ring room on each side: at 50 by 30 the track is 42 by 22, and its
    // radius 11.
    const QRectF track =
        QRectF(rect()).adjusted(kToggleRingRoom + 1, kToggleRingRoom + 1, -kToggleRingRoom - 1, -kToggleRingRoom - 1);
    const double radius = track.height() / 2;
    const bool on = isChecked();
    const double opacity = isEnabled() ? 1.0 : 0.38;
    painter.setOpacity(opacity);
    painter.setPen(on ? Qt::NoPen : QPen(scheme.outline, 1.5));
    painter.setBrush(on ? scheme.primary : scheme.surfaceContainerHighest);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = on ? track.height() - 6 : track.height() - 10;
    const double inset = (track.height() - knob) / 2;
    // With a track 22 high the knob is 16 wide when on and 12 when off, set in by 3 and 5. Its
    // centre then lies at x = 35 when on and x = 15 when off.
    const QPointF centre(on ? track.right() - inset - knob / 2 : track.left() + inset + knob / 2, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? scheme.onPrimary : scheme.outline);
    painter.drawEllipse(centre, knob / 2, knob / 2);
    if (hasFocus()) {
        // The ring does not take on the opacity set for the track and knob.
        painter.setOpacity(1.0);
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring's box is 28 high and its radius 11 + 3 = 14, half of that, so its ends run
        // parallel to the track's.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + kToggleRingRoom,
                                radius + kToggleRingRoom);
    }
}
