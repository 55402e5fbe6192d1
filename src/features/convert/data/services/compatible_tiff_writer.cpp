/*
 * Produces an uncompressed RGB TIFF as a fixed 140-byte block followed by the pixels, top row
 * first. fileSize() decides which dimensions are possible, and header() and encode() refuse what
 * it rejects. write() passes the header to the sink and then bands of rows filled by packRow(),
 * while encode() is write() with a sink that appends to a byte array.
 */
#include "features/convert/data/services/compatible_tiff_writer.h"

#include "base/errors.h"
#include "core/raster/raster_bands.h"
#include "core/raster/raster_transform.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// 8 bytes of file header, 2 for the entry count, 10 x 12 for the entries and 4 for the
// next-directory offset make 134. The three 2-byte sample depths start there and end at 140. One
// more directory entry would move both constants by 12.
constexpr qint64 headerSize = 140;
constexpr qint64 bitsPerSampleOffset = 134;

} // namespace

std::optional<qint64> CompatibleTiffWriter::fileSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    constexpr qint64 maxStrip = std::numeric_limits<quint32>::max();
    // Dividing avoids an overflow before the comparison. For 40000 x 40000, 4294967295 / 120000
    // gives 35791, which is below the height, so there is no valid size.
    if (width > maxStrip / 3 || height > maxStrip / (width * 3))
        return std::nullopt;
    return headerSize + width * height * 3;
}

QByteArray CompatibleTiffWriter::header(QSize size)
{
    const std::optional<qint64> total = fileSize(size.width(), size.height());
    if (!total)
        throw ArgumentError(QStringLiteral("图片过大，无法写入 TIFF"));
    const quint32 width = quint32(size.width());
    const quint32 height = quint32(size.height());
    const quint32 stripBytes = quint32(*total - headerSize);

    QByteArray bytes(qsizetype(headerSize), '\0');
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    out[0] = 'I';
    out[1] = 'I';
    qToLittleEndian<quint16>(42, out + 2);
    qToLittleEndian<quint32>(8, out + 4);
    qToLittleEndian<quint16>(10, out + 8);

    qsizetype position = 10;
    // A SHORT with count 1 is stored as a 32-bit number: its two bytes come
    // first in the value field, the other two stay zero.
    const auto writeEntry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        qToLittleEndian<quint16>(tag, out + position);
        qToLittleEndian<quint16>(type, out + position + 2);
        qToLittleEndian<quint32>(count, out + position + 4);
        qToLittleEndian<quint32>(value, out + position + 8);
        position += 12;
    };
    constexpr quint16 shortType = 3;
    constexpr quint16 longType = 4;
    // TIFF requires the entries in ascending tag order, and their number must match the 10 written
    // at offset 8.
    writeEntry(256, longType, 1, width);
    writeEntry(257, longType, 1, height);
    // Three SHORTs take six bytes and do not fit the four-byte value field, so this entry holds
    // their file offset instead.
    writeEntry(258, shortType, 3, quint32(bitsPerSampleOffset));
    writeEntry(259, shortType, 1, 1);
    writeEntry(262, shortType, 1, 2);
    writeEntry(273, longType, 1, quint32(headerSize));
    writeEntry(277, shortType, 1, 3);
    // Rows per strip equals the full height, which makes the whole image one strip.
    writeEntry(278, longType, 1, height);
    writeEntry(279, longType, 1, stripBytes);
    writeEntry(284, shortType, 1, 1);
    // Offset 130 keeps its zero: no further directory.
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<quint16>(8, out + bitsPerSampleOffset + 2 * i);
    return bytes;
}

void CompatibleTiffWriter::packRow(const uchar *row, int width, uchar *out, bool alpha)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(row);
    // Transparent parts go onto white first, as in the other opaque formats,
    // a stack-sized piece of the row at a time.
    constexpr int piece = 256;
    QRgb flat[piece];
    // A row of 600 pixels is handled as 256, 256 and 88, with out advancing across the pieces.
    for (int start = 0; start < width; start += piece) {
        const int count = std::min(piece, width - start);
        const QRgb *source = pixels + start;
        if (alpha) {
            RasterTransform::flattenRowOnWhite(source, flat, count);
            source = flat;
        }
        for (int x = 0; x < count; ++x) {
            const QRgb p = source[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out += 3;
        }
    }
}

void CompatibleTiffWriter::write(const QImage &image, const Sink &sink)
{
    if (image.isNull())
        throw ArgumentError(QStringLiteral("图片为空，无法写入 TIFF"));
    // An oversized image throws here, before the sink has received anything.
    const QByteArray head = header(image.size());
    sink(head.constData(), head.size());
    // The decoder gives RGB32 or ARGB32; anything else (premultiplied, 16-bit,
    // indexed) is brought to plain ARGB32 so the samples are straight colour.
    const QImage::Format format = image.format();
    const QImage source = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = source.hasAlphaChannel();
    const int width = source.width();
    const int height = source.height();
    const qsizetype rowBytes = qsizetype(width) * 3;
    // Bands of rows packed over the cores, a few MiB at a time.
    const int bandRows = int(std::clamp<qsizetype>((4 << 20) / rowBytes, 1, height));
    QByteArray band(rowBytes * bandRows, Qt::Uninitialized);
    auto *packed = reinterpret_cast<uchar *>(band.data());
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        RasterBands::run(
            rows,
            [&](int y0, int y1) {
                // y counts from the top of the band, so each row has its own place in packed and
                // parallel workers do not overlap.
                for (int y = y0; y < y1; ++y)
                    packRow(source.constScanLine(top + y), width, packed + qsizetype(y) * rowBytes, alpha);
            },
            16);
        // The next round overwrites band, so the sink must use or copy the bytes before it
        // returns.
        sink(band.constData(), rowBytes * rows);
    }
}

QByteArray CompatibleTiffWriter::encode(const QImage &image)
{
    // Tested before fileSize(), which also returns none for 0 x 0 and would have an empty image
    // reported as too large.
    if (image.isNull())
        throw ArgumentError(QStringLiteral("图片为空，无法写入 TIFF"));
    const std::optional<qint64> size = fileSize(image.width(), image.height());
    if (!size)
        throw ArgumentError(QStringLiteral("图片过大，无法写入 TIFF"));
    QByteArray bytes;
    bytes.reserve(qsizetype(*size));
    write(image, [&bytes](const char *data, qsizetype length) { bytes.append(data, length); });
    return bytes;
}
