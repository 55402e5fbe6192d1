/*
 * Builds a PDF in memory with one page per image, in list order. For each entry of encoded bytes,
 * the builder makes an image object that also reports the pixel size, fits that size into the page
 * margins, and writes a short content stream that draws the image there. JPEG input that the
 * header scan accepts is embedded without decoding, while other input goes through Qt's image
 * reader and is stored as raw samples. An image that cannot be decoded throws ArgumentError, which
 * ends the whole build, so no partial document is returned.
 */
#include "features/document_tools/data/services/pdf_image_writer.h"

#include "core/utils/errors.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

// Blank border on each side, in page units. A page must be more than twice this in both
// directions, or the scale in placeImage drops to zero or below.
constexpr double kMargin = 20.0;

struct JpegInfo
{
    int width = 0;
    int height = 0;
    // Colour channels: 1, 3 or 4 once jpegInfo has accepted the header. imageObject picks the
    // colour space from it.
    int components = 0;
};

// Reads the frame header of a baseline or progressive JPEG.
std::optional<JpegInfo> jpegInfo(const QByteArray &bytes)
{
    // Unsigned bytes matter here: with a signed char the comparisons with 0xFF would fail and the
    // shifts below could give negative sizes.
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return std::nullopt;
    qsizetype pos = 2;
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF)
            return std::nullopt;
        const uchar marker = p[pos + 1];
        // Extra 0xFF bytes may pad the space before a marker, so step one byte until the last 0xFF
        // stands directly before the marker code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        const int length = (p[pos + 2] << 8) | p[pos + 3];
        // C4, C8 and CC lie inside the frame header range but are not frame headers, so reading a
        // size from them would give nonsense.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (pos + 10 > n)
                return std::nullopt;
            JpegInfo info;
            // Sizes are big-endian with height first: bytes 01 E0 give 1 * 256 + 224 = 480.
            info.height = (p[pos + 5] << 8) | p[pos + 6];
            info.width = (p[pos + 7] << 8) | p[pos + 8];
            info.components = p[pos + 9];
            // A zero size is refused because placeImage divides by it. Returning nothing is not an
            // error: imageObject then tries the Qt decoder.
            if (info.width <= 0 || info.height <= 0 || (info.components != 1 && info.components != 3 && info.components != 4))
                return std::nullopt;
            return info;
        }
        // After the end marker or the start of scan data there are no more length-prefixed
        // segments to step through before a frame header.
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        // The length counts its own two bytes but not the marker's two. A segment at 2 with length
        // 16 leads to 20. Jumping over whole segments also keeps a thumbnail embedded in metadata
        // from being taken for the main image.
        pos += 2 + length;
    }
    return std::nullopt;
}

// PDF numbers need a point as decimal separator and allow no exponent, hence the classic locale
// and fixed notation: 277.5 becomes "277.5000".
std::string fmt(double v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(4);
    out << v;
    return out.str();
}

// An image XObject: JPEG bytes go in as they are (no lossy re-encode),
// anything else as 8-bit RGB with its alpha as a soft mask.
QPDFObjectHandle imageObject(QPDF &pdf, const QByteArray &bytes, int &width, int &height)
{
    QPDFObjectHandle image = pdf.newStream();
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));

    if (const auto jpeg = jpegInfo(bytes)) {
        width = jpeg->width;
        height = jpeg->height;
        const char *space = jpeg->components == 1 ? "/DeviceGray" : jpeg->components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
        if (jpeg->components == 4) // Adobe CMYK JPEGs are stored inverted.
            dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
        // The DCTDecode filter tells the viewer that the stream data is itself a JPEG.
        image.replaceStreamData(std::string(bytes.constData(), size_t(bytes.size())),
                                QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        return image;
    }

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage decoded = reader.read();
    if (decoded.isNull())
        throw ArgumentError(QStringLiteral("无法解码图片: %1").arg(reader.errorString()));
    width = decoded.width();
    height = decoded.height();
    const bool alpha = decoded.hasAlphaChannel();
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    std::string pixels;
    pixels.reserve(size_t(width) * size_t(height) * 3);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes, while PDF
    // expects packed rows. At width 5 a row takes 15 bytes of a 16-byte line; copying the padding
    // would skew the picture.
    for (int y = 0; y < height; ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), size_t(width) * 3);
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    image.replaceStreamData(pixels, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    if (alpha) {
        // The RGB samples carry no transparency, so alpha travels as a separate grey image of the
        // same size, where 0 is transparent and 255 opaque.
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
    return image;
}

} // namespace

ImagePlacement placeImage(double pageWidth, double pageHeight, double imageWidth, double imageHeight)
{
    const double boxWidth = pageWidth - 2 * kMargin;
    const double boxHeight = pageHeight - 2 * kMargin;
    // The smaller ratio keeps the proportions and fits both sides; small images are enlarged too.
    // For a 1000 x 500 image on a 595 x 842 page the box is 555 x 802, so the scale is min(0.555,
    // 1.604) = 0.555. The result is 555 x 277.5 at x = 20, y = 20 + (802 - 277.5) / 2 = 282.25.
    const double scale = std::min(boxWidth / imageWidth, boxHeight / imageHeight);
    ImagePlacement placement;
    placement.width = imageWidth * scale;
    placement.height = imageHeight * scale;
    placement.x = kMargin + (boxWidth - placement.width) / 2;
    placement.y = kMargin + (boxHeight - placement.height) / 2;
    return placement;
}

QByteArray buildImagesPdf(const QList<QByteArray> &images, double pageWidth, double pageHeight)
{
    QPDF pdf;
    pdf.emptyPDF();
    for (const QByteArray &bytes : images) {
        int width = 0;
        int height = 0;
        QPDFObjectHandle image = imageObject(pdf, bytes, width, height);
        const ImagePlacement at = placeImage(pageWidth, pageHeight, width, height);
        // PDF draws an image into a unit square, so the matrix scales that square to the placed
        // size and moves its lower left corner to x, y. q and Q keep the change local.
        const std::string content = "q " + fmt(at.width) + " 0 0 " + fmt(at.height) + " " + fmt(at.x) + " " + fmt(at.y)
            + " cm /Im0 Do Q";
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                         QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                                         QPDFObjectHandle::newReal(pageWidth, 4), QPDFObjectHandle::newReal(pageHeight, 4)}));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        // The same name can serve each page because each page has its own resource dictionary.
        xobjects.replaceKey("/Im0", image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(content));
        // False appends the page at the end, which keeps the order of the list.
        pdf.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // The buffer is available after write() has run. QByteArray copies the bytes, so the result
    // outlives the writer and its buffer.
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}
