/*
 * Drives the image tool pages in shown windows and checks where the focus lands, the order in
 * which Tab walks, what a screen reader is told, and whether buttons and tabs keep a usable size.
 * The pictures are written once into a temporary folder and shared by the tests through their
 * paths. A test builds a provider container first and the page on it second, so the page is
 * destroyed before the container it refers to. Where pictures are loaded, the test waits for the
 * load and then for the remaining image work before it looks at the page, as controls are still
 * changing until then.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/image_tools.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/focus/focus_return.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "features/image_tools/ui/pages/image_crop/image_crop_page.h"
#include "features/image_tools/ui/pages/image_effects/image_effects_page.h"
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"
#include "features/image_tools/ui/pages/image_rotate/image_rotate_page.h"
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"
#include "features/image_tools/ui/pages/image_watermark/image_watermark_page.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// Maps a tool name from a data row to a new page, owned by the caller. A name without a branch
// here falls through to the metadata page instead of failing, so a new tool needs its branch
// before a row can use it.
std::unique_ptr<QWidget> keyboardToolPage(ProviderContainer &container, const QString &tool)
{
    if (tool == QLatin1String("resize"))
        return std::make_unique<ImageResizePage>(container);
    if (tool == QLatin1String("effects"))
        return std::make_unique<ImageEffectsPage>(container, 0);
    if (tool == QLatin1String("crop"))
        return std::make_unique<ImageCropPage>(container);
    if (tool == QLatin1String("rotate"))
        return std::make_unique<ImageRotatePage>(container);
    if (tool == QLatin1String("watermark"))
        return std::make_unique<ImageWatermarkPage>(container, QStringLiteral("text"));
    if (tool == QLatin1String("compress"))
        return std::make_unique<ImageCompressPage>(container);
    if (tool == QLatin1String("stitch"))
        return std::make_unique<ImageStitchHorizontalPage>(container);
    if (tool == QLatin1String("overlay"))
        return std::make_unique<ImageOverlayPage>(container);
    // The "metadata" rows rely on this fallthrough; the name has no test of its own.
    return std::make_unique<ImageMetadataRemovePage>(container);
}

// The page shown in an active window of the start size; none if it never activates.
std::unique_ptr<QWidget> activeKeyboardToolPage(ProviderContainer &container, const QString &tool)
{
    std::unique_ptr<QWidget> page = keyboardToolPage(container, tool);
    page->resize(1280, 800);
    page->show();
    // Focus and key events depend on an active window: without one, QApplication::focusWidget()
    // would be null and the Tab walk would come back empty.
    QApplication::setActiveWindow(page.get());
    // QVERIFY returns without a value, so it can't be used in a function that returns a pointer.
    // The failure is passed on as null, and the caller checks it with QVERIFY(page).
    if (!QTest::qWaitForWindowActive(page.get()))
        page.reset();
    return page;
}

// Which part of the page a control sits in, top to bottom and start to end:
// app bar, input, options, run bar.
int keyboardRegionOf(const QWidget *control, const QWidget *page)
{
    // Climbs from the control towards the page and takes the nearest match. A button in an
    // ActionBottomBar that itself sits in an AdaptiveSidePanelScope is therefore 3, not 2.
    for (const QWidget *up = control; up && up != page; up = up->parentWidget()) {
        if (up->objectName() == MCPDebugKeys::imageToolAppBar())
            return 0;
        if (qobject_cast<const ActionBottomBar *>(up))
            return 3;
        if (qobject_cast<const AdaptiveSidePanelScope *>(up))
            return 2;
    }
    // The input part has no marker of its own: whatever has no known ancestor below the page
    // counts as 1.
    return 1;
}

// Describes a control in failure messages by class, accessible name and object name. The three
// values go through one arg() call, so a percent sign in an accessible name is not taken for a
// placeholder.
QString keyboardNameOf(const QWidget *control)
{
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->accessibleName(), control->objectName());
}

// The controls Tab visits from the page's first one, once round.
QList<QWidget *> keyboardTabWalk(QWidget *page)
{
    QList<QWidget *> visited;
    // Starts from a fixed control, so the walk doesn't depend on where loading the pictures left
    // the focus.
    focusFirstControlOf(page, Qt::TabFocusReason);
    // Reads the focus, records it, then presses Tab. The walk ends when the focus is gone, leaves
    // the page or returns to a recorded control: A, B, C and A again gives A, B, C. If Tab doesn't
    // move the focus, the second pass sees the same control and the list has one entry. The limit
    // of 300 bounds the walk on a page with very many controls.
    for (int i = 0; i < 300; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !page->isAncestorOf(focus) || visited.contains(focus))
            break;
        visited << focus;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return visited;
}

} // namespace

// Qt Test calls initTestCase() once before the tests, and calls a slot ending in _data to fill the
// rows for the test of the same name. That test then runs once per row and reads its columns with
// QFETCH, whose names and types must match those given to addColumn.
class TestImageToolKeyboard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pickedPictureFocusesTheFirstOption_data();
    void pickedPictureFocusesTheFirstOption();
    void tabFollowsTheReadingOrder_data();
    void tabFollowsTheReadingOrder();
    void effectsSlidersComeBeforeTheOutput();
    void labelledCombosReadByTheirLabel_data();
    void labelledCombosReadByTheirLabel();
    void overlayLayersReadByTheirNames();
    void overlayPositionCellsAreUsable_data();
    void overlayPositionCellsAreUsable();
    void effectsTabsShowWhole_data();
    void effectsTabsShowWhole();

private:
    FakePlatform m_platform;
    // Removes the folder with its pictures when the test object goes, so the paths in m_pictures
    // are good for as long as the object lives.
    QTemporaryDir m_dir;
    // The order matters: with both loaded, the overlay test expects the first as the base picture
    // and the second as the layer above it.
    QStringList m_pictures;
};

void TestImageToolKeyboard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Writes keys_0.png from photo(160, 120) and keys_1.png from photo(200, 120). The overlay test
    // expects these file names in the row texts, so they can't be changed here alone.
    for (int i = 0; i < 2; ++i)
        m_pictures << Fixtures::write(m_dir, QStringLiteral("keys_%1.png").arg(i),
                                      Fixtures::png(Fixtures::photo(160 + 40 * i, 120)));
}

void TestImageToolKeyboard::pickedPictureFocusesTheFirstOption_data()
{
    QTest::addColumn<QString>("tool");
    for (const char *tool : {"resize", "effects", "crop", "rotate", "watermark", "compress", "stitch", "overlay"})
        QTest::newRow(tool) << QString::fromLatin1(tool);
}

// A picture chosen with Space on the select button takes the drop zone's
// place: the focus goes to the first option that works on it, never to the
// file's remove button, which the next Space would press.
void TestImageToolKeyboard::pickedPictureFocusesTheFirstOption()
{
    QFETCH(QString, tool);
    ProviderContainer container(imageToolFallbackTexts());
    std::unique_ptr<QWidget> page = activeKeyboardToolPage(container, tool);
    QVERIFY(page);
    // Held in a QPointer because the page may delete the button once a picture replaces the drop
    // zone. The pointer then turns null, and the wait below can test it without touching a dead
    // widget.
    QPointer<QPushButton> select = page->findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage());
    QVERIFY(select);
    QTRY_VERIFY(select->isVisible());
    // The answer has to be queued before Space is pressed, as the press is what asks the picker
    // for a file.
    m_platform.filePicker->answers.push_back({m_pictures.first()});
    select->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select, Qt::Key_Space);
    // Either outcome counts as the drop zone being gone: the button deleted or merely hidden.
    // Loading the picture takes time, hence the ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!select || !select->isVisible(), 10000);
    settleImageToolWork();
    AdaptiveSidePanelScope *options = nullptr;
    // A page can hold several option panels, some of them hidden. The last visible one found is
    // used, and the test fails if none is visible.
    for (AdaptiveSidePanelScope *scope : page->findChildren<AdaptiveSidePanelScope *>()) {
        if (scope->isVisible())
            options = scope;
    }
    QVERIFY(options);
    QWidget *first = firstFocusableIn(options);
    QVERIFY(first);
    // Retries, since the focus may move only after further events have been handled.
    QTRY_COMPARE(QApplication::focusWidget(), first);
}

void TestImageToolKeyboard::tabFollowsTheReadingOrder_data()
{
    QTest::addColumn<QString>("tool");
    for (const char *tool : {"compress", "metadata", "stitch", "overlay", "effects", "resize"})
        QTest::newRow(tool) << QString::fromLatin1(tool);
}

// With pictures in, Tab goes through the app bar, the pictures and their
// tiles, the options and the run bar in that order: tiles made with the
// files come before the run button made with the page.
void TestImageToolKeyboard::tabFollowsTheReadingOrder()
{
    QFETCH(QString, tool);
    ProviderContainer container(imageToolFallbackTexts());
    std::unique_ptr<QWidget> page = activeKeyboardToolPage(container, tool);
    QVERIFY(page);
    // Each page type has its own way in for files, so the cast picks the call. Effects and resize
    // get one picture, the others both. A tool added to the rows also needs a branch here, or its
    // page is walked with no picture loaded.
    if (auto *compress = qobject_cast<ImageCompressPage *>(page.get()))
        waitForTask(compress->handleDroppedFiles(m_pictures));
    else if (auto *metadata = qobject_cast<ImageMetadataRemovePage *>(page.get()))
        waitForTask(metadata->handleDrop(m_pictures));
    else if (auto *stitch = qobject_cast<ImageStitchHorizontalPage *>(page.get()))
        waitForTask(stitch->addImageFiles(m_pictures));
    else if (auto *overlay = qobject_cast<ImageOverlayPage *>(page.get()))
        waitForTask(overlay->addImageFiles(m_pictures));
    else if (auto *effects = qobject_cast<ImageEffectsPage *>(page.get()))
        waitForTask(effects->handleDroppedFiles({m_pictures.first()}));
    else if (auto *resize = qobject_cast<ImageResizePage *>(page.get()))
        waitForTask(resize->loadFile(m_pictures.first(), QStringLiteral("keys_0.png")));
    settleImageToolWork();
    const QList<QWidget *> walk = keyboardTabWalk(page.get());
    // An empty or very short walk would pass the order check without proving anything.
    QVERIFY(walk.size() > 3);
    QStringList steps;
    int region = 0;
    bool ordered = true;
    // Keeps the highest region reached so far and requires that no later control falls below it.
    // Regions 0, 1, 1, 2, 3 pass; 0, 1, 3, 1 fail at the last control, since 1 is less than 3.
    // Skipping a region is allowed. The loop goes on after a failure so that the message lists the
    // whole walk.
    for (QWidget *control : walk) {
        const int at = keyboardRegionOf(control, page.get());
        ordered = ordered && at >= region;
        region = std::max(region, at);
        steps << QString::number(at) + QLatin1Char(' ') + keyboardNameOf(control);
    }
    QVERIFY2(ordered, qPrintable(steps.join(QStringLiteral("\n"))));
    // The run bar is reached, as the last part.
    QVERIFY2(tool == QLatin1String("metadata") || region == 3, qPrintable(steps.join(QStringLiteral("\n"))));
}

// The effect rows sit above the output settings in each tab: Tab reaches
// them first.
void TestImageToolKeyboard::effectsSlidersComeBeforeTheOutput()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageEffectsPage page(container, 0);
    page.resize(1280, 800);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    waitForTask(page.handleDroppedFiles({m_pictures.first()}));
    settleImageToolWork();
    const QList<QWidget *> walk = keyboardTabWalk(&page);
    // Holds the index of the last slider and, in output, of the first control in the output folder
    // part. Comparing last with first covers all sliders: with sliders at 5, 6 and 7 and the
    // output at 9, 7 is less than 9. The value -1 means not found.
    qsizetype lastSlider = -1;
    qsizetype output = -1;
    for (qsizetype i = 0; i < walk.size(); ++i) {
        if (qobject_cast<QSlider *>(walk.at(i)))
            lastSlider = i;
        // The focus may sit on a child of the widget that carries the key, so the parents are
        // searched too. The check for output below zero keeps the first hit.
        for (const QWidget *up = walk.at(i); up && up != &page; up = up->parentWidget()) {
            if (up->objectName() == MCPDebugKeys::effectsOutputFolder() && output < 0)
                output = i;
        }
    }
    // Needed before the comparison: with no slider found, -1 would be less than any output index
    // and the test would pass.
    QVERIFY(lastSlider >= 0);
    QVERIFY(output >= 0);
    QVERIFY2(lastSlider < output, qPrintable(QStringLiteral("slider at %1, output at %2").arg(lastSlider).arg(output)));
}

void TestImageToolKeyboard::labelledCombosReadByTheirLabel_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    // The label column is compared whole with the accessible name, so a change to one of these
    // texts in the page has to be made here as well.
    QTest::newRow("stitch width") << "stitch" << MCPDebugKeys::stitchWidthMode() << QStringLiteral("统一宽度");
    QTest::newRow("stitch height") << "stitch" << MCPDebugKeys::stitchHeightMode() << QStringLiteral("统一高度");
    // A setting tile shown as a drop-down list.
    QTest::newRow("resize mode") << "resize" << MCPDebugKeys::selectDropdown() << QStringLiteral("模式");
}

// A screen reader reads a labelled combo box by its label, and its current
// entry as the value.
void TestImageToolKeyboard::labelledCombosReadByTheirLabel()
{
    QFETCH(QString, tool);
    QFETCH(QString, key);
    QFETCH(QString, label);
    ProviderContainer container(imageToolFallbackTexts());
    // Shown but not activated: this test sends no keys and only asks the accessibility interface.
    std::unique_ptr<QWidget> page = keyboardToolPage(container, tool);
    page->show();
    auto *combo = page->findChild<QComboBox *>(key);
    QVERIFY(combo);
    // The interface belongs to Qt and must not be deleted here. It reads from the live combo box,
    // so the same pointer serves again after the selection changes.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(combo);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    QCOMPARE(face->text(QAccessible::Name), label);
    QCOMPARE(face->text(QAccessible::Value), combo->currentText());
    QVERIFY(face->childCount() >= 1);
    // Choosing another entry must change the value and leave the name alone; a name built from the
    // current entry would fail here.
    combo->setCurrentIndex(1);
    QCOMPARE(face->text(QAccessible::Name), label);
    QCOMPARE(face->text(QAccessible::Value), combo->itemText(1));
}

// Each row of the layer list reads as the layer it shows.
void TestImageToolKeyboard::overlayLayersReadByTheirNames()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    page.resize(1280, 800);
    page.show();
    waitForTask(page.addImageFiles(m_pictures));
    settleImageToolWork();
    auto *list = page.findChild<QListWidget *>(MCPDebugKeys::overlayLayerListView());
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    QVERIFY(face);
    QStringList names;
    // The children of a list's interface need not all be rows, so only those with the list item
    // role are collected. Their order is kept, as the comparison below checks it along with the
    // texts.
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *row = face->child(i);
        if (row && row->role() == QAccessible::ListItem)
            names << row->text(QAccessible::Name);
    }
    // The top layer first, as the list shows them.
    QCOMPARE(names, (QStringList{QStringLiteral("图层 1, keys_1.png"), QStringLiteral("底图, keys_0.png")}));
}

void TestImageToolKeyboard::overlayPositionCellsAreUsable_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1280x800") << QSize(1280, 800);
    // The page in a window of that size, right of the open sidebar and
    // under the window's own bars.
    QTest::newRow("1280x800 window") << QSize(1024, 660);
    // Both window rows take 256 off the width and 140 off the height: 1280 by 800 leaves 1024 by
    // 660, and 1024 by 700 leaves 768 by 560.
    QTest::newRow("1024x700 window") << QSize(768, 560);
}

// The nine position buttons are one size, wide and high enough to show
// their arrow with room round it.
void TestImageToolKeyboard::overlayPositionCellsAreUsable()
{
    QFETCH(QSize, size);
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    page.resize(size);
    page.show();
    // Exposure is enough here, since sizes are measured and no keys are sent.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    waitForTask(page.addImageFiles(m_pictures));
    settleImageToolWork();
    auto *selector = page.findChild<QWidget *>(MCPDebugKeys::watermarkPositionSelector());
    QVERIFY(selector);
    QTRY_VERIFY(selector->isVisible());
    const QList<QToolButton *> cells = selector->findChildren<QToolButton *>();
    QCOMPARE(cells.size(), 9);
    for (QToolButton *cell : cells) {
        const QString at = QStringLiteral("%1 is %2×%3").arg(cell->objectName()).arg(cell->width()).arg(cell->height());
        // Asks for 8 pixels on either side of the icon and 4 above and below. An icon of 20 by 20
        // would need a cell of at least 36 by 28.
        QVERIFY2(cell->width() >= cell->iconSize().width() + 16, qPrintable(at));
        QVERIFY2(cell->height() >= cell->iconSize().height() + 8, qPrintable(at));
        // One pixel of difference is allowed because a width may not divide evenly: 100 pixels
        // over three cells gives 33, 33 and 34. Each cell is measured against the first.
        QVERIFY2(std::abs(cell->width() - cells.first()->width()) <= 1, qPrintable(at));
        QVERIFY2(std::abs(cell->height() - cells.first()->height()) <= 1, qPrintable(at));
    }
}

void TestImageToolKeyboard::effectsTabsShowWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Two languages by five widths give ten rows, named like "en_US 860", since label lengths
    // differ between languages.
    for (const char *language : {"en_US", "zh_CN"}) {
        // The narrowest page that keeps the panel beside the picture, and a
        // window of 1024 or 1280 with and without the sidebar.
        for (int width : {860, 768, 1000, 1024, 1280})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(language)).arg(width)))
                << QString::fromLatin1(language) << width;
    }
}

// Every effect tab shows its whole label, with no scroll arrows.
void TestImageToolKeyboard::effectsTabsShowWhole()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    ProviderContainer container(Screens::languageOverrides(language));
    ImageEffectsPage page(container, 0);
    page.resize(width, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    waitForTask(page.handleDroppedFiles({m_pictures.first()}));
    settleImageToolWork();
    auto *tabs = page.findChild<QTabBar *>(MCPDebugKeys::effectsTabBar());
    QVERIFY(tabs);
    QTRY_VERIFY(tabs->isVisible());
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        // A tab bar too narrow for its tabs places some of them partly or wholly outside its own
        // rectangle, which this catches.
        QVERIFY2(tabs->rect().contains(tab), qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                                                            .arg(tabs->tabText(i))
                                                            .arg(tab.left())
                                                            .arg(tab.right())
                                                            .arg(tabs->width())));
        // A tab can lie inside the bar and still be squeezed until its label is cut, so its width
        // is also held against the width of the full text.
        QVERIFY2(tab.width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), qPrintable(tabs->tabText(i)));
    }
    // The tab bar's scroll arrows are tool buttons that exist even when they aren't needed, so the
    // check is that they are hidden, not that they are absent.
    for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
        QVERIFY(!arrow->isVisible());
}

#include "test_image_tool_keyboard.moc"

APP_TEST(TestImageToolKeyboard)
