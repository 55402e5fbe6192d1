#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

// Built-in bitmap fonts, compiled in from the tables in fonts/: one sans face
// at 14, 24 and 48 pixels (watermarks) and a 14-pixel label face (barcode
// captions). Loaded on first use; thread-safe after that.
class BitmapFont final
{
public:
    // pixelSize 14, 24 or 48; throws ArgumentError for any other size.
    static const BitmapFont &sans(int pixelSize);
    static const BitmapFont &label14();

    int pixelSize() const { return m_pixelSize; }
    int lineHeight() const { return m_lineHeight; }
    bool hasGlyph(QChar c) const { return m_glyphs.contains(c.unicode()); }
    // A missing character measures as the pixel size.
    int advance(QChar c) const;
    // Sum of the advances of the UTF-16 code units, as one line.
    int measure(const QString &text) const;

    // Draws text with its line's top-left corner at (x, y): coverage tinted by
    // the colour and blended over the picture by the colour's alpha. Line
    // breaks start a new line; missing characters draw nothing. Pixels outside
    // the picture are cut off. RGB32, ARGB32 or ARGB32_Premultiplied only.
    void draw(QImage &image, int x, int y, const QString &text, QRgb argb) const;

private:
    struct Glyph
    {
        int advance = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<quint8> coverage; // 0..255, row-major
    };

    BitmapFont() = default;
    static BitmapFont load(const QString &resource);
    void drawGlyph(QImage &image, int x, int y, const Glyph &glyph, QRgb argb) const;

    int m_pixelSize = 0;
    int m_lineHeight = 0;
    QHash<char16_t, Glyph> m_glyphs;
};
