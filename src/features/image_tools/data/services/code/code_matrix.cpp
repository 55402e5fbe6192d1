/*
 * Connects the app to the ZXing library: it encodes QR codes into a module grid, turns linear
 * codes into bar rectangles and reads a QR code from pixels. Linear codes become a row of dark and
 * light modules, which barsOf merges into rectangles. ITF builds that row from a table here, while
 * the other symbologies take it from the library. Encoding errors from the library reach callers
 * as ArgumentError.
 */
#include "features/image_tools/data/services/code/code_matrix.h"

#include "base/errors.h"

// The library answers text as UTF-8 only with this set.
#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
// The library's error macros would rename our own error types in the rest of a unity batch.
#undef FormatError
#undef ChecksumError
#undef UnsupportedError

#include <algorithm>
#include <stdexcept>

namespace {

ZXing::BarcodeFormat formatOf(BarcodeSymbology symbology)
{
    switch (symbology) {
    case BarcodeSymbology::code128:
        return ZXing::BarcodeFormat::Code128;
    case BarcodeSymbology::code39:
        return ZXing::BarcodeFormat::Code39;
    case BarcodeSymbology::ean13:
        return ZXing::BarcodeFormat::EAN13;
    case BarcodeSymbology::ean8:
        return ZXing::BarcodeFormat::EAN8;
    case BarcodeSymbology::upcA:
        return ZXing::BarcodeFormat::UPCA;
    case BarcodeSymbology::upcE:
        return ZXing::BarcodeFormat::UPCE;
    case BarcodeSymbology::itf:
        return ZXing::BarcodeFormat::ITF;
    case BarcodeSymbology::code93:
        return ZXing::BarcodeFormat::Code93;
    }
    return ZXing::BarcodeFormat::Code128;
}

// The writer's levels run 0..8; even values name L, M, Q and H exactly.
int eccLevelOf(QChar level)
{
    switch (level.unicode()) {
    case 'L':
        return 2;
    case 'Q':
        return 6;
    case 'H':
        return 8;
    // Covers M and any other character.
    default:
        return 4;
    }
}

template <typename Fn>
auto libraryCall(Fn fn)
{
    try {
        return fn();
    } catch (const AppException &) {
        // This handler must stay ahead of the std::exception one, so that the app's own errors
        // pass through unchanged instead of being wrapped again.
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
        // With no margin and a requested size of 0 by 0, one pixel is one module, and the caller
        // has to add the quiet zone. Modules are stored row by row: in a code 21 wide, x 3 and y 2
        // is index 45.
        CodeMatrix matrix;
        matrix.m_size = bits.width();
        matrix.m_modules.resize(size_t(bits.width()) * size_t(bits.height()));
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                matrix.m_modules[size_t(y) * size_t(bits.width()) + size_t(x)] = bits.get(x, y);
        return matrix;
    });
}

namespace {

// Interleaved 2 of 5 drawn from its own table: the library stops at 80 digits.
std::vector<bool> itfModules(const QString &digits)
{
    static const char *const widths[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                           "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    constexpr int quiet = 10, wide = 3;
    // The row includes its light quiet zones, so the width grows as 29 + 18 per digit pair: "12"
    // takes 47 modules.
    std::vector<bool> modules(quiet, false);
    const auto put = [&](bool dark, char width) { modules.insert(modules.end(), width == 'w' ? wide : 1, dark); };
    put(true, 'n'), put(false, 'n'), put(true, 'n'), put(false, 'n');
    // The first digit of a pair sets the widths of five bars, the second those of the five spaces
    // between them, which is why digits come in pairs.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const char *bars = widths[digits.at(i).unicode() - u'0'];
        const char *spaces = widths[digits.at(i + 1).unicode() - u'0'];
        for (int k = 0; k < 5; ++k)
            put(true, bars[k]), put(false, spaces[k]);
    }
    put(true, 'w'), put(false, 'n'), put(true, 'n');
    modules.insert(modules.end(), quiet, false);
    return modules;
}

// Module runs scaled by a whole factor and centred, as the library lays them out.
QList<QRect> barsOf(const std::vector<bool> &modules, int width, int height)
{
    const int count = int(modules.size());
    // A whole factor keeps all modules equally wide. 47 modules in a width of 200 get factor 4,
    // with 6 left over on the left; in a width of 40 the factor stays 1 and the result is wider
    // than asked. The inner max avoids dividing by zero for an empty row.
    const int multiple = std::max(1, std::max(width, count) / std::max(1, count));
    const int left = (std::max(width, count) - count * multiple) / 2;
    QList<QRect> bars;
    for (int x = 0; x < count;) {
        if (!modules[size_t(x)]) {
            ++x;
            continue;
        }
        // Neighbouring dark modules become one rectangle, so no seams can show inside a bar.
        int end = x;
        while (end < count && modules[size_t(end)])
            ++end;
        bars.append(QRect(left + x * multiple, 0, (end - x) * multiple, height));
        x = end;
    }
    return bars;
}

} // namespace

QList<QRect> CodeMatrix::linearBars(const QString &data, BarcodeSymbology symbology, int width, int height)
{
    if (symbology == BarcodeSymbology::itf)
        return barsOf(itfModules(data), width, std::max(1, height));
    return libraryCall([&] {
        const ZXing::BitMatrix bits =
            ZXing::MultiFormatWriter(formatOf(symbology)).encode(data.toStdString(), width, height);
        // Every row of a linear code is the same: its first row gives the bars.
        std::vector<bool> modules(size_t(bits.width()));
        for (int x = 0; x < bits.width(); ++x)
            modules[size_t(x)] = bits.get(x, 0);
        // The library has already scaled the row, and passing its own width gives factor 1 and
        // offset 0, so nothing is scaled twice.
        return barsOf(modules, bits.width(), bits.height());
    });
}

std::optional<QString> CodeMatrix::readQrCode(const uchar *rgba, int width, int height, qsizetype bytesPerLine)
{
    // The view only points at the caller's pixels, so they must stay valid until ReadBarcode
    // returns. RGBX means four bytes per pixel with the fourth ignored, so alpha plays no part.
    const ZXing::ImageView view(rgba, width, height, ZXing::ImageFormat::RGBX, int(bytesPerLine));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!result.isValid())
        return std::nullopt;
    // fromStdString reads the bytes as UTF-8, which relies on ZX_USE_UTF8 being defined before the
    // library's headers.
    return QString::fromStdString(result.text());
}
