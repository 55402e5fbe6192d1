/*
 * Tests the image overlay page from its pure rules up to complete runs that read and write real
 * PNG files. Static helpers for layer order, selection, layout and preview geometry are called
 * directly, while page tests build a provider container and a page, add generated pictures, and
 * wait for each task before checking state. Layers are stored bottom first, so index 0 is the base
 * image, whereas the list widget shows the top layer in row 0. Folder choices come from a fake
 * file picker whose answers must be set before the call that asks for them, and results are read
 * back from the feedback provider in the container.
 */
#include "core/async/background.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/raster/raster_encoder.h"
#include "core/state/providers.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_layer_list.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_preview.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_settings_panel.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>

namespace {

// Writes a plain opaque PNG and returns its path, or an empty string if the file cannot be opened.
// The name may contain subfolders, such as "f/sub/c.png", so the parent folder is created first.
// Writing to an existing name replaces the old content.
QString writeOverlayPicture(const QTemporaryDir &dir, const QString &name, QSize size, QRgb colour = qRgb(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(RasterEncoder::png(image, 1));
    return path;
}

// Builds visible, fully opaque 10 by 10 layers in the given order. The "/x/" paths point to no
// real picture, which is enough here because the reordering under test works on the list alone.
QList<OverlayImage> namedOverlays(const QStringList &names)
{
    QList<OverlayImage> layers;
    for (const QString &name : names)
        layers.append({QStringLiteral("/x/") + name, name, 10, 10, 1.0, true});
    return layers;
}

QStringList overlayNamesOf(const QList<OverlayImage> &layers)
{
    QStringList names;
    for (const OverlayImage &layer : layers)
        names << layer.name;
    return names;
}

} // namespace

// Page tests create their own container before the page, so the page is destroyed first and never
// outlives the providers it was given. The fake platform is the one member shared between tests.
class TestImageOverlayPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueOpensThePage();
    void moves_data();
    void moves();
    void removalKeepsTheSelectedLayer();
    void layoutRules();
    void previewScalesLayersWithTheBase();
    void listShowsTopFirst();
    void panelFollowsLayers();
    void folderScanAndFailure();
    void runWritesAndReports();
    void failedRuns();
    void closedPageStaysQuiet();
    void screenshots_data();
    void screenshots();
    void cleanupTestCase();

private:
    // Lives as long as the test object, so picker answers set by one test remain until they are
    // used or replaced. Tests that depend on the picker therefore assign the list afresh.
    FakePlatform m_platform;
};

void TestImageOverlayPage::initTestCase()
{
    Screens::applyLook(false);
}

void TestImageOverlayPage::cleanupTestCase()
{
    Screens::applyLook(false);
}

void TestImageOverlayPage::catalogueOpensThePage()
{
    ProviderContainer container(imageToolFallbackTexts());
    // The catalogue hands back a plain QWidget, so the cast below is what proves that the
    // "overlay" id leads to this page type.
    std::unique_ptr<QWidget> page(ImageToolsPage::createToolPage(container, QStringLiteral("overlay")));
    QVERIFY(qobject_cast<ImageOverlayPage *>(page.get()));
}

// The start and order columns are in storage order, bottom first, while from and to count display
// rows, top first. Selected is a storage index, with -1 for no selection.
void TestImageOverlayPage::moves_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("selectedAfter");
    const QStringList abcd{"A", "B", "C", "D"};
    // Display D, C, B, A: A from the bottom to the top becomes the top layer.
    QTest::newRow("base to top") << abcd << 0 << 3 << 0 << QStringList{"B", "C", "D", "A"} << 3;
    // Display order is C, B, A. Target 3 is one past the last row, so it names a gap between rows
    // rather than a final row: C leaves row 0 and ends at the bottom, giving B, A, C on screen and
    // C, A, B in storage.
    QTest::newRow("top to bottom") << QStringList{"A", "B", "C"} << -1 << 0 << 3 << QStringList{"C", "A", "B"} << -1;
    // Moving another layer across the selected one keeps the index.
    QTest::newRow("across selection") << abcd << 1 << 3 << 0 << QStringList{"B", "C", "D", "A"} << 1;
}

void TestImageOverlayPage::moves()
{
    QFETCH(QStringList, start);
    QFETCH(int, selected);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    QFETCH(int, selectedAfter);
    // Test data columns hold plain ints, so negative values are turned into an empty optional
    // here, both for the input and for the expected result.
    const auto pick = [](int i) { return i < 0 ? std::nullopt : std::optional<int>(i); };
    const OverlayLayerOrder next = OverlayLayerList::movedLayers(namedOverlays(start), pick(selected), from, to);
    QCOMPARE(overlayNamesOf(next.layers), order);
    QCOMPARE(next.selected, pick(selectedAfter));
}

// Arguments are the selected index, then the removed one. Removing a layer below the selection
// shifts it down by one (2 becomes 1), removing the selected layer clears it, and removing one
// above leaves it alone.
void TestImageOverlayPage::removalKeepsTheSelectedLayer()
{
    QCOMPARE(OverlayLayerList::selectionAfterRemoval(2, 0), std::optional<int>(1));
    QCOMPARE(OverlayLayerList::selectionAfterRemoval(2, 2), std::nullopt);
    QCOMPARE(OverlayLayerList::selectionAfterRemoval(1, 3), std::optional<int>(1));
}

void TestImageOverlayPage::layoutRules()
{
    QCOMPARE(ImageOverlayPage::listBesidePreview(1000), true);
    QCOMPARE(ImageOverlayPage::listBesidePreview(700), false);
    // Without a known height the list gets 224. For 300 the result is 135, which is 45 percent;
    // the same share of 100 would be 45, yet 64 is expected, so small heights are held at a
    // minimum.
    QCOMPARE(ImageOverlayPage::compactListHeight(std::nullopt), 224);
    QCOMPARE(ImageOverlayPage::compactListHeight(100), 64);
    QCOMPARE(ImageOverlayPage::compactListHeight(300), 135);
    QCOMPARE(OverlayPreview::overlayDirectionToAlignment(QStringLiteral("bottomRight")),
             Qt::AlignBottom | Qt::AlignRight);
    // An unknown position name falls back to the centre instead of failing.
    QCOMPARE(OverlayPreview::overlayDirectionToAlignment(QStringLiteral("nowhere")), Qt::Alignment(Qt::AlignCenter));
}

void TestImageOverlayPage::previewScalesLayersWithTheBase()
{
    // The 800 by 400 base must fit into 400 by 300, so the width decides and the scale is 0.5. The
    // base becomes 400 by 200 and the 100 by 100 layer becomes 50 by 50, since layers share the
    // base's scale instead of being fitted on their own.
    QList<OverlayImage> layers{{"/a", "a", 800, 400, 1.0, true}, {"/b", "b", 100, 100, 0.5, true}};
    const QList<OverlayPreviewItem> items = OverlayPreview::layout(layers, QStringLiteral("topLeft"), QSizeF(400, 300));
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].rect, QRectF(0, 0, 400, 200));
    QCOMPARE(items[1].rect, QRectF(0, 0, 50, 50));
    QCOMPARE(items[1].opacity, 0.5);
    // At the centre the layer lands at the file's offset, halved.
    const auto centred = OverlayPreview::layout(layers, QStringLiteral("center"), QSizeF(400, 300));
    // The scaled base is 200 high in a 300 high area, so it starts at y = 50. Inside it the layer
    // sits at (400 - 50) / 2 = 175 across and (200 - 50) / 2 = 75 down.
    QCOMPARE(centred[1].rect, QRectF(175, 50 + 75, 50, 50));

    QImage board(20, 20, QImage::Format_ARGB32);
    QPainter painter(&board);
    OverlayPreview::paintCheckerboard(painter, board.rect());
    // Drawing is finished before the pixels are read. The samples at 0 and 10 then show the two
    // greys alternating along a row and matching again on the diagonal.
    painter.end();
    QCOMPARE(board.pixel(0, 0), 0xFFBDBDBDu);
    QCOMPARE(board.pixel(10, 0), 0xFFF5F5F5u);
    QCOMPARE(board.pixel(10, 10), 0xFFBDBDBDu);
}

void TestImageOverlayPage::listShowsTopFirst()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    QStringList paths;
    for (const char *name : {"A.png", "B.png", "C.png", "D.png"})
        paths << writeOverlayPicture(dir, QString::fromLatin1(name), {20, 20});
    // Every path is passed twice, eight in all, and only four layers may result: a file that is
    // already a layer is not added again.
    waitForTask(page.addImageFiles(paths + paths));
    QCOMPARE(page.images().size(), 4);
    QListWidget *list = page.layerList()->list();
    QCOMPARE(list->count(), 4);
    // Row 0 of the QListWidget holds the last file added, because later layers lie on top.
    QCOMPARE(list->itemWidget(list->item(0))->objectName(), MCPDebugKeys::imageOverlayLayer(paths[3]));
    QCOMPARE(list->itemWidget(list->item(3))->objectName(), MCPDebugKeys::imageOverlayLayer(paths[0]));

    page.moveLayer(3, 0); // A to the top
    QCOMPARE(overlayNamesOf(page.images()), (QStringList{"B.png", "C.png", "D.png", "A.png"}));
    // Unlike the QListWidget rows above, the index given to itemWidget on the layer list follows
    // storage order: 0 is the base and 3 is the topmost layer.
    QCOMPARE(page.layerList()->itemWidget(0)->findChild<QLabel *>(MCPDebugKeys::overlayLayerLabel())->text(),
             QStringLiteral("底图"));
    QCOMPARE(page.layerList()->itemWidget(3)->findChild<QLabel *>(MCPDebugKeys::overlayLayerLabel())->text(),
             QStringLiteral("图层 3"));

    // Layers start visible, so one toggle each hides them all and the preview shows a message
    // instead. Making a single layer visible again is enough to clear it.
    for (int i = 0; i < 4; ++i)
        page.toggleVisible(i);
    QCOMPARE(page.preview()->message(), QStringLiteral("所有图层都已隐藏"));
    page.toggleVisible(2);
    QVERIFY(page.preview()->message().isEmpty());
    QVERIFY(page.images()[2].isVisible);

    page.selectLayer(2);
    // Selection is at 2, so removing the base moves it to 1 and it still names the same layer.
    // Removing index 1 then deletes the selected layer itself.
    page.removeLayer(0);
    QCOMPARE(page.selectedIndex(), std::optional<int>(1));
    page.removeLayer(1);
    QCOMPARE(page.selectedIndex(), std::nullopt);
}

void TestImageOverlayPage::panelFollowsLayers()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    // The page has to be shown, since isVisible() on the bottom bar is false for any child of a
    // hidden window.
    page.show();
    QCOMPARE(page.preview()->message(), QStringLiteral("添加图层后显示预览"));
    waitForTask(page.addImageFiles({writeOverlayPicture(dir, "a.png", {20, 20})}));
    QCOMPARE(page.views()->currentIndex(), 1);
    // One layer switches from the empty view to the editor, but the action bar waits for a second,
    // as an overlay needs a base and something on top.
    QVERIFY(!page.bottomBar()->isVisible());
    waitForTask(page.addImageFiles({writeOverlayPicture(dir, "b.png", {10, 10})}));
    QVERIFY(page.bottomBar()->isVisible());
    QCOMPARE(page.bottomBar()->primaryButton()->text(), QStringLiteral("开始叠加"));

    // The per-layer settings stay hidden with no selection and also when the base is selected;
    // only a layer above the base shows them.
    QVERIFY(!page.settingsPanel()->layerSection()->isVisibleTo(&page));
    page.selectLayer(0);
    QVERIFY(!page.settingsPanel()->layerSection()->isVisibleTo(&page));
    page.selectLayer(1);
    QVERIFY(page.settingsPanel()->layerSection()->isVisibleTo(&page));
    QSlider *slider = page.settingsPanel()->opacitySlider()->slider();
    const double value = 37.6;
    // The slider must be finer than whole percents: with a maximum of 100 this would land on 38
    // and miss 0.376 by 0.004, outside the tolerance.
    slider->setValue(int(std::lround(value / 100.0 * slider->maximum())));
    const double stored = page.images()[1].opacity;
    QVERIFY2(qAbs(stored - 0.376) < 0.001, qPrintable(QString::number(stored)));
    // The badge cuts the fraction off, so 37.6 reads as 37% and not 38%.
    QCOMPARE(page.settingsPanel()->opacitySlider()->badgeText(), QStringLiteral("37%"));

    // Clearing drops the layers and the selection and returns to the empty view, but the chosen
    // position is a page setting and survives.
    page.setPosition(QStringLiteral("bottomLeft"));
    page.clearLayers();
    QCOMPARE(page.views()->currentIndex(), 0);
    QCOMPARE(page.position(), QStringLiteral("bottomLeft"));
    QCOMPARE(page.selectedIndex(), std::nullopt);
}

void TestImageOverlayPage::folderScanAndFailure()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    writeOverlayPicture(dir, "f/a.png", {8, 8});
    writeOverlayPicture(dir, "f/B.png", {8, 8});
    writeOverlayPicture(dir, "f/sub/c.png", {8, 8});
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("f"))}};
    waitForTask(page.addImagesFromFolder());
    // The scan descends into subfolders, and names sort by case, so the capital B comes before the
    // small a.
    QCOMPARE(overlayNamesOf(page.images()), (QStringList{"B.png", "a.png", "c.png"}));

    // A folder that cannot be listed reports it; the layers stay.
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("gone"))}};
    waitForTask(page.addImagesFromFolder());
    QCOMPARE(container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);
    QCOMPARE(page.images().size(), 3);
}

void TestImageOverlayPage::runWritesAndReports()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    waitForTask(
        page.addImageFiles({writeOverlayPicture(dir, "a.png", {20, 20}), writeOverlayPicture(dir, "b.png", {4, 4})}));

    // No output folder has been chosen and the picker has no answer to give, so the run must end
    // without feedback and without writing anything.
    m_platform.filePicker->answers = {};
    waitForTask(page.doOverlay());
    QVERIFY(!container.read(appFeedbackProvider));
    QVERIFY(QDir(out).isEmpty());

    // Spaces around the suffix are dropped: " _v2 " yields overlay_v2.png.
    page.settingsPanel()->suffixField()->editor()->setText(QStringLiteral(" _v2 "));
    m_platform.filePicker->answers = {{out}};
    waitForTask(page.doOverlay());
    const auto done = container.read(appFeedbackProvider);
    QVERIFY(done);
    QCOMPARE(done->severity, AppFeedbackSeverity::success);
    QCOMPARE(done->title, std::optional<QString>(QStringLiteral("叠加完成！")));
    QCOMPARE(done->message, QStringLiteral("已保存到 ") + QDir(out).filePath(QStringLiteral("overlay_v2.png")));
    QVERIFY(!page.isProcessing());
}

void TestImageOverlayPage::failedRuns()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageOverlayPage page(container);
    const QString base = writeOverlayPicture(dir, "a.png", {20, 20});
    const QString top = writeOverlayPicture(dir, "b.png", {4, 4});
    waitForTask(page.addImageFiles({base, top}));
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("out"))}};
    // Choosing the output folder beforehand leaves the source files as the cause of the failures
    // below.
    waitForTask(page.selectOutputDir());

    // The file vanishes after it was added, so the error can only come from the run reading it
    // again.
    QFile::remove(top);
    waitForTask(page.doOverlay());
    QCOMPARE(container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);
    QVERIFY(container.read(appFeedbackProvider)->message.startsWith(QStringLiteral("叠加失败: ")));

    QFile file(base);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("broken");
    // Closing flushes the broken bytes to disk before the run reads them. The other picture is
    // then restored, so the base is the only bad file and the message must name it.
    file.close();
    writeOverlayPicture(dir, "b.png", {4, 4});
    waitForTask(page.doOverlay());
    QCOMPARE(container.read(appFeedbackProvider)->message,
             QStringLiteral("叠加失败: 无法读取“a.png”：文件已损坏或格式不受支持"));
    // Failed runs leave the layers in place, so the user can try again.
    QCOMPARE(page.images().size(), 2);
}

void TestImageOverlayPage::closedPageStaysQuiet()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    // Allocated on the heap so that it can be deleted while its run is still pending. The
    // container outlives it and can still be asked for feedback.
    auto *page = new ImageOverlayPage(container);
    waitForTask(page->addImageFiles(
        {writeOverlayPicture(dir, "a.png", {400, 400}), writeOverlayPicture(dir, "b.png", {40, 40})}));
    m_platform.filePicker->answers = {{dir.filePath(QStringLiteral("out"))}};
    waitForTask(page->selectOutputDir());
    auto run = page->doOverlay();
    delete page;
    // The task must finish without its page, and any remaining image work is settled before the
    // check, so that late feedback would be caught.
    waitForTask(std::move(run));
    settleImageToolWork();
    QVERIFY(!container.read(appFeedbackProvider));
}

void TestImageOverlayPage::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true;
}

void TestImageOverlayPage::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // The suffix keeps a dark picture from overwriting the light one of the same language.
    const QString name = tag + (dark ? QStringLiteral("_dark") : QString());
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(tag));
    QWidget window;
    window.resize(1280, 850);
    auto *page = new ImageOverlayPage(container, &window);
    // The window has no layout, so the page is sized to it by hand.
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&window, QStringLiteral("image_overlay_empty_%1.png").arg(name)));
    const bool english = tag == QLatin1String("en_US");
    // Chinese characters on the English page mean an untranslated text; the failure message lists
    // all visible texts to help find it.
    if (english)
        QVERIFY2(!Screens::hasHan(Screens::visibleTexts(page).join(' ')),
                 qPrintable(Screens::visibleTexts(page).join(QStringLiteral(" | "))));

    waitForTask(page->addImageFiles({writeOverlayPicture(dir, "landscape.png", {900, 600}, qRgb(100, 181, 246)),
                                     writeOverlayPicture(dir, "badge.png", {200, 200}, qRgb(229, 115, 115)),
                                     writeOverlayPicture(dir, "stamp.png", {120, 80}, qRgb(255, 213, 79))}));
    // Selected before the opacity is set, because setOpacityPercent takes no layer index.
    page->selectLayer(1);
    page->setOpacityPercent(60);
    page->setPosition(QStringLiteral("bottomRight"));
    // Background image work has to finish, and pending events be handled, before the shot is
    // taken.
    settleImageToolWork();
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&window, QStringLiteral("image_overlay_layers_%1.png").arg(name)));
    if (english)
        QVERIFY2(!Screens::hasHan(Screens::visibleTexts(page).join(' ')),
                 qPrintable(Screens::visibleTexts(page).join(QStringLiteral(" | "))));
    // A failed check above returns before this line, which is why cleanupTestCase restores the
    // light look as well.
    Screens::applyLook(false);
}

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
APP_TEST(TestImageOverlayPage)
#include "test_image_overlay_page.moc"
