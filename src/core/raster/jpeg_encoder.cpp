/*
 * Encodes a picture as baseline JPEG through libjpeg, splitting a tall one into restart intervals
 * that are coded in parallel and then spliced. RasterEncoder::jpeg flattens the image,
 * encodeMissing fills one standalone JPEG per interval, and join keeps the first one's headers and
 * strings the entropy-coded data together. An Encoder takes its declared number of rows through
 * write and then one finish. A libjpeg error jumps back into the helper that made the call, which
 * returns false so that its caller can throw StateError outside the C frames.
 */
#include "core/raster/raster_encoder.h"

#include "base/errors.h"
#include "core/raster/image_containers.h"
#include "core/raster/jpeg_segments.h"
#include "core/raster/raster_bands.h"
#include "core/raster/raster_transform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <optional>

#include <jpeglib.h>

namespace {

struct JpegErrorManager
{
    // Has to stay the first member: jpegErrorExit casts libjpeg's err pointer, which points here,
    // back to the whole manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    // Lands in the setjmp of the helper now running. A jump point left from an earlier helper
    // would belong to a frame that has already returned, which is undefined behaviour.
    std::longjmp(manager->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// Fixed-size state between setjmp and longjmp: nothing in those frames has
// a destructor. Each call that enters libjpeg sets its own jump point.
struct Compressor
{
    // libjpeg keeps pointers into this struct (err, out, outSize), so a Compressor must not be
    // copied or moved once started; Encoder holds it on the heap for its whole life.
    jpeg_compress_struct info;
    JpegErrorManager errors;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    bool created = false;
};

[[noreturn]] void fail(const Compressor &c)
{
    throw StateError(QStringLiteral("JPEG 编码失败: ") + QString::fromLocal8Bit(c.errors.message));
}

bool startCompressor(Compressor &c, int width, int height, int quality, const QByteArray &icc)
{
    // The error handler goes in before jpeg_create_compress, because creation can already fail and
    // report through it.
    c.info.err = jpeg_std_error(&c.errors.base);
    c.errors.base.error_exit = jpegErrorExit;
    c.errors.base.output_message = jpegSilence;
    if (setjmp(c.errors.jump))
        return false;
    jpeg_create_compress(&c.info);
    // Set only once creation has returned, so the destructor does not destroy a struct libjpeg
    // never set up.
    c.created = true;
    // With out null, libjpeg allocates the buffer and grows it as needed; it comes from malloc,
    // hence the std::free in ~State.
    jpeg_mem_dest(&c.info, &c.out, &c.outSize);
    c.info.image_width = JDIMENSION(width);
    c.info.image_height = JDIMENSION(height);
    c.info.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    c.info.in_color_space = JCS_EXT_BGRX; // 0xffRRGGBB words in memory
#else
    c.info.in_color_space = JCS_EXT_XRGB;
#endif
    // Reads in_color_space, so the input format must be set before it. It also selects 4:2:0 and
    // the standard Huffman tables, which is why separately coded intervals can share one header.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    // The profile's APP2 markers are accepted only between jpeg_start_compress and the first
    // scanline.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&c.info, reinterpret_cast<const JOCTET *>(icc.constData()), unsigned(icc.size()));
    return true;
}

bool writeRows(Compressor &c, const uchar *const *rows, int count)
{
    if (setjmp(c.errors.jump))
        return false;
    jpeg_write_scanlines(&c.info, const_cast<JSAMPARRAY>(rows), JDIMENSION(count));
    return true;
}

bool finishCompressor(Compressor &c)
{
    if (setjmp(c.errors.jump))
        return false;
    jpeg_finish_compress(&c.info);
    return true;
}

// The segments of one whole libjpeg stream, up to its SOS; its
// entropy-coded data runs from there to the EOI that closes it. None for
// anything libjpeg would not write.
std::optional<JpegStructure> libjpegStream(const QByteArray &bytes)
{
    JpegStructure jpeg = walkJpeg(bytes);
    // join cuts the last two bytes off each stream as its EOI, so a stream that ends otherwise has
    // to be refused here.
    if (!jpeg.reachedScan || !bytes.endsWith(QByteArrayView("\xFF\xD9", 2)))
        return std::nullopt;
    return jpeg;
}

} // namespace

namespace JpegSegments {

// Freed here, so a constructor that throws leaves nothing behind either.
struct Encoder::State
{
    Compressor c;

    ~State()
    {
        if (c.created)
            jpeg_destroy_compress(&c.info);
        std::free(c.out);
    }
};

Encoder::Encoder(int width, int rows, int quality, const QByteArray &iccProfile)
    : d(std::make_unique<State>())
{
    if (!startCompressor(d->c, width, rows, std::clamp(quality, 1, 100), iccProfile))
        fail(d->c);
}

Encoder::~Encoder() = default;

void Encoder::write(const uchar *const *rows, int count)
{
    if (!writeRows(d->c, rows, count))
        fail(d->c);
}

QByteArray Encoder::finish()
{
    // libjpeg raises an error when fewer rows were written than the constructor declared, so a
    // short interval ends in StateError, not in a truncated JPEG.
    if (!finishCompressor(d->c))
        fail(d->c);
    // Deep copy: the libjpeg buffer still belongs to State and is freed with it.
    return QByteArray(reinterpret_cast<const char *>(d->c.out), qsizetype(d->c.outSize));
}

// The intervals must share width and quality, since the first one's quantisation and Huffman
// tables are used to decode all of them.
QByteArray join(const std::vector<QByteArray> &intervals, int width, int height)
{
    const auto malformed = [] { return StateError(QStringLiteral("JPEG 编码失败: 分段数据无效")); };
    if (intervals.empty())
        throw malformed();
    // A lone interval is already the whole picture with the right height, so it needs neither DRI
    // nor patching.
    if (intervals.size() == 1)
        return intervals.front();
    const QByteArray &head = intervals.front();
    const std::optional<JpegStructure> first = libjpegStream(head);
    if (!first)
        throw malformed();
    const auto frame = std::find_if(first->segments.cbegin(), first->segments.cend(),
                                    [](const JpegSegment &segment) { return segment.marker == 0xC0; });
    if (frame == first->segments.cend())
        throw malformed();
    qsizetype total = head.size() + 6;
    for (const QByteArray &interval : intervals)
        total += interval.size();
    QByteArray out;
    out.reserve(total);
    const qsizetype sosAt = first->segments.last().offset;
    // The headers are copied up to SOS first, which lets the height be patched in place and the
    // DRI be appended at the end of out.
    out.append(head.constData(), sosAt);
    // SOF0: length (2), precision (1), then the height.
    out[frame->offset + 5] = char(height >> 8);
    // The first interval's header states its own 128 rows. For a picture of 2000 rows, 0x07D0, the
    // two bytes become 07 and D0.
    out[frame->offset + 6] = char(height & 0xFF);
    // Where libjpeg puts its DRI: after the Huffman tables, before SOS.
    const int restart = kRows / 16 * ((width + 15) / 16);
    // The interval is counted in MCUs of 16 x 16 pixels: a width of 1000 gives 63 columns, times 8
    // MCU rows is 504, written as 01 F8.
    const char dri[] = {char(0xFF), char(0xDD), 0, 4, char(restart >> 8), char(restart & 0xFF)};
    out.append(dri, sizeof dri);
    out.append(head.constData() + sosAt, head.size() - 2 - sosAt);
    for (size_t k = 1; k < intervals.size(); ++k) {
        const QByteArray &interval = intervals[k];
        const std::optional<JpegStructure> stream = libjpegStream(interval);
        if (!stream)
            throw malformed();
        const JpegSegment &sos = stream->segments.last();
        const qsizetype begin = sos.offset + sos.size;
        out.append(char(0xFF));
        // Restart markers cycle through D0 to D7: interval 1 gets D0, interval 8 gets D7 and
        // interval 9 gets D0 again. A decoder resets its DC predictors here, matching the fresh
        // start each interval's own encoder made.
        out.append(char(0xD0 + ((k - 1) & 7)));
        out.append(interval.constData() + begin, interval.size() - 2 - begin);
    }
    out.append(char(0xFF));
    out.append(char(0xD9));
    return out;
}

void encodeMissing(const QImage &rgb32, int quality, const QByteArray &iccProfile, std::vector<QByteArray> &parts)
{
    const int height = rgb32.height();
    const int width = rgb32.width();
    RasterBands::FirstFailure failure;
    RasterBands::run(
        int(parts.size()),
        [&](int begin, int end) {
            for (int k = begin; k < end && !failure.failed(); ++k) {
                // Parts already filled are kept, which lets recode encode some intervals early and
                // leave the rest to this call.
                if (!parts[size_t(k)].isEmpty())
                    continue;
                failure.guard([&] {
                    const int top = first(k, height);
                    const int bottom = last(k, height);
                    // Only interval 0 carries the profile, as join discards the headers of the
                    // others. With a height of 1100 the last interval, k = 8, has 1100 - 1024 = 76
                    // rows, written as four groups of 16 and one of 12.
                    Encoder encoder(width, bottom - top, quality, k == 0 ? iccProfile : QByteArray());
                    const uchar *rows[16];
                    for (int y = top; y < bottom; y += 16) {
                        const int count = std::min(16, bottom - y);
                        for (int i = 0; i < count; ++i)
                            rows[i] = rgb32.constScanLine(y + i);
                        encoder.write(rows, count);
                    }
                    // Tasks store into distinct elements of a vector that is not resized
                    // meanwhile, so no lock is needed.
                    parts[size_t(k)] = encoder.finish();
                });
            }
        },
        1);
    failure.rethrow();
}

} // namespace JpegSegments

QByteArray RasterEncoder::jpeg(const QImage &image, int quality, const QByteArray &iccProfile)
{
    if (image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    // libjpeg's own limit per side. It has to be checked here because the encoders of a segmented
    // picture see at most 128 rows, and join writes the full height into a 16-bit field itself.
    if (image.width() > 65500 || image.height() > 65500)
        throw StateError(QStringLiteral("JPEG 图像尺寸过大"));
    const QImage rgb32 = RasterTransform::flattenOnWhite(image);
    std::vector<QByteArray> parts(size_t(JpegSegments::count(rgb32.height())));
    JpegSegments::encodeMissing(rgb32, std::clamp(quality, 1, 100), iccProfile, parts);
    return JpegSegments::join(parts, rgb32.width(), rgb32.height());
}
