/*
 * Turns pictures into GIF bytes through giflib, first reducing each frame to its own small
 * palette. Quantizing keeps exact colours when they fit; otherwise it counts pixels in a 5-bit
 * histogram, splits that into boxes by median cut and averages each box into a palette entry.
 * giflib passes its output to a callback that appends to a QByteArray. The calls must follow the
 * stream's order: screen descriptor, loop extension, then for each frame its control block, image
 * descriptor and rows.
 */
#include "core/raster/raster_encoder.h"

#include "base/errors.h"
#include "core/raster/raster_image.h"
#include "core/raster/raster_transform.h"

#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <vector>

#include <gif_lib.h>

namespace {

constexpr int bins = 32 * 32 * 32; // 5 bits per channel

// Packs the top five bits of red, green and blue into one index: (255, 128, 8) gives 31 << 10 | 16
// << 5 | 1 = 32257.
inline int binOf(QRgb p)
{
    return ((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3);
}

struct Bin
{
    quint64 count = 0, red = 0, green = 0, blue = 0;
};

struct Box
{
    int lo[3];
    int hi[3]; // inclusive, in 5-bit units
    quint64 count = 0;
};

// Tightens the box to the occupied bins inside it and recounts its pixels. An empty box keeps its
// bounds and gets count 0. Tight bounds matter to medianCut: both end planes of an axis then hold
// pixels, so a cut between them leaves neither half empty.
void shrink(Box &box, const std::vector<Bin> &histogram)
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const quint64 c = histogram[(r << 10) | (g << 5) | b].count;
                if (!c)
                    continue;
                box.count += c;
                const int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
    if (box.count)
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = lo[k];
            box.hi[k] = hi[k];
        }
}

// Median cut over a 5-bit histogram; fine enough for GIF and fast on big pictures.
QList<QRgb> medianCut(const std::vector<Bin> &histogram, int colours)
{
    std::vector<Box> boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
    shrink(boxes[0], histogram);
    while (int(boxes.size()) < colours) {
        int best = -1, bestAxis = 0, bestRange = 0;
        for (int i = 0; i < int(boxes.size()); ++i)
            for (int k = 0; k < 3; ++k) {
                // The box with the longest side is split next, whatever its pixel count; on a tie
                // the first found stays.
                const int range = boxes[i].hi[k] - boxes[i].lo[k];
                if (range > bestRange) {
                    best = i;
                    bestAxis = k;
                    bestRange = range;
                }
            }
        if (best < 0)
            break; // every box holds one bin
        Box box = boxes[best];
        std::vector<quint64> slice(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slice[v[bestAxis]] += histogram[(r << 10) | (g << 5) | b].count;
                }
        quint64 running = 0;
        int cut = box.lo[bestAxis];
        // Finds the plane where the running count reaches half. With 3, 1 and 4 pixels at 10, 11
        // and 12, the sum at 11 is 4 of 8, so the cut is 11. The loop stops short of the upper
        // bound, which leaves the high half at least one plane.
        for (int v = box.lo[bestAxis]; v < box.hi[bestAxis]; ++v) {
            running += slice[v];
            cut = v;
            if (running * 2 >= box.count)
                break;
        }
        Box low = box, high = box;
        low.hi[bestAxis] = cut;
        high.lo[bestAxis] = cut + 1;
        shrink(low, histogram);
        shrink(high, histogram);
        boxes[best] = low;
        boxes.push_back(high);
    }
    QList<QRgb> palette;
    for (const Box &box : boxes) {
        Bin sum;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const Bin &bin = histogram[(r << 10) | (g << 5) | b];
                    sum.count += bin.count;
                    sum.red += bin.red;
                    sum.green += bin.green;
                    sum.blue += bin.blue;
                }
        if (sum.count)
            palette.append(qRgb(int(sum.red / sum.count), int(sum.green / sum.count), int(sum.blue / sum.count)));
    }
    return palette;
}

// Squared distance weighted 3, 4 and 2 for red, green and blue, so a green error counts most. The
// largest sum, 9 * 255 * 255, fits an int. The first of equal entries wins.
int nearest(const QList<QRgb> &palette, int r, int g, int b)
{
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
        const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

void check(int rc, GifFileType *gif)
{
    if (rc != GIF_OK) {
        const char *text = GifErrorString(gif->Error);
        throw StateError(QStringLiteral("GIF 编码失败: ") + QString::fromLatin1(text ? text : "?"));
    }
}

// Closes the encoder when an exception leaves gif() early; the error is dropped, as a destructor
// must not throw.
struct GifCloser
{
    GifFileType *gif = nullptr;
    ~GifCloser()
    {
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
};

void putFrame(GifFileType *gif, const QImage &image, int delayMs)
{
    const QuantizedImage q = quantizeTo256(image);
    // A GIF colour table holds a power of two: 5 colours need 3 bits, so the table gets 8 entries
    // and the last three stay black.
    int bits = 1;
    while ((1 << bits) < q.palette.size())
        ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (int i = 0; i < q.palette.size(); ++i)
        colours[i] = {GifByteType(qRed(q.palette[i])), GifByteType(qGreen(q.palette[i])),
                      GifByteType(qBlue(q.palette[i]))};
    ColorMapObject *map = GifMakeMapObject(1 << bits, colours.data());
    if (!map)
        throw StateError(QStringLiteral("GIF 编码失败"));
    // giflib copies the map into its image descriptor, so this one is freed here, also when a
    // check below throws.
    struct MapFree
    {
        ColorMapObject *m;
        ~MapFree() { GifFreeMapObject(m); }
    } mapFree{map};

    GraphicsControlBlock gcb{};
    // Clears the frame's area before the next one, so transparent pixels do not show the previous
    // picture.
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.UserInputFlag = false;
    // GIF counts delays in hundredths of a second: 95 ms becomes 9, and a negative delay 0.
    gcb.DelayTime = std::max(0, delayMs) / 10;
    gcb.TransparentColor = q.transparentIndex >= 0 ? q.transparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), gif);
    check(EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, map), gif);
    for (int y = 0; y < image.height(); ++y) {
        auto *row =
            reinterpret_cast<GifPixelType *>(const_cast<char *>(q.indices.constData()) + qsizetype(y) * image.width());
        check(EGifPutLine(gif, row, image.width()), gif);
    }
}

} // namespace

// Scans the picture once for exact colours and, if there are too many, again for the histogram; a
// last pass writes one index byte per pixel. Pixels with alpha below 128 share one transparent
// index, the rest become opaque.
QuantizedImage quantizeTo256(const QImage &image, int maxColours)
{
    const QImage source = RasterTransform::toCanonical(image);
    const int w = source.width(), h = source.height();
    const bool alpha = source.format() == QImage::Format_ARGB32;
    QuantizedImage result;
    result.indices.resize(qsizetype(w) * h);
    bool anyTransparent = false;

    // Few colours (icons, drawings) keep their exact values.
    QHash<QRgb, int> exact;
    bool fits = true;
    for (int y = 0; y < h && fits; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (alpha && qAlpha(in[x]) < 128) {
                anyTransparent = true;
                continue;
            }
            const QRgb c = in[x] | 0xFF000000u;
            if (!exact.contains(c)) {
                // With maxColours 256, the 256th distinct colour ends the exact attempt: 255
                // colours plus the transparent entry still fit a byte index.
                if (exact.size() >= maxColours - 1) { // one slot stays free for transparency
                    fits = false;
                    break;
                }
                exact.insert(c, int(exact.size()));
            }
        }
    }

    std::vector<int> lut;
    if (fits) {
        result.palette.resize(exact.size());
        for (auto it = exact.cbegin(); it != exact.cend(); ++it)
            result.palette[it.value()] = it.key();
    } else {
        // The first scan may have stopped before a transparent pixel, so the flag is found anew
        // over the whole picture.
        anyTransparent = false;
        std::vector<Bin> histogram(bins);
        for (int y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (alpha && qAlpha(in[x]) < 128) {
                    anyTransparent = true;
                    continue;
                }
                Bin &bin = histogram[binOf(in[x])];
                ++bin.count;
                bin.red += qRed(in[x]);
                bin.green += qGreen(in[x]);
                bin.blue += qBlue(in[x]);
            }
        }
        result.palette = medianCut(histogram, anyTransparent ? maxColours - 1 : maxColours);
        // One palette search per occupied bin instead of one per pixel. The | 4 takes the bin's
        // middle: 5 gives 5 << 3 | 4 = 44, within 40 to 47.
        lut.assign(bins, 0);
        for (int i = 0; i < bins; ++i)
            if (histogram[i].count)
                lut[i] = nearest(result.palette, ((i >> 10) << 3) | 4, (((i >> 5) & 31) << 3) | 4, ((i & 31) << 3) | 4);
    }
    if (result.palette.isEmpty())
        result.palette.append(qRgb(0, 0, 0));
    // Appended last, so the colour indices already assigned stay valid.
    if (anyTransparent) {
        result.transparentIndex = int(result.palette.size());
        result.palette.append(qRgb(0, 0, 0));
    }

    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<uchar *>(result.indices.data()) + qsizetype(y) * w;
        for (int x = 0; x < w; ++x) {
            if (alpha && qAlpha(in[x]) < 128)
                out[x] = uchar(result.transparentIndex);
            else if (fits)
                out[x] = uchar(exact.value(in[x] | 0xFF000000u));
            else
                out[x] = uchar(lut[binOf(in[x])]);
        }
    }
    return result;
}

QByteArray RasterEncoder::gif(const QImage &image)
{
    return gif(QList<RasterFrame>{{image, 0}}, 0);
}

QByteArray RasterEncoder::gif(const QList<RasterFrame> &frames, int loopCount)
{
    if (frames.isEmpty() || frames.first().image.isNull())
        throw StateError(QStringLiteral("没有可编码的图像"));
    // The canvas takes the largest width and the largest height, which may come from different
    // frames; frames sit at its top-left corner.
    int width = 0, height = 0;
    for (const RasterFrame &frame : frames) {
        width = std::max(width, frame.image.width());
        height = std::max(height, frame.image.height());
    }
    if (width > 65535 || height > 65535)
        throw StateError(QStringLiteral("GIF 图像尺寸过大"));
    QByteArray bytes;
    int error = 0;
    // `bytes` is declared before the closer and so outlives it, as closing may still write through
    // the callback.
    GifCloser closer{EGifOpen(&bytes, gifWrite, &error)};
    if (!closer.gif)
        throw StateError(QStringLiteral("GIF 编码失败"));
    EGifSetGifVersion(closer.gif, true);
    check(EGifPutScreenDesc(closer.gif, width, height, 8, 0, nullptr), closer.gif);
    if (frames.size() > 1 && loopCount != 0) {
        // NETSCAPE2.0: 0 repeats forever, as Qt's -1 means.
        const int loops = loopCount < 0 ? 0 : loopCount;
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The loop count is stored low byte first: 300 becomes 44, 1.
        const GifByteType sub[] = {1, GifByteType(loops & 0xFF), GifByteType((loops >> 8) & 0xFF)};
        check(EGifPutExtensionLeader(closer.gif, APPLICATION_EXT_FUNC_CODE), closer.gif);
        check(EGifPutExtensionBlock(closer.gif, sizeof app, app), closer.gif);
        check(EGifPutExtensionBlock(closer.gif, sizeof sub, sub), closer.gif);
        check(EGifPutExtensionTrailer(closer.gif), closer.gif);
    }
    for (const RasterFrame &frame : frames)
        putFrame(closer.gif, frame.image, frames.size() > 1 ? frame.delayMs : 0);
    // Taken from the closer first, so the final close reports its error and cannot happen twice.
    GifFileType *gif = closer.gif;
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw StateError(QStringLiteral("GIF 编码失败"));
    return bytes;
}
