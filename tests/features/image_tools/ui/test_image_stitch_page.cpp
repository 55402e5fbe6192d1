/*
 * Tests the picture stitching page from file intake to the written result. Helpers write small
 * pictures into a temporary folder. Tests then add them through the fake file picker, through
 * synthetic drop events or by direct calls, change the settings through the real widgets, and
 * check the page's state, the user feedback or the file on disk. Adding and stitching run as
 * asynchronous tasks, so a test queues the picker's answers before the call and waits for the
 * task, or for the background work to settle, before it looks at results. The fake platform is
 * shared by the whole run, while containers, pages and folders belong to single tests.
 */
#include "core/async/background.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/state/providers.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_fullscreen_preview_dialog.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_image_grid.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_preview.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_settings_panel.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_toolbar.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>
#include <QtGui/QAccessible>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

namespace {

// Writes a picture of one colour and returns its path, or an empty string if the file can't be
// opened. The ending picks the encoder: jpg in either case and lower-case jpeg give JPEG bytes,
// and any other name gets PNG bytes. A file called d.webp made here therefore holds a PNG, so it
// only loads if the decoder goes by content.
QString writeStitchPicture(QTemporaryDir &dir, const QString &name, QSize size, QRgb colour = qRgb(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // The name may carry folders, as in "drop/deep/er/d.webp", and QFile doesn't create missing
    // ones, so without this the open would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(name.endsWith(QLatin1String("jpg"), Qt::CaseInsensitive) || name.endsWith(QLatin1String("jpeg"))
                   ? RasterEncoder::jpeg(image, 90)
                   : RasterEncoder::png(image, 1));
    return path;
}

// Reduces a list to its names without the last ending, so orders can be compared as short lists:
// a.png, B.JPG becomes "a", "B".
QStringList stitchNamesOf(const QList<StitchImageItem> &items)
{
    QStringList names;
    for (const StitchImageItem &item : items)
        names << QFileInfo(item.name).completeBaseName();
    return names;
}

// An item for tests that need sizes only. Its path points at no real file, so nothing can be
// loaded from it, and two items of the same size share one path.
StitchImageItem stitchItem(int width, int height, bool selected = true)
{
    return {QStringLiteral("/none/%1x%2.png").arg(width).arg(height), QStringLiteral("p.png"), width, height, selected};
}

// A tile carried onto another, as the drag of a tile delivers it.
void dragStitchTile(StitchImageGrid *grid, int from, int to)
{
    // The payload is the source tile's index as decimal text, so dragging the first tile sends
    // "0". The events are sent synchronously, which lets the mime data live on the stack for both
    // of them.
    QMimeData mime;
    mime.setData(StitchImageTile::mimeType(), QByteArray::number(from));
    StitchImageTile *target = grid->tiles().at(to);
    const QPoint centre = target->rect().center();
    // The enter event goes first because in Qt a drop follows an accepted enter; both aim at the
    // centre of the target tile.
    QDragEnterEvent enter(centre, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(centre, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before the
// first and cleanupTestCase after the last. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestImageStitchPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueOpensThePage();
    void acceptedExtensions_data();
    void acceptedExtensions();
    void loadReadsTheUprightSize();
    void dragHighlightsTheArea();
    void eachFileListedOnce();
    void droppedFolderSortedByPath();
    void jpegRefusedOnlyByTheEmptyZone();
    void unreadableFolderReportsAndAddsNothing();
    void closedPageStopsAdding();
    void reorder_data();
    void reorder();
    void selectionAndToolbar();
    void panelSliders();
    void formatKeepsQuality();
    void transparentBar();
    void transparentWithJpgSaysWhite();
    void statistics_data();
    void statistics();
    void barHeight_data();
    void barHeight();
    void barLayout();
    void previewMatchesWrittenFile_data();
    void previewMatchesWrittenFile();
    void previewTone();
    void dialogSizeAndTargets_data();
    void dialogSizeAndTargets();
    void dialogTitles();
    void fullscreenNeedsSelection();
    void runWritesTheStitch();
    void runNeedsTwoAndAFolder();
    void runShowsTheSavedNotice_data();
    void runShowsTheSavedNotice();
    void failedRunReports();
    void closedPageStaysQuiet();
    void screenshots_data();
    void screenshots();
    void cleanupTestCase();

private:
    // Lives as long as the test object, so queued picker answers and recorded folder requests
    // carry over from one test to the next. A test that calls the picker sets its answers first,
    // and one that counts requests exactly has to clear them.
    FakePlatform m_platform;
};

void TestImageStitchPage::initTestCase()
{
    // The argument is the dark flag: the run begins in the light look whatever was set before.
    Screens::applyLook(false);
}

void TestImageStitchPage::cleanupTestCase()
{
    // Also covers a themed test that stopped at a failed check before reaching its own reset.
    Screens::applyLook(false);
}

void TestImageStitchPage::catalogueOpensThePage()
{
    ProviderContainer container(imageToolFallbackTexts());
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    navigator.setRoot(catalogue);
    // The tool is looked up by its string id, and the type of the page on top of the navigator
    // shows that the id leads to the right page.
    QVERIFY(catalogue->navigateToTool(QStringLiteral("stitch")));
    QVERIFY(qobject_cast<ImageStitchHorizontalPage *>(navigator.top()));
}

void TestImageStitchPage::acceptedExtensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("jpg") << "/a/b.jpg" << true;
    QTest::newRow("capitals") << "/a/B.JPG" << true;
    QTest::newRow("jpeg") << "/a/b.jpeg" << true;
    QTest::newRow("webp") << "/a/b.WebP" << true;
    QTest::newRow("bmp") << "/a/b.bmp" << true;
    QTest::newRow("gif") << "/a/b.gif" << false;
    // The last part of the path equals a known extension but has no dot before it, so a plain
    // check of how the path ends would wrongly accept it.
    QTest::newRow("no extension") << "/a/png" << false;
}

void TestImageStitchPage::acceptedExtensions()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(StitchActions::isAcceptedPath(path), accepted);
}

void TestImageStitchPage::loadReadsTheUprightSize()
{
    QTemporaryDir dir;
    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    QFile file(turned);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Orientation 6 asks for a quarter turn on display. The stored pixels are 40 x 20, so the size
    // the page must work with is 20 x 40; using the stored size would give the picture the wrong
    // proportions in the layout.
    file.write(Fixtures::jpegWithExif(Fixtures::jpeg(Fixtures::photo(40, 20)), Fixtures::exifWithOrientation(6)));
    // Closing flushes the buffered bytes; loading before that could meet an incomplete file.
    file.close();
    const std::optional<StitchImageItem> item = StitchActions::loadImageItem(turned);
    QVERIFY(item);
    QCOMPARE(QSize(item->width, item->height), QSize(20, 40));
    QCOMPARE(item->name, QStringLiteral("turned.jpg"));
    // A missing file gives an empty optional, not an item with zero size, so callers have to test
    // the result before using it.
    QVERIFY(!StitchActions::loadImageItem(dir.filePath(QStringLiteral("missing.png"))));
}

void TestImageStitchPage::dragHighlightsTheArea()
{
    QTemporaryDir dir;
    const QString a = writeStitchPicture(dir, QStringLiteral("a.png"), {10, 10});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    // The page is sized and shown so that the drop zone has a laid-out rectangle whose centre can
    // be aimed at.
    page.resize(1280, 850);
    page.show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(page.dropZone()->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.dropZone(), &enter);
    // The highlight is polled because it may only change once the event loop has run, and the same
    // goes for its removal after the leave event.
    QTRY_VERIFY(page.isDragging());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(page.dropZone(), &leave);
    QTRY_VERIFY(!page.isDragging());
}

void TestImageStitchPage::eachFileListedOnce()
{
    QTemporaryDir dir;
    const QString a = writeStitchPicture(dir, QStringLiteral("only/a.png"), {30, 20});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    // One answer for each picker call below, in order: a single file, the same file twice in one
    // choice, then the folder that holds it. The drop between them uses no picker and so takes no
    // answer. Adding a picker call here means adding an answer at the same place.
    m_platform.filePicker->answers = {{a}, {a, a}, {dir.filePath(QStringLiteral("only"))}};
    waitForTask(page.addImages());
    waitForTask(page.addImages());
    dropPaths(page.workArea(), {a});
    // A drop returns no task to wait for, so the test lets the background work settle. Without
    // this the folder could be added while the dropped file is still being handled.
    settleImageToolWork();
    waitForTask(page.addImagesFromFolder());
    settleImageToolWork();
    // Five mentions of one path, by three different routes, must leave one item. The checks below
    // also show that the size comes from the file and that a new item starts out selected.
    QCOMPARE(page.images().size(), 1);
    QCOMPARE(page.images().constFirst().path, a);
    QCOMPARE(page.images().constFirst().width, 30);
    QCOMPARE(page.images().constFirst().height, 20);
    QCOMPARE(page.images().constFirst().name, QStringLiteral("a.png"));
    QVERIFY(page.images().constFirst().isSelected);
}

void TestImageStitchPage::droppedFolderSortedByPath()
{
    QTemporaryDir dir;
    writeStitchPicture(dir, QStringLiteral("drop/sub/c.png"), {10, 10});
    writeStitchPicture(dir, QStringLiteral("drop/a.png"), {10, 10});
    writeStitchPicture(dir, QStringLiteral("drop/B.JPG"), {10, 10});
    writeStitchPicture(dir, QStringLiteral("drop/deep/er/d.webp"), {10, 10});
    // These two copies hold a valid PNG but have a missing or unsupported extension, so only their
    // names can keep them out of the result.
    QFile::copy(dir.filePath(QStringLiteral("drop/a.png")), dir.filePath(QStringLiteral("drop/noext")));
    QFile::copy(dir.filePath(QStringLiteral("drop/a.png")), dir.filePath(QStringLiteral("drop/e.gif")));
    // Named like a picture, holds none.
    QFile text(dir.filePath(QStringLiteral("drop/f.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    const QString folder = dir.filePath(QStringLiteral("drop"));
    // The folder is searched to any depth shown here and sorted by whole path, with capitals
    // before small letters: B.JPG precedes a.png, and deep/er/d.webp falls between a.png and
    // f.png. Files are picked by name alone at this stage, which is why f.png is still listed.
    QCOMPARE(StitchActions::resolveDroppedPaths({folder}),
             (QStringList{folder + "/B.JPG", folder + "/a.png", folder + "/deep/er/d.webp", folder + "/f.png",
                          folder + "/sub/c.png"}));
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    waitForTask(page.handleDroppedFiles({folder}));
    // Loading drops f.png because it can't be decoded, so four of the five resolved paths become
    // items and keep their order.
    QCOMPARE(stitchNamesOf(page.images()), (QStringList{"B", "a", "d", "c"}));
    // One unreadable file among readable ones is passed over without a message.
    QVERIFY(!lastImageToolFeedback(container));
}

void TestImageStitchPage::jpegRefusedOnlyByTheEmptyZone()
{
    QTemporaryDir dir;
    const QString jpeg = writeStitchPicture(dir, QStringLiteral("shot.jpeg"), {16, 12});
    const QString png = writeStitchPicture(dir, QStringLiteral("b.png"), {16, 12});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    // The empty page's drop zone and the work area accept different endings. The zone refuses
    // .jpeg with a message, although the load path itself takes it, as the later drop on the work
    // area shows.
    dropPaths(page.dropZone(), {jpeg});
    settleImageToolWork();
    QVERIFY(page.images().isEmpty());
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("Unsupported format: jpeg"));
    // A refused drop must end the drag state too, or the highlight would stay on the page.
    QVERIFY(!page.isDragging());

    dropPaths(page.dropZone(), {png});
    QTRY_COMPARE(page.images().size(), 1);
    // View 0 is the empty page and view 1 the work area. The switch has to be waited for, because
    // the next drop aims at the work area.
    QTRY_COMPARE(page.views()->currentIndex(), 1);
    dropPaths(page.workArea(), {jpeg});
    QTRY_COMPARE(page.images().size(), 2);
    QCOMPARE(page.images().at(1).path, jpeg);
    QVERIFY(!page.isDragging());
}

void TestImageStitchPage::unreadableFolderReportsAndAddsNothing()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    // This folder is never created, so listing it fails, which has to be told apart from a folder
    // that exists but holds no pictures.
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("gone"))}};
    waitForTask(page.addImagesFromFolder());
    QVERIFY(page.images().isEmpty());
    QVERIFY(lastImageToolFeedback(container));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    // The message begins with "could not load picture"; only this prefix is fixed here, and the
    // detail after it is left open.
    QVERIFY(lastImageToolFeedback(container)->message.startsWith(QStringLiteral("无法加载图片: ")));

    // An empty folder is a warning, not an error.
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("empty"))}};
    waitForTask(page.addImagesFromFolder());
    // The container hands back the latest feedback, so this warning has taken the place of the
    // error from the first run.
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("文件夹中没有找到支持的图片文件"));
}

void TestImageStitchPage::closedPageStopsAdding()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeStitchPicture(dir, QStringLiteral("%1.png").arg(i), {12, 12});
    ProviderContainer container(imageToolFallbackTexts());
    auto *page = new ImageStitchHorizontalPage(container);
    // The task is held by the test and not by the page, so it can outlive the page and still be
    // waited for.
    auto add = page->addImageFiles(paths);
    delete page; // while the first file loads
    // The wait must return: the task has to notice that its page is gone and finish without
    // touching it or reporting anything.
    waitForTask(std::move(add));
    QVERIFY(!lastImageToolFeedback(container));
}

void TestImageStitchPage::reorder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    // The dragged item is taken out first and then inserted at the target's old index. For 0 onto
    // 3, removing "1" leaves 2, 3, 4, 5, and inserting at index 3 gives 2, 3, 4, 1, 5.
    QTest::newRow("first onto fourth") << 0 << 3 << QStringList{"2", "3", "4", "1", "5"};
    // Moving backwards follows the same rule: without "5" the list is 1, 2, 3, 4, and inserting at
    // index 1 gives 1, 5, 2, 3, 4.
    QTest::newRow("fifth onto second") << 4 << 1 << QStringList{"1", "5", "2", "3", "4"};
    QTest::newRow("onto itself") << 2 << 2 << QStringList{"1", "2", "3", "4", "5"};
}

void TestImageStitchPage::reorder()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths << writeStitchPicture(dir, QStringLiteral("%1.png").arg(i), {10 + i, 10});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addImageFiles(paths));
    dragStitchTile(page.grid(), from, to);
    QCOMPARE(stitchNamesOf(page.images()), order);
    // The list is already in its new order here; the event loop gets a turn so the grid's tiles
    // can catch up before they are inspected.
    QCoreApplication::processEvents();
    // Every tile carries its place in the new list.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.grid()->tiles().at(i)->index(), i);
        QCOMPARE(page.grid()->tiles().at(i)->path(), page.images().at(i).path);
    }
}

void TestImageStitchPage::selectionAndToolbar()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths << writeStitchPicture(dir, QStringLiteral("%1.png").arg(i), {20, 20});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addImageFiles(paths));
    // New pictures are all selected, so the label gives only the count and the button offers to
    // deselect all. The number of selected ones appears once the selection is partial.
    QCOMPARE(page.toolbar()->countLabel()->text(), QStringLiteral("5 张图片"));
    QCOMPARE(page.toolbar()->selectAllButton()->text(), QStringLiteral("取消全选"));
    QVERIFY(page.bottomBar()->isVisible());

    // A plain click on a tile toggles it, so this takes the second picture out of the selection.
    QTest::mouseClick(page.grid()->tiles().at(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    QList<std::optional<int>> badges;
    for (StitchImageTile *tile : page.grid()->tiles())
        badges << tile->badge();
    // Badges number the selected pictures without gaps: with the second one off, the third tile
    // shows 2 and not 3. The unselected tile has no badge at all.
    QCOMPARE(badges, (QList<std::optional<int>>{1, std::nullopt, 2, 3, 4}));
    // Takes out the fourth picture as well. Tiles 0, 2 and 4 remain, so the last tile's badge
    // falls from 4 to 3.
    page.toggleSelected(3);
    QCOMPARE(page.toolbar()->countLabel()->text(), QStringLiteral("5 张图片 (已选择 3)"));
    QCOMPARE(page.toolbar()->selectAllButton()->text(), QStringLiteral("全选"));
    QCOMPARE(page.grid()->tiles().at(4)->badge(), std::optional<int>(3));

    // With a partial selection the button completes it; only when everything is selected does it
    // clear. Two clicks therefore go from three to five to none.
    page.toolbar()->selectAllButton()->click();
    QCOMPARE(page.selectedImages().size(), 5);
    QCOMPARE(page.toolbar()->selectAllButton()->text(), QStringLiteral("取消全选"));
    page.toolbar()->selectAllButton()->click();
    QVERIFY(page.selectedImages().isEmpty());
    QCOMPARE(page.toolbar()->selectAllButton()->text(), QStringLiteral("全选"));
    QVERIFY(!page.bottomBar()->isVisible());
    // The hint asks for a selection here, because pictures exist but none is chosen. With no
    // pictures at all the preview asks for pictures instead, as previewTone checks.
    QCOMPARE(page.previewBar()->preview()->hintText(), QStringLiteral("请选择要拼接的图片"));
    // The action bar needs at least two selected pictures, so it stays hidden with one and appears
    // with the second.
    page.toggleSelected(0);
    QVERIFY(!page.bottomBar()->isVisible());
    page.toggleSelected(2);
    QVERIFY(page.bottomBar()->isVisible());

    page.grid()->tiles().at(0)->removeButton()->click();
    QCOMPARE(page.images().size(), 4);
    page.clearButton()->click();
    QVERIFY(page.images().isEmpty());
    // An empty list brings back the empty view, and the clear button goes with the pictures it
    // would have cleared.
    QCOMPARE(page.views()->currentIndex(), 0);
    QVERIFY(!page.clearButton()->isVisible());
}

void TestImageStitchPage::panelSliders()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    StitchSettingsPanel *panel = page.settingsPanel();
    // The page is never shown in this test, so isVisible would be false for every widget.
    // isVisibleTo asks whether the slider would appear once the panel does.
    QVERIFY(!panel->columnsSlider()->isVisibleTo(panel));
    panel->directionTile(QStringLiteral("grid"))->click();
    QCOMPARE(page.settings().direction, QStringLiteral("grid"));
    QVERIFY(panel->columnsSlider()->isVisibleTo(panel));
    // The slider's position is an index and not the column count: positions 0 to 3 stand for 2 to
    // 5 columns.
    QCOMPARE(panel->columnsSlider()->slider()->maximum(), 3);
    QList<int> stops;
    for (int position = 0; position <= 3; ++position) {
        panel->columnsSlider()->slider()->setValue(position);
        stops << page.settings().columns;
    }
    QCOMPARE(stops, (QList<int>{2, 3, 4, 5}));
    panel->directionTile(QStringLiteral("vertical"))->click();
    QVERIFY(!panel->columnsSlider()->isVisibleTo(panel));
    // Leaving the grid hides the column count but doesn't reset it, so the last value is still
    // there on the way back.
    QCOMPARE(page.settings().columns, 5);
    QVERIFY(panel->directionTile(QStringLiteral("vertical"))->isChecked());
    QVERIFY(!panel->directionTile(QStringLiteral("grid"))->isChecked());

    QSlider *spacing = panel->spacingSlider()->slider();
    spacing->setValue(spacing->maximum());
    QCOMPARE(page.settings().spacing, 50);
    // Slider positions are not pixels one to one: the maximum stands for 50 px, and a position
    // seven steps past the half still gives a whole 25.
    spacing->setValue(spacing->maximum() / 2 + 7);
    QCOMPARE(page.settings().spacing, 25);
    QCOMPARE(panel->spacingSlider()->badgeText(), QStringLiteral("25px"));
}

void TestImageStitchPage::formatKeepsQuality()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    StitchSettingsPanel *panel = page.settingsPanel();
    QVERIFY(panel->qualitySlider()->isVisibleTo(panel));
    QSlider *quality = panel->qualitySlider()->slider();
    quality->setValue(quality->maximum() / 2);
    QCOMPARE(page.settings().quality, 55);
    // PNG is lossless, so the quality slider has no use and is hidden. The chosen 55 must survive
    // this, and switching back to jpg shows it again unchanged.
    panel->formatTile(QStringLiteral("png"))->click();
    QCOMPARE(page.settings().outputFormat, QStringLiteral("png"));
    QVERIFY(!panel->qualitySlider()->isVisibleTo(panel));
    panel->formatTile(QStringLiteral("jpg"))->click();
    QVERIFY(panel->qualitySlider()->isVisibleTo(panel));
    QCOMPARE(panel->qualitySlider()->badgeText(), QStringLiteral("55%"));
    QCOMPARE(page.settings().quality, 55);
    // No folder has been chosen yet, so the row shows its prompt and no check mark.
    QVERIFY(!panel->outputFolderRow()->hasCheckMark());
    QCOMPARE(panel->outputFolderRow()->fullText(), QStringLiteral("点击选择输出目录"));
}

void TestImageStitchPage::transparentBar()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    StitchSettingsPanel *panel = page.settingsPanel();
    QVERIFY(!panel->showsTransparentCheck());
    panel->transparentBar()->click();
    // Transparency is stored as an absent colour, not as a colour with zero alpha. Code that reads
    // the background has to handle the empty optional.
    QVERIFY(!page.settings().backgroundColor.has_value());
    QVERIFY(panel->showsTransparentCheck());
    // The picker can't show an absent colour, so it falls back to white while the setting itself
    // stays empty.
    QCOMPARE(panel->colorPicker()->color(), QColor(Qt::white));
    panel->colorPicker()->swatches().at(2)->click(); // red
    QCOMPARE(page.settings().backgroundColor, std::optional<QColor>(QColor(0xFFF44336)));
    QVERIFY(!panel->showsTransparentCheck());
}

void TestImageStitchPage::transparentWithJpgSaysWhite()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    StitchSettingsPanel *panel = page.settingsPanel();
    // JPEG has no alpha channel, so a transparent background turns white in the file. The note
    // must appear only while both conditions hold, and the steps below break and restore them one
    // at a time: transparent with jpg shows it, png hides it, jpg brings it back, and a real
    // colour hides it.
    QLabel *note = panel->transparentJpgNote();
    QVERIFY(note);
    QVERIFY(!note->isVisibleTo(panel));
    panel->transparentBar()->click();
    QCOMPARE(page.settings().outputFormat, QStringLiteral("jpg"));
    QVERIFY(note->isVisibleTo(panel));
    QVERIFY(note->text().contains(QStringLiteral("白色")));
    panel->formatTile(QStringLiteral("png"))->click();
    QVERIFY(!note->isVisibleTo(panel));
    panel->formatTile(QStringLiteral("jpg"))->click();
    QVERIFY(note->isVisibleTo(panel));
    panel->colorPicker()->swatches().at(2)->click();
    QVERIFY(!note->isVisibleTo(panel));
}

void TestImageStitchPage::statistics_data()
{
    QTest::addColumn<QList<StitchImageItem>>("images");
    QTest::addColumn<QString>("widthMode");
    QTest::addColumn<QString>("heightMode");
    // Expected texts give the range and median of the widths, then of the heights. The third line,
    // the target size, is there only when a mode other than "none" is chosen; the side left at
    // "none" reads as original.
    QTest::addColumn<QStringList>("lines");
    // clang-format off
    QTest::newRow("heights")
        << QList<StitchImageItem>{stitchItem(100, 300), stitchItem(100, 500), stitchItem(100, 400)} << "none" << "none"
        << QStringList{"宽: 100 ~ 100 (中位数: 100)", "高: 300 ~ 500 (中位数: 400)"};
    // For an even count the median is the upper of the two middle values. Sorted, the widths are
    // 10, 20, 30, 40 and the entry at index 4 / 2 = 2 is 30, not the mean 25. The "avg" mode uses
    // this median as its target, hence 30 as well.
    QTest::newRow("even widths")
        << QList<StitchImageItem>{stitchItem(40, 5), stitchItem(10, 5), stitchItem(30, 5), stitchItem(20, 5)} << "avg" << "none"
        << QStringList{"宽: 10 ~ 40 (中位数: 30)", "高: 5 ~ 5 (中位数: 5)", "目标尺寸: 30×原始"};
    QTest::newRow("height min alone")
        << QList<StitchImageItem>{stitchItem(100, 300), stitchItem(120, 500), stitchItem(80, 400)} << "none" << "min"
        << QStringList{"宽: 80 ~ 120 (中位数: 100)", "高: 300 ~ 500 (中位数: 400)", "目标尺寸: 原始×300"};
    // The sorted widths are 600, 800, 1000, 1200, so the median is 1000 while "max" aims at 1200:
    // statistics and target are worked out separately.
    QTest::newRow("width max")
        << QList<StitchImageItem>{stitchItem(800, 1), stitchItem(1200, 1), stitchItem(1000, 1), stitchItem(600, 1)} << "max" << "none"
        << QStringList{"宽: 600 ~ 1200 (中位数: 1000)", "高: 1 ~ 1 (中位数: 1)", "目标尺寸: 1200×原始"};
    // clang-format on
}

void TestImageStitchPage::statistics()
{
    QFETCH(QList<StitchImageItem>, images);
    QFETCH(QString, widthMode);
    QFETCH(QString, heightMode);
    QFETCH(QStringList, lines);
    ProviderContainer container(imageToolFallbackTexts());
    StitchSettingsPanel panel(container, toolKitTheme(container), {});
    StitchSettings settings;
    settings.widthMode = widthMode;
    settings.heightMode = heightMode;
    panel.setValues(settings, images);
    QVERIFY(panel.statsBox()->isVisibleTo(&panel));
    QCOMPARE(panel.statsLines(), lines);
    // Without pictures there is nothing to summarise, so the box hides. The size dropdowns stay,
    // and keep the chosen mode.
    panel.setValues(settings, {});
    QVERIFY(!panel.statsBox()->isVisibleTo(&panel));
    QVERIFY(panel.widthDropdown()->isVisibleTo(&panel));
    QCOMPARE(panel.widthDropdown()->currentData().toString(), widthMode);
}

void TestImageStitchPage::barHeight_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("bar");
    // The bar takes 0.4 of the height, 600 x 0.4 = 240, or 0.34 when narrow, 600 x 0.34 = 204. The
    // result is held between 168 and 300: a height of 300 would give 120 and is raised, and 1200
    // would give 480 and is cut.
    QTest::newRow("0.4") << 600.0 << 800.0 << 240.0;
    QTest::newRow("0.34 when narrow") << 600.0 << 599.0 << 204.0;
    QTest::newRow("short window") << 300.0 << 800.0 << 168.0;
    QTest::newRow("tall window") << 1200.0 << 800.0 << 300.0;
}

void TestImageStitchPage::barHeight()
{
    QFETCH(double, height);
    QFETCH(double, width);
    QFETCH(double, bar);
    QCOMPARE(stitchPreviewBarHeight(height, width), bar);
    // With no known height the bar takes the upper limit of 300; this runs for every row, so the
    // width is seen to make no difference.
    QCOMPARE(stitchPreviewBarHeight(std::nullopt, width), 300.0);
    ProviderContainer container(imageToolFallbackTexts());
    StitchPreviewBar preview(container, toolKitTheme(container), {});
    // The widget must follow the same rule as the free function, in whole pixels.
    preview.fitToArea(QSize(int(width), int(height)));
    QCOMPARE(preview.height(), int(bar));
}

void TestImageStitchPage::barLayout()
{
    QTemporaryDir dir;
    QList<StitchImageItem> images;
    // The third item is left unselected, so the layout has three tiles: rects[2] belongs to
    // images[3].
    for (int i = 0; i < 4; ++i)
        images << StitchImageItem{writeStitchPicture(dir, QStringLiteral("%1.png").arg(i), {400, 300}), "x", 400, 300,
                                  i != 2};
    // Only the item's width is changed, while the file stays 400 x 300. The layout goes by the
    // listed sizes, not by the decoded picture.
    images[3].width = 200; // a narrower third picture: the grid's cells stay as large as the largest
    ProviderContainer container(imageToolFallbackTexts());
    StitchSettings settings;
    settings.direction = QStringLiteral("grid");
    settings.columns = 2;
    settings.spacing = 40;
    StitchPreviewWidget grid(container, images, settings);
    grid.resize(600, 250);
    grid.show();
    // The written grid is 2 x 400 + 40 wide: fitted into 560, so 0.7 of it.
    QCOMPARE(grid.scale(), 560.0 / 840.0);
    QList<QRect> rects = grid.tileRects();
    QCOMPARE(rects.size(), 3);
    // Three tiles in two columns make two rows, 2 x 300 + 40 = 640 high, and 640 x 2/3 rounds to
    // 427.
    QCOMPARE(grid.block()->size(), QSize(560, 427));
    // 400 x 2/3 = 266.7 rounds to 267, and 300 x 2/3 is exactly 200. Offsets below are taken from
    // the first tile, so they don't depend on where the block sits in the widget.
    QCOMPARE(rects[0].size(), QSize(267, 200));
    const QPoint origin = rects[0].topLeft();
    QCOMPARE(rects[1].topLeft() - origin, QPoint(293, 0)); // (400 + 40) x 2/3
    QCOMPARE(rects[2].topLeft() - origin, QPoint(0, 227)); // (300 + 40) x 2/3, at the cell's top left
    QCOMPARE(rects[2].width(), 133);

    // A row fits the bar's height, the pictures centred across it.
    settings.direction = QStringLiteral("horizontal");
    settings.spacing = 0;
    // The last picture is now listed as 200 x 150, smaller than its neighbours both ways, so its
    // centring across the row can be seen.
    images[3].height = 150;
    StitchPreviewWidget row(container, images, settings);
    row.resize(600, 150);
    row.show();
    rects = row.tileRects();
    // The row is 300 high, the tallest picture, and the widget 150, which gives 0.5. Unlike the
    // grid, no inset is taken off the height.
    QCOMPARE(row.scale(), 0.5);
    QCOMPARE(rects[0].size(), QSize(200, 150));
    // QRect::right is the last column inside the rectangle, so a neighbour without a gap starts
    // one further on.
    QCOMPARE(rects[1].left(), rects[0].right() + 1); // touching
    QCOMPARE(rects[2].size(), QSize(100, 75));
    // The tile is 75 high in a row of 150, so (150 - 75) / 2 = 37.5 is left above it, rounded to
    // 38.
    QCOMPARE(rects[2].top() - rects[0].top(), 38);
}

void TestImageStitchPage::previewMatchesWrittenFile_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("widthMode");
    QTest::addColumn<QString>("heightMode");
    // clang-format off
    QTest::newRow("row") << "horizontal" << "none" << "none";
    QTest::newRow("column, matched widths") << "vertical" << "max" << "none";
    QTest::newRow("grid, matched heights") << "grid" << "none" << "min";
    // clang-format on
}

void TestImageStitchPage::previewMatchesWrittenFile()
{
    QFETCH(QString, direction);
    QFETCH(QString, widthMode);
    QFETCH(QString, heightMode);
    QTemporaryDir dir;
    // A landscape 1200 x 800 and a 640 x 480: the row is 1850 x 800 with the default spacing.
    const QString a = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(1200, 800)));
    const QString b = writeStitchPicture(dir, QStringLiteral("b.png"), {640, 480}, qRgb(30, 90, 200));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addImageFiles({a, b}));
    page.settingsPanel()->directionTile(direction)->click();
    QCOMPARE(page.settings().direction, direction);
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the signal
    // is sent by hand to reach the page. An unknown code gives index -1, which the comparisons of
    // the two modes after the calls would reveal.
    const auto choose = [](QComboBox *dropdown, const QString &code) {
        const int index = dropdown->findData(code);
        dropdown->setCurrentIndex(index);
        Q_EMIT dropdown->activated(index);
    };
    choose(page.settingsPanel()->widthDropdown(), widthMode);
    choose(page.settingsPanel()->heightDropdown(), heightMode);
    QCOMPARE(page.settings().widthMode, widthMode);
    QCOMPARE(page.settings().heightMode, heightMode);
    page.settingsPanel()->colorPicker()->swatches().at(2)->click(); // red between the pictures
    m_platform.filePicker->answers = {{out}};
    waitForTask(page.doStitch());
    const QStringList written = QDir(out).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    const auto file = RasterDecoder::decodeFile(QDir(out).filePath(written[0]));
    QVERIFY(file);
    // 1200 + 10 + 640 = 1850 wide with the default spacing of 10, and as high as the taller
    // picture. The other two directions are judged only against the previews.
    if (direction == QLatin1String("horizontal"))
        QCOMPARE(file->image.size(), QSize(1850, 800));

    // Both previews: the written picture's proportions, and its pixels once scaled alike.
    StitchPreviewWidget *bar = page.previewBar()->preview();
    // The tiles load their pictures in the background. Grabbing the block before both are there
    // would compare empty tiles with the file.
    QTRY_VERIFY(!bar->tiles().isEmpty() && bar->tiles().first()->hasPicture() && bar->tiles().last()->hasPicture());
    QWidget *block = bar->block();
    const double ratio = double(file->image.width()) / file->image.height();
    // Proportions within the pixel either side rounds to.
    QVERIFY2(std::abs(block->height() - block->width() / ratio) <= 1.0
                 || std::abs(block->width() - block->height() * ratio) <= 1.0,
             qPrintable(QStringLiteral("%1 x %2 for %3 x %4")
                            .arg(block->width())
                            .arg(block->height())
                            .arg(file->image.width())
                            .arg(file->image.height())));
    const QImage shown = block->grab().toImage();
    const Fixtures::PixelDifference difference = Fixtures::pixelDifference(shown, file->image, shown.size() / 2);
    // A picture's edge may fall a pixel apart once rounded; nothing else differs much.
    QVERIFY2(difference.outside <= 0.02 && difference.mean <= 3,
             qPrintable(QStringLiteral("max %1, mean %2, outside %3")
                            .arg(difference.max)
                            .arg(difference.mean)
                            .arg(difference.outside)));

    // The dialog lays out and loads its own pictures, so it gets the same wait and the same
    // comparison as the bar instead of being taken as right because the bar is.
    StitchFullscreenPreviewDialog *dialog = page.showFullscreenPreview();
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->pictures().isEmpty() && dialog->pictures().first()->hasPicture()
                && dialog->pictures().last()->hasPicture());
    const QImage large = dialog->block()->grab().toImage();
    QVERIFY(std::abs(double(large.width()) / large.height() - ratio) < 0.02);
    const Fixtures::PixelDifference largeDifference = Fixtures::pixelDifference(large, file->image, large.size() / 2);
    QVERIFY2(largeDifference.outside <= 0.02 && largeDifference.mean <= 3,
             qPrintable(QStringLiteral("max %1, mean %2, outside %3")
                            .arg(largeDifference.max)
                            .arg(largeDifference.mean)
                            .arg(largeDifference.outside)));
    // One picture for looking at, taken from the row only, with the preview above and the file
    // below.
    if (direction == QLatin1String("horizontal")) {
        // The file is forced to exactly the preview's size, ignoring the small rounding difference
        // in proportions, so the two line up column by column.
        const QImage fileShown = file->image.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage pair(shown.width(), shown.height() * 2 + 16, QImage::Format_RGB32);
        pair.fill(Qt::white);
        QPainter painter(&pair);
        painter.drawImage(0, 0, shown);
        painter.drawImage(0, shown.height() + 16, fileShown);
        // The painter has to let go of the image before it is saved.
        painter.end();
        QVERIFY(pair.save(Screens::screenshotPath(QStringLiteral("stitch_preview_vs_file.png"))));
    }
    dialog->reject();
}

void TestImageStitchPage::previewTone()
{
    // The light flag describes the background and not the text on it. No background at all counts
    // as dark, just like black.
    QCOMPARE(stitchToneFor(std::nullopt).light, false);
    QCOMPARE(stitchToneFor(QColor(Qt::white)).light, true);
    QCOMPARE(stitchToneFor(QColor(Qt::black)).light, false);
    ProviderContainer container(imageToolFallbackTexts());
    StitchPreviewBar bar(container, toolKitTheme(container), {});
    StitchSettings settings;
    bar.setContent({}, settings);
    // The default settings carry a background colour, so the bar is filled and light until the
    // colour is removed.
    QVERIFY(bar.hasFill());
    QVERIFY(bar.tone().light);
    QCOMPARE(bar.preview()->hintText(), QStringLiteral("添加图片后显示拼接预览"));
    settings.backgroundColor.reset();
    bar.setContent({}, settings);
    QVERIFY(!bar.hasFill());
    QVERIFY(!bar.tone().light);
    // Without a fill the bar uses the dark tone, whose main text colour is white.
    QCOMPARE(bar.tone().primary, QColor(Qt::white));
}

void TestImageStitchPage::dialogSizeAndTargets_data()
{
    // The dialog takes the window's size less 48 each way, at most 800. A window of 700 x 500
    // gives 652 x 452, and 1280 x 850 gives 1232 x 802, cut to 800 x 800.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<std::optional<int>>("target");
    // The written picture's targets, not clamped.
    QTest::newRow("min") << QSize(1280, 850) << QSize(800, 800) << "min" << QList<int>{700, 900}
                         << std::optional<int>(700);
    QTest::newRow("median") << QSize(700, 500) << QSize(652, 452) << "avg" << QList<int>{100, 300, 1000}
                            << std::optional<int>(300);
    QTest::newRow("max") << QSize(1000, 700) << QSize(800, 652) << "max" << QList<int>{2000, 3000}
                         << std::optional<int>(3000);
    QTest::newRow("small min") << QSize(848, 600) << QSize(800, 552) << "min" << QList<int>{10, 20}
                               << std::optional<int>(10);
    // With no matching mode the target is an empty optional, which keeps it apart from any real
    // width.
    QTest::newRow("none") << QSize(848, 600) << QSize(800, 552) << "none" << QList<int>{10, 20} << std::optional<int>();
}

void TestImageStitchPage::dialogSizeAndTargets()
{
    QFETCH(QSize, window);
    QFETCH(QSize, size);
    QFETCH(QString, mode);
    QFETCH(QList<int>, widths);
    QFETCH(std::optional<int>, target);
    QCOMPARE(StitchFullscreenPreviewDialog::sizeForWindow(window), size);
    // 40 - 48 would be negative and is raised to 0, while 900 - 48 = 852 is cut to 800: each side
    // is limited on its own.
    QCOMPARE(StitchFullscreenPreviewDialog::sizeForWindow(QSize(40, 900)), QSize(0, 800));
    QList<StitchImageItem> images;
    for (int w : widths)
        images << stitchItem(w, 100);
    ProviderContainer container(imageToolFallbackTexts());
    StitchSettings settings;
    settings.widthMode = mode;
    QWidget host;
    // The host is never shown; its size is all the dialog needs to work out its own.
    host.resize(window);
    auto *dialog = new StitchFullscreenPreviewDialog(container, toolKitTheme(container), images, settings, &host);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->targetWidth(), target);
    // The height mode was left at its default, so a target for the width must not bring one for
    // the height.
    QCOMPARE(dialog->targetHeight(), std::optional<int>());
    delete dialog;
}

void TestImageStitchPage::dialogTitles()
{
    ProviderContainer container(imageToolFallbackTexts());
    const ThemeData theme = toolKitTheme(container);
    QWidget host;
    host.resize(1280, 850);
    StitchSettings settings;
    settings.direction = QStringLiteral("grid");
    settings.columns = 3;
    // Both dialogs are declared after the host on the stack and so are destroyed before it, which
    // Qt requires of a stack-held child and its parent.
    StitchFullscreenPreviewDialog grid(container, theme, {stitchItem(10, 10), stitchItem(20, 20)}, settings, &host);
    QCOMPARE(grid.title(), QStringLiteral("拼接预览 - 网格(3列)"));
    // The window is named by the title it shows.
    QCOMPARE(QAccessible::queryAccessibleInterface(&grid)->text(QAccessible::Name), grid.title());
    QCOMPARE(grid.countText(), QStringLiteral("2 张图片"));
    // The checkerboard stands for transparency, so it shows only once the background colour is
    // reset, as in the second dialog.
    QVERIFY(!grid.showsCheckerboard());
    settings.direction = QStringLiteral("vertical");
    settings.backgroundColor.reset();
    // An empty list is allowed: the dialog still has its title, and shows a text where the
    // pictures would be.
    StitchFullscreenPreviewDialog column(container, theme, {}, settings, &host);
    QCOMPARE(column.title(), QStringLiteral("拼接预览 - 纵向"));
    QCOMPARE(column.emptyText(), QStringLiteral("没有选中的图片"));
    QVERIFY(column.showsCheckerboard());
    QCOMPARE(column.closeButton()->toolTip(), QStringLiteral("关闭"));
}

void TestImageStitchPage::fullscreenNeedsSelection()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addImageFiles({writeStitchPicture(dir, QStringLiteral("a.png"), {40, 20})}));
    // The only picture is deselected, so the button must do nothing. One selected picture is
    // enough for the preview, while a stitch needs two.
    page.toggleSelected(0);
    page.previewBar()->fullscreenButton()->click();
    QVERIFY(!page.fullscreenDialog());
    page.toggleSelected(0);
    page.previewBar()->fullscreenButton()->click();
    QVERIFY(page.fullscreenDialog());
    QCOMPARE(page.fullscreenDialog()->pictures().size(), 1);
    QCOMPARE(page.fullscreenDialog()->title(), QStringLiteral("拼接预览 - 横向"));
    page.fullscreenDialog()->closeButton()->click();
    // Closing may finish only after the event loop has run, so the page's reference to the dialog
    // is polled until it is null.
    QTRY_VERIFY(!page.fullscreenDialog());
}

void TestImageStitchPage::runWritesTheStitch()
{
    QTemporaryDir dir;
    const QString a = writeStitchPicture(dir, QStringLiteral("in/a.png"), {120, 80}, qRgb(250, 0, 0));
    const QString b = writeStitchPicture(dir, QStringLiteral("in/b.png"), {120, 80}, qRgb(0, 0, 250));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.addImageFiles({a, b}));
    page.settingsPanel()->directionTile(QStringLiteral("vertical"))->click();
    QSlider *spacing = page.settingsPanel()->spacingSlider()->slider();
    // Multiplying before dividing matters in integers: 6 / 50 on its own would be 0 and the
    // spacing with it.
    spacing->setValue(spacing->maximum() * 6 / 50);
    QCOMPARE(page.settings().spacing, 6);
    // A suffix of blanks counts as none, and the default _stitched takes its place, as the file
    // name below shows.
    page.settingsPanel()->suffixField()->editor()->setText(QStringLiteral("   "));

    // No answer stands for a cancelled folder picker. The run must end quietly, with no message
    // and no file, and with no folder remembered, so the next run asks again.
    m_platform.filePicker->answers = {};
    waitForTask(page.doStitch());
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(QDir(out).isEmpty());

    m_platform.filePicker->answers = {{out}};
    waitForTask(page.doStitch());
    QCOMPARE(page.settings().outputDir, out);
    QVERIFY(page.settingsPanel()->outputFolderRow()->hasCheckMark());
    const QStringList written = QDir(out).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    // Named after the first picture, as the other tools name their results.
    QCOMPARE(written, QStringList{QStringLiteral("a_stitched.jpg")});
    const auto picture = RasterDecoder::decodeFile(QDir(out).filePath(written[0]));
    QVERIFY(picture);
    QCOMPARE(picture->format, QByteArray("jpeg"));
    // Stacked vertically: 80 + 6 + 80 = 166 high, and the common width of 120.
    QCOMPARE(picture->image.size(), QSize(120, 166));
    const std::optional<AppFeedbackEvent> done = lastImageToolFeedback(container);
    QVERIFY(done);
    QCOMPARE(done->severity, AppFeedbackSeverity::success);
    QCOMPARE(done->title, std::optional<QString>(QStringLiteral("拼接完成！")));
    QCOMPARE(done->message, QStringLiteral("已保存到 a_stitched.jpg"));
    QVERIFY(!page.isProcessing());
    // The cancelled run and this one both asked for a folder. The recorder may still hold requests
    // from earlier tests, so the count is only bounded from below.
    QCOMPARE(m_platform.filePicker->folderRequests.size() >= 2, true);

    // A second run keeps the folder and takes a suffix as typed, trimmed.
    page.settingsPanel()->suffixField()->editor()->setText(QStringLiteral(" _mine "));
    // No new answer is queued, because the folder from the last run is used without asking.
    waitForTask(page.doStitch());
    QVERIFY(lastImageToolFeedback(container)->message.endsWith(QStringLiteral("_mine.jpg")));
}

void TestImageStitchPage::runShowsTheSavedNotice_data()
{
    Screens::addLanguageAndThemeRows();
}

// The saved notice of the other tools under the page, and the folder picker
// opening beside the pictures.
void TestImageStitchPage::runShowsTheSavedNotice()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // A failed check returns from the function at once; the guard still puts the light look back
    // for the tests that follow.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    QTemporaryDir dir;
    const QString a = writeStitchPicture(dir, QStringLiteral("in/left.png"), {120, 80}, qRgb(250, 0, 0));
    const QString b = writeStitchPicture(dir, QStringLiteral("in/right.png"), {120, 80}, qRgb(0, 0, 250));
    ProviderContainer container(Screens::languageOverrides(language));
    auto *page = new ImageStitchHorizontalPage(container);
    FeedbackFrame frame(container, page, QSize(1280, 800));
    waitForTask(page->addImageFiles({a, b}));
    // Requests recorded by earlier tests would spoil the exact count below.
    m_platform.filePicker->folderRequests.clear();
    // The source folder is chosen as the target, so the result lands next to the pictures. The
    // picker was opened there too: it starts in the folder of the first picture.
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("in"))}};
    waitForTask(page->doStitch());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), 1);
    QCOMPARE(m_platform.filePicker->folderRequests.first().initialDirectory, QFileInfo(a).absolutePath());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("in/left_stitched.jpg"))));
    const std::optional<AppFeedbackEvent> done = lastImageToolFeedback(container);
    QVERIFY(done);
    QCOMPARE(done->severity, AppFeedbackSeverity::success);
    // The wording changes with the language of the row, so only the file name at the end is
    // compared.
    QVERIFY2(done->message.endsWith(QStringLiteral("left_stitched.jpg")), qPrintable(done->message));
    QTRY_VERIFY(frame.barShown());
    // Chinese characters in the English notice would mean a text that was left untranslated.
    if (language == QLatin1String("en_US"))
        QVERIFY2(!Screens::hasHan(done->message) && !Screens::hasHan(done->title.value_or(QString())),
                 qPrintable(done->message));
    QVERIFY(Screens::shoot(
        &frame.window, QStringLiteral("image_stitch_saved_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
}

void TestImageStitchPage::runNeedsTwoAndAFolder()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    waitForTask(page.addImageFiles({writeStitchPicture(dir, QStringLiteral("a.png"), {10, 10})}));
    // A single picture stops the run with a warning asking for at least two, so no picker answer
    // is needed here.
    waitForTask(page.doStitch());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("请至少选择2张图片"));
}

void TestImageStitchPage::failedRunReports()
{
    QTemporaryDir dir;
    const QString a = writeStitchPicture(dir, QStringLiteral("a.png"), {10, 10});
    const QString b = writeStitchPicture(dir, QStringLiteral("b.png"), {10, 10});
    ProviderContainer container(imageToolFallbackTexts());
    ImageStitchHorizontalPage page(container);
    waitForTask(page.addImageFiles({a, b}));
    // The file goes after it was listed, so the page still holds its size and path. The loss only
    // comes to light when the run reads the files again.
    QFile::remove(b);
    m_platform.filePicker->answers = {{dir.path()}};
    waitForTask(page.doStitch());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("拼接失败: 文件不存在: ") + b);
    // A failed run leaves the list as it was, including the missing file, and frees the button
    // again so the user can retry.
    QCOMPARE(page.images().size(), 2);
    QVERIFY(!page.isProcessing());
    QVERIFY(page.bottomBar()->primaryButton()->isEnabled());
}

void TestImageStitchPage::closedPageStaysQuiet()
{
    QTemporaryDir dir;
    // Large enough that the run is still going when the page closes: a run
    // that ends before its first await finishes inside doStitch itself.
    const QString a = writeStitchPicture(dir, QStringLiteral("a.png"), {2400, 1600});
    const QString b = writeStitchPicture(dir, QStringLiteral("b.png"), {2400, 1600});
    ProviderContainer container(imageToolFallbackTexts());
    auto *page = new ImageStitchHorizontalPage(container);
    waitForTask(page->addImageFiles({a, b}));
    m_platform.filePicker->answers = {{dir.path()}};
    auto run = page->doStitch();
    // The processing flag and the disabled button are set before doStitch first gives up control,
    // which leaves no gap in which a second run could be started.
    QVERIFY(page->isProcessing());
    QVERIFY(!page->bottomBar()->primaryButton()->isEnabled());
    delete page;
    // The run goes on without its page: it must reach its end and write the file, but report
    // nothing, since no page is left to speak for.
    waitForTask(std::move(run));
    settleImageToolWork();
    QVERIFY(!lastImageToolFeedback(container));
    // The folder also holds the two sources, so the filter counts only results: exactly one,
    // finished despite the closing.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("a_stitched*")}, QDir::Files).size(), 1);
}

void TestImageStitchPage::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    // One light row per language, plus a single dark row, since the colours don't depend on the
    // language.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true;
}

void TestImageStitchPage::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // The suffix keeps the dark row's pictures from overwriting the light ones of the same
    // language.
    const QString name = tag + (dark ? QStringLiteral("_dark") : QString());
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(tag));
    QWidget window;
    window.resize(1280, 850);
    // The page is made before the window is shown because a child added to a visible window stays
    // hidden until shown itself. No layout ties the two together, so the page is resized by hand
    // here and again when the window narrows.
    auto *page = new ImageStitchHorizontalPage(container, &window);
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&window, QStringLiteral("image_stitch_empty_%1.png").arg(name)));
    const bool english = tag == QLatin1String("en_US");
    if (english)
        QVERIFY2(!Screens::hasHan(Screens::visibleTexts(page).join(' ')),
                 qPrintable(Screens::visibleTexts(page).join(QStringLiteral(" | "))));

    QStringList paths;
    const QList<QSize> sizes{{400, 300}, {300, 400}, {500, 300}, {300, 300}, {640, 360}};
    const QList<QRgb> colours{qRgb(229, 115, 115), qRgb(100, 181, 246), qRgb(129, 199, 132), qRgb(255, 213, 79),
                              qRgb(186, 104, 200)};
    for (int i = 0; i < sizes.size(); ++i)
        paths << writeStitchPicture(dir, QStringLiteral("p%1.png").arg(i), sizes[i], colours[i]);
    waitForTask(page->addImageFiles(paths));
    page->settingsPanel()->directionTile(QStringLiteral("grid"))->click();
    // One picture is taken out so the shot shows an unselected tile among the numbered ones.
    page->toggleSelected(3);
    page->settingsPanel()->heightDropdown()->setCurrentIndex(3);
    // As in the comparison test, the signal a user's choice would send is emitted by hand, since
    // setting the index doesn't send it.
    Q_EMIT page->settingsPanel()->heightDropdown()->activated(3);
    settleImageToolWork();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&window, QStringLiteral("image_stitch_working_%1.png").arg(name)));
    if (english)
        QVERIFY2(!Screens::hasHan(Screens::visibleTexts(page).join(' ')),
                 qPrintable(Screens::visibleTexts(page).join(QStringLiteral(" | "))));

    StitchFullscreenPreviewDialog *dialog = page->showFullscreenPreview();
    QVERIFY(dialog);
    // The dialog loads its pictures in the background; shooting before that has settled would
    // catch it half filled.
    settleImageToolWork();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(dialog, QStringLiteral("image_stitch_dialog_%1.png").arg(name)));
    if (english)
        QVERIFY(!Screens::hasHan(Screens::visibleTexts(dialog).join(' ')));
    dialog->close();

    // The transparent look and a row, narrow.
    page->settingsPanel()->transparentBar()->click();
    page->settingsPanel()->directionTile(QStringLiteral("horizontal"))->click();
    window.resize(820, 850);
    page->resize(window.size());
    settleImageToolWork();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&window, QStringLiteral("image_stitch_narrow_%1.png").arg(name)));
    dialog = page->showFullscreenPreview();
    settleImageToolWork();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(dialog, QStringLiteral("image_stitch_dialog_clear_%1.png").arg(name)));
    dialog->close();
    // Reached only if all checks pass. After a failure the next row sets its own look, and
    // cleanupTestCase resets it at the end.
    Screens::applyLook(false);
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the class it refers to; without it the program wouldn't link.
APP_TEST(TestImageStitchPage)
#include "test_image_stitch_page.moc"
