#include "core/raster/grey_alpha_tiff.h"

#include "core/raster/raster_image.h"

#include <QtGui/QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// libtiff reads the bytes in place through these callbacks.
struct MemorySource
{
    const QByteArray &bytes;
    toff_t position = 0;
};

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

// EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA of the first page; 0 when
// it is not 8-bit grey with one alpha sample.
uint16_t greyAlphaKind(TIFF *tiff)
{
    uint16_t photometric = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)
        || (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE))
        return 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (samples != 2 || bits != 8 || !TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount != 1)
        return 0;
    return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA ? extra[0] : 0;
}

} // namespace

bool GreyAlphaTiff::takes(const QByteArray &bytes)
{
    MemorySource source{bytes};
    const TiffHandle tiff = openTiff(source);
    return tiff && greyAlphaKind(tiff.get()) != 0;
}

QImage GreyAlphaTiff::decode(const QByteArray &bytes)
{
    MemorySource source{bytes};
    const TiffHandle tiff = openTiff(source);
    if (!tiff)
        return {};
    const uint16_t kind = greyAlphaKind(tiff.get());
    uint32_t width = 0;
    uint32_t height = 0;
    if (!kind || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return {};
    RasterLimits::checkPixels(width, height);
    // libtiff premultiplies nothing for grey: the samples stay as stored.
    QImage image(int(width), int(height),
                 kind == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // The file's own orientation as the target leaves the stored order, as Qt does.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    auto *pixels = reinterpret_cast<uint32_t *>(image.bits());
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, pixels, orientation, 1))
        return {};
    for (qsizetype i = 0, count = qsizetype(width) * height; i < count; ++i) {
        const uint32_t abgr = pixels[i];
        pixels[i] = qRgba(int(TIFFGetR(abgr)), int(TIFFGetG(abgr)), int(TIFFGetB(abgr)), int(TIFFGetA(abgr)));
    }
    uint32_t iccSize = 0;
    const void *icc = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
        image.setColorSpace(
            QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(icc), qsizetype(iccSize))));
    return image;
}
