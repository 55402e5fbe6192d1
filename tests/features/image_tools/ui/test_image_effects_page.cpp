/*
 * Drives a real image effects page through Qt Test, from the settings tabs and drops to the
 * preview, saving, failures and screenshots. The tests build the page over a ProviderContainer,
 * give it a picture, push settings in through setAdjustments() or the tab widgets, and then read
 * back the page, the preview, the feedback in the container or the files on disk. Rendering and
 * saving go on after the call that starts them, so a test has to wait with the helpers below
 * before it looks at a frame or a file. Native dialogs are answered by one fake platform shared by
 * all tests, whose answers must be queued before the call that opens the picker.
 */
#include "core/async/background.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_effects/effects_preview.h"
#include "features/image_tools/ui/pages/image_effects/effects_settings_tabs.h"
#include "features/image_tools/ui/pages/image_effects/image_effects_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// Encodes the same kind of photo by the extension of the name: png and webp get their own format,
// and any other extension falls to JPEG. "single.jpeg" and "a.jpg" therefore both hold JPEG bytes.
// The name may contain folders, which the caller makes beforehand, as dropsAndPickers() does. The
// result is the path the tests hand to the page.
QString effectsPicture(const QTemporaryDir &dir, const QString &name, int width = 120, int height = 80)
{
    const QImage image = Fixtures::photo(width, height);
    const QString ext = QFileInfo(name).suffix().toLower();
    const QByteArray bytes = ext == QLatin1String("png")    ? Fixtures::png(image)
                             : ext == QLatin1String("webp") ? Fixtures::viaQt(image, "webp")
                                                            : Fixtures::jpeg(image);
    return Fixtures::write(dir, name, bytes);
}

// A page with a loaded picture and its first frame shown.
void loadEffectsPicture(ImageEffectsPage &page, const QString &path)
{
    // The wait ends at any state other than loading, so a picture that cannot be decoded also gets
    // through; saveFailures() depends on that to reach the placeholder. A test that needs a
    // decoded picture checks for the ready state itself. The 30 seconds leave room for the
    // 24-megapixel picture of busyPageKeepsTicking().
    page.setPicture(SinglePictureSource::picked(path));
    const EffectsPreview *preview = page.findChild<EffectsPreview *>();
    QTRY_VERIFY_WITH_TIMEOUT(preview->loadState() != EffectsPreview::Load::loading, 30000);
}

// Waits until the pipeline is idle: the frame of the current values shows.
void waitForFrames(ImageEffectsPage &page)
{
    // The frame pipeline must be idle first; only then is the remaining image work settled.
    // Reading shownImage() straight after setAdjustments() could still give the frame of the
    // previous values.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRenderingFrames(), 30000);
    settleImageToolWork();
}

// Lists plain files only, sorted by name, so a comparison with a full list also fails on an
// unexpected extra file. The expected lists have to be in name order: "a_fx.png" comes before
// "a_fx_1.png" because the dot sorts before the underscore.
QStringList imageNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the test of the same name. Each test builds its own container and
// page, so settings and feedback do not carry over; only the fake platform and the application's
// look outlive a test.
class TestImageEffectsPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void initialTab_data();
    void initialTab();
    void adjustTab();
    void resetKeepsPictureFolderSuffixAndTab();
    void filtersTab();
    void filterGridColumns_data();
    void filterGridColumns();
    void blurAndBorderTabs();
    void checkerboard();
    void dropsAndPickers();
    void previewFollowsValues();
    void longPressShowsOriginal();
    void heldSpaceShowsOriginal();
    void saves_data();
    void saves();
    void saveAsksForFolder();
    void saveFailures();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void busyPageKeepsTicking();
    void closedPageShowsNothing();
    void screenshots_data();
    void screenshots();

private:
    // Lives as long as the test object. Answers are taken from its queue by the pickers, and a
    // picker that finds none acts as cancelled, so a test that queues an answer must also use it
    // up. Its request lists keep growing across tests, which is why they are read relative to an
    // earlier size or at their last entry.
    FakePlatform m_platform;
};

void TestImageEffectsPage::initTestCase()
{
    // Runs once before the other tests and sets the light look, so they do not depend on the state
    // the application started in. screenshots() switches the look for its rows and returns to this
    // one.
    Screens::applyLook(false);
}

// Rows with an empty tool id build the page directly and pass an index outside the four tabs,
// which must be clamped: -1 opens tab 0 and 7 opens tab 3. Rows with an id go through the tools
// page's factory, where the id alone decides the tab and the initial column is not used.
void TestImageEffectsPage::initialTab_data()
{
    QTest::addColumn<QString>("toolId");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("shown");
    QTest::newRow("below") << QString() << -1 << 0;
    QTest::newRow("effects") << QStringLiteral("effects") << 0 << 0;
    QTest::newRow("filters") << QStringLiteral("filters") << 1 << 1;
    QTest::newRow("blur") << QStringLiteral("blur") << 2 << 2;
    QTest::newRow("border") << QStringLiteral("border") << 3 << 3;
    QTest::newRow("above") << QString() << 7 << 3;
}

void TestImageEffectsPage::initialTab()
{
    QFETCH(QString, toolId);
    QFETCH(int, initial);
    QFETCH(int, shown);
    ProviderContainer container(imageToolFallbackTexts());
    std::unique_ptr<QWidget> widget(toolId.isEmpty() ? new ImageEffectsPage(container, initial)
                                                     : ImageToolsPage::createToolPage(container, toolId));
    // The factory returns a plain QWidget, so the cast also checks that the id leads to this page
    // type. The container is declared before the widget and therefore outlives it.
    auto *page = qobject_cast<ImageEffectsPage *>(widget.get());
    QVERIFY(page);
    page->resize(1280, 850);
    // isVisible() is false for everything in a window that has not been shown. Without this call
    // the drop zone check would fail, and the two checks for hidden controls would pass without
    // proving anything.
    page->show();
    QCOMPARE(page->settingsArea()->currentTab(), shown);
    // Without a picture: the drop zone, no reset button, no save bar.
    QVERIFY(page->dropZone()->isVisible());
    QVERIFY(!page->resetButton()->isVisible());
    QVERIFY(!page->bottomBar()->isVisible());
}

void TestImageEffectsPage::adjustTab()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    ColorAdjustTab *tab = page.settingsArea()->adjustTab();
    EffectsAdjustments values = page.adjustments();
    // The badges cut the fraction toward zero instead of rounding: -12.7 reads "-12", not "-13",
    // and 179.9 reads "179", not "180". The page keeps the exact value, as the later check for a
    // hue of 179.9 shows.
    values.brightness = -12.7;
    values.hue = 179.9;
    page.setAdjustments(values);
    QCOMPARE(tab->brightness()->badgeText(), QStringLiteral("-12"));
    QCOMPARE(tab->hue()->badgeText(), QStringLiteral("179"));
    QVERIFY(tab->brightness()->isBadgeHighlighted());
    QCOMPARE(tab->contrast()->badgeText(), QStringLiteral("0"));
    QVERIFY(!tab->contrast()->isBadgeHighlighted()); // 0 is the middle
    // Gamma: two decimals, highlighted at its default, plain only at 1.55.
    QCOMPARE(tab->gamma()->badgeText(), QStringLiteral("1.00"));
    // The highlight marks a distance from the middle of the slider, not a change from the default.
    // For contrast the two coincide at 0; for gamma they do not, so an untouched gamma is
    // highlighted and 1.55 is plain.
    QVERIFY(tab->gamma()->isBadgeHighlighted());
    values.gamma = 1.55;
    page.setAdjustments(values);
    QCOMPARE(tab->gamma()->badgeText(), QStringLiteral("1.55"));
    QVERIFY(!tab->gamma()->isBadgeHighlighted());

    // A slider stores its value in the page.
    tab->saturation()->slider()->setValue(750);
    // The sliders count in thousandths of their range. Position 750 over -100 to 100 gives -100 +
    // 200 x 0.75 = 50. Gamma is read as well, to show that moving one slider leaves the other
    // values alone.
    QCOMPARE(page.adjustments().saturation, 50.0);
    QCOMPARE(page.adjustments().gamma, 1.55);

    // Presets set their values outright; "vivid" only the saturation.
    Screens::tap(tab->presetChip(ColorAdjustTab::Preset::soft));
    QCOMPARE(page.adjustments().brightness, 10.0);
    QCOMPARE(page.adjustments().contrast, -10.0);
    QCOMPARE(page.adjustments().saturation, -20.0);
    // Tapped right after "soft" so that its values are still there to be seen: brightness 10 and
    // contrast -10 must survive, while saturation goes from -20 to 50. Hue and gamma, set by hand
    // before any preset, must have survived both taps.
    Screens::tap(tab->presetChip(ColorAdjustTab::Preset::vivid));
    QCOMPARE(page.adjustments().brightness, 10.0);
    QCOMPARE(page.adjustments().contrast, -10.0);
    QCOMPARE(page.adjustments().saturation, 50.0);
    QCOMPARE(page.adjustments().hue, 179.9);
    QCOMPARE(page.adjustments().gamma, 1.55);
    Screens::tap(tab->presetChip(ColorAdjustTab::Preset::highContrast));
    // Brightness was 10 before this tap, so the 0 shows that the preset writes it as a value of
    // its own and does not just leave it out. Saturation likewise drops from 50 to 20 instead of
    // being added to.
    QCOMPARE(page.adjustments().brightness, 0.0);
    QCOMPARE(page.adjustments().contrast, 40.0);
    QCOMPARE(page.adjustments().saturation, 20.0);
    Screens::tap(tab->presetChip(ColorAdjustTab::Preset::autoOptimize));
    QCOMPARE(page.adjustments().contrast, 15.0);
}

void TestImageEffectsPage::resetKeepsPictureFolderSuffixAndTab()
{
    QTemporaryDir dir;
    const QString path = effectsPicture(dir, QStringLiteral("a.png"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 1);
    page.resize(1280, 850);
    page.show();
    loadEffectsPicture(page, path);
    QVERIFY(page.resetButton()->isVisible());
    // The answer has to be queued before selectOutputDir() runs, because the fake picker would
    // otherwise report a cancel and the page would stay without a folder.
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.selectOutputDir());
    page.setSuffix(QStringLiteral("_mine"));
    // Moves to a tab that is neither the first nor the one the page opened with, so a reset that
    // went back to either of them would be caught.
    page.settingsArea()->tabBar()->setCurrentIndex(2);
    // Values from all four tabs are moved away from their defaults, for instance the filter
    // intensity from 100 and the border width from 10, so that a tab the reset forgets shows up in
    // the comparison with a freshly built EffectsAdjustments.
    EffectsAdjustments changed;
    changed.brightness = 30;
    changed.contrast = -5;
    changed.saturation = 7;
    changed.hue = 45;
    changed.gamma = 2.2;
    changed.filter = QStringLiteral("noir");
    changed.filterIntensity = 30;
    changed.blurAmount = 20;
    changed.blurType = QStringLiteral("radial");
    changed.sharpenAmount = 40;
    changed.enableBorder = true;
    changed.borderWidth = 25;
    changed.borderColor = Qt::red;
    changed.borderRadius = 60;
    page.setAdjustments(changed);
    Screens::tap(page.resetButton());
    QCOMPARE(page.adjustments(), EffectsAdjustments());
    QCOMPARE(page.selectedFile(), std::optional<QString>(path));
    QCOMPARE(page.outputDir(), dir.path());
    QCOMPARE(page.suffixText(), QStringLiteral("_mine"));
    QCOMPARE(page.settingsArea()->currentTab(), 2);
    // Every tab shows the one folder and suffix.
    for (EffectsTabView *tab :
         std::initializer_list<EffectsTabView *>{page.settingsArea()->adjustTab(), page.settingsArea()->filtersTab(),
                                                 page.settingsArea()->blurTab(), page.settingsArea()->borderTab()}) {
        // Each tab has its own output settings widgets while the page holds the folder and suffix.
        // The tabs that are not open have to be kept in step too, or switching tabs would show
        // stale text.
        QCOMPARE(tab->outputSettings()->folderRow()->folder(), dir.path());
        QCOMPARE(tab->outputSettings()->suffixField()->editor()->text(), QStringLiteral("_mine"));
    }
    // Replacing the picture keeps the values, the folder and the suffix.
    page.setAdjustments(changed);
    // The reset has just restored the defaults, so the changed values are set once more; otherwise
    // keeping them and losing them would look the same. Replacing clears the picture only, which
    // brings the drop zone back and takes the save bar away.
    Screens::tap(page.replaceButton());
    QVERIFY(!page.selectedFile());
    QVERIFY(page.dropZone()->isVisible());
    QCOMPARE(page.adjustments(), changed);
    QCOMPARE(page.outputDir(), dir.path());
    QCOMPARE(page.suffixText(), QStringLiteral("_mine"));
    QVERIFY(!page.bottomBar()->isVisible());
}

void TestImageEffectsPage::filtersTab()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 1);
    page.resize(1280, 850);
    page.show();
    FiltersTab *tab = page.settingsArea()->filtersTab();
    // isHidden() reads the widget's own flag, while isVisible() also needs every parent on screen.
    // The flag therefore tells whether the tab itself put the tile away, and it works for tabs
    // that are not open, as with the border tab in blurAndBorderTabs().
    QVERIFY(tab->intensityTile()->isHidden());
    QVERIFY(tab->grid()->tile(QStringLiteral("none"))->isSelected());
    QStringList labels;
    for (const FilterOption &option : FiltersTab::options())
        labels << tab->grid()->tile(option.id)->label();
    // Pins both the texts and the order of the options, with "none" first and "tonal" last.
    // filterGridColumns() relies on these two being the first and last tiles.
    QCOMPARE(labels, (QStringList{"原图", "复古", "怀旧", "黑白电影", "褪色", "铬黄", "即时", "单色", "色调"}));
    // An option made up here, with an id that is not among the built-in ones, comes back under the
    // plain name it carries instead of a translated label.
    QCOMPARE(FiltersTab::filterLabel(container, {QStringLiteral("lomo"), {}, QStringLiteral("Lomo"), {}}),
             QStringLiteral("Lomo"));

    Screens::tap(tab->grid()->tile(QStringLiteral("vintage")));
    QCOMPARE(page.adjustments().filter, QStringLiteral("vintage"));
    QVERIFY(tab->grid()->tile(QStringLiteral("vintage"))->isSelected());
    QVERIFY(!tab->grid()->tile(QStringLiteral("none"))->isSelected());
    QVERIFY(!tab->intensityTile()->isHidden());
    QCOMPARE(tab->intensityTile()->badgeText(), QStringLiteral("100%"));
    // Position 400 of 1000 is 40 percent. The intensity is one value for the page and not one per
    // filter, so the 40 set under "vintage" is what "tonal" shows further down.
    tab->intensityTile()->slider()->setValue(400);
    QCOMPARE(page.adjustments().filterIntensity, 40.0);
    // Back to "none": the slider goes, the value stays for the next filter.
    Screens::tap(tab->grid()->tile(QStringLiteral("none")));
    QVERIFY(tab->intensityTile()->isHidden());
    QCOMPARE(page.adjustments().filterIntensity, 40.0);
    Screens::tap(tab->grid()->tile(QStringLiteral("tonal")));
    QVERIFY(!tab->intensityTile()->isHidden());
    QCOMPARE(tab->intensityTile()->badgeText(), QStringLiteral("40%"));
}

// The column count follows from the width the grid is given, not from the window. The last row
// checks the lower end: however narrow the grid, one column has to remain.
void TestImageEffectsPage::filterGridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("narrow side panel") << 260 << 2;
    QTest::newRow("wide side panel") << 340 << 3;
    QTest::newRow("stacked at 600") << 560 << 4;
    QTest::newRow("tiny") << 80 << 1;
}

void TestImageEffectsPage::filterGridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    ProviderContainer container(imageToolFallbackTexts());
    // The grid stands alone here, without page or tab. Its callback for a chosen filter is empty
    // because no tile is tapped.
    FilterGrid grid(container, toolKitTheme(container), [](const QString &) {});
    // The height has to be asked for the same width the grid is resized to, since the number of
    // rows depends on the columns that fit. A mismatch would break the check of the bottom edge
    // below.
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    QCOMPARE(grid.columns(), columns);
    // Tiles of width-to-height 0.82; the grid is as high as its rows.
    const FilterTile *first = grid.tile(QStringLiteral("none"));
    // Tile sizes are whole pixels, so the ratio can only come close to 0.82; the tolerance absorbs
    // that rounding.
    QVERIFY(std::abs(double(first->width()) / first->height() - 0.82) < 0.02);
    const FilterTile *last = grid.tile(QStringLiteral("tonal"));
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence the
    // + 1. One pixel of play is left for rounding.
    QVERIFY(std::abs(last->geometry().bottom() + 1 - grid.height()) <= 1);
    // Rows lie one tile height plus a gap of 4 apart, so the division gives the row index of the
    // last tile. The right side is nine tiles divided by the columns, rounded up, less one: with 4
    // columns (9 + 3) / 4 - 1 = 2, and with 2 columns 10 / 2 - 1 = 4.
    QCOMPARE(last->y() / (first->height() + 4), (9 + columns - 1) / columns - 1);
}

void TestImageEffectsPage::blurAndBorderTabs()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 2);
    page.resize(1280, 850);
    page.show();
    BlurSharpenTab *blur = page.settingsArea()->blurTab();
    // The description belongs to a blur that is in effect: it is hidden at amount 0, appears when
    // the slider leaves 0, follows the chosen type, and goes again when the slider returns to 0.
    // The sharpening note follows its own slider in the same way.
    QVERIFY(blur->blurDescription()->isHidden());
    QVERIFY(blur->blurTypeChip(QStringLiteral("gaussian"))->isChecked());
    blur->blurAmountTile()->slider()->setValue(500);
    QCOMPARE(page.adjustments().blurAmount, 50.0);
    QVERIFY(!blur->blurDescription()->isHidden());
    QCOMPARE(blur->blurDescription()->text(), QStringLiteral("高斯模糊：均匀柔和的模糊效果，模拟失焦的朦胧感"));
    Screens::tap(blur->blurTypeChip(QStringLiteral("motion")));
    QCOMPARE(page.adjustments().blurType, QStringLiteral("motion"));
    QCOMPARE(blur->blurDescription()->text(), QStringLiteral("运动模糊：模拟物体快速移动时出现的拖影效果"));
    // The chosen chip again changes nothing and stays chosen.
    Screens::tap(blur->blurTypeChip(QStringLiteral("motion")));
    QCOMPARE(page.adjustments().blurType, QStringLiteral("motion"));
    QVERIFY(blur->blurTypeChip(QStringLiteral("motion"))->isChecked());
    QVERIFY(!blur->blurTypeChip(QStringLiteral("gaussian"))->isChecked());
    // A type without a description yields empty text instead of the text of another type.
    QCOMPARE(BlurSharpenTab::blurTypeDescription(container, QStringLiteral("zoom")), QString());
    blur->blurAmountTile()->slider()->setValue(0);
    QVERIFY(blur->blurDescription()->isHidden());
    QVERIFY(blur->sharpenNote()->isHidden());
    // Ten thousandths of 0 to 100 is 1.0, a small amount that is still enough to bring up the
    // note.
    blur->sharpenTile()->slider()->setValue(10);
    QCOMPARE(page.adjustments().sharpenAmount, 1.0);
    QVERIFY(!blur->sharpenNote()->isHidden());

    // The page stays on the blur tab, so the border controls are worked while their tab is not the
    // open one. That is why the checks read the hidden flags and the badges instead of visibility.
    BorderTab *border = page.settingsArea()->borderTab();
    QVERIFY(border->widthTile()->isHidden() && border->colorTile()->isHidden() && border->radiusTile()->isHidden());
    border->borderSwitch()->toggle()->click();
    QVERIFY(page.adjustments().enableBorder);
    QVERIFY(!border->widthTile()->isHidden() && !border->colorTile()->isHidden() && !border->radiusTile()->isHidden());
    QCOMPARE(border->widthTile()->badgeText(), QStringLiteral("10px"));
    border->widthTile()->slider()->setValue(510); // 1 + 49 x 0.51 = 25.99
    // Width and radius are whole pixels and are cut, not rounded: 25.99 is stored as 25, and
    // position 333 gives a radius of 33.3, stored as 33.
    QCOMPARE(page.adjustments().borderWidth, 25);
    border->radiusTile()->slider()->setValue(333);
    QCOMPARE(page.adjustments().borderRadius, 33);
    Screens::tap(border->colorTile()->swatches().at(2));
    QCOMPARE(page.adjustments().borderColor, QColor::fromRgba(0xFFF44336));
    border->borderSwitch()->toggle()->click();
    QVERIFY(!page.adjustments().enableBorder);
    QVERIFY(border->widthTile()->isHidden());
    // Switching the border off hides its tiles but must not clear their values. Switching it on
    // again has to bring back 25, 33 and the chosen colour instead of the defaults.
    QCOMPARE(page.adjustments().borderWidth, 25);
    border->borderSwitch()->toggle()->click();
    QCOMPARE(border->widthTile()->badgeText(), QStringLiteral("25px"));
    QCOMPARE(border->radiusTile()->badgeText(), QStringLiteral("33px"));
    QCOMPARE(border->colorTile()->color(), QColor::fromRgba(0xFFF44336));
}

// The cells are 15 pixels wide and high, and the sum of column and row decides the shade: even is
// the darker 2A, odd the lighter 3A. Pixel (15, 0) lies in column 1, row 0, so it is light; (15,
// 15) lies in column 1, row 1, so it is dark again.
void TestImageEffectsPage::checkerboard()
{
    QImage canvas(40, 20, QImage::Format_RGB32);
    // Red is neither of the two shades, so a sampled pixel the painter failed to cover would be
    // noticed. The canvas is no multiple of 15 in either direction, which tests the cut cells at
    // the right and bottom edges.
    canvas.fill(Qt::red);
    {
        // The inner scope ends the painter before the pixels are read; an image should not be
        // inspected while a painter is still active on it.
        QPainter painter(&canvas);
        EffectsCheckerboardPainter::paint(painter, canvas.size());
    }
    QCOMPARE(canvas.pixel(0, 0), 0xFF2A2A2Au);
    QCOMPARE(canvas.pixel(14, 14), 0xFF2A2A2Au);
    QCOMPARE(canvas.pixel(15, 0), 0xFF3A3A3Au);
    QCOMPARE(canvas.pixel(15, 15), 0xFF2A2A2Au);
    QCOMPARE(canvas.pixel(0, 19), 0xFF3A3A3Au);
    QCOMPARE(canvas.pixel(39, 19), 0xFF3A3A3Au); // the cut last column: 2 + 1
}

void TestImageEffectsPage::dropsAndPickers()
{
    QTemporaryDir dir;
    // Two cases are laid out: "nested" has a picture only two levels down and a text file beside
    // that folder, while "jpegs" has one directly inside. The folders have to exist before the
    // fixtures are written into them.
    QDir(dir.path()).mkpath(QStringLiteral("nested/inner"));
    QDir(dir.path()).mkpath(QStringLiteral("jpegs"));
    effectsPicture(dir, QStringLiteral("nested/inner/deep.png"));
    Fixtures::write(dir, QStringLiteral("nested/notes.txt"), "text");
    const QString inFolder = effectsPicture(dir, QStringLiteral("jpegs/photo.jpeg"));
    const QString jpeg = effectsPicture(dir, QStringLiteral("single.jpeg"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();

    // Of the zone's labels only "JPG" names JPEG pictures: a dropped .jpeg is refused there.
    page.dropZone()->handleDroppedPaths({jpeg});
    settleImageToolWork();
    QVERIFY(!page.selectedFile());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QVERIFY(lastImageToolFeedback(container)->message.contains(QStringLiteral("jpeg")));
    // A dropped folder takes one.
    page.dropZone()->handleDroppedPaths({dir.filePath(QStringLiteral("jpegs"))});
    // The drop returns before the folder has been looked through, so the result is polled. The
    // same kind of .jpeg that was refused as a single file is accepted here, because the folder is
    // searched by the page's rule and not by the labels of the zone.
    QTRY_COMPARE(page.selectedFile(), std::optional<QString>(inFolder));
    QCOMPARE(page.selectedFileName(), std::optional<QString>(QStringLiteral("photo.jpeg")));
    // Empties the page so that the next check for no selected file says something about the nested
    // folder and not about this picture.
    page.clearSelectedFile();
    // Pictures only in sub-folders: nothing, and the warning.
    const int before = lastImageToolFeedback(container)->id;
    waitForTask(page.handleDroppedFiles({dir.filePath(QStringLiteral("nested"))}));
    QVERIFY(!page.selectedFile());
    // The last feedback stays in the container, so its severity or text alone could still be that
    // of an earlier notice. A changed id proves that a new one arrived; the unchanged id after the
    // cancelled picker proves that none did.
    QVERIFY(lastImageToolFeedback(container)->id != before);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("没有找到支持的图片文件"));
    // The picker takes .jpeg and asks for the six extensions.
    const int afterWarning = lastImageToolFeedback(container)->id;
    waitForTask(page.selectFile()); // cancelled
    QVERIFY(!page.selectedFile());
    QCOMPARE(lastImageToolFeedback(container)->id, afterWarning);
    m_platform.filePicker->answers.push_back({jpeg});
    waitForTask(page.selectFile());
    QCOMPARE(page.selectedFile(), std::optional<QString>(jpeg));
    QCOMPARE(m_platform.filePicker->fileRequests.constLast().extensions,
             (QStringList{"jpg", "jpeg", "png", "webp", "gif", "bmp"}));
    // Lets the work started by the last pick finish while the page and the temporary folder still
    // exist.
    settleImageToolWork();
}

void TestImageEffectsPage::previewFollowsValues()
{
    QTemporaryDir dir;
    const QString path = effectsPicture(dir, QStringLiteral("colour.png"), 300, 200);
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    loadEffectsPicture(page, path);
    waitForFrames(page);
    const QImage original = page.preview()->shownImage();
    // The picture is small enough to be shown at its own size, so the pixel positions used below
    // are positions in the picture itself.
    QCOMPARE(original.size(), QSize(300, 200));

    EffectsAdjustments values;
    values.filter = QStringLiteral("mono");
    page.setAdjustments(values);
    waitForFrames(page);
    QImage frame = page.preview()->shownImage();
    // A monochrome pixel has equal red, green and blue. Three spots from corner to corner are
    // sampled, and the comparison with the original makes sure that the frame really changed.
    for (const QPoint p : {QPoint(10, 10), QPoint(150, 100), QPoint(290, 190)}) {
        const QRgb c = frame.pixel(p);
        QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
    }
    QVERIFY(original.pixel(150, 100) != frame.pixel(150, 100));

    // A blur fades the edges into the checkerboard and keeps the middle whole.
    values.blurAmount = 50;
    page.setAdjustments(values);
    waitForFrames(page);
    frame = page.preview()->shownImage();
    // The corner mixes with the emptiness outside the picture and loses opacity, while the middle
    // has only picture around it and stays at 255. The filter stays set, so the blur is tested on
    // top of it.
    QVERIFY(qAlpha(frame.pixel(0, 0)) < 200);
    QCOMPARE(qAlpha(frame.pixel(150, 100)), 255);

    // A border is a path around the picture, not pixels of the frame.
    values.enableBorder = true;
    values.borderWidth = 12;
    values.borderRadius = 30;
    page.setAdjustments(values);
    // No wait for a frame is needed here: the preview draws the border itself from the current
    // values, so its paths are up to date at once. The first point lies 6 above the picture's top
    // edge, the middle of a border 12 wide.
    const QRectF shown = page.preview()->pictureRect();
    QVERIFY(page.preview()->borderPath().contains(shown.topLeft() + QPointF(shown.width() / 2, -6)));
    // The inner radius is the border radius less the border width, 30 - 12 = 18. The point (1, 1)
    // is 17 away from the centre of that corner's arc in both directions, about 24 in a straight
    // line, and so falls outside the rounded clip.
    QVERIFY(!page.preview()->clipPath().contains(shown.topLeft() + QPointF(1, 1))); // rounded corner, radius 18
    QVERIFY(page.preview()->clipPath().contains(shown.center()));

    // A new picture drops what the old one was still making.
    const QString other = effectsPicture(dir, QStringLiteral("other.png"), 240, 240);
    // The heavy blur is requested and deliberately not waited for, so its frame may still be in
    // the making when the next picture arrives. The second picture is square, so the size alone
    // tells whose frame ended up on screen.
    values.blurAmount = 100;
    page.setAdjustments(values);
    loadEffectsPicture(page, other);
    waitForFrames(page);
    QCOMPARE(page.preview()->shownImage().size(), QSize(240, 240));
}

void TestImageEffectsPage::longPressShowsOriginal()
{
    QTemporaryDir dir;
    const QString path = effectsPicture(dir, QStringLiteral("press.png"), 200, 150);
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    loadEffectsPicture(page, path);
    EffectsAdjustments values;
    // Without saturation the processed picture is grey, so any colour seen during the press must
    // come from the original.
    values.saturation = -100;
    values.enableBorder = true;
    values.borderWidth = 8;
    values.borderRadius = 20;
    page.setAdjustments(values);
    waitForFrames(page);
    EffectsPreview *preview = page.preview();
    // Makes sure that there is a border to lose; otherwise the empty path during the press would
    // prove nothing.
    QVERIFY(!preview->borderPath().isEmpty());
    QCOMPARE(preview->hintText(), QStringLiteral("长按查看原图"));
    const QImage processed = preview->shownImage();

    const QPoint centre = preview->pictureRect().center().toPoint();
    QTest::mousePress(preview, Qt::LeftButton, {}, centre);
    // The switch comes only after the button has been held for a while, so it is polled. The
    // release, by contrast, must switch back at once, and the processed frame has to be the same
    // as before, without a new rendering to wait for.
    QTRY_VERIFY(page.showOriginal());
    QVERIFY(preview->showsOriginal());
    QVERIFY(preview->borderPath().isEmpty());
    QVERIFY(preview->clipPath().contains(preview->pictureRect().topLeft() + QPointF(0.5, 0.5))); // square corners
    QCOMPARE(preview->hintText(), QStringLiteral("正在查看原图"));
    QVERIFY(preview->shownImage() != processed);
    const QRgb c = preview->shownImage().pixel(100, 75);
    QVERIFY(qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)); // the unprocessed colours
    QTest::mouseRelease(preview, Qt::LeftButton, {}, centre);
    QVERIFY(!page.showOriginal());
    QVERIFY(!preview->borderPath().isEmpty());
    QCOMPARE(preview->shownImage(), processed);
    // A short tap is no long press.
    QTest::mouseClick(preview, Qt::LeftButton, {}, centre);
    QVERIFY(!page.showOriginal());
}

// The keyboard's long press: Tab reaches the preview, named by its hint and
// ringed; Space held shows the original until it is let go.
void TestImageEffectsPage::heldSpaceShowsOriginal()
{
    QTemporaryDir dir;
    const QString path = effectsPicture(dir, QStringLiteral("held.png"), 200, 150);
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    // Qt gives keyboard focus only within the active window. Without activation and the wait for
    // it, the Tab key below would not move the focus reliably.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    loadEffectsPicture(page, path);
    EffectsAdjustments values;
    values.saturation = -100;
    page.setAdjustments(values);
    waitForFrames(page);
    EffectsPreview *preview = page.preview();
    // Counted before the preview has the focus, as the base for the ring check: the focused
    // preview must show more bands at its left edge than this.
    const int bandsBefore = Screens::bandsAcrossLeftEdge(&page, preview);
    // Starting from the replace button fixes the tab order as well: a single Tab has to land on
    // the preview.
    page.replaceButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.replaceButton(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), preview);
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(preview);
    QVERIFY(reading);
    QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("长按查看原图"));
    QCOMPARE(reading->role(), QAccessible::Button);
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, preview) > bandsBefore,
             qPrintable(QString::number(Screens::bandsAcrossLeftEdge(&page, preview))));

    QTest::keyPress(preview, Qt::Key_Space);
    QTRY_VERIFY(page.showOriginal());
    // The key's repeats while it is held change nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(preview, &repeat);
    QVERIFY(page.showOriginal());
    QTest::keyRelease(preview, Qt::Key_Space);
    QVERIFY(!page.showOriginal());
    // A short press is no long press.
    QTest::keyClick(preview, Qt::Key_Space);
    // A switch that the short press had merely delayed would come after the release, so the test
    // gives it 50 ms to show itself before checking.
    QTest::qWait(50);
    QVERIFY(!page.showOriginal());
    // A reader's press, which cannot be held, switches to the original and back.
    QAccessibleActionInterface *actions = reading->actionInterface();
    QVERIFY(actions);
    // The accessible press has no release, so each one toggles: the first shows the original and
    // the second returns to the processed picture.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(page.showOriginal());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!page.showOriginal());
}

// Each name in "written" stands for one save in turn, so the first row saves twice and expects the
// second file to be numbered instead of replacing the first. A suffix of blanks falls back to
// "_effect". "magic" holds the first bytes of the output format, which shows that WebP input is
// really written as PNG and not just renamed.
void TestImageEffectsPage::saves_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QByteArray>("magic");
    // clang-format off
    QTest::newRow("webp as png, suffix trimmed") << "a.webp" << " _fx " << QStringList{"a_fx.png", "a_fx_1.png"}
                                                 << QByteArray("\x89PNG");
    QTest::newRow("no dot: a jpeg") << "photo" << "   " << QStringList{"photo_effect.jpg"} << QByteArray("\xFF\xD8");
    QTest::newRow("png stays png") << "b.png" << "_effect" << QStringList{"b_effect.png"} << QByteArray("\x89PNG");
    // clang-format on
}

void TestImageEffectsPage::saves()
{
    QFETCH(QString, input);
    QFETCH(QString, suffix);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    QTemporaryDir out;
    // A picture named without an extension holds PNG bytes; the name decides the output.
    const QString path = input.contains(QLatin1Char('.'))
                             ? effectsPicture(dir, input)
                             : Fixtures::write(dir, input, Fixtures::png(Fixtures::photo(90, 60)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    loadEffectsPicture(page, path);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.selectOutputDir());
    page.setSuffix(suffix);
    EffectsAdjustments values;
    values.brightness = 20.9; // saved as 20
    values.filter = QStringLiteral("sepia");
    values.enableBorder = true;
    values.borderWidth = 4;
    page.setAdjustments(values);
    // Nothing changes between the saves, so the output name is taken from the second one on. The
    // page has to find a free name each time and announce that name, not the one it first wanted.
    for (const QString &name : written) {
        waitForTask(page.saveImage());
        const std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::success);
        QCOMPARE(notice->title.value_or(QString()), QStringLiteral("图片保存成功"));
        const QString expected = QDir(out.path()).filePath(name);
        QCOMPARE(notice->message, QStringLiteral("输出文件：") + expected);
        QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
        QVERIFY(Fixtures::read(expected).startsWith(magic));
        const QImage saved(expected);
        // A border 4 wide is added on both sides, 8 in each direction: 120 x 80 becomes 128 x 88,
        // and the 90 x 60 picture becomes 98 x 68. The canvas grows and the picture is not
        // covered.
        QCOMPARE(saved.size(), QImageReader(path).size() + QSize(8, 8)); // the border in picture pixels
        QVERIFY(!page.isProcessing());
    }
    QCOMPARE(imageNames(out.path()), written);
    // The input folder must still hold just the picture itself, so nothing was written beside it.
    QCOMPARE(imageNames(dir.path()).size(), 1);
}

void TestImageEffectsPage::saveAsksForFolder()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString path = effectsPicture(dir, QStringLiteral("c.png"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    // Without a picture nothing happens at all.
    const qsizetype asked = m_platform.filePicker->folderRequests.size();
    // The missing picture has to be noticed before the missing folder, or the user would be asked
    // for a folder with nothing to save.
    waitForTask(page.saveImage());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked);
    loadEffectsPicture(page, path);
    // No folder: the picker opens; a cancel writes and says nothing.
    waitForTask(page.saveImage());
    // No answer is queued, so the picker counts as cancelled. The page must come out of it ready
    // for another try: not processing, with the button enabled and no notice shown.
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked + 1);
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(!page.isProcessing());
    QVERIFY(page.bottomBar()->primaryButton()->isEnabled());
    QCOMPARE(imageNames(dir.path()).size(), 1);
    QVERIFY(imageNames(out.path()).isEmpty());
    // Chosen there, the save goes on into it.
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.saveImage());
    // The folder chosen during a save becomes the page's folder, just as if it had been chosen
    // beforehand.
    QCOMPARE(page.outputDir(), out.path());
    QCOMPARE(imageNames(out.path()), QStringList{"c_effect.png"});
}

void TestImageEffectsPage::unreadablePictureIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// The service's English words reach the user as a sentence in the window's
// language that names the picture.
void TestImageEffectsPage::unreadablePictureIsNamed()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    QTemporaryDir out;
    const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(64, 48), 90);
    // Half of a valid JPEG still begins like a picture, so the failure comes from the missing data
    // and not from an unknown format. saveFailures() covers bytes that are no picture at all.
    const QString cut = Fixtures::write(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2));
    ProviderContainer container(Screens::languageOverrides(language));
    ImageEffectsPage page(container, 0);
    loadEffectsPicture(page, cut);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.selectOutputDir());
    EffectsAdjustments values;
    values.hue = 40;
    page.setAdjustments(values);
    waitForTask(page.saveImage());
    // The expected text is built in the same two steps the user sees: first the sentence that
    // names the file, then the general save message with that sentence as its error. This checks
    // that the raw error words do not get through.
    const QString sentence = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable_file"), {},
                                      {{QStringLiteral("file"), QStringLiteral("cut.jpg")}});
    QCOMPARE(lastImageToolFeedback(container)->message,
             i18n::tr(&container, QStringLiteral("image_tools.effects.save_failed_with_error"), {},
                      {{QStringLiteral("error"), sentence}}));
    QVERIFY(sentence.contains(QStringLiteral("cut.jpg")));
    // Works in both directions: the English sentence must be free of Chinese characters, and the
    // Chinese one must have some, so a fall back to the wrong language fails in either row.
    QCOMPARE(Screens::hasHan(sentence), language != QLatin1String("en_US"));
}

void TestImageEffectsPage::saveFailures()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString broken = Fixtures::write(dir, QStringLiteral("broken.png"), QByteArray("not a picture at all"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    loadEffectsPicture(page, broken);
    // The preview shows its placeholder; the save stays available.
    QVERIFY(page.preview()->showsPlaceholder());
    // A failed preview does not block saving; the save reads the file itself and reports its own
    // error.
    QVERIFY(page.bottomBar()->primaryButton()->isEnabled());
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.selectOutputDir());
    EffectsAdjustments values;
    values.hue = 40;
    page.setAdjustments(values);
    waitForTask(page.saveImage());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("保存失败: 无法读取“broken.png”：文件已损坏或格式不受支持"));
    QCOMPARE(page.adjustments(), values); // kept for another try
    QVERIFY(imageNames(out.path()).isEmpty());
    // A picture gone since it was picked.
    const QString gone = effectsPicture(dir, QStringLiteral("gone.png"));
    loadEffectsPicture(page, gone);
    // The picture has been loaded by now, so the preview still has its image. The save must go
    // back to the file on disk and report that it is missing.
    QFile::remove(gone);
    waitForTask(page.saveImage());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("保存失败: 输入文件不存在: ") + gone);
}

void TestImageEffectsPage::busyPageKeepsTicking()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString path = Fixtures::write(dir, QStringLiteral("large.jpg"), Fixtures::jpeg(Fixtures::photo(6000, 4000)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 850);
    page.show();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    // The timer ticks on the thread of the user interface and only while its event loop runs. Work
    // that blocked this thread would hold the count down, which is what the tick checks below look
    // for.
    connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start();

    // Loading and sliding over a 24-MP picture.
    loadEffectsPicture(page, path);
    QVERIFY(page.preview()->loadState() == EffectsPreview::Load::ready);
    // The preview works on a reduced copy whose longer side is at most 2560, while the saved file
    // is checked for the full 6000 x 4000 further down.
    QVERIFY(std::max(page.preview()->shownImage().width(), page.preview()->shownImage().height()) <= 2560);
    // Ticks from the loading must not count toward the sliding. Twenty moves with a wait of 5 ms
    // take at least 100 ms, enough for about ten ticks of 10 ms; five are asked for, to leave room
    // on a slow machine.
    ticks = 0;
    EffectsAdjustments values;
    values.blurAmount = 60;
    for (int i = 0; i < 20; ++i) {
        values.brightness = i * 4;
        page.setAdjustments(values);
        QTest::qWait(5);
    }
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    waitForFrames(page);
    const int frames = page.framesRendered();
    // The count covers the page's whole life, including the first frame after loading, and must
    // still stay below the number of moves. Values that arrive while a frame is being made are
    // merged, and only the latest is rendered next.
    QVERIFY2(frames < 20, qPrintable(QString::number(frames))); // coalesced, not one per move

    // Saving it: the button is busy, a second press does nothing, the timer goes on.
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.selectOutputDir());
    ticks = 0;
    // Started without waiting, so that the busy state can be looked at while the save runs. The
    // tap and the second saveImage() must both come to nothing; the single file in the output
    // folder at the end confirms it.
    auto save = page.saveImage();
    QVERIFY(page.isProcessing());
    QCOMPARE(page.bottomBar()->primaryButton()->text().trimmed(), QStringLiteral("处理中..."));
    QVERIFY(page.bottomBar()->isLoading());
    Screens::tap(page.bottomBar()->primaryButton());
    waitForTask(page.saveImage());
    // Settings stay usable meanwhile; the save keeps the values of its start.
    values.filter = QStringLiteral("mono");
    // Changes the filter while the save is running. The save took its values at the start, so the
    // file must stay coloured although the page is already set to mono.
    page.setAdjustments(values);
    QTRY_VERIFY_WITH_TIMEOUT(!page.bottomBar()->isLoading(), 120000);
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY(!page.isProcessing());
    QCOMPARE(imageNames(out.path()), QStringList{"large_effect.jpg"});
    const QImage saved(QDir(out.path()).filePath(QStringLiteral("large_effect.jpg")));
    QCOMPARE(saved.size(), QSize(6000, 4000));
    bool coloured = false; // not the mono chosen after the start
    // Samples a grid of 9 rows and 14 columns, 450 pixels apart, and stops at the first coloured
    // point. Differences of up to 8 between channels are ignored, since JPEG compression can leave
    // slight tints even in a grey picture.
    for (int y = 100; y < 4000 && !coloured; y += 450)
        for (int x = 100; x < 6000 && !coloured; x += 450) {
            const QRgb c = saved.pixel(x, y);
            coloured = std::abs(qRed(c) - qGreen(c)) > 8 || std::abs(qGreen(c) - qBlue(c)) > 8;
        }
    QVERIFY(coloured);
}

void TestImageEffectsPage::closedPageShowsNothing()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString path = Fixtures::write(dir, QStringLiteral("big.jpg"), Fixtures::jpeg(Fixtures::photo(3000, 2000)));
    ProviderContainer container(imageToolFallbackTexts());
    // Created on the heap because the test deletes the page itself in the middle of a save. The
    // container stays on the stack and outlives it, so a late notice would still be found there.
    auto *page = new ImageEffectsPage(container, 0);
    page->resize(1280, 850);
    page->show();
    // The preview is not waited for, so the page may be closed with both loading and saving still
    // under way.
    page->setPicture(SinglePictureSource::picked(path));
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page->selectOutputDir());
    auto run = page->saveImage();
    QVERIFY(page->isProcessing());
    delete page;
    settleImageToolWork();
    QVERIFY(!lastImageToolFeedback(container));
    // Closing the page silences the notice but does not stop the save: the file still has to
    // appear. Waiting for it also keeps the output folder in place until the writing is done.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("big_effect.jpg"))), 60000);
}

void TestImageEffectsPage::screenshots_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestImageEffectsPage::screenshots()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    const QString path =
        Fixtures::write(dir, QStringLiteral("landscape.jpg"), Fixtures::jpeg(Fixtures::photo(1600, 1000)));
    {
        // The inner scope destroys the page and its container before the look is switched back, so
        // the page does not live through the change.
        ProviderContainer container(Screens::languageOverrides(language));
        ImageEffectsPage page(container, 0);
        page.resize(1280, 850);
        page.show();
        QApplication::processEvents();
        // The tail keeps the shots of the rows apart: English in the dark look ends in
        // "en_US_dark", in the light look in "en_US".
        const QString tail = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(&page, QStringLiteral("image_effects_empty_%1.png").arg(tail)));
        loadEffectsPicture(page, path);
        m_platform.filePicker->answers.push_back({dir.path()});
        waitForTask(page.selectOutputDir());
        EffectsAdjustments values;
        values.brightness = 12;
        values.contrast = 20;
        values.saturation = 30;
        values.filter = QStringLiteral("vintage");
        values.filterIntensity = 80;
        values.blurAmount = 0;
        values.sharpenAmount = 20;
        values.enableBorder = true;
        values.borderWidth = 12;
        values.borderRadius = 24;
        page.setAdjustments(values);
        const char *names[] = {"adjust", "filters", "blur", "border"};
        for (int tab = 0; tab < 4; ++tab) {
            page.settingsArea()->tabBar()->setCurrentIndex(tab);
            // The blur is raised only when its tab is reached, so the first two shots show a sharp
            // picture and the blur tab shows its description, which is hidden at amount 0. The
            // value stays for the border tab and the narrow shot.
            if (tab == 2) {
                values.blurAmount = 30;
                page.setAdjustments(values);
            }
            waitForFrames(page);
            QVERIFY(
                Screens::shoot(&page, QStringLiteral("image_effects_%1_%2.png").arg(QLatin1String(names[tab]), tail)));
            // Any Chinese text still visible in the English window is one that was not translated.
            // The check runs for each tab, since only the open tab's texts are on screen.
            if (language == QLatin1String("en_US")) {
                for (const QString &text : Screens::visibleTexts(&page))
                    QVERIFY2(!Screens::hasHan(text), qPrintable(text));
            }
        }
        // Taken after the loop, so the narrow shot shows the border tab with the settings reached
        // there.
        page.resize(560, 900);
        waitForFrames(page);
        QVERIFY(Screens::shoot(&page, QStringLiteral("image_effects_narrow_%1.png").arg(tail)));
    }
    Screens::applyLook(false);
}

// The class is declared in a source file and uses Q_OBJECT, so the generated code included below
// has to be compiled together with it and come after its declaration.
APP_TEST(TestImageEffectsPage)
#include "test_image_effects_page.moc"
