#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QStringList>

#include <optional>

// One marker segment of a JPEG, up to the start of scan.
struct JpegSegment
{
    quint8 marker = 0;    // the byte after 0xFF
    qsizetype offset = 0; // of the 0xFF
    qsizetype size = 0;   // marker, length field and payload
    QByteArray payload;   // without the length field

    bool operator==(const JpegSegment &) const = default;
};

struct JpegStructure
{
    QList<JpegSegment> segments; // SOI first, SOS last when the walk reached it
    bool reachedScan = false;
    bool hasEndOfImage = false; // an EOI marker follows the scan data
    // What libjpeg reads past with a warning, in its words: bytes between
    // segments that are no marker, and a comment or application segment whose
    // length field is below 2 (read as empty). The first few only, and how
    // many places there were in all; none for a sound file.
    QStringList warnings;
    qsizetype passedOver = 0;
};

// Walks the segments of JPEG bytes as libjpeg finds them; empty when they do
// not start with SOI.
JpegStructure walkJpeg(const QByteArray &bytes);

// The same JPEG without what libjpeg reads past (walkJpeg's warnings): every
// segment whole, nothing between them, for a file that hands the bytes on as
// they are. The bytes themselves when there is nothing to leave out.
QByteArray jpegWithSegmentsWhole(const QByteArray &bytes);

struct PngChunk
{
    QByteArray type;
    qsizetype offset = 0; // of the length field
    quint32 dataLength = 0;
    QByteArray data;
    bool crcOk = false;

    bool operator==(const PngChunk &) const = default;
};

struct PngStructure
{
    QList<PngChunk> chunks;
    bool complete = false; // the walk ended at IEND inside the bytes
};

PngStructure walkPng(const QByteArray &bytes);
// True when PNG bytes hold a chunk whose length runs past the end of the
// file. Hops over the length fields only, so it is asked before any reader,
// which would allocate what the chunk claims.
bool pngChunkOverruns(const QByteArray &bytes);

// True when the JPEG segments run from SOI through the scan to an EOI
// marker: a file cut off anywhere, also inside its scan data, is not complete.
// What the walk read past (walkJpeg's warnings) is logged.
bool jpegIsComplete(const QByteArray &bytes);

// True when the GIF block structure holds up to the trailer (or ends
// cleanly after a whole image): a cut-off file is not complete.
bool gifIsComplete(const QByteArray &bytes);
// True when a BMP holds the bytes of all its rows (for run-length data: its
// runs reach the end of the bitmap): a cut-off file is not complete. Header
// layouts other than the usual five are left to the reader.
bool bmpIsComplete(const QByteArray &bytes);
// The logical screen a GIF declares: every frame is drawn on a canvas of this
// size, whatever size its first frame reports.
std::optional<QSize> gifCanvasSize(const QByteArray &bytes);

// RIFF chunks of a WebP file: fourcc and data.
QList<std::pair<QByteArray, QByteArray>> walkWebp(const QByteArray &bytes);

// CRC-32 as PNG and zlib define it.
quint32 crc32Of(const QByteArray &bytes);

// Metadata blocks carried by the containers.
QByteArray extractExif(const QByteArray &bytes, const QByteArray &format);
QByteArray extractIccProfile(const QByteArray &bytes, const QByteArray &format);

// IFD0 orientation (tag 274) of a TIFF-structured EXIF block; none when
// absent or unreadable.
std::optional<int> exifOrientation(const QByteArray &exif);
