/*
 * Builds the image tools' widgets directly, one or two per test, and checks what they show and
 * signal after drops, clicks, key presses and setter calls. Signals are caught by lambdas that
 * write into local variables, so a test compares plain values once the input has been sent.
 * Feedback does not come through a signal: it is read back from the ProviderContainer that was
 * handed to the widget. Functions ending in _data fill a table that Qt Test runs row by row
 * through the function of the same name, and QFETCH finds a column by its name and type, so both
 * sides have to agree on these.
 */
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "support/app_test.h"
#include "support/fake_platform.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

namespace {

// Family and seed colour are fixed here, so a test can ask for the theme again and compare a
// widget's style with it, as the error border check does.
ThemeData lightTheme()
{
    return AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

} // namespace

namespace {

// Built-in texts only: no translation tables, however fast they would load.
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here; a function left out of this section would not be run.
class TestImageToolWidgets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropZoneFiltersByExtension_data();
    void dropZoneFiltersByExtension();
    void dropZoneFolderButtonOnlyWhenAsked();
    void toolLayoutPlacesPanel_data();
    void toolLayoutPlacesPanel();
    void byteTexts_data();
    void byteTexts();
    void reductionBadge_data();
    void reductionBadge();
    void gridCardStates();
    void fileListHeaderHidesClearWhenEmpty();
    void bottomBarWhileLoading();
    void sliderTile();
    void switchTileRowTap();
    void controlledTextField();
    void settingsPanelDividers();
    void colorTileCheckMark();
    void checkerboardStartsGrey();

private:
    // Made with the test object and kept until that object goes, so the fake platform is in place
    // for the whole run of the slots.
    FakePlatform m_platform;
};

void TestImageToolWidgets::dropZoneFiltersByExtension_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("allowMultiple");
    QTest::addColumn<QStringList>("handedOn");
    QTest::addColumn<QString>("warning");
    QTest::newRow("upper-case extension") << QStringList{"a.PNG"} << true << QStringList{"a.PNG"} << QString();
    // Three refused files give two formats: pdf and PDF fold into one entry, in the order of first
    // appearance, and nothing is handed on.
    QTest::newRow("one warning, distinct formats") << QStringList{"x.pdf", "y.PDF", "z.txt"} << true << QStringList{}
                                                   << QStringLiteral("Unsupported format: pdf, txt");
    // A mixed drop is split, not refused: the jpg goes through while the gif ends up in the
    // warning.
    QTest::newRow("supported part still handed on")
        << QStringList{"b.gif", "c.jpg"} << true << QStringList{"c.jpg"} << QStringLiteral("Unsupported format: gif");
    // With allowMultiple off the rest of the drop is ignored without a word, so c.jpg gives no
    // warning although it is not handed on.
    QTest::newRow("single keeps the first, even a folder")
        << QStringList{"folder", "c.jpg"} << false << QStringList{"folder"} << QString();
}

void TestImageToolWidgets::dropZoneFiltersByExtension()
{
    QFETCH(QStringList, names);
    QFETCH(bool, allowMultiple);
    QFETCH(QStringList, handedOn);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    // Just the folder is created. The picture and document names have no file behind them, so
    // those rows can be decided by the name alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);
    ProviderContainer container(imageToolFallbackTexts());
    // Stays empty when the signal does not come, which is what the row with three unsupported
    // files expects.
    QStringList received;
    ImageDropZone zone(container, lightTheme(),
                       {.title = QStringLiteral("t"),
                        .subtitle = QStringLiteral("s"),
                        .icon = QStringLiteral("image"),
                        .allowMultiple = allowMultiple,
                        .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("PNG")}});
    // Assigns instead of appending, so a second signal for the same drop would replace the first
    // list and show up in the comparison.
    QObject::connect(&zone, &ImageDropZone::filesDropped, [&](const QStringList &accepted) { received = accepted; });
    zone.resize(800, 600);
    dropPaths(&zone, paths);
    QStringList expected;
    for (const QString &name : handedOn)
        expected << dir.filePath(name);
    QCOMPARE(received, expected);
    // The drag state has to end with the drop, whether or not the files were accepted.
    QVERIFY(!zone.isDragging());
    // The container is new for this row and holds no earlier event, so an event found here comes
    // from this drop.
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    if (warning.isEmpty()) {
        QVERIFY(!event);
    } else {
        QVERIFY(event);
        // The first id goes with one warning for the whole drop, even in the row where three files
        // were refused.
        QCOMPARE(event->id, 1);
        QCOMPARE(event->severity, AppFeedbackSeverity::warning);
        QCOMPARE(event->message, warning);
    }
}

void TestImageToolWidgets::dropZoneFolderButtonOnlyWhenAsked()
{
    ProviderContainer container(imageToolFallbackTexts());
    // Both zones count into the same variable; the first zone's button is never clicked, so the
    // final 1 comes from the second zone.
    int images = 0;
    int folders = 0;
    ImageDropZone without(container, lightTheme(), {.title = QStringLiteral("t"), .icon = QStringLiteral("image")});
    QObject::connect(&without, &ImageDropZone::selectImageRequested, [&] { ++images; });
    QVERIFY(without.findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage()));
    // findChild also returns hidden children, so a null result means that no such button was
    // created, not that it is out of sight.
    QVERIFY(!without.findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectFolder()));
    ImageDropZone with(container, lightTheme(),
                       {.title = QStringLiteral("t"),
                        .icon = QStringLiteral("image"),
                        .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("WebP")},
                        .folderButton = true});
    QObject::connect(&with, &ImageDropZone::selectImageRequested, [&] { ++images; });
    QObject::connect(&with, &ImageDropZone::selectFolderRequested, [&] { ++folders; });
    // click() works on a widget that was never shown, so the zones need no show() or event loop
    // here.
    with.findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectFolder())->click();
    with.findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage())->click();
    QCOMPARE(images, 1);
    QCOMPARE(folders, 1);
    // The formats keep the spelling and order they were given in, as the mixed-case WebP shows.
    QCOMPARE(with.findChild<QLabel *>(MCPDebugKeys::imageDropZoneFormats())->text(),
             QStringLiteral("Supported formats: JPG, WebP"));
}

void TestImageToolWidgets::toolLayoutPlacesPanel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::addColumn<int>("panelWidth");
    // Beside the body the panel takes 30 percent of the width: 1000 gives 300 and 1100 gives 330.
    QTest::newRow("1000") << 1000 << true << 300;
    QTest::newRow("1100") << 1100 << true << 330;
    // 30 percent of 1400 would be 420, but the panel stops growing at 380.
    QTest::newRow("1400") << 1400 << true << 380;
    // Too narrow for two columns: the panel goes below the body and takes the full 899.
    QTest::newRow("899") << 899 << false << 899;
}

void TestImageToolWidgets::toolLayoutPlacesPanel()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    QFETCH(int, panelWidth);
    ProviderContainer container(imageToolFallbackTexts());
    // Body and panel are created without a parent and passed to the layout. mapTo below needs the
    // layout to be an ancestor of the panel, so the layout's destruction takes the panel with it.
    auto *body = new QWidget;
    auto *panel = new SettingsPanel(lightTheme(), QStringLiteral("设置"), {new QLabel(QStringLiteral("a"))});
    ImageToolLayout layout(container, lightTheme(),
                           {QStringLiteral("标题"), QStringLiteral("副标题"), QStringLiteral("image")}, body, panel);
    layout.resize(width, 900);
    layout.show();
    // The geometry settles while events are handled, so this retries until the width is right; the
    // sizes after it are read once and rely on this wait.
    QTRY_COMPARE(layout.bodyLayout()->width(), width);
    QCOMPARE(layout.bodyLayout()->isSideBySide(), sideBySide);
    QCOMPARE(panel->width(), panelWidth);
    if (sideBySide) {
        // The panel ends flush with the right edge: at 1000 wide it starts at 700, and the body
        // fills the 700 before it.
        QCOMPARE(panel->mapTo(&layout, QPoint()).x(), width - panelWidth);
        QCOMPARE(body->width(), width - panelWidth);
        QCOMPARE(panel->orientation(), Qt::Horizontal);
    } else {
        // Stacked, the panel may be at most 360 high and starts exactly where the body ends, with
        // no gap or overlap.
        QVERIFY(panel->height() <= 360);
        QCOMPARE(panel->mapTo(layout.bodyLayout(), QPoint()).y(), body->height());
        QCOMPARE(panel->orientation(), Qt::Vertical);
    }
}

void TestImageToolWidgets::byteTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("1023") << qint64(1023) << "1023 B" << "1023 B";
    // The unit changes at exactly 1024 bytes; 1023 is still written as plain bytes without a
    // decimal.
    QTest::newRow("1024") << qint64(1024) << "1.0 KB" << "1.0 KB";
    // One byte short of a megabyte: 1048575 / 1024 is 1023.999, which rounds to 1024.0, and the
    // unit is chosen before that rounding.
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB" << "1024.0 KB";
    // From here the two styles differ: the grid card shows one decimal for megabytes, the result
    // sizes two.
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB" << "1.00 MB";
    // clang-format on
}

void TestImageToolWidgets::byteTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, grid);
    QFETCH(QString, result);
    ImageGridPreview card(lightTheme(),
                          {.name = QStringLiteral("a.jpg"), .size = bytes, .format = QStringLiteral("jpg")});
    QCOMPARE(card.formattedSize(), grid);
    QCOMPARE(card.findChild<QLabel *>(MCPDebugKeys::imageGridSize())->text(), grid);
    QCOMPARE(formatBytes(bytes, byte_sizes::resultSizes), result);
}

void TestImageToolWidgets::reductionBadge_data()
{
    QTest::addColumn<qint64>("original");
    QTest::addColumn<qint64>("processed");
    QTest::addColumn<QString>("badge");
    // 333 of 1000 bytes saves 66.7 percent, and the badge cuts the fraction off instead of
    // rounding up to 67.
    QTest::newRow("a third left") << qint64(1000) << qint64(333) << "-66%";
    // An original size of zero must not be divided by; it reads as no reduction.
    QTest::newRow("nothing to compare") << qint64(0) << qint64(0) << "-0%";
    // A file that grew changes the sign: 1500 against 1000 is plus 50 percent.
    QTest::newRow("grown") << qint64(1000) << qint64(1500) << "+50%";
}

void TestImageToolWidgets::reductionBadge()
{
    QFETCH(qint64, original);
    QFETCH(qint64, processed);
    QFETCH(QString, badge);
    ProviderContainer container(imageToolFallbackTexts());
    ProcessResultCard card(container, lightTheme(), {2, 2, original, processed});
    QCOMPARE(card.reductionText(), badge);
    QCOMPARE(card.findChild<QLabel *>(MCPDebugKeys::processResultReduction())->text(), badge);
    QCOMPARE(card.findChild<QLabel *>(MCPDebugKeys::processResultCounts())->text(),
             QStringLiteral("2/2 files succeeded"));
    // Given nothing but the four numbers, the card makes no open-folder button and the accessor
    // returns null.
    QVERIFY(!card.openFolderButton());
    // The grid card works out the same percentage from its size and resultSize, and both widgets
    // have to agree on the text for the same pair.
    ImageGridPreview completed(lightTheme(), {.name = QStringLiteral("a"),
                                              .size = original,
                                              .format = QStringLiteral("png"),
                                              .isCompleted = true,
                                              .resultSize = processed});
    QCOMPARE(completed.findChild<QLabel *>(MCPDebugKeys::imageGridReduction())->text(), badge);
}

void TestImageToolWidgets::gridCardStates()
{
    int removed = 0;
    // The closing true is also passed to the completed card below, which does get a remove button,
    // so it is the processing state that withholds it here.
    ImageGridPreview processing(
        lightTheme(),
        {.name = QStringLiteral("a"), .format = QStringLiteral("jpg"), .isProcessing = true, .progress = 30}, true);
    QObject::connect(&processing, &ImageGridPreview::removeRequested, [&] { ++removed; });
    QCOMPARE(processing.statusBadge(), QStringLiteral("processing"));
    QVERIFY(processing.hasProgressLine());
    QVERIFY(!processing.hasRemoveButton());

    ImageGridPreview completedWithoutResult(
        lightTheme(), {.name = QStringLiteral("a"), .size = 10, .format = QStringLiteral("jpg"), .isCompleted = true},
        true);
    QObject::connect(&completedWithoutResult, &ImageGridPreview::removeRequested, [&] { ++removed; });
    // Completed without a resultSize: the badge appears, but the label for the new size is not
    // created.
    QVERIFY(!completedWithoutResult.findChild<QLabel *>(MCPDebugKeys::imageGridResultSize()));
    QCOMPARE(completedWithoutResult.statusBadge(), QStringLiteral("completed"));
    completedWithoutResult.findChild<QAbstractButton *>(MCPDebugKeys::imageGridRemove())->click();
    QCOMPARE(removed, 1);

    // Both flags set at once: the badge follows isCompleted while the border still takes the error
    // colour, so neither flag hides the other completely.
    ImageGridPreview both(
        lightTheme(),
        {.name = QStringLiteral("a"), .format = QStringLiteral("jpg"), .isCompleted = true, .hasError = true});
    QCOMPARE(both.statusBadge(), QStringLiteral("completed"));
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(lightTheme());
    QVERIFY(both.styleSheet().contains(cssColor(status.errorBorder)));
    QCOMPARE(both.findChild<QLabel *>(MCPDebugKeys::imageGridFormat())->text(), QStringLiteral("JPG"));
}

void TestImageToolWidgets::fileListHeaderHidesClearWhenEmpty()
{
    ProviderContainer container(imageToolFallbackTexts());
    FileListHeader header(container, lightTheme());
    header.resize(800, 60);
    // isVisible() is false for a child as long as its window is hidden, so without this call the
    // add button would fail its check too.
    header.show();
    header.setCount(0);
    QVERIFY(header.addButton()->isVisible());
    QVERIFY(!header.clearButton()->isVisible());
    header.setCount(3);
    QVERIFY(header.clearButton()->isVisible());
    QCOMPARE(header.findChild<QLabel *>(MCPDebugKeys::fileListCount())->text(), QStringLiteral("3 files"));
}

void TestImageToolWidgets::bottomBarWhileLoading()
{
    int primary = 0;
    int secondary = 0;
    // The options below say enabled and loading at once; loading wins for the primary button,
    // while the secondary one stays usable for cancelling.
    ActionBottomBar bar(lightTheme());
    QObject::connect(&bar, &ActionBottomBar::pressed, [&] { ++primary; });
    QObject::connect(&bar, &ActionBottomBar::secondaryPressed, [&] { ++secondary; });
    bar.setOptions({.label = QStringLiteral("开始"),
                    .icon = QStringLiteral("compress"),
                    .enabled = true,
                    .isLoading = true,
                    .secondaryLabel = QStringLiteral("取消"),
                    .secondaryEnabled = true});
    bar.resize(1000, 80);
    bar.show();
    QVERIFY(!bar.primaryButton()->isEnabled());
    QVERIFY(!bar.primaryButton()->icon().isNull());
    // Sent as real mouse events, which a disabled button ignores, so the primary count has to stay
    // at 0.
    QTest::mouseClick(bar.primaryButton(), Qt::LeftButton);
    QTest::mouseClick(bar.secondaryButton(), Qt::LeftButton);
    QCOMPARE(primary, 0);
    QCOMPARE(secondary, 1);
    // Options replace the earlier set as a whole: leaving out isLoading and the secondary label
    // ends the loading state and hides the second button.
    bar.setOptions({.label = QStringLiteral("开始"), .icon = QStringLiteral("compress"), .enabled = true});
    QVERIFY(!bar.secondaryButton()->isVisible());
    QTest::mouseClick(bar.primaryButton(), Qt::LeftButton);
    QCOMPARE(primary, 1);
}

void TestImageToolWidgets::sliderTile()
{
    QList<double> changes;
    SliderSettingTile tile(lightTheme(), {.label = QStringLiteral("质量"),
                                          .min = 0,
                                          .max = 100,
                                          .divisions = 10,
                                          .valueSuffix = QStringLiteral("%"),
                                          .presets = {{QStringLiteral("低"), 40}, {QStringLiteral("高"), 80}}});
    QObject::connect(&tile, &SliderSettingTile::valueChanged, [&](double value) { changes << value; });
    // The value is not a fraction of the range: 0.35 is 0.35 percent, and the badge drops the
    // decimals.
    tile.setValue(0.35);
    QCOMPARE(tile.badgeText(), QStringLiteral("0%"));
    // 85 lies between two of the slider's ten steps, and the badge still shows the value as it was
    // set, not the nearest step.
    tile.setValue(85.0);
    QCOMPARE(tile.badgeText(), QStringLiteral("85%"));
    tile.setValue(80);
    QVERIFY(tile.presetChips().at(1)->isChecked());
    // A click on the chip already chosen must neither send a change nor uncheck it, as a plain
    // checkable button would. The empty list also shows that the three setValue calls sent
    // nothing.
    tile.presetChips().at(1)->click();
    QVERIFY(changes.isEmpty());
    QVERIFY(tile.presetChips().at(1)->isChecked());
    tile.presetChips().at(0)->click();
    QCOMPARE(changes, QList<double>{40});
    // The slider counts in steps, not in values: ten divisions over 0 to 100 make a step of 10, so
    // position 3 sends 30.
    tile.slider()->setValue(3);
    QCOMPARE(changes.last(), 30.0);
    QCOMPARE(SliderSettingTile::badgeTextFor(12.7, QStringLiteral("px"), {}), QStringLiteral("12px"));
}

void TestImageToolWidgets::switchTileRowTap()
{
    QList<bool> changes;
    SwitchSettingTile tile(lightTheme(), QStringLiteral("限制"), QStringLiteral("说明"));
    QObject::connect(&tile, &SwitchSettingTile::valueChanged, [&](bool value) { changes << value; });
    tile.resize(300, 60);
    tile.show();
    tile.setValue(true);
    // The point lies at the left of the row, so the tap counts on the row itself and sends the
    // opposite of the value set before, false for true.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 30));
    QCOMPARE(changes, QList<bool>{false});
    QVERIFY(tile.toggle()->isChecked()); // shows the page's value until it sets a new one
}

void TestImageToolWidgets::controlledTextField()
{
    QStringList edits;
    ControlledSettingTextField field(lightTheme(), QStringLiteral("10"), {QStringLiteral("宽")});
    QObject::connect(&field, &ControlledSettingTextField::textChanged, [&](const QString &text) { edits << text; });
    field.show();
    field.editor()->selectAll();
    // Typing replaces the selection one key at a time and can send an edit for 1 before the one
    // for 12, hence the look at the last entry.
    QTest::keyClicks(field.editor(), QStringLiteral("12"));
    QCOMPARE(edits.last(), QStringLiteral("12"));
    // This is the value the field was created with, so it is no news from the page and must not
    // overwrite what the user has typed since.
    field.setValue(QStringLiteral("10"));
    QCOMPARE(field.editor()->text(), QStringLiteral("12"));
    // A value that differs from the last one set does replace the typed text; the cursor goes to
    // the end, which is 2 for two characters.
    field.setValue(QStringLiteral("15"));
    QCOMPARE(field.editor()->text(), QStringLiteral("15"));
    QCOMPARE(field.editor()->cursorPosition(), 2);
    QVERIFY(!field.editor()->hasSelectedText());
}

void TestImageToolWidgets::settingsPanelDividers()
{
    const ThemeData theme = lightTheme();
    SettingsPanel panel(
        theme, QStringLiteral("设置"),
        {new SettingsSection(theme, QStringLiteral("一"), QStringLiteral("tune"), {new QLabel}),
         new SettingsSection(theme, QStringLiteral("二"), QStringLiteral("tune"), {new QLabel}),
         new SettingsSection(theme, QStringLiteral("三"), QStringLiteral("tune"), {new QLabel}, {}, true, false)});
    // Dividers stand between sections, so three sections have two. The count is then checked
    // against the widgets that really exist.
    QCOMPARE(panel.dividerCount(), 2);
    QCOMPARE(panel.findChildren<QWidget *>(MCPDebugKeys::settingsPanelDivider()).size(), 2);
    const auto sections = panel.findChildren<SettingsSection *>();
    QCOMPARE(sections.size(), 3);
    // The third section is the one created with the extra trailing arguments, and it starts
    // folded.
    QVERIFY(!sections.last()->isExpanded());
}

void TestImageToolWidgets::colorTileCheckMark()
{
    // The mark has to stand out from its swatch: black on a light colour, white on a dark one.
    QCOMPARE(ColorPickerTile::checkMarkColorOn(Qt::white), QColor(Qt::black));
    QCOMPARE(ColorPickerTile::checkMarkColorOn(QColor(0xFF0D47A1)), QColor(Qt::white));
    QCOMPARE(ColorPickerTile::fullPalette().size(), 74);
    QList<QColor> chosen;
    ColorPickerTile tile(nullptr, lightTheme(), QStringLiteral("颜色"), {Qt::black, Qt::white});
    QObject::connect(&tile, &ColorPickerTile::colorChanged, [&](const QColor &colour) { chosen << colour; });
    // Setting the colour marks its swatch without a signal; the list compared at the end holds
    // just the black that was clicked.
    tile.setColor(Qt::white);
    QVERIFY(tile.swatches().at(1)->property("selected").toBool());
    tile.swatches().at(0)->click();
    QCOMPARE(chosen, QList<QColor>{QColor(Qt::black)});
}

void TestImageToolWidgets::checkerboardStartsGrey()
{
    // Starting transparent makes a pixel that was left unpainted fail, since it would match
    // neither grey nor white.
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CheckerboardWidget::paintCheckerboard(painter, QRectF(0, 0, 13, 13));
    // Painting has to be finished before the pixels are read.
    painter.end();
    QCOMPARE(image.pixel(0, 0), 0xFFBDBDBDu);
    // The colour changes at pixel 6, so cells are 6 wide, and (6, 6) is grey again one cell across
    // and one down. Pixel 12 starts a third cell, of which 13 pixels leave a single one.
    QCOMPARE(image.pixel(6, 0), 0xFFFFFFFFu);
    QCOMPARE(image.pixel(6, 6), 0xFFBDBDBDu);
    QCOMPARE(image.pixel(12, 12), 0xFFBDBDBDu);
}

// The .moc include after this line carries the meta-object code of a Q_OBJECT class defined in a
// .cpp file, and it has to follow the class definition.
APP_TEST(TestImageToolWidgets)
#include "test_image_tool_widgets.moc"
