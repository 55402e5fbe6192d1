#include "features/image_tools/data/services/code/code_matrix.h"

#include "core/utils/errors.h"

// The library answers text as UTF-8 only with this set.
#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <stdexcept>

namespace {

ZXing::BarcodeFormat formatOf(BarcodeSymbology symbology)
{
    switch (symbology) {
    case BarcodeSymbology::code128: return ZXing::BarcodeFormat::Code128;
    case BarcodeSymbology::code39: return ZXing::BarcodeFormat::Code39;
    case BarcodeSymbology::ean13: return ZXing::BarcodeFormat::EAN13;
    case BarcodeSymbology::ean8: return ZXing::BarcodeFormat::EAN8;
    case BarcodeSymbology::upcA: return ZXing::BarcodeFormat::UPCA;
    case BarcodeSymbology::upcE: return ZXing::BarcodeFormat::UPCE;
    case BarcodeSymbology::itf: return ZXing::BarcodeFormat::ITF;
    case BarcodeSymbology::code93: return ZXing::BarcodeFormat::Code93;
    }
    return ZXing::BarcodeFormat::Code128;
}

// The writer's levels run 0..8; even values name L, M, Q and H exactly.
int eccLevelOf(QChar level)
{
    switch (level.unicode()) {
    case 'L': return 2;
    case 'Q': return 6;
    case 'H': return 8;
    default: return 4;
    }
}

template<typename Fn>
auto libraryCall(Fn fn)
{
    try {
        return fn();
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &error) {
        throw ArgumentError(QString::fromUtf8(error.what()));
    }
}

} // namespace

CodeMatrix CodeMatrix::qrCode(const QString &content, QChar level)
{
    return libraryCall([&] {
        // UTF-8 with its ECI marker: the library's default (Latin-1) garbles Chinese.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEncoding(ZXing::CharacterSet::UTF8)
                                          .setEccLevel(eccLevelOf(level))
                                          .setMargin(0)
                                          .encode(content.toStdString(), 0, 0);
        CodeMatrix matrix;
        matrix.m_size = bits.width();
        matrix.m_modules.resize(size_t(bits.width()) * size_t(bits.height()));
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                matrix.m_modules[size_t(y) * size_t(bits.width()) + size_t(x)] = bits.get(x, y);
        return matrix;
    });
}

QList<QRect> CodeMatrix::linearBars(const QString &data, BarcodeSymbology symbology, int width, int height)
{
    return libraryCall([&] {
        const ZXing::BitMatrix bits =
            ZXing::MultiFormatWriter(formatOf(symbology)).encode(data.toStdString(), width, height);
        QList<QRect> bars;
        // Every row of a linear code is the same: runs of the first row are the bars.
        for (int x = 0; x < bits.width();) {
            if (!bits.get(x, 0)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < bits.width() && bits.get(end, 0))
                ++end;
            bars.append(QRect(x, 0, end - x, bits.height()));
            x = end;
        }
        return bars;
    });
}

std::optional<QString> CodeMatrix::readQrCode(const uchar *rgba, int width, int height, qsizetype bytesPerLine)
{
    const ZXing::ImageView view(rgba, width, height, ZXing::ImageFormat::RGBX, int(bytesPerLine));
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
