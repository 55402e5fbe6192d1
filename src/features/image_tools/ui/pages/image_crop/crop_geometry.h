#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

enum class CropDragHandle { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, move };

// "CropDragHandle." and the value's name.
QString cropDragHandleName(CropDragHandle handle);

// The crop frame as fractions of the picture: left, top, right, bottom.
struct CropRectF
{
    double left = 0.1;
    double top = 0.1;
    double right = 0.9;
    double bottom = 0.9;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const CropRectF &) const = default;
};

// The handle a point (fractions of the displayed size) grabs: corners first,
// then edge midpoints, then the inside; none outside. Near means closer than 0.03.
std::optional<CropDragHandle> detectHandle(const CropRectF &rect, const QPointF &point);

// A drag on the crop frame. Every update is computed from the frame at the
// start of the drag; sizes never fall below 0.05 and the frame stays inside.
class CropGestureController final
{
public:
    static constexpr double kMinimumSize = 0.05;

    // displayed: the picture's displayed size in pixels; position in pixels.
    void start(const CropRectF &current, const QPointF &position, const QSizeF &displayed);
    // The new frame, or none when no drag is going on or nothing is grabbed.
    std::optional<CropRectF> update(const QPointF &position, const QSizeF &displayed, std::optional<double> lockedRatio,
                                    int imageWidth, int imageHeight) const;
    void end();

    std::optional<CropDragHandle> activeHandle() const { return m_handle; }

    static CropRectF moved(const CropRectF &start, double dx, double dy);
    static CropRectF resizedFromEdge(const CropRectF &start, CropDragHandle edge, double delta,
                                     std::optional<double> lockedRatio, int imageWidth, int imageHeight);
    static CropRectF resizedFromCorner(const CropRectF &start, bool leftSide, bool topSide, double dx, double dy,
                                       std::optional<double> lockedRatio, int imageWidth, int imageHeight);

private:
    std::optional<QPointF> m_dragStart;
    std::optional<CropRectF> m_rectAtStart;
    std::optional<CropDragHandle> m_handle;
};
