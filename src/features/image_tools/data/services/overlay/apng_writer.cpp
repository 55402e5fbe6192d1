/*
 * Builds an animated PNG by encoding each frame as a complete PNG and reassembling the chunks.
 * writeAnimatedPng splits every encoded frame with chunksOf, keeps the header chunks of the first,
 * and rewraps the image data of later frames. All chunks go out through appendChunk, and one
 * sequence counter runs through the frame controls and the later frames' data.
 */
#include "features/image_tools/data/services/overlay/apng_writer.h"

#include "base/errors.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_image.h"

#include <QtCore/QtEndian>

#include <zlib.h>

namespace {

struct Chunk
{
    QByteArray type;
    QByteArray data;
};

// Each step is the data length plus 12 bytes: four each for length, type and CRC. The CRC is
// dropped because appendChunk computes a new one, and a length that runs past the end throws.
QList<Chunk> chunksOf(const QByteArray &png)
{
    QList<Chunk> chunks;
    qsizetype at = 8; // past the signature
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + qsizetype(length) > png.size())
            throw StateError(QStringLiteral("PNG 编码失败"));
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendU32(out, quint32(data.size()));
    // Taken after the length field, since a PNG chunk's CRC covers its type and data but not its
    // length.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto *bytes = reinterpret_cast<const Bytef *>(out.constData() + start);
    appendU32(out, quint32(crc32(0L, bytes, uInt(out.size() - start))));
}

QByteArray frameControl(quint32 sequence, const QImage &image, int delayMs)
{
    QByteArray data;
    appendU32(data, sequence);
    appendU32(data, quint32(image.width()));
    appendU32(data, quint32(image.height()));
    appendU32(data, 0);
    appendU32(data, 0);
    // The delay is a fraction over 1000, so 40 ms is stored as 40/1000; values above 65535 are
    // held there because the field has 16 bits.
    appendU16(data, quint16(qBound(0, delayMs, 65535)));
    appendU16(data, 1000);
    data.append(char(0)); // dispose: none
    data.append(char(0)); // blend: source (frames are whole canvases)
    return data;
}

} // namespace

QByteArray writeAnimatedPng(const QList<RasterFrame> &frames, int plays, int level)
{
    if (frames.isEmpty())
        throw StateError(QStringLiteral("没有可编码的图像"));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    quint32 sequence = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Every frame as RGBA, so all share the first frame's header.
        const QImage frame = frames[i].image.convertToFormat(QImage::Format_ARGB32);
        const QList<Chunk> chunks = chunksOf(RasterEncoder::png(frame, level));
        if (i == 0) {
            for (const Chunk &chunk : chunks) {
                if (chunk.type == "IHDR" || chunk.type == "iCCP")
                    appendChunk(out, chunk.type.constData(), chunk.data);
            }
            // acTL has to come before the first IDAT, so it is written here with the frame count
            // known up front.
            QByteArray control;
            appendU32(control, quint32(frames.size()));
            appendU32(control, quint32(qMax(0, plays)));
            appendChunk(out, "acTL", control);
        }
        // fcTL and fdAT share the counter: two frames with one IDAT each give fcTL 0, fcTL 1, fdAT
        // 2.
        appendChunk(out, "fcTL", frameControl(sequence++, frame, frames[i].delayMs));
        for (const Chunk &chunk : chunks) {
            if (chunk.type != "IDAT")
                continue;
            if (i == 0) {
                appendChunk(out, "IDAT", chunk.data);
            } else {
                QByteArray data;
                appendU32(data, sequence++);
                data.append(chunk.data);
                appendChunk(out, "fdAT", data);
            }
        }
    }
    appendChunk(out, "IEND", {});
    return out;
}
