/*
 * Stacks picture layers on a base picture and writes the result as a PNG, animated when the base
 * has several frames. doOverlay decodes the base, whose size fixes the canvas, then takes the
 * other layers in list order, so later ones lie on top. Each is faded by withOpacity, placed by
 * calculateOffset and blended by composite, one decoded layer at a time. Pixels stay in 32-bit
 * formats with straight alpha throughout, which the blending arithmetic relies on.
 */
#include "features/image_tools/data/services/overlay/overlay_actions.h"

#include "base/errors.h"
#include "core/file/lite_output_file_target.h"
#include "core/file/safe_output_file.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/overlay/apng_writer.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPngLevel = 6;

// Frames of an animated base the decoder leaves out (WebP through Qt's
// reader), as whole canvases; none for a still picture.
QList<RasterFrame> extraWebpFrames(const QByteArray &bytes, const RasterImage &decoded)
{
    // Frames the decoder already delivered are used as they are; the second pass over the bytes is
    // for a WebP that came back as a still.
    if (decoded.isAnimated() || decoded.format != "webp")
        return decoded.frames;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "webp");
    if (!reader.supportsAnimation() || reader.imageCount() <= 1)
        return {};
    QList<RasterFrame> frames;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QImage frame;
        // A frame that cannot be read ends the loop but keeps the earlier ones; if fewer than two
        // remain, the result is empty and the base is treated as a still.
        if (!reader.read(&frame))
            break;
        RasterLimits::checkPixels(frame.width(), frame.height());
        frames.append({frame.convertToFormat(QImage::Format_ARGB32), reader.nextImageDelay()});
    }
    return frames.size() > 1 ? frames : QList<RasterFrame>{};
}

} // namespace

// Offsets turn negative when the layer is larger than the canvas: a 151-wide layer centred on a
// 100-wide canvas gives x = -25.5. They are not clamped here, because composite clips the
// overhang.
QPointF OverlayActions::calculateOffset(QSize canvas, QSize layer, const QString &position)
{
    const double W = canvas.width(), H = canvas.height(), w = layer.width(), h = layer.height();
    const double centreX = (W - w) / 2, centreY = (H - h) / 2;
    if (position == QLatin1String("topLeft"))
        return {0, 0};
    if (position == QLatin1String("top"))
        return {centreX, 0};
    if (position == QLatin1String("topRight"))
        return {W - w, 0};
    if (position == QLatin1String("left"))
        return {0, centreY};
    if (position == QLatin1String("right"))
        return {W - w, centreY};
    if (position == QLatin1String("bottomLeft"))
        return {0, H - h};
    if (position == QLatin1String("bottom"))
        return {centreX, H - h};
    if (position == QLatin1String("bottomRight"))
        return {W - w, H - h};
    return {centreX, centreY};
}

QImage OverlayActions::withOpacity(const QImage &image, double opacity)
{
    // ARGB32 is not premultiplied, so changing the alpha byte alone is enough. At opacity 0.5 an
    // alpha of 255 becomes floor(127.5 + 0.5) = 128.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const double factor = std::clamp(opacity, 0.0, 1.0);
    if (factor >= 1.0)
        return out;
    // One table for the 256 alpha values: alpha x opacity, halves up.
    uchar table[256];
    for (int a = 0; a < 256; ++a)
        table[a] = uchar(std::clamp(int(std::floor(a * factor + 0.5)), 0, 255));
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(table[qAlpha(row[x])]) << 24);
    }
    return out;
}

void OverlayActions::composite(QImage &canvas, const QImage &layer, QPoint at)
{
    // With at.x = -25 the target starts at canvas column 0 and the source pointer below starts at
    // layer column 25, so neither row is read or written outside its bounds.
    const QRect target = QRect(at, layer.size()).intersected(canvas.rect());
    if (target.isEmpty())
        return;
    const bool canvasAlpha = canvas.hasAlphaChannel();
    const QImage source = layer.format() == QImage::Format_ARGB32 ? layer
                                                                  : layer.convertToFormat(QImage::Format_ARGB32);
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y - at.y())) + (target.left() - at.x());
        auto *out = reinterpret_cast<QRgb *>(canvas.scanLine(y)) + target.left();
        for (int x = 0; x < target.width(); ++x) {
            const QRgb s = in[x];
            const uint sa = qAlpha(s);
            if (sa == 0)
                continue;
            if (sa == 255) {
                // On an RGB32 canvas the top byte must stay 0xFF, so it is forced rather than
                // copied.
                out[x] = canvasAlpha ? s : (s | 0xFF000000u);
                continue;
            }
            const QRgb d = out[x];
            const uint da = canvasAlpha ? qAlpha(d) : 255;
            // Straight alpha: weights in 255ths squared, result divided by the new alpha.
            const uint ws = sa * 255, wd = da * (255 - sa), total = ws + wd;
            // total cannot be zero, as sa is at least 1 here. White with alpha 128 over opaque
            // black: ws = 32640, wd = 32385, total = 65025, so the channel is 255 * 32640 / 65025
            // = 128 and the alpha 65025 / 255 = 255.
            const auto channel = [&](uint sc, uint dc) { return std::min<uint>(255, (sc * ws + dc * wd) / total); };
            const uint alpha = canvasAlpha ? std::min<uint>(255, total / 255) : 255;
            out[x] = qRgba(int(channel(qRed(s), qRed(d))), int(channel(qGreen(s), qGreen(d))),
                           int(channel(qBlue(s), qBlue(d))), int(alpha));
        }
    }
}

QString OverlayActions::doOverlay(const QString &decodeFailedMessage, const QString &position,
                                  const QList<OverlayImage> &layers, const QString &outputDir, const QString &suffix)
{
    if (layers.isEmpty())
        throw ArgumentError(QStringLiteral("layers: 至少需要一个图片图层"));
    const OverlayImage &base = layers.first();
    const QByteArray baseBytes = readWholeFile(base.path);
    std::optional<RasterImage> decoded = RasterDecoder::decode(baseBytes, {.allFrames = true});
    // The base must decode even when it is hidden, since the canvas takes its size; an undecodable
    // upper layer is merely skipped.
    if (!decoded || decoded->image.isNull())
        throw FormatError(decodeFailedMessage);

    QImage canvas;
    QList<RasterFrame> frames;
    QByteArray icc;
    if (base.isVisible) {
        frames = extraWebpFrames(baseBytes, *decoded);
        icc = decoded->metadata.iccProfile;
        canvas = std::move(decoded->image);
        // composite reads canvas rows as QRgb, so any other format is converted to one of the two
        // 32-bit ones, chosen by whether there is alpha to keep.
        if (canvas.format() != QImage::Format_RGB32 && canvas.format() != QImage::Format_ARGB32)
            canvas = canvas.convertToFormat(canvas.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (base.opacity < 1.0)
            canvas = withOpacity(canvas, base.opacity);
    } else {
        // A hidden base leaves a transparent canvas and an empty frame list, so the output is a
        // still even if the file is animated.
        canvas = QImage(decoded->image.size(), QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
    }
    // Turns a repeat count into a play count: 0 repeats is 1 play, 2 repeats are 3, and a negative
    // count becomes 0, which means endless. It must be read before decoded is reset.
    const int plays = decoded->loopCount < 0 ? 0 : decoded->loopCount + 1;
    decoded.reset();

    for (qsizetype i = 1; i < layers.size(); ++i) {
        const OverlayImage &layer = layers[i];
        if (!layer.isVisible || layer.opacity <= 0)
            continue;
        std::optional<RasterImage> picture =
            RasterDecoder::decode(readWholeFile(layer.path)); // a vanished file ends the run
        if (!picture || picture->image.isNull())
            continue;
        QImage image = layer.opacity < 1.0 ? withOpacity(picture->image, layer.opacity) : std::move(picture->image);
        picture.reset();
        const QPointF offset = calculateOffset(canvas.size(), image.size(), position);
        // Truncation goes toward zero, so 25.5 becomes 25 and -25.5 becomes -25.
        composite(canvas, image, QPoint(int(std::trunc(offset.x())), int(std::trunc(offset.y()))));
    }

    QByteArray bytes;
    if (frames.size() > 1) {
        // The first frame carries the composition; the others stay the base's own.
        frames.first().image = canvas;
        for (RasterFrame &frame : frames) {
            // The APNG writer keeps one header for all frames, so a frame of another size is drawn
            // at the top-left of a canvas-sized transparent image, and whatever exceeds it is cut
            // off.
            if (frame.image.size() != canvas.size()) {
                QImage whole(canvas.size(), QImage::Format_ARGB32);
                whole.fill(Qt::transparent);
                QPainter(&whole).drawImage(0, 0, frame.image);
                frame.image = whole;
            }
        }
        bytes = writeAnimatedPng(frames, plays, kPngLevel);
    } else {
        bytes = RasterEncoder::png(canvas, kPngLevel, icc);
    }
    const QString name = LiteOutputFileTarget::normalizeFileName(
        QStringLiteral("png"), QStringLiteral("overlay"), QStringLiteral("overlay") + suffix + QStringLiteral(".png"));
    return SafeOutputFile::writeBytes(QDir(outputDir).filePath(name), bytes);
}
