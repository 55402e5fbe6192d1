/*
 * Renders QR codes and linear barcodes, reads them back, and pins down layout, error texts and
 * output names. QR pictures come from qr() or renderFile and are read by ImageQRCodeService;
 * barcodes come from renderBarcode and are read by ZXing directly, with zbarimg as a second reader
 * where it is installed. BarcodeContentRules is checked both on its own and through the renderer,
 * which must refuse content with the same message. Files go into one temporary directory shared by
 * the tests.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/code/barcode_content_rules.h"
#include "features/image_tools/data/services/code/batch_code_output_naming.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/code/image_qrcode_service.h"
#include "support/app_test.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtTest/QtTest>

// The library answers text as UTF-8 only with this set.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

// m_dir lives as long as the test object, so files written by one slot are still there for the
// next; QTemporaryDir removes them when the object is destroyed. Tests therefore need file names
// of their own.
class TestImageCodeServices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qrLayout();
    void qrLevelsDecodeBack_data();
    void qrLevelsDecodeBack();
    void qrLogo();
    void qrFormats();
    void qrRenderErrors();
    void qrRenderFileNeverReplaces();
    void qrDecodeFailuresAndTrimming();
    void barcodesDecodeBack_data();
    void barcodesDecodeBack();
    void barcodeSizesTextAndFormats();
    void barcodeErrors();
    void barcodeRefusals_data();
    void barcodeRefusals();
    void barcodeAccepted_data();
    void barcodeAccepted();
    void sanitizeStems_data();
    void sanitizeStems();
    void uniqueNames();

private:
    // Shortens the render calls below: a black code, returned as encoded bytes. The logo is passed
    // as a file path, which lets the error tests point at missing or broken files.
    QByteArray qr(const QString &content, int size, const QString &level, const QString &format = "png",
                  const std::optional<QString> &logo = std::nullopt, double ratio = 0.2,
                  const QColor &background = Qt::white) const;
    // Text read by zbarimg, or none when it is not installed.
    std::optional<QString> zbar(const QString &path) const;
    static QString zxingLinear(const QImage &image);
    QTemporaryDir m_dir;
};

QByteArray TestImageCodeServices::qr(const QString &content, int size, const QString &level, const QString &format,
                                     const std::optional<QString> &logo, double ratio, const QColor &background) const
{
    return ImageQrcodeRenderService::renderBytes(content, size, level, Qt::black, background, format, logo, ratio);
}

std::optional<QString> TestImageCodeServices::zbar(const QString &path) const
{
    const QString program = QStandardPaths::findExecutable("zbarimg");
    // No program means no value, and the callers skip the cross-check. A process that fails to
    // start or takes over 30 seconds gives an empty string instead, so that the caller's
    // comparison fails and is not silently skipped.
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, {"--raw", "-q", path});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The picture on a white ground 40 px wider on each side.
static QImage padded(const QImage &image)
{
    // Ten pixels above and below are enough, because a linear reader needs its quiet zone to the
    // left and right of the bars.
    QImage out(image.width() + 80, image.height() + 20, QImage::Format_RGB32);
    out.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so nothing is still painting on
    // the image when it is returned.
    QPainter(&out).drawImage(40, 10, image);
    return out;
}

QString TestImageCodeServices::zxingLinear(const QImage &image)
{
    // The view below points into the pixels of rgba without copying them, so rgba has to outlive
    // the ReadBarcode call. The conversion gives the byte order that RGBX names, with the alpha
    // byte ignored.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const ZXing::ImageView view(rgba.constBits(), rgba.width(), rgba.height(), ZXing::ImageFormat::RGBX,
                                int(rgba.bytesPerLine()));
    // Only linear symbologies are tried. If nothing is found the answer is an empty string, which
    // matches none of the expected contents.
    const auto result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::LinearCodes));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

void TestImageCodeServices::qrLayout()
{
    // The margin shrinks with the picture so that some room is left for the code: at 45 it is 15 a
    // side, leaving 15 pixels, and at 1 it is 0.
    QCOMPARE(ImageQrcodeRenderService::marginFor(300), 20);
    QCOMPARE(ImageQrcodeRenderService::marginFor(45), 15);
    QCOMPARE(ImageQrcodeRenderService::marginFor(1), 0);
    // A logo overrides the level asked for and gives H. Otherwise only the exact capital letters
    // count: an unknown letter and a small l both end up as M.
    QCOMPARE(ImageQrcodeRenderService::effectiveLevel("L", true), QChar('H'));
    QCOMPARE(ImageQrcodeRenderService::effectiveLevel("Q", false), QChar('Q'));
    QCOMPARE(ImageQrcodeRenderService::effectiveLevel("x", false), QChar('M'));
    QCOMPARE(ImageQrcodeRenderService::effectiveLevel("l", false), QChar('M'));
    // 21 modules in 110 px: 5.238 rounds to 5, centred (2.5 px each side).
    std::vector<int> edges = ImageQrcodeRenderService::moduleEdges(110, 21);
    // The edges are module boundaries, so the last one is the right side of the last module. 21 *
    // 5 = 105 leaves 5 pixels, and the boundaries 2.5, 7.5 and 107.5 are rounded up to 3, 8 and
    // 108.
    QCOMPARE(edges.front(), 3);
    QCOMPARE(edges[1], 8);
    QCOMPARE(edges.back(), 108);
    // In 260 px, 12.38 would round up to 12.5 and cut the finder patterns:
    // the half pixel below (12) keeps the whole code inside.
    edges = ImageQrcodeRenderService::moduleEdges(260, 21);
    // 21 * 12 = 252 leaves 8 pixels, 4 on each side, so the code runs from 4 to 256. At 12.5 it
    // would need 262.5 pixels.
    QCOMPARE(edges.front(), 4);
    QCOMPARE(edges[1], 16);
    QCOMPARE(edges.back(), 256);

    // Size 300: a 20-px margin around the 260-px code square.
    const QImage image = RasterDecoder::decode(qr("hello", 300, "L"))->image;
    QCOMPARE(image.size(), QSize(300, 300));
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // With the 4 pixels found above, the code starts at 20 + 4 = 24 and its last pixel is 20 + 256
    // - 1 = 275. The rows and columns at 23 and 276 must therefore be white along their whole
    // length.
    for (int i = 0; i < 300; ++i) {
        QCOMPARE(image.pixel(i, 23), white);
        QCOMPARE(image.pixel(23, i), white);
        QCOMPARE(image.pixel(i, 276), white);
        QCOMPARE(image.pixel(276, i), white);
    }
    // These are the outer corners of the three finder patterns. The bottom right corner of a QR
    // code has none, so its colour depends on the content and is not checked.
    QCOMPARE(image.pixel(24, 24), black);
    QCOMPARE(image.pixel(275, 24), black);
    QCOMPARE(image.pixel(24, 275), black);

    // Small pictures still read back.
    for (int size : {70, 100, 150, 220}) {
        const QString path = Fixtures::write(m_dir, QStringLiteral("sizes/%1.png").arg(size), qr("size", size, "M"));
        QCOMPARE(ImageQRCodeService::decodeFile(path).text, QStringLiteral("size"));
    }

    // At these sizes only the picture size is checked. With 15 pixels for at least 21 modules, a
    // code of 45 pixels cannot show its modules one by one.
    QCOMPARE(RasterDecoder::decode(qr("hello", 45, "M"))->image.size(), QSize(45, 45));
    QCOMPARE(RasterDecoder::decode(qr("hello", 1, "M"))->image.size(), QSize(1, 1));
}

void TestImageCodeServices::qrLevelsDecodeBack_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("logo");
    for (const char *level : {"L", "M", "Q", "H"}) {
        QTest::addRow("%s", level) << QString(level) << false;
        QTest::addRow("%s with logo", level) << QString(level) << true;
    }
}

void TestImageCodeServices::qrLevelsDecodeBack()
{
    QFETCH(QString, level);
    QFETCH(bool, logo);
    QImage logoImage(64, 64, QImage::Format_ARGB32);
    logoImage.fill(qRgba(200, 30, 30, 255));
    const QString logoPath = Fixtures::write(m_dir, "logo.png", RasterEncoder::png(logoImage, 1));
    // Latin letters, Chinese characters and URL punctuation together test the text encoding as
    // well as the drawing.
    const QString content = QStringLiteral("Orvane 二维码 %1 https://example.com/a?b=1").arg(level);
    // Level and logo flag are part of the name, so the eight rows do not meet on one file. The
    // test goes on with the path returned, because renderFile may choose another name if the
    // target exists.
    const QString path = ImageQrcodeRenderService::renderFile(
        content, 300, level, Qt::black, Qt::white, "png", logo ? std::optional(logoPath) : std::nullopt, 0.2,
        m_dir.filePath(QStringLiteral("levels/%1_%2.png").arg(level).arg(logo)));
    QCOMPARE(ImageQRCodeService::decodeFile(path), ImageQRCodeDecodeResult::decoded(content));
    if (const std::optional<QString> read = zbar(path))
        QCOMPARE(*read, content);
}

void TestImageCodeServices::qrLogo()
{
    QImage logoImage(10, 30, QImage::Format_ARGB32); // not square: stretched to the square
    logoImage.fill(qRgba(255, 0, 0, 255));
    // Stretched from 10 to 60 pixels, this column covers x = 120 to 125 in the finished code.
    for (int y = 0; y < 30; ++y)
        logoImage.setPixel(0, y, qRgba(0, 0, 0, 0)); // a transparent column shows the white frame
    const QString logo = Fixtures::write(m_dir, "logo2.png", RasterEncoder::png(logoImage, 1));
    // A cream background tells the white frame around the logo apart from the light modules.
    const QColor cream(255, 255, 200);
    const QImage image = RasterDecoder::decode(qr("logo test", 300, "L", "png", logo, 0.2, cream))->image;
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    // 300 * 0.2 = 60, centred, so the logo fills 120 to 179 and 180 is the first pixel past it.
    // The frame adds 5 pixels around it, 115 to 184.
    QCOMPARE(image.pixel(150, 150), red);
    QCOMPARE(image.pixel(179, 179), red);
    QVERIFY(image.pixel(180, 150) != red);
    QCOMPARE(image.pixel(115, 115), white); // frame: (115, 115) to (185, 185)
    QCOMPARE(image.pixel(184, 184), white);
    QCOMPARE(image.pixel(119, 150), white);
    QVERIFY(image.pixel(114, 150) != white); // the code, on a cream background, is never pure white
    QVERIFY(image.pixel(185, 150) != white);
    QVERIFY(image.pixel(120, 150) != red); // the logo's transparent column

    // With a logo every level encodes at H.
    QCOMPARE(qr("logo test", 300, "L", "png", logo), qr("logo test", 300, "H", "png", logo));
    // Without a logo the level does change the picture, so the equality above is not a matter of
    // course. Level H can restore about 30 per cent of the codewords, which is what lets a code
    // survive with its middle covered.
    QVERIFY(qr("logo test", 300, "L") != qr("logo test", 300, "H"));

    // A ratio of 0.9 is limited to half the width.
    const QImage big = RasterDecoder::decode(qr("logo test", 300, "H", "png", logo, 0.9))->image;
    // At half the width the logo takes 150 pixels, 75 to 224. Its transparent column now covers
    // the first 15 of them, so x = 100 is already red, and 225 lies in the frame.
    QCOMPARE(big.pixel(100, 150), red);
    QCOMPARE(big.pixel(224, 224), red);
    QVERIFY(big.pixel(225, 150) != red);
    QCOMPARE(big.pixel(225, 150), white);
}

void TestImageCodeServices::qrFormats()
{
    // Only the lower-case names jpg and jpeg give a JPEG, recognised by its first two bytes. JPG
    // in capitals and webp both come out as PNG, without an error.
    QVERIFY(qr("fmt", 120, "M", "jpg").startsWith("\xFF\xD8"));
    QVERIFY(qr("fmt", 120, "M", "jpeg").startsWith("\xFF\xD8"));
    QVERIFY(qr("fmt", 120, "M", "JPG").startsWith("\x89PNG"));
    QVERIFY(qr("fmt", 120, "M", "PNG").startsWith("\x89PNG"));
    QVERIFY(qr("fmt", 120, "M", "webp").startsWith("\x89PNG"));

    // "svg" is a real SVG document that draws the same, readable code.
    for (bool withLogo : {false, true}) {
        QImage logoImage(16, 16, QImage::Format_RGB32);
        logoImage.fill(qRgb(0, 0, 200));
        const std::optional<QString> logo =
            withLogo ? std::optional(Fixtures::write(m_dir, "svglogo.png", RasterEncoder::png(logoImage, 1)))
                     : std::nullopt;
        const QByteArray svg = qr("svg content 中文", 300, "M", "svg", logo);
        QVERIFY(svg.startsWith("<?xml"));
        QVERIFY(svg.contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));
        QVERIFY(svg.contains("width=\"300\" height=\"300\""));
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QImage drawn(300, 300, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels of drawn are read or encoded.
            QPainter painter(&drawn);
            renderer.render(&painter);
        }
        const QImage raster = RasterDecoder::decode(qr("svg content 中文", 300, "M", "png", logo))->image;
        QCOMPARE(drawn.pixel(20, 20), raster.pixel(20, 20));
        // drawn started out transparent, so an opaque white pixel in the margin shows that the SVG
        // paints its own background.
        QCOMPARE(drawn.pixel(10, 10), qRgb(255, 255, 255));
        if (withLogo)
            QCOMPARE(drawn.pixel(150, 150), qRgb(0, 0, 200));
        const QString path =
            Fixtures::write(m_dir, QStringLiteral("svg%1.png").arg(withLogo), RasterEncoder::png(drawn, 1));
        QCOMPARE(ImageQRCodeService::decodeFile(path).text, QStringLiteral("svg content 中文"));
    }
}

void TestImageCodeServices::qrRenderErrors()
{
    // Written as try and catch, not with QVERIFY_THROWS_EXCEPTION, so that the message can be
    // compared too. QFAIL is reached only if nothing was thrown.
    try {
        qr("", 300, "M");
        QFAIL("empty content was accepted");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("content: 不能为空"));
    }
    try {
        qr("x", 0, "M");
        QFAIL("size 0 was accepted");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("size: 必须大于 0"));
    }
    try {
        qr("x", 100, "M", "png", m_dir.filePath("no-logo.png"));
        QFAIL("a missing logo was accepted");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("Logo 文件不存在"));
    }
    // This file exists, so it passes the check for a missing logo and fails at decoding instead,
    // which is reported as a FormatError and not as an ArgumentError.
    const QString garbage = Fixtures::write(m_dir, "garbage-logo.png", "not a picture");
    try {
        qr("x", 100, "M", "png", garbage);
        QFAIL("an undecodable logo was accepted");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), QStringLiteral("无法解析 Logo 图片"));
    }
    // Too long for version 40 at H: the renderer's own error.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, qr(QString(4000, QChar('x')), 300, "H"));
}

void TestImageCodeServices::qrRenderFileNeverReplaces()
{
    auto &service = ImageQrcodeRenderService::instance();
    // Nothing has created the files directory before this point, so renderFile has to make it.
    const QString target = m_dir.filePath("files/code.png");
    const QString first = service.renderFile("one", 100, "M", Qt::black, Qt::white, "png", std::nullopt, 0.2, target);
    // The same target again: the second code goes to code_1.png, and the path returned tells the
    // caller so. Reading both back shows that the first file was left as it was.
    const QString second = service.renderFile("two", 100, "M", Qt::black, Qt::white, "png", std::nullopt, 0.2, target);
    QCOMPARE(first, target);
    QCOMPARE(second, m_dir.filePath("files/code_1.png"));
    QCOMPARE(ImageQRCodeService::decodeFile(first).text, QStringLiteral("one"));
    QCOMPARE(ImageQRCodeService::decodeFile(second).text, QStringLiteral("two"));
}

void TestImageCodeServices::qrDecodeFailuresAndTrimming()
{
    auto &service = ImageQRCodeService::instance();
    // Decoding reports failure through its result and does not throw. A missing file, a file that
    // is no image and an image without a code have texts of their own.
    QCOMPARE(service.decodeFile(m_dir.filePath("none.png")),
             ImageQRCodeDecodeResult::failure(QStringLiteral("图片文件不存在")));
    QCOMPARE(service.decodeFile(Fixtures::write(m_dir, "bad.png", "garbage")),
             ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏")));
    QCOMPARE(service.decodeFile(Fixtures::write(m_dir, "photo.jpg", Fixtures::jpeg(Fixtures::photo(64, 48)))),
             ImageQRCodeDecodeResult::failure(QStringLiteral("未识别到二维码内容")));
    // White space at the end of the decoded text is trimmed, so the line break encoded here does
    // not come back.
    QCOMPARE(service.decodeFile(Fixtures::write(m_dir, "newline.png", qr("line\n", 200, "M"))),
             ImageQRCodeDecodeResult::decoded(QStringLiteral("line")));
    // Three spaces are a readable code, but nothing is left after trimming, so the result is the
    // same as for a picture without a code.
    QCOMPARE(service.decodeFile(Fixtures::write(m_dir, "spaces.png", qr("   ", 200, "M"))),
             ImageQRCodeDecodeResult::failure(QStringLiteral("未识别到二维码内容")));
    // An opaque JPEG copy and a grey-level code read too.
    QCOMPARE(service.decodeFile(Fixtures::write(m_dir, "code.jpg", qr("jpeg", 200, "M", "jpg"))).text,
             QStringLiteral("jpeg"));
}

void TestImageCodeServices::barcodesDecodeBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("Code128") << "Code128" << "Orvane-128" << "Orvane-128";
    // Code 39 as used here has capitals only; lower-case letters are refused in the tests further
    // down.
    QTest::newRow("Code39") << "Code39" << "ABC-39" << "ABC-39";
    QTest::newRow("Code93") << "Code93" << "CODE93" << "CODE93";
    // Twelve digits get their check digit. With weights 1 and 3 in turn the sum is 17 + 3 * 22 =
    // 83, and 7 is missing to the next ten.
    QTest::newRow("EAN13") << "EAN13" << "590123412345" << "5901234123457";
    // For EAN-8 and UPC-A the weights start with 3. Here 3 * 24 + 14 = 86, so the check digit is
    // 4.
    QTest::newRow("EAN8") << "EAN8" << "9638507" << "96385074";
    QTest::newRow("UPCA") << "UPCA" << "03600029145" << "036000291452";
    // The check digit of UPC-E is that of its UPC-A form: 0123456 expands to 01234500006, whose
    // sum is 3 * 12 + 9 = 45, so 5 is appended.
    QTest::newRow("UPCE") << "UPCE" << "0123456" << "01234565";
    QTest::newRow("ITF") << "ITF" << "12345678" << "12345678";
    QTest::newRow("Code128 example") << "Code128" << "1234567890" << "1234567890";
    QTest::newRow("Code39 example") << "Code39" << "1234567890" << "1234567890";
    QTest::newRow("Code93 example") << "Code93" << "1234567890" << "1234567890";
    QTest::newRow("EAN13 example") << "EAN13" << "5901234123457" << "5901234123457";
    QTest::newRow("EAN8 example") << "EAN8" << "96385074" << "96385074";
    QTest::newRow("UPCA example") << "UPCA" << "012345678905" << "012345678905";
    QTest::newRow("UPCE example") << "UPCE" << "01234565" << "01234565";
    // Six digits lack the number system as well as the check digit; 0 is put in front and 5
    // behind.
    QTest::newRow("UPCE six") << "UPCE" << "123456" << "01234565";
    // Eleven digits are taken as UPC-A and shortened. The run of zeros folds into the final 6,
    // which gives the same code as the rows above.
    QTest::newRow("UPCE from UPC-A") << "UPCE" << "01234500006" << "01234565";
    QTest::newRow("ITF example") << "ITF" << "1234567890" << "1234567890";
    // A type name that is not known falls back to Code 128 and is not refused.
    QTest::newRow("unknown is Code128") << "QR" << "qr-as-128" << "qr-as-128";
    // clang-format on
}

void TestImageCodeServices::barcodesDecodeBack()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(QString, expected);
    const QByteArray png = ImageBarcodeService::renderBarcode(data, type, 300, 100, Qt::black, Qt::white, true, "png");
    const QImage image = RasterDecoder::decode(png)->image;
    // The caption adds 26 rows to the 100 asked for, so the height given is that of the bars
    // alone.
    QCOMPARE(image.size(), QSize(300, 126));
    QCOMPARE(zxingLinear(padded(image)), expected);
    // The row's tag serves as file name, so the pictures stay apart in the shared directory.
    const QString path = Fixtures::write(m_dir, QStringLiteral("bars/%1.png").arg(QTest::currentDataTag()), png);
    // The independent reader writes UPC-A as EAN-13 with a leading zero, and
    // expands UPC-E to its UPC-A form.
    if (const std::optional<QString> read = zbar(path); read && type != "UPCE")
        QVERIFY2(read->endsWith(expected), qPrintable(*read));
}

void TestImageCodeServices::barcodeSizesTextAndFormats()
{
    auto &service = ImageBarcodeService::instance();
    QCOMPARE(ImageBarcodeService::barcodeForType("EAN13"), BarcodeSymbology::ean13);
    // Type names are matched with their case, so ean13 counts as unknown and becomes Code 128.
    QCOMPARE(ImageBarcodeService::barcodeForType("ean13"), BarcodeSymbology::code128);
    const QImage plain = RasterDecoder::decode(service.renderBarcode("590123412345", "EAN13", 300, 100, Qt::black,
                                                                     Qt::white, false, "png"))
                             ->image;
    QCOMPARE(plain.size(), QSize(300, 100));
    // Read without added white, so this picture must be readable just as it is delivered.
    QCOMPARE(zxingLinear(plain), QStringLiteral("5901234123457"));

    const QImage captioned = RasterDecoder::decode(service.renderBarcode("590123412345", "EAN13", 300, 100, Qt::black,
                                                                         Qt::white, true, "png"))
                                 ->image;
    // Counts the pixels that are not pure white in the rows from from up to, but not including,
    // to.
    const auto inkRows = [&](int from, int to) {
        int ink = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 300; ++x)
                ink += captioned.pixel(x, y) != qRgb(255, 255, 255);
        return ink;
    };
    // Below the 100 rows of bars come 6 blank rows and then 20 for the caption, 126 in total.
    QCOMPARE(inkRows(100, 106), 0);
    QVERIFY(inkRows(106, 126) > 50);
    // The caption is centred.
    int left = 300, right = -1;
    // left and right start beyond the picture on opposite sides, so the first inked pixel sets
    // both. Their midpoint may be up to 3 pixels off 150.
    for (int y = 106; y < 126; ++y)
        for (int x = 0; x < 300; ++x)
            if (captioned.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(std::abs((left + right) / 2 - 150) <= 3);

    QVERIFY(
        service.renderBarcode("123", "Code128", 200, 50, Qt::black, Qt::white, false, "jpg").startsWith("\xFF\xD8"));
    // As with the QR codes, the format name is matched with its case, and JPG gives a PNG.
    QVERIFY(service.renderBarcode("123", "Code128", 200, 50, Qt::black, Qt::white, false, "JPG").startsWith("\x89PNG"));
    QCOMPARE(service.renderBarcode("same", "QR", 200, 50, Qt::black, Qt::white, false, "png"),
             service.renderBarcode("same", "Code128", 200, 50, Qt::black, Qt::white, false, "png"));
    // Colours: bars in the foreground, gaps in the background.
    const QImage coloured = RasterDecoder::decode(service.renderBarcode("123", "Code128", 200, 50, QColor(0, 0, 255),
                                                                        QColor(255, 255, 0), false, "png"))
                                ->image;
    // A row through the bars must hold exactly the two colours. Any blending at the bar edges
    // would add a third.
    QSet<QRgb> colours;
    for (int x = 0; x < 200; ++x)
        colours.insert(coloured.pixel(x, 25));
    QCOMPARE(colours, (QSet<QRgb>{qRgb(0, 0, 255), qRgb(255, 255, 0)}));
}

void TestImageCodeServices::barcodeErrors()
{
    auto &service = ImageBarcodeService::instance();
    // Only the start of the message is checked here; barcodeRefusals compares whole texts.
    try {
        service.renderBarcode("ABCDEFGHIJKL", "EAN13", 300, 100, Qt::black, Qt::white, false, "png");
        QFAIL("letters were accepted for EAN-13");
    } catch (const ArgumentError &e) {
        QVERIFY(e.message().startsWith("BarcodeException: Unable to encode"));
    }
    QVERIFY_THROWS_EXCEPTION(ArgumentError,
                             service.renderBarcode("123", "EAN8", 300, 100, Qt::black, Qt::white, false, "png"));
    // The content is fine in this call and the next, so the zero width or height alone causes the
    // refusal.
    QVERIFY_THROWS_EXCEPTION(ArgumentError,
                             service.renderBarcode("123", "Code128", 0, 100, Qt::black, Qt::white, false, "png"));
    QVERIFY_THROWS_EXCEPTION(ArgumentError,
                             service.renderBarcode("123", "Code128", 100, 0, Qt::black, Qt::white, false, "png"));
}

void TestImageCodeServices::barcodeRefusals_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("EAN8 checksum") << "EAN8" << "96385075"
                                   << "Unable to encode \"96385075\" to EAN 8 Barcode, checksum \"5\" should be \"4\"";
    // Eleven digits are neither 12, which would get a check digit, nor the full 13.
    QTest::newRow("EAN13 length") << "EAN13" << "12345678901"
                                  << "Unable to encode \"12345678901\" to EAN 13 Barcode, it is not 13 digits";
    // Twelve characters would be a permitted length, so the refusal names the first character that
    // is not a digit.
    QTest::newRow("EAN13 letters") << "EAN13" << "ABCDEFGHIJKL" << "Unable to encode \"A\" to EAN 13 Barcode";
    QTest::newRow("UPCA letter") << "UPCA" << "1234567890a" << "Unable to encode \"a\" to UPC A Barcode";
    QTest::newRow("ITF letter") << "ITF" << "12a4" << "Unable to encode \"a\" to ITF Barcode";
    // ITF codes digits in pairs, so an odd count cannot be encoded. The next row has 1002 digits,
    // an even count, so that only the upper limit can refuse it.
    QTest::newRow("ITF odd") << "ITF" << "123" << "ITF barcode can only encode an even number of digits.";
    // clang-format on
    const QString digits1002 = QString(1002, QChar('7'));
    // clang-format off
    QTest::newRow("ITF too long") << "ITF" << digits1002
                                  << "Unable to encode " + digits1002 + ", maximum length is 1000 for ITF Barcode";
    // The star is the start and stop character of Code 39 and so cannot be part of the content.
    QTest::newRow("Code39 star") << "Code39" << "A*B" << "Unable to encode \"*\" to CODE 39 Barcode";
    QTest::newRow("Code39 lower") << "Code39" << "ABc" << "Unable to encode \"c\" to CODE 39 Barcode";
    QTest::newRow("Code93 lower") << "Code93" << "abc" << "Unable to encode \"a\" to CODE 93 Barcode";
    // UPC-E exists only for the number systems 0 and 1; this content begins with 2.
    QTest::newRow("UPCE system") << "UPCE" << "2234567" << "Unable to convert \"2234567\" to UPC A Barcode";
    QTest::newRow("UPCE short") << "UPCE" << "12345" << "Unable to convert \"12345\" to UPC A Barcode";
    // Six to eight digits are read as the short form and 11 or 12 as UPC-A. Nine fits neither and
    // is measured against the longer form.
    QTest::newRow("UPCE nine") << "UPCE" << "123456789"
                               << "Unable to encode \"123456789\", minimum length is 11 for UPC E Barcode";
    // A valid UPC-A number, check digit included, but without the run of zeros that UPC-E leaves
    // out, so there is no short form.
    QTest::newRow("UPCE not shortenable") << "UPCE" << "012345678905"
                                          << "Unable to convert \"012345678905\" to UPC E Barcode";
    // The check digit is worked out on the expanded form, 01234500006, and comes to 5.
    QTest::newRow("UPCE checksum") << "UPCE" << "01234566"
                                   << "Unable to encode \"01234566\" to UPC E Barcode, checksum \"6\" should be \"5\"";
    QTest::newRow("UPCE thirteen") << "UPCE" << "0123456789012"
                                   << "Unable to encode \"0123456789012\" to UPC E Barcode, it is not 12 digits";
    // The message quotes only the character that cannot be encoded, not the whole content.
    QTest::newRow("Code128 non-ASCII") << "Code128" << QStringLiteral("a\u00F1") << QStringLiteral(
                                           "Unable to encode \"\u00F1\" to CODE 128 Barcode");
    // clang-format on
    const QString long128(81, QChar('x'));
    // 81 characters, one more than the limit.
    QTest::newRow("Code128 too long") << "Code128" << long128
                                      << "Unable to encode " + long128 + ", maximum length is 80 for CODE 128 Barcode";
}

void TestImageCodeServices::barcodeRefusals()
{
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(QString, message);
    const QString expected = QStringLiteral("BarcodeException: ") + message;
    const BarcodeContentCheck checked = BarcodeContentRules::check(ImageBarcodeService::barcodeForType(type), content);
    // value_or turns accepted content into an empty string, which then fails this comparison
    // instead of reading an error that is not there.
    QCOMPARE(checked.error.value_or(QString()), expected);
    // The renderer must refuse with the very text the rules give, so a caller that checks first
    // sees the same message as one that just renders.
    try {
        ImageBarcodeService::renderBarcode(content, type, 300, 100, Qt::black, Qt::white, true, "png");
        QFAIL("refused content was rendered");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), expected);
    }
}

void TestImageCodeServices::barcodeAccepted_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("normalized");
    // clang-format off
    QTest::newRow("EAN8 seven") << "EAN8" << "9638507" << "96385074";
    QTest::newRow("UPCE eight") << "UPCE" << "01234565" << "01234565";
    // Exactly at the limit of 1000, which is still allowed.
    QTest::newRow("ITF 1000") << "ITF" << QString(1000, QChar('3')) << QString(1000, QChar('3'));
    // The check digit is added here: 3 * 20 + 25 = 85, so 5.
    QTest::newRow("UPCA eleven") << "UPCA" << "01234567890" << "012345678905";
    // clang-format on
}

void TestImageCodeServices::barcodeAccepted()
{
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(QString, normalized);
    const BarcodeContentCheck checked = BarcodeContentRules::check(ImageBarcodeService::barcodeForType(type), content);
    // On failure this prints the rule's own refusal text.
    QVERIFY2(checked.accepted(), qPrintable(checked.error.value_or(QString())));
    QCOMPARE(checked.normalized, normalized);
    if (content.size() == 1000) {
        // 18 modules a digit pair, start, stop and quiet zones: one pixel a module.
        const int width = 18 * 500 + 9 + 20;
        const QImage image = RasterDecoder::decode(ImageBarcodeService::renderBarcode(
                                                       content, type, width, 60, Qt::black, Qt::white, false, "png"))
                                 ->image;
        QCOMPARE(zxingLinear(padded(image)), content);
    }
}

void TestImageCodeServices::sanitizeStems_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("stem");
    // clang-format off
    QTest::newRow("separators") << "  a/b:c  " << "a_b_c";
    // Dots alone leave nothing usable, so the fallback name passed in by the test is taken, as it
    // is for empty content.
    QTest::newRow("dots") << "..." << "qrcode";
    QTest::newRow("underscores") << "___x___" << "x";
    QTest::newRow("reserved") << "a<b>c\"d\\e|f?g*h" << "a_b_c_d_e_f_g_h";
    QTest::newRow("empty") << "" << "qrcode";
    // An escape of this kind takes exactly four hex digits, so the b, c and d after them are
    // letters of their own.
    QTest::newRow("control and DEL") << QStringLiteral("a\u0001b\u007Fc\u0090d") << "a_b_c_d";
    // Direction marks can make a name display in another order than it is stored. They become
    // underscores, and the one at the end is stripped. The dot inside the name stays.
    QTest::newRow("bidi overrides") << QStringLiteral("a\u202Egnp.exe\u200Eb\u2066c\u2069") << "a_gnp.exe_b_c";
    QTest::newRow("chinese") << QStringLiteral("你好 世界") << QStringLiteral("你好_世界");
    // Stems are cut to 50 UTF-16 units.
    QTest::newRow("long") << QString(60, QChar('k')) << QString(50, QChar('k'));
    // clang-format on
    // The 50th unit would be the first half of an emoji: the pair goes whole.
    QTest::newRow("surrogate at the cut")
        << QString(49, QChar('s')) + QStringLiteral("😀tail") << QString(49, QChar('s'));
    // 48 letters and the two units of the emoji make exactly 50, so the emoji stays and only the
    // tail is cut.
    QTest::newRow("surrogate kept") << QString(48, QChar('s')) + QStringLiteral("😀tail")
                                    << QString(48, QChar('s')) + QStringLiteral("😀");
}

void TestImageCodeServices::sanitizeStems()
{
    QFETCH(QString, content);
    QFETCH(QString, stem);
    QCOMPARE(BatchCodeOutputNaming::sanitizeStem(content, "qrcode"), stem);
}

void TestImageCodeServices::uniqueNames()
{
    // Names are compared without regard to case but keep their own spelling, so Hello counts as
    // the second hello. The third one is numbered 3, not 2 again.
    QCOMPARE(BatchCodeOutputNaming::uniqueFileNames({"hello", "Hello", "hello"}, "png", "qrcode"),
             (QStringList{"hello.png", "Hello_2.png", "hello_3.png"}));
    // Empty stems take the fallback first and are then numbered like other duplicates. A dot in
    // front of the extension is not doubled.
    QCOMPARE(BatchCodeOutputNaming::uniqueFileNames({"", ""}, ".png", "qrcode"),
             (QStringList{"qrcode.png", "qrcode_2.png"}));
    QCOMPARE(BatchCodeOutputNaming::uniqueFileNames({"a", "a", "a_2"}, "png", "barcode"),
             (QStringList{"a.png", "a_2.png", "a_2.png"}));
    const QString fifty(50, QChar('z'));
    // The suffix counts towards the 50 units, so the stem gives up two of them: 48 + 2 = 50.
    QCOMPARE(BatchCodeOutputNaming::uniqueFileNames({fifty, fifty}, "png", "qrcode"),
             (QStringList{fifty + ".png", QString(48, QChar('z')) + "_2.png"}));
    // The stem has 47 + 2 = 49 units, and the suffix would bring it to 51. Cutting it to 48 would
    // split the emoji, so the whole pair goes and 47 letters remain.
    QCOMPARE(BatchCodeOutputNaming::appendDuplicateSuffix(QString(47, QChar('a')) + QStringLiteral("😀"), 2),
             QString(47, QChar('a')) + "_2");
    // A short stem has room for the suffix and is not cut, even with a number of two digits.
    QCOMPARE(BatchCodeOutputNaming::appendDuplicateSuffix("short", 12), QStringLiteral("short_12"));
}

APP_TEST(TestImageCodeServices)
#include "test_image_code_services.moc"
