/*
 * Drives the EXIF, picture facts and colour analysis pages, with the rows, checkerboard and
 * formatting helpers behind them, and compares what a user would see. A page test builds a
 * ProviderContainer with its texts, and with fake services where content or timing must be
 * controlled, then creates a page, loads a path and reads the page's widgets and the container's
 * latest notice. Reads that wait on a FakeClock finish only when the test advances it, so a newer
 * read can overtake an older one or a page can close first. The fake platform is shared by all the
 * tests.
 */
#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/clock.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_result_panel.h"
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_widgets.h"
#include "features/image_tools/ui/pages/image_color_analysis/image_color_analysis_page.h"
#include "features/image_tools/ui/pages/image_exif/exif_detail_view.h"
#include "features/image_tools/ui/pages/image_exif/image_exif_page.h"
#include "features/image_tools/ui/pages/image_info/image_info_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <exiv2/exiv2.hpp>

using namespace std::chrono_literals;

namespace {

// The image has an alpha channel even for opaque colours, so the same helper serves clear and
// half-transparent pictures.
QImage flat(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A JPEG whose GPS position is written through the EXIF library.
QString gpsJpeg(const QTemporaryDir &dir, const QString &name, const char *latitude, const char *latitudeRef,
                const char *longitude, const char *longitudeRef)
{
    // The JPEG must be on disk before Exiv2 opens it; the tags are then added to that same file.
    const QString path = Fixtures::write(dir, name, Fixtures::jpeg(Fixtures::photo(32, 24)));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Make"] = "FixtureCam";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = latitudeRef;
    Exiv2::URationalValue lat;
    // The text holds three fractions for degrees, minutes and seconds, as in "22/1 15/1 0/1".
    lat.read(latitude);
    // add stores its own copy of the value, so the local one may go out of scope.
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = longitudeRef;
    Exiv2::URationalValue lon;
    lon.read(longitude);
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    // Until this call the new tags exist only in memory and the file on disk has none of them.
    image->writeMetadata();
    return path;
}

// The printable text is the same for every ratio tag; only the ratios carry data.
ExifTag ratioTag(QList<ExifRatio> ratios)
{
    ExifTag tag;
    tag.isRatio = true;
    tag.ratios = std::move(ratios);
    tag.printable = QStringLiteral("ratios");
    return tag;
}

ExifTag textTag(const QString &text)
{
    ExifTag tag;
    tag.printable = text;
    return tag;
}

// The tags are taken by value and so live in the coroutine's own frame. The lambdas that call this
// are plain functions, and their captures need not last until the task ends.
QCoro::Task<ExifTagMap> fixedTags(ExifTagMap tags)
{
    co_return tags;
}

// The statistics are fixed and do not depend on the colours passed in; tests compare the panel's
// texts with them. The three ratios add up to 1: 0.1234 + 0.4567 + 0.4199.
ImageColorAnalysis analysisOf(QList<ColorInfo> colors)
{
    ImageColorAnalysis analysis;
    analysis.colors = std::move(colors);
    analysis.stats = {.averageBrightness = 0.5,
                      .averageSaturation = 0.25,
                      .colorfulness = 12.5,
                      .dominantHue = QStringLiteral("蓝色"),
                      .tone = QStringLiteral("冷色调"),
                      .warmRatio = 0.1234,
                      .coolRatio = 0.4567,
                      .neutralRatio = 0.4199};
    return analysis;
}

// The chip must hold a label with this key, since the result of findChild is used directly. The
// same goes for chipShare.
QString chipHex(QWidget *chip)
{
    return chip->findChild<QLabel *>(MCPDebugKeys::colorChipHex())->text();
}

QString chipShare(QWidget *chip)
{
    return chip->findChild<QLabel *>(MCPDebugKeys::colorChipShare())->text();
}

} // namespace

class TestImageAnalysisPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueOpensPages();
    void tagNames_data();
    void tagNames();
    void mapAddress_data();
    void mapAddress();
    void gpsCardFromJpeg();
    void gpsCardNeedsBothCoordinates_data();
    void gpsCardNeedsBothCoordinates();
    void exifWithoutTagsAndFailures();
    void exifCategorySurvives();
    void infoRowLayout_data();
    void infoRowLayout();
    void infoTransparency_data();
    void infoTransparency();
    void infoFailureClearsFacts();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void infoLayout();
    void checkerboard();
    void colorFlatPictureAndCopy();
    void colorFormatting();
    void colorCountChange();
    void colorTransparentFails();
    void colorLayout();
    void latestReadWins();
    void dropReadsOnce_data();
    void dropReadsOnce();
    void closedPagesStayQuiet();
    void screenshots_data();
    void screenshots();

private:
    // Lives as long as the test object. Its opener and clipboard keep what the pages hand over, so
    // entries from one test are still there in the next unless cleared.
    FakePlatform m_platform;
};

void TestImageAnalysisPages::initTestCase()
{
    // Qt Test calls initTestCase before the other slots, so every page is built with the look
    // already applied.
    Screens::applyLook();
}

void TestImageAnalysisPages::catalogueOpensPages()
{
    ProviderContainer container(imageToolFallbackTexts());
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    navigator.setRoot(catalogue);
    QVERIFY(catalogue->navigateToTool(QStringLiteral("exif_info")));
    QVERIFY(qobject_cast<ImageExifPage *>(navigator.top()));
    navigator.pop();
    // Leaving a page may take longer than the call to pop, so the depth is polled before the next
    // tool is opened.
    QTRY_COMPARE(navigator.depth(), 1);
    QVERIFY(catalogue->navigateToTool(QStringLiteral("image_info")));
    QVERIFY(qobject_cast<ImageInfoPage *>(navigator.top()));
    navigator.pop();
    QTRY_COMPARE(navigator.depth(), 1);
    QVERIFY(catalogue->navigateToTool(QStringLiteral("color_analysis")));
    QVERIFY(qobject_cast<ImageColorAnalysisPage *>(navigator.top()));
}

// The prefixes "EXIF " and "Image " are dropped, other groups stay, and a space goes in where a
// small letter meets a capital. ISOSpeedRatings therefore becomes "ISOSpeed Ratings", while
// FNumber has no such place and stays whole.
void TestImageAnalysisPages::tagNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("exif") << "EXIF ExposureTime" << "Exposure Time";
    QTest::newRow("image") << "Image Make" << "Make";
    QTest::newRow("capitals") << "EXIF FNumber" << "FNumber";
    QTest::newRow("run") << "EXIF ISOSpeedRatings" << "ISOSpeed Ratings";
    QTest::newRow("gps") << "GPS GPSAltitudeRef" << "GPS GPSAltitude Ref";
    // Neither of the two spaces is left, so the shown name has no leading blank.
    QTest::newRow("two spaces") << "EXIF  ExifVersion" << "Exif Version";
    QTest::newRow("other group") << "Interoperability InteroperabilityIndex"
                                 << "Interoperability Interoperability Index";
    // The Thumbnail group is replaced by the translated word that the caller passes in.
    QTest::newRow("thumbnail") << "Thumbnail JPEGInterchangeFormat" << "缩略图 JPEGInterchange Format";
    // Prefixes are matched with their case: "exif " in small letters is not removed.
    QTest::newRow("case") << "exif Make" << "exif Make";
    // clang-format on
}

void TestImageAnalysisPages::tagNames()
{
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QCOMPARE(ExifDetailView::formatTagName(key, QStringLiteral("缩略图")), shown);
}

void TestImageAnalysisPages::mapAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("url");
    // Coordinates are written without padding zeros, and a negative one keeps its sign.
    QTest::newRow("fractions") << "https://maps.test" << -22.25 << 114.125 << "https://maps.test/maps?q=-22.25,114.125";
    // A slash at the end of the base is not doubled, and a whole number keeps one decimal, as in
    // 31.0.
    QTest::newRow("whole") << "https://maps.test/" << 31.0 << -8.0 << "https://maps.test/maps?q=31.0,-8.0";
    QTest::newRow("half") << "https://maps.test" << 31.5 << 0.1 << "https://maps.test/maps?q=31.5,0.1";
    // A base needs both https and a host; without either one the address comes back empty.
    QTest::newRow("plain http") << "http://maps.test" << 1.0 << 2.0 << "";
    QTest::newRow("no host") << "https://" << 1.0 << 2.0 << "";
}

void TestImageAnalysisPages::mapAddress()
{
    QFETCH(QString, base);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, url);
    QCOMPARE(ImageExifPage::mapUrl(base, latitude, longitude), url);
    // This does not depend on the row: the built-in base has to meet the same https rule as the
    // ones above.
    QVERIFY(ImageExifPage::defaultMapBaseUrl().startsWith(QLatin1String("https://")));
}

void TestImageAnalysisPages::gpsCardFromJpeg()
{
    QTemporaryDir dir;
    // 22 degrees 15 minutes south is -(22 + 15 / 60) = -22.25, and 114 degrees 7 minutes 30
    // seconds east is 114 + 7 / 60 + 30 / 3600 = 114.125. The reference letter gives the sign.
    const QString path = gpsJpeg(dir, QStringLiteral("gps.jpg"), "22/1 15/1 0/1", "S", "114/1 7/1 30/1", "E");
    ProviderContainer container(
        imageToolFallbackTexts({exifMapBaseUrlProvider.overrideWithValue(QStringLiteral("https://maps.test"))}));
    ImageExifPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.loadImage(path));
    QCOMPARE(page.shell()->view(), AnalysisPageShell::View::result);
    QVERIFY(!page.detail()->gpsCard()); // only on the gps tab
    // Clicking the chip, instead of calling selectCategory, also covers the connection from the
    // chip to the page.
    page.detail()->chip(QStringLiteral("gps"))->click();
    QCOMPARE(page.category(), QStringLiteral("gps"));
    QVERIFY(page.detail()->gpsCard());
    // The card pads to six decimals and adds a degree sign, while the map address further down
    // carries the same number in its short form.
    QCOMPARE(page.detail()->gpsCard()->findChild<QLabel *>(MCPDebugKeys::exifGpsLatitude())->text(),
             QStringLiteral("纬度: -22.250000°"));
    QCOMPARE(page.detail()->gpsCard()->findChild<QLabel *>(MCPDebugKeys::exifGpsLongitude())->text(),
             QStringLiteral("经度: 114.125000°"));
    // The opener is shared between tests, so links opened earlier would spoil the count of 1
    // below.
    m_platform.opener->openedUrls.clear();
    page.detail()->mapButton()->click();
    QTRY_COMPARE(m_platform.opener->openedUrls.size(), 1);
    QCOMPARE(m_platform.opener->openedUrls.constFirst().toString(),
             QStringLiteral("https://maps.test/maps?q=-22.25,114.125"));
    // A link that opens as expected brings no notice.
    QVERIFY(!lastImageToolFeedback(container));
}

// The card needs a longitude and a latitude of three ratios. When either is missing, the page
// shows the GPS tags as a plain list instead.
void TestImageAnalysisPages::gpsCardNeedsBothCoordinates_data()
{
    QTest::addColumn<bool>("withLongitude");
    QTest::addColumn<int>("latitudeRatios");
    QTest::newRow("no longitude") << false << 3;
    QTest::newRow("two ratios") << true << 2;
}

void TestImageAnalysisPages::gpsCardNeedsBothCoordinates()
{
    QFETCH(bool, withLongitude);
    QFETCH(int, latitudeRatios);
    QList<ExifRatio> latitude{{31, 1}, {30, 1}, {0, 1}};
    // Cutting the list to 2 drops the seconds and keeps degrees and minutes; 3 leaves it whole.
    latitude.resize(latitudeRatios);
    ExifTagMap tags{
        {"Image Make", textTag("Cam")}, {"GPS GPSLatitudeRef", textTag("N")}, {"GPS GPSLatitude", ratioTag(latitude)}};
    if (withLongitude)
        tags.append({"GPS GPSLongitude", ratioTag({{1, 1}, {0, 1}, {0, 1}})});
    const auto read = [tags](QString) { return fixedTags(tags); };
    ProviderContainer container(imageToolFallbackTexts({fakeExifService(read)}));
    ImageExifPage page(container);
    page.resize(1280, 850);
    // The category is chosen before any picture is loaded and must still hold once the tags
    // arrive.
    page.selectCategory(QStringLiteral("gps"));
    // The fake reader ignores the path, so the tags appear without a file behind them.
    waitForTask(page.loadImage(QStringLiteral("/in/a.jpg")));
    QVERIFY(!page.detail()->gpsCard());
    QCOMPARE(page.detail()->shownView(), QStringLiteral("list"));
    // The make belongs to another category. That leaves the latitude and its reference, and the
    // longitude when it is present.
    QCOMPARE(page.detail()->rows().size(), withLongitude ? 3 : 2);
    QCOMPARE(page.detail()->rows().constFirst()->name(), QStringLiteral("GPS GPSLatitude Ref"));
}

void TestImageAnalysisPages::exifWithoutTagsAndFailures()
{
    QTemporaryDir dir;
    const QString png = Fixtures::write(dir, QStringLiteral("plain.png"), Fixtures::png(Fixtures::photo(40, 30)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageExifPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.loadImage(png));
    // A picture without tags is a normal result, not a failure: the page says so in the detail
    // view and sends no notice.
    QVERIFY(!page.tags());
    QCOMPARE(page.detail()->shownView(), QStringLiteral("no_exif"));
    for (const QString &id : ExifDetailView::categoryIds())
        QVERIFY(page.detail()->chip(id)->isVisible());
    QVERIFY(Screens::visibleTexts(&page).contains(QStringLiteral("此图片不包含 EXIF 信息")));
    QVERIFY(!lastImageToolFeedback(container));
    // The preview is filled separately from the tags and may come later, so it is polled rather
    // than read once.
    QTRY_VERIFY(!page.preview()->showsPlaceholder() && page.isVisible());

    const QString gone = Fixtures::write(dir, QStringLiteral("gone.jpg"), Fixtures::jpeg(Fixtures::photo(8, 8)));
    // The file is written and removed again, which leaves a well-formed path with nothing behind
    // it.
    QFile::remove(gone);
    waitForTask(page.loadImage(gone));
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("读取 EXIF 信息失败: 图片文件不存在"));
    // The failed file still becomes the current one: the path moves to it and the result view
    // stays, in the same state as for a picture without tags.
    QCOMPARE(page.path(), gone);
    QCOMPARE(page.shell()->view(), AnalysisPageShell::View::result);
    QCOMPARE(page.detail()->shownView(), QStringLiteral("no_exif"));
    QTRY_VERIFY(page.preview()->showsPlaceholder());
}

void TestImageAnalysisPages::exifCategorySurvives()
{
    const ExifTagMap tags{{"Image Make", textTag("Cam")}, {"EXIF FNumber", textTag("2.8")}};
    const auto read = [tags](QString) { return fixedTags(tags); };
    ProviderContainer container(imageToolFallbackTexts({fakeExifService(read)}));
    ImageExifPage page(container);
    page.resize(1280, 850);
    waitForTask(page.loadImage(QStringLiteral("/in/a.jpg")));
    page.detail()->chip(QStringLiteral("gps"))->click();
    // This differs from no_exif: the picture has tags, but none of them falls under the selected
    // category.
    QCOMPARE(page.detail()->shownView(), QStringLiteral("empty_category"));
    QVERIFY(page.detail()->chip(QStringLiteral("gps"))->isChecked());
    page.detail()->chip(QStringLiteral("gps"))->click(); // the selected chip stays selected
    QVERIFY(page.detail()->chip(QStringLiteral("gps"))->isChecked());
    waitForTask(page.loadImage(QStringLiteral("/in/b.jpg")));
    QCOMPARE(page.category(), QStringLiteral("gps"));
    // Clearing drops the picture and its path but not the category, so the next picture opens on
    // the same tab.
    page.clearImage();
    QCOMPARE(page.shell()->view(), AnalysisPageShell::View::empty);
    QVERIFY(!page.path());
    QCOMPARE(page.category(), QStringLiteral("gps"));
    page.detail()->chip(QStringLiteral("shooting"))->click();
    waitForTask(page.loadImage(QStringLiteral("/in/c.jpg")));
    // The f-number counts as shooting data and the make does not, so one of the two tags is
    // listed.
    QCOMPARE(page.detail()->rows().size(), 1);
    QCOMPARE(page.detail()->rows().constFirst()->value(), QStringLiteral("2.8"));
    QVERIFY(page.detail()->chip(QStringLiteral("shooting"))->isChecked());
}

void TestImageAnalysisPages::infoRowLayout_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<int>("nameWidth");
    QTest::newRow("exif narrow") << 0.28 << 120.0 << 240.0 << 599 << true << 599;
    QTest::newRow("exif 600") << 0.28 << 120.0 << 240.0 << 600 << false << 168;
    QTest::newRow("exif wide") << 0.28 << 120.0 << 240.0 << 1000 << false << 240;
    QTest::newRow("info 600") << 0.24 << 80.0 << 120.0 << 600 << false << 120;
}

void TestImageAnalysisPages::infoRowLayout()
{
    QFETCH(double, factor);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, width);
    QFETCH(bool, stacked);
    QFETCH(int, nameWidth);
    ProviderContainer container(imageToolFallbackTexts());
    SelectableInfoRow row(toolKitTheme(container), QStringLiteral("Name"), QStringLiteral("Value"), factor, minimum,
                          maximum);
    row.resize(width, 60);
    // A hidden widget gets its pending resize event when it is shown, so the row's layout is read
    // only after this.
    row.show();
    QCOMPARE(row.isStacked(), stacked);
    QCOMPARE(row.nameWidth(), nameWidth);
    QVERIFY(row.valueLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

// The last fact tells whether the picture is transparent: 是 (yes) for the WebP with an alpha of
// 100, 否 (no) for the opaque BMP.
void TestImageAnalysisPages::infoTransparency_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("transparent");
    QTest::newRow("webp") << "alpha.webp" << Fixtures::viaQt(flat(20, 10, QColor(10, 20, 30, 100)), "webp") << "是";
    QTest::newRow("bmp") << "plain.bmp" << Fixtures::viaQt(flat(20, 10, QColor(10, 20, 30)), "bmp") << "否";
}

void TestImageAnalysisPages::infoTransparency()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, transparent);
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, name, bytes);
    ProviderContainer container(imageToolFallbackTexts());
    ImageInfoPage page(container);
    page.resize(1280, 850);
    waitForTask(page.loadImage(path));
    QVERIFY(page.facts());
    const auto rows = page.shownRows();
    // The checks below address rows by index, so a fact added or moved on the page shifts them and
    // they must be changed together.
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows.at(0), (std::pair<QString, QString>{"文件名", page.facts()->name}));
    QCOMPARE(rows.at(1).second, path);
    QCOMPARE(rows.at(2).second, page.facts()->sizeText);
    QCOMPARE(rows.at(5).second, page.facts()->dimensions);
    QCOMPARE(rows.at(6).second, QStringLiteral("20 像素"));
    QCOMPARE(rows.at(7).second, QStringLiteral("10 像素"));
    QCOMPARE(rows.at(8).second, page.facts()->aspectRatio);
    // The depth is counted per pixel, not per channel: 8 bits in 4 channels would read as 32 位.
    QCOMPARE(rows.at(10).second, QStringLiteral("%1 位").arg(page.facts()->bitsPerChannel * page.facts()->channels));
    QCOMPARE(rows.at(12), (std::pair<QString, QString>{"是否透明", transparent}));
    QVERIFY(!lastImageToolFeedback(container));
}

void TestImageAnalysisPages::infoFailureClearsFacts()
{
    QTemporaryDir dir;
    const QString good = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(8, 6)));
    const QString bad = Fixtures::write(dir, QStringLiteral("b.png"), "not a picture");
    ProviderContainer container(imageToolFallbackTexts());
    ImageInfoPage page(container);
    page.resize(1280, 850);
    waitForTask(page.loadImage(good));
    QVERIFY(page.facts());
    // The same page is used again, so facts left over from the good picture would show up in the
    // checks below.
    waitForTask(page.loadImage(bad));
    QVERIFY(!page.facts());
    QCOMPARE(page.path(), bad);
    // The rows stay in place without facts: width and height fall back to zero pixels, the others
    // to a dash.
    for (const auto &[label, value] : page.shownRows()) {
        if (label == QStringLiteral("宽度") || label == QStringLiteral("高度"))
            QCOMPARE(value, QStringLiteral("0 像素"));
        else
            QCOMPARE(value, QStringLiteral("-"));
    }
    // The notice names the picture by its file name alone, not by the full temporary path.
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("无法读取图片信息: 无法读取“b.png”：文件已损坏或格式不受支持"));
}

void TestImageAnalysisPages::unreadablePictureIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// The services' "无法解析图片: " and the path reach the user as one sentence in
// the window's language that names the picture.
void TestImageAnalysisPages::unreadablePictureIsNamed()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    // A correct PNG signature followed by filler: the start looks like a PNG, but there is no
    // chunk structure behind it to decode.
    const QString bad =
        Fixtures::write(dir, QStringLiteral("junk.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a'));
    ProviderContainer container(Screens::languageOverrides(language));
    // The expected text comes from the same container and language as the pages, so the test does
    // not repeat any translation.
    const QString sentence = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable_file"), {},
                                      {{QStringLiteral("file"), QStringLiteral("junk.png")}});
    // Guards the expectation itself: a key without an English text could otherwise match on both
    // sides and pass unnoticed.
    QCOMPARE(Screens::hasHan(sentence), language != QLatin1String("en_US"));
    // Each page puts the shared sentence into a message of its own, through the error placeholder.
    const auto shown = [&](const char *key) {
        return i18n::tr(&container, QString::fromLatin1(key), {}, {{QStringLiteral("error"), sentence}});
    };
    ImageInfoPage info(container);
    waitForTask(info.loadImage(bad));
    QCOMPARE(lastImageToolFeedback(container)->message, shown("image_tools.info.read_failed"));
    // Both pages report to the same container, where only the latest notice can be read, so each
    // message is compared before the next page loads.
    ImageColorAnalysisPage colours(container);
    waitForTask(colours.loadImage(bad));
    QCOMPARE(lastImageToolFeedback(container)->message, shown("image_tools.color_analysis.failed"));
}

void TestImageAnalysisPages::infoLayout()
{
    // When stacked, the preview's height depends on the width: 302.4 at 599 and 358.4 at 800. The
    // pages below show this as 302 pixels at width 560 and 358 at 899.
    QCOMPARE(ImageInfoPage::compactPreviewHeight(800), 358.4);
    QCOMPARE(ImageInfoPage::compactPreviewHeight(599), 302.4);
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(8, 6)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageInfoPage page(container);
    page.show();
    waitForTask(page.loadImage(path));
    // The two columns start at 900, which is why 899 and 900 are both listed. A height of -1 marks
    // the rows where the card is compared with half of the body's width instead.
    for (const auto &[width, sideBySide, height] :
         QList<std::tuple<int, bool, int>>{{1280, true, -1}, {900, true, -1}, {899, false, 358}, {560, false, 302}}) {
        page.resize(width, 850);
        // The arrangement may change a little after the resize, so it is polled before sizes are
        // read.
        QTRY_COMPARE(page.body()->isSideBySide(), sideBySide);
        if (height > 0)
            QCOMPARE(page.previewCard()->height(), height);
        else
            QVERIFY(qAbs(page.previewCard()->width() - page.body()->width() / 2) < 40);
    }
}

void TestImageAnalysisPages::checkerboard()
{
    // Squares measure 10 pixels and a partial one counts as a whole: 35 pixels need 4 columns and
    // 25 need 3 rows.
    QCOMPARE(CheckerboardView::squareCount(QSize(35, 25)), QSize(4, 3));
    QCOMPARE(CheckerboardView::squareCount(QSize(25, 15)), QSize(3, 2));
    // A null picture leaves the board bare, so the squares themselves can be read.
    const QImage board = CheckerboardView::render(QSize(35, 25), QImage());
    // The shade follows column plus row, dark grey for an even sum and light for an odd one. (12,
    // 2) is column 1, row 0 and so light; (21, 21) is column 2, row 2 and so dark.
    QCOMPARE(board.pixel(0, 0), 0xFFE0E0E0u);
    QCOMPARE(board.pixel(12, 2), 0xFFF5F5F5u);
    QCOMPARE(board.pixel(34, 24), 0xFFF5F5F5u); // column 3, row 2
    QCOMPARE(board.pixel(24, 14), 0xFFF5F5F5u);
    QCOMPARE(board.pixel(21, 21), 0xFFE0E0E0u);
}

void TestImageAnalysisPages::colorFlatPictureAndCopy()
{
    QTemporaryDir dir;
    const QString path =
        Fixtures::write(dir, QStringLiteral("flat.png"), Fixtures::png(flat(30, 20, QColor(96, 160, 224))));
    ProviderContainer container(imageToolFallbackTexts());
    ImageColorAnalysisPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.loadImage(path));
    const QList<QWidget *> chips = page.panel()->chips();
    // A new page asks for 8 colours, but the number is an upper limit: one flat colour gives one
    // chip.
    QCOMPARE(chips.size(), 1);
    // 96, 160 and 224 are 60, A0 and E0 in hexadecimal. The chip shows capitals, while the copied
    // text and its notice use small letters.
    QCOMPARE(chipHex(chips.constFirst()), QStringLiteral("#60A0E0"));
    QCOMPARE(chipShare(chips.constFirst()), QStringLiteral("100.0%"));
    QVERIFY(page.panel()->showsStatistics());
    Screens::tap(chips.constFirst());
    QCOMPARE(m_platform.clipboard->currentText, QStringLiteral("#60a0e0"));
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::info);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已复制: #60a0e0"));
}

void TestImageAnalysisPages::colorFormatting()
{
    QCOMPARE(ColorAnalysisFormat::hex(QColor(224, 192, 160)), QStringLiteral("#e0c0a0"));
    QCOMPARE(ColorAnalysisFormat::hex(QColor(1, 2, 3)), QStringLiteral("#010203"));
    // 0.1234 is 12.34 %, rounded to one decimal.
    QCOMPARE(ColorAnalysisFormat::share(0.1234), QStringLiteral("12.3%"));
    // A band weighs its share in whole per cent, rounded: 0.4 % becomes 0 and 0.5 % becomes 1.
    QCOMPARE(ColorAnalysisFormat::bandWeight(0.004), 0);
    QCOMPARE(ColorAnalysisFormat::bandWeight(0.005), 1);
    // Blue weighs 0, so its band starts and ends at the same pixel. Green must still reach 200, or
    // the strip would end in a gap.
    const auto edges = ColorStrip::bandEdges({{Qt::red, 0.5}, {Qt::blue, 0.004}, {Qt::green, 0.5}}, 200);
    QCOMPARE(edges.at(1).first, edges.at(1).second);
    QCOMPARE(edges.at(2).second, 200);

    const auto analyze = [](QString, int) -> QCoro::Task<ImageColorAnalysis> {
        co_return analysisOf({{QColor(10, 20, 30), 0.4567}, {QColor(224, 192, 160), 0.5433}});
    };
    ProviderContainer container(imageToolFallbackTexts({fakeColorAnalysisService(analyze)}));
    ImageColorAnalysisPage page(container);
    page.resize(1280, 850);
    waitForTask(page.loadImage(QStringLiteral("/in/a.png")));
    QCOMPARE(chipShare(page.panel()->chips().constFirst()), QStringLiteral("45.7%"));
    QCOMPARE(chipHex(page.panel()->chips().at(1)), QStringLiteral("#E0C0A0"));
    // Rows and bars show the fixed figures of analysisOf: a brightness of 0.5 reads 50.0% and a
    // warm ratio of 0.1234 reads 12.3%.
    const auto stats = page.panel()->statRows();
    QCOMPARE(stats.size(), 5);
    QCOMPARE(stats.at(0).second, QStringLiteral("50.0%"));
    // The colourfulness is no share, so it is shown as a plain number without a per cent sign.
    QCOMPARE(stats.at(2), (std::pair<QString, QString>{"色彩丰富度", "12.5"}));
    QCOMPARE(stats.at(3).second, QStringLiteral("蓝色"));
    QCOMPARE(stats.at(4).second, QStringLiteral("冷色调"));
    const auto bars = page.panel()->bars();
    QCOMPARE(bars.size(), 3);
    QCOMPARE(bars.at(0)->valueText(), QStringLiteral("12.3%"));
    QCOMPARE(bars.at(1)->valueText(), QStringLiteral("45.7%"));
}

void TestImageAnalysisPages::colorCountChange()
{
    FakeClock clock;
    QList<int> counts;
    const auto analyze = [&clock, &counts](QString, int count) -> QCoro::Task<ImageColorAnalysis> {
        // Noted before the wait, so the list holds every request, including one that has not
        // finished.
        counts << count;
        co_await delay(clock, 10ms);
        QList<ColorInfo> colors;
        // Steps of 10 in red keep the colours distinct, and equal shares of 1 / count add up to 1.
        for (int i = 0; i < count; ++i)
            colors.append({QColor(i * 10, 0, 0), 1.0 / count});
        co_return analysisOf(colors);
    };
    ProviderContainer container(imageToolFallbackTexts({fakeColorAnalysisService(analyze)}));
    ImageColorAnalysisPage page(container);
    page.resize(1280, 850);
    // Started without waiting for it: the fake answers only after the clock moves, so waiting here
    // would never end.
    fireAndForget(page.loadImage(QStringLiteral("/in/a.png")));
    clock.advance(10ms);
    QTRY_COMPARE(page.panel()->chips().size(), 8);
    QComboBox *box = page.panel()->countBox();
    QCOMPARE(box->currentText(), QStringLiteral("8 色"));
    // setCurrentIndex alone does not send activated, which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand. Index 0 is the entry for 4 colours.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    QCOMPARE(page.colorCount(), 4);
    QCOMPARE(page.shell()->view(), AnalysisPageShell::View::loading);
    QCOMPARE(page.colors().size(), 8); // kept until the new result
    clock.advance(10ms);
    QTRY_COMPARE(page.shell()->view(), AnalysisPageShell::View::result);
    QVERIFY(page.panel()->chips().size() <= 4);
    // The new choice led to exactly one further analysis, for the picture already loaded.
    QCOMPARE(counts, (QList<int>{8, 4}));
    // Clearing the picture keeps the chosen count, so the next picture is analysed for 4 colours
    // and not for the initial 8.
    page.clearImage();
    QCOMPARE(page.colorCount(), 4);
    fireAndForget(page.loadImage(QStringLiteral("/in/b.png")));
    clock.advance(10ms);
    QTRY_COMPARE(page.shell()->view(), AnalysisPageShell::View::result);
    QCOMPARE(counts.last(), 4);
    QCOMPARE(page.panel()->countBox()->currentText(), QStringLiteral("4 色"));
}

void TestImageAnalysisPages::colorTransparentFails()
{
    QTemporaryDir dir;
    const QString flatPath =
        Fixtures::write(dir, QStringLiteral("flat.png"), Fixtures::png(flat(10, 10, QColor(96, 160, 224))));
    // Every pixel has an alpha of 0, which leaves no visible colour to count.
    const QString clear =
        Fixtures::write(dir, QStringLiteral("clear.png"), Fixtures::png(flat(10, 10, QColor(0, 0, 0, 0))));
    ProviderContainer container(imageToolFallbackTexts());
    ImageColorAnalysisPage page(container);
    page.resize(1280, 850);
    // A good result comes first, so that colours left over from it would be noticed after the
    // failure.
    waitForTask(page.loadImage(flatPath));
    QCOMPARE(page.colors().size(), 1);
    waitForTask(page.loadImage(clear));
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("分析失败: 图片没有可分析的可见像素"));
    QCOMPARE(page.shell()->view(), AnalysisPageShell::View::result);
    // While a changed count is being analysed the old colours stay, as colorCountChange shows;
    // after a failure they must go, since they belong to another picture.
    QVERIFY(page.colors().isEmpty());
    QVERIFY(page.panel()->showsNoData());
    QVERIFY(!page.panel()->showsStatistics());
}

void TestImageAnalysisPages::colorLayout()
{
    // The values fit 0.46 of the body's height, held between 308 and 494: 0.46 x 800 = 368, 0.46 x
    // 500 = 230 is raised to 308, and 0.46 x 1200 = 552 is lowered to 494. With no height given,
    // the result is that of 760.
    QCOMPARE(ColorAnalysisResultPanel::compactPreviewHeight(std::nullopt), 349.6);
    QCOMPARE(ColorAnalysisResultPanel::compactPreviewHeight(800.0), 368.0);
    QCOMPARE(ColorAnalysisResultPanel::compactPreviewHeight(500.0), 308.0);
    QCOMPARE(ColorAnalysisResultPanel::compactPreviewHeight(1200.0), 494.0);
    const auto analyze = [](QString, int) -> QCoro::Task<ImageColorAnalysis> {
        co_return analysisOf({{QColor(10, 20, 30), 1.0}});
    };
    ProviderContainer container(imageToolFallbackTexts({fakeColorAnalysisService(analyze)}));
    ImageColorAnalysisPage page(container);
    page.show();
    page.resize(700, 850);
    waitForTask(page.loadImage(QStringLiteral("/in/a.png")));
    QTRY_VERIFY(!page.panel()->body()->isSideBySide());
    // Both sides are worked out again on each try, as the body's height can still change while the
    // layout settles.
    QTRY_COMPARE(page.panel()->leftPanel()->height(),
                 int(std::lround(ColorAnalysisResultPanel::compactPreviewHeight(page.panel()->body()->height()))));
    // The panel may rebuild its bars while it settles: read the first one anew each time.
    const auto bar = [&page] { return page.panel()->bars().constFirst(); };
    // Under 600 the bar places its parts on top of each other. The lower bound skips the moment
    // before the bar has been laid out.
    QTRY_VERIFY(bar()->width() > 0 && bar()->width() < 600);
    QVERIFY(bar()->isStacked());
    // Wide enough for two columns that still leave the bar at least 600, where label, track and
    // value stand in one line from left to right.
    page.resize(1600, 850);
    QTRY_VERIFY(page.panel()->body()->isSideBySide());
    QTRY_VERIFY(bar()->width() >= 600);
    QTRY_VERIFY(!bar()->isStacked() && bar()->track()->x() > bar()->label()->x()
                && bar()->value()->x() > bar()->track()->x());
}

void TestImageAnalysisPages::latestReadWins()
{
    // Declared before the container and the pages and so destroyed after them; the fakes, which
    // are kept until the program ends, hold only a reference to it.
    FakeClock clock;
    // Only first.png waits for the clock. Any other path finishes at once, so the second read
    // completes while the first still hangs.
    const auto slowFirst = [&clock](QString path) -> QCoro::Task<> {
        if (path.endsWith(QLatin1String("first.png")))
            co_await delay(clock, 100ms);
    };
    const auto read = [slowFirst](QString path) -> QCoro::Task<ExifTagMap> {
        auto wait = slowFirst(path);
        co_await wait;
        co_return ExifTagMap{{"Image Make", textTag(path)}};
    };
    const auto inspect = [slowFirst](QString path) -> QCoro::Task<ImageFileInfo> {
        auto wait = slowFirst(path);
        co_await wait;
        co_return ImageFileInfo{.name = path};
    };
    const auto analyze = [slowFirst](QString path, int) -> QCoro::Task<ImageColorAnalysis> {
        auto wait = slowFirst(path);
        co_await wait;
        // Red stands for the overtaken picture and blue for the one that must stay.
        co_return analysisOf({{path.endsWith(QLatin1String("first.png")) ? Qt::red : Qt::blue, 1.0}});
    };
    ProviderContainer container(
        imageToolFallbackTexts({fakeExifService(read), fakeInfoService(inspect), fakeColorAnalysisService(analyze)}));
    {
        ImageExifPage page(container);
        fireAndForget(page.loadImage(QStringLiteral("/in/first.png")));
        waitForTask(page.loadImage(QStringLiteral("/in/second.png")));
        // Lets the first read answer late, when the page already shows the second picture; the
        // page has to drop that answer. The other two pages go through the same steps.
        clock.advance(100ms);
        settleImageToolWork();
        QCOMPARE(page.path(), QStringLiteral("/in/second.png"));
        QCOMPARE(page.tags()->constFirst().second.printable, QStringLiteral("/in/second.png"));
    }
    {
        ImageInfoPage page(container);
        fireAndForget(page.loadImage(QStringLiteral("/in/first.png")));
        waitForTask(page.loadImage(QStringLiteral("/in/second.png")));
        clock.advance(100ms);
        settleImageToolWork();
        QCOMPARE(page.facts()->name, QStringLiteral("/in/second.png"));
        QCOMPARE(page.shownRows().constFirst().second, QStringLiteral("/in/second.png"));
    }
    {
        ImageColorAnalysisPage page(container);
        fireAndForget(page.loadImage(QStringLiteral("/in/first.png")));
        waitForTask(page.loadImage(QStringLiteral("/in/second.png")));
        clock.advance(100ms);
        settleImageToolWork();
        QCOMPARE(page.colors().constFirst().color, QColor(Qt::blue));
        // The dropped answer must not leave the page looking busy either.
        QVERIFY(!page.isAnalyzing());
    }
    // Being overtaken is no failure, so none of the three pages may have sent a notice.
    QVERIFY(!lastImageToolFeedback(container));
}

// A drop on the zone could be handled twice, by the zone and by the area around it, so the test
// counts the reads for both targets.
void TestImageAnalysisPages::dropReadsOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onZone");
    // The picture itself is accepted here, but the text file dropped along with it still brings
    // the zone's warning.
    QTest::newRow("zone, accepted") << "a.jpg" << true;
    // The zone refuses this name and warns, yet the picture is still read, and only once.
    QTest::newRow("zone, refused") << "a.heic" << true;
    QTest::newRow("beside the zone") << "a.heic" << false;
}

void TestImageAnalysisPages::dropReadsOnce()
{
    QFETCH(QString, name);
    QFETCH(bool, onZone);
    QTemporaryDir dir;
    // The bytes are a JPEG even under the name a.heic, so the rows differ only in file name and
    // target.
    const QString path = Fixtures::write(dir, name, Fixtures::jpeg(Fixtures::photo(8, 8)));
    const QString other = Fixtures::write(dir, QStringLiteral("b.txt"), "text");
    QStringList reads;
    const auto read = [&reads](QString picture) {
        reads << picture;
        return fixedTags({});
    };
    ProviderContainer container(imageToolFallbackTexts({fakeExifService(read)}));
    ImageExifPage page(container);
    page.resize(1280, 850);
    page.show();
    QWidget *target = onZone ? static_cast<QWidget *>(page.shell()->dropZone())
                             : static_cast<QWidget *>(page.shell()->dropArea());
    dropPaths(target, {path, other});
    QTRY_COMPARE(reads.size(), 1);
    // One read has arrived, but a second could still be on its way. Pending work is drained first,
    // so that a duplicate would appear in the list.
    settleImageToolWork();
    QCOMPARE(reads, QStringList{path});
    QCOMPARE(page.path(), path);
    // The drag state that began with the enter event must end with the drop.
    QVERIFY(!page.shell()->isDragging());
    // Only the zone warns about what it does not take.
    QCOMPARE(lastImageToolFeedback(container).has_value(), onZone);
}

void TestImageAnalysisPages::closedPagesStayQuiet()
{
    FakeClock clock;
    const auto read = [&clock](QString) -> QCoro::Task<ExifTagMap> {
        // The failure comes only after the wait, by which time the page that asked is gone.
        co_await delay(clock, 10ms);
        throw FileSystemError(QStringLiteral("图片文件不存在"), QStringLiteral("/in/a.jpg"));
    };
    const auto analyze = [&clock](QString, int) -> QCoro::Task<ImageColorAnalysis> {
        co_await delay(clock, 10ms);
        throw StateError(QStringLiteral("图片没有可分析的可见像素"));
    };
    ProviderContainer container(imageToolFallbackTexts({fakeExifService(read), fakeColorAnalysisService(analyze)}));
    auto *exif = new ImageExifPage(container);
    fireAndForget(exif->loadImage(QStringLiteral("/in/a.jpg")));
    // The read is still suspended on the clock here. When it fails later, there is no page left to
    // report it.
    delete exif;
    auto *colors = new ImageColorAnalysisPage(container);
    fireAndForget(colors->loadImage(QStringLiteral("/in/a.png")));
    delete colors;
    clock.advance(10ms);
    settleImageToolWork();
    // The container outlives both pages, so a notice sent by a late failure would be found here.
    QVERIFY(!lastImageToolFeedback(container));
}

// Every language is shot wide and light; the narrow and the dark look are added for one language
// each. The tag ends up in the file names, so it must differ from row to row or the pictures would
// overwrite each other.
void TestImageAnalysisPages::screenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QString &language : Screens::languageTags())
        QTest::newRow(qPrintable(language)) << language << language << QSize(1280, 850) << false;
    QTest::newRow("en_US narrow") << QStringLiteral("en_US") << QStringLiteral("en_US_narrow") << QSize(760, 850)
                                  << false;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << QStringLiteral("zh_CN_dark") << QSize(1280, 850) << true;
}

void TestImageAnalysisPages::screenshots()
{
    QFETCH(QString, language);
    QFETCH(QString, tag);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // A failed check leaves the function early. The guard restores the light look in that case
    // too, so the dark row cannot affect what runs after it.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    QTemporaryDir dir;
    const QString gps = gpsJpeg(dir, QStringLiteral("holiday_photo.jpg"), "22/1 15/1 0/1", "S", "114/1 7/1 30/1", "E");
    QImage picture = Fixtures::photo(320, 200, true);
    const QString png = Fixtures::write(dir, QStringLiteral("sunset_palette.png"), Fixtures::png(picture));
    ProviderContainer container(Screens::languageOverrides(language));
    const bool english = language == QLatin1String("en_US");
    // A QVERIFY inside the lambda returns from the lambda only: the failure is recorded and the
    // remaining screens are still shot.
    const auto check = [&](QWidget *page, const QString &name) {
        const QString texts = Screens::visibleTexts(page).join(QLatin1Char('\n'));
        // Han characters on an English page point to a text that was left untranslated.
        if (english)
            QVERIFY2(!Screens::hasHan(texts), qPrintable(texts));
        QVERIFY(Screens::shoot(page, name + QLatin1Char('_') + tag + QStringLiteral(".png")));
    };
    {
        ImageExifPage page(container);
        page.resize(size);
        page.show();
        // The empty page has to be shot before anything is loaded.
        check(&page, QStringLiteral("image_exif_empty"));
        waitForTask(page.loadImage(gps));
        page.detail()->chip(QStringLiteral("gps"))->click();
        // The preview can arrive later than the tags; without this wait the picture might show the
        // placeholder.
        QTRY_VERIFY(!page.preview()->showsPlaceholder());
        settleImageToolWork();
        check(&page, QStringLiteral("image_exif_gps"));
        // The gps category is still selected, so the full list has to be chosen before the last
        // shot.
        page.detail()->chip(QStringLiteral("all"))->click();
        check(&page, QStringLiteral("image_exif_all"));
    }
    {
        ImageInfoPage page(container);
        page.resize(size);
        page.show();
        waitForTask(page.loadImage(png));
        // Work started by the load may still be running when it returns, so results are brought in
        // before the shot.
        settleImageToolWork();
        check(&page, QStringLiteral("image_info"));
    }
    {
        ImageColorAnalysisPage page(container);
        page.resize(size);
        page.show();
        check(&page, QStringLiteral("image_color_analysis_empty"));
        waitForTask(page.loadImage(png));
        settleImageToolWork();
        check(&page, QStringLiteral("image_color_analysis"));
    }
}

APP_TEST(TestImageAnalysisPages)
#include "test_image_analysis_pages.moc"
