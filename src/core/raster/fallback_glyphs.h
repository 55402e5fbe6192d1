#pragma once

#include "core/raster/bitmap_font.h"

#include <memory>

// Glyphs for the characters that the built-in tables lack, from the system's
// CJK face (Noto Sans CJK SC found through fontconfig, rendered by FreeType)
// at a face's pixel size, with the tables' metrics: ideographs fill the cell,
// baseline 0.88 of the size below the line's top, 16 coverage levels.
// Thread-safe; a glyph once rendered stays for the process.
class FallbackGlyphs final
{
public:
    // The process's face; without a CJK font installed it has no glyphs.
    static FallbackGlyphs &instance();

    ~FallbackGlyphs();
    FallbackGlyphs(const FallbackGlyphs &) = delete;
    FallbackGlyphs &operator=(const FallbackGlyphs &) = delete;

    bool available() const;
    // Null when the face lacks the character.
    const BitmapGlyph *glyph(char32_t code, int pixelSize);

private:
    FallbackGlyphs();
    struct Face;
    std::unique_ptr<Face> m_face;
};
