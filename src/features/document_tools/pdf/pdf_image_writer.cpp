/*
 * Turns a list of encoded pictures into one PDF held in memory, a page for each. buildImagesPdf
 * drives the work: imageObject turns each input's bytes into an image XObject in the shared QPDF
 * document, placeImage finds the upright box on the page, and imageMatrix maps the stored pixels
 * onto that box. JPEG data keeps its own encoding and is turned by the matrix alone, while other
 * formats are decoded to raw samples. A single unreadable input stops page building, and the error
 * is thrown after the whole list has been tried.
 */
#include "features/document_tools/pdf/pdf_image_writer.h"

#include "core/raster/image_containers.h"
#include "core/raster/raster_decoder.h"
#include "features/document_tools/pdf/unreadable_image_error.h"

#include <QtGui/QImage>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// In points, taken off both sides of each axis by placeImage.
constexpr double kMargin = 20.0;

struct JpegInfo
{
    int width = 0;
    int height = 0;
    int components = 0;
};

// The frame header of a baseline or progressive JPEG, from its segments as
// libjpeg finds them.
std::optional<JpegInfo> jpegInfo(const QByteArray &bytes)
{
    for (const JpegSegment &segment : walkJpeg(bytes).segments) {
        const quint8 marker = segment.marker;
        // C4, C8 and CC lie inside the frame header range but are not frame headers: C4 holds
        // Huffman tables, C8 is reserved and CC sets arithmetic coding conditions.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!sof)
            continue;
        // Unsigned bytes matter here: a plain char of 0x80 or more could turn negative and spoil
        // the shifts below.
        const auto *p = reinterpret_cast<const uchar *>(segment.payload.constData());
        if (segment.payload.size() < 6)
            return std::nullopt;
        JpegInfo info;
        // p[0] is the sample precision, and the sizes after it are big-endian with the height
        // first: bytes 04 38 give 4 * 256 + 56 = 1080.
        info.height = (p[1] << 8) | p[2];
        info.width = (p[3] << 8) | p[4];
        info.components = p[5];
        // A zero height is legal in a frame header when a later segment supplies it, but it is
        // refused here, since placeImage divides by it. The component counts let through are the
        // ones imageObject has a colour space for.
        if (info.width <= 0 || info.height <= 0
            || (info.components != 1 && info.components != 3 && info.components != 4))
            return std::nullopt;
        return info;
    }
    return std::nullopt;
}

// Formats a number for a content stream. The classic locale keeps the decimal point a point and
// adds no digit grouping, and fixed notation avoids exponents, which PDF numbers cannot have.
std::string fmt(double v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(4);
    out << v;
    return out.str();
}

// A placed image: its XObject, its stored pixel size and the EXIF
// orientation the page draws it with (JPEG only; decoded pictures are upright).
struct PageImage
{
    QPDFObjectHandle object;
    int width = 0;
    int height = 0;
    int orientation = 1;
};

bool swapsAxes(int orientation)
{
    // Orientations 5 to 8 include a quarter turn, so a stored 4000x3000 picture needs a 3000x4000
    // box.
    return orientation >= 5 && orientation <= 8;
}

// The JPEG's own orientation; anything outside 1..8 draws as stored.
int jpegOrientation(const QByteArray &bytes)
{
    const std::optional<int> value = exifOrientation(extractExif(bytes, "jpeg"));
    return value && *value >= 1 && *value <= 8 ? *value : 1;
}

// An image XObject: JPEG bytes go in as they are (no lossy re-encode) once
// their whole structure checks out, anything else as 8-bit RGB with its
// alpha as a soft mask. None when the bytes do not decode or a JPEG is cut
// off or damaged.
std::optional<PageImage> imageObject(QPDF &pdf, const QByteArray &bytes)
{
    PageImage result;
    // The stream joins pdf before the bytes are checked, so a failed image leaves one without data
    // behind. buildImagesPdf throws in that case and never writes the document.
    QPDFObjectHandle image = pdf.newStream();
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    result.object = image;

    if (bytes.startsWith("\xFF\xD8")) {
        // A cut-off JPEG would still be embedded and written as a broken PDF.
        const auto jpeg = jpegInfo(bytes);
        if (!jpeg || !jpegIsComplete(bytes))
            return std::nullopt;
        result.width = jpeg->width;
        result.height = jpeg->height;
        result.orientation = jpegOrientation(bytes);
        const char *space = jpeg->components == 1   ? "/DeviceGray"
                            : jpeg->components == 4 ? "/DeviceCMYK"
                                                    : "/DeviceRGB";
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
        // The array maps sample 0 to full ink and 255 to none, for each of the four channels.
        if (jpeg->components == 4) // Adobe CMYK JPEGs are stored inverted.
            dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(result.width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(result.height));
        // Not every PDF reader skips what libjpeg skips: the segments go in whole.
        const QByteArray whole = jpegWithSegmentsWhole(bytes);
        // Naming the filter declares the data as already JPEG encoded. The raw samples further
        // down pass null instead, which leaves their compression to the writer.
        image.replaceStreamData(std::string(whole.constData(), size_t(whole.size())),
                                QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        return result;
    }

    const std::optional<RasterImage> raster = RasterDecoder::decode(bytes);
    if (!raster)
        return std::nullopt;
    const QImage &decoded = raster->image;
    const int width = decoded.width();
    const int height = decoded.height();
    result.width = width;
    result.height = height;
    const bool alpha = decoded.hasAlphaChannel();
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    std::string pixels;
    // Widened before multiplying: 30000 x 30000 x 3 is 2.7 billion, more than an int holds.
    pixels.reserve(size_t(width) * size_t(height) * 3);
    // Copied row by row because QImage pads rows to four bytes: at width 5 a row has 15 bytes of
    // pixels but takes 16, and the padding would skew the picture.
    for (int y = 0; y < height; ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), size_t(width) * 3);
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    image.replaceStreamData(pixels, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // This goes by the pixel format, so a fully opaque picture in a format with alpha gets a mask
    // too.
    if (alpha) {
        // One byte per pixel, 255 for opaque, which is how a soft mask reads its gray samples.
        const QImage a = decoded.convertToFormat(QImage::Format_Alpha8);
        std::string mask;
        mask.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            mask.append(reinterpret_cast<const char *>(a.constScanLine(y)), size_t(width));
        QPDFObjectHandle smask = pdf.newStream();
        QPDFObjectHandle m = smask.getDict();
        m.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        m.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        m.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        m.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        m.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
        m.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
        smask.replaceStreamData(mask, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        dict.replaceKey("/SMask", smask);
    }
    return result;
}

} // namespace

// The tighter axis sets the scale and the other is centred. On A4, a 4000x3000 image gets
// min(555.28 / 4000, 801.89 / 3000) = 0.1388, so it is about 555.28 x 416.46 at x 20, y 212.72.
// Small images are enlarged as well. Image sides must be above zero and page sides above 40.
ImagePlacement placeImage(double pageWidth, double pageHeight, double imageWidth, double imageHeight)
{
    const double boxWidth = pageWidth - 2 * kMargin;
    const double boxHeight = pageHeight - 2 * kMargin;
    const double scale = std::min(boxWidth / imageWidth, boxHeight / imageHeight);
    ImagePlacement placement;
    placement.width = imageWidth * scale;
    placement.height = imageHeight * scale;
    placement.x = kMargin + (boxWidth - placement.width) / 2;
    placement.y = kMargin + (boxHeight - placement.height) / 2;
    return placement;
}

std::array<double, 6> imageMatrix(const ImagePlacement &at, int orientation)
{
    // Image space is the unit square with the stored first row at the top;
    // each orientation maps it onto the upright box (x, y, w, h).
    const double x = at.x, y = at.y, w = at.width, h = at.height;
    // A point (u, v) lands at (a*u + c*v + e, b*u + d*v + f). For 6, the stored top left (0, 1)
    // goes to (x + w, y + h), the top right of the box: a clockwise quarter turn. Here w and h are
    // the sides of the upright box, not of the stored image.
    switch (orientation) {
    case 2:
        return {-w, 0, 0, h, x + w, y};
    case 3:
        return {-w, 0, 0, -h, x + w, y + h};
    case 4:
        return {w, 0, 0, -h, x, y + h};
    case 5:
        return {0, -h, -w, 0, x + w, y + h};
    case 6:
        return {0, -h, w, 0, x, y + h};
    case 7:
        return {0, h, w, 0, x, y};
    case 8:
        return {0, h, -w, 0, x + w, y};
    default:
        return {w, 0, 0, h, x, y};
    }
}

QByteArray buildImagesPdf(const QList<PdfImageInput> &images, double pageWidth, double pageHeight)
{
    QPDF pdf;
    pdf.emptyPDF();
    QStringList unreadable;
    for (const PdfImageInput &input : images) {
        const std::optional<PageImage> decoded = imageObject(pdf, input.bytes);
        if (!decoded)
            unreadable << input.path;
        // After one fails, the rest are still decoded, only to name every one that fails.
        if (!unreadable.isEmpty())
            continue;
        const PageImage &image = *decoded;
        const bool swap = swapsAxes(image.orientation);
        // The box is fitted to the picture as seen, so its sides trade places before the matrix
        // turns the pixels.
        const ImagePlacement at =
            placeImage(pageWidth, pageHeight, swap ? image.height : image.width, swap ? image.width : image.height);
        // On a 440x440 page, an upright 200x100 image gives "q 400.0000 0 0 200.0000 20.0000
        // 120.0000 cm /Im0 Do Q". The q and Q pair confines the matrix to this drawing.
        std::string content = "q";
        for (const double value : imageMatrix(at, image.orientation))
            content += value == 0 ? std::string(" 0") : " " + fmt(value);
        content += " cm /Im0 Do Q";
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox",
                        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                            QPDFObjectHandle::newReal(pageWidth, 4), QPDFObjectHandle::newReal(pageHeight, 4)}));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        // The name can repeat on every page because each page has its own resources; it must match
        // the one in the content string.
        xobjects.replaceKey("/Im0", image.object);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(content));
        // False appends the page at the end, which keeps the order of the input list.
        pdf.addPage(pdf.makeIndirectObject(page), false);
    }
    // Checked before writing, so no partial PDF is returned. An empty list passes and yields a
    // document without pages.
    if (!unreadable.isEmpty())
        throw UnreadableImageError(unreadable);
    QPDFWriter writer(pdf);
    // The output target must be set before write, and the buffer exists only after it.
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // Copies the bytes, since the writer's buffer is released on return.
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}
