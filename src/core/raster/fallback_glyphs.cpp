/*
 * Finds one installed Chinese font through fontconfig, then renders and caches its glyphs with
 * FreeType. The shared instance picks the font once, in its constructor; if that fails, lookups
 * return null. A lookup takes the face's lock, searches the cache by size and character, and
 * renders on a miss. The lock covers rendering too, because the FreeType face holds one current
 * size and one glyph slot that two threads must not change together.
 */
#include "core/raster/fallback_glyphs.h"

#include <QtCore/QHash>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct FontFile
{
    std::string path;
    int index = 0;
};

// The installed CJK sans face, or none. fontconfig answers every query with
// some font, so the match must really hold Chinese.
std::optional<FontFile> findCjkFace()
{
    if (!FcInit())
        return std::nullopt;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("Noto Sans CJK SC"));
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>("zh-cn"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FontFile> found;
    FcChar8 *file = nullptr;
    FcCharSet *charset = nullptr;
    FcBool scalable = FcFalse;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch
        && FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable
        && FcCharSetHasChar(charset, 0x7248) && FcCharSetHasChar(charset, 0x6743)) { // 版权
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // Copies the path, because `file` points into `match`, which is destroyed just below.
        found = FontFile{reinterpret_cast<const char *>(file), index};
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace

struct FallbackGlyphs::Face
{
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Null entries remember characters the face lacks.
    QHash<quint64, std::shared_ptr<const BitmapGlyph>> glyphs;

    ~Face()
    {
        // The face goes before the library that made it; either may be null when construction
        // stopped halfway.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    std::shared_ptr<const BitmapGlyph> render(char32_t code, int pixelSize)
    {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        // Index 0 is the font's missing-glyph box, which must not be drawn as if it were the
        // character.
        if (index == 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0
            || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap &bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
            return nullptr;
        auto glyph = std::make_shared<BitmapGlyph>();
        // FreeType advances are in 1/64 pixel: 1536 becomes 24.
        glyph->advance = int(std::lround(double(slot->advance.x) / 64.0));
        glyph->left = slot->bitmap_left;
        // bitmap_top counts up from the baseline, while `top` counts down from the line's top: at
        // 24 pixels the baseline is at 21, so a bitmap_top of 20 gives 1.
        glyph->top = int(std::lround(pixelSize * 0.88)) - slot->bitmap_top;
        glyph->width = int(bitmap.width);
        glyph->height = int(bitmap.rows);
        glyph->coverage.reserve(size_t(glyph->width) * size_t(glyph->height));
        for (int y = 0; y < glyph->height; ++y) {
            const unsigned char *row = bitmap.buffer + qptrdiff(y) * bitmap.pitch;
            // Rounds to the nearest multiple of 17: 100 gives 108 / 17 = 6, stored as 102; 255
            // stays 255.
            for (int x = 0; x < glyph->width; ++x)
                glyph->coverage.push_back(quint8((row[x] + 8) / 17 * 17)); // the tables' 16 levels
        }
        return glyph;
    }
};

FallbackGlyphs &FallbackGlyphs::instance()
{
    static FallbackGlyphs glyphs;
    return glyphs;
}

FallbackGlyphs::FallbackGlyphs()
{
    const std::optional<FontFile> file = findCjkFace();
    if (!file)
        return;
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0)
        return;
    if (FT_New_Face(face->library, file->path.c_str(), FT_Long(file->index), &face->face) != 0)
        return;
    // Set last, so a failure above leaves m_face null and `face` frees what it had opened.
    m_face = std::move(face);
}

FallbackGlyphs::~FallbackGlyphs() = default;

bool FallbackGlyphs::available() const
{
    return m_face != nullptr;
}

const BitmapGlyph *FallbackGlyphs::glyph(char32_t code, int pixelSize)
{
    if (!m_face || pixelSize <= 0)
        return nullptr;
    const std::lock_guard lock(m_face->mutex);
    const quint64 key = (quint64(pixelSize) << 32) | quint64(code);
    auto it = m_face->glyphs.find(key);
    // A null result is stored too, so a failed character is not rendered again. The returned
    // pointer outlasts a rehash, since the hash moves the shared pointers and not the glyphs.
    if (it == m_face->glyphs.end())
        it = m_face->glyphs.insert(key, m_face->render(code, pixelSize));
    return it->get();
}
