#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <memory>

class OutputFolder;
#include <QtGui/QColor>

struct ImageBarcodeRequest
{
    QString data;
    QString type;
    int width = 300;
    int height = 100;
    QColor foregroundColor;
    QColor backgroundColor;
    bool showText = true;
    QString format;
    QString outputPath;
    // A batch's own folder, which outputPath is in; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

// Draws a linear barcode, optionally captioned. Raises on content the
// symbology cannot encode.
// Pages reach it through imageBarcodeServiceProvider.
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
    // renderBarcode on a worker, written through SafeOutputFile under a free
    // name; answers the path written and throws what either step raises.
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<QString> writeBarcode(ImageBarcodeRequest request) const;
    // Blocking, thread-safe: width x height of bars, 26 px more with the
    // caption; "jpg"/"jpeg" give JPEG, anything else PNG.
    static QByteArray renderBarcode(const QString &data, const QString &type, int width, int height,
                                    const QColor &foregroundColor, const QColor &backgroundColor, bool showText,
                                    const QString &format);

private:
    ImageBarcodeService() = default;
};
