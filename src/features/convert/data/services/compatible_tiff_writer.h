#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <optional>

// Our own baseline TIFF: little-endian, one uncompressed interleaved RGB
// strip, ten directory entries, no resolution tags. Thread-safe.
class CompatibleTiffWriter final
{
public:
    CompatibleTiffWriter() = delete;

    // 8-bit RGB of the first frame; alpha is dropped, not composited.
    // Throws ArgumentError when the strip does not fit the format's 32-bit
    // byte count (a truncated count would make a corrupt file).
    static QByteArray encode(const QImage &image);
    // 140 + width x height x 3, or none when the strip byte count would overflow.
    static std::optional<qint64> fileSize(qint64 width, qint64 height);
};
