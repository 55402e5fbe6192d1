/*
 * Shows one thumbnail in a widget and lays a set of such widgets out as a scaled stitch. A view
 * takes its image from the thumbnail cache at once if it is there; otherwise a coroutine loads it
 * and hands it over through setImage, which repaints. The caller creates the views and then calls
 * placeStitchTiles with the written layout, again whenever the available area changes.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"

#include "core/async/uncaught_error.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace {

// The view may be destroyed while the load is awaited, so it is held by a QPointer and tested
// afterwards. The path is taken by value because the coroutine outlives the constructor that
// starts it. A failed load leaves the view blank.
QCoro::Task<> loadInto(QPointer<StitchPictureView> view, QString path, int side)
{
    auto load = ImageThumbnailCache::load(path, side);
    const std::optional<QImage> image = co_await load;
    if (view && image)
        view->setImage(*image);
}

} // namespace

StitchPictureView::StitchPictureView(const QString &path, Fit fit, int thumbnailSide, QWidget *parent)
    : QWidget(parent)
    , m_path(path)
    , m_fit(fit)
{
    // Clicks and drags go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (const std::optional<QImage> cached = ImageThumbnailCache::cached(path, thumbnailSide))
        m_image = *cached;
    else
        fireAndForget(loadInto(QPointer<StitchPictureView>(this), path, thumbnailSide));
}

StitchPictureView::~StitchPictureView() = default;

void StitchPictureView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void StitchPictureView::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void StitchPictureView::paintEvent(QPaintEvent *)
{
    // Until an image arrives nothing is drawn, and the parent's background shows.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = size();
    // For a 400x300 image in a 100x100 box, cover gives about 133x100, contain 100x75 and stretch
    // 100x100.
    const QSizeF shown = QSizeF(m_image.size())
                             .scaled(box, m_fit == Fit::cover     ? Qt::KeepAspectRatioByExpanding
                                          : m_fit == Fit::stretch ? Qt::IgnoreAspectRatio
                                                                  : Qt::KeepAspectRatio);
    // Centres the image. With cover the offset turns negative, about -16.7 for a width of 133.3 in
    // 100, and the clip below cuts the overhang.
    const QRectF target((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    if (m_radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    painter.drawImage(target, m_image);
}

double placeStitchTiles(const QList<StitchPictureView *> &tiles, QWidget *block, const StitchLayout &layout,
                        const QString &direction, QSize area, int maxLine)
{
    const int w = std::max(1, area.width()), h = std::max(1, area.height());
    const bool row = direction == QLatin1String("horizontal");
    const int bar = block->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    double scale = stitchPreviewScale(layout, direction, w, h, maxLine);
    const QSize fitted = stitchScaledSize(layout, scale);
    // An overflow brings a scroll bar that takes space from the side the scale was fitted to, so
    // the scale is worked out again with less room. A row too wide for an area 168 high, with a 16
    // pixel bar, is refitted to 152.
    if (row ? fitted.width() > w : fitted.height() > h)
        scale = stitchPreviewScale(layout, direction, row ? w : w - bar, row ? h - bar : h, maxLine);
    // Tiles and places are paired by index, so both must be in the same order; the shorter list
    // ends the loop.
    for (qsizetype i = 0; i < tiles.size() && i < layout.places.size(); ++i)
        tiles[i]->setGeometry(stitchScaledRect(layout.places[i], scale));
    block->setFixedSize(stitchScaledSize(layout, scale));
    return scale;
}
