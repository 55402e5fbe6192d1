/*
 * Drives the barcode page, the two batch pages and the batch runner, and checks what a user would
 * notice: refusal texts, enabled buttons, notices and the files written. A typical case builds a
 * page on its own container, types or clicks, queues an answer in the fake file picker, waits for
 * the task the page returns, then reads the last notice or decodes the written image. The answer
 * has to be queued before the call that asks for it. Cases about cancelling or closing hold
 * background lines at a gate, so the run can be interrupted at a known point, and file names that
 * carry a time depend on a fixed clock.
 */
#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_content_area.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_runner.h"
#include "features/image_tools/ui/pages/code_batch/image_batch_barcode_page.h"
#include "features/image_tools/ui/pages/code_batch/image_batch_qrcode_page.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_view.h"
#include "features/image_tools/ui/pages/image_barcode/image_barcode_page.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#undef ZX_USE_UTF8

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Moves the tile's slider as a drag would, so the page hears of the value.
void slideTo(SliderSettingTile *tile, double value)
{
    // Lets the tile convert the value to a slider position, reads that position, then puts the old
    // value back. Without the last step the slider would already stand at the target, and QSlider
    // emits no valueChanged when its value stays the same.
    const double shown = tile->value();
    tile->setValue(value);
    const int position = tile->slider()->value();
    tile->setValue(shown);
    tile->slider()->setValue(position);
}

// Replaces the whole content. The text goes in key by key, so the page sees an edit for each
// prefix and not one change of the full text.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    // An empty text has no keys to send, so Backspace removes the selection instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// A QR reading of a file: its text and error-correction level.
std::pair<QString, QString> readQr(const QString &path)
{
    // RGBA8888 fixes the byte order in memory as red, green, blue, alpha on every platform, which
    // is what RGBX below expects. The view only points at these pixels, so the image has to live
    // until the read is done.
    const QImage image = RasterDecoder::decodeFile(path)->image.convertToFormat(QImage::Format_RGBA8888);
    // The row length in bytes is passed on because QImage may pad its rows.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::RGBX,
                                int(image.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    // ZX_USE_UTF8, defined around the include, makes text() a UTF-8 std::string. If no code is
    // found the text is empty, and the caller's comparison fails.
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}

// Lines that wait for the test to let them finish, one at a time.
class LineGate
{
public:
    // Runs on a background thread and blocks until the test lets this line go. The condition
    // compares two running totals, so it relies on one line being in flight at a time: the second
    // line to start waits until two releases have been counted.
    QString render(const QString &line, const QString &path)
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        // Waiting gives up the mutex, which lets the test thread call started() and release()
        // meanwhile. The condition also covers a release that came before the line got here.
        m_changed.wait(lock, [&] { return m_released >= m_started; });
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write");
        // The file holds the plain line and no image, so cases using the gate can check that a
        // file exists but cannot decode it.
        file.write(line.toUtf8());
        return path;
    }
    // Counts lines that have entered render(), finished ones included. The test polls it to learn
    // that a line is now held.
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    // Releases are counted, so one given before its line starts is not lost.
    void release()
    {
        std::lock_guard lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }
    // Raises the total to 1048576, far above the number of lines used here, so lines that start
    // later pass without waiting as well.
    void releaseAll()
    {
        std::lock_guard lock(m_mutex);
        m_released = 1 << 20;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Goes up when a line starts and is not lowered when it ends.
    int m_started = 0;
    int m_released = 0;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for the slot it is named after. Cases that read notices create their own
// container, so a notice from one case is not taken for that of another.
class TestImageCodePages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueOpensThePages();
    void barcodeRefusalInTheInterfaceLanguage_data();
    void barcodeRefusalInTheInterfaceLanguage();
    void barcodeRefusalAndEdits();
    void barcodeRefusalEachKey_data();
    void barcodeRefusalEachKey();
    void barcodeBurstOfKeys_data();
    void barcodeBurstOfKeys();
    void barcodeChips();
    void barcodeSave();
    void barcodeViewGroupsDigits();
    void batchBarcodePreviewAndNames();
    void batchFailuresAndNotices();
    void batchQrLinesAndLogo();
    void cancelDuringSecondLine();
    void folderThatCannotBeMade();
    void folderGoneEndsTheRun();
    void closedOwnerStopsTheRun();
    void screenshots_data();
    void screenshots();

private:
    // Shared by all cases. An answer left in its picker queue would still be there for the next
    // case, so a case that expects no question has to clear the queue itself.
    FakePlatform m_platform;
};

void TestImageCodePages::initTestCase()
{
    Screens::applyLook();
}

void TestImageCodePages::catalogueOpensThePages()
{
    ProviderContainer container(imageToolFallbackTexts());
    std::unique_ptr<QWidget> barcode(ImageToolsPage::createToolPage(container, QStringLiteral("barcode")));
    std::unique_ptr<QWidget> batchBarcode(ImageToolsPage::createToolPage(container, QStringLiteral("batch_barcode")));
    std::unique_ptr<QWidget> batchQr(ImageToolsPage::createToolPage(container, QStringLiteral("batch_qrcode")));
    // The cast gives null both for a missing page and for a page of another class, so one check
    // covers both.
    QVERIFY(qobject_cast<ImageBarcodePage *>(barcode.get()));
    QVERIFY(qobject_cast<ImageBatchBarcodePage *>(batchBarcode.get()));
    QVERIFY(qobject_cast<ImageBatchQrcodePage *>(batchQr.get()));
}

void TestImageCodePages::barcodeRefusalInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// The code rules' English refusal never reaches the screen: the preview and
// the batch preview say why in the interface language, naming the type.
void TestImageCodePages::barcodeRefusalInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    ProviderContainer container(Screens::languageOverrides(language));
    // The expected text comes from the same language tables and is not spelled out here. A tag
    // other than en_US and zh_TW falls through to the zh_CN table.
    const I18nService tables =
        I18nService::load(language == QLatin1String("en_US")   ? tessaramundelion::common::LANGUAGE_EN_US
                          : language == QLatin1String("zh_TW") ? tessaramundelion::common::LANGUAGE_ZH_TW
                                                               : tessaramundelion::common::LANGUAGE_ZH_CN);
    ImageBarcodePage page(container);
    page.show();
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    // EAN-13 weights the first twelve digits 1 and 3 in turn: 17 + 3 × 22 = 83, so the check digit
    // has to be 7 and the typed 8 is refused.
    typeInto(page.contentField(), QStringLiteral("5901234123458"));
    // The page learns of the refusal from a report that arrives after the key, so the error has to
    // be waited for.
    QTRY_VERIFY(page.barcodeError().has_value());
    // The count placeholder carries the digit that should have been typed, 7, and the character
    // placeholder the one that was, 8.
    const QString expected = tables.tr(QStringLiteral("image_tools.barcode.refusal.wrong_checksum"), {},
                                       {{QStringLiteral("type"), QStringLiteral("EAN 13")},
                                        {QStringLiteral("character"), QStringLiteral("8")},
                                        {QStringLiteral("count"), 7}});
    QCOMPARE(page.placeholderText(), expected);
    QVERIFY(!page.placeholderText().contains(QStringLiteral("BarcodeException")));
    QCOMPARE(Screens::hasHan(page.placeholderText()), language != QLatin1String("en_US"));

    ImageBatchBarcodePage batch(container);
    batch.show();
    // The text is set before the type, because a type change on the batch page keeps the content
    // and draws the preview again. The preview then has to refuse "Item 1" as EAN 13.
    batch.contentArea()->field()->setPlainText(QStringLiteral("Item 1\n"));
    batch.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    QVERIFY(batch.previewError()->isVisible());
    QVERIFY2(!batch.previewError()->text().contains(QStringLiteral("Unable to encode")),
             qPrintable(batch.previewError()->text()));
    QVERIFY(batch.previewError()->text().contains(QStringLiteral("EAN 13")));
}

void TestImageCodePages::barcodeRefusalAndEdits()
{
    // With the fallback texts the placeholder shows the refusal just as the code rules word it, so
    // this case can compare the English sentence directly.
    ProviderContainer container(imageToolFallbackTexts());
    ImageBarcodePage page(container);
    page.show();
    // A new page starts with content that can be encoded, so a size is shown and Save is enabled
    // before anything is typed.
    QCOMPARE(page.sizeLabel()->text(), QStringLiteral("300 × 100 px"));
    QVERIFY(page.saveButton()->isEnabled());
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    // Choosing this type replaces the content with a valid sample. The text typed next differs
    // from it in the last digit alone.
    QCOMPARE(page.barcodeData(), QStringLiteral("5901234123457"));
    typeInto(page.contentField(), QStringLiteral("5901234123458"));
    QTRY_VERIFY(page.barcodeError().has_value());
    const QString refusal = QStringLiteral(
        "BarcodeException: Unable to encode \"5901234123458\" to EAN 13 Barcode, checksum \"8\" should be \"7\"");
    QCOMPARE(*page.barcodeError(), refusal);
    QCOMPARE(page.placeholderText(), refusal);
    QVERIFY(!page.saveButton()->isEnabled());
    // The refused content has no picture, so its size is hidden too.
    QVERIFY(page.sizeLabel()->isHidden());
    // Size, colour and format keep the refusal.
    slideTo(page.settingsWidgets()->widthTile(), 400);
    QCOMPARE(page.settings().width, 400);
    page.settingsWidgets()->formatTile()->chip(QStringLiteral("jpg"))->click();
    page.settingsWidgets()->foregroundTile()->swatches().at(2)->click();
    QCOMPARE(page.barcodeError(), std::optional<QString>(refusal));
    // An edit clears it.
    typeInto(page.contentField(), QStringLiteral("5901234123457"));
    // Read without waiting: the error has to be gone once the last key has made the content valid,
    // although the shorter prefixes were refused on the way.
    QVERIFY(!page.barcodeError());
    QVERIFY(page.saveButton()->isEnabled());
    QVERIFY(page.barcodeView()->isVisible());
    typeInto(page.contentField(), QString());
    // Empty content is not a refusal: the placeholder asks for input instead of giving an error,
    // while Save stays disabled.
    QCOMPARE(page.placeholderText(), QStringLiteral("请输入条形码内容"));
    QVERIFY(!page.saveButton()->isEnabled());
    QVERIFY(page.sizeLabel()->isHidden());
}

void TestImageCodePages::barcodeRefusalEachKey_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // of every prefix: the first refused character
    // clang-format off
    QTest::newRow("Code 39 lower case")
        << "Code39" << "abc" << "BarcodeException: Unable to encode \"a\" to CODE 39 Barcode";
    // The hyphen is allowed in Code 93, but the x before it is not, so "x", "x-" and "x-y" all
    // name the x.
    QTest::newRow("Code 93 lower case")
        << "Code93" << "x-y" << "BarcodeException: Unable to encode \"x\" to CODE 93 Barcode";
    // clang-format on
}

// Keys typed one by one, each seen by the page before the next: every prefix
// is refused with the same text, and each must show the error view with
// Save disabled.
void TestImageCodePages::barcodeRefusalEachKey()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageBarcodePage page(container);
    page.show();
    page.settingsWidgets()->typeTile()->chip(type)->click();
    // The first key replaces the sample content; otherwise the prefixes would begin with the
    // sample.
    page.contentField()->selectAll();
    for (const QChar key : typed) {
        QTest::keyClicks(page.contentField(), QString(key));
        // Disabled at once: the view has refused the content before it reports.
        QVERIFY(!page.saveButton()->isEnabled());
        // An edit clears the error, so the second and third keys need a fresh report, even though
        // its text equals the one before.
        QTRY_COMPARE(page.barcodeError(), std::optional<QString>(refusal));
        QCOMPARE(page.placeholderText(), page.errorMessage(refusal));
        QVERIFY(!page.saveButton()->isEnabled());
        QVERIFY(page.sizeLabel()->isHidden());
    }
    QCOMPARE(page.barcodeData(), typed);
    // No save is offered that would fail.
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.saveBarcode());
    // The result is noted and the queue cleared before the check, because a failing QVERIFY
    // returns at once and would leave the answer to the next case.
    const bool asked = m_platform.filePicker->answers.empty();
    m_platform.filePicker->answers.clear();
    QVERIFY(!asked);
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestImageCodePages::barcodeBurstOfKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // of the whole content; empty when accepted
    // clang-format off
    QTest::newRow("valid after refused prefixes") << "590123412345" << "";
    // The first twelve keys are the accepted content of the row above; the thirteenth, 8, then
    // contradicts the check digit 7.
    QTest::newRow("refused after a valid prefix")
        << "5901234123458" << "BarcodeException: Unable to encode \"5901234123458\" to EAN 13 Barcode, checksum \"8\" should be \"7\"";
    // clang-format on
}

// All keys arrive before the page sees any refusal of a prefix (fast typing,
// or a scanner that types): only the verdict on the whole content counts.
void TestImageCodePages::barcodeBurstOfKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1712345678901));
    ProviderContainer container(imageToolFallbackTexts());
    ImageBarcodePage page(container);
    page.setClock(clock);
    page.show();
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    page.contentField()->selectAll();
    QTest::keyClicks(page.contentField(), typed);
    QCOMPARE(page.barcodeData(), typed);
    // Save already follows the whole content here, before the event loop has run and delivered a
    // report.
    QCOMPARE(page.saveButton()->isEnabled(), refusal.isEmpty());
    // Let every report posted during the burst arrive.
    bool delivered = false;
    // A missing error cannot simply be waited for, as that check would pass before a late report
    // arrived. The zero timer shows that the event loop has run since the burst, and
    // processEvents() then handles what is still queued.
    QTimer::singleShot(0, &page, [&delivered] { delivered = true; });
    QTRY_VERIFY(delivered);
    QCoreApplication::processEvents();
    if (refusal.isEmpty()) {
        QVERIFY2(!page.barcodeError(), qPrintable(page.barcodeError().value_or(QString())));
        QVERIFY(page.barcodeView()->isVisible());
        QVERIFY(!page.sizeLabel()->isHidden());
        QVERIFY(page.saveButton()->isEnabled());
        m_platform.filePicker->answers.push_back({dir.path()});
        waitForTask(page.saveBarcode());
        QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
        // The name is made of the type and the clock's milliseconds, so the fixed clock makes it
        // predictable.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("barcode_EAN13_1712345678901.png"))));
    } else {
        // The refusal has to name all thirteen digits; a report left over from a shorter prefix
        // would fail here.
        QCOMPARE(page.barcodeError(), std::optional<QString>(refusal));
        QCOMPARE(page.placeholderText(), page.errorMessage(refusal));
        QVERIFY(!page.saveButton()->isEnabled());
    }
}

void TestImageCodePages::barcodeChips()
{
    ProviderContainer container(imageToolFallbackTexts());
    ImageBarcodePage page(container);
    typeInto(page.contentField(), QStringLiteral("typed"));
    // Choosing Code128 keeps the typed text, while choosing ITF or UPCE below puts sample digits
    // in its place, in the data and in the field alike.
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("Code128"))->click();
    QCOMPARE(page.barcodeData(), QStringLiteral("typed"));
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("ITF"))->click();
    QCOMPARE(page.barcodeData(), QStringLiteral("1234567890"));
    QCOMPARE(page.contentField()->text(), QStringLiteral("1234567890"));
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("UPCE"))->click();
    // The last digit is the check digit of the expanded number: 01234565 stands for 012345000065.
    QCOMPARE(page.barcodeData(), QStringLiteral("01234565"));
}

void TestImageCodePages::barcodeSave()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1712345678901));
    ProviderContainer container(imageToolFallbackTexts());
    ImageBarcodePage page(container);
    page.setClock(clock);
    // A cancelled picker does nothing.
    m_platform.filePicker->answers.push_back({});
    waitForTask(page.saveBarcode());
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(page.settings().outputDir.isEmpty());

    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.saveBarcode());
    const QString name = QStringLiteral("barcode_EAN13_1712345678901.png");
    QVERIFY(QFileInfo::exists(dir.filePath(name)));
    // The height is 100 rows of bars and 26 rows of text.
    QCOMPARE(RasterDecoder::decodeFile(dir.filePath(name))->image.size(), QSize(300, 126));
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::success);
    QCOMPARE(notice->message, QStringLiteral("已保存到 ") + name);
    QCOMPARE(notice->title, QStringLiteral("条形码已保存"));
    // No answer is queued, because the page keeps the folder chosen for the first save. The clock
    // stands still, so the same name comes up again and gets _1 instead of overwriting the file.
    waitForTask(page.saveBarcode());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 barcode_EAN13_1712345678901_1.png"));
    // The text adds 26 rows below the bars.
    slideTo(page.settingsWidgets()->widthTile(), 600);
    slideTo(page.settingsWidgets()->heightTile(), 200);
    // The label gives the size of the bars alone: it says 200 while the saved file, with its text,
    // is 226 rows high.
    QCOMPARE(page.sizeLabel()->text(), QStringLiteral("600 × 200 px"));
    waitForTask(page.saveBarcode());
    QCOMPARE(RasterDecoder::decodeFile(dir.filePath(QStringLiteral("barcode_EAN13_1712345678901_2.png")))->image.size(),
             QSize(600, 226));
    // Without the text the 26 extra rows are gone, and the file has the height shown on the label.
    QTest::mouseClick(page.settingsWidgets()->textSwitch(), Qt::LeftButton);
    QVERIFY(!page.settings().showText);
    waitForTask(page.saveBarcode());
    QCOMPARE(RasterDecoder::decodeFile(dir.filePath(QStringLiteral("barcode_EAN13_1712345678901_3.png")))->image.size(),
             QSize(600, 200));

    // A folder below a file cannot be written.
    const QString blocker = Fixtures::write(dir, QStringLiteral("blocker"), "x");
    QTemporaryDir other;
    // A second page is needed, since the first one has a folder already and would not ask for
    // another.
    ImageBarcodePage failing(container);
    m_platform.filePicker->answers.push_back({blocker + QStringLiteral("/sub")});
    waitForTask(failing.saveBarcode());
    notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::error);
    // The prefix is six characters long, so a longer message proves that a reason follows it.
    QVERIFY2(notice->message.startsWith(QStringLiteral("保存失败: ")) && notice->message.size() > 6,
             qPrintable(notice->message));
    // A failed save leaves the button usable for another try.
    QVERIFY(failing.saveButton()->isEnabled());
}

void TestImageCodePages::barcodeViewGroupsDigits()
{
    // The groups follow the printed layout: EAN-13 sets its first digit apart from two groups of
    // six, UPC-A sets its first and last digits apart from two groups of five, and EAN-8 has two
    // groups of four.
    QCOMPARE(BarcodeView::groupsFor(BarcodeSymbology::ean13, QStringLiteral("5901234123457")),
             (QStringList{"5", "901234", "123457"}));
    QCOMPARE(BarcodeView::groupsFor(BarcodeSymbology::upcA, QStringLiteral("012345678905")),
             (QStringList{"0", "12345", "67890", "5"}));
    QCOMPARE(BarcodeView::groupsFor(BarcodeSymbology::ean8, QStringLiteral("96385074")), (QStringList{"9638", "5074"}));
    BarcodeView view(Qt::red);
    // Twelve typed digits: the view prints the check digit too.
    view.setLook({QStringLiteral("EAN13"), QStringLiteral("590123412345"), Qt::black, Qt::white, 300, 100, true});
    QVERIFY(!view.error());
    QCOMPARE(view.textGroups().join(QString()), QStringLiteral("5901234123457"));
    // The bars have to end above the text: of 100 rows, 5 go to a gap and one font height to the
    // digits. With a font 20 rows high the limit is 76.
    QVERIFY(view.bars().first().bottom() < 100 - 5 - view.fontMetrics().height() + 1);
    // ITF encodes digits in pairs, so three digits are refused. The same view is used again, so
    // the new look also has to replace the accepted state.
    view.setLook({QStringLiteral("ITF"), QStringLiteral("123"), Qt::black, Qt::white, 300, 100, true});
    QCOMPARE(view.error(), std::optional<QString>(QStringLiteral(
                               "BarcodeException: ITF barcode can only encode an even number of digits.")));
}

void TestImageCodePages::batchBarcodePreviewAndNames()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchBarcodePage page(container);
    page.show();
    QVERIFY(!page.startButton()->isEnabled());
    QVERIFY(page.previewBox()->isHidden());
    // The lines are chosen for their file names: the first two differ in case alone, and the third
    // holds a character that Windows does not allow in a name. The final line break adds no fourth
    // item.
    page.contentArea()->field()->setPlainText(QStringLiteral("Item 1\nitem 1\nx|y\n"));
    QVERIFY(page.previewView()->isVisible());
    QCOMPARE(page.previewView()->size(), QSize(240, 80));
    QCOMPARE(page.startButton()->text(), QStringLiteral("批量生成 (3)"));
    // A type change keeps the content and redraws: "Item 1" is no EAN-13.
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    QCOMPARE(page.contentArea()->field()->toPlainText(), QStringLiteral("Item 1\nitem 1\nx|y\n"));
    QVERIFY(page.previewError()->isVisible());
    QCOMPARE(page.previewError()->text(),
             QStringLiteral(
                 "格式错误: BarcodeException: Unable to encode \"Item 1\" to EAN 13 Barcode, it is not 13 digits"));
    // A refused preview does not block the run, since it speaks for the first line and the others
    // may still be valid.
    QVERIFY(page.startButton()->isEnabled());
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("Code128"))->click();
    QVERIFY(page.previewView()->isVisible());

    // Neither of the two folder levels exists yet, so the run has to make both.
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("made/here"))});
    waitForTask(page.generateBatchBarcodes());
    QDir out(dir.filePath(QStringLiteral("made/here")));
    // The space and the bar become underscores. "item_1" would be the same file as "Item_1" where
    // case is ignored, so it gets _2.
    QCOMPARE(out.entryList(QDir::Files, QDir::Name), (QStringList{"Item_1.png", "item_1_2.png", "x_y.png"}));
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::success);
    QCOMPARE(notice->message, QStringLiteral("批量生成完成: 成功 3, 失败 0"));
    QCOMPARE(notice->title, QStringLiteral("批量生成完成"));
    QCOMPARE(page.contentArea()->progressText()->text(), QStringLiteral("完成: 成功 3, 失败 0"));
}

void TestImageCodePages::batchFailuresAndNotices()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchBarcodePage page(container);
    page.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    // None of the five lines is an EAN-13 number, so nothing is made and the notice is an error,
    // not a warning.
    page.contentArea()->field()->setPlainText(QStringLiteral("a\nb\nc\nthis line is longer than twenty\ne"));
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.generateBatchBarcodes());
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::error);
    QCOMPARE(notice->message, QStringLiteral("批量生成失败: 5 条内容未生成"));
    // Failed lines longer than 20 characters are cut: "this line is longer " is exactly 20 with
    // its final space, and the dots follow.
    QCOMPARE(page.runner()->state().failedItems.at(3), QStringLiteral("this line is longer ..."));
    // The state keeps all five failures, while the page lists the first three and dots for the
    // rest.
    QCOMPARE(page.contentArea()->failedText()->text(), QStringLiteral("失败项: a, b, c..."));

    // Some failures: a warning with the completion message.
    page.contentArea()->field()->setPlainText(QStringLiteral("5901234123457\nbad"));
    // The folder of the first run is used again. The earlier failures must be gone from the list,
    // which now holds "bad" alone.
    waitForTask(page.generateBatchBarcodes());
    notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
    QCOMPARE(notice->message, QStringLiteral("批量生成完成: 成功 1, 失败 1"));
    QCOMPARE(page.contentArea()->failedText()->text(), QStringLiteral("失败项: bad"));
}

void TestImageCodePages::batchQrLinesAndLogo()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchQrcodePage page(container);
    page.show();
    QVERIFY(!page.bottomBar()->isVisibleTo(&page));
    // Blank lines are dropped and the spaces around a line are trimmed, leaving two items.
    page.contentArea()->field()->setPlainText(QStringLiteral("a\r\n\r\n  b  \r\n\r\n"));
    QCOMPARE(page.contentArea()->lines(), (QStringList{"a", "b"}));
    // The clear button ends the title row from the medium width on, else it
    // stands under it.
    page.resize(1280, 800);
    // The position changes once the resize has been laid out, so it is polled.
    QTRY_VERIFY(page.contentArea()->clearStandsBelow());
    page.resize(1600, 900);
    QTRY_VERIFY(!page.contentArea()->clearStandsBelow());
    const auto *clear = page.contentArea()->findChild<QPushButton *>(MCPDebugKeys::batchCodeClear());
    const auto *badge = page.contentArea()->findChild<QLabel *>(MCPDebugKeys::batchCodeCount());
    // Compares the centres, because the button and the badge may differ in height.
    QTRY_VERIFY2(qAbs(clear->geometry().center().y() - badge->geometry().center().y()) <= 4,
                 qPrintable(QStringLiteral("%1 %2").arg(clear->geometry().y()).arg(badge->geometry().y())));
    QCOMPARE(page.bottomBar()->primaryButton()->text(), QStringLiteral("批量生成 (2)"));
    QVERIFY(page.bottomBar()->isVisibleTo(&page));

    const QString logo = Fixtures::write(dir, QStringLiteral("logo.png"), Fixtures::png(Fixtures::photo(64, 64)));
    // One queue answers both questions, so the logo file is queued and taken before the output
    // folder.
    m_platform.filePicker->answers.push_back({logo});
    waitForTask(page.selectLogo());
    // With a logo set the error-correction level is locked, and the codes read back below have to
    // carry level H.
    QVERIFY(page.levelSection()->isLocked());
    const QString out = dir.filePath(QStringLiteral("out"));
    m_platform.filePicker->answers.push_back({out});
    waitForTask(page.generateBatchQRCodes());
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        const auto [text, level] = readQr(QDir(out).filePath(name + QStringLiteral(".png")));
        QCOMPARE(text, name);
        QCOMPARE(level, QStringLiteral("H"));
    }
    QCOMPARE(page.bottomStatus()->text(), QStringLiteral("完成: 成功 2, 失败 0"));

    // Too long for any version: listed by its first 20 characters.
    page.setLogo(std::nullopt);
    // Lower-case letters need byte mode, where the largest QR code holds 2953 bytes at its lowest
    // correction level, so 3000 cannot fit. The short line after it shows that the run goes on
    // past a failure.
    page.contentArea()->field()->setPlainText(QString(3000, QChar('q')) + QStringLiteral("\nok"));
    waitForTask(page.generateBatchQRCodes());
    QCOMPARE(page.runner()->state().failedItems, (QStringList{QString(20, QChar('q')) + QStringLiteral("...")}));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(readQr(QDir(out).filePath(QStringLiteral("ok.png"))).second, QStringLiteral("M"));
}

void TestImageCodePages::cancelDuringSecondLine()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    BatchCodeRunner runner(
        container, {"image_tools.batch_qrcode.complete", "批量生成完成: 成功 {success}, 失败 {failed}", "qrcode"});
    // Shared and captured by value, because a background line may still be using the gate when a
    // failed check ends the case early.
    auto gate = std::make_shared<LineGate>();
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // The run is not waited for here: the test thread has to stay free to release lines and to
    // turn the event loop.
    fireAndForget(runner.run(lines, dir.path(), QStringLiteral("png"),
                             [gate](QString line, QString path, std::shared_ptr<const OutputFolder>) {
                                 return runInBackground([gate, line, path] { return gate->render(line, path); });
                             }));
    QTRY_COMPARE(gate->started(), 1);
    gate->release();
    QTRY_COMPARE(gate->started(), 2);
    runner.cancel();
    // Idle at once, but not startable while the second line is still running.
    QVERIFY(!runner.state().isGenerating);
    QVERIFY(!runner.canStart());
    gate->release();
    // The runner can start again once the held line has ended. The third line must not have
    // started by then, and the file of the second still counts, which gives two.
    QTRY_VERIFY(runner.canStart());
    QCOMPARE(gate->started(), 2);
    QCOMPARE(runner.state().generatedFiles.size(), 2);
    QCOMPARE(runner.state().currentIndex, 2);
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
    QCOMPARE(notice->message, QStringLiteral("已取消批量生成，已生成 2 个文件"));
    // A new run starts from fresh counters.
    gate->releaseAll();
    waitForTask(runner.run({QStringLiteral("again")}, dir.path(), QStringLiteral("png"),
                           [gate](QString line, QString path, std::shared_ptr<const OutputFolder>) {
                               return runInBackground([gate, line, path] { return gate->render(line, path); });
                           }));
    QCOMPARE(runner.state().successCount, 1);
    QVERIFY(!runner.state().isCancelled);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
}

void TestImageCodePages::folderThatCannotBeMade()
{
    QTemporaryDir dir;
    // A plain file stands where the parent folder should be, so the folder below it cannot be
    // made.
    const QString blocker = Fixtures::write(dir, QStringLiteral("file"), "x");
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchQrcodePage page(container);
    page.contentArea()->field()->setPlainText(QStringLiteral("a"));
    m_platform.filePicker->answers.push_back({blocker + QStringLiteral("/sub")});
    waitForTask(page.generateBatchQRCodes());
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::error);
    QVERIFY2(notice->message.startsWith(QStringLiteral("保存失败: ")), qPrintable(notice->message));
    QVERIFY(!page.runner()->state().isGenerating);
    // The failure has to leave the runner idle and the button enabled, so that another folder can
    // be tried.
    QVERIFY(page.runner()->canStart());
    QVERIFY(page.bottomBar()->primaryButton()->isEnabled());
}

// The chosen folder is removed after the first code: the run stops at the
// next one, says the folder is gone, lists no file and does not make the
// folder again.
void TestImageCodePages::folderGoneEndsTheRun()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    ProviderContainer container(imageToolFallbackTexts());
    ImageBatchQrcodePage page(container);
    page.contentArea()->field()->setPlainText(QStringLiteral("a\nb\nc"));
    m_platform.filePicker->answers.push_back({out});
    connect(page.runner(), &BatchCodeRunner::changed, &page, [&] {
        // Index 1 means the first line is done. The test for the folder keeps a later signal with
        // the same index from removing it twice.
        if (page.runner()->state().currentIndex == 1 && QFileInfo::exists(out))
            QVERIFY(QDir(out).removeRecursively());
    });
    waitForTask(page.generateBatchQRCodes());
    const BatchCodeRunState &state = page.runner()->state();
    // The second line finds the folder gone, and the third is not begun.
    QCOMPARE(state.currentIndex, 2);
    QCOMPARE(state.generatedFiles, QStringList());
    // The first code was written but went away with the folder, so it counts as failed along with
    // the second: no successes, two failures.
    QCOMPARE(state.successCount, 0);
    QCOMPARE(state.failedCount, 2);
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("输出文件夹“%1”已不存在，处理已停止").arg(QDir::toNativeSeparators(out)));
}

void TestImageCodePages::closedOwnerStopsTheRun()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    auto *owner = new QObject;
    // The runner is a child of the owner and is deleted with it, so it must not be deleted
    // separately or used after that.
    auto *runner = new BatchCodeRunner(container, {"image_tools.batch_qrcode.complete", "", "qrcode"}, owner);
    auto gate = std::make_shared<LineGate>();
    fireAndForget(runner->run({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, dir.path(),
                              QStringLiteral("png"),
                              [gate](QString line, QString path, std::shared_ptr<const OutputFolder>) {
                                  return runInBackground([gate, line, path] { return gate->render(line, path); });
                              }));
    QTRY_COMPARE(gate->started(), 1);
    // The owner goes while the first line is still held. Opening the gate before this could let
    // the second line start.
    delete owner;
    gate->releaseAll();
    // The gate has to be open by now, or the held line would never end and this wait would not
    // return. The events handled next cover whatever the finished line sends back to this thread.
    backgroundPool()->waitForDone();
    QCoreApplication::processEvents();
    // The gate no longer holds anything back, so a count of one shows that the run itself has
    // stopped. The line already begun still writes its file, but no notice is given.
    QCOMPARE(gate->started(), 1);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("one.png"))));
    QVERIFY(!lastImageToolFeedback(container));
}

void TestImageCodePages::screenshots_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestImageCodePages::screenshots()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // Puts the light look back even when a check returns early, since the look is shared with the
    // rows that follow.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    // For the dark English row the first picture is image_barcode_en_US_dark.png.
    const QString tag = language + (dark ? QStringLiteral("_dark") : QString());
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(language));
    // A failed check leaves this lambda alone, so the pages after it are still built and shot.
    const auto check = [&](QWidget *page, const QString &name) {
        page->resize(1280, 850);
        page->show();
        QCoreApplication::processEvents();
        QVERIFY(Screens::shoot(page, name + QStringLiteral("_") + tag + QStringLiteral(".png")));
        // Chinese characters on the English page would mean a text that was not translated.
        if (language == QLatin1String("en_US"))
            for (const QString &text : Screens::visibleTexts(page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
    };

    ImageBarcodePage barcode(container);
    barcode.settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click();
    check(&barcode, QStringLiteral("image_barcode"));

    ImageBatchBarcodePage batchBarcode(container);
    batchBarcode.contentArea()->field()->setPlainText(QStringLiteral("PRODUCT001\nPRODUCT002\nITEM-12345\nbad ñ"));
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("bars"))});
    // The batch runs before the picture is taken, so the shot includes the outcome of a finished
    // run.
    waitForTask(batchBarcode.generateBatchBarcodes());
    check(&batchBarcode, QStringLiteral("image_batch_barcode"));

    ImageBatchQrcodePage batchQr(container);
    batchQr.contentArea()->field()->setPlainText(QStringLiteral("https://example.com\nhello"));
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("codes"))});
    waitForTask(batchQr.generateBatchQRCodes());
    check(&batchQr, QStringLiteral("image_batch_qrcode"));
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration, for the Q_OBJECT code to be built.
APP_TEST(TestImageCodePages)
#include "test_image_code_pages.moc"
