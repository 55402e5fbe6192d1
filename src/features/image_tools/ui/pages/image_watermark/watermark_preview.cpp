/*
 * Paints a picture fitted into the widget with its watermark on top. The setters store pictures,
 * load states and settings and ask for a repaint; paintEvent derives everything else from them
 * afresh. Geometry is worked out in pixels of the picture file and turned into widget coordinates
 * by pictureScale, so a reduced preview image still shows the mark at its proper size. The load
 * states decide between the real picture or mark, a placeholder, and nothing.
 */
#include "features/image_tools/ui/pages/image_watermark/watermark_preview.h"

#include "base/errors.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/domain/models/watermark_layout.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace {

constexpr QSizeF kBrokenMark(56, 56);

// Centres the content at the largest size that fits: 1600 x 900 in an area of 400 x 400 becomes
// 400 x 225, starting 87.5 below the top. Empty content or area gives an empty rectangle, which
// callers take as nothing to draw.
QRectF fitted(const QSizeF &content, const QRectF &area)
{
    if (content.isEmpty() || area.isEmpty())
        return {};
    const QSizeF size = content.scaled(area.size(), Qt::KeepAspectRatio);
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace

WatermarkPreview::WatermarkPreview(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkPreview());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 80);
}

WatermarkPreview::~WatermarkPreview() = default;

void WatermarkPreview::setPicture(const QImage &picture, Load state, QSize fullSize)
{
    m_picture = picture;
    m_pictureState = state;
    // The default QSize counts as empty, so a caller that gives no file size declares the image to
    // be unreduced.
    m_pictureSize = fullSize.isEmpty() ? picture.size() : fullSize;
    update();
}

void WatermarkPreview::setMarkPicture(const QImage &picture, Load state, QSize fullSize)
{
    m_mark = picture;
    m_markState = state;
    m_markSize = fullSize.isEmpty() ? picture.size() : fullSize;
    update();
}

void WatermarkPreview::setTextLayer(const QImage &layer, QPoint origin)
{
    m_textLayer = layer;
    m_textOrigin = origin;
    update();
}

void WatermarkPreview::setSettings(const WatermarkSettings &settings)
{
    m_settings = settings;
    update();
}

QRectF WatermarkPreview::displayRect() const
{
    const QRectF area(rect());
    if (m_pictureState == Load::ready && !m_picture.isNull())
        return fitted(QSizeF(m_picture.size()), area);
    if (m_pictureState == Load::failed)
        return fitted(QSizeF(16, 9), area);
    // Still loading, or ready with a null image: the empty rectangle makes markRect and paintEvent
    // stop early.
    return {};
}

QSize WatermarkPreview::pictureSize() const
{
    if (m_pictureState == Load::ready && !m_pictureSize.isEmpty())
        return m_pictureSize;
    return displayRect().size().toSize(); // the placeholder stands for a picture of its own size
}

double WatermarkPreview::pictureScale() const
{
    const QRectF display = displayRect();
    const QSize size = pictureSize();
    // A picture 4000 pixels wide shown 400 wide gives 0.1. With no width the result is 1.0, which
    // avoids a division by zero.
    return size.width() > 0 ? display.width() / size.width() : 1.0;
}

bool WatermarkPreview::showsMarkPlaceholder() const
{
    return m_settings.isImageMode() && !m_settings.watermarkImage;
}

bool WatermarkPreview::showsBrokenMark() const
{
    return m_settings.isImageMode() && m_settings.watermarkImage && m_markState == Load::failed;
}

QRectF WatermarkPreview::markRect() const
{
    const QRectF display = displayRect();
    if (display.isEmpty())
        return {};
    const double scale = pictureScale();
    const QSize picture = pictureSize();
    const WatermarkPosition position = WatermarkLayout::parseKey(m_settings.position);
    const int mx = m_settings.marginX, my = m_settings.marginY;
    // Takes a mark size in file pixels, asks for its offset there, and scales both. At a scale of
    // 0.1 an offset of 300 lands 30 from the display's left edge.
    const auto placed = [&](QSize mark) {
        const WatermarkOffset at = WatermarkLayout::offsetFor(picture.width(), picture.height(), mark.width(),
                                                              mark.height(), mx, my, position);
        return QRectF(display.topLeft() + QPointF(at.x, at.y) * scale, QSizeF(mark) * scale);
    };
    if (!m_settings.isImageMode())
        return placed(
            ImageWatermarkService::textMarkSize(m_settings.text, WatermarkValues::wholeFontSize(m_settings.fontSize)));
    if (!m_settings.watermarkImage)
        return {};
    if (m_markState == Load::failed) {
        // The box should measure about 56 on screen at whatever scale, so it is divided by the
        // scale that placed multiplies back: at 0.1 it is 560 file pixels, then 56 again. The
        // lower bound keeps the divisor above zero.
        const QSizeF box = kBrokenMark / std::max(scale, 1e-6);
        return placed(box.toSize());
    }
    if (m_markState != Load::ready || m_mark.isNull() || m_markSize.isEmpty())
        return {};
    try {
        return placed(ImageWatermarkService::imageMarkSize(picture, m_markSize, m_settings.scale));
    } catch (const AppException &) {
        return {}; // the write refuses the same scale
    } catch (...) {
        // Logged and swallowed because paintEvent calls this method, and Qt does not support
        // exceptions leaving an event handler.
        Log::w(QStringLiteral("水印预览的尺寸无效"), LogError(std::current_exception()));
        return {};
    }
}

void WatermarkPreview::paintTextMark(QPainter &painter, const QRectF &display) const
{
    if (m_textLayer.isNull())
        return;
    const double scale = pictureScale();
    // The service may return several places, so the one layer is drawn at each. They are in file
    // pixels, like the layer itself, hence the shared scale.
    const QList<QPoint> places = ImageWatermarkService::textMarkPlaces(
        pictureSize(), m_settings.text, WatermarkValues::wholeFontSize(m_settings.fontSize),
        WatermarkLayout::parseKey(m_settings.position), m_settings.marginX, m_settings.marginY);
    const QSizeF size = QSizeF(m_textLayer.size()) * scale;
    // The mark's box begins at m_textOrigin inside the layer, so that offset is taken off first. A
    // place of (300, 200) with origin (4, 4) at scale 0.5 puts the layer's corner at (148, 98)
    // from the display's.
    for (const QPoint &p : places)
        painter.drawImage(QRectF(display.topLeft() + QPointF(p - m_textOrigin) * scale, size), m_textLayer);
}

void WatermarkPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF display = displayRect();
    if (display.isEmpty())
        return;
    if (m_pictureState == Load::ready) {
        painter.drawImage(display, m_picture);
    } else {
        // Reached just for a failed load, as displayRect is empty while loading and the method has
        // returned by then.
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
        painter.fillRect(display,
                         status.neutralContainer.isValid() ? status.neutralContainer : QColor(0x42, 0x42, 0x42));
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("broken_image"), status.neutral, 48);
        painter.drawPixmap(display.center() - QPointF(24, 24), icon);
    }
    painter.save();
    // Margins or a large mark can reach past the picture's edge; the clip cuts off what lies
    // outside it. The save and restore pair confines the clip, pen and opacity to the mark.
    painter.setClipRect(display);
    const QRectF mark = markRect();
    if (!m_settings.isImageMode()) {
        paintTextMark(painter, display);
    } else if (showsMarkPlaceholder()) {
        const QColor faint(255, 255, 255, 128);
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("add_photo_alternate"), faint, 48);
        const QString hint = i18n::tr(&m_container, QStringLiteral("image_tools.watermark.select_watermark_image"),
                                      QStringLiteral("请选择水印图片"));
        const QFontMetricsF metrics(font());
        // Icon, gap and one line of text, centred as a block; the text therefore starts 48 + 8 =
        // 56 below the top.
        const double height = 48 + 8 + metrics.height();
        const QPointF top(display.center().x(), display.center().y() - height / 2);
        painter.drawPixmap(top - QPointF(24, 0), icon);
        painter.setPen(faint);
        painter.drawText(QRectF(display.left(), top.y() + 56, display.width(), metrics.height()), Qt::AlignCenter,
                         hint);
    } else if (showsBrokenMark()) {
        painter.fillRect(mark, QColor(0, 0, 0, 90));
        painter.drawPixmap(mark.center() - QPointF(16, 16),
                           AppIcons::pixmap(QStringLiteral("broken_image"), QColor(255, 255, 255, 200), 32));
    } else if (!mark.isEmpty()) {
        // As written: the opacity scales the mark's own alpha; a mark without
        // alpha (a JPEG) stays opaque.
        if (m_mark.hasAlphaChannel())
            painter.setOpacity(std::clamp(m_settings.opacity, 0.0, 1.0));
        painter.drawImage(mark, m_mark);
    }
    painter.restore();
}
