#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Grows an encoded picture to a minimum size with a block every decoder
// skips: APP15 (JPEG), a private "qxPd" chunk (PNG), a comment (GIF) or
// trailing bytes (BMP). Each filler starts with the same 33-byte marker.
class ImageFileSizePadding final
{
public:
    ImageFileSizePadding() = delete;

    // Throws UnsupportedOperationError for other extensions.
    static int minimumAddedBytes(const QString &extension);
    // Returns bytes unchanged when already large enough; throws FormatError,
    // UnsupportedOperationError or StateError.
    static QByteArray pad(const QByteArray &bytes, const QString &extension, qint64 minimumSize);

    static const QByteArray &marker();
};
