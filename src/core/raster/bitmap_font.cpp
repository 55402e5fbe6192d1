#include "core/raster/bitmap_font.h"

#include "core/utils/errors.h"

#include <QtCore/QFile>
#include <QtCore/QList>

#include <algorithm>

namespace {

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
    static const BitmapFont s14 = load(QStringLiteral(":/raster_fonts/sans_14.txt"));
    static const BitmapFont s24 = load(QStringLiteral(":/raster_fonts/sans_24.txt"));
    static const BitmapFont s48 = load(QStringLiteral(":/raster_fonts/sans_48.txt"));
    switch (pixelSize) {
    case 14: return s14;
    case 24: return s24;
    case 48: return s48;
    default: throw ArgumentError(QStringLiteral("没有 %1 像素的内置字体").arg(pixelSize));
    }
}

const BitmapFont &BitmapFont::label14()
{
    static const BitmapFont font = load(QStringLiteral(":/raster_fonts/label_14.txt"));
    return font;
}

BitmapFont BitmapFont::load(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("内置字体缺失: ") + resource);
    const QList<QByteArray> lines = file.readAll().split('\n');
    BitmapFont font;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (f[0] == "size" && f.size() == 2) {
            font.m_pixelSize = f[1].toInt();
        } else if (f[0] == "line" && f.size() == 2) {
            font.m_lineHeight = f[1].toInt();
        } else if (f[0] == "glyph" && f.size() == 7) {
            const uint code = f[1].toUInt(nullptr, 16);
            Glyph g{f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt(), {}};
            if (code > 0xFFFF || g.width < 0 || g.height < 0 || i + g.height >= lines.size())
                throw StateError(QStringLiteral("内置字体损坏: ") + resource);
            g.coverage.reserve(size_t(g.width) * size_t(g.height));
            for (int row = 0; row < g.height; ++row) {
                const QByteArray &bits = lines[++i];
                if (bits.size() != g.width)
                    throw StateError(QStringLiteral("内置字体损坏: ") + resource);
                for (char c : bits) {
                    const int v = hexValue(c);
                    if (v < 0)
                        throw StateError(QStringLiteral("内置字体损坏: ") + resource);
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

int BitmapFont::advance(QChar c) const
{
    const auto it = m_glyphs.constFind(c.unicode());
    return it == m_glyphs.cend() ? m_pixelSize : it->advance;
}

int BitmapFont::measure(const QString &text) const
{
    int width = 0;
    for (QChar c : text)
        width += advance(c);
    return width;
}

void BitmapFont::draw(QImage &image, int x, int y, const QString &text, QRgb argb) const
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        throw ArgumentError(QStringLiteral("不支持的像素格式"));
    if (qAlpha(argb) == 0)
        return;
    int penX = x, penY = y;
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            penX = x;
            penY += m_lineHeight;
            continue;
        }
        const auto it = m_glyphs.constFind(c.unicode());
        if (it == m_glyphs.cend())
            continue; // missing characters draw nothing, and take no room when drawn
        drawGlyph(image, penX, penY, *it, argb);
        penX += it->advance;
    }
}

void BitmapFont::drawGlyph(QImage &image, int x, int y, const Glyph &glyph, QRgb argb) const
{
    const int left = x + glyph.left, top = y + glyph.top;
    const int x0 = std::max(0, left), x1 = std::min(image.width(), left + glyph.width);
    const int y0 = std::max(0, top), y1 = std::min(image.height(), top + glyph.height);
    const int sr = qRed(argb), sg = qGreen(argb), sb = qBlue(argb), alpha = qAlpha(argb);
    const QImage::Format format = image.format();
    for (int py = y0; py < y1; ++py) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(py));
        const quint8 *cov = glyph.coverage.data() + size_t(py - top) * size_t(glyph.width);
        for (int px = x0; px < x1; ++px) {
            const int a = (cov[px - left] * alpha + 127) / 255; // source alpha 0..255
            if (a == 0)
                continue;
            const QRgb d = row[px];
            const int inv = 255 - a;
            if (format == QImage::Format_RGB32) {
                row[px] = qRgb((sr * a + qRed(d) * inv + 127) / 255, (sg * a + qGreen(d) * inv + 127) / 255,
                               (sb * a + qBlue(d) * inv + 127) / 255);
            } else if (format == QImage::Format_ARGB32_Premultiplied) {
                row[px] = qRgba((sr * a + qRed(d) * inv + 127) / 255, (sg * a + qGreen(d) * inv + 127) / 255,
                                (sb * a + qBlue(d) * inv + 127) / 255, a + (qAlpha(d) * inv + 127) / 255);
            } else {
                // Straight alpha: weigh the destination by its own coverage.
                const int da = qAlpha(d) * inv; // 0..65025
                const int outA = a * 255 + da;  // alpha x 255
                if (outA == 0)
                    continue;
                const auto mix = [&](int s, int dc) { return (s * a * 255 + dc * da + outA / 2) / outA; };
                row[px] = qRgba(mix(sr, qRed(d)), mix(sg, qGreen(d)), mix(sb, qBlue(d)), (outA + 127) / 255);
            }
        }
    }
}
