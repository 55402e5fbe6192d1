#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>
#include <vector>

class CodeMatrix;

// Draws a QR code with a quiet margin and an optional centred logo.
// Stateless, thread-safe, blocking: run it on a worker. Raises on failure.
// Pages reach it through imageQrcodeRenderServiceProvider. Takes the content,
// plain values and the output path; no cancel token: a run goes on after its
// page closes and the file it writes stays.
class ImageQrcodeRenderService final
{
public:
    static ImageQrcodeRenderService &instance();

    // format "jpg"/"jpeg" gives JPEG, "svg" an SVG document, anything else PNG.
    QByteArray renderBytes(const QString &content, int size, const QString &errorCorrectionLevel,
                           const QColor &foregroundColor, const QColor &backgroundColor, const QString &format,
                           const std::optional<QString> &logoPath, double logoSizeRatio) const;
    // Writes through SafeOutputFile; answers the path written.
    QString renderFile(const QString &content, int size, const QString &errorCorrectionLevel,
                       const QColor &foregroundColor, const QColor &backgroundColor, const QString &format,
                       const std::optional<QString> &logoPath, double logoSizeRatio, const QString &outputPath) const;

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
