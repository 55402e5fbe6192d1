/*
 * Makes the pictures and encoded files that raster tests read, and judges what comes out of them.
 * Pixels follow formulas or small tables, so the right answer for a position can be computed again
 * instead of stored. The bytes come from RasterEncoder, Qt, libtiff and Exiv2 or are put together
 * by hand where a file has to be deep, oriented, oversized or damaged. Checkers such as
 * deepMismatch and misplacedBlock return an empty string when the picture fits, otherwise a
 * description of the first pixel or block that does not. The add...Rows functions feed Qt Test
 * tables, whose column names have to match the QFETCH calls that read them.
 */
#include "core/raster/image_fixtures.h"

#include "core/raster/image_containers.h"
#include "core/raster/raster_encoder.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QColorSpace>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

namespace Fixtures {

// Red grows to the right, green downwards, blue along the diagonal, with a repeatable noise of 0
// to 15 on top. The mask makes sums above 255 wrap instead of clamp: at width 64, x = 63 and y = 0
// the noise is 10, and red 265 becomes 9. With alpha, the left column is fully transparent and the
// right one opaque.
QImage photo(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = ((x * 7919 + y * 104729) >> 3) & 15;
            // The max keeps a picture one pixel wide from dividing by zero; green, blue and alpha
            // are guarded in the same way.
            const int r = (x * 255 / std::max(1, width - 1) + noise) & 255;
            const int g = (y * 255 / std::max(1, height - 1) + noise / 2) & 255;
            const int b = ((x + y) * 127 / std::max(1, width + height - 2) + 64) & 255;
            row[x] = qRgba(r, g, b, alpha ? (x * 255 / std::max(1, width - 1)) : 255);
        }
    }
    return image;
}

// The table is indexed without a range check, so x must be 0 to 2 and y 0 or 1. Each channel is 0
// or 255, which lets misplacedBlock tell the six colours apart even after lossy coding.
QRgb distinctColour(int x, int y)
{
    static const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                       {qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)}};
    return colours[y][x];
}

QImage distinct3x2()
{
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, distinctColour(x, y));
    return image;
}

QByteArray jpeg(const QImage &image, int quality, const QByteArray &icc)
{
    return RasterEncoder::jpeg(image, quality, icc);
}

QByteArray png(const QImage &image, const QByteArray &icc)
{
    return RasterEncoder::png(image, 6, icc);
}

QByteArray viaQt(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "webp") == 0)
        writer.setQuality(100); // lossless keeps exact pixels
    writer.write(image);
    return bytes;
}

// Holds opaque, fully transparent and half transparent pixels. Red, green and blue are equal in
// each, since greyAlphaTiff takes its grey from red alone.
QImage greyAlpha2x2()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 200, 200, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    image.setPixel(0, 1, qRgba(50, 50, 50, 128));
    image.setPixel(1, 1, qRgba(0, 0, 0, 255));
    return image;
}

// Writes an 8-bit TIFF with two samples per pixel, grey then alpha, to a temporary folder and
// returns its bytes. The result is empty if libtiff cannot create the file.
QByteArray greyAlphaTiff(const QImage &image, bool associated)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QTemporaryDir dir;
    const QString path = dir.filePath("grey_alpha.tif");
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    const uint16_t extra = associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(source.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(source.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(2));
    // A reader learns from this tag that the second sample is alpha, and whether the grey is
    // already multiplied by it.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(source.height()));
    QByteArray row(source.width() * 2, '\0');
    for (int y = 0; y < source.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(pixels[x]);
            // Associated alpha stores the grey multiplied by alpha, rounded to the nearest: grey
            // 50 at alpha 128 gives (6400 + 127) / 255 = 25.
            const int grey = associated ? (qRed(pixels[x]) * alpha + 127) / 255 : qRed(pixels[x]);
            row[2 * x] = char(grey);
            row[2 * x + 1] = char(alpha);
        }
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the remaining data and the directory, so it must come before the read.
    // The temporary folder is deleted only after the bytes have been read.
    TIFFClose(tiff);
    return read(path);
}

// Writes 16-bit samples as an LZW TIFF. The samples come interleaved, pixel by pixel and row by
// row, whatever the layout, so the list must hold width * height * channels values; separate
// planes are picked out of it here.
QByteArray deepTiff(int width, int height, int channels, const QList<quint16> &samples, DeepTiffLayout layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.tif");
    // In a libtiff mode string "b" asks for big-endian byte order; it does not mean binary as it
    // does for fopen.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "wb");
    if (!tiff)
        return {};
    // An even channel count means that the last sample is alpha. Only then is the extra sample
    // declared.
    const bool alpha = channels == 2 || channels == 4;
    const uint16_t extra = layout.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    if (alpha)
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(channels < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 uint16_t(layout.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // The predictor tag belongs to the LZW codec, so libtiff knows it only once the compression
    // has been set.
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // Two rows per strip split the picture into several strips: six rows make three, in each plane
    // if the planes are separate.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
    const int planes = layout.separatePlanes ? channels : 1;
    const int perRow = layout.separatePlanes ? width : width * channels;
    // Refilled for every scanline, because libtiff may swap the bytes of the buffer it is handed.
    std::vector<quint16> row(static_cast<size_t>(perRow));
    // Plane by plane and then row by row, since compressed scanlines have to be written in
    // sequence within a strip.
    for (int plane = 0; plane < planes; ++plane) {
        for (int y = 0; y < height; ++y) {
            // With separate planes i counts pixels, otherwise samples. For width 8, two channels,
            // plane 1, row 1 and i = 3 the index is (8 + 3) * 2 + 1 = 23, the alpha of that pixel.
            for (int i = 0; i < perRow; ++i)
                row[size_t(i)] = layout.separatePlanes ? samples[(qsizetype(y) * width + i) * channels + plane]
                                                       : samples[qsizetype(y) * width * channels + i];
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane));
        }
    }
    TIFFClose(tiff);
    return read(path);
}

namespace {

constexpr int kDeepWidth = 8;
constexpr int kDeepHeight = 6;
// High and low bytes differ, so a key that has been through 8 bits no longer matches: 0x3344 would
// come back as 0x3333.
constexpr quint16 kDeepKey[3] = {0x3344, 0x6688, 0x99AA};

// 257 is 65535 / 255, so the full ranges map onto each other: 0xFFFF gives 255 and 0x8000 gives
// 127.502, rounded to 128.
int eightBit(quint16 sample)
{
    return qRound(sample / 257.0);
}

// The key on a diagonal, beside it the key with one low byte changed (the
// same colour once cut to 8 bits, yet opaque), gradients elsewhere.
std::array<quint16, 3> keyedColour(int x, int y)
{
    // k is 0 on the key's diagonal, for example at (0,0) and (4,1). At (1,0) it is 1, and the
    // second channel changes from 0x6688 to 0x6677.
    const int k = (x + 2 * y) % 6;
    std::array<quint16, 3> colour{kDeepKey[0], kDeepKey[1], kDeepKey[2]};
    if (k == 1)
        colour[size_t((x + y) % 3)] ^= (x % 2) ? 0x00FF : 0x0001;
    else if (k > 1)
        colour = {quint16(x * 0x1A00 + y * 0x0111), quint16(0xFFFF - y * 0x0F00 - x * 0x0013),
                  quint16(0x8000 + x * y * 0x0357)};
    return colour;
}

// Cycles through clear, half, opaque, quarter, three quarters and opaque again along x + y, so it
// runs across the pattern of keyedColour.
quint16 deepAlpha(int x, int y)
{
    static const quint16 alphas[] = {0x0000, 0x8000, 0xFFFF, 0x4000, 0xC000, 0xFFFF};
    return alphas[(x + y) % 6];
}

// channels: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; keyed: a tRNS colour.
DeepPicture deepPicture(const QByteArray &name, int channels, bool keyed, bool tiff, DeepTiffLayout layout = {})
{
    // Samples for the encoder and the expected 8-bit picture are filled in the same loop, so that
    // both describe the same pixels.
    QList<quint16> samples;
    QImage expected(kDeepWidth, kDeepHeight, QImage::Format_ARGB32);
    const bool grey = channels < 3;
    const bool alpha = channels == 2 || channels == 4;
    for (int y = 0; y < kDeepHeight; ++y) {
        for (int x = 0; x < kDeepWidth; ++x) {
            std::array<quint16, 3> colour = keyedColour(x, y);
            if (grey)
                colour = {colour[0], colour[0], colour[0]};
            // Compares the final colour instead of asking for the diagonal, because a grey picture
            // keeps the first channel only. Pixel (1,0) differs from the key in green alone:
            // opaque as RGB, but the key itself, and so transparent, as grey.
            const bool isKey = keyed && colour[0] == kDeepKey[0]
                               && (grey || (colour[1] == kDeepKey[1] && colour[2] == kDeepKey[2]));
            const quint16 a = alpha ? deepAlpha(x, y) : quint16(isKey ? 0 : 0xFFFF);
            // With associated alpha the stored sample is multiplied while the expected pixel below
            // keeps the plain colour, so a reader has to divide again. At (2,5) the colour 0x3344,
            // 13124, has alpha 0x8000 and is stored as 6562.
            for (int c = 0; c < (grey ? 1 : 3); ++c)
                samples << (layout.associated ? quint16(qRound(colour[size_t(c)] * (a / 65535.0))) : colour[size_t(c)]);
            if (alpha)
                samples << a;
            expected.setPixel(x, y, qRgba(eightBit(colour[0]), eightBit(colour[1]), eightBit(colour[2]), eightBit(a)));
        }
    }
    QList<quint16> key;
    // The key has one sample for grey and three for RGB, as the tRNS chunk requires.
    if (keyed)
        key = grey ? QList<quint16>{kDeepKey[0]} : QList<quint16>{kDeepKey[0], kDeepKey[1], kDeepKey[2]};
    const QByteArray bytes = tiff ? deepTiff(kDeepWidth, kDeepHeight, channels, samples, layout)
                                  : deepPng(kDeepWidth, kDeepHeight, channels, samples, key);
    return {name, bytes, expected};
}

} // namespace

// The keyed pictures are PNGs without an alpha channel, since PNG allows no tRNS chunk beside one.
QList<DeepPicture> deepTransparentPictures()
{
    return {
        deepPicture("png rgb16 tRNS", 3, true, false),
        deepPicture("png grey16 tRNS", 1, true, false),
        deepPicture("png grey16 alpha", 2, false, false),
        deepPicture("png rgba16", 4, false, false),
        deepPicture("tiff grey16 alpha", 2, false, true),
        deepPicture("tiff grey16 associated alpha", 2, false, true, {.associated = true}),
        deepPicture("tiff grey16 alpha in two planes", 2, false, true, {.separatePlanes = true}),
        deepPicture("tiff rgba16", 4, false, true),
        deepPicture("tiff rgba16 associated alpha", 4, false, true, {.associated = true}),
    };
}

// Compares sizes first, then pixels row by row, and allows each channel to be off by one for
// rounding.
QString deepMismatch(const QImage &image, const QImage &expected)
{
    if (image.size() != expected.size())
        return QStringLiteral("size %1x%2").arg(image.width()).arg(image.height());
    const QImage shown = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb got = shown.pixel(x, y);
            const QRgb want = expected.pixel(x, y);
            bool apart = std::abs(qAlpha(got) - qAlpha(want)) > 1;
            // Colour is ignored where little or nothing of it shows, as associated alpha loses it
            // there. Of the values in deepAlpha, 0x4000 becomes 64 and is still compared; only 0
            // is left out.
            if (qAlpha(want) >= 64)
                apart = apart || std::abs(qRed(got) - qRed(want)) > 1 || std::abs(qGreen(got) - qGreen(want)) > 1
                        || std::abs(qBlue(got) - qBlue(want)) > 1;
            if (apart)
                return QStringLiteral("(%1,%2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// Builds a 26-byte little-endian TIFF block: an 8-byte header that points to offset 8, then a
// directory with one entry. The zeros left at the end say that no further directory follows.
QByteArray exifWithOrientation(int orientation)
{
    QByteArray tiff("II*\0", 4);
    char word[4];
    qToLittleEndian<quint32>(8, word);
    tiff.append(word, 4);
    // Entry count, one 12-byte entry, then the offset of the next directory.
    char entry[2 + 12 + 4] = {};
    qToLittleEndian<quint16>(1, entry);
    qToLittleEndian<quint16>(274, entry + 2);
    qToLittleEndian<quint16>(3, entry + 4); // SHORT
    qToLittleEndian<quint32>(1, entry + 6);
    // A SHORT fills the first two bytes of the 4-byte value field; the other two stay zero.
    qToLittleEndian<quint16>(quint16(orientation), entry + 10);
    tiff.append(entry, sizeof entry);
    return tiff;
}

// Puts an APP1 segment straight after the two-byte start marker, ahead of everything else in the
// file.
QByteArray jpegWithExif(const QByteArray &jpeg, const QByteArray &exif)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    // The length counts its own two bytes but not the marker: 26 bytes of Exif make a payload of
    // 32 and a length of 34. It has 16 bits, so the payload may not exceed 65533 bytes.
    qToBigEndian<quint16>(quint16(payload.size() + 2), length);
    segment.append(length, 2);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Adds Exif with a GPS position, a comment, XMP and IPTC, so that a test can tell which kinds of
// metadata survive. Exiv2 reports failures by throwing.
QByteArray jpegWithRichMetadata(const QByteArray &jpeg, int orientation)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()), long(jpeg.size()));
    // Read first, so that the write below keeps the metadata the picture already had.
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Image.Software"] = "FixtureCam 1.0";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:01:02 03:04:05";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    // Degrees, minutes and seconds as fractions: 2959/100 stands for 29.59 seconds.
    latitude.read("48/1 51/1 2959/100");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    Exiv2::URationalValue longitude;
    longitude.read("2/1 17/1 4000/100");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &longitude);
    image->setComment("private comment");
    image->xmpData()["Xmp.dc.creator"] = "Fixture Author";
    image->iptcData()["Iptc.Application2.Caption"] = "Fixture caption";
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    // Reading starts at the current position, so go back to the beginning to get the whole file.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), qsizetype(buffer.size_));
}

// The length covers the data alone, whereas the checksum covers type and data. An empty chunk such
// as IEND is therefore 12 bytes long.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(type + data), crc.data());
    return chunk + crc;
}

QByteArray pngWithChunks(const QByteArray &png, const QList<std::pair<QByteArray, QByteArray>> &chunks)
{
    // Signature, then length, type and checksum of IHDR, then its 13 bytes of data: 33 in all.
    // IHDR has to stay the first chunk, so the new ones go right behind it.
    const qsizetype afterIhdr = 8 + 12 + 13;
    QByteArray extra;
    for (const auto &[type, data] : chunks)
        extra += pngChunk(type, data);
    return png.left(afterIhdr) + extra + png.mid(afterIhdr);
}

QByteArray deepPng(int width, int height, int channels, const QList<quint16> &samples, const QList<quint16> &key)
{
    // PNG colour type by channel count: 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA. Entry 0 only
    // fills the place, and channels must be 1 to 4.
    static const int colourTypes[] = {0, 0, 4, 2, 6};
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(width), ihdr.data());
    qToBigEndian(quint32(height), ihdr.data() + 4);
    ihdr[8] = 16;
    ihdr[9] = char(colourTypes[channels]);
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        for (int i = 0; i < width * channels; ++i) {
            char sample[2];
            qToBigEndian(samples[qsizetype(y) * width * channels + i], sample);
            raw.append(sample, 2);
        }
    }
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
    // The key has to come before the pixel data, so tRNS is added ahead of IDAT.
    if (!key.isEmpty()) {
        QByteArray trns;
        for (const quint16 sample : key) {
            char bytes[2];
            qToBigEndian(sample, bytes);
            trns.append(bytes, 2);
        }
        png += pngChunk("tRNS", trns);
    }
    // qCompress puts the length in front of the zlib stream.
    return png + pngChunk("IDAT", qCompress(raw, 9).mid(4)) + pngChunk("IEND", {});
}

// Claims any size as 8-bit RGBA but carries an IDAT of only eight bytes. At 100000 x 100000 the
// decoded pixels would need 40 GB, so a reader has to judge by the header.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
           + pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

// An uncompressed 24-bit BMP of 55 bytes, whatever size it claims. For 9000 x 6208 a row is 27000
// bytes and the whole picture would take 167,616,000.
QByteArray bmpHeaderOnly(qint32 width, qint32 height)
{
    QByteArray bytes(14 + 40 + 1, '\0'); // one byte of the first row
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), p + 2);
    qToLittleEndian<quint32>(14 + 40, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    return bytes;
}

// BMP rows run from the bottom up, so the black row is coded first. Without the end, the white top
// row and the end-of-bitmap code are both absent.
QByteArray rleBmp(bool withEnd)
{
    // 2 x 2, palette black and white: a white row above a black one.
    QByteArray bytes(14 + 40 + 8, '\0');
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(14 + 40 + 8, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(2, p + 18);
    qToLittleEndian<qint32>(2, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(8, p + 28);
    qToLittleEndian<quint32>(1, p + 30); // RLE8
    // Two palette entries instead of the 256 that 8 bits would imply, which is why the pixel data
    // starts at 62. Colour 0 stays zero and is black.
    qToLittleEndian<quint32>(2, p + 46);
    qToLittleEndian<quint32>(0xFFFFFFu, p + 58); // colour 1: white
    bytes += QByteArray("\x02\x00\x00\x00", 4);  // bottom row: two of colour 0, end of line
    if (withEnd)
        bytes += QByteArray("\x02\x01\x00\x01", 4); // top row: two of colour 1, end of bitmap
    // Set last, when the size is final: 70 bytes with the end, 66 without. The pointer is fetched
    // again because appending may have moved the buffer and left p stale.
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 2);
    return bytes;
}

// Rebuilds a plain WebP in the extended layout, which is the one that can hold Exif: VP8X first,
// then the picture's own chunks, EXIF last.
QByteArray webpWithExif(const QImage &image, const QByteArray &exif)
{
    const QByteArray simple = viaQt(image, "webp");
    QByteArray body("WEBP");
    QByteArray header(10, '\0');
    header[0] = char(0x08 | (image.hasAlphaChannel() ? 0x10 : 0)); // EXIF (and alpha) present
    const auto put24 = [&header](int at, quint32 value) {
        header[at] = char(value & 0xFF);
        header[at + 1] = char((value >> 8) & 0xFF);
        header[at + 2] = char((value >> 16) & 0xFF);
    };
    // The canvas is stored as size minus one in 24 bits, so a 3 x 2 picture is written as 2 and 1.
    put24(4, quint32(image.width() - 1));
    put24(7, quint32(image.height() - 1));
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out = type;
        char length[4];
        qToLittleEndian<quint32>(quint32(data.size()), length);
        out.append(length, 4);
        out += data;
        // RIFF chunks start at even offsets. The padding byte is not counted in the chunk's
        // length.
        if (data.size() & 1)
            out += '\0';
        return out;
    };
    body += chunk("VP8X", header);
    // The encoder may have written a VP8X of its own, and a file may hold only one, so it is
    // dropped in favour of the header above.
    for (const auto &[type, data] : walkWebp(simple))
        if (type != "VP8X")
            body += chunk(type, data);
    body += chunk("EXIF", exif);
    char length[4];
    // The RIFF size counts from "WEBP" on and leaves out the eight bytes before it.
    qToLittleEndian<quint32>(quint32(body.size()), length);
    return QByteArray("RIFF") + QByteArray(length, 4) + body;
}

// Enlarges the pattern of distinct3x2 so that a block's centre keeps its colour through lossy
// coding, which blurs the edges.
QImage distinctBlocks(int side)
{
    QImage image(3 * side, 2 * side, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, distinctColour(x / side, y / side));
    return image;
}

// Orientation 0 means no Exif at all, which differs from orientation 1, stored explicitly. Formats
// other than jpeg and png are written as WebP.
QByteArray oriented(const QImage &stored, const QByteArray &format, int orientation)
{
    const QByteArray exif = orientation ? exifWithOrientation(orientation) : QByteArray();
    if (format == "jpeg")
        return exif.isEmpty() ? jpeg(stored, 95) : jpegWithExif(jpeg(stored, 95), exif);
    if (format == "png")
        return exif.isEmpty() ? png(stored) : pngWithChunks(png(stored), {{"eXIf", exif}});
    return exif.isEmpty() ? viaQt(stored, "webp") : webpWithExif(stored, exif);
}

// Three formats with eight orientations each give 24 cases, named like "jpeg 1".
QList<OrientedCase> orientedCases()
{
    QList<OrientedCase> cases;
    for (const char *format : {"jpeg", "png", "webp"})
        for (int orientation = 1; orientation <= 8; ++orientation)
            cases.append({QByteArray(format) + ' ' + QByteArray::number(orientation), format, orientation});
    return cases;
}

// Maps a stored pixel to its place in the upright picture; size is the stored size. Orientations 5
// to 8 swap the axes, so the result lies in a picture h wide and w high. For 6, the stored corner
// (0,0) of a 3 x 2 picture moves to (1,0), the top right.
QPoint uprightPosition(int orientation, QPoint stored, QSize size)
{
    const int x = stored.x(), y = stored.y(), w = size.width(), h = size.height();
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {h - 1 - y, x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {y, w - 1 - x};
    default:
        return stored;
    }
}

// Expects a picture already turned upright, made from distinctBlocks with the same side. For
// orientation 6 and side 16, stored block (0,0) is looked up at (24,8).
QString misplacedBlock(const QImage &image, int side, int orientation)
{
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QPoint block = uprightPosition(orientation, QPoint(x, y), QSize(3, 2));
            const QPoint centre = block * side + QPoint(side / 2, side / 2);
            const QRgb got = image.pixel(centre);
            const QRgb want = distinctColour(x, y);
            // Wide enough for JPEG losses, yet far below the 255 by which two block colours differ
            // in at least one channel.
            if (qAbs(qRed(got) - qRed(want)) >= 40 || qAbs(qGreen(got) - qGreen(want)) >= 40
                || qAbs(qBlue(got) - qBlue(want)) >= 40)
                return QStringLiteral("block %1,%2 at %3,%4 is %5")
                    .arg(x)
                    .arg(y)
                    .arg(centre.x())
                    .arg(centre.y())
                    .arg(got, 8, 16);
        }
    return {};
}

QByteArray iccBlob()
{
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    if (!profile.isEmpty())
        return profile;
    // Used when Qt supplies no profile. The bytes are a repeatable pattern and no real profile, so
    // they serve only to check that the data is carried through unchanged.
    QByteArray blob(512, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 31);
    return blob;
}

QList<std::pair<const char *, QByteArray>> damagedInputs()
{
    const QImage image = photo(64, 48);
    // Two thirds keep the start of the file, so the format is still recognised and the damage is
    // met later.
    const auto cut = [](const QByteArray &bytes) { return bytes.left(bytes.size() * 2 / 3); };
    return {{"truncated jpeg", cut(jpeg(image))},
            {"truncated png", cut(png(image))},
            {"truncated gif", cut(RasterEncoder::gif(image))},
            {"truncated webp", cut(viaQt(image, "webp"))},
            {"truncated tiff", cut(viaQt(image, "tiff"))},
            {"truncated bmp", cut(viaQt(image, "bmp"))},
            {"bmp header only", bmpHeaderOnly(9000, 6208)},
            {"rle bmp without its last row", rleBmp(false)},
            {"huge png header", pngHeaderOnly(100000, 100000)}};
}

namespace {

// Bytes put in right before the first segment with that marker.
QByteArray insertedBefore(const QByteArray &jpeg, const char *marker, const QByteArray &inserted)
{
    // Searches the raw bytes, not the segments, so the marker must not occur earlier inside a
    // payload. A marker that is absent ends the test program.
    const qsizetype at = jpeg.indexOf(QByteArrayView(marker, 2));
    if (at < 0)
        qFatal("no such marker in the fixture");
    return jpeg.left(at) + inserted + jpeg.mid(at);
}

// A small grey baseline JPEG, as a camera's thumbnail is.
QByteArray smallGreyJpeg()
{
    return jpeg(photo(64, 64).convertToFormat(QImage::Format_Grayscale8), 90);
}

} // namespace

// Pairs each damaged file with the clean one it was made from, whose picture a reader should still
// get. addReadPastDamageRows picks entries 0 and 3 by position, so keep the order. Lengths 0 and 1
// are impossible in a sound file, since a segment's length includes its own two bytes.
QList<DamagedJpeg> jpegsReadPastDamage()
{
    const QByteArray clean = smallGreyJpeg();
    const QByteArray colour = jpeg(photo(48, 32), 90);
    return {{"stray bytes before the quantisation table",
             insertedBefore(clean, "\xFF\xDB", QByteArray("\x00\x11\x22\x33\x44", 5)), clean},
            {"stray bytes holding 0xFF00", insertedBefore(clean, "\xFF\xDB", QByteArray("\x12\xFF\x00\x34", 4)), clean},
            {"stray bytes before the scan", insertedBefore(colour, "\xFF\xDA", QByteArray("\x01\x02", 2)), colour},
            {"comment of length 0", insertedBefore(clean, "\xFF\xC0", QByteArray("\xFF\xFE\x00\x00", 4)), clean},
            {"comment of length 1", insertedBefore(colour, "\xFF\xC0", QByteArray("\xFF\xFE\x00\x01", 4)), colour},
            {"application segment of length 0", insertedBefore(clean, "\xFF\xDB", QByteArray("\xFF\xE1\x00\x00", 4)),
             clean}};
}

// The clean bytes are empty because there is no picture to compare with.
QList<DamagedJpeg> jpegsLibjpegStopsAt()
{
    const QByteArray clean = smallGreyJpeg();
    // All tables stay whole; the cut falls halfway between the start-of-scan marker and the end of
    // the file.
    const qsizetype scan = clean.indexOf(QByteArrayView("\xFF\xDA", 2));
    return {
        {"scan cut short", clean.left(scan + (clean.size() - scan) / 2), {}},
        {"quantisation table of length 0", insertedBefore(clean, "\xFF\xDB", QByteArray("\xFF\xDB\x00\x00", 4)), {}}};
}

void addDamagedJpegRows(const QList<DamagedJpeg> &jpegs)
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("clean");
    for (const DamagedJpeg &jpeg : jpegs)
        QTest::newRow(jpeg.name) << jpeg.bytes << jpeg.clean;
}

// After a header for a 1 x 1 palette picture comes a tEXt chunk that claims 0x3FFFFFFF bytes, over
// a thousand million, while only a few bytes and IEND follow.
QByteArray pngWithOverlongChunk()
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(1), ihdr.data());
    qToBigEndian(quint32(1), ihdr.data() + 4);
    ihdr[8] = 1; // one bit of a palette index
    ihdr[9] = 3;
    QByteArray claim(4, '\0');
    qToBigEndian(quint32(0x3FFFFFFF), claim.data());
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + claim + "tEXtky{\xf1" + pngChunk("IEND", {});
}

QList<quint8> jpegMarkers(const QByteArray &jpeg)
{
    QList<quint8> markers;
    for (const JpegSegment &segment : walkJpeg(jpeg).segments)
        markers.append(segment.marker);
    return markers;
}

// Leaving out IDAT lets two files be compared by their other chunks, however many pieces the pixel
// data is split into.
QList<QByteArray> pngChunkTypes(const QByteArray &png, bool withIdat)
{
    QList<QByteArray> types;
    for (const PngChunk &chunk : walkPng(png).chunks)
        if (withIdat || chunk.type != "IDAT")
            types.append(chunk.type);
    return types;
}

// Returns the compression level noted in the zlib header, 0 to 3, and whether the first deflate
// block is stored uncompressed. Without an IDAT it returns -1 and false.
std::pair<int, bool> pngDeflateHeader(const QByteArray &png)
{
    // Length and type take eight bytes, so offset + 9 is the second zlib byte, with the level in
    // its top two bits, and offset + 10 is the first deflate byte, with the block type in bits 1
    // and 2. A second byte of 0x9C gives level 2.
    for (const PngChunk &chunk : walkPng(png).chunks)
        if (chunk.type == "IDAT")
            return {quint8(png[chunk.offset + 9]) >> 6, ((quint8(png[chunk.offset + 10]) >> 1) & 3) == 0};
    return {-1, false};
}

// Four unreadable files, each in two languages, make eight rows. The language is part of the row
// name because Qt Test tells rows apart by it.
void addUnreadablePictureRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray cut = jpeg(photo(64, 48), 90);
    for (const char *language : {"zh_CN", "en_US"}) {
        QTest::addRow("%s truncated jpeg", language) << language << "cut.jpg" << cut.left(cut.size() / 2);
        QTest::addRow("%s junk after the png signature", language)
            << language << "junk.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a');
        QTest::addRow("%s empty png", language) << language << "empty.png" << QByteArray();
        QTest::addRow("%s png chunk longer than the file", language)
            << language << "claims.png" << pngWithOverlongChunk();
    }
}

// Takes one file with stray bytes and one with an impossible segment length from
// jpegsReadPastDamage, by their position in that list.
void addReadPastDamageRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("clean");
    const QList<DamagedJpeg> damaged = jpegsReadPastDamage();
    for (const char *language : {"zh_CN", "en_US"}) {
        QTest::addRow("%s stray bytes", language) << language << "stray.jpg" << damaged[0].bytes << damaged[0].clean;
        QTest::addRow("%s comment of length 0", language)
            << language << "comment.jpg" << damaged[3].bytes << damaged[3].clean;
    }
}

// QFETCH reads the row of the running test, so call this only from a test whose data function used
// addReadPastDamageRows.
ReadPastDamageRow readPastDamageRow()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, clean);
    return {language, name, bytes, clean};
}

// The name may contain subfolders, which are created, and an existing file is replaced. Failure
// ends the program, so a test never goes on with a fixture that was not written.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList files(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

// Brings both pictures to the given size and compares them channel by channel. One channel off by
// 30 in a 10 x 10 picture gives max 30, mean 0.1 and a psnr of about 43.4 dB; at tolerance 20,
// outside is 0.01.
PixelDifference pixelDifference(const QImage &a, const QImage &b, QSize size, int tolerance)
{
    const auto prepared = [size](const QImage &image) {
        // Transparent pixels count as what they show over white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        {
            // The inner block ends the painter before flat is scaled.
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        return flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage x = prepared(a), y = prepared(b);
    PixelDifference difference;
    double sum = 0;
    double squares = 0;
    qint64 outside = 0;
    for (int row = 0; row < size.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < size.width(); ++column) {
            const int d[] = {std::abs(qRed(p[column]) - qRed(q[column])),
                             std::abs(qGreen(p[column]) - qGreen(q[column])),
                             std::abs(qBlue(p[column]) - qBlue(q[column]))};
            for (int v : d) {
                difference.max = std::max(difference.max, v);
                sum += v;
                squares += double(v) * v;
            }
            // A pixel counts once, by its worst channel, however many of its channels exceed the
            // tolerance.
            outside += *std::max_element(std::begin(d), std::end(d)) > tolerance;
        }
    }
    difference.mean = sum / (3.0 * std::max(1, size.width() * size.height()));
    difference.outside = double(outside) / std::max(1, size.width() * size.height());
    const double meanSquare = squares / (3.0 * std::max(1, size.width() * size.height()));
    // Equal pictures have no error to divide by, so they get infinity, which passes any lower
    // limit.
    difference.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                      : 10 * std::log10(255.0 * 255.0 / meanSquare);
    return difference;
}

} // namespace Fixtures
