/*
 * Writes a picture as an uncompressed 24-bit BMP in one buffer: the 54 header bytes first, then
 * the rows from the bottom up. Transparency is flattened onto white first, since the three bytes
 * per pixel have no room for alpha.
 */
#include "core/raster/raster_encoder.h"

#include "base/errors.h"
#include "core/raster/raster_transform.h"

#include <QtCore/QtEndian>

#include <cstring>

QByteArray RasterEncoder::bmp(const QImage &image)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    const QImage rgb = RasterTransform::flattenOnWhite(image);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const qint64 stride = (qint64(rgb.width()) * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = stride * rgb.height();
    constexpr int headerBytes = 14 + 40;
    if (pixelBytes + headerBytes > 0xFFFFFFFFLL)
        throw StateError(QStringLiteral("BMP 图像尺寸过大"));
    // The zero fill supplies the row padding and the header fields not set below, among them
    // compression 0, plain RGB.
    QByteArray bytes(qsizetype(headerBytes + pixelBytes), '\0');
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), p + 2);
    qToLittleEndian<quint32>(headerBytes, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(rgb.width(), p + 18);
    qToLittleEndian<qint32>(rgb.height(), p + 22); // positive: rows bottom-up
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    qToLittleEndian<quint32>(quint32(pixelBytes), p + 34);
    qToLittleEndian<qint32>(2835, p + 38); // 72 dpi
    qToLittleEndian<qint32>(2835, p + 42);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        auto *out = reinterpret_cast<uchar *>(p + headerBytes + stride * (rgb.height() - 1 - y));
        for (int x = 0; x < rgb.width(); ++x) {
            out[0] = uchar(qBlue(in[x]));
            out[1] = uchar(qGreen(in[x]));
            out[2] = uchar(qRed(in[x]));
            out += 3;
        }
    }
    return bytes;
}
