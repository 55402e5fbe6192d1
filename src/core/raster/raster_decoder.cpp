/*
 * Recognises a picture from its bytes and turns it into pixels plus metadata, or answers questions
 * about it from its headers. The whole-picture and preview paths keep one order: refuse
 * overrunning PNG chunks, check the declared size against a pixel budget, check that the file is
 * complete, and only then let a decoder allocate. A JPEG goes to libjpeg where it can; a
 * grey-alpha TIFF and a keyed 16-bit PNG have their own routes, and the rest goes through Qt.
 * Bytes that cannot be decoded give an empty optional, while a picture over budget throws. The one
 * state shared between calls is Qt's process-wide allocation limit.
 */
#include "core/raster/raster_decoder.h"

#include "core/file/file_read_budget.h"
#include "core/log/log.h"
#include "core/raster/grey_alpha_tiff.h"
#include "core/raster/image_containers.h"
#include "core/raster/jpeg_decoder.h"
#include "core/raster/raster_transform.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

namespace {

void raiseAllocationLimit()
{
    // The limit belongs to the whole process, so it is set once even when several threads start
    // decoding together. It counts 8 bytes for each pixel of the budget, in MiB, plus 64 MiB of
    // headroom.
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt refuses above 256 MiB; our own budget (checked first) is the limit.
        // 16-bit RGBA at the full budget needs 2 GiB.
        QImageReader::setAllocationLimit(int(RasterLimits::maxPixels * 8 / (1024 * 1024)) + 64);
    });
}

// Depth and channel count of the picture as it was read. They are taken before toCanonical()
// converts the pixels, because the converted format no longer tells them.
struct FormatTraits
{
    int bits = 8;
    int channels = 3;
};

// Formats without a case of their own, palette images among them, count as 8 bits with three
// channels, or four when the image has alpha.
FormatTraits traitsOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return {1, 1};
    case QImage::Format_Grayscale8:
        return {8, 1};
    case QImage::Format_Grayscale16:
        return {16, 1};
    // Alpha8 reports an alpha channel, so the default case would count four channels where there
    // is one.
    case QImage::Format_Alpha8:
        return {8, 1};
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return {16, image.hasAlphaChannel() ? 4 : 3};
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
        return {16, image.hasAlphaChannel() ? 4 : 3};
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return {32, image.hasAlphaChannel() ? 4 : 3};
    default:
        return {8, image.hasAlphaChannel() ? 4 : 3};
    }
}

// Qt fills a cut-off JPEG, PNG or BMP with grey or blank rows and calls it a
// picture; a file that ends before its last marker or row is damaged, not a
// picture. Checked before the pixels are allocated.
bool looksComplete(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "jpeg")
        return jpegIsComplete(bytes);
    if (format == "png")
        return walkPng(bytes).complete;
    if (format == "gif")
        return gifIsComplete(bytes);
    if (format == "bmp")
        return bmpIsComplete(bytes);
    // Other formats get no structural check; for them a failed read shows later as a null image.
    return true;
}

// The size the reader allocates: a GIF's canvas, which can be far larger
// than the first frame the reader reports.
QSize allocatedSize(const QImageReader &reader, const QByteArray &bytes, const QByteArray &format)
{
    const QSize reported = reader.size();
    if (format != "gif")
        return reported;
    const std::optional<QSize> canvas = gifCanvasSize(bytes);
    // Takes the larger value for each side: a 10×10 first frame on a 5000×4000 canvas counts as
    // 5000×4000. An invalid reported size gives way to the canvas.
    return canvas ? reported.expandedTo(*canvas) : reported;
}

// EXIF orientations 5 to 8 swap width and height; others leave the size.
bool transposes(std::optional<int> orientation)
{
    return orientation.value_or(1) >= 5 && orientation.value_or(1) <= 8;
}

// The largest reduction (1/2, 1/4, 1/8) that keeps an upright picture at
// least kShrinkMargin times the size the caller resamples it to, so the
// final filter still has detail to average; 1 when none does.
constexpr double kShrinkMargin = 1.5;

// Example: a 4000×3000 picture planned at 800×600 must keep at least 1200×900. An eighth (500×375)
// and a quarter (1000×750) are too small, a half (2000×1500) fits, so the result is 2.
int reductionFor(QSize stored, bool transposed, const RasterDecodeOptions &options)
{
    if (!options.plannedSize)
        return 1;
    // The caller plans in upright terms while libjpeg reduces the stored picture, so the size is
    // turned here and each reduced size is turned again before the two are compared.
    const QSize upright = transposed ? stored.transposed() : stored;
    const QSize planned = options.plannedSize(upright);
    if (planned.isEmpty())
        return 1;
    // Tried from the strongest reduction down, so the first that fits is the cheapest decode.
    for (const int denominator : {8, 4, 2}) {
        QSize reduced = JpegDecoder::reducedSize(stored, denominator);
        if (transposed)
            reduced.transpose();
        if (reduced.width() >= kShrinkMargin * planned.width() && reduced.height() >= kShrinkMargin * planned.height())
            return denominator;
    }
    return 1;
}

// Qt's PNG reader allocates what a chunk claims before it finds the file
// shorter: 57 bytes can cost a gigabyte. Such bytes never reach a reader.
bool readerMayOpen(const QByteArray &bytes)
{
    return !bytes.isEmpty() && !pngChunkOverruns(bytes);
}

// The format a reader recognises in the bytes; empty when none can read them.
QByteArray readableFormat(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!readerMayOpen(bytes) || !buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    return reader.canRead() ? reader.format() : QByteArray();
}

// Qt 6.4 reads a 16-bit RGB PNG with a tRNS colour as three samples a pixel
// laid out as four. Such a file is read without the chunk (16-bit RGB as
// stored) and a pixel is transparent when all 48 bits equal the key, as
// libpng has it. None when the bytes are not such a file.
std::optional<QImage> keyedRgb16Png(const QByteArray &bytes)
{
    // The result has three meanings for decode(): nullopt sends the file to Qt's ordinary reader,
    // a null image means it is such a file but could not be read, and otherwise these are the
    // finished pixels.
    const PngStructure png = walkPng(bytes);
    // A full 13-byte IHDR is required before bytes 8 (bit depth) and 9 (colour type, where 2 is
    // RGB) are indexed.
    if (png.chunks.isEmpty() || png.chunks.first().type != "IHDR" || png.chunks.first().data.size() != 13)
        return std::nullopt;
    const QByteArray &header = png.chunks.first().data;
    if (quint8(header[8]) != 16 || quint8(header[9]) != 2)
        return std::nullopt;
    // The search stops at the first tRNS or IDAT, so a key placed after the pixel data counts as
    // absent.
    const auto tRNS = std::find_if(png.chunks.cbegin(), png.chunks.cend(),
                                   [](const PngChunk &chunk) { return chunk.type == "tRNS" || chunk.type == "IDAT"; });
    // libpng drops a key that is misplaced, of the wrong size or damaged: Qt reads those files right.
    if (tRNS == png.chunks.cend() || tRNS->type != "tRNS" || tRNS->dataLength != 6 || !tRNS->crcOk)
        return std::nullopt;
    QBuffer buffer;
    // A chunk carries 12 bytes besides its data: length, type and checksum, 4 each. With the
    // 6-byte key, 18 bytes are cut out, and the chunks around it join up.
    buffer.setData(bytes.left(tRNS->offset) + bytes.mid(tRNS->offset + 12 + tRNS->dataLength));
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    // Straight, not premultiplied, 16-bit samples keep the stored values comparable with the key,
    // and give each pixel an alpha to clear.
    QImage image = reader.read().convertToFormat(QImage::Format_RGBA64);
    if (image.isNull())
        return QImage();
    // PNG samples are big-endian: bytes 0x12 0x34 give 0x1234. The quint8 casts keep bytes from
    // 0x80 up from turning negative.
    const auto sample = [&key = tRNS->data](int i) {
        return quint16(quint8(key[2 * i]) << 8 | quint8(key[2 * i + 1]));
    };
    const quint16 red = sample(0);
    const quint16 green = sample(1);
    const quint16 blue = sample(2);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x].red() == red && line[x].green() == green && line[x].blue() == blue)
                line[x].setAlpha(0);
        }
    }
    return image;
}

} // namespace

void RasterLimits::checkPixels(qint64 width, qint64 height, qint64 budget)
{
    // Dividing the budget avoids a product that could overflow. With a budget of 100 and a height
    // of 30 the quotient is 3: width 3 (90 pixels) passes, width 4 (120) throws. A zero height
    // passes.
    if (width < 0 || height < 0 || (height > 0 && width > budget / height))
        throw RasterBudgetError(
            QStringLiteral("图片尺寸 %1×%2 超出处理上限（最多 %3 像素）").arg(width).arg(height).arg(budget));
}

// Applies fn to the image and to each frame, so the first frame of an animation is processed
// twice. Everything else, sourceSize and metadata included, is copied as it was; a caller whose fn
// changes their meaning must update them.
RasterImage RasterImage::mapped(const std::function<QImage(const QImage &)> &fn) const
{
    RasterImage result = *this;
    result.image = fn(image);
    for (RasterFrame &frame : result.frames)
        frame.image = fn(frame.image);
    return result;
}

std::optional<QSize> RasterDecoder::peekSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!readerMayOpen(bytes) || !buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A valid size may still have a zero side, and no budget is applied here: this is what the
    // header claims. Callers that go on to allocate must check it themselves.
    if (!size.isValid())
        return std::nullopt;
    return size;
}

std::optional<QSize> RasterDecoder::peekDecodedSize(const QByteArray &bytes)
{
    const QByteArray format = readableFormat(bytes);
    if (format.isEmpty())
        return std::nullopt;
    // Decoding with the default options already applies the orientation, so this size needs no
    // turning.
    if (format != "jpeg" && format != "png") {
        const std::optional<RasterImage> decoded = decode(bytes);
        if (!decoded)
            return std::nullopt;
        return decoded->image.size();
    }
    // What decode() checks before it allocates pixels.
    QSize size = peekSize(bytes).value_or(QSize());
    if (size.isEmpty())
        return std::nullopt;
    RasterLimits::checkPixels(size.width(), size.height());
    if (!looksComplete(bytes, format))
        return std::nullopt;
    if (format == "jpeg") {
        const std::optional<JpegDecoder::Header> jpeg = JpegDecoder::readHeader(bytes);
        if (!jpeg)
            return std::nullopt;
        size = jpeg->size;
    }
    // decode() turns the picture by default, so the header size has to be turned the same way to
    // agree with it.
    if (transposes(exifOrientation(extractExif(bytes, format))))
        size.transpose();
    return size;
}

std::optional<RasterImage> RasterDecoder::decode(const QByteArray &bytes, const RasterDecodeOptions &options)
{
    // Must come before any read, or Qt would refuse large pictures that are within our own budget.
    raiseAllocationLimit();
    if (!readerMayOpen(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false); // orientation is ours to apply
    if (!reader.canRead())
        return std::nullopt;
    const QByteArray format = reader.format();
    // Checked before the completeness walk and before pixels exist. A format that reports no size
    // passes here and is checked after its read instead.
    const QSize declared = allocatedSize(reader, bytes, format);
    if (declared.isValid())
        RasterLimits::checkPixels(declared.width(), declared.height());
    if (!looksComplete(bytes, format))
        return std::nullopt;

    // Frames are counted last, only for a GIF whose caller asked for all of them.
    const bool animated = options.allFrames && format == "gif" && reader.supportsAnimation() && reader.imageCount() > 1;
    RasterImage result;
    result.format = format;
    result.metadata.exif = extractExif(bytes, format);
    result.metadata.orientation = exifOrientation(result.metadata.exif);
    QImage first;
    FormatTraits traits;
    bool regionApplied = false;
    // Most JPEGs go straight through libjpeg into RGB32 rows (CMYK ones through Qt).
    const std::optional<JpegDecoder::Header> jpeg = format == "jpeg" ? JpegDecoder::readHeader(bytes)
                                                                     : std::optional<JpegDecoder::Header>();
    if (jpeg && jpeg->direct) {
        // Turning matters here only when it will really be applied; otherwise the planned size is
        // compared with the stored shape.
        const bool transposed = options.applyOrientation && transposes(result.metadata.orientation);
        const int denominator = reductionFor(jpeg->size, transposed, options);
        // Stored and upright order agree: the region can be cut while decoding.
        const bool stored = !options.applyOrientation || result.metadata.orientation.value_or(1) == 1;
        QRect region;
        // The callback speaks in full-size upright coordinates, which match libjpeg's rows only
        // when the picture is neither turned nor reduced.
        if (options.region && stored && denominator == 1) {
            // Clipped to the picture: on a 100×80 JPEG, a 50×50 region at (90, 70) becomes 10×10.
            // One wholly outside gives no image.
            region = options.region(jpeg->size).intersected(QRect(QPoint(0, 0), jpeg->size));
            if (region.isEmpty())
                return std::nullopt;
            RasterLimits::checkPixels(region.width(), region.height());
            regionApplied = true;
        }
        std::optional<QImage> decoded = JpegDecoder::decode(bytes, denominator, region);
        if (!decoded)
            return std::nullopt;
        first = std::move(*decoded);
        // Taken from the header, since the decoded rows are RGB32 even for a grey JPEG and would
        // count as three channels.
        traits = {8, jpeg->components};
        // Set now from the header, because after a reduction or a cut the image no longer tells
        // the full size.
        result.sourceSize = transposed ? jpeg->size.transposed() : jpeg->size;
    } else {
        const bool greyAlpha = format == "tiff" && GreyAlphaTiff::takes(bytes);
        std::optional<QImage> keyed = format == "png" ? keyedRgb16Png(bytes) : std::nullopt;
        // The plain reader runs only when neither special route took the file. A keyed PNG that
        // failed arrives here as a null image and ends the decode just below.
        first = greyAlpha ? GreyAlphaTiff::decode(bytes) : keyed ? std::move(*keyed) : reader.read();
        if (first.isNull())
            return std::nullopt;
        // Repeated on the real pixels, as the reader may have declared no size or a different one.
        RasterLimits::checkPixels(first.width(), first.height());
        // A grey-alpha TIFF has two channels, which its QImage format cannot express; a depth of
        // 64 bits a pixel means 16-bit samples, otherwise 8.
        traits = greyAlpha ? FormatTraits{first.depth() == 64 ? 16 : 8, 2} : traitsOf(first);
    }
    result.bitsPerChannel = traits.bits;
    result.channelCount = traits.channels;
    result.hasAlpha = first.hasAlphaChannel();
    result.metadata.iccProfile = extractIccProfile(bytes, format);
    // The profile found in the file wins; the colour space Qt attached is only the fallback.
    if (result.metadata.iccProfile.isEmpty() && first.colorSpace().isValid())
        result.metadata.iccProfile = first.colorSpace().iccProfile();
    // Fetched before the next read(), after which the reader reports the delay of a later frame.
    const int firstDelay = reader.nextImageDelay();
    result.image = RasterTransform::toCanonical(std::move(first));

    if (animated) {
        result.loopCount = reader.loopCount();
        result.frames.append({result.image, firstDelay});
        // The budget covers all frames together, starting with the first, so many small frames are
        // bounded like one large picture.
        qint64 pixels = qint64(result.width()) * result.height();
        while (reader.canRead()) {
            QImage frame = reader.read();
            // A frame that fails to decode ends the animation, keeping the frames read so far.
            if (frame.isNull())
                break;
            pixels += qint64(frame.width()) * frame.height();
            // The running total is passed as a width with height 1. It is checked once the frame
            // is read, so at most one frame goes beyond the budget before the throw.
            RasterLimits::checkPixels(pixels, 1);
            result.frames.append({RasterTransform::toCanonical(std::move(frame)), reader.nextImageDelay()});
        }
        // A single readable frame is a still picture, which the image alone already holds.
        if (result.frames.size() < 2)
            result.frames.clear();
    }

    if (options.applyOrientation) {
        if (const std::optional<int> orientation = result.metadata.orientation)
            result = result.mapped(
                [orientation](const QImage &image) { return RasterTransform::applyOrientation(image, *orientation); });
        // Left in place, the entry would make a later step turn the upright pixels again.
        result.metadata.orientation.reset(); // the pixels are upright now
    }
    // The direct JPEG route has set this already. For the others it must be taken after turning
    // and before the region is cut, as the upright full size.
    if (result.sourceSize.isEmpty())
        result.sourceSize = result.image.size();
    if (options.region && !regionApplied) {
        const QRect region = options.region(result.sourceSize).intersected(result.image.rect());
        if (region.isEmpty())
            return std::nullopt;
        result = result.mapped([&region](const QImage &image) { return image.copy(region); });
    }
    return result;
}

bool RasterDecoder::streamsRows(const QByteArray &bytes)
{
    const std::optional<JpegDecoder::Header> head = JpegDecoder::readHeader(bytes);
    if (!head || !head->direct)
        return false;
    RasterLimits::checkPixels(head->size.width(), head->size.height());
    // A missing orientation counts as 1, upright. Any other value would need rows in a different
    // order than the file gives them.
    return jpegIsComplete(bytes) && exifOrientation(extractExif(bytes, "jpeg")).value_or(1) == 1;
}

RasterRowStream RasterDecoder::streamRows(const QByteArray &bytes, const std::function<void(QSize)> &begin,
                                          const std::function<void(const uchar *const *rows, int count)> &rows)
{
    if (!streamsRows(bytes))
        return RasterRowStream::notTaken;
    // The header can be used without a test because streamsRows() has just read it from the same
    // bytes.
    const QSize size = JpegDecoder::readHeader(bytes)->size;
    begin(size);
    const qsizetype stride = qsizetype(size.width()) * 4;
    // Room for 16 RGB32 rows at 4 bytes a pixel: a picture 1000 wide needs 64,000 bytes, whatever
    // its height.
    std::vector<uchar> scratch(size_t(stride) * 16);
    // Groups are at most 16 rows, so row y % 16 of the scratch is free. An
    // exception must not cross libjpeg's frames: it stops the decode instead.
    std::exception_ptr failure;
    // Rows wrap around the scratch: row 35 lands in slot 3. The memory is reused, so the rows
    // callback must copy what it wants to keep.
    const auto rowAddress = [&](int y) { return scratch.data() + qsizetype(y % 16) * stride; };
    const auto rowsDone = [&](int y, int count) {
        try {
            // A group may wrap past the last slot and then is not contiguous, hence one pointer
            // for each row.
            const uchar *group[16];
            for (int i = 0; i < count; ++i)
                group[i] = rowAddress(y + i);
            rows(group, count);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };
    const bool decoded = JpegDecoder::decodeRows(bytes, size, 0, size.height(), rowAddress, rowsDone);
    // Tested before the decode result: a callback that threw also stops the decode, and would
    // otherwise be reported as corrupt data.
    if (failure)
        std::rethrow_exception(failure);
    return decoded ? RasterRowStream::done : RasterRowStream::corrupt;
}

std::optional<RasterImage> RasterDecoder::decodeFile(const QString &path, const RasterDecodeOptions &options)
{
    return decode(readWholeFile(path), options);
}

namespace {

// Scales by the longer side: 4000×3000 into 256 gives 256×192. A 10000×10 strip would round to a
// height of 0, so each side is kept at 1 or more. A maxSide below 1 sets no limit.
QSize fitted(QSize size, int maxSide)
{
    const int side = std::max(size.width(), size.height());
    if (maxSide < 1 || side <= maxSide)
        return size;
    const double scale = double(maxSide) / side;
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

} // namespace

std::optional<RasterPreview> RasterDecoder::preview(const QByteArray &bytes, int maxSide)
{
    raiseAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!readerMayOpen(bytes) || !buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return std::nullopt;
    const QByteArray format = reader.format();
    const QSize declared = reader.size();
    if (format == "jpeg" && declared.isValid() && !declared.isEmpty()) {
        // libjpeg scales while decoding: the full picture is never held.
        if (!looksComplete(bytes, format))
            return std::nullopt;
        // The fit looks only at the longer side, so a picture turned after decoding still fits the
        // same square.
        const QSize target = fitted(declared, maxSide);
        // The budget applies to the shrunk size, so a JPEG too large for decode() can still have a
        // preview.
        RasterLimits::checkPixels(target.width(), target.height());
        reader.setScaledSize(target);
        QImage read = reader.read();
        if (read.isNull())
            return std::nullopt;
        QImage image = RasterTransform::toCanonical(std::move(read));
        QSize size = declared;
        if (const std::optional<int> orientation = exifOrientation(extractExif(bytes, format))) {
            image = RasterTransform::applyOrientation(image, *orientation);
            // Orientations 2 to 4 mirror or rotate the pixels too, but leave width and height as
            // declared.
            if (transposes(orientation))
                size.transpose();
        }
        return RasterPreview{std::move(image), size};
    }
    const QSize allocated = allocatedSize(reader, bytes, format);
    // This limit is tested before decode(), which then repeats its own checks against the larger
    // general budget.
    if (allocated.isValid())
        RasterLimits::checkPixels(allocated.width(), allocated.height(), RasterLimits::maxPreviewPixels);
    const std::optional<RasterImage> decoded = decode(bytes);
    if (!decoded)
        return std::nullopt;
    const QImage &image = decoded->image;
    const QSize target = fitted(image.size(), maxSide);
    // A picture that already fits is returned as decoded, without resampling.
    if (target == image.size())
        return RasterPreview{image, image.size()};
    return RasterPreview{RasterTransform::resizeLinear(image, target.width(), target.height()), image.size()};
}

std::optional<QImage> RasterDecoder::previewFile(const QString &path, int maxSide)
{
    // Failures to read and budget refusals are logged and become none. Bytes that are simply not a
    // picture give none without a log entry.
    try {
        std::optional<RasterPreview> shrunk = preview(readWholeFile(path), maxSide);
        if (!shrunk)
            return std::nullopt;
        return std::move(shrunk->image);
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("图片预览解码失败"), LogError(error));
        return std::nullopt; // a preview shows a placeholder instead
    }
}

std::optional<RasterMetadata> RasterDecoder::peekMetadata(const QByteArray &bytes)
{
    const QByteArray format = readableFormat(bytes);
    if (format.isEmpty())
        return std::nullopt;
    RasterMetadata metadata;
    metadata.exif = extractExif(bytes, format);
    metadata.iccProfile = extractIccProfile(bytes, format);
    // The orientation stays in the result here, as no pixels have been turned; decode() clears it
    // once it has applied it.
    metadata.orientation = exifOrientation(metadata.exif);
    return metadata;
}

QByteArray readWholeFile(const QString &path)
{
    // decodeFile() and previewFile() both read through here, so one byte limit holds for both.
    return FileReadBudget::readWhole(path, FileReadBudget::pictureBytes);
}
