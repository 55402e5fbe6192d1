#include "core/raster/image_containers.h"

#include "core/log/log.h"

#include <QtCore/QtEndian>

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <algorithm>
#include <map>

namespace {

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

quint16 be16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

bool isStandalone(quint8 marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// zlib stream of unknown size; empty on any error or beyond the cap.
QByteArray inflateAll(const QByteArray &compressed, qsizetype cap = 64 * 1024 * 1024)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (out.size() > cap)
            break;
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

namespace {

// Where the 0xFF of the next marker is from pos, found as libjpeg finds it:
// bytes that are not 0xFF and stuffed 0xFF00 pairs are passed over (counted
// in skipped), fill bytes before a marker are not. -1 when the bytes end first.
qsizetype nextMarker(const char *data, qsizetype n, qsizetype pos, qsizetype &skipped)
{
    while (true) {
        while (pos < n && quint8(data[pos]) != 0xFF) {
            ++pos;
            ++skipped;
        }
        qsizetype code = pos + 1;
        while (code < n && quint8(data[code]) == 0xFF)
            ++code;
        if (code >= n)
            return -1;
        if (data[code] != 0)
            return code - 1;
        skipped += code + 1 - pos;
        pos = code + 1;
    }
}

// Segments libjpeg skips whatever their length says: application data,
// comments and DNL. A length below 2 then means nothing to skip; every other
// segment with such a length stops it ("Bogus marker length").
bool skippedWhateverItsLength(quint8 marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

QString hex(quint8 marker)
{
    return QStringLiteral("0x%1").arg(marker, 2, 16, QLatin1Char('0'));
}

// A file made of nothing but such places must not make a list as long.
constexpr qsizetype kWarningsKept = 8;

void passOver(JpegStructure &jpeg, const QString &warning)
{
    if (jpeg.passedOver++ < kWarningsKept)
        jpeg.warnings.append(warning);
}

} // namespace

JpegStructure walkJpeg(const QByteArray &bytes)
{
    JpegStructure result;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    if (n < 2 || quint8(data[0]) != 0xFF || quint8(data[1]) != 0xD8)
        return result;
    result.segments.append({0xD8, 0, 2, {}});
    qsizetype pos = 2;
    while (true) {
        qsizetype skipped = 0;
        pos = nextMarker(data, n, pos, skipped);
        if (pos < 0)
            return result;
        const quint8 marker = quint8(data[pos + 1]);
        if (skipped > 0)
            passOver(result, QStringLiteral("%1 extraneous bytes before marker %2").arg(skipped).arg(hex(marker)));
        if (isStandalone(marker)) {
            result.segments.append({marker, pos, 2, {}});
            pos += 2;
            continue;
        }
        if (marker == 0xD9) {
            result.segments.append({marker, pos, 2, {}});
            result.hasEndOfImage = true;
            return result;
        }
        if (pos + 4 > n)
            return result;
        const qsizetype length = be16(data + pos + 2);
        if (length < 2 && skippedWhateverItsLength(marker)) {
            passOver(result, QStringLiteral("marker %1 with length %2").arg(hex(marker)).arg(length));
            result.segments.append({marker, pos, 4, {}});
            pos += 4;
            continue;
        }
        if (length < 2 || pos + 2 + length > n)
            return result;
        result.segments.append({marker, pos, length + 2, bytes.mid(pos + 4, length - 2)});
        pos += 2 + length;
        if (marker == 0xDA) {
            result.reachedScan = true;
            // Entropy-coded data: only 0xFF00 stuffing and restart markers may follow 0xFF.
            // Searched from the end: the marker normally closes the file, and
            // the answer is the same as a forward search over megabytes.
            result.hasEndOfImage = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) >= pos;
            return result;
        }
    }
}

QByteArray jpegWithSegmentsWhole(const QByteArray &bytes)
{
    const JpegStructure jpeg = walkJpeg(bytes);
    if (jpeg.passedOver == 0 || !jpeg.reachedScan)
        return bytes;
    QByteArray whole;
    whole.reserve(bytes.size());
    for (const JpegSegment &segment : jpeg.segments) {
        const bool empty = segment.size == 4 && be16(bytes.constData() + segment.offset + 2) < 2;
        if (!empty)
            whole.append(bytes.constData() + segment.offset, segment.size);
    }
    const JpegSegment &scan = jpeg.segments.last();
    whole.append(bytes.constData() + scan.offset + scan.size, bytes.size() - scan.offset - scan.size);
    return whole;
}

bool jpegIsComplete(const QByteArray &bytes)
{
    const JpegStructure jpeg = walkJpeg(bytes);
    const bool complete = jpeg.reachedScan && jpeg.hasEndOfImage;
    if (complete && jpeg.passedOver > 0)
        Log::w(QStringLiteral("JPEG 结构有误，按 libjpeg 的方式读过 %1 处: ").arg(jpeg.passedOver)
               + jpeg.warnings.join(QStringLiteral("; ")));
    return complete;
}

namespace {

const QByteArray &pngSignature()
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return signature;
}

// Calls chunk(offset, length, isIend) for each chunk after the signature up
// to IEND; true when a chunk runs past the end of the bytes.
template <typename Chunk>
bool eachPngChunk(const QByteArray &bytes, Chunk chunk)
{
    qsizetype pos = 8;
    while (pos + 8 <= bytes.size()) {
        const quint32 length = be32(bytes.constData() + pos);
        if (qsizetype(length) > bytes.size() - pos - 12)
            return true;
        const bool end = QByteArrayView(bytes.constData() + pos + 4, 4) == "IEND";
        chunk(pos, length, end);
        if (end)
            return false;
        pos += 12 + qsizetype(length);
    }
    return false;
}

} // namespace

PngStructure walkPng(const QByteArray &bytes)
{
    PngStructure result;
    if (!bytes.startsWith(pngSignature()))
        return result;
    eachPngChunk(bytes, [&](qsizetype pos, quint32 length, bool end) {
        PngChunk chunk;
        chunk.offset = pos;
        chunk.type = bytes.mid(pos + 4, 4);
        chunk.dataLength = length;
        if (chunk.type != "IDAT") // pixel data is large and nobody reads it here
            chunk.data = bytes.mid(pos + 8, length);
        const quint32 stored = be32(bytes.constData() + pos + 8 + length);
        chunk.crcOk = crc32Of(bytes.mid(pos + 4, 4 + length)) == stored;
        result.chunks.append(chunk);
        result.complete = end;
    });
    return result;
}

bool pngChunkOverruns(const QByteArray &bytes)
{
    return bytes.startsWith(pngSignature()) && eachPngChunk(bytes, [](qsizetype, quint32, bool) {});
}

namespace {

// Skips data sub-blocks from pos; -1 when they run past the end.
qsizetype skipSubBlocks(const QByteArray &bytes, qsizetype pos)
{
    while (pos < bytes.size()) {
        const int size = quint8(bytes[pos]);
        pos += 1 + size;
        if (size == 0)
            return pos <= bytes.size() ? pos : -1;
    }
    return -1;
}

} // namespace

std::optional<QSize> gifCanvasSize(const QByteArray &bytes)
{
    if (bytes.size() < 13 || !bytes.startsWith("GIF"))
        return std::nullopt;
    const auto word = [&bytes](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    return QSize(word(6), word(8));
}

bool gifIsComplete(const QByteArray &bytes)
{
    if (bytes.size() < 13 || !bytes.startsWith("GIF"))
        return false;
    const quint8 flags = quint8(bytes[10]);
    qsizetype pos = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
    bool sawImage = false;
    while (pos < bytes.size()) {
        const quint8 introducer = quint8(bytes[pos]);
        if (introducer == 0x3B)
            return true;
        if (introducer == 0x21) {
            pos = pos + 2 <= bytes.size() ? skipSubBlocks(bytes, pos + 2) : -1;
        } else if (introducer == 0x2C) {
            if (pos + 10 > bytes.size())
                return false;
            const quint8 local = quint8(bytes[pos + 9]);
            pos += 10 + ((local & 0x80) ? 3 * (2 << (local & 7)) : 0);
            pos = pos + 1 <= bytes.size() ? skipSubBlocks(bytes, pos + 1) : -1;
            sawImage = pos >= 0;
        } else {
            return sawImage; // stray bytes after the last image
        }
        if (pos < 0)
            return false;
    }
    return sawImage;
}

namespace {

// Whether the RLE4/RLE8 stream from `pos` reaches the end of the bitmap (or
// its last row) before the bytes end. Delta and end-of-line codes may skip
// pixels, so a short stream can be a whole picture.
bool bmpRunsComplete(const QByteArray &bytes, qsizetype pos, qint64 width, qint64 height, bool fourBits)
{
    const qsizetype n = bytes.size();
    qint64 x = 0;
    qint64 y = 0;
    while (pos + 2 <= n) {
        const quint8 count = quint8(bytes[pos]);
        const quint8 code = quint8(bytes[pos + 1]);
        pos += 2;
        if (count != 0) {
            x += count;
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (pos + 2 > n)
                return false;
            x += quint8(bytes[pos]);
            y += quint8(bytes[pos + 1]);
            pos += 2;
        } else {
            const qsizetype literal = fourBits ? (code + 1) / 2 : code;
            pos += literal + (literal & 1); // literal runs keep 16-bit alignment
            if (pos > n)
                return false;
            x += code;
        }
        if (y >= height || (y == height - 1 && x >= width))
            return true;
    }
    return false;
}

} // namespace

bool bmpIsComplete(const QByteArray &bytes)
{
    constexpr qsizetype fileHeader = 14;
    if (bytes.size() < fileHeader + 4 || !bytes.startsWith("BM"))
        return false;
    const char *data = bytes.constData();
    const quint32 headerSize = qFromLittleEndian<quint32>(data + fileHeader);
    const bool core = headerSize == 12; // the old OS/2 header with 16-bit sizes
    if (!core && headerSize != 40 && headerSize != 64 && headerSize != 108 && headerSize != 124)
        return true; // a layout we do not know: the reader decides
    if (bytes.size() < fileHeader + qsizetype(headerSize))
        return false;
    const char *info = data + fileHeader;
    const qint64 width = core ? qFromLittleEndian<qint16>(info + 4) : qFromLittleEndian<qint32>(info + 4);
    const qint64 rawHeight = core ? qFromLittleEndian<qint16>(info + 6) : qFromLittleEndian<qint32>(info + 8);
    const int bits = qFromLittleEndian<quint16>(info + (core ? 10 : 14));
    const quint32 compression = core ? 0 : qFromLittleEndian<quint32>(info + 16);
    const quint32 coloursUsed = core ? 0 : qFromLittleEndian<quint32>(info + 32);
    const qint64 height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0)
        return true;
    // Where the rows start: after the colour masks and table, or later when
    // the file header's offset says so.
    qint64 start = fileHeader + headerSize;
    if (headerSize == 40 && compression == 3)
        start += 12;
    else if (headerSize == 40 && compression == 6)
        start += 16;
    if (bits <= 8)
        start += qint64(coloursUsed ? coloursUsed : 1u << bits) * (core ? 3 : 4);
    start = std::max<qint64>(start, qFromLittleEndian<quint32>(data + 10));
    if (start > bytes.size())
        return false;
    if (compression == 1 || compression == 2)
        return bmpRunsComplete(bytes, qsizetype(start), width, height, compression == 2);
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (bits == 0)
        return true;
    // The reader takes whole padded rows: the last one needs its padding too.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return (bytes.size() - start) / stride >= height;
}

QList<std::pair<QByteArray, QByteArray>> walkWebp(const QByteArray &bytes)
{
    QList<std::pair<QByteArray, QByteArray>> chunks;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WEBP")
        return chunks;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        if (qsizetype(length) > bytes.size() - pos - 8)
            break;
        chunks.append({bytes.mid(pos, 4), bytes.mid(pos + 8, length)});
        pos += 8 + qsizetype(length) + (length & 1);
    }
    return chunks;
}

quint32 crc32Of(const QByteArray &bytes)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

QByteArray extractExif(const QByteArray &bytes, const QByteArray &format)
{
    static const QByteArray exifPrefix("Exif\0\0", 6);
    if (format == "jpeg") {
        for (const JpegSegment &segment : walkJpeg(bytes).segments) {
            if (segment.marker == 0xE1 && segment.payload.startsWith(exifPrefix))
                return segment.payload.mid(6);
        }
    } else if (format == "png") {
        for (const PngChunk &chunk : walkPng(bytes).chunks) {
            if (chunk.type == "eXIf")
                return chunk.data;
        }
    } else if (format == "webp") {
        for (const auto &[type, data] : walkWebp(bytes)) {
            if (type == "EXIF")
                return data.startsWith(exifPrefix) ? data.mid(6) : data;
        }
    }
    return {};
}

QByteArray extractIccProfile(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "jpeg") {
        static const QByteArray iccPrefix("ICC_PROFILE\0", 12);
        std::map<int, QByteArray> parts;
        for (const JpegSegment &segment : walkJpeg(bytes).segments) {
            if (segment.marker == 0xE2 && segment.payload.size() > 14 && segment.payload.startsWith(iccPrefix))
                parts.emplace(quint8(segment.payload[12]), segment.payload.mid(14));
        }
        QByteArray profile;
        for (const auto &part : parts)
            profile += part.second;
        return profile;
    }
    if (format == "png") {
        for (const PngChunk &chunk : walkPng(bytes).chunks) {
            if (chunk.type != "iCCP")
                continue;
            const qsizetype nul = chunk.data.indexOf('\0');
            if (nul < 0 || nul + 2 > chunk.data.size())
                return {};
            return inflateAll(chunk.data.mid(nul + 2));
        }
    } else if (format == "webp") {
        for (const auto &[type, data] : walkWebp(bytes)) {
            if (type == "ICCP")
                return data;
        }
    }
    return {};
}

std::optional<int> exifOrientation(const QByteArray &exif)
{
    if (exif.size() < 8)
        return std::nullopt;
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte *>(exif.constData()), uint32_t(exif.size()));
        const auto it = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == data.end() || it->count() == 0)
            return std::nullopt;
        return int(it->toLong());
    } catch (...) {
        Log::w(QStringLiteral("EXIF 方向读取失败"), LogError(std::current_exception()));
        return std::nullopt; // a damaged block carries no usable orientation
    }
}
