/*
 * Loads bitmap fonts from text resources and blends their glyphs into 32-bit images. load() fills
 * a glyph table keyed by UTF-16 unit; find() looks there first and then, in fonts that allow it,
 * in FallbackGlyphs. Measuring and drawing both go through find() but differ on a missing
 * character: measuring reserves room for it, drawing skips it without moving the pen. The built-in
 * fonts are loaded on first use and kept until the program ends.
 */
#include "core/raster/bitmap_font.h"

#include "base/errors.h"
#include "core/raster/fallback_glyphs.h"

#include <QtCore/QFile>
#include <QtCore/QList>

#include <algorithm>

namespace {

// Accepts lowercase digits only; load() treats the -1 given for anything else as a damaged font.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

const BitmapFont &BitmapFont::sans(int pixelSize)
{
    // The first call loads all three sizes, whichever is asked for, so one missing resource makes
    // every size throw. A static whose load threw is tried again on the next call.
    static const BitmapFont s14 = load(QStringLiteral(":/raster_fonts/sans_14.txt"), true);
    static const BitmapFont s24 = load(QStringLiteral(":/raster_fonts/sans_24.txt"), true);
    static const BitmapFont s48 = load(QStringLiteral(":/raster_fonts/sans_48.txt"), true);
    switch (pixelSize) {
    case 14:
        return s14;
    case 24:
        return s24;
    case 48:
        return s48;
    default:
        throw ArgumentError(QStringLiteral("没有 %1 像素的内置字体").arg(pixelSize));
    }
}

const BitmapFont &BitmapFont::label14()
{
    // Loaded without the fallback, so a character outside its table has no glyph.
    static const BitmapFont font = load(QStringLiteral(":/raster_fonts/label_14.txt"), false);
    return font;
}

// Reads a line-based format split at single spaces. A "glyph" line gives a hexadecimal code and
// five decimal numbers, and is followed by one line of hex digits per pixel row. Lines that match
// no known form are skipped.
BitmapFont BitmapFont::load(const QString &resource, bool withFallback)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("内置字体缺失: ") + resource);
    const QList<QByteArray> lines = file.readAll().split('\n');
    BitmapFont font;
    font.m_withFallback = withFallback;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (f[0] == "size" && f.size() == 2) {
            font.m_pixelSize = f[1].toInt();
        } else if (f[0] == "line" && f.size() == 2) {
            font.m_lineHeight = f[1].toInt();
        } else if (f[0] == "glyph" && f.size() == 7) {
            const uint code = f[1].toUInt(nullptr, 16);
            BitmapGlyph g{f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt(), {}};
            // Makes sure all rows exist before they are read. A glyph on line index 10 with height
            // 3 uses 11 to 13, so at least 14 lines are needed. Codes above 0xFFFF would not fit
            // the table's key.
            if (code > 0xFFFF || g.width < 0 || g.height < 0 || i + g.height >= lines.size())
                throw StateError(QStringLiteral("内置字体损坏: ") + resource);
            g.coverage.reserve(size_t(g.width) * size_t(g.height));
            for (int row = 0; row < g.height; ++row) {
                // Moves the outer loop's index too, so pixel rows are not parsed as keywords
                // afterwards.
                const QByteArray &bits = lines[++i];
                if (bits.size() != g.width)
                    throw StateError(QStringLiteral("内置字体损坏: ") + resource);
                for (char c : bits) {
                    const int v = hexValue(c);
                    if (v < 0)
                        throw StateError(QStringLiteral("内置字体损坏: ") + resource);
                    // Spreads 0..15 evenly over 0..255: 8 becomes 136 and f becomes 255.
                    g.coverage.push_back(quint8(v * 17));
                }
            }
            font.m_glyphs.insert(char16_t(code), std::move(g));
        }
    }
    if (font.m_pixelSize <= 0 || font.m_lineHeight <= 0 || font.m_glyphs.isEmpty())
        throw StateError(QStringLiteral("内置字体损坏: ") + resource);
    return font;
}

// The result points into this font's table or comes from the fallback; the caller does not own it.
// Null means that there is no glyph.
const BitmapGlyph *BitmapFont::find(char32_t code) const
{
    if (code <= 0xFFFF) {
        const auto it = m_glyphs.constFind(char16_t(code));
        if (it != m_glyphs.cend())
            return &*it;
    }
    // Control characters and lone surrogates are not looked up in the fallback.
    if (!m_withFallback || code < 0x20 || QChar::isSurrogate(code))
        return nullptr;
    return FallbackGlyphs::instance().glyph(code, m_pixelSize);
}

int BitmapFont::advance(char32_t code) const
{
    const BitmapGlyph *glyph = find(code);
    // A missing character takes a square of the font's size.
    return glyph ? glyph->advance : m_pixelSize;
}

namespace {

// Calls f(code point, UTF-16 code units) for each character; a lone
// surrogate stands for itself.
template <typename F>
void forEachCharacter(const QString &text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text counts as a lone one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(text[i], text[i + 1]), 2);
            ++i;
        } else {
            f(char32_t(text[i].unicode()), 1);
        }
    }
}

} // namespace

int BitmapFont::measure(const QString &text) const
{
    int width = 0;
    forEachCharacter(text, [&](char32_t code, int units) {
        const BitmapGlyph *glyph = find(code);
        // A missing character is counted by UTF-16 unit: one outside the 16-bit range takes 2 x 14
        // = 28 pixels in the 14-pixel font.
        width += glyph ? glyph->advance : m_pixelSize * units;
    });
    return width;
}

void BitmapFont::draw(QImage &image, int x, int y, const QString &text, QRgb argb) const
{
    const QImage::Format format = image.format();
    // drawGlyph() reads each image row as QRgb values, so other pixel layouts are refused before
    // anything is drawn.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        throw ArgumentError(QStringLiteral("不支持的像素格式"));
    if (qAlpha(argb) == 0)
        return;
    int penX = x, penY = y;
    forEachCharacter(text, [&](char32_t code, int) {
        if (code == U'\n') {
            penX = x;
            penY += m_lineHeight;
            return;
        }
        const BitmapGlyph *glyph = find(code);
        if (!glyph)
            return; // missing characters draw nothing, and take no room when drawn
        drawGlyph(image, penX, penY, *glyph, argb);
        penX += glyph->advance;
    });
}

void BitmapFont::drawGlyph(QImage &image, int x, int y, const BitmapGlyph &glyph, QRgb argb) const
{
    const int left = x + glyph.left, top = y + glyph.top;
    // Clips the glyph to the image. With left = -3 and a width of 10, columns 0 to 6 are drawn,
    // starting from coverage column 3. A glyph fully outside leaves an empty range.
    const int x0 = std::max(0, left), x1 = std::min(image.width(), left + glyph.width);
    const int y0 = std::max(0, top), y1 = std::min(image.height(), top + glyph.height);
    const int sr = qRed(argb), sg = qGreen(argb), sb = qBlue(argb), alpha = qAlpha(argb);
    const QImage::Format format = image.format();
    for (int py = y0; py < y1; ++py) {
        // The non-const scanLine() first detaches an image that shares its pixels, so other copies
        // keep theirs.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(py));
        const quint8 *cov = glyph.coverage.data() + size_t(py - top) * size_t(glyph.width);
        for (int px = x0; px < x1; ++px) {
            // Adding 127 rounds to the nearest value: coverage 136 with alpha 128 gives 17535 /
            // 255 = 68.
            const int a = (cov[px - left] * alpha + 127) / 255; // source alpha 0..255
            if (a == 0)
                continue;
            const QRgb d = row[px];
            const int inv = 255 - a;
            if (format == QImage::Format_RGB32) {
                // The destination counts as opaque, and qRgb() writes alpha 255.
                row[px] = qRgb((sr * a + qRed(d) * inv + 127) / 255, (sg * a + qGreen(d) * inv + 127) / 255,
                               (sb * a + qBlue(d) * inv + 127) / 255);
            } else if (format == QImage::Format_ARGB32_Premultiplied) {
                // The destination colour already contains its alpha, so it is scaled by inv alone,
                // while the source is multiplied by a here. Over a fully transparent pixel, red
                // 255 with a = 128 stores red 128 and alpha 128.
                row[px] = qRgba((sr * a + qRed(d) * inv + 127) / 255, (sg * a + qGreen(d) * inv + 127) / 255,
                                (sb * a + qBlue(d) * inv + 127) / 255, a + (qAlpha(d) * inv + 127) / 255);
            } else {
                // Straight alpha: weigh the destination by its own coverage.
                const int da = qAlpha(d) * inv; // 0..65025
                // With a = 128 over an opaque pixel, da is 255 x 127 = 32385 and outA is 32640 +
                // 32385 = 65025, which becomes alpha 255 again below.
                const int outA = a * 255 + da;  // alpha x 255
                if (outA == 0)
                    continue;
                // Dividing by outA keeps the colour unmultiplied: over a fully transparent pixel
                // da is 0 and the result is exactly s. The sums stay below 17 million, so int is
                // wide enough.
                const auto mix = [&](int s, int dc) { return (s * a * 255 + dc * da + outA / 2) / outA; };
                row[px] = qRgba(mix(sr, qRed(d)), mix(sg, qGreen(d)), mix(sb, qBlue(d)), (outA + 127) / 255);
            }
        }
    }
}
