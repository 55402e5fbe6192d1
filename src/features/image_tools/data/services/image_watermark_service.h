#pragma once

#include "features/image_tools/domain/models/watermark_layout.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class OutputFolder;

// One mark on one picture: a picture mark when watermarkPath is set,
// otherwise the text mark.
struct ImageWatermarkRequest
{
    QString inputPath;
    std::optional<QString> outputPath;
    QString suffix;
    WatermarkPosition position = WatermarkPosition::center;
    int marginX = 0;
    int marginY = 0;
    QString text;
    quint32 argb = 0xffffffff;
    int fontSize = 24;
    bool shadow = false;
    std::optional<QString> watermarkPath;
    double scale = 0.2;
    double opacity = 1.0;
    // A batch's own folder, which outputPath is in; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

// Puts a text or picture mark on one image and writes it as a new file.
// Pages reach it through imageWatermarkServiceProvider.
class ImageWatermarkService final
{
public:
    static ImageWatermarkService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<ImageWatermarkResult> addWatermark(ImageWatermarkRequest request) const;

    // The blocking work: thread-safe, never throws (a failure is a record).
    // argb is 0xAARRGGBB; the alpha is the opacity.
    static ImageWatermarkResult writeTextWatermark(const QString &inputPath, const QString &text, quint32 argb,
                                                   int fontSize, WatermarkPosition position, int marginX, int marginY,
                                                   bool shadow, const std::optional<QString> &outputPath,
                                                   const QString &suffix,
                                                   const std::shared_ptr<const OutputFolder> &outputFolder = {});
    // scale: the mark's width as a fraction of the main picture's width.
    static ImageWatermarkResult writeImageWatermark(const QString &inputPath, const QString &watermarkPath,
                                                    double scale, double opacity, WatermarkPosition position,
                                                    int marginX, int marginY, const std::optional<QString> &outputPath,
                                                    const QString &suffix,
                                                    const std::shared_ptr<const OutputFolder> &outputFolder = {});

    // The built-in font size (14, 24 or 48) for a requested size.
    static int fontPixelSize(int fontSize);
    // Black for bright text, white otherwise, with the text's alpha.
    static QRgb outlineColour(quint32 argb);
    // Shadow (optional), eight outline copies, then the text itself.
    static void drawTextMark(QImage &image, int x, int y, const QString &text, quint32 argb, int pixelSize,
                             bool shadow);
    // Scales every alpha by opacity (below 1 only); the colours stay.
    static QImage withOpacity(const QImage &mark, double opacity);
    static QList<QPoint> textTiles(QSize image, int textWidth, int pixelSize, int marginX, int marginY);
    // The text mark's box: its measured width (the pixel size per code unit
    // when that is 0) by the font's pixel size.
    static QSize textMarkSize(const QString &text, int fontSize);
    // The top-left corner of every copy of the text mark on a picture.
    static QList<QPoint> textMarkPlaces(QSize image, const QString &text, int fontSize, WatermarkPosition position,
                                        int marginX, int marginY);
    // The text mark alone on a transparent layer, its box at `origin`: what
    // writeTextWatermark draws, for a preview to lay over the picture.
    static QImage textMarkLayer(const QString &text, quint32 argb, int fontSize, bool shadow, QPoint *origin);
    // A picture mark's size on a main picture: scale x its width, the height
    // in the mark's proportions. Throws ArgumentError for an unusable scale.
    static QSize imageMarkSize(QSize image, QSize mark, double scale);
    // None when a step would not advance (an empty mark without margin).
    static QList<QPoint> imageTiles(QSize image, QSize mark, int marginX, int marginY);

private:
    ImageWatermarkService() = default;
};
