/*
 * Decodes the first page of a grey TIFF with alpha from memory into a QImage that keeps the alpha.
 * Callbacks let libtiff read the caller's bytes; the layout check then decides whether the page
 * qualifies and how its samples are stored. 8-bit pages go through libtiff's RGBA reader and have
 * their channels reordered in place, while 16-bit pages are read tile by tile or row by row. The
 * source must outlive the TIFF handle, which keeps its address, so both entry points declare it
 * first.
 */
#include "core/raster/grey_alpha_tiff.h"

#include "core/raster/raster_image.h"

#include <QtGui/QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libtiff reads the bytes in place through these callbacks.
struct MemorySource
{
    const QByteArray &bytes;
    toff_t position = 0;
};

// Copies what is left from the position, up to `size`: at 90 of 100 bytes a request for 20 returns
// 10. A position at or past the end returns 0, which libtiff takes as a short read.
tsize_t readBytes(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto *source = static_cast<MemorySource *>(handle);
    const toff_t total = toff_t(source->bytes.size());
    const toff_t available = source->position < total ? total - source->position : 0;
    const toff_t count = std::min<toff_t>(available, toff_t(size));
    std::memcpy(buffer, source->bytes.constData() + source->position, size_t(count));
    source->position += count;
    return tsize_t(count);
}

tsize_t writeBytes(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

// The type is unsigned, so a negative offset arrives wrapped and the addition wraps it back. A
// target past the end is accepted; the next read then returns nothing.
toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto *source = static_cast<MemorySource *>(handle);
    const toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? toff_t(source->bytes.size()) : 0;
    source->position = base + offset;
    return source->position;
}

int closeSource(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(static_cast<MemorySource *>(handle)->bytes.size());
}

int mapNothing(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void unmapNothing(thandle_t, tdata_t, toff_t) {}

// A damaged file is a missing picture to the caller, not a line on stderr.
int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    // Nonzero marks the message as handled, so libtiff does not pass it on to its global handler.
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openTiff(MemorySource &source)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *tiff = TIFFClientOpenExt("memory", "rm", &source, readBytes, writeBytes, seekTo, closeSource, sizeOf,
                                   mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tiff);
}

struct GreyAlphaLayout
{
    uint16_t kind = 0; // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA; 0: not grey with alpha
    uint16_t bits = 8;
    bool whiteIsZero = false;
};

// The first page's layout when it is 8- or 16-bit grey with one alpha sample.
GreyAlphaLayout greyAlphaLayout(TIFF *tiff)
{
    uint16_t photometric = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    // Photometric has no default, so a file without the tag is turned down; the Defaulted calls
    // below fill in the standard's values for absent tags.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)
        || (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE))
        return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (samples != 2 || (bits != 8 && bits != 16) || !TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra)
        || extraCount != 1)
        return {};
    if (extra[0] != EXTRASAMPLE_ASSOCALPHA && extra[0] != EXTRASAMPLE_UNASSALPHA)
        return {};
    // Samples read as integers here; floating-point ones stay Qt's.
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (bits == 16 && sampleFormat != SAMPLEFORMAT_UINT)
        return {};
    return {extra[0], bits, photometric == PHOTOMETRIC_MINISWHITE};
}

// 8 bits: libtiff's RGBA reader, which keeps a grey page's alpha only at
// this depth; the samples stay as stored (libtiff premultiplies nothing).
bool readEightBit(TIFF *tiff, QImage &image)
{
    // The file's own orientation as the target leaves the stored order, as Qt does.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // Four bytes a pixel leave no padding between QImage rows, so the picture can be filled as one
    // array.
    auto *pixels = reinterpret_cast<uint32_t *>(image.bits());
    // The last argument makes libtiff stop at the first read error, so a damaged page fails and is
    // not returned half filled.
    if (!TIFFReadRGBAImageOriented(tiff, uint32_t(image.width()), uint32_t(image.height()), pixels, orientation, 1))
        return false;
    for (qsizetype i = 0, count = qsizetype(image.width()) * image.height(); i < count; ++i) {
        const uint32_t abgr = pixels[i];
        // libtiff packs red into the low byte, where QRgb has blue.
        pixels[i] = qRgba(int(TIFFGetR(abgr)), int(TIFFGetG(abgr)), int(TIFFGetB(abgr)), int(TIFFGetA(abgr)));
    }
    return true;
}

// 16 bits: that reader keeps only the grey's high byte and drops the alpha,
// so the decoded strips or tiles are read here, in stored order.
bool readSixteenBit(TIFF *tiff, const GreyAlphaLayout &layout, QImage &image)
{
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const int width = image.width();
    const int height = image.height();
    // A block of decoded samples (a strip or a tile), `columns` wide, put at (left, top).
    const auto put = [&](const uint16_t *block, int left, int top, int columns, int rows, int sample) {
        // Interleaved data holds grey, alpha, grey, alpha; separate planes hold one kind of sample
        // per block.
        const int step = separate ? 1 : 2;
        // Edge tiles are stored full size: with 256-pixel tiles and a width of 300, the second
        // covers 256 to 511 but just 256 to 299 are copied. Row starts below still step by the
        // full `columns`.
        for (int y = top; y < std::min(height, top + rows); ++y) {
            auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
            const uint16_t *in = block + qsizetype(y - top) * columns * step;
            for (int x = left; x < std::min(width, left + columns); ++x) {
                const uint16_t *pixel = in + qsizetype(x - left) * step;
                QRgba64 &out = line[x];
                if (!separate || sample == 0) {
                    const uint16_t grey = layout.whiteIsZero ? uint16_t(0xFFFF - pixel[0]) : pixel[0];
                    // With separate planes the alpha is not known yet; the pass for sample 1 sets
                    // it and leaves the grey alone.
                    out = QRgba64::fromRgba64(grey, grey, grey, separate ? out.alpha() : pixel[1]);
                } else {
                    out.setAlpha(pixel[0]);
                }
            }
        }
    };
    const int planes = separate ? 2 : 1;
    if (TIFFIsTiled(tiff)) {
        uint32_t tileWidth = 0;
        uint32_t tileHeight = 0;
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight)
            || tileWidth == 0 || tileHeight == 0)
            return false;
        std::vector<uint16_t> tile(size_t(TIFFTileSize(tiff)) / 2 + 1);
        for (int sample = 0; sample < planes; ++sample)
            for (uint32_t top = 0; top < uint32_t(height); top += tileHeight)
                for (uint32_t left = 0; left < uint32_t(width); left += tileWidth) {
                    if (TIFFReadTile(tiff, tile.data(), left, top, 0, uint16_t(sample)) < 0)
                        return false;
                    put(tile.data(), int(left), int(top), int(tileWidth), int(tileHeight), sample);
                }
        return true;
    }
    std::vector<uint16_t> row(size_t(TIFFScanlineSize(tiff)) / 2 + 1);
    // The plane is the outer loop so that rows are read in rising order within it, which
    // compressed strips need for sequential decoding.
    for (int sample = 0; sample < planes; ++sample)
        for (int y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), uint32_t(y), uint16_t(sample)) < 0)
                return false;
            put(row.data(), 0, y, width, 1, sample);
        }
    return true;
}

} // namespace

// Opens the file just far enough to read the first page's tags; decode() repeats the check, so it
// can be called without this.
bool GreyAlphaTiff::takes(const QByteArray &bytes)
{
    MemorySource source{bytes};
    const TiffHandle tiff = openTiff(source);
    return tiff && greyAlphaLayout(tiff.get()).kind != 0;
}

QImage GreyAlphaTiff::decode(const QByteArray &bytes)
{
    MemorySource source{bytes};
    const TiffHandle tiff = openTiff(source);
    if (!tiff)
        return {};
    const GreyAlphaLayout layout = greyAlphaLayout(tiff.get());
    uint32_t width = 0;
    uint32_t height = 0;
    if (!layout.kind || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return {};
    // Runs before the QImage is allocated, because the header's size may be far larger than the
    // data; if it throws, the handle still closes the file.
    RasterLimits::checkPixels(width, height);
    const bool associated = layout.kind == EXTRASAMPLE_ASSOCALPHA;
    // The readers neither multiply nor divide by alpha, so the format must say whether it is
    // already multiplied in.
    const QImage::Format format = layout.bits == 16
                                      ? (associated ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64)
                                      : (associated ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    QImage image(int(width), int(height), format);
    if (image.isNull())
        return {};
    if (!(layout.bits == 16 ? readSixteenBit(tiff.get(), layout, image) : readEightBit(tiff.get(), image)))
        return {};
    uint32_t iccSize = 0;
    const void *icc = nullptr;
    // `icc` points into memory that libtiff owns, so the QByteArray constructor copies it before
    // the handle closes.
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
        image.setColorSpace(
            QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(icc), qsizetype(iccSize))));
    return image;
}
