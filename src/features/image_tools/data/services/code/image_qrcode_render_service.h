#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <memory>
#include <optional>
#include <vector>

class CodeMatrix;
class OutputFolder;

struct ImageQRCodeRenderRequest
{
    QString content;
    int size = 300;
    QString errorCorrectionLevel;
    QColor foregroundColor;
    QColor backgroundColor;
    QString format;
    std::optional<QString> logoPath;
    double logoSizeRatio = 0.2;
    QString outputPath;
    // A batch's own folder, which outputPath is in; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

// Draws a QR code with a quiet margin and an optional centred logo.
// Pages reach it through imageQrcodeRenderServiceProvider.
class ImageQrcodeRenderService final
{
public:
    static ImageQrcodeRenderService &instance();

    // renderFile on a worker; throws what it raises. Nothing stops it: a run
    // goes on after its page closes and the file it writes stays.
    QCoro::Task<QString> writeQRCode(ImageQRCodeRenderRequest request) const;

    // The blocking work, thread-safe; raises on failure.
    // format "jpg"/"jpeg" gives JPEG, "svg" an SVG document, anything else PNG.
    static QByteArray renderBytes(const QString &content, int size, const QString &errorCorrectionLevel,
                                  const QColor &foregroundColor, const QColor &backgroundColor, const QString &format,
                                  const std::optional<QString> &logoPath, double logoSizeRatio);
    // Writes through SafeOutputFile; answers the path written.
    static QString renderFile(const QString &content, int size, const QString &errorCorrectionLevel,
                              const QColor &foregroundColor, const QColor &backgroundColor, const QString &format,
                              const std::optional<QString> &logoPath, double logoSizeRatio, const QString &outputPath,
                              const std::shared_ptr<const OutputFolder> &outputFolder = {});

    // 20 px, at most a third of the side.
    static int marginFor(int size);
    // "H" with a logo; otherwise L, Q, H as named and M for anything else.
    static QChar effectiveLevel(const QString &requested, bool withLogo);
    // Module edges inside a side x side square: module size rounded to the
    // nearest half pixel, the grid centred; edge i of count + 1, clipped.
    static std::vector<int> moduleEdges(int side, int count);

private:
    ImageQrcodeRenderService() = default;
};
