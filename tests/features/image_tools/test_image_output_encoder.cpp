/*
 * Checks how ImageOutputEncoder picks a format, a file extension, a quality and an output path. An
 * in-memory sample picture goes through encode() together with an input path and an optional
 * output path; the returned object then gives the bytes, the extension and, through resolvePath(),
 * the final name. The tests create no files, so paths such as /a/p.jpg serve as text from which
 * names and formats are derived.
 */
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// Undecodable bytes give "none", so a comparison fails with a readable value instead of using an
// empty optional.
QByteArray formatOf(const QByteArray &bytes)
{
    const auto image = RasterDecoder::decode(bytes);
    return image ? image->format : QByteArray("none");
}

RasterImage sample()
{
    return *RasterDecoder::decode(Fixtures::png(Fixtures::photo(48, 32)));
}

} // namespace

class TestImageOutputEncoder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatFollowsExtension_data();
    void formatFollowsExtension();
    void resolvePath_data();
    void resolvePath();
    void qualityIsClamped();
    void pngLevelMapping_data();
    void pngLevelMapping();
    void gifAndBmpIgnoreQuality();
};

void TestImageOutputEncoder::formatFollowsExtension_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output"); // empty: none given
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("extension");
    // clang-format off
    QTest::newRow("jpg input") << "/a/p.jpg" << "" << QByteArray("jpeg") << ".jpg";
    QTest::newRow("JPEG output keeps .jpeg") << "/a/p.png" << "/o/result.JPEG" << QByteArray("jpeg") << ".jpeg";
    QTest::newRow("png output for jpeg input") << "/a/p.jpg" << "/o/result.png" << QByteArray("png") << ".png";
    // An extension that is not written itself is replaced: WebP by PNG, TIFF by JPEG.
    QTest::newRow("webp becomes png") << "/a/b/photo.webp" << "" << QByteArray("png") << ".png";
    QTest::newRow("tiff becomes jpeg") << "/a/scan.tiff" << "" << QByteArray("jpeg") << ".jpg";
    QTest::newRow("no extension") << "/a/scan" << "" << QByteArray("jpeg") << ".jpg";
    // A leading dot starts a name, not an extension, so this output has none and gets the JPEG
    // default. The PNG input is not consulted once an output path is given.
    QTest::newRow("dot file has none") << "/a/p.png" << "/out/.png" << QByteArray("jpeg") << ".jpg";
    QTest::newRow("gif") << "/a/p.GIF" << "" << QByteArray("gif") << ".gif";
    QTest::newRow("bmp") << "/a/p.jpg" << "/o/x.bmp" << QByteArray("bmp") << ".bmp";
    // clang-format on
}

void TestImageOutputEncoder::formatFollowsExtension()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QByteArray, format);
    QFETCH(QString, extension);
    // The empty string in the table means that no output was given, which the encoder expects as
    // nullopt.
    const auto encoded =
        ImageOutputEncoder::encode(sample(), input, output.isEmpty() ? std::nullopt : std::optional(output), 80);
    QCOMPARE(encoded.extension(), extension);
    QCOMPARE(formatOf(encoded.bytes()), format);
}

void TestImageOutputEncoder::resolvePath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("beside input") << "/a/b/photo.webp" << "" << "/a/b/photo_resized.png";
    // An extension that already fits the chosen format is left as typed, although extension()
    // reports it in lower case. The suffix plays no part when an output path is given.
    QTest::newRow("upper case kept") << "/a/p.png" << "/o/result.JPEG" << "/o/result.JPEG";
    QTest::newRow("other extension replaced") << "/a/p.png" << "/out/x.webp" << "/out/x.png";
    QTest::newRow("dot file") << "/a/p.png" << "/out/.png" << "/out/.png.jpg";
    QTest::newRow("no extension") << "/a/p.jpg" << "/out/x" << "/out/x.jpg";
    // clang-format on
}

void TestImageOutputEncoder::resolvePath()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const std::optional<QString> out = output.isEmpty() ? std::nullopt : std::optional(output);
    const auto encoded = ImageOutputEncoder::encode(sample(), input, out, 80);
    QCOMPARE(encoded.resolvePath(QStringLiteral("_resized"), input, out), expected);
}

void TestImageOutputEncoder::qualityIsClamped()
{
    const RasterImage image = sample();
    const auto at = [&](int q) { return ImageOutputEncoder::encode(image, "/a/p.jpg", std::nullopt, q).bytes(); };
    QCOMPARE(at(0), at(1));
    QCOMPARE(at(-20), at(1));
    QCOMPARE(at(150), at(100));
    // Guards the checks above, which would also pass if quality had no effect at all.
    QVERIFY(at(1) != at(100));
}

void TestImageOutputEncoder::pngLevelMapping_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    // The rows fit (100 - quality) * 9 / 100 rounded to the nearest whole number, with quality
    // held to its range first. For 83 that is 1.53, so level 2; for 50 it is 4.5, so level 5; 150
    // counts as 100 and gives 0.
    const int table[][2] = {{100, 0}, {95, 0}, {90, 1}, {83, 2}, {72, 3}, {61, 4}, {50, 5},
                            {39, 5},  {28, 6}, {17, 7}, {10, 8}, {1, 9},  {0, 9},  {150, 0}};
    for (const auto &row : table)
        QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
}

void TestImageOutputEncoder::pngLevelMapping()
{
    QFETCH(int, quality);
    QFETCH(int, level);
    QCOMPARE(ImageOutputEncoder::pngLevelForQuality(quality), level);
    const QByteArray png = ImageOutputEncoder::encode(sample(), "/a/p.png", std::nullopt, quality).bytes();
    // The header tells only groups of levels apart, so the exact level is checked above through
    // pngLevelForQuality. Levels 0 and 1 share a group; the second value separates them, as zlib
    // only stores the data at level 0.
    const int flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3; // zlib's FLEVEL groups
    QCOMPARE(Fixtures::pngDeflateHeader(png), std::pair(flevel, level == 0));
}

void TestImageOutputEncoder::gifAndBmpIgnoreQuality()
{
    const RasterImage image = sample();
    for (const char *path : {"/a/p.gif", "/a/p.bmp"}) {
        const QByteArray low = ImageOutputEncoder::encode(image, QString::fromLatin1(path), std::nullopt, 5).bytes();
        const QByteArray high = ImageOutputEncoder::encode(image, QString::fromLatin1(path), std::nullopt, 100).bytes();
        QCOMPARE(low, high);
    }
}

APP_TEST(TestImageOutputEncoder)
#include "test_image_output_encoder.moc"
