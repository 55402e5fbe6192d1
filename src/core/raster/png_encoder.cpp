#include "core/raster/raster_encoder.h"

#include "core/raster/raster_transform.h"
#include "core/utils/errors.h"

#include <csetjmp>
#include <cstdio>

#include <png.h>

namespace {

struct PngSink
{
    QByteArray *bytes;
    char message[256];
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    sink->bytes->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void pngFlush(png_structp) {}

[[noreturn]] void pngError(png_structp png, png_const_charp text)
{
    auto *sink = static_cast<PngSink *>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", text);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool compress(const QImage &image, int level, const QByteArray &icc, PngSink *sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, pngWrite, pngFlush);
    png_set_compression_level(png, level);
    // A profile libpng finds odd is dropped with a warning, not a failure.
    png_set_benign_errors(png, 1);
    const bool alpha = image.format() == QImage::Format_ARGB32;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!icc.isEmpty())
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(icc.constData()), png_uint_32(icc.size()));
    png_write_info(png, info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png); // QRgb words are B, G, R, A in memory
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    else
        png_set_swap_alpha(png);
#endif
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QByteArray RasterEncoder::png(const QImage &image, int level, const QByteArray &iccProfile)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    const QImage source = RasterTransform::toCanonical(image);
    QByteArray bytes;
    PngSink sink{&bytes, {}};
    if (!compress(source, std::clamp(level, 0, 9), iccProfile, &sink))
        throw StateError(QStringLiteral("PNG 编码失败: ") + QString::fromLocal8Bit(sink.message));
    return bytes;
}
