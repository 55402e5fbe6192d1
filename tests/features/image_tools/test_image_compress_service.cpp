/*
 * Runs the image compressor on generated files and checks the result it reports against what is on
 * disk. Inputs are written below one temporary folder, with a subfolder per test so that names
 * don't collide; the output is then decoded, or its raw bytes compared, through the path in the
 * result. The tests cover scaling, output names and formats, PNG compression levels, exact JPEG
 * bytes, pictures with deep transparency, and failures. Failures are expected as error results,
 * not as exceptions.
 */
#include "core/file/file_write_error.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "support/app_test.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>

namespace {

// Reports the format found by decoding the content, so a wrong file extension can't hide a wrong
// encoding. A file that doesn't decode gives "none", which fails the comparison without
// dereferencing an empty optional.
QByteArray formatOfFile(const QString &path)
{
    const auto image = RasterDecoder::decodeFile(path);
    return image ? image->format : QByteArray("none");
}

} // namespace

class TestImageCompressService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shrinksToBounds_data();
    void shrinksToBounds();
    void namesAndFormats_data();
    void namesAndFormats();
    void outputPathExtensionIsItsOwn();
    void emptySuffixNeverReplacesInput();
    void pngLevelFollowsQuality();
    void jpegBytesAreWholeDecodeOnes_data();
    void jpegBytesAreWholeDecodeOnes();
    void errors();
    void damagedInputGivesErrorResult_data();
    void damagedInputGivesErrorResult();
    void deepTransparencyGivesTheEightBitOutput_data();
    void deepTransparencyGivesTheEightBitOutput();

private:
    QTemporaryDir m_dir;
    // Path of the 4000 x 3000 JPEG that two rows of shrinksToBounds share. Tests must leave the
    // file unchanged.
    QString m_large;
};

// Qt Test calls this once before the other tests, so the costly large picture is encoded a single
// time.
void TestImageCompressService::initTestCase()
{
    m_large = Fixtures::write(m_dir, "large.jpg", Fixtures::jpeg(Fixtures::photo(4000, 3000), 70));
}

void TestImageCompressService::shrinksToBounds_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("maxWidth"); // 0: none
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QSize>("expected");
    // The smaller factor wins and keeps the proportions: 1920 / 4000 = 0.48 and 1080 / 3000 =
    // 0.36, so 0.36 gives 1440 x 1080.
    QTest::newRow("both limits") << QSize(4000, 3000) << 1920 << 1080 << QSize(1440, 1080);
    // Here the width is tighter: 1920 / 3000 = 0.64 against 1080 / 1000 = 1.08, so the height
    // becomes 640.
    QTest::newRow("width limits") << QSize(3000, 1000) << 1920 << 1080 << QSize(1920, 640);
    QTest::newRow("height only") << QSize(3000, 1000) << 0 << 500 << QSize(1500, 500);
    // Both factors are above 1 (6.4 and 5.4), and the size must stay as it is.
    QTest::newRow("never enlarged") << QSize(300, 200) << 1920 << 1080 << QSize(300, 200);
    QTest::newRow("no limits") << QSize(4000, 3000) << 0 << 0 << QSize(4000, 3000);
}

void TestImageCompressService::shrinksToBounds()
{
    QFETCH(QSize, source);
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QSize, expected);
    const QString input =
        source == QSize(4000, 3000)
            ? m_large
            : Fixtures::write(m_dir, QStringLiteral("bounds/%1x%2.jpg").arg(source.width()).arg(source.height()),
                              Fixtures::jpeg(Fixtures::photo(source.width(), source.height())));
    // Turns the table's 0 into an absent limit, since a plain 0 would be passed on as a real
    // bound.
    const auto opt = [](int v) { return v ? std::optional<int>(v) : std::nullopt; };
    // The first row reads its input from the top folder, so nothing has made "bounds" yet: the
    // compressor has to create the output folder itself. All rows ask for the same output name,
    // and the checks therefore follow the path in the result.
    const auto result = ImageCompressService::compressFile(input, "_compressed", 80, opt(maxWidth), opt(maxHeight),
                                                           m_dir.filePath("bounds/out.jpg"));
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->image.size(), expected);
    // The reported size must be that of the finished file on disk.
    QCOMPARE(*result.compressedSize, QFileInfo(*result.outputPath).size());
}

// The output format follows the input's extension, ignoring case: jpg, jpeg, png and gif keep
// theirs in lower case, while the other names here, including one without an extension, become
// .jpg.
void TestImageCompressService::namesAndFormats_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("format");
    const QImage image = Fixtures::photo(40, 30);
    QTest::newRow("upper JPG") << "p/IMG_1.JPG" << Fixtures::jpeg(image) << "p/IMG_1_compressed.jpg"
                               << QByteArray("jpeg");
    QTest::newRow("jpeg") << "p/b.jpeg" << Fixtures::jpeg(image) << "p/b_compressed.jpeg" << QByteArray("jpeg");
    QTest::newRow("webp to jpeg") << "p/a.webp" << Fixtures::viaQt(image, "webp") << "p/a_compressed.jpg"
                                  << QByteArray("jpeg");
    QTest::newRow("upper PNG") << "p/c.PNG" << Fixtures::png(image) << "p/c_compressed.png" << QByteArray("png");
    QTest::newRow("gif stays gif") << "p/d.gif" << RasterEncoder::gif(image) << "p/d_compressed.gif"
                                   << QByteArray("gif");
    QTest::newRow("bmp to jpeg") << "p/e.bmp" << RasterEncoder::bmp(image) << "p/e_compressed.jpg"
                                 << QByteArray("jpeg");
    QTest::newRow("tif to jpeg") << "p/f.tif" << Fixtures::viaQt(image, "tiff") << "p/f_compressed.jpg"
                                 << QByteArray("jpeg");
    QTest::newRow("no extension") << "p/g" << Fixtures::png(image) << "p/g_compressed.jpg" << QByteArray("jpeg");
    // PNG content under a .jpg name is written as JPEG: the name decides, not the bytes. The row
    // above shows the same for PNG content without an extension.
    QTest::newRow("png named jpg") << "p/h.jpg" << Fixtures::png(image) << "p/h_compressed.jpg" << QByteArray("jpeg");
}

void TestImageCompressService::namesAndFormats()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(QByteArray, format);
    const QString path = Fixtures::write(m_dir, input, bytes);
    const auto result = ImageCompressService::compressFile(path, "_compressed", 80);
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(*result.outputPath, m_dir.filePath(expected));
    QCOMPARE(formatOfFile(*result.outputPath), format);
}

void TestImageCompressService::outputPathExtensionIsItsOwn()
{
    // JPEG bytes never land in a file named .png, whatever the input was called.
    const QString input = Fixtures::write(m_dir, "own/in.webp", Fixtures::viaQt(Fixtures::photo(20, 20), "webp"));
    auto result = ImageCompressService::compressFile(input, "_c", 80, {}, {}, m_dir.filePath("own/out.png"));
    QCOMPARE(*result.outputPath, m_dir.filePath("own/out.jpg"));
    const QString jpg = Fixtures::write(m_dir, "own/in.jpg", Fixtures::jpeg(Fixtures::photo(20, 20)));
    // A requested name that already has a JPEG extension is kept exactly, capitals included,
    // unlike derived names, where .JPG turns into .jpg.
    result = ImageCompressService::compressFile(jpg, "_c", 80, {}, {}, m_dir.filePath("own/chosen.JPG"));
    QCOMPARE(*result.outputPath, m_dir.filePath("own/chosen.JPG"));
    // Without an extension there is nothing to replace, so .jpg is appended.
    result = ImageCompressService::compressFile(jpg, "_c", 80, {}, {}, m_dir.filePath("own/plain"));
    QCOMPARE(*result.outputPath, m_dir.filePath("own/plain.jpg"));
    QCOMPARE(formatOfFile(*result.outputPath), QByteArray("jpeg"));
}

// With an empty suffix the derived name equals the input's own path. The compressor must then pick
// a numbered name, photo_1.jpg, and the input's bytes must stay identical.
void TestImageCompressService::emptySuffixNeverReplacesInput()
{
    const QByteArray original = Fixtures::jpeg(Fixtures::photo(20, 20));
    const QString input = Fixtures::write(m_dir, "same/photo.jpg", original);
    const auto result = ImageCompressService::compressFile(input, "", 50);
    QCOMPARE(*result.outputPath, m_dir.filePath("same/photo_1.jpg"));
    QCOMPARE(Fixtures::read(input), original);
}

// Higher quality means a lower deflate level, that is less effort and a larger file, since PNG
// loses nothing either way. The expected levels fit (100 - quality) * 9 / 100 rounded: 90 gives
// 0.9, so 1, and 10 gives 8.1, so 8.
void TestImageCompressService::pngLevelFollowsQuality()
{
    const QString input = Fixtures::write(m_dir, "level/p.png", Fixtures::png(Fixtures::photo(64, 64)));
    // The pair holds the two-bit level hint from the zlib header and whether the data is stored
    // uncompressed. The hint is coarse: levels 0 and 1 share 0, levels 2 to 5 give 1, and 7 to 9
    // give 3. Only the second value tells level 0 from level 1.
    const auto at = [&](int quality) {
        const auto result = ImageCompressService::compressFile(input, "_q", quality);
        return Fixtures::pngDeflateHeader(Fixtures::read(*result.outputPath));
    };
    QCOMPARE(at(100), std::pair(0, true)); // level 0: stored
    QCOMPARE(at(90), std::pair(0, false)); // level 1
    QCOMPARE(at(50), std::pair(1, false)); // level 5
    QCOMPARE(at(10), std::pair(3, false)); // level 8
}

// JPEG to JPEG is encoded while it decodes; the bytes must not change.
void TestImageCompressService::jpegBytesAreWholeDecodeOnes_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("quality");
    // The embedded colour profile has to survive the trip, as the expected bytes are encoded with
    // it.
    QTest::newRow("tall, icc, q80") << Fixtures::jpeg(Fixtures::photo(500, 2300), 92, Fixtures::iccBlob()) << 80;
    QTest::newRow("small q35") << Fixtures::jpeg(Fixtures::photo(90, 70), 92) << 35;
    // Turned upright first: the general path.
    QTest::newRow("turned") << Fixtures::jpegWithExif(Fixtures::jpeg(Fixtures::photo(90, 70), 92),
                                                      Fixtures::exifWithOrientation(6))
                            << 80;
}

// Builds the reference by decoding the whole picture in memory and encoding it with the same
// quality and profile, then demands identical bytes. Any change to encoder settings, or to the
// metadata written, on only one of the two routes fails here, even if the pictures look the same.
void TestImageCompressService::jpegBytesAreWholeDecodeOnes()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, quality);
    // The row's name becomes the file name, so each row has its own input and output.
    const QString input = Fixtures::write(m_dir, QStringLiteral("whole/%1.jpg").arg(QTest::currentDataTag()), jpeg);
    const auto result = ImageCompressService::compressFile(input, "_c", quality);
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    const std::optional<RasterImage> whole = RasterDecoder::decode(jpeg);
    QVERIFY(whole);
    const QByteArray expected = RasterEncoder::jpeg(whole->image, quality, whole->metadata.iccProfile);
    QVERIFY(Fixtures::read(*result.outputPath) == expected);
    QCOMPARE(*result.compressedSize, qint64(expected.size()));
}

void TestImageCompressService::errors()
{
    auto result = ImageCompressService::compressFile("/nonexistent/in.jpg", "_c", 80);
    // Comparing the whole result, not just the message, also catches a failure that still carries
    // values a failure shouldn't have.
    QCOMPARE(result, ImageCompressResult::failure(QStringLiteral("输入文件不存在: /nonexistent/in.jpg")));
    // The file exists and has an image extension but holds plain text, so this reaches the
    // decoding error and not the missing-file one.
    const QString text = Fixtures::write(m_dir, "err/text.jpg", "hello\n");
    result = ImageCompressService::compressFile(text, "_c", 80);
    QCOMPARE(result, ImageCompressResult::failure(QStringLiteral("Cannot parse image file")));
    // A file where the output folder should be: a local error that names the
    // file and why, never the service's text and diagnostic number.
    const QString input = Fixtures::write(m_dir, "err/in.jpg", Fixtures::jpeg(Fixtures::photo(8, 8)));
    // A regular file used as a folder in a path makes the system report ENOTDIR, which is the
    // reason the expected message is built from.
    Fixtures::write(m_dir, "err/blocker", "a file, not a folder");
    result = ImageCompressService::compressFile(input, "_c", 80, {}, {}, m_dir.filePath("err/blocker/out.jpg"));
    QCOMPARE(result,
             ImageCompressResult::failure(FileWriteError(m_dir.filePath("err/blocker/out.jpg"), ENOTDIR).message()));
    QVERIFY(!result.error->contains(QStringLiteral("QX-2000")));
}

// Pairs each deep picture with a twin: the expected 8-bit picture saved in the same kind of
// container. The picture's name must start with "png" for PNG data, because anything else is
// treated as TIFF.
void TestImageCompressService::deepTransparencyGivesTheEightBitOutput_data()
{
    QTest::addColumn<QByteArray>("deep");
    QTest::addColumn<QByteArray>("twin");
    QTest::addColumn<QString>("extension");
    for (const Fixtures::DeepPicture &picture : Fixtures::deepTransparentPictures()) {
        const bool png = picture.name.startsWith("png");
        QTest::newRow(picture.name.constData())
            << picture.bytes << (png ? Fixtures::png(picture.expected) : Fixtures::viaQt(picture.expected, "tiff"))
            << (png ? QStringLiteral(".png") : QStringLiteral(".tif"));
    }
}

void TestImageCompressService::deepTransparencyGivesTheEightBitOutput()
{
    QFETCH(QByteArray, deep);
    QFETCH(QByteArray, twin);
    QFETCH(QString, extension);
    // Compresses the bytes under their own name and decodes the output. A failure at either step
    // gives a null image. The extension matters, since it selects PNG or JPEG output.
    const auto outputOf = [&](const QString &name, const QByteArray &bytes) {
        const QString input =
            Fixtures::write(m_dir, QStringLiteral("deep/%1/%2%3").arg(QTest::currentDataTag(), name, extension), bytes);
        const auto result = ImageCompressService::compressFile(input, "_c", 80);
        const auto decoded = result.success ? RasterDecoder::decodeFile(*result.outputPath) : std::nullopt;
        return decoded ? decoded->image : QImage();
    };
    const QImage fromDeep = outputOf(QStringLiteral("deep"), deep);
    const QImage fromTwin = outputOf(QStringLiteral("twin"), twin);
    // Without this check, a twin that failed to compress would leave nothing valid to compare
    // with.
    QVERIFY(!fromTwin.isNull());
    if (extension == QLatin1String(".png")) {
        // Lossless: within one level of what the 8-bit picture gives.
        const QString mismatch = Fixtures::deepMismatch(fromDeep, fromTwin);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    } else {
        // A TIFF becomes a JPEG, shown on white.
        const Fixtures::PixelDifference difference = Fixtures::pixelDifference(fromDeep, fromTwin, fromTwin.size());
        // JPEG is lossy, so small differences in the input can grow; up to 6 levels at the worst
        // pixel are accepted.
        QVERIFY2(difference.max <= 6, qPrintable(QString::number(difference.max)));
    }
}

void TestImageCompressService::damagedInputGivesErrorResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &[name, bytes] : Fixtures::damagedInputs())
        QTest::newRow(name) << bytes;
}

// Damaged data must end in a failure with a message and no output path, and must leave no partial
// output behind.
void TestImageCompressService::damagedInputGivesErrorResult()
{
    QFETCH(QByteArray, bytes);
    const QString input = Fixtures::write(m_dir, QStringLiteral("damaged/%1.jpg").arg(QTest::currentDataTag()), bytes);
    const auto result = ImageCompressService::compressFile(input, "_c", 80);
    QVERIFY(!result.success);
    QVERIFY(result.error && !result.error->isEmpty());
    QVERIFY(!result.outputPath);
    // The folder is shared by all rows and the filter matches "_c" anywhere in a name. A row name
    // containing "_c" would be counted as leftover output, and a file left by one row also fails
    // the rows after it.
    QCOMPARE(QDir(m_dir.filePath("damaged")).entryList(QDir::Files).filter("_c").size(), 0);
}

// Q_OBJECT is used in a .cpp file here, so the generated .moc has to be included below, after the
// class definition.
APP_TEST(TestImageCompressService)
#include "test_image_compress_service.moc"
