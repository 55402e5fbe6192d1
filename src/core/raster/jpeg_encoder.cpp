#include "core/raster/raster_encoder.h"

#include "core/raster/raster_transform.h"
#include "core/utils/errors.h"

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// Plain C state only between setjmp and longjmp: nothing here has a destructor.
// rowsReady (when given) is asked before each group of rows is read; false
// gives up with an empty message.
bool compress(const QImage &rgb32, int quality, const QByteArray &icc, unsigned char **out, unsigned long *outSize,
              char *message, const std::function<bool(int)> &rowsReady = {})
{
    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.output_message = jpegSilence;
    if (setjmp(errors.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(rgb32.width());
    info.image_height = JDIMENSION(rgb32.height());
    info.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.in_color_space = JCS_EXT_BGRX; // 0xffRRGGBB words in memory
#else
    info.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(icc.constData()), unsigned(icc.size()));
    // One iMCU row of 4:2:0 at a time.
    constexpr int kRows = 16;
    JSAMPROW rows[kRows];
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        const int count = std::min(kRows, int(info.image_height) - y);
        if (rowsReady && !rowsReady(y + count)) {
            jpeg_destroy_compress(&info);
            return false;
        }
        for (int i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(rgb32.constScanLine(y + i));
        jpeg_write_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

QByteArray RasterEncoder::jpeg(const QImage &image, int quality, const QByteArray &iccProfile)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    if (image.width() > 65500 || image.height() > 65500)
        throw StateError(QStringLiteral("JPEG 图像尺寸过大"));
    const QImage rgb = RasterTransform::flattenOnWhite(image);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(rgb, std::clamp(quality, 1, 100), iccProfile, &out, &size, message);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    if (!ok)
        throw StateError(QStringLiteral("JPEG 编码失败: ") + QString::fromLocal8Bit(message));
    return bytes;
}

QByteArray RasterEncoder::jpegFollowing(const QImage &image, int quality, const QByteArray &iccProfile,
                                        const std::function<bool(int)> &rowsReady)
{
    if (image.format() != QImage::Format_RGB32)
        throw StateError(QStringLiteral("没有可编码的图像"));
    if (image.width() > 65500 || image.height() > 65500)
        throw StateError(QStringLiteral("JPEG 图像尺寸过大"));
    unsigned char *out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(image, std::clamp(quality, 1, 100), iccProfile, &out, &size, message, rowsReady);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    if (!ok && message[0] != '\0')
        throw StateError(QStringLiteral("JPEG 编码失败: ") + QString::fromLocal8Bit(message));
    return bytes;
}
