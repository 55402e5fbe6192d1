/*
 * Turns a mouse drag on the crop frame into a new frame, with positions and frames expressed as
 * fractions of the picture. A drag begins with start, which stores the pointer, the grabbed handle
 * and the frame; update then measures the total movement from that stored point and sends it to
 * moved, resizedFromEdge or resizedFromCorner; end forgets all three. The three resizing and
 * moving functions are static and work purely from their arguments. Pixel sizes of the image
 * matter only for a locked ratio, because equal fractions are not equal pixels unless the image is
 * square.
 */
#include "features/image_tools/ui/pages/image_crop/crop_geometry.h"

#include <QtCore/QSizeF>

#include <algorithm>
#include <cmath>

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 0.03;
}

// clamp that tolerates an empty range (a locked ratio can leave one): the
// lower bound wins, and the caller's intersection keeps the frame inside.
double clampTo(double value, double low, double high)
{
    // std::clamp is undefined when low exceeds high, while this order of min and max is not: value
    // 0.4, low 0.5, high 0.3 gives min 0.3, then max 0.5.
    return std::max(low, std::min(value, high));
}

} // namespace

QString cropDragHandleName(CropDragHandle handle)
{
    // Indexed by the enum's integer value, so the order must match CropDragHandle exactly; a new
    // enum value needs its name at the same position or the lookup reads the wrong entry or past
    // the end.
    static const char *names[] = {"topLeft", "topRight", "bottomLeft", "bottomRight", "top",
                                  "bottom",  "left",     "right",      "move"};
    return QStringLiteral("CropDragHandle.") + QLatin1String(names[int(handle)]);
}

std::optional<CropDragHandle> detectHandle(const CropRectF &rect, const QPointF &point)
{
    const double x = point.x();
    const double y = point.y();
    const double cx = (rect.left + rect.right) / 2;
    const double cy = (rect.top + rect.bottom) / 2;
    // Order decides where the zones overlap. On a frame from 0.5 to 0.55 the horizontal centre
    // 0.525 is only 0.025 from the left edge, so a point there on the top edge grabs topLeft and
    // not top.
    if (near(x, rect.left) && near(y, rect.top))
        return CropDragHandle::topLeft;
    if (near(x, rect.right) && near(y, rect.top))
        return CropDragHandle::topRight;
    if (near(x, rect.left) && near(y, rect.bottom))
        return CropDragHandle::bottomLeft;
    if (near(x, rect.right) && near(y, rect.bottom))
        return CropDragHandle::bottomRight;
    if (near(x, cx) && near(y, rect.top))
        return CropDragHandle::top;
    if (near(x, cx) && near(y, rect.bottom))
        return CropDragHandle::bottom;
    if (near(x, rect.left) && near(y, cy))
        return CropDragHandle::left;
    if (near(x, rect.right) && near(y, cy))
        return CropDragHandle::right;
    // Comes last because the zones above reach inside the frame too and would otherwise be hidden
    // by it.
    if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)
        return CropDragHandle::move;
    return std::nullopt;
}

void CropGestureController::start(const CropRectF &current, const QPointF &position, const QSizeF &displayed)
{
    // Divides by the size unchecked, so the caller must pass a non-empty one. The point is not
    // clamped: one slightly outside the picture, such as x = -0.02, can still grab an edge lying
    // at 0.
    const QPointF point(position.x() / displayed.width(), position.y() / displayed.height());
    m_dragStart = point;
    // May be empty when the press misses the frame; update then yields nothing for the whole drag.
    m_handle = detectHandle(current, point);
    m_rectAtStart = current;
}

std::optional<CropRectF> CropGestureController::update(const QPointF &position, const QSizeF &displayed,
                                                       std::optional<double> lockedRatio, int imageWidth,
                                                       int imageHeight) const
{
    if (!m_dragStart || !m_rectAtStart || !m_handle)
        return std::nullopt;
    // Holding the pointer within the picture stops the movement at its border, however far the
    // mouse travels beyond.
    const double x = std::clamp(position.x() / displayed.width(), 0.0, 1.0);
    const double y = std::clamp(position.y() / displayed.height(), 0.0, 1.0);
    // Measured from the press and applied to the frame saved then, not to the previous result, so
    // clamping and rounding do not build up and moving the pointer back undoes the change.
    const double dx = x - m_dragStart->x();
    const double dy = y - m_dragStart->y();
    const CropRectF &s = *m_rectAtStart;
    switch (*m_handle) {
    case CropDragHandle::move:
        return moved(s, dx, dy);
    case CropDragHandle::topLeft:
        return resizedFromCorner(s, true, true, dx, dy, lockedRatio, imageWidth, imageHeight);
    case CropDragHandle::topRight:
        return resizedFromCorner(s, false, true, dx, dy, lockedRatio, imageWidth, imageHeight);
    case CropDragHandle::bottomLeft:
        return resizedFromCorner(s, true, false, dx, dy, lockedRatio, imageWidth, imageHeight);
    case CropDragHandle::bottomRight:
        return resizedFromCorner(s, false, false, dx, dy, lockedRatio, imageWidth, imageHeight);
    case CropDragHandle::top:
    case CropDragHandle::bottom:
        return resizedFromEdge(s, *m_handle, dy, lockedRatio, imageWidth, imageHeight);
    case CropDragHandle::left:
    case CropDragHandle::right:
        return resizedFromEdge(s, *m_handle, dx, lockedRatio, imageWidth, imageHeight);
    }
    return std::nullopt;
}

void CropGestureController::end()
{
    m_handle.reset();
    m_dragStart.reset();
    m_rectAtStart.reset();
}

CropRectF CropGestureController::moved(const CropRectF &start, double dx, double dy)
{
    // Size is taken first and only left and top are clamped, so the frame stops at a border
    // without shrinking. Moving 0.1 to 0.9 by 0.3 limits left to 1 - 0.8 = 0.2, and right becomes
    // 1.0.
    const double w = start.width();
    const double h = start.height();
    const double left = clampTo(start.left + dx, 0, 1 - w);
    const double top = clampTo(start.top + dy, 0, 1 - h);
    return {left, top, left + w, top + h};
}

CropRectF CropGestureController::resizedFromEdge(const CropRectF &start, CropDragHandle edge, double delta,
                                                 std::optional<double> lockedRatio, int imageWidth, int imageHeight)
{
    // With a ratio, one edge cannot move alone, so the drag becomes a corner drag with zero
    // movement on the other axis. Top keeps the bottom left corner fixed, bottom and right keep
    // the top left one, and left keeps the top right one.
    if (lockedRatio) {
        switch (edge) {
        case CropDragHandle::top:
            return resizedFromCorner(start, false, true, 0, delta, lockedRatio, imageWidth, imageHeight);
        case CropDragHandle::bottom:
            return resizedFromCorner(start, false, false, 0, delta, lockedRatio, imageWidth, imageHeight);
        case CropDragHandle::left:
            return resizedFromCorner(start, true, false, delta, 0, lockedRatio, imageWidth, imageHeight);
        default:
            return resizedFromCorner(start, false, false, delta, 0, lockedRatio, imageWidth, imageHeight);
        }
    }
    CropRectF next = start;
    switch (edge) {
    case CropDragHandle::bottom:
        next.bottom = clampTo(start.bottom + delta, start.top + kMinimumSize, 1);
        break;
    case CropDragHandle::top:
        next.top = clampTo(start.top + delta, 0, start.bottom - kMinimumSize);
        break;
    case CropDragHandle::right:
        next.right = clampTo(start.right + delta, start.left + kMinimumSize, 1);
        break;
    default:
        next.left = clampTo(start.left + delta, 0, start.right - kMinimumSize);
        break;
    }
    return next;
}

CropRectF CropGestureController::resizedFromCorner(const CropRectF &start, bool leftSide, bool topSide, double dx,
                                                   double dy, std::optional<double> lockedRatio, int imageWidth,
                                                   int imageHeight)
{
    double l = start.left;
    double r = start.right;
    double t = start.top;
    double b = start.bottom;
    if (leftSide)
        l = clampTo(start.left + dx, 0, start.right - kMinimumSize);
    else
        r = clampTo(start.right + dx, start.left + kMinimumSize, 1);
    if (topSide)
        t = clampTo(start.top + dy, 0, start.bottom - kMinimumSize);
    else
        b = clampTo(start.bottom + dy, start.top + kMinimumSize, 1);
    if (lockedRatio && imageWidth > 0 && imageHeight > 0) {
        // Converts the pixel ratio into a ratio of fractions. For 1:1 on a 4000 by 2000 image f is
        // 1 / 2 = 0.5, so a 0.8 by 0.8 frame has c = 1, its width becomes 0.4, and both sides
        // measure 1600 pixels.
        const double f = *lockedRatio / (double(imageWidth) / imageHeight);
        const double c = (r - l) / (b - t);
        // Whichever side is too long for the ratio is cut, so the lock can shrink the dragged
        // frame but not grow it past the limits applied above. The side opposite the dragged one
        // stays put.
        if (c > f) {
            const double width = (b - t) * f;
            if (leftSide)
                l = r - width;
            else
                r = l + width;
        } else {
            const double height = (r - l) / f;
            if (topSide)
                t = b - height;
            else
                b = t + height;
        }
    }
    // Catches a start frame too close to a border: with left at 0.97 the lowest right is 1.02,
    // which clampTo prefers over 1, and this brings it back to 1.0.
    return {std::max(l, 0.0), std::max(t, 0.0), std::min(r, 1.0), std::min(b, 1.0)};
}
