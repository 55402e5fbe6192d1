/*
 * Checks the reading of EXIF tags and of the basic facts shown for an image file. The tag service
 * returns a list of pairs keyed by directory and tag name, and find, filter and parseGpsCoordinate
 * work on that list. The info service turns a file into ready-made texts such as dimensions, ratio
 * and pixel count. Coordinate parsing and filtering are tried on tags built by hand, the rest on
 * files written to a temporary directory. File trouble is expected as exceptions: FileSystemError
 * for an absent file, FormatError for one that cannot be parsed.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_info_service.h"
#include "support/app_test.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// Setting isRatio marks the numbers as usable. The tags from text() leave it at its default, and
// the coordinate parser is expected to refuse them even when they read like a number.
ExifTag ratios(QList<ExifRatio> values)
{
    ExifTag tag;
    tag.isRatio = true;
    tag.ratios = std::move(values);
    return tag;
}

ExifTag text(const QString &value)
{
    ExifTag tag;
    tag.printable = value;
    return tag;
}

} // namespace

class TestImageExifInfoServices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void categories_data();
    void categories();
    void gps();
    void readsTagsWithDirectoryKeys();
    void jpegReadPastItsDamageShowsItsTags_data();
    void jpegReadPastItsDamageShowsItsTags();
    void filterCopies();
    void missingFiles();
    void inspect_data();
    void inspect();
    void formats();
};

void TestImageExifInfoServices::categories_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("category");
    // clang-format off
    QTest::newRow("gps") << "GPS GPSLatitude" << "gps";
    // The tag name contains "Image", yet the group is camera, so that word alone must not decide
    // where a maker note goes.
    QTest::newRow("maker note") << "MakerNoteCanon ImageNumber" << "camera";
    QTest::newRow("make") << "Image Make" << "camera";
    QTest::newRow("lens") << "EXIF LensModel" << "camera";
    // A resolution by name, but one that belongs to the sensor, so it is expected under shooting
    // and not under image.
    QTest::newRow("focal plane") << "EXIF FocalPlaneXResolution" << "shooting";
    QTest::newRow("iso") << "EXIF ISOSpeedRatings" << "shooting";
    QTest::newRow("width") << "EXIF PixelXDimension" << "image";
    QTest::newRow("orientation") << "Image Orientation" << "image";
    QTest::newRow("capture time") << "EXIF DateTimeOriginal" << "other";
    // clang-format on
}

void TestImageExifInfoServices::categories()
{
    QFETCH(QString, key);
    QFETCH(QString, category);
    QCOMPARE(ImageExifService::categoryForTag(key), category);
}

void TestImageExifInfoServices::gps()
{
    const ExifTag latitude = ratios({{39, 1}, {54, 1}, {2745, 100}});
    // Degrees, minutes and seconds add up as 39 + 54 / 60 + 27.45 / 3600 = 39.907625. QCOMPARE
    // allows for tiny rounding differences between doubles.
    QCOMPARE(*ImageExifService::parseGpsCoordinate(latitude, text("N")), 39.907625);
    // The reference letter counts in either case and with blanks around it. South and west make
    // the value negative.
    QCOMPARE(*ImageExifService::parseGpsCoordinate(latitude, text(" s ")), -39.907625);
    QCOMPARE(*ImageExifService::parseGpsCoordinate(latitude, text("W")), -39.907625);
    // A missing reference letter leaves the value positive instead of discarding it.
    QCOMPARE(*ImageExifService::parseGpsCoordinate(latitude, std::nullopt), 39.907625);
    // No value comes back for fewer than three ratios, a missing tag, a tag without ratios, or a
    // zero denominator, which would otherwise be divided by.
    QVERIFY(!ImageExifService::parseGpsCoordinate(ratios({{39, 1}, {54, 1}}), text("N")));
    QVERIFY(!ImageExifService::parseGpsCoordinate(std::nullopt, text("N")));
    QVERIFY(!ImageExifService::parseGpsCoordinate(text("39"), text("N")));
    QVERIFY(!ImageExifService::parseGpsCoordinate(ratios({{39, 1}, {54, 0}, {0, 1}}), text("N")));
}

void TestImageExifInfoServices::readsTagsWithDirectoryKeys()
{
    QTemporaryDir dir;
    const QString path =
        Fixtures::write(dir, "gps.jpg", Fixtures::jpegWithRichMetadata(Fixtures::jpeg(Fixtures::photo(16, 16)), 6));
    const ExifTagMap tags = ImageExifService::readFile(path);
    const auto latitude = ImageExifService::find(tags, "GPS GPSLatitude");
    QVERIFY(latitude);
    // The ratios keep their stored numerators and denominators: the seconds stay 2959 / 100 and
    // are divided only when the coordinate is worked out.
    QCOMPARE(latitude->ratios, (QList<ExifRatio>{{48, 1}, {51, 1}, {2959, 100}}));
    const auto value =
        ImageExifService::parseGpsCoordinate(latitude, ImageExifService::find(tags, "GPS GPSLatitudeRef"));
    QVERIFY(qFuzzyCompare(*value, 48 + 51 / 60.0 + 29.59 / 3600));
    QCOMPARE(ImageExifService::find(tags, "Image Software")->printable, QStringLiteral("FixtureCam 1.0"));
    QCOMPARE(ImageExifService::find(tags, "Image Orientation")->printable, QStringLiteral("6"));
    QVERIFY(ImageExifService::find(tags, "EXIF DateTimeOriginal"));
    for (const auto &[key, tag] : ImageExifService::filter(tags, "gps"))
        QVERIFY(key.startsWith(QLatin1String("GPS ")));

    const QString plain = Fixtures::write(dir, "plain.png", Fixtures::png(Fixtures::photo(4, 4)));
    // A readable picture without tags gives an empty list. That differs from an unreadable file,
    // which throws.
    QVERIFY(ImageExifService::readFile(plain).isEmpty());
}

void TestImageExifInfoServices::jpegReadPastItsDamageShowsItsTags_data()
{
    Fixtures::addDamagedJpegRows(Fixtures::jpegsReadPastDamage());
}

// The tags and the facts of a JPEG that the tools read past its damage are
// those of its clean twin.
void TestImageExifInfoServices::jpegReadPastItsDamageShowsItsTags()
{
    // The names must match the columns that addDamagedJpegRows sets up, since QFETCH looks them up
    // by name.
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, clean);
    QTemporaryDir dir;
    const QByteArray exif = Fixtures::exifWithOrientation(6);
    // Both twins get the same EXIF block, so a difference in what is read can come only from the
    // damage in the picture data.
    const QString damaged = Fixtures::write(dir, "damaged.jpg", Fixtures::jpegWithExif(bytes, exif));
    const QString twin = Fixtures::write(dir, "twin.jpg", Fixtures::jpegWithExif(clean, exif));
    const ExifTagMap tags = ImageExifService::readFile(damaged);
    QCOMPARE(ImageExifService::find(tags, "Image Orientation")->printable, QStringLiteral("6"));
    // Compares just the number of tags; the orientation above is the one value checked.
    QCOMPARE(tags.size(), ImageExifService::readFile(twin).size());
    QCOMPARE(ImageInfoService::inspectFile(damaged).dimensions, ImageInfoService::inspectFile(twin).dimensions);
}

void TestImageExifInfoServices::filterCopies()
{
    ExifTagMap tags{{"Image Make", text("A")}, {"GPS GPSAltitude", text("1")}, {"EXIF FNumber", text("2")}};
    ExifTagMap all = ImageExifService::filter(tags, "all");
    // Writes through the filtered list to show that the source tags do not change with it.
    all[0].second.printable = "changed";
    QCOMPARE(tags[0].second.printable, QStringLiteral("A"));
    QCOMPARE(ImageExifService::filter(tags, "shooting").size(), 1);
    // value(0) gives an empty pair when nothing matched, so the comparison fails cleanly instead
    // of reading past the end.
    QCOMPARE(ImageExifService::filter(tags, "camera").value(0).first, QStringLiteral("Image Make"));
}

// Pass 0 asks the tag service and pass 1 the info service, since both must report an absent file
// with the same type, message and path.
void TestImageExifInfoServices::missingFiles()
{
    for (int service = 0; service < 2; ++service) {
        try {
            if (service == 0)
                ImageExifService::readFile("/nonexistent/a.jpg");
            else
                ImageInfoService::inspectFile("/nonexistent/a.jpg");
            // Reached when the call returns normally; QFAIL then records the failure and leaves
            // the test.
            QFAIL("no error");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.message(), QStringLiteral("图片文件不存在"));
            QCOMPARE(error.path(), QStringLiteral("/nonexistent/a.jpg"));
        }
    }
    QTemporaryDir dir;
    const QString text = Fixtures::write(dir, "t.png", "text");
    // The name says PNG but the content is plain text, so the error has to come from reading the
    // bytes.
    QVERIFY_THROWS_EXCEPTION(FormatError, ImageInfoService::inspectFile(text));
    // The metadata library's own errors come out as ours, with its message.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("text")}) {
        const QString unreadable = Fixtures::write(dir, "unreadable.jpg", bytes);
        try {
            ImageExifService::readFile(unreadable);
            QFAIL("no error");
        } catch (const FormatError &error) {
            // The wording belongs to the library, so the test asks just for some message.
            QVERIFY(!error.message().isEmpty());
        }
    }
}

// The ratio is divided by the greatest common divisor: 120 for 1920x1080, 2 for 1366x768, and 1
// for 999x1000, which stays as it is. The last row lies below a million pixels and so has no MP
// part.
void TestImageExifInfoServices::inspect_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("pixels");
    // clang-format off
    QTest::newRow("1920x1080") << QSize(1920, 1080) << "16:9" << "2.07 MP (2,073,600)";
    QTest::newRow("1366x768") << QSize(1366, 768) << "683:384" << "1.05 MP (1,049,088)";
    QTest::newRow("999x1000") << QSize(999, 1000) << "999:1000" << "999,000";
    // clang-format on
}

void TestImageExifInfoServices::inspect()
{
    QFETCH(QSize, size);
    QFETCH(QString, ratio);
    QFETCH(QString, pixels);
    QTemporaryDir dir;
    QImage image(size, QImage::Format_ARGB32);
    // An alpha below 255 gives the PNG real transparency, which the four channels and hasAlpha
    // checked below rely on.
    image.fill(qRgba(1, 2, 3, 200));
    const QString path = Fixtures::write(dir, "pic.png", RasterEncoder::png(image, 1));
    const ImageFileInfo info = ImageInfoService::inspectFile(path);
    QCOMPARE(info.name, QStringLiteral("pic.png"));
    QCOMPARE(info.path, path);
    QCOMPARE(info.format, QStringLiteral("PNG"));
    QCOMPARE(info.dimensions, QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    QCOMPARE(info.aspectRatio, ratio);
    QCOMPARE(info.pixelCount, pixels);
    QCOMPARE(info.channels, 4);
    QVERIFY(info.hasAlpha);
    QCOMPARE(info.bitsPerChannel, 8);
    // The file size depends on the encoder, so the expected text is made with sizeText itself;
    // formats() pins that function to fixed strings.
    QCOMPARE(info.sizeText, ImageInfoService::sizeText(QFileInfo(path).size()));
    QCOMPARE(info.modifiedText, QFileInfo(path).lastModified().toString("yyyy-MM-dd HH:mm:ss"));
}

void TestImageExifInfoServices::formats()
{
    // Sizes step by 1024, so 1536 bytes are 1.50 KB, while megapixels step by a million.
    QCOMPARE(ImageInfoService::sizeText(1023), QStringLiteral("1023 B"));
    QCOMPARE(ImageInfoService::sizeText(1536), QStringLiteral("1.50 KB"));
    QCOMPARE(ImageInfoService::sizeText(3145728), QStringLiteral("3.00 MB"));
    QCOMPARE(ImageInfoService::groupedNumber(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(ImageInfoService::groupedNumber(999), QStringLiteral("999"));
    QCOMPARE(ImageInfoService::pixelCountText(12000000), QStringLiteral("12.00 MP (12,000,000)"));
    // Zero sides must not lead to a division by zero. For 7 and 0 the common divisor is 7, which
    // gives 1:0.
    QCOMPARE(ImageInfoService::aspectRatioText(0, 0), QStringLiteral("0:0"));
    QCOMPARE(ImageInfoService::aspectRatioText(7, 0), QStringLiteral("1:0"));

    QTemporaryDir dir;
    const QByteArray bytes = Fixtures::jpeg(Fixtures::photo(4, 4));
    // The same bytes give JPEG, an empty text and JPG in turn, so the format shown comes from the
    // file name's last extension, not from the content.
    QCOMPARE(ImageInfoService::inspectFile(Fixtures::write(dir, "photo.jpeg", bytes)).format, QStringLiteral("JPEG"));
    QCOMPARE(ImageInfoService::inspectFile(Fixtures::write(dir, "noext", bytes)).format, QString());
    QCOMPARE(ImageInfoService::inspectFile(Fixtures::write(dir, "my.photo.jpg", bytes)).format, QStringLiteral("JPG"));
}

APP_TEST(TestImageExifInfoServices)
#include "test_image_exif_info_services.moc"
