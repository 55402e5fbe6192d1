#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>

// Draws a linear barcode, optionally captioned. Stateless, thread-safe,
// blocking. Raises on content the symbology cannot encode.
// Pages reach it through imageBarcodeServiceProvider. Takes the content and
// plain values and gives the encoded bytes; no cancel token: a run goes on
// after its page closes and the file the page's worker writes stays.
class ImageBarcodeService final
{
public:
    static ImageBarcodeService &instance();

    // "Code128", "Code39", "EAN13", "EAN8", "UPCA", "UPCE", "ITF", "Code93";
    // anything else is Code 128.
    static BarcodeSymbology barcodeForType(const QString &type);
    // The bars the file and the live view draw, after the content rules;
    // raises ArgumentError with the refusal text.
    static QList<QRect> barsFor(const QString &data, BarcodeSymbology symbology, int width, int height);
    // width x height of bars, 26 px more with the caption; "jpg"/"jpeg" give
    // JPEG, anything else PNG.
    QByteArray renderBarcode(const QString &data, const QString &type, int width, int height,
                             const QColor &foregroundColor, const QColor &backgroundColor, bool showText,
                             const QString &format) const;

private:
    ImageBarcodeService() = default;
};
