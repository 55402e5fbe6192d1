/*
 * Grows an encoded picture to a minimum size without touching its pixels, by adding filler where
 * the format lets decoders skip it. pad picks the format from the extension and passes on the
 * number of missing bytes. Each format's function checks the file's signature, sizes the filler
 * and splices it in. The filler starts with a 33-byte marker that must fit whole, so small gaps
 * are overshot.
 */
#include "features/image_tools/data/services/encoding/image_file_size_padding.h"

#include "base/errors.h"
#include "core/raster/image_containers.h"

#include <QtCore/QtEndian>

#include <cstring>
#include <vector>

namespace {

enum class Kind { jpeg, png, gif, bmp };

// The extension needs its dot and may be in any case: ".JPG" is accepted, "jpg" raises.
Kind kindOf(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String(".jpg") || lower == QLatin1String(".jpeg"))
        return Kind::jpeg;
    if (lower == QLatin1String(".png"))
        return Kind::png;
    if (lower == QLatin1String(".gif"))
        return Kind::gif;
    if (lower == QLatin1String(".bmp"))
        return Kind::bmp;
    throw UnsupportedOperationError(QStringLiteral("当前图片格式不支持最小体积填充: ") + extension);
}

QByteArray uint32Bytes(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// CRC-32 over pieces as if they were one sequence.
quint32 crc32Parts(const QList<QByteArray> &parts)
{
    QByteArray joined;
    for (const QByteArray &part : parts)
        joined += part;
    return crc32Of(joined);
}

// Zero payload of the given length starting with the marker.
QByteArray payload(qint64 length)
{
    // The callers ask for at least 33 bytes, so the marker is whole; the min below keeps the copy
    // inside a shorter buffer.
    const QByteArray &marker = ImageFileSizePadding::marker();
    QByteArray out(qsizetype(length), '\0');
    std::memcpy(out.data(), marker.constData(), size_t(std::min<qint64>(length, marker.size())));
    return out;
}

// Inserts APP15 segments straight after the two-byte start marker. A segment is 2 marker bytes, 2
// length bytes and its payload, so 37 is the least that holds the padding marker and 65537 the
// most a 16-bit length can describe.
QByteArray padJpeg(const QByteArray &bytes, qint64 missing)
{
    if (bytes.size() < 2 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8)
        throw FormatError(QStringLiteral("无效的 JPEG 文件"));
    const qint64 total = std::max<qint64>(missing, 37);
    std::vector<qint64> segments;
    for (qint64 remaining = total; remaining > 0;) {
        qint64 size = std::min<qint64>(remaining, 65537);
        // A rest of 1 to 3 bytes could not hold a segment header, so this segment shrinks to leave
        // exactly 4. With 65539 remaining it takes 65535, and the last segment is a bare header.
        const qint64 left = remaining - size;
        if (left >= 1 && left <= 3)
            size = remaining - 4;
        if ((segments.empty() && size < 37) || size < 4)
            throw StateError(QStringLiteral("无法构造 JPEG 填充段"));
        segments.push_back(size);
        remaining -= size;
    }
    QByteArray out(qsizetype(bytes.size() + total), '\0');
    char *p = out.data();
    std::memcpy(p, bytes.constData(), 2);
    p += 2;
    const QByteArray &marker = ImageFileSizePadding::marker();
    for (size_t i = 0; i < segments.size(); ++i) {
        p[0] = char(0xFF);
        p[1] = char(0xEF);
        // The length field counts itself but not the two marker bytes, so a full segment stores
        // 65535.
        qToBigEndian(quint16(segments[i] - 2), p + 2);
        if (i == 0)
            std::memcpy(p + 4, marker.constData(), size_t(marker.size()));
        p += segments[i]; // the rest of the payload is already zero
    }
    std::memcpy(p, bytes.constData() + 2, size_t(bytes.size() - 2));
    return out;
}

// Walks the chunks from behind the 8-byte signature. Each takes its data length plus 12 bytes for
// length, type and CRC, so a 13-byte IHDR at 8 leads on to 33. The answer is where IEND's length
// field starts, which lets new bytes go in front of the whole chunk.
qsizetype findPngIend(const QByteArray &bytes)
{
    qsizetype offset = 8;
    while (offset + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + offset);
        const QByteArray type = bytes.mid(offset + 4, 4);
        for (char c : type) {
            if (quint8(c) > 127)
                throw FormatError(QStringLiteral("无效的 PNG 文件"));
        }
        if (type == "IEND")
            return offset;
        offset += qsizetype(length) + 12;
    }
    throw FormatError(QStringLiteral("PNG 文件缺少 IEND 块"));
}

QByteArray padPng(const QByteArray &bytes, qint64 missing)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 8 || !bytes.startsWith(signature))
        throw FormatError(QStringLiteral("无效的 PNG 文件"));
    const qsizetype iend = findPngIend(bytes);
    // The chunk itself costs 12 bytes: 100 missing gives 88 of data, while anything below 45 still
    // adds 45.
    const qint64 dataLength = missing < 45 ? 33 : missing - 12;
    if (dataLength > 0x7FFFFFFF)
        throw UnsupportedOperationError(QStringLiteral("填充体积过大"));
    // The case of the letters matters in PNG: a lowercase first letter marks the chunk as
    // ancillary, so decoders that don't know it skip it.
    const QByteArray type("qxPd");
    const QByteArray data = payload(dataLength);
    QByteArray out;
    out.reserve(bytes.size() + dataLength + 12);
    out.append(bytes.constData(), iend);
    out += uint32Bytes(quint32(dataLength));
    out += type;
    out += data;
    // A PNG chunk's CRC covers type and data but not the length field.
    out += uint32Bytes(crc32Parts({type, data}));
    out.append(bytes.constData() + iend, bytes.size() - iend);
    return out;
}

// Payload, one length byte for every started block of 255, two introducer bytes and a terminator:
// 33 gives 37.
qint64 gifExtensionSize(qint64 payload)
{
    return payload + (payload + 254) / 255 + 3;
}

QByteArray padGif(const QByteArray &bytes, qint64 missing)
{
    if (bytes.size() < 7 || !bytes.startsWith("GIF") || quint8(bytes.back()) != 0x3B)
        throw FormatError(QStringLiteral("无效的 GIF 文件"));
    // Searches for the smallest payload that fills the gap, since the block bytes grow with it.
    // Some totals can't be hit: for 260 missing, 255 gives 259 and 256 gives 261, so the file ends
    // one byte over.
    qint64 low = 33, high = std::max<qint64>(33, missing);
    while (low < high) {
        const qint64 mid = (low + high) / 2;
        if (gifExtensionSize(mid) < missing)
            low = mid + 1;
        else
            high = mid;
    }
    const QByteArray data = payload(low);
    QByteArray out;
    out.reserve(qsizetype(bytes.size() + gifExtensionSize(low)));
    // The trailer byte is left off here and written again last, because the comment extension must
    // come before it.
    out.append(bytes.constData(), bytes.size() - 1);
    out.append(char(0x21));
    out.append(char(0xFE));
    for (qsizetype pos = 0; pos < data.size(); pos += 255) {
        const qsizetype block = std::min<qsizetype>(255, data.size() - pos);
        out.append(char(block));
        out.append(data.constData() + pos, block);
    }
    out.append(char(0x00));
    out.append(char(0x3B));
    return out;
}

// The filler goes behind the pixel data, so no offset in the headers moves; only the 32-bit file
// size at byte 2 has to be rewritten.
QByteArray padBmp(const QByteArray &bytes, qint64 missing)
{
    if (bytes.size() < 14 || !bytes.startsWith("BM"))
        throw FormatError(QStringLiteral("无效的 BMP 文件"));
    const qint64 added = std::max<qint64>(missing, 33);
    if (bytes.size() + added > 0xFFFFFFFFLL)
        throw UnsupportedOperationError(QStringLiteral("填充体积过大"));
    QByteArray out = bytes + payload(added);
    qToLittleEndian(quint32(out.size()), out.data() + 2);
    return out;
}

} // namespace

const QByteArray &ImageFileSizePadding::marker()
{
    static const QByteArray value = QByteArrayLiteral("tessaramundelion:size-padding:v1") + QByteArray(1, '\0');
    return value;
}

// These are the 33 marker bytes plus each format's wrapping: 4 for JPEG, 12 for PNG, 4 for GIF,
// none for BMP. They must stay in step with the minimums in the pad functions.
int ImageFileSizePadding::minimumAddedBytes(const QString &extension)
{
    switch (kindOf(extension)) {
    case Kind::jpeg:
        return 37;
    case Kind::png:
        return 45;
    case Kind::gif:
        return 37;
    case Kind::bmp:
        return 33;
    }
    return 0;
}

// The result has at least minimumSize bytes and may have more. A file already large enough comes
// back unchanged before its extension is looked at, so an unsupported one raises only when padding
// is needed.
QByteArray ImageFileSizePadding::pad(const QByteArray &bytes, const QString &extension, qint64 minimumSize)
{
    if (bytes.size() >= minimumSize)
        return bytes;
    const qint64 missing = minimumSize - bytes.size();
    switch (kindOf(extension)) {
    case Kind::jpeg:
        return padJpeg(bytes, missing);
    case Kind::png:
        return padPng(bytes, missing);
    case Kind::gif:
        return padGif(bytes, missing);
    case Kind::bmp:
        return padBmp(bytes, missing);
    }
    return bytes;
}
