#include "features/image_tools/ui/pages/image_watermark/watermark_preview.h"

#include "core/i18n/language_providers.h"
#include "core/widgets/icons/app_icons.h"
#include "features/image_tools/ui/widgets/image_tool_style.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {

constexpr QSizeF kBrokenMark(56, 56);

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
    setObjectName(QStringLiteral("watermark_preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 80);
}

WatermarkPreview::~WatermarkPreview() = default;

void WatermarkPreview::setPicture(const QImage &picture, Load state)
{
    m_picture = picture;
    m_pictureState = state;
    update();
}

void WatermarkPreview::setMarkPicture(const QImage &picture, Load state)
{
    m_mark = picture;
    m_markState = state;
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
    return {};
}

QFont WatermarkPreview::markFont() const
{
    QFont font = this->font();
    font.setPixelSize(std::max(1, WatermarkValues::wholeFontSize(m_settings.fontSize)));
    font.setWeight(QFont::Bold);
    return font;
}

QSizeF WatermarkPreview::textBoxSize() const
{
    const QFontMetricsF metrics(markFont());
    return {metrics.horizontalAdvance(m_settings.text) + 24, metrics.height() + 12};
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
    const double mx = m_settings.marginX;
    const double my = m_settings.marginY;
    if (!m_settings.isImageMode())
        return WatermarkValues::markRect(display, textBoxSize(), m_settings.position, mx, my);
    if (!m_settings.watermarkImage)
        return {};
    if (m_markState == Load::failed)
        return WatermarkValues::markRect(display, kBrokenMark, m_settings.position, mx, my);
    if (m_markState != Load::ready || m_mark.isNull())
        return {};
    // Fitted into a box as wide as the scale of the width left after the margins.
    const double width = std::max(0.0, m_settings.scale * (display.width() - 2 * mx));
    const QSizeF size(width, width * m_mark.height() / std::max(1, m_mark.width()));
    return WatermarkValues::markRect(display, size, m_settings.position, mx, my);
}

void WatermarkPreview::paintTextMark(QPainter &painter, const QRectF &box) const
{
    if (m_settings.shadow) {
        // A soft box shadow (black 30 %, offset 2, blur 4), drawn as widening rings.
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath path;
            path.addRoundedRect(box.translated(2, 2).adjusted(-ring, -ring, ring, ring), 4 + ring, 4 + ring);
            painter.fillPath(path, QColor(0, 0, 0, int(0.3 * 255 / 4)));
        }
    }
    painter.setFont(markFont());
    const QRectF textArea = box.adjusted(12, 6, -12, -6);
    if (m_settings.shadow) {
        painter.setPen(QColor(0, 0, 0, 128));
        painter.drawText(textArea.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, m_settings.text);
    }
    QColor colour = m_settings.textColor.toRgb();
    colour.setAlphaF(float(std::clamp(m_settings.opacity, 0.0, 1.0)));
    painter.setPen(colour);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, m_settings.text);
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
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
        painter.fillRect(display, status.neutralContainer.isValid() ? status.neutralContainer : QColor(0x42, 0x42, 0x42));
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("broken_image"), status.neutral, 48);
        painter.drawPixmap(display.center() - QPointF(24, 24), icon);
    }
    painter.save();
    painter.setClipRect(display);
    const QRectF mark = markRect();
    if (!m_settings.isImageMode()) {
        paintTextMark(painter, mark);
    } else if (showsMarkPlaceholder()) {
        const QColor faint(255, 255, 255, 128);
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("add_photo_alternate"), faint, 48);
        const QString hint = i18n::tr(&m_container, QStringLiteral("image_tools.watermark.select_watermark_image"),
                                      QStringLiteral("请选择水印图片"));
        const QFontMetricsF metrics(font());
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
        painter.setOpacity(std::clamp(m_settings.opacity, 0.0, 1.0));
        painter.drawImage(mark, m_mark);
    }
    painter.restore();
}
