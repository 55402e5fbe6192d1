/*
 * Paints a stack of image layers as one scaled composition, or shows a centred message when there
 * is nothing to paint. setContent stores the layers and the position, picks the message and starts
 * a background load for every path not yet in m_images. A finished load puts its picture there and
 * asks for a repaint. paintEvent takes the rectangles from layout, which works from the sizes in
 * the layer data, and the pictures from m_images, so a layer whose picture has not arrived is left
 * out for the time being.
 */
#include "features/image_tools/ui/pages/image_overlay/overlay_preview.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/raster/raster_decoder.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/overlay/overlay_actions.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Enough for any pane; larger pictures are shrunk once for display.
constexpr int kOverlayPreviewSide = 2048;

// The path and the guarded pointer are taken by value, as the coroutine goes on after loadMissing
// has returned. images points into the preview's own m_images, so it may be touched only once the
// guard shows that the preview still exists.
QCoro::Task<> loadOverlayLayerInto(QPointer<OverlayPreview> preview, QString path, QHash<QString, QImage> *images)
{
    auto load = runInBackground([path] { return RasterDecoder::previewFile(path, kOverlayPreviewSide); });
    const std::optional<QImage> image = co_await load;
    if (!preview)
        co_return;
    // A failed load stores a null picture, which paintEvent passes over; the path stays in the
    // table, so loadMissing does not ask for it again.
    images->insert(path, image.value_or(QImage()));
    preview->update();
}

} // namespace

OverlayPreview::OverlayPreview(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::overlayPreview());
    auto *column = new QVBoxLayout(this);
    m_message = makeTextLabel({}, theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary, this);
    m_message->setObjectName(MCPDebugKeys::overlayPreviewMessage());
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    setMinimumSize(120, 120);
}

OverlayPreview::~OverlayPreview() = default;

Qt::Alignment OverlayPreview::overlayDirectionToAlignment(const QString &position)
{
    static const QHash<QString, Qt::Alignment> anchors{
        {QStringLiteral("topLeft"), Qt::AlignTop | Qt::AlignLeft},
        {QStringLiteral("top"), Qt::AlignTop | Qt::AlignHCenter},
        {QStringLiteral("topRight"), Qt::AlignTop | Qt::AlignRight},
        {QStringLiteral("left"), Qt::AlignVCenter | Qt::AlignLeft},
        {QStringLiteral("right"), Qt::AlignVCenter | Qt::AlignRight},
        {QStringLiteral("bottomLeft"), Qt::AlignBottom | Qt::AlignLeft},
        {QStringLiteral("bottom"), Qt::AlignBottom | Qt::AlignHCenter},
        {QStringLiteral("bottomRight"), Qt::AlignBottom | Qt::AlignRight}};
    // "center" has no entry of its own: it and unknown texts both fall back to the centre.
    return anchors.value(position, Qt::AlignCenter);
}

QList<OverlayPreviewItem> OverlayPreview::layout(const QList<OverlayImage> &layers, const QString &position,
                                                 QSizeF pane)
{
    QList<OverlayPreviewItem> items;
    if (layers.isEmpty())
        return items;
    // The base's frame fixes the composition even while the base is hidden.
    const QSizeF base(layers.first().width, layers.first().height);
    // A base without width or height would make the scale below divide by zero.
    if (base.isEmpty())
        return items;
    // A 4000x2000 base in a 1000x800 pane gives min(1, 0.25, 0.4) = 0.25 and is shown at 1000x500.
    const double scale = std::min({1.0, pane.width() / base.width(), pane.height() / base.height()});
    const QSizeF shown = base * scale;
    const Qt::Alignment anchor = overlayDirectionToAlignment(position);
    // Starts centred; an axis is changed only if the position names a side on it. In the example
    // above "center" gives (0, 150) and "bottomRight" gives (0, 300).
    QPointF origin((pane.width() - shown.width()) / 2, (pane.height() - shown.height()) / 2);
    if (anchor & Qt::AlignLeft)
        origin.setX(0);
    else if (anchor & Qt::AlignRight)
        origin.setX(pane.width() - shown.width());
    if (anchor & Qt::AlignTop)
        origin.setY(0);
    else if (anchor & Qt::AlignBottom)
        origin.setY(pane.height() - shown.height());
    for (int i = 0; i < layers.size(); ++i) {
        const OverlayImage &layer = layers[i];
        if (!layer.isVisible)
            continue;
        const QSize size(layer.width, layer.height);
        QPointF at(0, 0);
        if (i > 0) {
            // The offset is worked out in unscaled picture pixels, cut toward zero and only then
            // scaled: 10.7 becomes 10, which is 2.5 px in the pane at a scale of 0.25.
            const QPointF offset = OverlayActions::calculateOffset(base.toSize(), size, position);
            at = QPointF(std::trunc(offset.x()), std::trunc(offset.y()));
        }
        // The index refers to layers, not to this list, since skipped hidden layers make the two
        // differ.
        items.append({i, QRectF(origin + at * scale, QSizeF(size) * scale), layer.opacity});
    }
    return items;
}

void OverlayPreview::paintCheckerboard(QPainter &painter, const QRect &area)
{
    constexpr int kSquare = 10;
    painter.save();
    painter.setClipRect(area);
    // Squares start as long as their near edge is inside, so a 25-px width takes three columns and
    // the clip cuts the last one in half.
    for (int r = 0; r * kSquare < area.height(); ++r) {
        for (int c = 0; c * kSquare < area.width(); ++c)
            painter.fillRect(area.left() + c * kSquare, area.top() + r * kSquare, kSquare, kSquare,
                             QColor::fromRgba((c + r) % 2 == 0 ? 0xFFBDBDBDu : 0xFFF5F5F5u));
    }
    painter.restore();
}

void OverlayPreview::setContent(const QList<OverlayImage> &layers, const QString &position)
{
    m_layers = layers;
    m_position = position;
    const bool anyVisible =
        std::any_of(layers.cbegin(), layers.cend(), [](const OverlayImage &l) { return l.isVisible; });
    // An empty text is also the signal to paint: paintEvent draws the layers only while there is
    // no message.
    m_message->setText(layers.isEmpty()
                           ? i18n::tr(&m_container, QStringLiteral("image_tools.overlay.no_layers_preview"),
                                      QStringLiteral("添加图层后显示预览"))
                       : !anyVisible ? i18n::tr(&m_container, QStringLiteral("image_tools.overlay.all_layers_hidden"),
                                                QStringLiteral("所有图层都已隐藏"))
                                     : QString());
    m_message->setVisible(!m_message->text().isEmpty());
    loadMissing();
    update();
}

void OverlayPreview::setDragging(bool dragging)
{
    m_dragging = dragging;
    update();
}

QString OverlayPreview::message() const
{
    return m_message->text();
}

void OverlayPreview::loadMissing()
{
    for (const OverlayImage &layer : m_layers) {
        if (!m_images.contains(layer.path)) {
            // The null entry goes in before the load starts, so a second layer with the same path,
            // or another setContent call meanwhile, does not start a second load.
            m_images.insert(layer.path, QImage()); // loading
            fireAndForget(loadOverlayLayerInto(QPointer<OverlayPreview>(this), layer.path, &m_images));
        }
    }
}

void OverlayPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // One pixel is kept free on each side for the frame: a 300x200 widget leaves a 298x198 pane at
    // (1, 1).
    const QRect pane = rect().adjusted(1, 1, -1, -1);
    if (m_message->text().isEmpty()) {
        paintCheckerboard(painter, pane);
        // paintCheckerboard has restored the painter, so the clip is set anew; a layer larger than
        // the base can reach past the pane.
        painter.setClipRect(pane);
        for (const OverlayPreviewItem &item : layout(m_layers, m_position, pane.size())) {
            const QImage image = m_images.value(m_layers[item.index].path);
            if (image.isNull())
                continue;
            painter.setOpacity(std::clamp(item.opacity, 0.0, 1.0));
            // layout counts from the pane's corner, hence the shift. The picture is stretched to
            // the rectangle, so one shrunk on loading still takes its proper place.
            painter.drawImage(item.rect.translated(pane.topLeft()), image);
        }
        painter.setOpacity(1.0);
        painter.setClipping(false);
    }
    const QColor frame = m_dragging ? m_theme.colorScheme.secondary : m_theme.divider.color;
    painter.setPen(QPen(frame, m_dragging ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect strokes one pixel beyond the given width and height, so both are reduced to keep
    // the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
