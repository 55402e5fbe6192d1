/*
 * Drives the single and the batch convert page as a user would and checks the files written, the
 * entries' states, the notices and the look. A test builds a container and a page, queues answers
 * on the fake file picker, runs the page's task to its end with waitForTask and then reads the
 * page, the folder and the latest notice. An answer has to be queued before the pick that takes
 * it, and a batch needs entries and an output folder before it will run. The fake platform belongs
 * to the test object, so its records are read from their end or against an earlier count.
 */
#include "convert_screen_support.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/tools/file_drop_area.h"
#include "drop_events.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_convert_sections.h"
#include "features/convert/ui/pages/image_convert/pages/image_convert_page.h"
#include "features/convert/ui/widgets/convert_result_card.h"
#include "features/convert/ui/widgets/file_drop_zone.h"
#include "features/convert/ui/widgets/inputs/convert_settings_panel.h"
#include "features/convert/ui/widgets/inputs/format_selector.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The seed changes the picture's size, so different seeds give different files: 0 makes 48 × 32, 1
// makes 49 × 33.
QByteArray smallPng(int seed = 0)
{
    return Fixtures::png(Fixtures::photo(48 + seed, 32 + seed));
}

// Lists the plain, non-hidden files sorted by name, whoever wrote them. A folder that also holds
// the input therefore lists the input too, which singleFailureAndSuccess counts on.
QStringList convertedNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The words come in list order, so one comparison checks both the state of an entry and its
// position.
QStringList batchStatuses(const BatchImageConvertPage &page)
{
    QStringList texts;
    for (const BatchImageFile &file : page.files())
        texts << statusText(file.status);
    return texts;
}

// Whether the page shows the keyboard's ring just left of the grid's tile:
// inside the grid, where the first column's would be cut off.
bool batchRingsTile(QWidget *page, BatchImageFileGrid *grid, int row, const QColor &ring)
{
    // A cell carries half of the gap on each side of its tile. With a gap of 12, a cell 100 wide
    // starting at 0 holds a tile 88 wide starting at 6, and the strip searched for the ring is the
    // 6 pixels before it.
    const int half = BatchImageFileGrid::kTileGap / 2;
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(row, 0));
    // visualRect answers in the viewport's coordinates, while ringsLeftOf grabs the whole page, so
    // the corner is mapped to the page first.
    const QRect tile(grid->view()->viewport()->mapTo(page, cell.topLeft() + QPoint(half, half)),
                     cell.size() - QSize(2 * half, 2 * half));
    return ConvertScreens::ringsLeftOf(page, tile, half, ring);
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order declared here. A slot whose name
// ends in _data fills the table for the slot of the same name without that ending, which then runs
// once for each row.
class TestConvertPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void singleNames_data();
    void singleNames();
    void singleStartTwiceAndOpen();
    void singleFolderAndDrops();
    void singleFailureAndSuccess();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void pictureReadPastItsDamageConverts_data();
    void pictureReadPastItsDamageConverts();
    void singleKeepsUiThreadFree();
    void batchList();
    void batchScan();
    void batchAsksForTheFolderInView_data();
    void batchAsksForTheFolderInView();
    void batchCancelDuringSecond();
    void batchOutcomes_data();
    void batchOutcomes();
    void batchCreatesFolderAndFollowsSettings();
    void batchFolderGoneEndsTheRun();
    void batchManyEntriesStayLight();
    void batchGridFromTheKeyboard_data();
    void batchGridFromTheKeyboard();
    void batchGridKeepsTheCurrentTileInView();

private:
    // Drops the files on the batch page, picks the folder and runs it.
    void convertInBatch(BatchImageConvertPage &page, const QStringList &paths, const QString &folder);

    // One fake serves the whole object. A test queues the answers its own picks need, and a pick
    // with nothing queued counts as cancelled.
    FakePlatform m_platform;
};

void TestConvertPages::convertInBatch(BatchImageConvertPage &page, const QStringList &paths, const QString &folder)
{
    page.dropFiles(paths);
    // The answer goes in before the pick that consumes it, and the pick comes before the start,
    // since a start without an output folder only warns and converts nothing.
    m_platform.filePicker->answers.push_back({folder});
    waitForTask(page.pickOutputFolder());
    waitForTask(page.start());
}

void TestConvertPages::initTestCase()
{
    // Runs once, ahead of the tests, so the look is in place before the first page is built.
    Screens::applyLook();
}

// A row gives what the user typed, the target format and the file name expected on disk.
void TestConvertPages::singleNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("typed stem") << "result" << "JPG" << "result.jpg";
    // The typed extension gives way to the target's, so the name does not become result.png.jpg.
    QTest::newRow("other extension replaced") << "result.png" << "JPG" << "result.jpg";
    // The folder part of the typed text is dropped: the file lands beside the input as name.gif,
    // and no folder "sub" comes into it.
    QTest::newRow("last segment only") << "sub/name.gif" << "GIF" << "name.gif";
    // With nothing usable typed, the name falls back to the suggestion built from the input
    // holiday.jpeg: stem, "_converted", then the target's extension. Spaces alone count as
    // nothing, as the next row shows.
    QTest::newRow("emptied field") << "" << "BMP" << "holiday_converted.bmp";
    QTest::newRow("blank field") << "   " << "TIFF" << "holiday_converted.tiff";
    // clang-format on
}

// Follows the name field from the suggestion through a format change to the written file, with the
// user's text left in the field exactly as typed, so it is the start that has to turn it into a
// file name.
void TestConvertPages::singleNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString input = Fixtures::write(dir, QStringLiteral("holiday.jpeg"), Fixtures::jpeg(Fixtures::photo(64, 48)));
    ProviderContainer container;
    ImageConvertPage page(container);
    // The file comes through the picker rather than a drop, so that the extensions the page asked
    // for can be checked as well.
    m_platform.filePicker->answers.push_back({input});
    waitForTask(page.pickFile());
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions,
             (QStringList{"png", "jpg", "jpeg", "bmp", "tiff", "tif", "gif"}));
    // The first suggestion ends in .png although the input is a JPEG: it follows the page's
    // initial target, not the source.
    QCOMPARE(page.nameField()->text(), QStringLiteral("holiday_converted.png"));
    page.changeTargetFormat(QStringLiteral("JPG"));
    QCOMPARE(page.nameField()->text(), QStringLiteral("holiday_converted.jpg"));
    // Set before the format change and again after it, because changing the target may rewrite the
    // field, as the step from .png to .jpg above shows. Without the second call the start could be
    // given an already corrected name and the rows would prove less.
    page.nameField()->setText(typed);
    page.changeTargetFormat(target);
    page.nameField()->setText(typed); // the field as the user left it
    waitForTask(page.start());
    QVERIFY(page.lastResult()->success);
    // No output folder was picked, so the file is expected in the input's own folder.
    QCOMPARE(*page.lastResult()->outputPath, dir.filePath(written));
    QVERIFY(QFileInfo::exists(dir.filePath(written)));
    // Starting does not rewrite the field.
    QCOMPARE(page.nameField()->text(), typed);
}

// Converts the same picture twice under the same name, once through start() and once through the
// button, then uses the result card to open what the second run wrote.
void TestConvertPages::singleStartTwiceAndOpen()
{
    QTemporaryDir dir;
    const QString input =
        Fixtures::write(dir, QStringLiteral("a.tif"), Fixtures::viaQt(Fixtures::photo(40, 30), "tiff"));
    ProviderContainer container;
    ImageConvertPage page(container);
    page.resize(1280, 860);
    page.show();
    page.dropFile(input);
    QCOMPARE(page.nameField()->text(), QStringLiteral("a_converted.png"));
    // Clicking the chips takes the user's way to a format change. The second click returns to PNG,
    // so both runs below ask for a_converted.png.
    page.settingsPanel()->formatSelector()->chip(QStringLiteral("TIFF"))->click();
    QCOMPARE(page.nameField()->text(), QStringLiteral("a_converted.tiff"));
    page.settingsPanel()->formatSelector()->chip(QStringLiteral("PNG"))->click();
    // This run takes the name a_converted.png. The click below finds it in use and has to write
    // a_converted_1.png, leaving the first file in place.
    waitForTask(page.start());
    QPushButton *start = page.findChild<QPushButton *>(MCPDebugKeys::convertLiteStartImageConvert());
    start->click();
    // The button stays off while the conversion runs.
    QVERIFY(!start->isEnabled());
    // A click returns at once and gives no task to wait for, so the button coming back on is the
    // sign that the run has ended. Reading the result earlier could still show the first run.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QCOMPARE(*page.lastResult()->outputPath, dir.filePath("a_converted_1.png"));
    QVERIFY(QFileInfo::exists(dir.filePath("a_converted.png")));
    auto *card = page.findChild<ConvertResultCard *>(MCPDebugKeys::convertLiteImageResultCard());
    QVERIFY(card);
    QTRY_VERIFY(card->isVisible());
    // Both buttons hand over the path of the written file. The folder button reveals that file
    // instead of opening its folder, so the two checks below expect the same path.
    card->openFileButton()->click();
    card->openFolderButton()->click();
    QTRY_COMPARE(m_platform.opener->openedFiles.last(), dir.filePath("a_converted_1.png"));
    QTRY_COMPARE(m_platform.opener->revealedPaths.last(), dir.filePath("a_converted_1.png"));
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("图片转换完成"));
    QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::convertResultMessage())->text(), QStringLiteral("转换成功"));
    QVERIFY(card->sizePanel());
    // Scrolled down so the result card shows.
    QScrollArea *scroll = page.findChild<QScrollArea *>(MCPDebugKeys::convertMainScroll());
    // The scroll range is 0 until the layout with the card has run. Reading maximum() before that
    // would leave the page at the top and the card out of the picture.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The pictures are saved for people to look at; nothing is compared with them.
    page.grab().save(Screens::screenshotPath(QStringLiteral("convert_single_result.png")));
    page.resize(720, 900);
    page.grab().save(Screens::screenshotPath(QStringLiteral("convert_single_result_narrow.png")));
}

// Follows the output folder through picks, an explicit choice, a cancel and a clear, then checks
// what the drop area and the page accept. The two pictures sit in different folders, so the folder
// shown tells which of them set it.
void TestConvertPages::singleFolderAndDrops()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("one"));
    QDir(dir.path()).mkpath(QStringLiteral("two"));
    const QString first = Fixtures::write(dir, QStringLiteral("one/a.png"), smallPng());
    const QString second = Fixtures::write(dir, QStringLiteral("two/b.png"), smallPng(1));
    QTemporaryDir chosen;
    ProviderContainer container;
    ImageConvertPage page(container);
    page.resize(1280, 860);
    page.show();
    m_platform.filePicker->answers.push_back({first});
    waitForTask(page.pickFile());
    // With no folder chosen yet, the first picked file brings its own folder along.
    QCOMPARE(page.outputFolder(), QFileInfo(first).absolutePath());
    QCOMPARE(page.dropZone()->file(), std::optional<QString>(first));
    // The folder of the first file stays for later picks.
    m_platform.filePicker->answers.push_back({second});
    waitForTask(page.pickFile());
    QCOMPARE(page.outputFolder(), QFileInfo(first).absolutePath());
    m_platform.filePicker->answers.push_back({chosen.path()});
    waitForTask(page.pickOutputFolder());
    QCOMPARE(page.outputFolder(), chosen.path());
    // A cancelled pick changes nothing.
    waitForTask(page.pickFile());
    // No answer was queued for the pick just above, which the fake treats as a cancel, so the
    // earlier selection has to stand.
    QCOMPARE(page.selectedPath(), std::optional<QString>(second));
    // Clearing also forgets the folder chosen by hand. The next pick therefore behaves like a
    // first one and takes the folder of the second file rather than the chosen one.
    page.dropZone()->clearButton()->click();
    QVERIFY(!page.selectedPath());
    QVERIFY(page.nameField()->text().isEmpty());
    m_platform.filePicker->answers.push_back({second});
    waitForTask(page.pickFile());
    QCOMPARE(page.outputFolder(), QFileInfo(second).absolutePath());

    // The drop area lets ".png" through (its extension check), the policy does not.
    dropPaths(page.dropZone()->dropArea(), {dir.filePath(".png")});
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("当前版本不支持该图片格式"));
    QCOMPARE(page.selectedPath(), std::optional<QString>(second));
    // Neither ".png" nor "notes.txt" was written to disk; both are turned away by name. The
    // wording differs because the extension check names the extension, while the message above
    // comes from the policy behind it.
    dropPaths(page.dropZone()->dropArea(), {dir.filePath("notes.txt")});
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("不支持的文件格式：.txt"));
    // The single page holds one file, so from a drop of two it takes the first.
    dropPaths(page.dropZone()->dropArea(), {first, second});
    QCOMPARE(page.selectedPath(), std::optional<QString>(first));
}

void TestConvertPages::unreadablePictureIsNamed_data()
{
    // The rows carry the language, the file name and the bytes that the test fetches.
    Fixtures::addUnreadablePictureRows();
}

// The converter's Chinese words reach the user as a sentence in the window's
// language that names the picture, on the card and in the notice.
void TestConvertPages::unreadablePictureIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, name, bytes);
    // The language is set in the container, and both the single and the batch page below use that
    // container, so one expected sentence serves for both.
    ProviderContainer container(Screens::languageOverrides(language));
    ImageConvertPage page(container);
    page.dropFile(path);
    // A picture that cannot be read ends the task normally with a failed result. It does not
    // throw, so the checks below are reached.
    waitForTask(page.start());
    QVERIFY(page.isResultShown());
    const QString sentence = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable_file"), {},
                                      {{QStringLiteral("file"), name}});
    // The expected text comes from the same translations as the page's, so a missing sentence
    // could match itself. These two checks rule that out: the text must contain the file name and
    // must have Chinese characters in every language of the rows except en_US.
    QVERIFY(sentence.contains(name));
    QCOMPARE(Screens::hasHan(sentence), language != QLatin1String("en_US"));
    auto *card = page.findChild<ConvertResultCard *>(MCPDebugKeys::convertLiteImageResultCard());
    QVERIFY(card);
    QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::convertResultMessage())->text(), sentence);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, sentence);

    // The batch says it on the failed entry.
    QTemporaryDir out;
    BatchImageConvertPage batch(container);
    // The batch page has no card for one entry, so the sentence is looked for in the entry's
    // tooltip.
    convertInBatch(batch, {path}, out.path());
    QCOMPARE(batch.model()->count(BatchImageStatus::failed), 1);
    QCOMPARE(batch.model()->data(batch.model()->index(0), Qt::ToolTipRole).toString(), sentence);
}

void TestConvertPages::pictureReadPastItsDamageConverts_data()
{
    Fixtures::addReadPastDamageRows();
}

// A JPEG libjpeg reads past its damage converts, alone and in a batch, to the
// file its clean twin gives.
void TestConvertPages::pictureReadPastItsDamageConverts()
{
    const Fixtures::ReadPastDamageRow row = Fixtures::readPastDamageRow();
    ProviderContainer container(Screens::languageOverrides(row.language));
    // Converts the bytes once on the single page and once in a batch and returns what was written,
    // the single page's file first. A run that fails adds nothing, so a list shorter than two
    // tells of the failure. The folders are temporary and vanish on return, which is why contents
    // are handed back and not paths.
    const auto converted = [&](const QByteArray &input) {
        QTemporaryDir dir;
        const QString path = Fixtures::write(dir, row.name, input);
        ImageConvertPage page(container);
        page.dropFile(path);
        waitForTask(page.start());
        QList<QByteArray> written;
        // The result and its path are tested before use, so a failed conversion shows up as a
        // missing element in the comparison instead of stopping the test program.
        if (page.lastResult() && page.lastResult()->success && page.lastResult()->outputPath)
            written << Fixtures::read(*page.lastResult()->outputPath);
        QTemporaryDir out;
        BatchImageConvertPage batch(container);
        convertInBatch(batch, {path}, out.path());
        if (batch.model()->count(BatchImageStatus::failed) == 0)
            for (const QString &file : Fixtures::files(out))
                written << Fixtures::read(out.filePath(file));
        return written;
    };
    const QList<QByteArray> written = converted(row.bytes);
    QCOMPARE(written.size(), 2);
    // Two empty files would also equal each other, so empty contents are ruled out before the
    // comparison with the clean twin.
    QVERIFY(!written.contains(QByteArray()));
    QCOMPARE(written, converted(row.clean));
}

// Runs a failing file and then a good one on the same page, to show that nothing of the failure
// remains once another file is chosen.
void TestConvertPages::singleFailureAndSuccess()
{
    QTemporaryDir dir;
    // The name ends in .png, so the file gets past the checks by extension and the failure has to
    // come from reading its contents.
    const QString text = Fixtures::write(dir, QStringLiteral("x.png"), QByteArray("plain words, not a picture"));
    ProviderContainer container;
    ImageConvertPage page(container);
    page.resize(1280, 860);
    page.show();
    page.dropFile(text);
    waitForTask(page.start());
    QVERIFY(page.isResultShown());
    QVERIFY(!page.lastResult()->success);
    auto *card = page.findChild<ConvertResultCard *>(MCPDebugKeys::convertLiteImageResultCard());
    QVERIFY(card);
    QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::convertResultMessage())->text(),
             QStringLiteral("无法读取“x.png”：文件已损坏或格式不受支持"));
    // A failed card has only its message: no file was written, so there are no sizes to show and
    // nothing to open.
    QVERIFY(!card->sizePanel());
    QVERIFY(!card->openFileButton());
    QVERIFY(!card->openFolderButton());
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message,
             QStringLiteral("无法读取“x.png”：文件已损坏或格式不受支持"));
    // Input and output share this folder, so the input alone in the list means the failed run left
    // no listed file behind.
    QCOMPARE(convertedNamesIn(dir.path()), QStringList{"x.png"});
    // Picking another file hides and forgets the result.
    const QString good =
        Fixtures::write(dir, QStringLiteral("good.bmp"), Fixtures::viaQt(Fixtures::photo(30, 20), "bmp"));
    // Dropping the file is enough to remove the old result, before any new start. The card is gone
    // from the page's children, not merely hidden.
    page.dropFile(good);
    QVERIFY(!page.isResultShown());
    QVERIFY(!page.lastResult());
    QVERIFY(!page.findChild<ConvertResultCard *>());
    page.changeTargetFormat(QStringLiteral("GIF"));
    waitForTask(page.start());
    QVERIFY(page.lastResult()->success);
    QCOMPARE(page.lastResult()->outputPath, std::optional<QString>(dir.filePath("good_converted.gif")));
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("图片转换完成"));
}

// Converts a picture large enough for the work to outlast several timer periods and watches from a
// timer whether the page's event loop keeps turning meanwhile.
void TestConvertPages::singleKeepsUiThreadFree()
{
    QTemporaryDir dir;
    // 6000 × 4000: 24 megapixels.
    const QString big =
        Fixtures::write(dir, QStringLiteral("big.jpg"), Fixtures::jpeg(Fixtures::photo(6000, 4000), 92));
    ProviderContainer container;
    ImageConvertPage page(container);
    page.dropFile(big);
    page.resize(1280, 860);
    page.show();
    int ticks = 0;
    QStringList busyLooks;
    QTimer timer;
    timer.setInterval(10);
    // The timer fires only when the UI thread returns to its event loop. Ticks outside a
    // conversion are skipped, so the count measures just the time the page is busy.
    connect(&timer, &QTimer::timeout, &page, [&] {
        if (!page.isConverting())
            return;
        ++ticks;
        // While it runs: the start button, folder button and name field are locked, the busy panel shows.
        auto *start = page.findChild<QPushButton *>(MCPDebugKeys::convertLiteStartImageConvert());
        // The flags are written as 0 or 1 in this order: start enabled, folder button enabled,
        // name field read-only, busy panel visible. A locked page therefore reads "0 0 1 1" after
        // the button's text.
        busyLooks << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(start->text())
                         .arg(start->isEnabled())
                         .arg(page.findChild<QPushButton *>(MCPDebugKeys::convertLitePickImageOutputDir())->isEnabled())
                         .arg(page.nameField()->isReadOnly())
                         .arg(page.findChild<QWidget *>(MCPDebugKeys::convertProgressIndicator())->isVisible());
    });
    timer.start();
    waitForTask(page.start());
    timer.stop();
    QVERIFY(page.lastResult()->success);
    // A conversion done on the UI thread would hold the timer back and leave almost no ticks.
    // Three of them, 10 ms apart at the least, show that the loop ran during the work; on failure
    // the message gives the count.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    // The first sample is the one checked, so the page has to be locked from the earliest tick,
    // not at some later point of the run.
    QCOMPARE(busyLooks.first(), QStringLiteral("转换中... 0 0 1 1"));
    QCOMPARE(page.findChild<QPushButton *>(MCPDebugKeys::convertLiteStartImageConvert())->text(),
             QStringLiteral("开始转换"));
    QVERIFY(!page.findChild<QWidget *>(MCPDebugKeys::convertProgressIndicator())->isVisible());
}

// Takes the batch list through picks, drops, a start without a folder, a full run and a clear. Two
// of the pictures share the stem "x" in different folders, so their outputs compete for one name.
void TestConvertPages::batchList()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    const QString one = Fixtures::write(dir, QStringLiteral("a/x.png"), smallPng());
    const QString two = Fixtures::write(dir, QStringLiteral("b/x.jpg"), Fixtures::jpeg(Fixtures::photo(40, 30)));
    const QString three =
        Fixtures::write(dir, QStringLiteral("c.gif"), Fixtures::viaQt(Fixtures::photo(20, 20), "gif"));
    QTemporaryDir out;
    ProviderContainer container;
    BatchImageConvertPage page(container);
    // Lives as long as the page and checks the model's signals and indexes at its changes,
    // reporting a breach as a failure of this test.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    page.resize(1280, 860);
    page.show();
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchStartConvert())->isEnabled());
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::batchImageListHint())->text(),
             QStringLiteral("拖拽图片文件到这里"));

    // Picked twice in one answer: listed once.
    m_platform.filePicker->answers.push_back({one, two, one});
    waitForTask(page.pickFiles());
    QCOMPARE(page.files().size(), 2);
    QCOMPARE(page.files().at(0).name, QStringLiteral("x.png"));
    QCOMPARE(toString(page.files().at(0).status), toString(BatchImageStatus::idle));
    QCOMPARE(toString(page.files().at(0).status), QStringLiteral("BatchImageStatus.idle"));
    // A drop appends what is new and skips what is not a picture.
    dropPaths(page.listArea(), {two, three, dir.filePath("notes.txt"), dir.filePath("a")});
    // The list held two entries. The drop repeats one, adds c.gif, and brings a text file and a
    // folder, neither of which is taken, so the count goes from 2 to 3.
    QCOMPARE(page.files().size(), 3);
    // Picking replaces the list.
    m_platform.filePicker->answers.push_back({three});
    waitForTask(page.pickFiles());
    QCOMPARE(page.files().size(), 1);
    m_platform.filePicker->answers.push_back({one, two});
    waitForTask(page.pickFiles());

    // No output folder: only a warning.
    waitForTask(page.start());
    // The start returns without running: entries alone are not enough.
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("请先选择输出目录"));
    QVERIFY(!page.isResultShown());
    QVERIFY(convertedNamesIn(out.path()).isEmpty());

    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.pickOutputFolder());
    QCOMPARE(page.findChild<BatchImageHeaderCard *>()->outputText(), QStringLiteral("输出：") + out.path());
    QCOMPARE(page.findChild<BatchImageHeaderCard *>()->countText(), QStringLiteral("已选择 2 个文件"));
    waitForTask(page.start());
    // Both entries ask for x_converted.png. The second gets the suffix _1 instead of overwriting
    // the first.
    QCOMPARE(convertedNamesIn(out.path()), (QStringList{"x_converted.png", "x_converted_1.png"}));
    QCOMPARE(batchStatuses(page), (QStringList{"已完成", "已完成"}));
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("批量转换完成，共处理 2 个文件"));
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::batchImageSummary())->text(), QStringLiteral("完成：2，失败：0"));
    // Converted entries show their open button; it opens the written file.
    BatchImageFileGrid *grid = page.grid();
    // The open button is painted by the grid and is not a widget, so it is found by its rectangle,
    // which is empty until there is something to open and the entry has been laid out.
    QTRY_VERIFY(!grid->openButtonRect(1).isEmpty());
    // The tap goes to the viewport, in whose coordinates the rectangle is used. Entry 1 wrote
    // x_converted_1.png, so the path opened also shows that the button belongs to its own row.
    Screens::tap(grid->view()->viewport(), grid->openButtonRect(1).center());
    QTRY_COMPARE(m_platform.opener->openedFiles.last(), QDir(out.path()).filePath("x_converted_1.png"));
    page.grab().save(Screens::screenshotPath(QStringLiteral("convert_batch_after_run.png")));

    // Clear forgets the output folder too.
    page.findChild<QPushButton *>(MCPDebugKeys::batchImageClear())->click();
    QVERIFY(page.files().isEmpty());
    QVERIFY(!page.outputFolder());
    QVERIFY(!page.isResultShown());
    page.dropFiles({one});
    waitForTask(page.start());
    // The latest notice before this was the finished run's, so seeing the request for a folder
    // again proves that the clear dropped the old choice.
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("请先选择输出目录"));
}

void TestConvertPages::batchAsksForTheFolderInView_data()
{
    // The request is checked in both languages because the length of the text decides how much
    // room the notice needs.
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// Start from the keyboard with no output folder: the notice that asks for one
// shows in the window, whole, clear of the start button and the folder
// button, and stays long enough to be read.
void TestConvertPages::batchAsksForTheFolderInView()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString one = Fixtures::write(dir, QStringLiteral("x.png"), smallPng());
    ProviderContainer container(Screens::languageOverrides(language));
    auto *page = new BatchImageConvertPage(container);
    FeedbackFrame frame(container, page, QSize(1280, 800));
    frame.listener->setContentLeftInset(256);
    frame.window.activateWindow();
    // Focus and key presses reach the button only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&frame.window));
    page->dropFiles({one});
    auto *start = page->findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchStartConvert());
    // One entry is enough to switch the button on. The missing folder is reported by the start
    // itself, which is what makes this path reachable.
    QVERIFY(start && start->isEnabled());
    start->setFocus(Qt::TabFocusReason);
    // The key press starts the page's task without handing it back, so the test waits for the
    // notice bar and not for a task.
    QTest::keyClick(start, Qt::Key_Space);
    QTRY_VERIFY(frame.barShown());
    // Gives posted layout and paint events a few turns, so the bar's place is measured once they
    // are done.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString asked = i18n::tr(&container, QStringLiteral("feedback.select_output_first"), QString());
    QVERIFY(Screens::visibleTexts(frame.bar()).join(QLatin1Char(' ')).contains(asked));
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    QVERIFY(frame.barClearOf(start));
    QVERIFY(frame.barClearOf(page->findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchPickOutputDir())));
    // Nothing of the page is drawn over it.
    const QPoint centre = frame.bar()->mapTo(&frame.window, frame.bar()->rect().center());
    // childAt returns the topmost child at that point. It has to be the bar or something inside
    // it; a page widget here would mean the bar is covered, and the failure prints that widget's
    // class.
    QWidget *top = frame.window.childAt(centre);
    QVERIFY2(top && (top == frame.bar() || frame.bar()->isAncestorOf(top)), top ? top->metaObject()->className() : "");
    // A bar without a set duration fails here as well; the optional is checked before it is read.
    QVERIFY(frame.bar()->displayDuration() && *frame.bar()->displayDuration() >= std::chrono::seconds(3));
    // The entry is still idle, so the start ended at the warning and did not touch the list.
    QCOMPARE(batchStatuses(*page), (QStringList{statusText(BatchImageStatus::idle)}));
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("convert_batch_no_folder_%1.png").arg(language)));
}

// Scans a tree that mixes pictures, a text file, a subfolder and links, then a folder without
// pictures, and last a folder that holds an unreadable one.
void TestConvertPages::batchScan()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("scan"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    // The upper-case extension counts as a picture too, and the scan goes down into "sub", so
    // a.PNG, b.tif and d.jpeg are expected.
    Fixtures::write(dir, QStringLiteral("scan/a.PNG"), smallPng());
    Fixtures::write(dir, QStringLiteral("scan/b.tif"), Fixtures::viaQt(Fixtures::photo(20, 20), "tiff"));
    Fixtures::write(dir, QStringLiteral("scan/c.txt"), QByteArray("text"));
    Fixtures::write(dir, QStringLiteral("scan/sub/d.jpeg"), Fixtures::jpeg(Fixtures::photo(20, 20)));
    // This picture lies outside the scanned root and can be reached only through the links made
    // below. If they were followed, e.png or f.png would turn up among the names.
    Fixtures::write(dir, QStringLiteral("elsewhere/e.png"), smallPng());
    // Neither a linked folder nor a linked file is taken.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), root + QStringLiteral("/linked")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/e.png")), root + QStringLiteral("/f.png")));
    ProviderContainer container;
    BatchImageConvertPage page(container);
    m_platform.filePicker->answers.push_back({root});
    waitForTask(page.scanFolder());
    QStringList names;
    for (const BatchImageFile &file : page.files())
        names << file.name;
    // Sorted here, so the check does not depend on the order in which the scan meets the files.
    names.sort();
    QCOMPARE(names, (QStringList{"a.PNG", "b.tif", "d.jpeg"}));
    // A second scan appends nothing new.
    m_platform.filePicker->answers.push_back({root});
    waitForTask(page.scanFolder());
    QCOMPARE(page.files().size(), 3);

    QTemporaryDir empty;
    Fixtures::write(empty, QStringLiteral("readme.md"), QByteArray("#"));
    m_platform.filePicker->answers.push_back({empty.path()});
    waitForTask(page.scanFolder());
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("文件夹中没有找到支持的图片文件"));

    // A folder that cannot be listed ends the scan with an error for the uncaught-error handler.
    if (::geteuid() != 0) {
        // The superuser can list a folder whatever its permission bits say, so this part runs only
        // for other users.
        const QString locked = empty.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        // A good picture lies beside the locked folder. The list still has its three earlier
        // entries at the end, so a scan that fails adds nothing, not even what it could read.
        Fixtures::write(empty, QStringLiteral("ok.png"), smallPng());
        ::chmod(QFile::encodeName(locked).constData(), 0);
        std::exception_ptr caught;
        // The scan is started by a click, so nobody waits for its task and the exception goes to
        // the sink. The old sink is kept and put back, because this one writes to a local variable
        // that does not outlive the block.
        const UncaughtAsyncErrorSink previous =
            setUncaughtAsyncErrorSink([&caught](std::exception_ptr e) { caught = e; });
        m_platform.filePicker->answers.push_back({empty.path()});
        page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchPickFolder())->click();
        QTRY_VERIFY(caught);
        setUncaughtAsyncErrorSink(previous);
        ::chmod(QFile::encodeName(locked).constData(), 0700);
        QCOMPARE(page.files().size(), 3);
    }
}

// Uses fileStarted to act at known points of the run: a drop while the first file is being handled
// and a cancel while the second is.
void TestConvertPages::batchCancelDuringSecond()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << Fixtures::write(dir, QStringLiteral("p%1.png").arg(i), smallPng(i));
    ProviderContainer container;
    BatchImageConvertPage page(container);
    page.resize(1280, 860);
    page.show();
    page.dropFiles(paths);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.pickOutputFolder());
    const QString late = Fixtures::write(dir, QStringLiteral("late.png"), smallPng(9));
    // The connection is kept so that it can be removed before the second run, which would
    // otherwise be cancelled at row 1 as well.
    QMetaObject::Connection during = connect(&page, &BatchImageConvertPage::fileStarted, &page, [&page, late](int row) {
        if (row == 0) {
            // Arrives during the run: listed when it ends.
            dropPaths(page.listArea(), {late});
            // The list stays fixed while the run walks it by row. The dropped file is held back
            // and becomes the sixth entry afterwards.
            QCOMPARE(page.files().size(), 5);
        }
        if (row == 1) {
            QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchStartConvert())->isEnabled());
            QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchPickFiles())->isEnabled());
            // Cancelling does not break off the current file: the button turns to its waiting
            // text, the second file is finished, and the run ends before the third.
            page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchCancelConvert())->click();
            QCOMPARE(page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchCancelConvert())->text(),
                     QStringLiteral("取消中..."));
        }
    });
    waitForTask(page.start());
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchStartConvert())->isEnabled());
    // Six entries: rows 0 and 1 were converted, rows 2 to 4 were not reached, and the last is the
    // late arrival, which waits for the next start.
    QCOMPARE(batchStatuses(page), (QStringList{"已完成", "已完成", "等待转换", "等待转换", "等待转换", "等待转换"}));
    QCOMPARE(page.files().last().path, late);
    QCOMPARE(ConvertScreens::lastFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("已取消批量转换，完成 2 个文件"));
    QCOMPARE(convertedNamesIn(out.path()).size(), 2);
    // The next start converts every entry again.
    disconnect(during);
    waitForTask(page.start());
    // The count is 6 and not 4 plus an unknown rest: the two entries finished before the cancel go
    // back into the run with the others.
    QCOMPARE(page.model()->count(BatchImageStatus::completed), 6);
}

void TestConvertPages::batchOutcomes_data()
{
    // How many of the five files, counted from the front, hold text instead of a picture.
    QTest::addColumn<int>("undecodable");
    // The severity travels as an int, so the table needs no registered type for the enum.
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("summary");
    // clang-format off
    QTest::newRow("two of five fail") << 2 << int(AppFeedbackSeverity::warning)
                                      << "批量转换完成：成功 3 个，失败 2 个" << "完成：3，失败：2";
    QTest::newRow("all five fail") << 5 << int(AppFeedbackSeverity::error) << "批量转换失败，请检查文件格式"
                                   << "完成：0，失败：5";
    // clang-format on
}

// Runs five files of which the first few cannot be decoded and checks how the mix shows in the
// notice, the summary, the entries and the folder.
void TestConvertPages::batchOutcomes()
{
    QFETCH(int, undecodable);
    QFETCH(int, severity);
    QFETCH(QString, message);
    QFETCH(QString, summary);
    QTemporaryDir dir;
    QTemporaryDir out;
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        // All five are named .jpg, yet the good ones contain PNG data. They still convert, so the
        // contents decide how a file is read, not its extension.
        const QByteArray bytes = i < undecodable ? QByteArray("not a picture") : smallPng(i);
        paths << Fixtures::write(dir, QStringLiteral("f%1.jpg").arg(i), bytes);
    }
    ProviderContainer container;
    BatchImageConvertPage page(container);
    page.dropFiles(paths);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.pickOutputFolder());
    waitForTask(page.start());
    QCOMPARE(int(ConvertScreens::lastFeedback(container)->severity), severity);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, message);
    QCOMPARE(page.summaryText(), summary);
    // The bad files come first in the list, so their rows are 0 up to undecodable. They must not
    // offer a path, since nothing was written for them.
    for (int i = 0; i < undecodable; ++i) {
        QCOMPARE(toString(page.files().at(i).status), toString(BatchImageStatus::failed));
        QVERIFY(!page.files().at(i).outputPath);
    }
    // A failed file leaves nothing in the folder: 5 − 2 = 3 outputs in the first row, 5 − 5 = 0 in
    // the second.
    QCOMPARE(convertedNamesIn(out.path()).size(), 5 - undecodable);
}

// Two runs on one page: the first has to create its output folder and meets a format change on the
// way, the second is given a folder that cannot be created.
void TestConvertPages::batchCreatesFolderAndFollowsSettings()
{
    QTemporaryDir dir;
    const QString first = Fixtures::write(dir, QStringLiteral("one.png"), smallPng());
    const QString second = Fixtures::write(dir, QStringLiteral("two.png"), smallPng(1));
    // None of these three levels exists yet. Choosing the path is allowed, and the run creates the
    // levels.
    const QString nested = dir.filePath(QStringLiteral("out/deeper/still"));
    ProviderContainer container;
    BatchImageConvertPage page(container);
    page.dropFiles({first, second});
    m_platform.filePicker->answers.push_back({nested});
    waitForTask(page.pickOutputFolder());
    // Row 0 has its target settled by the time this signal arrives, so the click affects row 1
    // onwards. The handler stays connected, but the second run below ends before a file starts.
    connect(&page, &BatchImageConvertPage::fileStarted, &page, [&page](int row) {
        if (row == 0)
            page.settingsPanel()->formatSelector()->chip(QStringLiteral("JPG"))->click();
    });
    waitForTask(page.start());
    QVERIFY(QFileInfo(nested).isDir());
    // The first file ran as PNG; the target change applied from the second on,
    // whose name the service gave the extension of what it wrote.
    QCOMPARE(convertedNamesIn(nested), (QStringList{"one_converted.png", "two_converted.jpg"}));
    // Decodes the file to prove that it really holds JPEG data and not PNG data under a new
    // extension.
    QCOMPARE(RasterDecoder::decode(Fixtures::read(QDir(nested).filePath("two_converted.jpg")))->format,
             QByteArray("jpeg"));
    QCOMPARE(page.target(), QStringLiteral("JPG"));

    // An output folder that cannot be created ends the run before the first file.
    const QString blocker = Fixtures::write(dir, QStringLiteral("blocker"), QByteArray("file"));
    m_platform.filePicker->answers.push_back({blocker + QStringLiteral("/inside")});
    waitForTask(page.pickOutputFolder());
    const std::optional<AppFeedbackEvent> before = ConvertScreens::lastFeedback(container);
    bool failed = false;
    // Unlike an unreadable picture, a folder that cannot be created makes the task throw.
    // waitForTask passes the exception on, and the test catches it here.
    try {
        waitForTask(page.start());
    } catch (...) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY(!page.isConverting());
    // Both entries were completed by the first run. Reading as waiting now, they do not keep a
    // state that belongs to the earlier folder.
    QCOMPARE(batchStatuses(page), (QStringList{"等待转换", "等待转换"}));
    // An unchanged id means that no notice was shown: the exception is the only report of this
    // failure.
    QCOMPARE(ConvertScreens::lastFeedback(container)->id, before->id);
}

// The output folder is moved away between the first and the second file: the
// run stops there and says so, offers no result that went with the folder,
// and neither makes the folder again nor writes into the moved one.
void TestConvertPages::batchFolderGoneEndsTheRun()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << Fixtures::write(dir, QStringLiteral("p%1.png").arg(i), smallPng(i));
    // Left uncreated on purpose of the flow: the run makes it, as in the test before, and the
    // rename then has a real folder to move.
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString away = dir.filePath(QStringLiteral("away"));
    ProviderContainer container;
    BatchImageConvertPage page(container);
    page.dropFiles(paths);
    m_platform.filePicker->answers.push_back({out});
    waitForTask(page.pickOutputFolder());
    // At the start of row 1 the first output is already written, so the rename takes a finished
    // file away and leaves the second with nowhere to go.
    connect(&page, &BatchImageConvertPage::fileStarted, &page, [&](int row) {
        if (row == 1)
            QVERIFY(QDir().rename(out, away));
    });
    waitForTask(page.start());
    // Row 0 was converted, but its file is no longer where the entry would point, so it counts as
    // failed too. Row 1 fails on the missing folder, and row 2 is not tried.
    QCOMPARE(batchStatuses(page), (QStringList{"失败", "失败", "等待转换"}));
    for (const BatchImageFile &file : page.files())
        QVERIFY(!file.outputPath);
    QVERIFY(!QFileInfo::exists(out));
    // Hidden files are listed as well, so a temporary file left by the second conversion would be
    // noticed.
    QCOMPARE(QDir(away).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p0_converted.png")});
    QCOMPARE(ConvertScreens::lastFeedback(container)->message,
             QStringLiteral("输出文件夹“%1”已不存在，处理已停止").arg(QDir::toNativeSeparators(out)));
}

// Lists 5000 entries and checks that the page gains no widgets for them and that the grid can
// still be scrolled to its end.
void TestConvertPages::batchManyEntriesStayLight()
{
    ProviderContainer container;
    BatchImageConvertPage page(container);
    page.resize(1280, 860);
    page.show();
    QStringList paths;
    for (int i = 0; i < 5000; ++i)
        paths << QStringLiteral("/nowhere/picture_%1.png").arg(i);
    const int widgetsBefore = int(page.findChildren<QWidget *>().size());
    page.dropFiles(paths);
    QCOMPARE(page.files().size(), 5000);
    // The grid paints entries from the model: no widget per entry.
    QCOMPARE(int(page.findChildren<QWidget *>().size()), widgetsBefore);
    BatchImageFileGrid *grid = page.grid();
    // The column count and the height follow from the width, which the grid has only after its
    // first layout.
    QTRY_VERIFY(grid->width() > 0);
    const int columns = grid->columnCount();
    QVERIFY(columns >= 1);
    // The grid is as tall as all its rows together, so it is the page around it that scrolls, not
    // the view inside.
    QCOMPARE(grid->height(), grid->heightForWidth(grid->width()));
    QVERIFY(grid->tileSize().width() <= 320);
    // The page scrolls to the last rows and the view shows the last entry there.
    auto *scroll = page.findChild<QScrollArea *>(MCPDebugKeys::convertMainScroll());
    QVERIFY(scroll);
    // With four columns, for example, 5000 entries make 1250 rows, and rows of a little over 80
    // pixels already give this range. A small range would mean that the grid had not grown with
    // its entries.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 100000);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The view lays its items out in batches from the event loop.
    QTRY_VERIFY(grid->view()->visualRect(page.model()->index(4999)).isValid());
    const QRect last = grid->view()->visualRect(page.model()->index(4999));
    QVERIFY(last.bottom() <= grid->view()->height());
    // The last entry has to start within the bottom two row heights of the view, a row being a
    // tile plus 12, while the check above keeps its lower edge inside.
    QVERIFY(last.top() > grid->view()->height() - 2 * (grid->tileSize().height() + 12));
}

void TestConvertPages::batchGridFromTheKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// The grid Tab reaches is named by the title a user reads, rings its
// current tile, whole, and Space on a converted entry opens its output as a
// click on its open button does.
void TestConvertPages::batchGridFromTheKeyboard()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    QTemporaryDir out;
    // Three files, so that the first row of tiles has a neighbour to move to when the grid is at
    // least two columns wide.
    const QStringList files{Fixtures::write(dir, QStringLiteral("a.png"), smallPng()),
                            Fixtures::write(dir, QStringLiteral("b.png"), smallPng(1)),
                            Fixtures::write(dir, QStringLiteral("c.png"), smallPng(2))};
    ProviderContainer container(Screens::languageOverrides(language));
    BatchImageConvertPage page(container);
    page.resize(1280, 800);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.dropFiles(files);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.pickOutputFolder());
    // The batch is converted first, because Space needs an entry with an output to open.
    waitForTask(page.start());
    BatchImageFileGrid *grid = page.grid();
    QTRY_VERIFY(!grid->openButtonRect(1).isEmpty());

    QListView *view = grid->view();
    // The Tab reason makes the view take the focus as it does when the user tabs to it, and the
    // ring is looked for after that.
    view->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    QVERIFY(face);
    const QString name = face->text(QAccessible::Name);
    // The name given to screen readers must also be a text visible on the page, so both kinds of
    // user know the grid by the same words. The failure prints the name found.
    QVERIFY2(!name.isEmpty() && Screens::visibleTexts(&page).contains(name), qPrintable(name));
    const ThemeData theme = ThemeContextX::of(view);
    // The ring has the theme's own focus colour where the theme defines desktop interaction and
    // the primary colour otherwise, so the expected colour is chosen in the same way.
    const QColor ring = theme.desktopInteraction ? theme.desktopInteraction->focusRing : theme.colorScheme.primary;
    QCOMPARE(view->currentIndex().row(), 0);
    // The first column's ring is inside the grid, not cut off by it.
    QTRY_VERIFY(batchRingsTile(&page, grid, 0, ring));
    // Only the current tile may be ringed. Checking the neighbour also shows that the colour is
    // not simply present all over the grid.
    QVERIFY(!batchRingsTile(&page, grid, 1, ring));
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_VERIFY(batchRingsTile(&page, grid, 1, ring));
    QVERIFY(!batchRingsTile(&page, grid, 0, ring));
    // Counted beforehand, since the fake may hold files opened by earlier tests. Exactly one more
    // is expected, so a key press that opened the file twice would fail.
    const qsizetype opened = m_platform.opener->openedFiles.size();
    QTest::keyClick(view, Qt::Key_Space);
    QTRY_COMPARE(m_platform.opener->openedFiles.size(), opened + 1);
    QCOMPARE(m_platform.opener->openedFiles.last(), page.files().at(1).outputPath.value_or(QString()));
    QVERIFY(Screens::shoot(&page, QStringLiteral("convert_batch_keyboard_%1.png").arg(language)));
}

// The grid grows with its files inside the page's scroll area: the arrows
// that move its current tile scroll the page to keep that tile in view.
void TestConvertPages::batchGridKeepsTheCurrentTileInView()
{
    QTemporaryDir dir;
    QStringList files;
    // The sizes repeat in threes, from 48 × 32 to 50 × 34. The test needs many tiles, not many
    // different pictures.
    for (int i = 0; i < 40; ++i)
        files << Fixtures::write(dir, QStringLiteral("p%1.png").arg(i), smallPng(i % 3));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    BatchImageConvertPage page(container);
    page.resize(1280, 800);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.dropFiles(files);
    BatchImageFileGrid *grid = page.grid();
    QListView *view = grid->view();
    QTRY_COMPARE(view->model()->rowCount(), 40);
    QScrollArea *scroll = nullptr;
    // Walks up from the grid and stops at the nearest scroll area, which is the one that has to
    // move for the current tile.
    for (QWidget *up = grid->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    QVERIFY(scroll);
    view->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), view);
    // The tile and the scroll area's viewport are measured in different widgets, so both are
    // mapped to the page before they are compared. The tile has to be inside as a whole; one cut
    // off at the edge counts as not shown.
    const auto shown = [&] {
        const QRect tile = view->visualRect(view->currentIndex());
        const QRect onPage(view->viewport()->mapTo(&page, tile.topLeft()), tile.size());
        const QRect port(scroll->viewport()->mapTo(&page, QPoint()), scroll->viewport()->size());
        return port.contains(onPage);
    };
    QTRY_VERIFY(view->visualRect(view->currentIndex()).isValid());
    // The page scrolls as far as the grid reaches.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The check follows each key press without waiting, so the page has to scroll while the key is
    // handled, not in a later turn of the event loop.
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(view, Qt::Key_Down);
        QVERIFY2(shown(), qPrintable(QStringLiteral("tile %1 out of view").arg(view->currentIndex().row())));
    }
    // Guards against a grid that ignores the arrows, where the tile would stay in view for no
    // reason. With four columns the 40 files fill ten rows, so nine presses reach row 36 and the
    // others stay there.
    QVERIFY(view->currentIndex().row() > 10);
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    // The way back up shows that the page follows in the other direction too, with the tile now
    // meeting the upper edge.
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(view, Qt::Key_Up);
        QVERIFY2(shown(), qPrintable(QStringLiteral("tile %1 out of view").arg(view->currentIndex().row())));
    }
}

// The test class is declared in this .cpp, so the moc file included below must come after it for
// its slots to be found.
APP_TEST(TestConvertPages)
#include "test_convert_pages.moc"
