#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>
#include <utility>

class QTemporaryDir;

// Small generated pictures and files for the image tests.
namespace Fixtures {

// Smooth colour ramps with some texture: compresses like a photo.
QImage photo(int width, int height, bool alpha = false);
// 3 x 2 pixels, each a different colour (row-major from the top left).
QImage distinct3x2();
QRgb distinctColour(int x, int y);

QByteArray jpeg(const QImage &image, int quality = 90, const QByteArray &icc = {});
QByteArray png(const QImage &image, const QByteArray &icc = {});
QByteArray viaQt(const QImage &image, const char *format); // "webp", "tiff", "gif", "bmp", "png"

// 2 x 2 grey with alpha: opaque light grey, transparent black (top right),
// dark grey half covered, opaque black.
QImage greyAlpha2x2();
// The picture's red channel and alpha as an 8-bit grey TIFF with an alpha
// sample, written by libtiff; `associated` stores the grey premultiplied
// (EXTRASAMPLE_ASSOCALPHA) instead of unassociated.
QByteArray greyAlphaTiff(const QImage &image, bool associated = false);
// 16-bit samples as stored, row-major, `channels` a pixel (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA). The PNG carries `key` (a sample per colour channel)
// as its tRNS colour when given; the TIFF is written by libtiff big-endian
// with LZW and a predictor, its alpha marked associated (the samples then
// hold premultiplied colour) or not, its samples in one plane or in two.
QByteArray deepPng(int width, int height, int channels, const QList<quint16> &samples, const QList<quint16> &key = {});
struct DeepTiffLayout
{
    bool associated = false;
    bool separatePlanes = false;
};
QByteArray deepTiff(int width, int height, int channels, const QList<quint16> &samples, DeepTiffLayout layout = {});
// Every 16-bit layout with transparency the decoders take (PNG RGB and grey
// with a tRNS colour, grey with alpha, RGBA; TIFF grey with alpha and RGBA,
// associated or not, in one plane or two), each with the 8-bit picture a
// correct reader gives: transparent exactly where all the bits equal the key
// (its neighbours differ from it only in a low byte), channels round(v / 257).
struct DeepPicture
{
    QByteArray name;
    QByteArray bytes;
    QImage expected; // ARGB32
};
QList<DeepPicture> deepTransparentPictures();
// Empty when `image` shows `expected` within one level: alpha everywhere,
// colour where the alpha is at least a quarter; else the first pixel apart.
QString deepMismatch(const QImage &image, const QImage &expected);
// TIFF-structured EXIF holding only an IFD0 orientation entry.
QByteArray exifWithOrientation(int orientation);
// Inserts an APP1 Exif segment right after SOI.
QByteArray jpegWithExif(const QByteArray &jpeg, const QByteArray &exif);
// Adds orientation, GPS, software, a comment, XMP and IPTC through exiv2.
QByteArray jpegWithRichMetadata(const QByteArray &jpeg, int orientation);
// Inserts chunks right after IHDR.
QByteArray pngWithChunks(const QByteArray &png, const QList<std::pair<QByteArray, QByteArray>> &chunks);
// A PNG header (IHDR only, then IEND) claiming the given size.
QByteArray pngHeaderOnly(quint32 width, quint32 height);
// A 24-bit BMP header claiming the given size, then one byte of pixels.
QByteArray bmpHeaderOnly(qint32 width, qint32 height);
// A 2 x 2 RLE8 BMP, whole or cut after its first row.
QByteArray rleBmp(bool withEnd);
// A WebP (lossless, VP8X) carrying the TIFF-structured block as its EXIF chunk.
QByteArray webpWithExif(const QImage &image, const QByteArray &exif);
// 3 x 2 blocks of side x side pixels in the distinct colours.
QImage distinctBlocks(int side);
// The picture as a "jpeg" (quality 95), "png" or lossless "webp" carrying
// the EXIF orientation in its own container; 0: no EXIF at all.
QByteArray oriented(const QImage &stored, const QByteArray &format, int orientation);
// Every EXIF orientation 1..8 in every format that carries one, named
// "jpeg 6" and so on.
struct OrientedCase
{
    QByteArray name;
    QByteArray format;
    int orientation = 1;
};
QList<OrientedCase> orientedCases();
// Where the stored pixel lands once a picture of that stored size is turned
// upright by the EXIF orientation (2 mirrors, 6 turns clockwise, ...).
QPoint uprightPosition(int orientation, QPoint stored, QSize size);
// Empty when every block of distinctBlocks(side) lies where the orientation
// (1: none) puts it, its colour within lossy rounding; else the first misplaced.
QString misplacedBlock(const QImage &image, int side, int orientation);
// A fake but well-formed ICC-like blob (decoders carry it, never parse it here).
QByteArray iccBlob();

// Truncated JPEG/PNG/GIF/WebP/TIFF/BMP files, headers claiming more pixels
// than they hold (a PNG of 100000 x 100000, a BMP of 9000 x 6208 with one
// byte of rows) and run-length data that ends early, by name.
QList<std::pair<const char *, QByteArray>> damagedInputs();
// JPEGs that libjpeg reads past with at most a warning, each with its clean
// twin: stray bytes between two segments (before the DQT, and a stuffed 0xFF00
// among them), a comment and an APP1 whose length field is 0 or 1. The same
// pixels as the twin. "scan cut short" and "quantisation table of length 0"
// are what libjpeg stops at (no twin).
struct DamagedJpeg
{
    const char *name;
    QByteArray bytes;
    QByteArray clean;
};
QList<DamagedJpeg> jpegsReadPastDamage();
QList<DamagedJpeg> jpegsLibjpegStopsAt();
// Rows "bytes" and "clean" of those JPEGs, by name.
void addDamagedJpegRows(const QList<DamagedJpeg> &jpegs);
// A 1 x 1 PNG (57 bytes) whose tEXt chunk declares 0x3FFFFFFF bytes it does not hold.
QByteArray pngWithOverlongChunk();
QList<quint8> jpegMarkers(const QByteArray &jpeg);
QList<QByteArray> pngChunkTypes(const QByteArray &png, bool withIdat = true);
// FLEVEL of the zlib header of the first IDAT, and whether its first
// deflate block is stored (level 0).
std::pair<int, bool> pngDeflateHeader(const QByteArray &png);

// How far two pictures are apart once both are scaled (smoothly) to `size`:
// the largest channel difference of any pixel, the mean over all channels,
// the share of pixels with a channel more than `tolerance` apart and the
// PSNR in dB (infinite when equal). Transparent pixels count as shown on white.
struct PixelDifference
{
    int max = 0;
    double mean = 0;
    double outside = 0;
    double psnr = 0;
};
PixelDifference pixelDifference(const QImage &a, const QImage &b, QSize size, int tolerance = 32);

// Rows "language", "name" and "bytes" of pictures no decoder reads (a JPEG
// cut in half, inside its scan; junk after a PNG signature, an empty PNG, a
// PNG chunk longer than the file), in zh_CN and en_US.
void addUnreadablePictureRows();
// Rows "language", "name", "bytes" and "clean" (the twin's bytes) of the
// JPEGs read past their damage, in zh_CN and en_US, and the current one.
void addReadPastDamageRows();
struct ReadPastDamageRow
{
    QString language;
    QString name;
    QByteArray bytes;
    QByteArray clean;
};
ReadPastDamageRow readPastDamageRow();

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray read(const QString &path);
QStringList files(const QTemporaryDir &dir);

} // namespace Fixtures
