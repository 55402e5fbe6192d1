/*
 * Builds a QR code picture as SVG text or as an encoded raster, with one shared geometry for both.
 * renderBytes checks its input, takes the module grid from CodeMatrix and turns it into pixel
 * edges through moduleEdges, then follows either the SVG or the raster branch. The margin, edges
 * and logo placement are computed before that split, so both outputs agree to the pixel.
 * writeQRCode runs renderFile on a worker, and renderFile writes only once the bytes are complete.
 */
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/code/code_matrix.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The logo's square and its white frame, as the raster and SVG outputs share them.
struct LogoPlacement
{
    // Side of the logo alone in picture pixels, without the frame.
    int side = 0;
    // Thickness of the frame on each of the four sides.
    int border = 0;
    // Top left corner of the logo itself; the frame starts border pixels further up and left.
    QPoint at;
};

// For a 400 px picture and ratio 0.2 the logo is 80 px, the border 6 and the corner (160, 160), so
// the framed square measures 92 px. The placement counts from the whole picture, margin included.
LogoPlacement logoPlacement(int width, int height, double ratio)
{
    LogoPlacement p;
    // Whatever the ratio, the logo takes at most half the width. The inner max keeps the upper
    // bound at 1 for a picture 1 px wide, where width / 2 is 0 and the clamp would have crossed
    // bounds.
    p.side = std::clamp(ImageServiceSupport::roundHalfAway(width * ratio), 1, std::max(1, width / 2));
    p.border = std::clamp(ImageServiceSupport::roundHalfAway(width * 0.015), 2, 12);
    p.at = QPoint((width - p.side) / 2, (height - p.side) / 2);
    return p;
}

// The logo is resized to a square whatever its own proportions, so a wide picture comes out
// squeezed. A path that is missing or names a folder raises ArgumentError, while a file that does
// not decode raises FormatError.
QImage loadLogo(const QString &path, int side)
{
    if (!QFileInfo(path).isFile())
        throw ArgumentError(QStringLiteral("Logo 文件不存在"));
    std::optional<RasterImage> logo = RasterDecoder::decodeFile(path);
    if (!logo)
        throw FormatError(QStringLiteral("无法解析 Logo 图片"));
    return RasterTransform::resizeLinear(logo->image.convertToFormat(QImage::Format_ARGB32), side, side);
}

// Builds the whole fill attribute. The hex form carries no alpha, so translucency goes into
// fill-opacity: alpha 128 becomes 0.502. Each channel is padded to two digits, since 5 must appear
// as 05.
QString svgColour(QRgb c)
{
    QString text = QStringLiteral("fill=\"#%1%2%3\"")
                       .arg(qRed(c), 2, 16, QLatin1Char('0'))
                       .arg(qGreen(c), 2, 16, QLatin1Char('0'))
                       .arg(qBlue(c), 2, 16, QLatin1Char('0'));
    if (qAlpha(c) < 255)
        text += QStringLiteral(" fill-opacity=\"%1\"").arg(qAlpha(c) / 255.0, 0, 'g', 4);
    return text;
}

} // namespace

ImageQrcodeRenderService &ImageQrcodeRenderService::instance()
{
    static ImageQrcodeRenderService service;
    return service;
}

// 300 gives 20, 45 gives 15 and 2 gives 0. The size must not be negative, or the clamp's upper
// bound would drop below 0.
int ImageQrcodeRenderService::marginFor(int size)
{
    return std::clamp(20, 0, size / 3);
}

// A logo hides modules in the middle of the code, so the level with the strongest error correction
// replaces the requested one.
QChar ImageQrcodeRenderService::effectiveLevel(const QString &requested, bool withLogo)
{
    if (withLogo)
        return QLatin1Char('H');
    if (requested == QLatin1String("L") || requested == QLatin1String("Q") || requested == QLatin1String("H"))
        return requested.front();
    return QLatin1Char('M');
}

// Module i covers edges[i] up to but not including edges[i + 1]. Neighbours share an edge, so
// rounding makes modules differ by a pixel but never leaves a gap or an overlap. With side 260 and
// 33 modules the first guess of 8 needs 264 px, so 7.5 is taken; the grid starts at 6.25 and the
// edges run 6, 14, 21, giving widths of 8 and 7.
std::vector<int> ImageQrcodeRenderService::moduleEdges(int side, int count)
{
    double moduleSize = std::round(double(side) / count * 2) / 2;
    // Rounding up must not push the outer modules (finder patterns) out of
    // the square: take the half pixel below instead.
    if (moduleSize * count > side)
        moduleSize = std::floor(double(side) / count * 2) / 2;
    // Half of what the grid leaves over goes to each side: 21 modules of 12 px in 260 leave 8, so
    // the first edge is at 4.
    const double origin = (side - moduleSize * count) / 2;
    std::vector<int> edges(size_t(count) + 1);
    // The clamp to 0..side is what lets the raster branch write rows by these edges without a
    // bounds check of its own.
    for (int i = 0; i <= count; ++i)
        edges[size_t(i)] = std::clamp(int(std::floor(origin + i * moduleSize + 0.5)), 0, side);
    return edges;
}

QByteArray ImageQrcodeRenderService::renderBytes(const QString &content, int size, const QString &errorCorrectionLevel,
                                                 const QColor &foregroundColor, const QColor &backgroundColor,
                                                 const QString &format, const std::optional<QString> &logoPath,
                                                 double logoSizeRatio)
{
    if (content.isEmpty())
        throw ArgumentError(QStringLiteral("content: 不能为空"));
    if (size < 1)
        throw ArgumentError(QStringLiteral("size: 必须大于 0"));
    RasterLimits::checkPixels(size, size);
    const int margin = marginFor(size);
    // The margin is at most a third of size, so at least 1 px remains; 300 leaves 260.
    const int side = std::clamp(size - 2 * margin, 1, size);
    const CodeMatrix matrix = CodeMatrix::qrCode(content, effectiveLevel(errorCorrectionLevel, logoPath.has_value()));
    const std::vector<int> edges = moduleEdges(side, matrix.size());
    const QRgb foreground = ImageServiceSupport::rgbaOf(foregroundColor),
               background = ImageServiceSupport::rgbaOf(backgroundColor);
    std::optional<LogoPlacement> logo;
    if (logoPath)
        logo = logoPlacement(size, size, logoSizeRatio);
    // Loaded ahead of the format branch, so a bad logo raises before anything is drawn in either
    // format.
    const QImage logoImage = logo ? loadLogo(*logoPath, logo->side) : QImage();

    if (format == QLatin1String("svg")) {
        // Modules as rectangles on the same pixel grid as the raster output;
        // runs of dark modules in a row share one rectangle.
        QString svg =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"%1\" height=\"%1\" "
                           "viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">\n")
                .arg(size);
        // SVG paints in document order, so the background has to come first, then the modules,
        // then the logo.
        svg += QStringLiteral("<rect width=\"%1\" height=\"%1\" %2/>\n").arg(size).arg(svgColour(background));
        // The group holds the foreground colour once and the module rectangles inherit it.
        svg += QStringLiteral("<g %1>\n").arg(svgColour(foreground));
        for (int y = 0; y < matrix.size(); ++y) {
            const int top = margin + edges[size_t(y)], height = edges[size_t(y) + 1] - edges[size_t(y)];
            for (int x = 0; x < matrix.size();) {
                if (!matrix.module(x, y)) {
                    ++x;
                    continue;
                }
                // Dark modules 3, 4 and 5 give end = 6 and one rectangle from edges[3] to
                // edges[6]. The module at x is dark here, so end moves at least one step and the
                // outer loop cannot stall.
                int end = x;
                while (end < matrix.size() && matrix.module(end, y))
                    ++end;
                const int left = margin + edges[size_t(x)], width = edges[size_t(end)] - edges[size_t(x)];
                // Modules under a pixel in size can have both edges on the same pixel, and an
                // empty rectangle would add nothing.
                if (width > 0 && height > 0)
                    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
                               .arg(left)
                               .arg(top)
                               .arg(width)
                               .arg(height);
                x = end;
            }
        }
        svg += QStringLiteral("</g>\n");
        if (logo) {
            // Embedded as base64 so that the SVG needs no second file beside it. The xlink:href
            // below relies on the xlink namespace declared on the root element.
            const QByteArray png = RasterEncoder::png(logoImage, 6);
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"#ffffff\"/>\n")
                       .arg(logo->at.x() - logo->border)
                       .arg(logo->at.y() - logo->border)
                       .arg(logo->side + 2 * logo->border);
            svg += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" "
                                  "xlink:href=\"data:image/png;base64,%4\"/>\n")
                       .arg(logo->at.x())
                       .arg(logo->at.y())
                       .arg(logo->side)
                       .arg(QString::fromLatin1(png.toBase64()));
        }
        svg += QStringLiteral("</svg>\n");
        return svg.toUtf8();
    }

    // The code is drawn in its own square because the edges count from that square's corner; the
    // margin is added when it is pasted.
    QImage code(side, side, QImage::Format_ARGB32);
    if (code.isNull())
        throw StateError(QStringLiteral("二维码渲染失败"));
    code.fill(background);
    for (int y = 0; y < matrix.size(); ++y)
        for (int x = 0; x < matrix.size(); ++x) {
            if (!matrix.module(x, y))
                continue;
            for (int py = edges[size_t(y)]; py < edges[size_t(y) + 1]; ++py) {
                auto *row = reinterpret_cast<QRgb *>(code.scanLine(py));
                // Pixels are overwritten, so a translucent foreground replaces the background
                // instead of mixing with it.
                std::fill(row + edges[size_t(x)], row + edges[size_t(x) + 1], foreground);
            }
        }

    QImage picture(size, size, QImage::Format_ARGB32);
    if (picture.isNull())
        throw StateError(QStringLiteral("二维码图片解码失败"));
    picture.fill(background);
    for (int y = 0; y < side; ++y) // a paste, not a blend: translucent colours stay as chosen
        std::copy_n(reinterpret_cast<const QRgb *>(code.constScanLine(y)), side,
                    reinterpret_cast<QRgb *>(picture.scanLine(margin + y)) + margin);

    if (logo) {
        const QRect frame(logo->at.x() - logo->border, logo->at.y() - logo->border, logo->side + 2 * logo->border,
                          logo->side + 2 * logo->border);
        // The painter lives in this block only, so it has finished with the picture before the
        // encoder reads it.
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(frame, QColor(255, 255, 255, 255));
        // Back to blending after the opaque white frame: under Source, transparent logo pixels
        // would replace the white and punch holes in the picture.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(logo->at, logoImage);
    }

    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg"))
        return RasterEncoder::jpeg(picture, 95);
    return RasterEncoder::png(picture, 6);
}

QCoro::Task<QString> ImageQrcodeRenderService::writeQRCode(ImageQRCodeRenderRequest request) const
{
    // The request is copied into the task, which keeps the logo path and output folder alive for
    // the worker.
    auto work = runInBackground([request] {
        return renderFile(request.content, request.size, request.errorCorrectionLevel, request.foregroundColor,
                          request.backgroundColor, request.format, request.logoPath, request.logoSizeRatio,
                          request.outputPath, request.outputFolder);
    });
    co_return co_await work;
}

QString ImageQrcodeRenderService::renderFile(const QString &content, int size, const QString &errorCorrectionLevel,
                                             const QColor &foregroundColor, const QColor &backgroundColor,
                                             const QString &format, const std::optional<QString> &logoPath,
                                             double logoSizeRatio, const QString &outputPath,
                                             const std::shared_ptr<const OutputFolder> &outputFolder)
{
    const QByteArray bytes = renderBytes(content, size, errorCorrectionLevel, foregroundColor, backgroundColor, format,
                                         logoPath, logoSizeRatio);
    return SafeOutputFile::writeBytes(outputFolder, outputPath, bytes);
}
