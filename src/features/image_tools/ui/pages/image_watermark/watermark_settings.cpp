/*
 * Turns what the user entered into values the watermark service takes. Opacity and colour are
 * packed into one number, font sizes and margins become ints, and watermarkRequest gathers them
 * with the paths into a request for either a text or a picture mark. Apart from that, the code
 * computes mark rectangles in any area, and checks whether a text can be drawn with the font's
 * glyphs, warning the user if not.
 */
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/raster/bitmap_font.h"
#include "core/state/providers.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/domain/models/watermark_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WatermarkValues {

namespace {

// Maps 0.0 to 1.0 onto 0 to 255: 0.5 gives 127.5 and rounds to 128. Fractions a little outside the
// range are clamped, so a channel cannot spill into its neighbour when argbFor shifts it.
int channel(double fraction)
{
    return std::clamp(int(std::round(fraction * 255.0)), 0, 255); // std::round: halves away from zero
}

} // namespace

// Packs alpha, red, green and blue from the highest byte down. Alpha comes from the opacity alone
// and the colour's own alpha is ignored: pure red at 0.5 gives 0x80FF0000.
quint32 argbFor(const QColor &color, double opacity)
{
    const QColor rgb = color.toRgb();
    return (quint32(channel(opacity)) << 24) | (quint32(channel(rgb.redF())) << 16)
           | (quint32(channel(rgb.greenF())) << 8) | quint32(channel(rgb.blueF()));
}

int wholeFontSize(double fontSize)
{
    if (!std::isfinite(fontSize))
        return 0;
    // Cuts the fraction towards zero, so 24.9 becomes 24. The clamp comes before the cast because
    // converting a double outside the int range is undefined behaviour; infinities and NaN have
    // already become 0.
    return int(std::clamp(std::trunc(fontSize), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Empty text, non-numbers and values too large for 64 bits fall back to 20. Negative margins are
// kept: "-5" gives -5. "3000000000" parses but is clamped to 2147483647.
int marginFromText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return 20;
    // The service measures in int pixels; anything larger is past every picture anyway.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString unsupportedCharacters(const QString &text, double fontSize)
{
    // The glyphs are looked up in the font of the size that would be drawn, so the size is made
    // whole in the same way as in watermarkRequest.
    const BitmapFont &font = BitmapFont::sans(ImageWatermarkService::fontPixelSize(wholeFontSize(fontSize)));
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text[i]);
        char32_t code = text[i].unicode();
        // A character beyond the 16-bit range takes two QChars; they are joined and looked up as
        // one code, and the extra step of i skips the second half. An unpaired surrogate is looked
        // up by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character += text[i + 1];
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Whitespace counts as drawable even without a glyph, so spaces and line breaks are not
        // reported.
        const bool drawable = QChar::isSpace(code) || font.hasGlyph(code);
        if (!drawable && !missing.contains(character))
            missing += character;
    }
    return missing;
}

QPointF positionToAlignment(const QString &key)
{
    const WatermarkPositionSpec spec = WatermarkLayout::specFor(WatermarkLayout::parseKey(key));
    return {double(spec.horizontalAnchor), double(spec.verticalAnchor)};
}

QRectF markRect(const QRectF &area, const QSizeF &mark, const QString &key, double marginX, double marginY)
{
    const QRectF inner = area.adjusted(marginX, marginY, -marginX, -marginY);
    const QPointF align = positionToAlignment(key);
    // Maps an anchor of -1, 0 or 1 to the share 0, 0.5 or 1 of the free room. With an area 400
    // wide, margins of 20 and a mark of 100, the inner width is 360; anchor 1 gives 20 + 260 =
    // 280, which leaves 20 on the right.
    const double x = inner.left() + (inner.width() - mark.width()) * (align.x() + 1) / 2;
    const double y = inner.top() + (inner.height() - mark.height()) * (align.y() + 1) / 2;
    return {QPointF(x, y), mark};
}

std::optional<QString> outputPathFor(const QString &inputPath, const WatermarkSettings &settings)
{
    // Without both the custom mode and a directory there is no path to state, and the request
    // carries an empty optional.
    if (settings.outputMode != QLatin1String("custom") || settings.outputDir.isEmpty())
        return std::nullopt;
    return LiteOutputFileTarget::fromInput(inputPath, settings.outputDir, settings.suffix).expectedPath();
}

ImageWatermarkRequest watermarkRequest(const QString &inputPath, const std::optional<QString> &outputPath,
                                       const WatermarkSettings &settings)
{
    ImageWatermarkRequest request{.inputPath = inputPath,
                                  .outputPath = outputPath,
                                  .suffix = settings.suffix,
                                  .position = WatermarkLayout::parseKey(settings.position),
                                  .marginX = settings.marginX,
                                  .marginY = settings.marginY};
    // Fills in the fields of one mode; those of the other keep their defaults. Opacity travels as
    // its own field for a picture, but inside the alpha of argb for text.
    if (settings.isImageMode()) {
        request.watermarkPath = settings.watermarkImage.value_or(QString());
        request.scale = settings.scale;
        request.opacity = settings.opacity;
    } else {
        request.text = settings.text;
        request.argb = argbFor(settings.textColor, settings.opacity);
        request.fontSize = wholeFontSize(settings.fontSize);
        request.shadow = settings.shadow;
    }
    return request;
}

} // namespace WatermarkValues

// Picture marks and texts without missing glyphs pass silently. Otherwise the user is shown the
// characters concerned, listed once apiece, and false tells the caller that the text cannot be
// drawn in full.
bool watermarkTextDrawable(ProviderContainer &container, const WatermarkSettings &settings)
{
    if (settings.isImageMode())
        return true;
    const QString missing = WatermarkValues::unsupportedCharacters(settings.text, settings.fontSize);
    if (missing.isEmpty())
        return true;
    container.notifier(appFeedbackProvider)
        .warning(i18n::tr(&container, QStringLiteral("image_tools.watermark.unsupported_chars"),
                          QStringLiteral("水印文字包含无法绘制的字符: {chars}"), {{QStringLiteral("chars"), missing}}));
    return false;
}
