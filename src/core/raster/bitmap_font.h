#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

// One glyph's coverage box: `left` and `top` from the pen's line top-left.
struct BitmapGlyph
{
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<quint8> coverage; // 0..255, row-major
};

// Built-in bitmap fonts, compiled in from the tables in fonts/: one sans face
// at 14, 24 and 48 pixels (watermarks) and a 14-pixel label face (barcode
// captions). The sans faces draw the characters their tables lack from the
// system's CJK face at the same pixel size (FallbackGlyphs). Loaded on first
// use; thread-safe after that.
class BitmapFont final
{
public:
    // pixelSize 14, 24 or 48; throws ArgumentError for any other size.
    static const BitmapFont &sans(int pixelSize);
    static const BitmapFont &label14();

    int pixelSize() const { return m_pixelSize; }
    int lineHeight() const { return m_lineHeight; }
    bool hasGlyph(char32_t code) const { return find(code) != nullptr; }
    bool hasGlyph(QChar c) const { return hasGlyph(char32_t(c.unicode())); }
    // A missing character measures as the pixel size.
    int advance(char32_t code) const;
    int advance(QChar c) const { return advance(char32_t(c.unicode())); }
    // Sum of the advances of the characters, as one line; a missing one
    // counts the pixel size for each of its UTF-16 code units.
    int measure(const QString &text) const;

    // Draws text with its line's top-left corner at (x, y): coverage tinted by
    // the colour and blended over the picture by the colour's alpha. Line
    // breaks start a new line; missing characters draw nothing. Pixels outside
    // the picture are cut off. RGB32, ARGB32 or ARGB32_Premultiplied only.
    void draw(QImage &image, int x, int y, const QString &text, QRgb argb) const;

private:
    BitmapFont() = default;
    static BitmapFont load(const QString &resource, bool withFallback);
    const BitmapGlyph *find(char32_t code) const;
    void drawGlyph(QImage &image, int x, int y, const BitmapGlyph &glyph, QRgb argb) const;

    int m_pixelSize = 0;
    int m_lineHeight = 0;
    bool m_withFallback = false;
    QHash<char16_t, BitmapGlyph> m_glyphs;
};
