#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <functional>
#include <optional>

// Our own baseline TIFF: little-endian, one uncompressed interleaved RGB
// strip, ten directory entries, no resolution tags. Thread-safe.
class CompatibleTiffWriter final
{
public:
    CompatibleTiffWriter() = delete;

    // 8-bit RGB of the first frame; transparent parts are composed onto white.
    // Throws ArgumentError when the strip does not fit the format's 32-bit
    // byte count (a truncated count would make a corrupt file).
    static QByteArray encode(const QImage &image);
    // The same bytes to sink in file order, a band of rows at a time, so the
    // file is never held whole.
    using Sink = std::function<void(const char *data, qsizetype size)>;
    static void write(const QImage &image, const Sink &sink);
    // The parts, for a writer that gets its rows one by one: the bytes before
    // the strip (throws as encode does), then every row packed in order:
    // RGB32 rows (alpha false) as they are, ARGB32 rows composed onto white.
    static QByteArray header(QSize size);
    static void packRow(const uchar *row, int width, uchar *out, bool alpha);
    // 140 + width x height x 3, or none when the strip byte count would overflow.
    static std::optional<qint64> fileSize(qint64 width, qint64 height);
};
