#include "core/raster/jpeg_decoder.h"

#include "core/raster/raster_bands.h"

#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Warnings (a damaged but readable stream) decode as Qt's reader did.
void silence(j_common_ptr) {}
void silenceLevel(j_common_ptr, int) {}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_BGRA; // 0xffRRGGBB words in memory, alpha byte 0xff
#else
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_ARGB;
#endif

// Below this a band's own rows cost less than starting it.
constexpr int kMinBandRows = 512;

bool decodable(J_COLOR_SPACE space, int components)
{
    return (space == JCS_YCbCr && components == 3) || (space == JCS_RGB && components == 3)
           || (space == JCS_GRAYSCALE && components == 1);
}

// Errors jump back to the caller's setjmp; warnings are dropped.
void routeErrors(jpeg_decompress_struct &info, ErrorManager &errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.output_message = silence;
    errors.base.emit_message = silenceLevel;
}

// Called after the caller's setjmp: a failure here jumps back to it.
void openStream(jpeg_decompress_struct &info, const QByteArray &bytes)
{
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
}

// Plain C state only between setjmp and longjmp: nothing here has a destructor.
bool header(const QByteArray &bytes, JpegDecoder::Header *out)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    routeErrors(info, errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    openStream(info, bytes);
    out->size = QSize(int(info.image_width), int(info.image_height));
    out->components = info.num_components;
    out->direct = decodable(info.jpeg_color_space, info.num_components);
    jpeg_destroy_decompress(&info);
    return true;
}

// Where decoded rows go: columns [left, left + width) of output row y land
// at row(y).
struct Target
{
    std::function<uchar *(int)> row;
    int left = 0;
    int width = 0;
};

// Columns decoded around a cropped region: libjpeg treats the ends of a
// cropped row as picture edges when it smooths chroma, so the wanted pixels
// stay clear of them.
constexpr int kCropMargin = 16;

// Rows [first, last) of the output: the scan before them is entropy-decoded
// only (jpeg_skip_scanlines), so bands decoded side by side cost each thread
// the Huffman pass up to its band plus its own rows.
bool decodeBand(const QByteArray &bytes, int denominator, const Target &target, QSize expected, int first, int last,
                const std::function<bool(int, int)> &rowsDone = {})
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    routeErrors(info, errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    openStream(info, bytes);
    if (!decodable(info.jpeg_color_space, info.num_components)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The settings Qt's reader used: accurate integer IDCT, smooth chroma upsampling.
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.out_color_space = kRgb32;
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    jpeg_calc_output_dimensions(&info);
    if (int(info.output_width) != expected.width() || int(info.output_height) != expected.height()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    // A narrower region: libjpeg decodes whole iMCU columns around it into a
    // scratch band, and the wanted columns are copied out.
    const bool columns = target.width < expected.width();
    JDIMENSION cropX = 0;
    JDIMENSION cropWidth = info.output_width;
    if (columns) {
        cropX = JDIMENSION(std::max(0, target.left - kCropMargin));
        cropWidth = JDIMENSION(std::min(expected.width(), target.left + target.width + kCropMargin)) - cropX;
        jpeg_crop_scanline(&info, &cropX, &cropWidth);
    }
    if (first > 0 && jpeg_skip_scanlines(&info, JDIMENSION(first)) != JDIMENSION(first)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Plain C state between setjmp and longjmp: the scratch band is malloc'd
    // and freed on both paths.
    const size_t scratchStride = size_t(cropWidth) * 4;
    unsigned char *scratch = columns ? static_cast<unsigned char *>(std::malloc(scratchStride * 16)) : nullptr;
    if (columns && !scratch) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPROW rows[16];
    bool ok = true;
    while (ok && int(info.output_scanline) < last) {
        const int y = int(info.output_scanline);
        const int count = std::min(16, last - y);
        for (int i = 0; i < count; ++i)
            rows[i] = columns ? scratch + size_t(i) * scratchStride : target.row(y + i);
        // libjpeg may hand back fewer rows than asked (never none while rows remain).
        const int read = int(jpeg_read_scanlines(&info, rows, JDIMENSION(count)));
        ok = read > 0;
        if (ok && columns) {
            for (int i = 0; i < read; ++i)
                std::memcpy(target.row(y + i),
                            scratch + size_t(i) * scratchStride + size_t(target.left - int(cropX)) * 4,
                            size_t(target.width) * 4);
        }
        if (ok && rowsDone)
            ok = rowsDone(y, read);
    }
    std::free(scratch);
    if (!ok) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.output_scanline == info.output_height)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// One band a core. Band k first entropy-decodes everything above it, so
// later bands get fewer rows of their own: with h the share of the entropy
// pass in a row's cost, every band then costs about the same. The starts of
// the bands over rows [top, top + height), each moved to a multiple of align
// from top, then top + height.
std::vector<int> planBands(int top, int height, int cores, int align = 1, double h = 0.45)
{
    const int bands = std::clamp(height / kMinBandRows, 1, std::max(1, cores));
    // Band edges in units of one band's cost (the rows above the region
    // cost every band alike, so they do not move the edges).
    std::vector<double> edges{0};
    double total = 0;
    for (int k = 0; k < bands; ++k)
        edges.push_back(total = 1 + edges.back() * (1 - h));
    std::vector<int> starts{top};
    for (int k = 1; k < bands; ++k) {
        const int start = int(std::lround(edges[size_t(k)] / total * height / align)) * align;
        if (start > starts.back() - top && start < height)
            starts.push_back(top + start);
    }
    starts.push_back(top + height);
    return starts;
}

} // namespace

namespace JpegDecoder {

std::optional<Header> readHeader(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    Header result;
    if (!header(bytes, &result) || result.size.isEmpty())
        return std::nullopt;
    return result;
}

QSize reducedSize(QSize stored, int denominator)
{
    const auto up = [denominator](int v) { return (v + denominator - 1) / denominator; };
    return QSize(up(stored.width()), up(stored.height()));
}

std::optional<QImage> decode(const QByteArray &bytes, int denominator, QRect region)
{
    const std::optional<Header> head = readHeader(bytes);
    if (!head || !head->direct)
        return std::nullopt;
    const QSize size = reducedSize(head->size, denominator);
    const QRect wanted = region.isNull() ? QRect(QPoint(0, 0), size) : region.intersected(QRect(QPoint(0, 0), size));
    if (wanted.isEmpty())
        return std::nullopt;
    QImage image(wanted.size(), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    uchar *const base = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const Target target{[base, stride, top = wanted.top()](int y) { return base + qsizetype(y - top) * stride; },
                        wanted.left(), wanted.width()};
    const std::vector<int> starts = planBands(wanted.top(), wanted.height(), QThread::idealThreadCount());
    std::atomic_bool ok = true;
    const int bands = int(starts.size()) - 1;
    RasterBands::run(
        bands,
        [&](int firstBand, int lastBand) {
            for (int k = firstBand; k < lastBand; ++k)
                if (!decodeBand(bytes, denominator, target, size, starts[size_t(k)], starts[size_t(k) + 1]))
                    ok = false;
        },
        1);
    if (!ok)
        return std::nullopt;
    return image;
}

std::vector<int> bandStarts(int height, int align, double entropyShare)
{
    return planBands(0, height, QThread::idealThreadCount(), align, entropyShare);
}

bool decodeRows(const QByteArray &bytes, QSize size, int first, int last, const std::function<uchar *(int)> &rowAddress,
                const std::function<bool(int, int)> &rowsDone)
{
    return decodeBand(bytes, 1, Target{rowAddress, 0, size.width()}, size, first, last, rowsDone);
}

} // namespace JpegDecoder
