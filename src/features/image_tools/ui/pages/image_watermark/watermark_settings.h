#pragma once

#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// Every value of a watermark page, kept as the page's plain values and codes;
// a run copies it once and turns it into the service's types.
struct WatermarkSettings
{
    QString type = QStringLiteral("text"); // "text" or "image"
    QString text;
    double fontSize = 24;
    QColor textColor = QColor(0xFF, 0xFF, 0xFF);
    double opacity = 0.7;
    QString position = QStringLiteral("bottom_right");
    int marginX = 20;
    int marginY = 20;
    bool shadow = true;
    std::optional<QString> watermarkImage;
    double scale = 0.2;
    QString outputMode = QStringLiteral("same"); // "same" or "custom"
    QString outputDir;
    QString suffix = QStringLiteral("_watermarked");

    bool isImageMode() const { return type == QLatin1String("image"); }
    bool operator==(const WatermarkSettings &) const = default;
};

class ProviderContainer;

// True when a run may write the settings' mark. The written text draws with
// built-in faces; a character they lack would leave a gap, so a text with
// such characters is warned about (naming them) and nothing is written rather
// than a mark that is not there.
bool watermarkTextDrawable(ProviderContainer &container, const WatermarkSettings &settings);

// The conversions from the page's values to what the watermark service takes.
namespace WatermarkValues {

// 0xAARRGGBB: alpha from the opacity, the colour's own alpha replaced; each
// channel times 255, halves away from zero, clamped to 0..255.
quint32 argbFor(const QColor &color, double opacity);
// The fraction dropped (30.6 gives 30).
int wholeFontSize(double fontSize);
// A margin field's text: empty or not a 64-bit number gives 20.
int marginFromText(const QString &text);
// The characters of the text (blanks aside) that the service's face for that
// size cannot draw, each once, in order; empty when every one can be drawn.
QString unsupportedCharacters(const QString &text, double fontSize);

// The anchors of a position key (-1 start, 0 centre, 1 end), as the service
// places a mark: the preview and the file share one table.
QPointF positionToAlignment(const QString &key);
// Where a mark of that size goes in the area: inset by the margins on both
// sides, then aligned by the key's anchors.
QRectF markRect(const QRectF &area, const QSizeF &mark, const QString &key, double marginX, double marginY);

// In "custom" mode with a folder: the folder, the input's base name, the
// suffix and the input's own extension; otherwise none (beside the input).
std::optional<QString> outputPathFor(const QString &inputPath, const WatermarkSettings &settings);
// What the service is asked for the settings' type, with the values converted.
ImageWatermarkRequest watermarkRequest(const QString &inputPath, const std::optional<QString> &outputPath,
                                       const WatermarkSettings &settings);

} // namespace WatermarkValues
