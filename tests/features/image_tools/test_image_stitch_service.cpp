/*
 * Checks picture stitching from end to end: one-colour PNGs are written to a temporary folder, the
 * service joins them into an output file, and that file is decoded again so that its size and
 * single pixels can be compared. The layout tests go through one helper that stitches, decodes and
 * deletes the output. The tests for background, names and errors call the service directly,
 * because they need its result or another target. The temporary folder and a running picture
 * number are shared, but no test needs another to have run first.
 */
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Qt Test calls the private slots in the order they are declared, and a slot with a _data twin
// once per row of that twin. One object serves the whole run, so the members keep their values
// from slot to slot.
class TestImageStitchService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void horizontalAndVertical();
    void grid();
    void unification_data();
    void unification();
    void medianWidthInARow();
    void givenBackgroundIsOpaque();
    void noBackground_data();
    void noBackground();
    void naming();
    void errors();

private:
    QString picture(QSize size, QRgb colour);
    QImage stitched(const QStringList &paths, StitchDirection direction, int columns, int spacing,
                    const QString &width = "none", const QString &height = "none");
    QTemporaryDir m_dir;
    // Goes up with each picture written and is not reset, so a later picture cannot overwrite an
    // earlier one.
    int m_count = 0;
};

// PNG is lossless, so the tests that stitch to PNG can compare with the same colour exactly.
QString TestImageStitchService::picture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return Fixtures::write(m_dir, QStringLiteral("in/%1.png").arg(m_count++), RasterEncoder::png(image, 1));
}

QImage TestImageStitchService::stitched(const QStringList &paths, StitchDirection direction, int columns, int spacing,
                                        const QString &width, const QString &height)
{
    const auto result = ImageStitchService::stitchPaths(paths, direction, columns, spacing, qRgb(0, 0, 0), width,
                                                        height, m_dir.filePath("out/s.png"), 90);
    // The service's text goes to the log. Where nothing can be decoded the caller gets a null
    // image, and its size check fails.
    if (!result.success)
        qWarning() << *result.error;
    const auto image = RasterDecoder::decodeFile(result.outputPath.value_or(QString()));
    // Frees the name for the next call. With s.png still there the service would move on to a name
    // with a counter, as naming() shows.
    QFile::remove(result.outputPath.value_or(QString()));
    return image ? image->image : QImage();
}

void TestImageStitchService::horizontalAndVertical()
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    // Across, the width is 100 + 10 + 80 = 190 and the height is that of the taller picture, 70.
    // The other one is centred: it starts at (70 - 50) / 2 = 10 and ends at row 59. The gap covers
    // x 100 to 109, so blue starts at 110.
    const QStringList paths{picture({100, 50}, red), picture({80, 70}, blue)};
    QImage out = stitched(paths, StitchDirection::horizontal, 2, 10);
    QCOMPARE(out.size(), QSize(190, 70));
    QCOMPARE(out.pixel(0, 9), black);
    QCOMPARE(out.pixel(0, 10), red);
    QCOMPARE(out.pixel(99, 59), red);
    QCOMPARE(out.pixel(105, 30), black); // the gap
    QCOMPARE(out.pixel(110, 0), blue);

    out = stitched(paths, StitchDirection::vertical, 2, 10);
    // Down, the height is 50 + 10 + 70 = 130. The 80 wide picture is centred in 100, from x 10 to
    // 89, and starts at y 60 below the gap.
    QCOMPARE(out.size(), QSize(100, 130));
    QCOMPARE(out.pixel(0, 0), red);
    QCOMPARE(out.pixel(9, 60), black);
    QCOMPARE(out.pixel(10, 60), blue);
    QCOMPARE(out.pixel(89, 129), blue);
}

void TestImageStitchService::grid()
{
    QStringList five;
    // Red grows by 50 per picture, so a pixel tells which one landed in a cell: 150 is the fourth,
    // 200 the fifth.
    for (int i = 0; i < 5; ++i)
        five.append(picture({100, 100}, qRgb(50 * i, 100, 100)));
    QImage out = stitched(five, StitchDirection::grid, 2, 10);
    // Five pictures in two columns need three rows: 2 * 100 + 10 = 210 wide and 3 * 100 + 2 * 10 =
    // 320 high. Cells fill row by row, so the fifth picture starts at y 220 and the cell to its
    // right stays background.
    QCOMPARE(out.size(), QSize(210, 320));
    QCOMPARE(out.pixel(0, 220), qRgb(200, 100, 100));
    QCOMPARE(out.pixel(150, 250), qRgb(0, 0, 0));
    QCOMPARE(out.pixel(110, 110), qRgb(150, 100, 100));
    out = stitched(five.mid(0, 3), StitchDirection::grid, 5, 0);
    // The column count holds even with fewer pictures: 5 * 100 = 500, with the last two cells left
    // as background.
    QCOMPARE(out.size(), QSize(500, 100));
    QCOMPARE(out.pixel(450, 50), qRgb(0, 0, 0));
    // Spacing goes between pictures, not around them, so a single picture keeps its size.
    QCOMPARE(stitched(five.mid(0, 1), StitchDirection::horizontal, 2, 10).size(), QSize(100, 100));
}

void TestImageStitchService::unification_data()
{
    // Names and types of the columns must match the QFETCH calls in unification(), which look them
    // up at run time.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    QTest::newRow("min") << QList<int>{100, 80, 120} << "min" << 80;
    QTest::newRow("max") << QList<int>{100, 80, 120} << "max" << 120;
    QTest::newRow("avg is the median") << QList<int>{100, 80, 120} << "avg" << 100;
    // The mean would be 400.
    QTest::newRow("avg is not the mean") << QList<int>{100, 200, 900} << "avg" << 200;
    // Sorted this is 10, 20, 30, 40. The upper of the two middle values counts, not their average
    // of 25.
    QTest::newRow("avg of an even count") << QList<int>{10, 40, 20, 30} << "avg" << 30;
}

void TestImageStitchService::unification()
{
    QFETCH(QList<int>, widths);
    QFETCH(QString, mode);
    QFETCH(int, width);
    QStringList paths;
    // The height follows from the width: 100, 80 and 120 give 22, 23 and 21, in sum 66. A service
    // that scaled the height along with the width would miss that sum.
    for (int w : widths)
        paths.append(picture({w, 20 + w % 7}, qRgb(10, 200, 10)));
    const QImage out = stitched(paths, StitchDirection::vertical, 2, 0, mode, "none");
    QCOMPARE(out.width(), width);
    int height = 0;
    for (int w : widths)
        height += 20 + w % 7; // heights stay their own
    QCOMPARE(out.height(), height);
}

void TestImageStitchService::medianWidthInARow()
{
    const QStringList paths{picture({100, 30}, qRgb(9, 9, 9)), picture({200, 30}, qRgb(9, 9, 9)),
                            picture({900, 30}, qRgb(9, 9, 9))};
    // The median of 100, 200 and 900 is 200, and the three pictures all take it: 3 * 200 = 600.
    // The mean would give 1200.
    QCOMPARE(stitched(paths, StitchDirection::horizontal, 2, 0, "avg", "none").size(), QSize(600, 30));
}

void TestImageStitchService::givenBackgroundIsOpaque()
{
    QImage see(10, 10, QImage::Format_ARGB32);
    see.fill(qRgba(0, 0, 0, 0));
    const QString glass = Fixtures::write(m_dir, "in/glass.png", RasterEncoder::png(see, 1));
    // The green has alpha 0, yet a background that is given must be painted opaque. A clear result
    // comes from passing none, see noBackground().
    const auto result = ImageStitchService::stitchPaths({glass, picture({10, 10}, qRgb(1, 2, 3))},
                                                        StitchDirection::horizontal, 2, 4, qRgba(0, 128, 0, 0), "none",
                                                        "none", m_dir.filePath("out/t.png"), 100);
    QVERIFY(result.success);
    const auto image = RasterDecoder::decodeFile(*result.outputPath);
    QVERIFY(!image->hasAlpha);
    // The first point lies inside the transparent picture, where the background must show through,
    // the second in the gap from x 10 to 13.
    QCOMPARE(image->image.pixel(5, 5), qRgb(0, 128, 0));
    QCOMPARE(image->image.pixel(12, 5), qRgb(0, 128, 0));
}

void TestImageStitchService::noBackground_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QRgb>("gap");
    // Without a background the output format decides: clear where it can store alpha, white where
    // it cannot.
    QTest::newRow("png is clear") << "out/clear.png" << true << qRgba(0, 0, 0, 0);
    QTest::newRow("jpeg is white") << "out/white.jpg" << false << qRgb(255, 255, 255);
}

void TestImageStitchService::noBackground()
{
    QFETCH(QString, file);
    QFETCH(bool, alpha);
    QFETCH(QRgb, gap);
    const QStringList paths{picture({20, 10}, qRgb(200, 0, 0)), picture({20, 30}, qRgb(0, 0, 200))};
    const auto result = ImageStitchService::stitchPaths(paths, StitchDirection::horizontal, 2, 8, std::nullopt, "none",
                                                        "none", m_dir.filePath(file), 100);
    QVERIFY(result.success);
    const auto image = RasterDecoder::decodeFile(*result.outputPath);
    QVERIFY(image);
    QCOMPARE(image->hasAlpha, alpha);
    // 20 + 8 + 20 = 48 wide. The shorter picture is centred at y 10 to 19, so (5, 2) is background
    // and (5, 15) is picture.
    QCOMPARE(image->image.size(), QSize(48, 30));
    const QImage pixels = image->image.convertToFormat(QImage::Format_ARGB32);
    // JPEG is lossy, so a colour channel may be off by up to 7. Alpha must match exactly, as it
    // tells clear from opaque.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8
               && std::abs(qBlue(a) - qBlue(b)) < 8 && qAlpha(a) == qAlpha(b);
    };
    QVERIFY(near(pixels.pixel(24, 15), gap)); // between the pictures
    QVERIFY(near(pixels.pixel(5, 2), gap));   // above the shorter one
    QVERIFY(near(pixels.pixel(5, 15), qRgb(200, 0, 0)));
    QVERIFY(near(pixels.pixel(40, 15), qRgb(0, 0, 200)));
}

void TestImageStitchService::naming()
{
    const QList<StitchImage> images{{picture({8, 8}, qRgb(1, 1, 1)), "a"}, {picture({8, 8}, qRgb(2, 2, 2)), "b"}};
    const QString folder = m_dir.filePath("named");
    // The format is given in capitals, but the extension must come out in lower case. The name
    // comes from the picture's path, not from the "a" beside it.
    auto result = ImageStitchService::stitchImages(images, StitchDirection::horizontal, 2, 0, QColor(Qt::white), "none",
                                                   "none", folder, "PNG", 90, "_stitched");
    QVERIFY(result.success);
    // The first picture's name with the suffix.
    QCOMPARE(QFileInfo(*result.outputPath).fileName(),
             QFileInfo(images[0].path).completeBaseName() + QStringLiteral("_stitched.png"));
    // Stitched again: the name is taken, a counter is added.
    const auto again = ImageStitchService::stitchImages(images, StitchDirection::horizontal, 2, 0, QColor(Qt::white),
                                                        "none", "none", folder, "PNG", 90, "_stitched");
    QCOMPARE(QFileInfo(*again.outputPath).fileName(),
             QFileInfo(images[0].path).completeBaseName() + QStringLiteral("_stitched_1.png"));
    // Looks at the content, since the extension alone does not prove what was encoded.
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->format, QByteArray("png"));
    // A slash in the suffix must not lead into a subfolder: the file stays directly in the folder
    // and its name ends with the part after the slash.
    result = ImageStitchService::stitchImages(images, StitchDirection::horizontal, 2, 0, std::nullopt, "none", "none",
                                              folder, "jpg", 90, "sub/dir_x");
    QVERIFY(result.success);
    QCOMPARE(QFileInfo(*result.outputPath).path(), folder);
    QVERIFY(result.outputPath->endsWith("dir_x.jpg"));
    // Same name taken: a counter is added.
    const QString out = m_dir.filePath("named/fixed.jpg");
    const QStringList paths{images[0].path, images[1].path};
    const auto first =
        ImageStitchService::stitchPaths(paths, StitchDirection::grid, 2, 0, std::nullopt, "none", "none", out, 90);
    const auto second =
        ImageStitchService::stitchPaths(paths, StitchDirection::grid, 2, 0, std::nullopt, "none", "none", out, 90);
    // The path asked for is used while it is free. Callers have to go on with the returned path,
    // which may differ from it.
    QCOMPARE(*first.outputPath, out);
    QCOMPARE(*second.outputPath, m_dir.filePath("named/fixed_1.jpg"));
}

void TestImageStitchService::errors()
{
    // An ordinary function pointer, as the method is static. It carries no default arguments, so
    // the calls below spell out every one.
    const auto stitchPaths = &ImageStitchService::stitchPaths;
    const QString ok = picture({8, 8}, qRgb(1, 1, 1));
    const QString folder = m_dir.filePath("errors");
    // The {} for the background is an empty optional. This method reports the format as passed,
    // while stitchPaths below reports the extension with its dot.
    QCOMPARE(ImageStitchService::stitchImages({{ok, "a"}}, StitchDirection::grid, 2, 0, {}, "none", "none", folder,
                                              "webp", 90, "_s"),
             ImageStitchResult::failure(QStringLiteral("不支持的输出格式: webp")));
    QCOMPARE(stitchPaths({}, StitchDirection::grid, 2, 0, {}, "none", "none", folder + "/x.png", 90),
             ImageStitchResult::failure(QStringLiteral("没有输入图片")));
    // Two readable pictures come first: one missing file fails the whole stitch, and the text
    // names that file.
    QCOMPARE(stitchPaths({ok, ok, "/nonexistent/c.png"}, StitchDirection::grid, 2, 0, {}, "none", "none",
                         folder + "/x.png", 90),
             ImageStitchResult::failure(QStringLiteral("文件不存在: /nonexistent/c.png")));
    const QString text = Fixtures::write(m_dir, "in/t.png", "text");
    QCOMPARE(stitchPaths({ok, text}, StitchDirection::grid, 2, 0, {}, "none", "none", folder + "/x.png", 90),
             ImageStitchResult::failure(QStringLiteral("无法解析图片: ") + text));
    QCOMPARE(stitchPaths({ok}, StitchDirection::grid, 2, 0, {}, "none", "none", folder + "/x.tif", 90),
             ImageStitchResult::failure(QStringLiteral("不支持的输出格式: .tif")));
    QVERIFY(!stitchPaths({ok}, StitchDirection::grid, 0, 0, {}, "none", "none", folder + "/x.png", 90).success);
    // A canvas above the pixel budget is refused before it is allocated.
    const auto huge =
        stitchPaths({ok, ok}, StitchDirection::horizontal, 2, 300000000, {}, "none", "none", folder + "/x.png", 90);
    // The canvas would be 8 + 300000000 + 8 = 300000016 wide and 8 high, about 2.4 billion pixels,
    // which is more than a signed 32-bit int can hold.
    QVERIFY(huge.error->contains(QStringLiteral("超出处理上限")));
    // The calls above all fail, and none of them may leave even an empty output folder behind.
    QVERIFY(!QDir(folder).exists());
}

// The Q_OBJECT class is declared in a .cpp file, so its generated moc code has to be included at
// the end, after the class is known.
APP_TEST(TestImageStitchService)
#include "test_image_stitch_service.moc"
