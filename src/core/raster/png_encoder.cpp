#include "core/raster/raster_encoder.h"

#include "base/errors.h"
#include "core/raster/raster_transform.h"

#include "core/raster/raster_bands.h"

#include <QtCore/QList>
#include <QtCore/QThread>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <png.h>
#include <zlib.h>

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

// Pictures from this many pixels deflate in parallel; smaller ones go through
// libpng in one slice.
constexpr qint64 kParallelFromPixels = qint64(1) << 20;
// Input bytes a deflate slice holds; each slice is primed with the 32 KiB
// before it, so matches reach across the seams as in one stream.
constexpr qsizetype kSliceBytes = 2 * 1024 * 1024;
constexpr qsizetype kWindow = 32 * 1024;
constexpr qsizetype kIdatBytes = 1024 * 1024;

void appendBe32(QByteArray &out, quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

quint32 be32At(const QByteArray &bytes, qsizetype pos)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + pos);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void appendChunk(QByteArray &out, const char *type, const char *data, qsizetype size)
{
    appendBe32(out, quint32(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData() + start),
                              z_size_t(size + 4));
    appendBe32(out, quint32(crc));
}

// The raw deflate data of one slice: ends on a byte boundary with a sync
// flush (the last one with the final block), so the slices concatenate into
// one valid stream. The same settings libpng uses for filtered rows.
bool deflateSlice(const uchar *data, qsizetype begin, qsizetype end, bool last, int level, QByteArray *out)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return false;
    if (begin > 0) {
        const qsizetype from = std::max<qsizetype>(0, begin - kWindow);
        deflateSetDictionary(&stream, data + from, uInt(begin - from));
    }
    out->resize(qsizetype(deflateBound(&stream, uLong(end - begin))) + 16);
    stream.next_in = const_cast<Bytef *>(data + begin);
    stream.avail_in = uInt(end - begin);
    stream.next_out = reinterpret_cast<Bytef *>(out->data());
    stream.avail_out = uInt(out->size());
    const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && stream.avail_in == 0;
    out->resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok;
}

// The zlib stream of the filtered rows, deflated in slices over the cores.
std::optional<QByteArray> deflateParallel(const QByteArray &filtered, int level)
{
    const auto *data = reinterpret_cast<const uchar *>(filtered.constData());
    const qsizetype size = filtered.size();
    const int slices = int((size + kSliceBytes - 1) / kSliceBytes);
    std::vector<QByteArray> parts(static_cast<size_t>(slices));
    std::atomic_bool ok = true;
    RasterBands::run(slices, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const qsizetype begin = qsizetype(i) * kSliceBytes;
            const qsizetype end = std::min(size, begin + kSliceBytes);
            if (!deflateSlice(data, begin, end, i == slices - 1, level, &parts[size_t(i)]))
                ok = false;
        }
    }, 1);
    if (!ok)
        return std::nullopt;
    // The header zlib writes for this level (FLEVEL in the top bits of FLG).
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    qsizetype total = 6;
    for (const QByteArray &part : parts)
        total += part.size();
    QByteArray stream;
    stream.reserve(total);
    stream.append(char(cmf));
    stream.append(char(flg));
    for (QByteArray &part : parts) {
        stream.append(part);
        part = QByteArray();
    }
    appendBe32(stream, quint32(adler32_z(adler32_z(0, nullptr, 0), data, z_size_t(size))));
    return stream;
}

// libpng chooses the filters (its default heuristic) and writes every chunk
// at level 0; its stored IDAT data is unpacked and deflated again at the
// asked level in parallel slices. Chunks other than IDAT stay as written.
std::optional<QByteArray> recompressIdat(QByteArray stored, qsizetype filteredSize, int level)
{
    QByteArray filtered(filteredSize, Qt::Uninitialized);
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        return std::nullopt;
    inflater.next_out = reinterpret_cast<Bytef *>(filtered.data());
    inflater.avail_out = uInt(filteredSize);
    QByteArray head;  // up to the first IDAT
    QByteArray tail;  // the chunks after the IDATs (IEND)
    int rc = Z_OK;
    qsizetype pos = 8;
    while (pos + 12 <= stored.size()) {
        const qsizetype length = qsizetype(be32At(stored, pos));
        if (length > stored.size() - pos - 12)
            break;
        if (std::memcmp(stored.constData() + pos + 4, "IDAT", 4) == 0) {
            if (head.isEmpty())
                head = stored.left(pos);
            inflater.next_in = reinterpret_cast<Bytef *>(stored.data() + pos + 8);
            inflater.avail_in = uInt(length);
            while (rc == Z_OK && inflater.avail_in > 0)
                rc = inflate(&inflater, Z_NO_FLUSH);
        } else if (!head.isEmpty()) {
            tail.append(stored.constData() + pos, length + 12);
        }
        pos += length + 12;
    }
    const bool unpacked = rc == Z_STREAM_END && qsizetype(inflater.total_out) == filteredSize;
    inflateEnd(&inflater);
    if (!unpacked || head.isEmpty())
        return std::nullopt;
    stored = QByteArray();
    std::optional<QByteArray> stream = deflateParallel(filtered, level);
    if (!stream)
        return std::nullopt;
    filtered = QByteArray();
    QByteArray out;
    out.reserve(head.size() + stream->size() + (stream->size() / kIdatBytes + 1) * 12 + tail.size());
    out.append(head);
    for (qsizetype at = 0; at < stream->size(); at += kIdatBytes)
        appendChunk(out, "IDAT", stream->constData() + at, std::min(kIdatBytes, stream->size() - at));
    out.append(tail);
    return out;
}

} // namespace

QByteArray RasterEncoder::png(const QImage &image, int level, const QByteArray &iccProfile)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    const QImage source = RasterTransform::toCanonical(image);
    const int zlibLevel = std::clamp(level, 0, 9);
    const bool alpha = source.format() == QImage::Format_ARGB32;
    const qsizetype filteredSize = qsizetype(source.height()) * (1 + qsizetype(source.width()) * (alpha ? 4 : 3));
    const bool parallel = zlibLevel > 0 && QThread::idealThreadCount() > 1
                          && qint64(source.width()) * source.height() >= kParallelFromPixels;
    QByteArray bytes;
    // Stored data is the filtered rows plus 5 bytes a 64 KiB block: one allocation.
    bytes.reserve(parallel ? filteredSize + filteredSize / 8192 + iccProfile.size() + 4096 : 0);
    PngSink sink{&bytes, {}};
    if (!compress(source, parallel ? 0 : zlibLevel, iccProfile, &sink))
        throw StateError(QStringLiteral("PNG 编码失败: ") + QString::fromLocal8Bit(sink.message));
    if (!parallel)
        return bytes;
    std::optional<QByteArray> packed = recompressIdat(std::move(bytes), filteredSize, zlibLevel);
    if (!packed)
        throw StateError(QStringLiteral("PNG 编码失败: IDAT"));
    return *std::move(packed);
}
