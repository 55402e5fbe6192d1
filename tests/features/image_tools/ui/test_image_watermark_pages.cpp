/*
 * Drives the single-picture and the batch watermark page with generated pictures in temporary
 * folders, then compares what the page reports, what its preview draws and what lands on disk.
 * Settings travel by copy: a test takes page.settings(), changes fields and hands the copy back
 * through updateSettings(). Loading, scanning and writing run as tasks, so waitForTask() has to
 * finish before results are read, and pictures that load in the background are polled for. User
 * messages are read from the container, which is created before the page and outlives it, and file
 * dialogs are answered from a queue in the fake platform.
 */
#include "core/async/background.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/log/app_log_config.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "core/raster/bitmap_font.h"
#include "core/raster/fallback_glyphs.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_card.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_grid.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_list.h"
#include "features/image_tools/ui/pages/image_watermark/image_watermark_page.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_position_selector.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_preview.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings_panel.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// Built-in texts only, so the checks read the fallbacks.
QByteArray digestOf(const QString &path)
{
    // Taken before and after a run, the digest shows that the input file was not rewritten, which
    // a look at its size or name would not.
    return QCryptographicHash::hash(Fixtures::read(path), QCryptographicHash::Sha256);
}

// Writes the generated photo under the given name and returns its path. Writing the same name
// again replaces the picture.
QString watermarkPicture(const QTemporaryDir &dir, const QString &name, int width = 64, int height = 48)
{
    const QImage image = Fixtures::photo(width, height);
    // Lower-cased for the choice of encoder, while the file keeps the name as given, so beach.JPG
    // holds JPEG data. A suffix not listed below is encoded as JPEG as well.
    const QString ext = QFileInfo(name).suffix().toLower();
    const QByteArray bytes = ext == QLatin1String("png")    ? Fixtures::png(image)
                             : ext == QLatin1String("webp") ? Fixtures::viaQt(image, "webp")
                             : ext == QLatin1String("bmp")  ? Fixtures::viaQt(image, "bmp")
                                                            : Fixtures::jpeg(image);
    return Fixtures::write(dir, name, bytes);
}

// The picture, or the placeholder of one that cannot be read, has taken its
// place in the preview: the load runs off the UI thread.
bool showsPicture(ImageWatermarkPage &page)
{
    return !page.preview()->displayRect().isEmpty();
}

// The preview draws a visible mark over the photo of that size: the mark is
// prepared off the UI thread and drawn once it is there.
bool showsMarkOverPhoto(WatermarkPreview *preview, QSize photo)
{
    // The display area can start and end between pixels. It is widened to whole pixels and then
    // cut to the widget, so that the grab below stays inside it.
    const QRect display = preview->displayRect().toAlignedRect().intersected(preview->rect());
    if (display.isEmpty())
        return false;
    // Leaves out two pixels on each side, where the picture's edge mixes with the background and
    // would count as a difference.
    const QRect inner = QRect(QPoint(0, 0), display.size()).adjusted(2, 2, -2, -2);
    const QImage shown = preview->grab(display).toImage().convertToFormat(QImage::Format_RGB32).copy(inner);
    // The same photo without a mark, scaled to the size on screen and cropped alike, so that what
    // remains different is the mark.
    const QImage original = Fixtures::photo(photo.width(), photo.height())
                                .scaled(display.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .copy(inner);
    // One strongly different pixel is enough. The limit of 64 leaves room for the small
    // differences that scaling the photo brings.
    return Fixtures::pixelDifference(original, shown, inner.size()).max > 64;
}

// Debug lines reach the console sink only at debug level.
struct DebugLevel
{
    // Holds the ini file of the log settings, so that raising the level does not touch the user's
    // own. It is declared before the constructor needs it and lives as long as the struct.
    QTemporaryDir dir;
    DebugLevel()
    {
        AppLogService &service = AppLogService::instance();
        service.setPreferences(std::make_unique<QSettingsLogPreferences>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("log.ini")), QSettings::IniFormat)));
        // Starts from the current configuration and changes two fields, so the remaining log
        // options stay as they are. No log file is written.
        AppLogConfig config = service.config();
        config.level = AppLogLevel::debug;
        config.fileLoggingEnabled = false;
        // The new level is applied by a task; without the wait, a debug line logged right after
        // construction could still be filtered out.
        waitForTask(service.updateConfig(config));
    }
};

} // namespace

// Covers the page for one picture. Its helpers above are shared with the batch tests further down.
class TestImageWatermarkPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void conversions_data();
    void conversions();
    void unsupportedCharacters_data();
    void unsupportedCharacters();
    void initialPanel_data();
    void initialPanel();
    void marginFields_data();
    void marginFields();
    void writtenFiles_data();
    void writtenFiles();
    void previewGeometry_data();
    void previewGeometry();
    void previewMatchesWrittenFile_data();
    void previewMatchesWrittenFile();
    void mixedTextIsWrittenWhole();
    void undecodablePictureShowsPlaceholder();
    void dropsAndPickers();
    void refusedWrites();
    void closedPageDropsResult();
    void screenshots_data();
    void screenshots();

private:
    // One fake serves the whole class, so its recorded dialog requests add up across test
    // functions; a test compares with the count it noted before.
    FakePlatform m_platform;
};

void TestImageWatermarkPage::initTestCase()
{
    // Runs once before the other slots and gives them the light look; the screenshot test changes
    // it and sets it back at its end.
    Screens::applyLook(false);
}

void TestImageWatermarkPage::conversions_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<quint32>("argb");
    // Opacity becomes the alpha byte: 0.55 * 255 is 140.25, rounded to 140, which is 0x8C. The
    // colour bytes pass through unchanged.
    QTest::newRow("red at 0.55") << QColor::fromRgba(0xFFF44336) << 0.55 << quint32(0x8CF44336);
    // 0.7 * 255 is 178.5 and goes up to 179, or 0xB3.
    QTest::newRow("white default") << QColor(Qt::white) << 0.7 << quint32(0xB3FFFFFF);
    QTest::newRow("lowest") << QColor(Qt::black) << 0.1 << quint32(0x1A000000);
    // The colour's own alpha of 0x10 plays no part: full opacity gives 0xFF, not a product of the
    // two.
    QTest::newRow("own alpha replaced") << QColor::fromRgba(0x10203040) << 1.0 << quint32(0xFF203040);
}

void TestImageWatermarkPage::conversions()
{
    QFETCH(QColor, colour);
    QFETCH(double, opacity);
    QFETCH(quint32, argb);
    QCOMPARE(WatermarkValues::argbFor(colour, opacity), argb);
    // Sizes are cut to whole pixels, not rounded: 30.6 gives 30 and 18.9 gives 18.
    QCOMPARE(WatermarkValues::wholeFontSize(30.6), 30);
    QCOMPARE(WatermarkValues::wholeFontSize(18.9), 18);
}

void TestImageWatermarkPage::unsupportedCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QString>("missing");
    // clang-format off
    QTest::newRow("latin") << QStringLiteral("(c) Photo 2024!") << 24.0 << QString();
    QTest::newRow("default text") << QStringLiteral("水印") << 24.0 << QString();
    QTest::newRow("default text small") << QStringLiteral("水印") << 12.0 << QString();
    QTest::newRow("default text large") << QStringLiteral("水印") << 72.0 << QString();
    // A space has nothing to draw and must not be reported as a missing character.
    QTest::newRow("spaces") << QStringLiteral("   ") << 24.0 << QString();
    // clang-format on
    // Characters the tables lack come from the system's CJK face.
    QTest::newRow("outside the tables") << QStringLiteral("版权所有 2026") << 24.0 << QString();
    QTest::newRow("mixed, small") << QStringLiteral("Orvane 版权所有") << 12.0 << QString();
    // The emoji takes two UTF-16 units but has to come back as one character, not as two halves.
    QTest::newRow("emoji") << QStringLiteral("版权 a\U0001F600") << 24.0 << QStringLiteral("\U0001F600");
    // A character that occurs twice is named once, since the result goes into a message for the
    // user.
    QTest::newRow("each once") << QStringLiteral("\U0001F600x\U0001F600") << 24.0 << QStringLiteral("\U0001F600");
    QTest::newRow("no face has it") << QStringLiteral("a\u0378") << 24.0 << QStringLiteral("\u0378");
}

void TestImageWatermarkPage::unsupportedCharacters()
{
    QFETCH(QString, text);
    QFETCH(double, fontSize);
    QFETCH(QString, missing);
    // Several rows expect characters that come from a system font. Without that font they would be
    // reported as missing, so the test is skipped, not failed.
    if (!FallbackGlyphs::instance().available())
        QSKIP("no CJK system font (fonts-noto-cjk)");
    QCOMPARE(WatermarkValues::unsupportedCharacters(text, fontSize), missing);
}

void TestImageWatermarkPage::initialPanel_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("tab");
    QTest::newRow("text") << QStringLiteral("text") << 0;
    QTest::newRow("image") << QStringLiteral("image") << 1;
    // A mode that is neither known word opens the text tab.
    QTest::newRow("other") << QStringLiteral("whatever") << 0;
}

void TestImageWatermarkPage::initialPanel()
{
    QFETCH(QString, mode);
    QFETCH(int, tab);
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, mode);
    page.resize(1280, 850);
    page.show();
    WatermarkSettingsPanel *panel = page.settingsPanel();
    QCOMPARE(panel->tabBar()->currentIndex(), tab);
    // Defaults that the other tests build on: this text, an opacity of 70 percent, margins of 20,
    // and further down a font size of 24 and a scale of 20 percent.
    QCOMPARE(page.settings().text, QStringLiteral("水印"));
    QCOMPARE(panel->opacityTile()->badgeText(), QStringLiteral("70%"));
    QCOMPARE(panel->marginField(true)->editor()->text(), QStringLiteral("20"));
    QCOMPARE(panel->marginField(false)->editor()->text(), QStringLiteral("20"));
    if (tab == 0) {
        QCOMPARE(panel->fontSizeTile()->badgeText(), QStringLiteral("24px"));
        // The panel holds the controls of the current type; the other type's accessors return
        // null, so a caller has to check them.
        QVERIFY(!panel->scaleTile());
        // The other type's values stay for a switch back.
        panel->tabBar()->setCurrentIndex(1);
        // Switching the tab goes through to the page's settings at once.
        QCOMPARE(page.settings().type, QStringLiteral("image"));
    }
    // The picture row must have its scale tile by now. After a tab switch the text row passes with
    // or without it, and the checks inside the block run if the tile is there.
    QVERIFY(panel->scaleTile() || tab == 0);
    if (panel->scaleTile()) {
        QCOMPARE(panel->scaleTile()->badgeText(), QStringLiteral("20%"));
        QVERIFY(!panel->showsChosenImage());
    }
}

void TestImageWatermarkPage::marginFields_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("shown");
    // The empty field falls back to 20, which is the value it already had. Nothing new is sent to
    // the field, so it stays empty while the user types on.
    QTest::newRow("cleared at 20") << 20 << QString() << 20 << QString();
    // Here the fallback to 20 changes the margin from 35, so the new value is written into the
    // field.
    QTest::newRow("cleared at 35") << 35 << QString() << 20 << QStringLiteral("20");
    // Zero is a margin of its own and must not be taken for missing input.
    QTest::newRow("zero") << 20 << QStringLiteral("0") << 0 << QStringLiteral("0");
    QTest::newRow("beyond 64 bits") << 20 << QStringLiteral("99999999999999999999") << 20 << QStringLiteral("20");
    // Backspace alone already brings the margin from 35 back to 20; the letters that follow leave
    // it there.
    QTest::newRow("letters") << 35 << QStringLiteral("ab") << 20 << QStringLiteral("20");
}

void TestImageWatermarkPage::marginFields()
{
    QFETCH(int, before);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QFETCH(QString, shown);
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("text"));
    page.resize(1280, 850);
    page.show();
    WatermarkSettings start = page.settings();
    // Just the horizontal margin is changed, so the check of marginY at the end shows whether an
    // edit spills over to the other field.
    start.marginX = before;
    page.updateSettings(start);
    QLineEdit *editor = page.settingsPanel()->marginField(true)->editor();
    // Shows that updateSettings reached the field, so the typing below starts from the value of
    // this row.
    QCOMPARE(editor->text(), QString::number(before));
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Sends one key per character, so the page reacts to the texts in between as well. An empty
    // string sends nothing and leaves the state after Backspace.
    QTest::keyClicks(editor, typed);
    QCOMPARE(page.settings().marginX, sent);
    QCOMPARE(editor->text(), shown);
    QCOMPARE(page.settings().marginY, 20);
}

void TestImageWatermarkPage::writtenFiles_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("type");
    // The names two runs in a row must produce. The second takes a counter, because the file of
    // the first is still there and must not be overwritten.
    QTest::addColumn<QStringList>("written");
    // clang-format off
    QTest::newRow("same, upper-case jpg") << "beach.JPG" << "same" << "_watermarked" << "text"
                                          << QStringList{"beach_watermarked.jpg", "beach_watermarked_1.jpg"};
    // In a chosen folder the extension keeps its upper case, while beside the input the row above
    // expects it in lower case.
    QTest::newRow("custom keeps the case") << "beach.JPG" << "custom" << "_watermarked" << "text"
                                           << QStringList{"beach_watermarked.JPG", "beach_watermarked_1.JPG"};
    // A webp input is written as png, so the name has to change its extension along with the
    // format.
    QTest::newRow("webp as png") << "shot.webp" << "same" << "_watermarked" << "image"
                                 << QStringList{"shot_watermarked.png", "shot_watermarked_1.png"};
    // Without a suffix the output would carry the input's own name. As b.png exists, counting
    // starts at b_1.png and the input survives.
    QTest::newRow("empty suffix beside the input") << "b.png" << "same" << "" << "text"
                                                   << QStringList{"b_1.png", "b_2.png"};
    QTest::newRow("bmp stays bmp") << "c.bmp" << "same" << "_w" << "text" << QStringList{"c_w.bmp", "c_w_1.bmp"};
    // clang-format on
}

void TestImageWatermarkPage::writtenFiles()
{
    QFETCH(QString, input);
    QFETCH(QString, mode);
    QFETCH(QString, suffix);
    QFETCH(QString, type);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    // A folder of its own for the custom mode, so its files cannot mix with the input and the logo
    // in the first one.
    QTemporaryDir out;
    const QString path = watermarkPicture(dir, input, 120, 80);
    const QString mark = watermarkPicture(dir, QStringLiteral("logo.png"), 30, 30);
    const QByteArray before = digestOf(path);
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, type);
    page.resize(1280, 850);
    page.show();
    page.setImage(path);
    WatermarkSettings settings = page.settings();
    settings.outputMode = mode;
    // Set together with the mode: custom without a folder would open a folder dialog instead of
    // writing.
    settings.outputDir = mode == QLatin1String("custom") ? out.path() : QString();
    settings.suffix = suffix;
    if (type == QLatin1String("image"))
        settings.watermarkImage = mark;
    page.updateSettings(settings);
    const QString folder = mode == QLatin1String("custom") ? out.path() : dir.path();
    // The same settings are applied again on each pass, with the earlier output left in place,
    // which is what forces the counter in the second name.
    for (const QString &name : written) {
        waitForTask(page.applyWatermark());
        // Holds the latest message; the path inside it differs from pass to pass, so a leftover of
        // the first run would not pass the second.
        const std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::success);
        QCOMPARE(notice->title.value_or(QString()), QStringLiteral("水印添加完成！"));
        const QString expected = QDir(folder).filePath(name);
        QCOMPARE(notice->message, QStringLiteral("输出文件：") + expected);
        QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
        // Decoding the file shows that a complete picture was written, not just that a file of
        // that name exists.
        QVERIFY(RasterDecoder::decodeFile(expected));
        // The page has to be ready for the next run by the time its task ends.
        QVERIFY(!page.isProcessing());
    }
    // The input is byte for byte the same after both runs, which matters most for the row with the
    // empty suffix.
    QCOMPARE(digestOf(path), before);
}

void TestImageWatermarkPage::previewGeometry_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("marginX");
    QTest::addColumn<int>("marginY");
    // The margins are set to large, unequal values, so a position that wrongly used one of them
    // would be visibly off.
    QTest::newRow("center ignores both margins") << "center" << 40 << 30;
    QTest::newRow("middle_left uses the horizontal margin") << "middle_left" << 40 << 30;
    QTest::newRow("bottom_right") << "bottom_right" << 40 << 30;
    QTest::newRow("top_center") << "top_center" << 10 << 50;
}

void TestImageWatermarkPage::previewGeometry()
{
    QFETCH(QString, position);
    QFETCH(int, marginX);
    QFETCH(int, marginY);
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("text"));
    page.resize(1280, 850);
    page.show();
    page.setImage(watermarkPicture(dir, QStringLiteral("wide.png"), 1600, 900));
    // The picture is decoded in the background, and until then displayRect() is empty and nothing
    // below could be measured.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(page), 30000);
    WatermarkSettings settings = page.settings();
    settings.position = position;
    settings.marginX = marginX;
    settings.marginY = marginY;
    page.updateSettings(settings);
    WatermarkPreview *preview = page.preview();
    const QRectF display = preview->displayRect();
    QVERIFY(!display.isEmpty());
    // 1600 by 900 is 16 to 9, so the width times 9 must equal the height times 16; rounding takes
    // up the fractions of the scaled size.
    QCOMPARE(qRound(display.width() * 9), qRound(display.height() * 16));
    QCOMPARE(preview->pictureSize(), QSize(1600, 900));
    // Widget pixels per file pixel. Everything below is worked out in file pixels first and
    // multiplied by this once.
    const double scale = display.width() / 1600;
    QCOMPARE(preview->pictureScale(), scale);
    // The mark stands where the written file has it, in the file's pixels, scaled.
    const WatermarkPosition parsed = WatermarkLayout::parseKey(position);
    // The size comes from the service that makes the mark, so the preview is held against the
    // writer's measure and not against its own.
    const QSize text =
        ImageWatermarkService::textMarkSize(settings.text, WatermarkValues::wholeFontSize(settings.fontSize));
    const WatermarkOffset at =
        WatermarkLayout::offsetFor(1600, 900, text.width(), text.height(), marginX, marginY, parsed);
    const QRectF mark = preview->markRect();
    QCOMPARE(mark.size(), QSizeF(text) * scale);
    // The offset counts from the picture's corner, not the widget's, so the corner of the display
    // area has to be added.
    QCOMPARE(mark.topLeft(), display.topLeft() + QPointF(at.x, at.y) * scale);
    // One file pixel of play is allowed, as a mark whose size leaves an odd remainder cannot stand
    // exactly in the middle.
    if (position == QLatin1String("center"))
        QVERIFY(std::abs(mark.center().x() - display.center().x()) <= scale);

    // A picture mark is scale x the picture's full width wide, in its own proportions.
    settings.type = QStringLiteral("image");
    // The logo is 200 by 100, so its proportions differ from the photo's and a mix-up of the two
    // would show in the height.
    settings.watermarkImage = watermarkPicture(dir, QStringLiteral("logo.png"), 200, 100);
    page.updateSettings(settings);
    // The mark's box is empty until its picture has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->markRect().isEmpty(), 30000);
    const QRectF imageMark = preview->markRect();
    // The default scale of 20 percent is taken of the photo's width: 0.2 * 1600 is 320. The logo
    // is twice as wide as high, hence 160.
    QCOMPARE(imageMark.width(), 320 * scale);
    QCOMPARE(imageMark.height(), 160 * scale);
    // The picture mark uses the same placement rule as the text, with its own size put in.
    const WatermarkOffset imageAt = WatermarkLayout::offsetFor(1600, 900, 320, 160, marginX, marginY, parsed);
    QCOMPARE(imageMark.topLeft(), display.topLeft() + QPointF(imageAt.x, imageAt.y) * scale);
}

void TestImageWatermarkPage::previewMatchesWrittenFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("shadow");
    // clang-format off
    QTest::newRow("mixed text, corner") << "text" << "Orvane 版权所有 2026" << 48.0 << "bottom_right" << true;
    QTest::newRow("small text, centre") << "text" << "(c) 2026 水印" << 24.0 << "center" << false;
    QTest::newRow("default text, top left") << "text" << "水印" << 72.0 << "top_left" << true;
    QTest::newRow("picture mark") << "image" << "" << 24.0 << "middle_right" << false;
    // clang-format on
}

void TestImageWatermarkPage::previewMatchesWrittenFile()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(double, fontSize);
    QFETCH(QString, position);
    QFETCH(bool, shadow);
    // The mixed rows need glyphs from the system's font, so there is nothing to compare without
    // it.
    if (!FallbackGlyphs::instance().available())
        QSKIP("no CJK system font (fonts-noto-cjk)");
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString path = watermarkPicture(dir, QStringLiteral("wide.png"), 1600, 900);
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, type);
    page.resize(1280, 850);
    page.show();
    page.setImage(path);
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(page), 30000);
    WatermarkSettings settings = page.settings();
    // Writes into an empty folder, where the one file found afterwards must be the result.
    settings.outputMode = QStringLiteral("custom");
    settings.outputDir = out.path();
    settings.position = position;
    settings.shadow = shadow;
    // Margins that differ from each other and from the default of 20, so the comparison also
    // covers that both are passed on.
    settings.marginX = 40;
    settings.marginY = 30;
    if (type == QLatin1String("image")) {
        // A plain opaque red block stands out from the photo at the page's opacity, so the
        // visibility checks have something to find.
        QImage logo(300, 120, QImage::Format_ARGB32);
        logo.fill(qRgba(200, 30, 30, 255));
        settings.watermarkImage = Fixtures::write(dir, QStringLiteral("logo.png"), Fixtures::png(logo));
    } else {
        settings.text = text;
        settings.fontSize = fontSize;
        settings.textColor = QColor(Qt::white);
    }
    page.updateSettings(settings);
    // Waits until the mark itself is drawn. The photo appears earlier, and a grab taken then would
    // show it bare.
    QTRY_VERIFY_WITH_TIMEOUT(showsMarkOverPhoto(page.preview(), QSize(1600, 900)), 30000);
    waitForTask(page.applyWatermark());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    const QStringList written = Fixtures::files(out);
    QCOMPARE(written.size(), 1);
    // Decoded again from disk, so the comparison covers encoding as well as drawing.
    const std::optional<RasterImage> file = RasterDecoder::decodeFile(out.filePath(written.first()));
    QVERIFY(file);

    WatermarkPreview *preview = page.preview();
    const QRect display = preview->displayRect().toAlignedRect().intersected(preview->rect());
    // Both as the screen shows them, the edge pixels left out (the picture's
    // border is blended with the area behind it).
    const QRect inner = QRect(QPoint(0, 0), display.size()).adjusted(2, 2, -2, -2);
    const QImage shown = preview->grab(display).toImage().convertToFormat(QImage::Format_RGB32).copy(inner);
    // The file is 1600 wide and the preview smaller, so it is scaled to the same size and loses
    // the same two-pixel border before comparing.
    const QImage fileShown =
        file->image.scaled(display.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(inner);
    const QImage original =
        Fixtures::photo(1600, 900).scaled(display.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(inner);
    // Comparing at a third of the size averages neighbouring pixels, so fine differences at glyph
    // edges count less than a mark in the wrong place.
    const QSize compared = inner.size() / 3;
    const Fixtures::PixelDifference toFile = Fixtures::pixelDifference(shown, fileShown, compared);
    // At the size shown: a small mark blurs away once scaled down further.
    const Fixtures::PixelDifference markItself = Fixtures::pixelDifference(original, fileShown, inner.size());
    // Half-opaque white on the picture's mid-grey centre differs by about 100.
    QVERIFY2(markItself.max > 64, "the written file carries a visible mark");
    // The limits apply to the outside and mean figures. A few strongly differing pixels are
    // accepted, so max is printed for information but not tested.
    QVERIFY2(
        toFile.outside <= 0.005 && toFile.mean <= 1.5,
        qPrintable(QStringLiteral("max %1, mean %2, outside %3").arg(toFile.max).arg(toFile.mean).arg(toFile.outside)));
    // One row is enough for the picture meant for people; the width adds 16 pixels for a white gap
    // between the two halves.
    if (QByteArray(QTest::currentDataTag()) == "mixed text, corner") {
        // Preview and written file side by side, for a person to compare.
        QImage pair(shown.width() * 2 + 16, shown.height(), QImage::Format_RGB32);
        pair.fill(Qt::white);
        QPainter painter(&pair);
        painter.drawImage(0, 0, shown);
        painter.drawImage(shown.width() + 16, 0, fileShown);
        painter.end();
        // An empty name gives the screenshot folder itself, which has to exist before save() can
        // write into it.
        QDir().mkpath(Screens::screenshotPath(QString()));
        QVERIFY(pair.save(Screens::screenshotPath(QStringLiteral("watermark_preview_vs_file.png"))));
    }
}

void TestImageWatermarkPage::mixedTextIsWrittenWhole()
{
    if (!FallbackGlyphs::instance().available())
        QSKIP("no CJK system font (fonts-noto-cjk)");
    QTemporaryDir dir;
    // An even grey makes the search for ink simple: a pixel that is not exactly this grey was
    // touched by the mark. PNG keeps it exact.
    QImage grey(400, 120, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const QString path = Fixtures::write(dir, QStringLiteral("grey.png"), Fixtures::png(grey));
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("text"));
    page.resize(1280, 850);
    page.show();
    page.setImage(path);
    WatermarkSettings settings = page.settings();
    // Mixes Chinese characters, a space and digits, so glyphs from different sources have to line
    // up in one row.
    settings.text = QStringLiteral("版权所有 2026");
    settings.fontSize = 24;
    settings.position = QStringLiteral("top_left");
    settings.marginX = 10;
    settings.marginY = 10;
    // At full opacity even thin strokes change the grey clearly.
    settings.opacity = 1;
    page.updateSettings(settings);
    waitForTask(page.applyWatermark());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    // With the default suffix and no output folder set, the result lies beside the input under
    // this name.
    const std::optional<RasterImage> file =
        RasterDecoder::decodeFile(dir.filePath(QStringLiteral("grey_watermarked.png")));
    QVERIFY(file);
    // Every character has ink in its own cell of the line.
    const BitmapFont &font = BitmapFont::sans(24);
    // Starts at the left margin of 10 and moves on by the advance of each character, the same way
    // the line is laid out.
    int x = 10;
    // Stepping by QChar is enough here, as each character of this text is a single UTF-16 unit.
    for (QChar c : settings.text) {
        const int advance = font.advance(c);
        // The space has no ink to look for, but its advance still has to be added below, or the
        // later cells would be off.
        if (!c.isSpace()) {
            int inked = 0;
            // The rows run from the top margin of 10 over the 24 pixels of the font size, so 10 to
            // 33.
            for (int py = 10; py < 34; ++py)
                for (int px = x; px < x + advance; ++px)
                    inked += file->image.pixel(px, py) != qRgb(128, 128, 128);
            // More inked pixels than the cell is wide: a single flat line across the cell would
            // not be enough to pass as a glyph.
            QVERIFY2(inked > advance, qPrintable(QString(c)));
        }
        x += advance;
    }
}

void TestImageWatermarkPage::undecodablePictureShowsPlaceholder()
{
    QTemporaryDir dir;
    // The name promises a PNG but the content is plain text, so the failure comes from decoding
    // and not from the extension check.
    const QString broken = Fixtures::write(dir, QStringLiteral("broken.png"), QByteArray("not a picture"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("image"));
    page.resize(1280, 850);
    page.show();
    page.setImage(broken);
    // The placeholder takes up a display area too, so the same wait works for a picture that
    // cannot be read.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(page), 30000);
    // The page keeps the path although the picture could not be decoded; the user sees the
    // placeholder and not an empty page.
    QCOMPARE(page.imagePath(), std::optional<QString>(broken));
    QVERIFY(page.preview()->showsPlaceholder());
    const QRectF display = page.preview()->displayRect();
    // With no picture size to go by, the placeholder takes the shape of 16 to 9.
    QCOMPARE(qRound(display.width() * 9), qRound(display.height() * 16));
    // Image mode without a mark picture shows the prompt over the placeholder.
    QVERIFY(page.preview()->showsMarkPlaceholder());
    QVERIFY(page.bottomBar()->isVisible());
}

void TestImageWatermarkPage::dropsAndPickers()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("folder/inner"));
    QDir(dir.path()).mkpath(QStringLiteral("empty"));
    // The nested picture is the trap: a search through sub-folders could return it in place of
    // direct.jpg.
    watermarkPicture(dir, QStringLiteral("folder/inner/deep.png"));
    const QString direct = watermarkPicture(dir, QStringLiteral("folder/direct.jpg"));
    Fixtures::write(dir, QStringLiteral("folder/notes.txt"), "text");
    const QString jpeg = watermarkPicture(dir, QStringLiteral("photo.jpeg"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("text"));
    page.resize(1280, 850);
    page.show();

    // A dropped folder gives its first direct picture; sub-folders are not searched.
    waitForTask(page.handleDroppedFiles({dir.filePath(QStringLiteral("folder"))}));
    QCOMPARE(page.imagePath(), std::optional<QString>(direct));
    QCOMPARE(page.imageName(), QStringLiteral("direct.jpg"));
    page.clearImage();
    // The first path does not exist and is passed over. The second is a folder whose picture, a
    // sub-folder's one before, is now a direct one.
    waitForTask(page.handleDroppedFiles(
        {dir.filePath(QStringLiteral("folder/inner/none")), dir.filePath(QStringLiteral("folder/inner"))}));
    QCOMPARE(page.imagePath(), std::optional<QString>(dir.filePath(QStringLiteral("folder/inner/deep.png"))));
    page.clearImage();
    waitForTask(page.handleDroppedFiles({dir.filePath(QStringLiteral("empty"))}));
    // A drop without pictures leaves the page empty and says so in the message checked next.
    QVERIFY(!page.imagePath());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("没有找到支持的图片文件"));

    // The zone names "JPG" only: a dropped .jpeg never reaches the page.
    page.dropZone()->handleDroppedPaths({jpeg});
    // Lets started work run out first, so that the missing picture below is a refusal and not
    // merely a late arrival.
    settleImageToolWork();
    QVERIFY(!page.imagePath());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QVERIFY(lastImageToolFeedback(container)->message.contains(QStringLiteral("jpeg")));
    // The picker takes it.
    m_platform.filePicker->answers.push_back({jpeg});
    waitForTask(page.selectFile());
    QCOMPARE(page.imagePath(), std::optional<QString>(jpeg));
    // The dialog's filter lists jpeg beside jpg, so the same file that the zone turned away can be
    // chosen here.
    QCOMPARE(m_platform.filePicker->fileRequests.constLast().extensions,
             (QStringList{"jpg", "jpeg", "png", "webp", "gif", "bmp"}));

    // An empty chosen folder warns; a cancelled picker says nothing.
    page.clearImage();
    // Messages stay readable after they are shown, so a new one is recognised by its id and not by
    // its presence.
    const int before = lastImageToolFeedback(container)->id;
    // No answer is queued for this call, which the fake dialog treats as a cancel.
    waitForTask(page.selectFolder());
    QCOMPARE(lastImageToolFeedback(container)->id, before);
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("empty"))});
    waitForTask(page.selectFolder());
    // A folder from the dialog has its own wording, different from the one for a dropped folder.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("文件夹中没有找到支持的图片文件"));
    QVERIFY(!page.imagePath());
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("folder"))});
    waitForTask(page.selectFolder());
    // The dialog follows the same rule as the drop: direct.jpg is taken and the picture in the
    // sub-folder is not.
    QCOMPARE(page.imagePath(), std::optional<QString>(direct));
}

void TestImageWatermarkPage::refusedWrites()
{
    QTemporaryDir dir;
    const QString path = watermarkPicture(dir, QStringLiteral("a.png"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageWatermarkPage page(container, QStringLiteral("text"));
    page.resize(1280, 850);
    page.show();
    page.setImage(path);

    // "custom" without a folder asks for one; a cancel writes nothing and says nothing.
    WatermarkSettings settings = page.settings();
    // The output folder is left empty on purpose, as that is what makes the page ask.
    settings.outputMode = QStringLiteral("custom");
    page.updateSettings(settings);
    // Counted first because the fake is shared by the whole class and may hold requests from
    // earlier tests.
    const qsizetype folderAsks = m_platform.filePicker->folderRequests.size();
    waitForTask(page.applyWatermark());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), folderAsks + 1);
    // The container is new in this test, so no message at all may be present after the cancel.
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(!page.isProcessing());
    // Just a.png lies in the folder, so nothing was written; the same count is repeated after the
    // later refusals.
    QCOMPARE(Fixtures::files(dir).size(), 1);

    // A text with a character no face has writes nothing and names the character.
    settings.outputMode = QStringLiteral("same");
    settings.text = QStringLiteral("版权 \U0001F600");
    page.updateSettings(settings);
    waitForTask(page.applyWatermark());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    // Which characters are named depends on the system: without the Chinese font the two
    // characters before the emoji are listed too. The space is left out in both cases.
    QCOMPARE(lastImageToolFeedback(container)->message,
             FallbackGlyphs::instance().available() ? QStringLiteral("水印文字包含无法绘制的字符: \U0001F600")
                                                    : QStringLiteral("水印文字包含无法绘制的字符: 版权\U0001F600"));
    QCOMPARE(Fixtures::files(dir).size(), 1);

    // Picture mode without a mark picture.
    settings.type = QStringLiteral("image");
    // The unusable text stays in the settings. In picture mode it does not matter, and the missing
    // mark is reported instead.
    page.updateSettings(settings);
    waitForTask(page.applyWatermark());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("请先选择水印图片"));
    // Early refusals have to clear the processing flag as well, or the page would stay locked.
    QVERIFY(!page.isProcessing());

    // A service failure is reported with its text.
    settings.watermarkImage = dir.filePath(QStringLiteral("gone.png"));
    // The path is set but no file exists there, so the page's own check passes and the service is
    // the one to refuse.
    page.updateSettings(settings);
    waitForTask(page.applyWatermark());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("处理失败: 水印图片不存在: ") + dir.filePath(QStringLiteral("gone.png")));
    // None of the four refused attempts has left a file, not even a partial one.
    QCOMPARE(Fixtures::files(dir).size(), 1);
}

void TestImageWatermarkPage::closedPageDropsResult()
{
    QTemporaryDir dir;
    // Large enough that writing takes a while, so the page is deleted while its work is still
    // under way.
    const QString path = watermarkPicture(dir, QStringLiteral("big.jpg"), 3000, 2000);
    ProviderContainer container(imageToolFallbackTexts());
    // On the heap because it has to be deleted in the middle of the test; the container stays and
    // outlives it.
    auto *page = new ImageWatermarkPage(container, QStringLiteral("text"));
    page->resize(1280, 850);
    page->show();
    page->setImage(path);
    // Deliberately not waited for. The variable keeps the task object until the end of the
    // function, past the deletion of the page.
    auto run = page->applyWatermark();
    // The flag is set before the call returns, so the deletion below does hit a running job.
    QVERIFY(page->isProcessing());
    delete page;
    settleImageToolWork();
    // With the page gone nobody is left to tell, so the finished job must not leave a message.
    QVERIFY(!lastImageToolFeedback(container));
    // The write itself is not broken off: the file appears although its page no longer exists.
    QTRY_VERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("big_watermarked.jpg"))));
}

void TestImageWatermarkPage::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    // One light row per language, named after its tag; the dark look is taken once, for zh_CN, to
    // keep the set small.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("dark") << QStringLiteral("zh_CN") << true;
}

void TestImageWatermarkPage::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    // Set before the page is built, so the widgets are created in the look that the picture should
    // show.
    Screens::applyLook(dark);
    QTemporaryDir dir;
    const QString path =
        Fixtures::write(dir, QStringLiteral("landscape.jpg"), Fixtures::jpeg(Fixtures::photo(1600, 1000)));
    {
        // Container and page live in an inner scope, so they are gone before the look is switched
        // back at the end.
        ProviderContainer container(Screens::languageOverrides(tag));
        ImageWatermarkPage page(container, QStringLiteral("text"));
        page.resize(1280, 850);
        page.show();
        page.setImage(path);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(page), 30000);
        WatermarkSettings settings = page.settings();
        // Replaces the default text, which is Chinese and would otherwise trip the search for
        // Chinese characters in the English row.
        settings.text = QStringLiteral("Orvane 2026");
        settings.fontSize = 36;
        page.updateSettings(settings);
        // Lets pending layout and paint work happen before the window is captured.
        QApplication::processEvents();
        const QString name = QStringLiteral("image_watermark_%1%2.png").arg(tag, dark ? "_dark" : "");
        QVERIFY(Screens::shoot(&page, name));
        // A Chinese character on the English page means that a text fell back to its built-in
        // wording, so the offending text is printed.
        if (tag == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
    }
    // The look applies beyond this page, so it is set back for the tests that run afterwards.
    Screens::applyLook(false);
}

// Covers the page for many pictures: which files join, when a run may start, and how it reports,
// stops and ends. Its runs announce each file with fileStarted, which the tests use to act in the
// middle of a run.
class TestImageBatchWatermarkPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sizeRules();
    void sizeBarButtonPlacement_data();
    void sizeBarButtonPlacement();
    void startNeedsAMark();
    void settingsPanel();
    void partialFolderScan();
    void addingFiles();
    void defaultRunWritesFiles();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void settingsTakenAtStart();
    void cancelKeepsTheRest();
    void failures_data();
    void failures();
    void cardsBuiltInView();
    void heavyRunKeepsUiFree();
    void closedPageStopsRun();
    void screenshots_data();
    void screenshots();

private:
    // Holds the queue of dialog answers; a test puts an answer in before it calls a picker.
    FakePlatform m_platform;
};

void TestImageBatchWatermarkPage::initTestCase()
{
    Screens::applyLook(false);
}

void TestImageBatchWatermarkPage::sizeRules()
{
    QTemporaryDir dir;
    const QString a = watermarkPicture(dir, QStringLiteral("a.png"), 640, 480);
    const QString b = watermarkPicture(dir, QStringLiteral("b.png"), 800, 600);
    const QString c = watermarkPicture(dir, QStringLiteral("c.png"), 640, 480);
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    // Order matters: the first file sets the size for the list, so a gives 640 x 480, b breaks it
    // and c fits again.
    waitForTask(page.addFiles({a, b, c}));
    QCOMPARE(page.files().size(), 3);
    QVERIFY(page.sizeMismatch());
    WatermarkSizeBar *bar = page.listPanel()->sizeBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("检测到不同尺寸的图片，批量水印要求所有图片尺寸一致 (640 x 480)"));
    QVERIFY(bar->removeButton()->isVisible());
    // A run needs one size for all pictures, so the start button stays closed as long as b is in
    // the list.
    QVERIFY(!page.bottomBar()->startButton()->isEnabled());
    // Card 1 belongs to b, the file with the other size. The cast gives null if no card is built
    // at that index, hence the double check.
    auto *mismatched = qobject_cast<WatermarkFileCard *>(page.listPanel()->grid()->card(1));
    QVERIFY(mismatched && mismatched->isMismatched());

    // Removing the first file makes the next the reference.
    page.removeFile(0);
    // The list is now b and c. The reference moves to b with 800 x 600, and c, which fitted
    // before, is the odd one out.
    QCOMPARE(page.referenceSize(), std::optional<QSize>(QSize(800, 600)));
    QVERIFY(page.sizeMismatch());
    QVERIFY(bar->text().endsWith(QStringLiteral("(800 x 600)")));
    // Added at the end, so the list is b, c, a and two files differ from the reference when the
    // button is clicked.
    waitForTask(page.addFiles({a}));
    bar->removeButton()->click();
    QCOMPARE(page.files().size(), 1);
    QCOMPARE(page.files().constFirst().path, b);
    QVERIFY(!page.sizeMismatch());
    // With one size left the bar changes from the warning to a summary with size and count.
    QCOMPARE(bar->text(), QStringLiteral("图片尺寸: 800 x 600，共 1 张"));
    QVERIFY(page.bottomBar()->startButton()->isEnabled());

    // The remove-unmatched button keeps exactly the reference's size.
    page.clearAll();
    QVERIFY(!bar->isVisible());
    waitForTask(page.addFiles({a, b, c}));
    // Starting from a, b, c again, the call drops b alone and keeps the order of the others.
    page.removeInvalidFiles();
    QCOMPARE(page.files().size(), 2);
    QCOMPARE(page.files()[0].path, a);
    QCOMPARE(page.files()[1].path, c);
}

void TestImageBatchWatermarkPage::sizeBarButtonPlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    // The change lies at 900: that width still has the button beside the text, 899 puts it below.
    QTest::newRow("900") << 900 << true;
    QTest::newRow("1200") << 1200 << true;
    QTest::newRow("899") << 899 << false;
    QTest::newRow("600") << 600 << false;
}

void TestImageBatchWatermarkPage::sizeBarButtonPlacement()
{
    QFETCH(int, width);
    QFETCH(bool, beside);
    ProviderContainer container(imageToolFallbackTexts());
    WatermarkSizeBar bar(container, toolKitTheme(container), {});
    // Put into the warning state with its button, since the button's place is what is measured.
    bar.setState(true, QStringLiteral("mismatch"), true);
    bar.resize(width, 80);
    bar.show();
    // The bar arranges itself while events are handled, so positions are read after this.
    QApplication::processEvents();
    QCOMPARE(bar.buttonBesideText(), beside);
    const QRect text = bar.findChild<QLabel *>(MCPDebugKeys::watermarkSizeText())->geometry();
    const QRect button = bar.removeButton()->geometry();
    // The geometry has to agree with the flag: right of the text in one case, under it in the
    // other, with no overlap.
    if (beside) {
        QVERIFY(button.left() >= text.right());
    } else {
        QVERIFY(button.top() >= text.bottom());
    }
    // In the narrow rows too, the button must not stick out past the right edge.
    QVERIFY(button.right() <= bar.width());
}

void TestImageBatchWatermarkPage::startNeedsAMark()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    // The same button is kept and asked again after each change, so it has to be updated in place.
    QPushButton *start = page.bottomBar()->startButton();
    QVERIFY(!start->isEnabled());
    waitForTask(page.addFiles({watermarkPicture(dir, QStringLiteral("a.png"))}));
    // One file and the default text are enough to start.
    QVERIFY(start->isEnabled());
    WatermarkSettings settings = page.settings();
    settings.text.clear();
    page.updateSettings(settings);
    QVERIFY(!start->isEnabled());
    // Spaces count as a text: just the empty string closes the button.
    settings.text = QStringLiteral("   ");
    page.updateSettings(settings);
    QVERIFY(start->isEnabled());
    settings.type = QStringLiteral("image");
    page.updateSettings(settings);
    // The text is no help in picture mode; a mark picture has to be chosen before the button opens
    // again.
    QVERIFY(!start->isEnabled());
    settings.watermarkImage = watermarkPicture(dir, QStringLiteral("logo.png"));
    page.updateSettings(settings);
    QVERIFY(start->isEnabled());
}

void TestImageBatchWatermarkPage::settingsPanel()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    WatermarkSettingsPanel *panel = page.settingsPanel();
    QCOMPARE(panel->tabBar()->currentIndex(), 0);
    // The four controls of the text type are present at the start, while the scale tile of the
    // picture type is null.
    QVERIFY(panel->textField() && panel->fontSizeTile() && panel->colorTile() && panel->shadowTile());
    QVERIFY(!panel->scaleTile());

    // The selected cell is marked; a tap sends its key.
    WatermarkPositionSelector *selector = panel->positionSelector();
    QVERIFY(selector->cell(QStringLiteral("bottom_right"))->property("selected").toBool());
    QVERIFY(!selector->cell(QStringLiteral("center"))->property("selected").toBool());
    selector->cell(QStringLiteral("center"))->click();
    // The tap goes from the cell through the panel into the page's settings, and the selection
    // shown afterwards follows those settings.
    QCOMPARE(page.settings().position, QStringLiteral("center"));
    QVERIFY(panel->positionSelector()->cell(QStringLiteral("center"))->property("selected").toBool());
    // The selector keeps the shape of 16 to 9; whole-number division gives the same cut-off height
    // as the widget.
    QCOMPARE(selector->height(), selector->width() * 9 / 16);

    // The picture tab swaps the text sections for the picture section; position,
    // output and the shared opacity stay.
    WatermarkSettings settings = page.settings();
    settings.opacity = 0.5;
    page.updateSettings(settings);
    panel->tabBar()->setCurrentIndex(1);
    QCOMPARE(page.settings().type, QStringLiteral("image"));
    // The sections are exchanged while events are handled, so the accessors are asked after that.
    QApplication::processEvents();
    QVERIFY(!panel->textField() && !panel->fontSizeTile());
    QVERIFY(panel->scaleTile() && panel->watermarkImageBox() && panel->positionSelector() && panel->outputRow());
    // Both types share one opacity: the 50 percent set in text mode is still there on the picture
    // tab.
    QCOMPARE(panel->opacityTile()->badgeText(), QStringLiteral("50%"));
    QCOMPARE(panel->positionSelector()->position(), QStringLiteral("center"));
    QCOMPARE(panel->findChild<QLabel *>(MCPDebugKeys::watermarkImageHint())->text(),
             QStringLiteral("点击选择水印图片"));

    // Chips select exact values only.
    SliderSettingTile *scale = panel->scaleTile();
    QCOMPARE(scale->badgeText(), QStringLiteral("20%"));
    // Chips carry shown percentages while the settings hold fractions: the first chip stores 0.1.
    scale->presetChips()[0]->click();
    QCOMPARE(page.settings().scale, 0.1);
    // The slider works in steps, and step 4 gives 25 percent, a value for which there is no chip,
    // so none may look chosen.
    scale->slider()->setValue(4);
    QCOMPARE(panel->scaleTile()->badgeText(), QStringLiteral("25%"));
    for (QPushButton *chip : panel->scaleTile()->presetChips())
        QVERIFY(!chip->isChecked());
    // An unknown key is placed like the bottom right: 100 less 10 for the mark and 5 for the
    // margin gives 85 on both axes.
    QCOMPARE(WatermarkValues::markRect(QRectF(0, 0, 100, 100), QSizeF(10, 10), QStringLiteral("nonsense"), 5, 5),
             QRectF(85, 85, 10, 10));
}

void TestImageBatchWatermarkPage::partialFolderScan()
{
    QTemporaryDir dir;
    watermarkPicture(dir, QStringLiteral("a.png"));
    // A folder that does not exist gives an empty list, not an error.
    QCOMPARE(WatermarkActions::scanDirectoryForImages(dir.filePath(QStringLiteral("missing"))), QStringList());
    QCOMPARE(WatermarkActions::scanDirectoryForImages(dir.path()), QStringList{dir.filePath(QStringLiteral("a.png"))});
    // A link back to an ancestor is entered once.
    QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("loop"))));
    // The link leads back into the same folder. The scan has to end, and a.png must not be listed
    // a second time through the link.
    QCOMPARE(WatermarkActions::scanDirectoryForImages(dir.path()).size(), 1);
}

void TestImageBatchWatermarkPage::addingFiles()
{
    // Comes first, since the line about the unreadable picture is a debug line and would not reach
    // the capture otherwise.
    DebugLevel debug;
    LogCapture log;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("root/sub/deeper"));
    watermarkPicture(dir, QStringLiteral("root/one.jpg"));
    watermarkPicture(dir, QStringLiteral("root/sub/two.png"));
    watermarkPicture(dir, QStringLiteral("root/sub/deeper/three.webp"));
    Fixtures::write(dir, QStringLiteral("root/readme.txt"), "text");
    // Carries a picture's extension, so the scan does return it; it drops out later, when its size
    // cannot be read.
    const QString broken = Fixtures::write(dir, QStringLiteral("root/sub/broken.jpg"), QByteArray("no picture here"));
    const QString root = dir.filePath(QStringLiteral("root"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();

    m_platform.filePicker->answers.push_back({root});
    waitForTask(page.selectFolder());
    // The expected order is the scanner's own, less the broken file, so the test does not depend
    // on how a file system sorts.
    QStringList expected = ImageFolderScanner::scan(root, {"jpg", "jpeg", "png", "webp"});
    expected.removeAll(broken);
    QStringList added;
    for (const BatchWatermarkFile &file : page.files())
        added << file.path;
    QCOMPARE(added, expected);
    // A fixed number beside the comparison, as two empty lists would be equal as well.
    QCOMPARE(added.size(), 3);
    // The log pipeline hides the path itself.
    QTRY_COMPARE(log.lines().filter(QStringLiteral("无法解析图片: ")).size(), 1);
    // The text file gives no line, as it is filtered out by its extension; just the broken jpg is
    // logged, with its path masked.
    QVERIFY(log.contains(QStringLiteral("无法解析图片: <path-redacted>, 错误: Cannot parse image file")));
    // One unreadable picture among good ones is logged but not announced to the user.
    QVERIFY(!lastImageToolFeedback(container));

    // The same file again, by drop or picker, stays one entry.
    waitForTask(page.handleDroppedFiles({added.constFirst(), root}));
    // The same file now comes through the dialog, after the drop that contained it twice, once
    // directly and once inside its folder.
    m_platform.filePicker->answers.push_back({added.constFirst()});
    waitForTask(page.selectFiles());
    QCOMPARE(page.files().size(), 3);

    // Only unsupported files: the warning.
    waitForTask(page.handleDroppedFiles({dir.filePath(QStringLiteral("root/readme.txt"))}));
    // The list still holds three files; the warning is about this drop, in which no picture was
    // found.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("没有找到支持的图片文件"));
}

void TestImageBatchWatermarkPage::defaultRunWritesFiles()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString upper = watermarkPicture(dir, QStringLiteral("a.JPG"));
    const QString webp = watermarkPicture(dir, QStringLiteral("w.webp"));
    const QString png = watermarkPicture(dir, QStringLiteral("b.png"));
    const QByteArray before = digestOf(png);
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    // Three formats in one run, of equal size, so the size rule does not block the start.
    waitForTask(page.addFiles({upper, webp, png}));
    waitForTask(page.startBatchWatermark());
    QCOMPARE(page.succeededCount(), 3);
    // Beside the input the extension is lower-cased, and the webp below comes out as png.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("a_watermarked.jpg"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("w_watermarked.png"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("b_watermarked.png"))));
    QCOMPARE(lastImageToolFeedback(container)->title.value_or(QString()), QStringLiteral("批量水印完成"));
    // The notice and the bar at the bottom show the same counts.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("成功: 3, 失败: 0"));
    QCOMPARE(page.bottomBar()->statusLabel()->text(), QStringLiteral("成功: 3, 失败: 0"));

    // "custom" keeps the input's extension as written; an empty suffix beside the input counts up.
    WatermarkSettings settings = page.settings();
    settings.outputMode = QStringLiteral("custom");
    settings.outputDir = out.path();
    page.updateSettings(settings);
    // The list is run again without adding the files anew: those that succeeded before are written
    // once more with the new settings.
    waitForTask(page.startBatchWatermark());
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("a_watermarked.JPG"))));
    // Keeping the extension does not apply to webp, which is written as png in this mode too.
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("w_watermarked.png"))));
    settings.outputMode = QStringLiteral("same");
    settings.suffix.clear();
    page.updateSettings(settings);
    waitForTask(page.startBatchWatermark());
    // The name without a suffix is taken by the input itself, so the counter goes to 1.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("b_1.png"))));
    // After three runs, one of them without a suffix, the input is still unchanged.
    QCOMPARE(digestOf(png), before);
}

void TestImageBatchWatermarkPage::unreadablePictureIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// A picture damaged after it joined the list fails with its name and the
// cause in the window's language, not the service's English words.
void TestImageBatchWatermarkPage::unreadablePictureIsNamed()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString good = watermarkPicture(dir, QStringLiteral("good.png"));
    const QString spoilt = watermarkPicture(dir, QStringLiteral("spoilt.png"));
    ProviderContainer container(Screens::languageOverrides(language));
    ImageBatchWatermarkPage page(container);
    // The files are read while being added and both are good at this point, so the damage below
    // comes after that check.
    waitForTask(page.addFiles({good, spoilt}));
    QCOMPARE(page.files().size(), 2);
    // The eight bytes open the file like a PNG, but the 200 filler bytes after them hold no
    // picture, so reading fails in the decoder. The length is given because the text is raw bytes.
    Fixtures::write(dir, QStringLiteral("spoilt.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a'));
    waitForTask(page.startBatchWatermark());
    // One bad file does not end the run: the other is still written.
    QCOMPARE(page.succeededCount(), 1);
    // Looked up with the same key in the same container, so the expected text follows the language
    // of the row.
    const QString cause = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable"));
    QCOMPARE(page.failedItems(), QStringList{QStringLiteral("spoilt.png: ") + cause});
    // Makes sure that the two rows really differ: the cause is Chinese in one and free of Chinese
    // characters in the other.
    QCOMPARE(Screens::hasHan(cause), language != QLatin1String("en_US"));
}

void TestImageBatchWatermarkPage::settingsTakenAtStart()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QStringList paths{watermarkPicture(dir, QStringLiteral("m0.png")),
                            watermarkPicture(dir, QStringLiteral("m1.png")),
                            watermarkPicture(dir, QStringLiteral("m2.png"))};
    // Of another size than the files; the mark is not part of the list, so the size rule does not
    // apply to it.
    const QString mark = watermarkPicture(dir, QStringLiteral("mark.png"), 20, 10);
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addFiles(paths));
    WatermarkSettings settings = page.settings();
    settings.type = QStringLiteral("image");
    settings.watermarkImage = mark;
    page.updateSettings(settings);
    // Edits during the run (even to text mode without a text) wait for the next run.
    connect(&page, &ImageBatchWatermarkPage::fileStarted, &page, [&page, &out](int index) {
        // Acts on the first file alone. The run has begun by then, but all three files are still
        // to be written.
        if (index != 0)
            return;
        // Every change here would do harm if it took effect now: there would be no text to draw,
        // and the files would go to another folder.
        WatermarkSettings edited = page.settings();
        edited.type = QStringLiteral("text");
        edited.text.clear();
        edited.outputMode = QStringLiteral("custom");
        edited.outputDir = out.path();
        page.updateSettings(edited);
    });
    waitForTask(page.startBatchWatermark());
    // All three files succeed with the picture mark, although the settings have had an empty text
    // since the first one began.
    QCOMPARE(page.succeededCount(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("m%1_watermarked.png").arg(i))));
    // The folder from the edit stays empty, so no file of this run used it.
    QVERIFY(Fixtures::files(out).isEmpty());
    // The edit is not lost: the page holds it for the next run.
    QCOMPARE(page.settings().outputDir, out.path());
    QVERIFY(!page.bottomBar()->startButton()->isEnabled()); // the edited text is empty
}

void TestImageBatchWatermarkPage::cancelKeepsTheRest()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << watermarkPicture(dir, QStringLiteral("p%1.png").arg(i), 400, 300);
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addFiles(paths));
    connect(&page, &ImageBatchWatermarkPage::fileStarted, &page, [&page](int index) {
        // Index 2 is the third file: two are finished, which is the 2/5 that the bar shows.
        if (index == 2) {
            QVERIFY(page.bottomBar()->cancelButton()->isVisible());
            QCOMPARE(page.bottomBar()->statusLabel()->text(), QStringLiteral("处理中: 2/5"));
            // Clear and remove-unmatched are closed while the run writes into the list.
            QVERIFY(!page.clearButton()->isEnabled());
            // Removing a single file would shift the list under the run, so the cards give up
            // their remove buttons as well.
            auto *card = qobject_cast<WatermarkFileCard *>(page.listPanel()->grid()->card(0));
            QVERIFY(card && !card->hasRemoveButton());
            // Clicked from inside the signal, while the third file is just starting. That file is
            // still finished, and the run stops before the fourth.
            page.bottomBar()->cancelButton()->click();
        }
    });
    waitForTask(page.startBatchWatermark());
    QCOMPARE(page.processedCount(), 3);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    // A cancel is reported as a warning with the number of files handled, not as a failure.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已取消批量水印，已处理 3 个文件"));
    // The first three are done, and the last two go back to pending, so they are not marked as
    // failed.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(page.files()[i].status,
                 i < 3 ? BatchWatermarkFile::Status::success : BatchWatermarkFile::Status::pending);
    // Five inputs and three outputs lie in the folder, so nothing was written for the files left
    // over.
    QCOMPARE(Fixtures::files(dir).size(), 8);
}

void TestImageBatchWatermarkPage::failures_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("failedLine");
    // clang-format off
    QTest::newRow("two") << 2 << QStringLiteral("失败项: f0.png: 输入文件不存在: %1/f0.png, f1.png: 输入文件不存在: %1/f1.png");
    // Three failures are spelled out and the rest is cut to dots, however many there are. The
    // placeholder stands for the temporary folder.
    QTest::newRow("five") << 5
                          << QStringLiteral("失败项: f0.png: 输入文件不存在: %1/f0.png, f1.png: 输入文件不存在: "
                                            "%1/f1.png, f2.png: 输入文件不存在: %1/f2.png...");
    // clang-format on
}

void TestImageBatchWatermarkPage::failures()
{
    QFETCH(int, count);
    QFETCH(QString, failedLine);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << watermarkPicture(dir, QStringLiteral("f%1.png").arg(i));
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addFiles(paths));
    for (const QString &path : paths)
        QFile::remove(path); // gone before the run: every file fails
    // Starting is still possible, as the list and its sizes were read before the files vanished.
    waitForTask(page.startBatchWatermark());
    QCOMPARE(page.failedCount(), count);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    // When no file succeeds the summary is an error with the count, not the line with successes
    // and failures.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("批量水印失败: %1 个文件未处理").arg(count));
    QLabel *failed = page.bottomBar()->failedLabel();
    QVERIFY(failed->isVisible());
    // Read from the property, because the label's visible text may be shortened to fit. arg()
    // replaces every %1 in the line with the folder.
    QCOMPARE(failed->property("fullText").toString(), failedLine.arg(dir.path()));
    QCOMPARE(page.files().constFirst().status, BatchWatermarkFile::Status::failed);
    // The cause is kept on the file's own entry as well, so a card can show it.
    QVERIFY(page.files().constFirst().error.value_or(QString()).startsWith(QStringLiteral("输入文件不存在")));
    // Clear all leaves the start button alone, disabled.
    page.clearAll();
    // Clearing the list also clears the report of the last run, which would otherwise describe
    // files that are gone.
    QVERIFY(!failed->isVisible());
    QVERIFY(!page.bottomBar()->statusLabel()->isVisible());
    QVERIFY(!page.bottomBar()->startButton()->isEnabled());
}

void TestImageBatchWatermarkPage::cardsBuiltInView()
{
    QTemporaryDir dir;
    QStringList paths;
    // Encoded once and written sixty times, since the content does not matter here.
    const QByteArray bytes = Fixtures::png(Fixtures::photo(64, 48));
    // Two digits with a leading zero, n00 to n59, so sorting by name keeps the numeric order.
    for (int i = 0; i < 60; ++i)
        paths << Fixtures::write(dir, QStringLiteral("n%1.png").arg(i, 2, 10, QLatin1Char('0')), bytes);
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addFiles(paths));
    WatermarkFileGrid *grid = page.listPanel()->grid();
    QCOMPARE(grid->count(), 60);
    // The grid knows all sixty files but builds widgets just for the part in view. card() returns
    // null for the others, so callers have to check.
    QVERIFY(grid->builtCount() < 60);
    QVERIFY(grid->card(0));
    QVERIFY(!grid->card(59));
    // Scrolling to the last card builds it and releases the first one, so a card pointer must not
    // be kept across scrolling.
    grid->ensureCardVisible(59);
    QVERIFY(grid->card(59));
    QVERIFY(!grid->card(0));
}

void TestImageBatchWatermarkPage::heavyRunKeepsUiFree()
{
    QTemporaryDir dir;
    // 24 megapixels per picture, so that one file takes long enough for the 5 ms timer to fire if
    // the thread is free.
    const QByteArray big = Fixtures::jpeg(Fixtures::photo(6000, 4000), 92);
    const QStringList paths{Fixtures::write(dir, QStringLiteral("big1.jpg"), big),
                            Fixtures::write(dir, QStringLiteral("big2.jpg"), big)};
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addFiles(paths));
    QCOMPARE(page.files().size(), 2);
    QCOMPARE(page.referenceSize(), std::optional<QSize>(QSize(6000, 4000)));
    int ticks = 0;
    // Starts below zero, so a second file that never began cannot be mistaken for one during which
    // the timer stood still.
    int ticksWhileFirstRan = -1;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, &page, [&ticks] { ++ticks; });
    connect(&page, &ImageBatchWatermarkPage::fileStarted, &page, [&](int index) {
        // The first file starts the timer and the second notes the ticks so far, which leaves just
        // the time spent on the first.
        if (index == 0)
            timer.start();
        else
            ticksWhileFirstRan = ticks;
    });
    waitForTask(page.startBatchWatermark());
    // Stopped before the checks, as its callback writes to a local variable.
    timer.stop();
    QCOMPARE(page.succeededCount(), 2);
    // The timer ran between the files' starts: the UI thread was never held.
    QVERIFY2(ticksWhileFirstRan > 0, qPrintable(QString::number(ticksWhileFirstRan)));
}

void TestImageBatchWatermarkPage::closedPageStopsRun()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << watermarkPicture(dir, QStringLiteral("c%1.jpg").arg(i), 2000, 1500);
    ProviderContainer container(imageToolFallbackTexts());
    // Closed while adding: the checks in flight end, nothing is touched.
    auto *adding = new ImageBatchWatermarkPage(container);
    // Left running on purpose; the object in this variable lives on after the page that started
    // it.
    auto add = adding->addFiles(paths);
    delete adding;
    settleImageToolWork();
    // Neither an error nor a warning may come from checks whose page has gone.
    QVERIFY(!lastImageToolFeedback(container));

    auto *page = new ImageBatchWatermarkPage(container);
    page->resize(1280, 850);
    page->show();
    // The second page is used for the run itself, so this time adding is waited for.
    waitForTask(page->addFiles(paths));
    QCOMPARE(page->files().size(), 3);
    int started = 0;
    connect(page, &ImageBatchWatermarkPage::fileStarted, page, [&started] { ++started; });
    auto run = page->startBatchWatermark();
    // The first file is announced before the call returns, so the page is deleted during that file
    // and not before it.
    QCOMPARE(started, 1);
    delete page;
    settleImageToolWork();
    QVERIFY(!lastImageToolFeedback(container));
    QCOMPARE(started, 1);
    // The file in progress is still completed after the page has gone.
    QTRY_VERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("c0_watermarked.jpg"))));
    settleImageToolWork();
    // The connection ended with the page, so the counter alone could not reveal a later start; the
    // missing second output shows that the run really stopped.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("c1_watermarked.jpg"))));
}

void TestImageBatchWatermarkPage::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    // The same rows as for the single page: a light one per language and a dark one for zh_CN.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("dark") << QStringLiteral("zh_CN") << true;
}

void TestImageBatchWatermarkPage::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << watermarkPicture(dir, QStringLiteral("photo_%1.jpg").arg(i), 640, 480);
    // The odd size brings up the warning bar with its button, so these are part of the picture
    // too.
    paths << watermarkPicture(dir, QStringLiteral("other.jpg"), 800, 600);
    {
        ProviderContainer container(Screens::languageOverrides(tag));
        ImageBatchWatermarkPage page(container);
        page.resize(1280, 850);
        page.show();
        // The empty page is captured first, before files are added, and gets a file name of its
        // own.
        QApplication::processEvents();
        QVERIFY(Screens::shoot(&page,
                               QStringLiteral("image_batch_watermark_empty_%1%2.png").arg(tag, dark ? "_dark" : "")));
        waitForTask(page.addFiles(paths));
        // Adding is done by now, but pictures for the cards may still be loading; this waits so
        // that they are on the screenshot.
        settleImageToolWork();
        QApplication::processEvents();
        QVERIFY(page.listPanel()->sizeBar()->isVisible());
        const QString name = QStringLiteral("image_batch_watermark_%1%2.png").arg(tag, dark ? "_dark" : "");
        QVERIFY(Screens::shoot(&page, name));
        // The file names and sizes are plain Latin, so a Chinese character found here comes from a
        // text of the page.
        if (tag == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
    }
    Screens::applyLook(false);
}

// Two classes are registered from this one source, and the single .moc include after them serves
// both.
APP_TEST(TestImageWatermarkPage)
APP_TEST(TestImageBatchWatermarkPage)
#include "test_image_watermark_pages.moc"
