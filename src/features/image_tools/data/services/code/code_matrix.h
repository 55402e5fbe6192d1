#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <vector>

// Our seam over the code library: QR modules and linear bars, with the
// library's own errors turned into ArgumentError carrying its message.
class CodeMatrix final
{
public:
    // Square module grid without quiet zone, smallest version for the level.
    static CodeMatrix qrCode(const QString &content, QChar level);
    int size() const { return m_size; }
    bool module(int x, int y) const { return m_modules[size_t(y) * size_t(m_size) + size_t(x)]; }

    // The black bars of data laid out in a width x height rectangle, with the
    // symbology's default quiet zone.
    static QList<QRect> linearBars(const QString &data, BarcodeSymbology symbology, int width, int height);

    // Decoded text of the first QR code in RGBA bytes (4 a pixel, rows from
    // the top); empty when none is found.
    static std::optional<QString> readQrCode(const uchar *rgba, int width, int height, qsizetype bytesPerLine);

private:
    CodeMatrix() = default;
    int m_size = 0;
    std::vector<bool> m_modules;
};
