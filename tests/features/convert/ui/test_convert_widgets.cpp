/*
 * Checks the conversion widgets through what a user does and sees: clicks, keys and drops go in,
 * and texts, signals, notices and colours are read back. The home page is tested with the pages
 * and dialog its cards open, then the formats dialog, drop zone, result card, quality slider and
 * format chips each stand alone. Widgets that need providers get a fresh container per test or
 * row, so notices don't carry over. Tests with a _data partner run once for each row it adds.
 */
#include "convert_screen_support.h"
#include "core/debug/keys/convert.h"
#include "core/debug/keys/core.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/tools/file_drop_area.h"
#include "drop_events.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/convert/ui/widgets/convert_result_card.h"
#include "features/convert/ui/widgets/file_drop_zone.h"
#include "features/convert/ui/widgets/inputs/format_selector.h"
#include "features/convert/ui/widgets/inputs/quality_slider.h"
#include "features/convert/ui/widgets/supported_formats_dialog.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

class TestConvertWidgets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void homeCardsAndGroups();
    void homeOpensTools();
    void homeFormatsListWebP();
    void formatsDialog_data();
    void formatsDialog();
    void dropZoneDrops_data();
    void dropZoneDrops();
    void dropZoneStates();
    void resultCard_data();
    void resultCard();
    void qualitySliderWholeNumbers();
    void formatChipsCallBackOnSelected();

private:
    // Lives as long as the test object, so one fake platform spans all the test functions.
    FakePlatform m_platform;
};

void TestConvertWidgets::initTestCase()
{
    // Runs once, before the first test function. No test here applies another look afterwards, so
    // the theme read through ThemeContextX::of() stays the same for all of them.
    Screens::applyLook();
}

void TestConvertWidgets::homeCardsAndGroups()
{
    ProviderContainer container;
    ConvertPage page(container);
    page.resize(1100, 760);
    page.show();
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::convertLiteTitle())->text(), QStringLiteral("格式转换"));
    // The positions in this list matter below: 0 is the image group and 1 the general tools, and
    // the card table refers to them by index.
    const QList<ToolSection *> sections = page.findChildren<ToolSection *>();
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections.at(0)->findChild<QLabel *>(MCPDebugKeys::toolSectionTitle())->text(),
             QStringLiteral("图片格式转换"));
    QCOMPARE(sections.at(1)->findChild<QLabel *>(MCPDebugKeys::toolSectionTitle())->text(), QStringLiteral("通用工具"));
    // Each entry is a section index and a card key. The card is searched for inside that section
    // only, so a card that moved to the other group counts as missing.
    const QList<std::pair<int, QString>> cards{{0, MCPDebugKeys::text::convertLiteToolConvertImage},
                                               {0, "convert_lite_tool_batch_convert_image"},
                                               {1, MCPDebugKeys::text::convertLiteToolSupportedFormats},
                                               {1, MCPDebugKeys::text::convertLiteToolDetectFormat}};
    for (const auto &[section, key] : cards) {
        auto *card = sections.at(section)->findChild<ToolCard *>(key);
        // Stops with the missing key in the message before the card is used.
        QVERIFY2(card, qPrintable(key));
        QVERIFY(card->isVisible());
        QCOMPARE(card->width(), 180);
    }
    QCOMPARE(sections.at(0)->findChild<ToolCard *>(MCPDebugKeys::convertLiteToolConvertImage())->accessibleName(),
             QStringLiteral("转换图片格式"));
    QTRY_VERIFY(sections.at(1)->isVisible());
    // The picture is only for looking at: the result of save() is not checked, so a failed write
    // doesn't fail the test.
    page.grab().save(Screens::screenshotPath(QStringLiteral("convert_home.png")));
}

void TestConvertWidgets::homeOpensTools()
{
    ProviderContainer container;
    Navigator navigator;
    auto *home = new ConvertPage(container);
    // The home page is the root at depth 1 and stays there under each pushed tool, which is why
    // the same pointer can be tapped again after going back.
    navigator.setRoot(home);
    navigator.resize(1100, 760);
    navigator.show();
    const QList<std::pair<QString, QString>> tools{
        {MCPDebugKeys::text::convertLiteToolConvertImage, MCPDebugKeys::text::imageConvertPage},
        {"convert_lite_tool_batch_convert_image", MCPDebugKeys::text::batchImageConvertPage},
        {MCPDebugKeys::text::convertLiteToolDetectFormat, MCPDebugKeys::text::formatDetectionPage}};
    // Each round starts and ends at depth 1. A tool page that failed to pop would make the next
    // round read 3 instead of 2.
    for (const auto &[key, pageName] : tools) {
        Screens::tap(home->findChild<ToolCard *>(key));
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.top()->objectName(), pageName);
        // Looked up under the top page, so the button pressed belongs to the tool just opened.
        navigator.top()->findChild<QAbstractButton *>(MCPDebugKeys::imageToolBack())->click();
        QCOMPARE(navigator.depth(), 1);
    }
    // Unknown ids, and the formats card's id, push nothing and open nothing.
    for (const QString &id : {QStringLiteral("no_such_tool"), QStringLiteral("supported_formats")}) {
        home->openTool(id);
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(!navigator.findChild<ResponsiveDialog *>());
    }
    // The formats card opens the dialog.
    Screens::tap(home->findChild<ToolCard *>(MCPDebugKeys::convertLiteToolSupportedFormats()));
    // The dialog lies over the home page and isn't a navigator entry, so the depth doesn't change.
    QCOMPARE(navigator.depth(), 1);
    auto *dialog = navigator.findChild<ResponsiveDialog *>(MCPDebugKeys::supportedFormatsDialog());
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    // A QPointer turns null when its object is destroyed. Waiting for that proves that closing
    // also deletes the dialog, not merely hides it; polling leaves time for a deletion that
    // happens in the event loop.
    QPointer<ResponsiveDialog> guard(dialog);
    dialog->findChild<QPushButton *>(MCPDebugKeys::supportedFormatsClose())->click();
    QTRY_VERIFY(!guard);
}

void TestConvertWidgets::homeFormatsListWebP()
{
    ProviderContainer container;
    ConvertPage page(container);
    page.resize(1100, 760);
    page.show();
    QPointer<ResponsiveDialog> dialog = page.showSupportedFormats();
    QVERIFY(dialog);
    auto *tabs = dialog->findChild<QTabBar *>(MCPDebugKeys::supportedFormatsTabs());
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    // Reads the stacked page with the same index as the tab, without switching tabs: findChildren
    // also returns labels on pages that are not showing.
    auto chipsOf = [&](int tab) {
        QStringList chips;
        const auto pages = dialog->findChild<QStackedWidget *>();
        for (QLabel *chip : pages->widget(tab)->findChildren<QLabel *>(MCPDebugKeys::supportedFormatChip()))
            chips << chip->text();
        return chips;
    };
    // Conversion takes no WebP; the image tools open it.
    QCOMPARE(chipsOf(0), (QStringList{"JPEG", "PNG", "GIF", "BMP", "TIFF"}));
    // Only membership is asked of the second tab, while the first is compared as a whole list,
    // order included.
    QVERIFY(chipsOf(1).contains(QStringLiteral("WebP")));
    dialog->close();
}

// The groups column is how many format lists are handed to the dialog, one per category. The tabs
// column is how many tabs must result, where 0 means that there is no tab bar and a plain heading
// takes its place.
void TestConvertWidgets::formatsDialog_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("tabs");
    QTest::newRow("the home's single category") << QStringList{"图片格式"} << 1 << 0;
    QTest::newRow("two categories") << QStringList{"图片格式", "文档格式"} << 2 << 2;
    QTest::newRow("three categories") << QStringList{"a", "b", "c"} << 3 << 3;
}

void TestConvertWidgets::formatsDialog()
{
    QFETCH(QStringList, categories);
    QFETCH(int, groups);
    QFETCH(int, tabs);
    QWidget window;
    window.resize(1100, 760);
    window.show();
    // The groups all hold the same five formats, so the rows differ only in how many categories
    // there are and what they are called.
    QList<QStringList> formatGroups;
    for (int i = 0; i < groups; ++i)
        formatGroups << QStringList{"JPEG", "PNG", "GIF", "BMP", "TIFF"};
    ProviderContainer container;
    ResponsiveDialog *dialog =
        showSupportedFormatsDialog(container, &window, formatGroups, QStringLiteral("提示"), categories);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text(), QStringLiteral("支持的格式"));
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::supportedFormatsHint())->text(), QStringLiteral("提示"));
    auto *tabBar = dialog->findChild<QTabBar *>(MCPDebugKeys::supportedFormatsTabs());
    // With one category its name is the heading, and since there is just one group, the chips of
    // the whole dialog can be compared with that group's list. With two or more, the tab bar
    // carries the names and the heading must be absent.
    if (tabs == 0) {
        QVERIFY(!tabBar);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::supportedFormatsHeading())->text(), categories.first());
        QStringList chips;
        for (QLabel *chip : dialog->findChildren<QLabel *>(MCPDebugKeys::supportedFormatChip()))
            chips << chip->text();
        QCOMPARE(chips, (QStringList{"JPEG", "PNG", "GIF", "BMP", "TIFF"}));
    } else {
        QVERIFY(tabBar);
        QCOMPARE(tabBar->count(), tabs);
        QVERIFY(!dialog->findChild<QLabel *>(MCPDebugKeys::supportedFormatsHeading()));
    }
    QCOMPARE(dialog->findChild<QPushButton *>(MCPDebugKeys::supportedFormatsClose())->text(), QStringLiteral("关闭"));
    // Only the single-category row saves a picture; the file name is fixed, so further rows would
    // overwrite it.
    if (tabs == 0)
        dialog->grab().save(Screens::screenshotPath(QStringLiteral("convert_supported_formats.png")));
    dialog->close();
}

// In the expected columns an empty string means that nothing happens: no path is handed on, or no
// warning is posted. A row with a list of allowed extensions and a dropped file expects exactly
// one of the two.
void TestConvertWidgets::dropZoneDrops_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QString>("handedOn");
    QTest::addColumn<QString>("warning");
    // The list is all lower case, so photo.PNG passes only if the extension is folded before it is
    // looked up.
    const QStringList images{"png", "jpg", "jpeg", "bmp", "tiff", "tif", "gif"};
    // clang-format off
    QTest::newRow("upper-case extension") << QStringList{"/pics/photo.PNG"} << images << "/pics/photo.PNG" << "";
    // The text after the last dot decides, so archive.tar.gz is judged, and named in the warning,
    // as .gz.
    QTest::newRow("last extension counts") << QStringList{"/pics/archive.tar.gz"} << images << ""
                                           << "不支持的文件格式：.gz";
    QTest::newRow("only the first of three") << QStringList{"/a/one.jpg", "/a/two.png", "/a/three.gif"} << images
                                             << "/a/one.jpg" << "";
    // The second file would be acceptable, but a refused first file ends the drop; the zone
    // doesn't go looking for a usable one.
    QTest::newRow("first refused, rest ignored") << QStringList{"/a/notes.txt", "/a/two.png"} << images << ""
                                                 << "不支持的文件格式：.txt";
    QTest::newRow("no dot in the name") << QStringList{"/my.pics/README"} << images << ""
                                        << "不支持的文件格式：.pics/readme";
    // An empty list turns the extension check off.
    QTest::newRow("any path without a list") << QStringList{"/a/notes.txt"} << QStringList{} << "/a/notes.txt" << "";
    // An empty drop is ignored without a warning.
    QTest::newRow("nothing dropped") << QStringList{} << images << "" << "";
    // clang-format on
}

void TestConvertWidgets::dropZoneDrops()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, allowed);
    QFETCH(QString, handedOn);
    QFETCH(QString, warning);
    ProviderContainer container;
    QStringList received;
    FileDropZone zone(container, ThemeContextX::of(),
                      {.allowedExtensions = allowed,
                       .icon = QStringLiteral("image"),
                       .title = QStringLiteral("选择要转换的图片"),
                       .subtitle = QStringLiteral("支持拖放或点击选择")});
    QObject::connect(&zone, &FileDropZone::fileDropped, [&received](const QString &path) { received << path; });
    zone.resize(400, 280);
    zone.show();
    // Nothing waits after this call, so the signal and the notice must both come while the drop is
    // being handled.
    dropPaths(zone.dropArea(), dropped);
    QVERIFY(!zone.isHovering());
    // Comparing the whole list also catches a path handed on twice or a second file slipping
    // through.
    QCOMPARE(received, handedOn.isEmpty() ? QStringList{} : QStringList{handedOn});
    // The container is new for each row, so a notice found here can only come from this drop.
    const std::optional<AppFeedbackEvent> notice = ConvertScreens::lastFeedback(container);
    if (warning.isEmpty()) {
        QVERIFY(!notice);
    } else {
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
        QCOMPARE(notice->message, warning);
    }
}

void TestConvertWidgets::dropZoneStates()
{
    QTemporaryDir dir;
    const QString photo = Fixtures::write(dir, QStringLiteral("photo.png"), Fixtures::png(Fixtures::photo(300, 200)));
    // The extension is an accepted one but the bytes are no image, so it is decoding that fails
    // and not the extension check.
    const QString broken = Fixtures::write(dir, QStringLiteral("broken.png"), QByteArray("no picture here"));
    ProviderContainer container;
    // Running totals over the whole test. Picks go to 1 with the click, 3 after Return and Space,
    // and 4 with the change button; clears reach 1.
    int picks = 0;
    int clears = 0;
    auto options = [&](QStringList allowed) {
        return FileDropZoneOptions{.allowedExtensions = std::move(allowed),
                                   .icon = QStringLiteral("image"),
                                   .title = QStringLiteral("选择要转换的图片"),
                                   .subtitle = QStringLiteral("支持拖放或点击选择")};
    };
    FileDropZone any(container, ThemeContextX::of(), options({}));
    // Without an extension list there is nothing to label, so the labels are empty instead of
    // naming some default set.
    QCOMPARE(any.extensionLabels(), QStringList{});
    FileDropZone zone(container, ThemeContextX::of(), options({"png", "jpg", "tif"}));
    QObject::connect(&zone, &FileDropZone::pickRequested, [&picks] { ++picks; });
    QObject::connect(&zone, &FileDropZone::clearRequested, [&clears] { ++clears; });
    zone.resize(420, 280);
    zone.show();
    QCOMPARE(zone.extensionLabels(), (QStringList{"PNG", "JPG", "TIF"}));
    Screens::tap(&zone);
    QCOMPARE(picks, 1);
    // Tab reaches it; Enter or Space picks as a click does, its ring shown.
    QApplication::setActiveWindow(&zone);
    // Key focus needs an active window, so this has to come before setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&zone));
    QVERIFY(zone.focusPolicy() & Qt::TabFocus);
    zone.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(zone.hasFocus());
    QTest::keyClick(&zone, Qt::Key_Return);
    QTest::keyClick(&zone, Qt::Key_Space);
    QCOMPARE(picks, 3);
    QVERIFY(Screens::shoot(&zone, QStringLiteral("convert_drop_zone_focus.png")));

    // The second argument makes the file clearable. The thumbnail may appear only after the call
    // returns, so it is polled for.
    zone.setFile(photo, true);
    QTRY_VERIFY(zone.showsThumbnail());
    QVERIFY(!zone.showsBrokenImage());
    QCOMPARE(zone.findChild<QLabel *>(MCPDebugKeys::convertDropZoneFileName())->text(), QStringLiteral("photo.png"));
    QVERIFY(zone.clearButton()->isVisible());
    // Whole inside the zone's corner, at its own size: never cut by the edge.
    const QRect clearArea = zone.clearButton()->geometry();
    QVERIFY2(zone.rect().contains(clearArea), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(clearArea.x())
                                                             .arg(clearArea.y())
                                                             .arg(clearArea.width())
                                                             .arg(clearArea.height())));
    // Lying inside the zone isn't enough, since a squeezed button would pass that too; it must
    // also keep its preferred size.
    QCOMPARE(clearArea.size(), zone.clearButton()->sizeHint());
    // The click is reported to the owner through clearRequested. The call that empties the zone is
    // setFile(std::nullopt), used at the end of this test.
    zone.clearButton()->click();
    QCOMPARE(clears, 1);
    zone.findChild<QPushButton *>(MCPDebugKeys::convertDropZoneChange())->click();
    QCOMPARE(picks, 4);
    zone.grab().save(Screens::screenshotPath(QStringLiteral("convert_drop_zone_file.png")));

    // Replaces the file directly, without clearing first. The thumbnail of the earlier photo has
    // to go when the new file proves unreadable.
    zone.setFile(broken);
    QTRY_VERIFY(zone.showsBrokenImage());
    QVERIFY(!zone.showsThumbnail());
    // Not clearable, no close button.
    QVERIFY(!zone.clearButton()->isVisible());
    // Having no file is different from having a broken one, so the broken mark must disappear as
    // well.
    zone.setFile(std::nullopt);
    QVERIFY(!zone.showsBrokenImage());
}

// The badge is the size change relative to the original, signed and in whole percent: 2000 to 500
// bytes is (500 - 2000) / 2000 = -75%, and 1000 to 1500 is +50%. The tone names the status colour
// expected for the badge.
void TestConvertWidgets::resultCard_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("original");
    QTest::addColumn<qint64>("converted");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("tone");
    // clang-format off
    QTest::newRow("smaller") << true << qint64(2000) << qint64(500) << "-75%" << "success";
    QTest::newRow("larger") << true << qint64(1000) << qint64(1500) << "+50%" << "warning";
    // No change still carries a plus sign, and takes the warning tone: only a file that really
    // shrank counts as a success.
    QTest::newRow("equal") << true << qint64(800) << qint64(800) << "+0%" << "warning";
    // (1 - 3) / 3 is -66.67%, which must round to -67; cutting off the decimals would give -66.
    QTest::newRow("rounded to whole percent") << true << qint64(3) << qint64(1) << "-67%" << "success";
    // Sizes are passed in on purpose, to show that a failed conversion displays none of them.
    QTest::newRow("failure ignores sizes") << false << qint64(2000) << qint64(500) << "" << "";
    // clang-format on
}

void TestConvertWidgets::resultCard()
{
    QFETCH(bool, success);
    QFETCH(qint64, original);
    QFETCH(qint64, converted);
    QFETCH(QString, badge);
    QFETCH(QString, tone);
    ProviderContainer container;
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    int opened = 0;
    ConvertResultCard card(container, theme,
                           {.success = success,
                            .message = success ? QStringLiteral("转换成功") : QStringLiteral("无法解析图片文件"),
                            .originalSize = original,
                            .convertedSize = converted,
                            .openFileButton = true,
                            .openFolderButton = true});
    QObject::connect(&card, &ConvertResultCard::openFileRequested, [&opened] { ++opened; });
    // Adds 10 where the file button adds 1, so one click on each gives 11, and a signal that is
    // lost or sent twice gives another total.
    QObject::connect(&card, &ConvertResultCard::openFolderRequested, [&opened] { opened += 10; });
    QCOMPARE(card.findChild<QLabel *>(MCPDebugKeys::convertResultMessage())->text(),
             success ? QStringLiteral("转换成功") : QStringLiteral("无法解析图片文件"));
    QCOMPARE(card.accessibleName(),
             success ? QStringLiteral("转换结果：转换成功") : QStringLiteral("转换结果：无法解析图片文件"));
    // Both buttons were asked for in the options, yet a failure leaves them out along with the
    // size panel and badge. The return is needed because the checks below use those parts.
    if (!success) {
        QVERIFY(!card.sizePanel());
        QVERIFY(!card.badge());
        QVERIFY(!card.openFileButton());
        QVERIFY(!card.openFolderButton());
        QCOMPARE(card.toneColor(), theme.colorScheme.error);
        return;
    }
    QCOMPARE(card.toneColor(), status.success);
    QVERIFY(card.sizePanel());
    QCOMPARE(card.badge()->text(), badge);
    // The card's own tone stays success even when the file grew; only the badge turns to the
    // warning colour.
    QCOMPARE(card.badgeColor(), tone == QLatin1String("success") ? status.success : status.warning);
    // The expected text comes from the same formatter, so this checks which size is shown and its
    // precision, not the wording of the units.
    QCOMPARE(card.findChild<QLabel *>(MCPDebugKeys::convertResultOriginalSize())->text(),
             formatBytes(original, byte_sizes::tenths));
    card.openFolderButton()->click();
    card.openFileButton()->click();
    QCOMPARE(opened, 11);
    QCOMPARE(card.openFolderButton()->text(), QStringLiteral("打开目录"));
    QCOMPARE(card.openFileButton()->text(), QStringLiteral("打开文件"));
}

void TestConvertWidgets::qualitySliderWholeNumbers()
{
    QList<int> reported;
    QualitySlider slider(ThemeContextX::of(), 10, 100);
    QObject::connect(&slider, &QualitySlider::valueChanged, [&reported](int value) { reported << value; });
    slider.setValue(85);
    // Only the badge follows a value set from outside. Reporting it as well would send the page's
    // own value back to it as if the user had moved the slider.
    QVERIFY(reported.isEmpty()); // the page's own value is not reported back
    QCOMPARE(slider.badgeText(), QStringLiteral("85%"));
    QSlider *input = slider.slider();
    QCOMPARE(input->minimum(), 10);
    QCOMPARE(input->maximum(), 100);
    QCOMPARE(input->maximum() - input->minimum(), 90); // one division per unit
    // Starts from 85. Position 0 is held at the minimum and reports 10, so the following 10
    // changes nothing and stays silent; 55 and 100 are reported; 250 is held at 100, again no
    // change. Five moves therefore give three reports.
    for (int position : {0, 10, 55, 100, 250})
        input->setValue(position);
    // One step down from 100 must land on 99, which shows that the single step is one unit.
    input->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(reported, (QList<int>{10, 55, 100, 99}));
    QCOMPARE(slider.badgeText(), QStringLiteral("99%"));
}

void TestConvertWidgets::formatChipsCallBackOnSelected()
{
    QStringList taps;
    FormatSelector selector(ThemeContextX::of(), QStringLiteral("目标格式"), {"PNG", "JPG", "BMP", "TIFF", "GIF"});
    QObject::connect(&selector, &FormatSelector::selectedFormat, [&taps](const QString &label) { taps << label; });
    selector.setSelected(QStringLiteral("PNG"));
    // The selected state is kept as a dynamic property on the chip, so it is read by name.
    QVERIFY(selector.chip(QStringLiteral("PNG"))->property("selected").toBool());
    QVERIFY(!selector.chip(QStringLiteral("JPG"))->property("selected").toBool());
    // PNG is already the selected chip, and its click must be reported all the same.
    selector.chip(QStringLiteral("PNG"))->click();
    selector.chip(QStringLiteral("TIFF"))->click();
    QCOMPARE(taps, (QStringList{"PNG", "TIFF"}));
    // Selection is exact: no case folding.
    selector.setSelected(QStringLiteral("png"));
    // The label png matches no chip, so the earlier selection is dropped and PNG doesn't stay
    // marked.
    QVERIFY(!selector.chip(QStringLiteral("PNG"))->property("selected").toBool());
}

// The moc include follows because the Q_OBJECT class is declared in this source file and not in a
// header; without it the class's meta-object code would be missing at link time.
APP_TEST(TestConvertWidgets)
#include "test_convert_widgets.moc"
