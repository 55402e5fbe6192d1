/*
 * Shows image tool pages inside a FeedbackFrame, has a notice appear over them, and checks by
 * geometry that the notice bar overlaps none of the widgets the user still needs. The rows of a
 * test name a screen; its body turns that name into a page and into lambdas that load or run it,
 * so the steps after the branch are shared. The order matters: the page goes into the frame, the
 * window is exposed, the page is loaded or run, and only once the bar is shown and events have
 * settled are rectangles compared. Two pictures written once are shared by all rows, while each
 * row has its own ProviderContainer, so a notice of one row is not seen by the next.
 */
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_content_area.h"
#include "features/image_tools/ui/pages/code_batch/image_batch_qrcode_page.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_settings.h"
#include "features/image_tools/ui/pages/image_barcode/image_barcode_page.h"
#include "features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.h"
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "features/image_tools/ui/pages/image_effects/image_effects_page.h"
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"
#include "features/image_tools/ui/pages/image_watermark/image_watermark_page.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings_panel.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

// A notice on an image tool page with a bottom action bar sits clear of the
// bar and its run button, at the window's start size.
class TestImageToolNotices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, and skips all of them if a check in it fails.
    void initTestCase();
    // Qt Test calls this after each data row, also after one that failed, so the look of a dark
    // row does not carry over to the next.
    void cleanup() { Screens::applyLook(false); }
    void noticeKeepsClearOfTheRun_data();
    void noticeKeepsClearOfTheRun();
    void successNoticeKeepsClearOfTheOutput_data();
    void successNoticeKeepsClearOfTheOutput();
    void noticeKeepsBesideTheSettings_data();
    void noticeKeepsBesideTheSettings();

private:
    // Lives as long as the test object. Tests queue a folder in its file picker before the page
    // asks for one.
    FakePlatform m_platform;
    // The folder goes with the test object, not with a single test, so the paths in m_pictures
    // stay good for all rows.
    QTemporaryDir m_dir;
    // Full paths, left.png first. Screens that work on a single picture are given first(), so the
    // order in initTestCase matters.
    QStringList m_pictures;
};

void TestImageToolNotices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QString &name : {QStringLiteral("left.png"), QStringLiteral("right.png")}) {
        QImage image(160, 120, QImage::Format_RGB32);
        // left.png starts with an l and is filled red; right.png takes the other branch and is
        // filled blue.
        image.fill(name.startsWith(QLatin1Char('l')) ? qRgb(220, 60, 40) : qRgb(40, 90, 220));
        m_pictures << m_dir.filePath(name);
        // Saved under the path just appended, so a failed write stops here instead of showing up
        // later as a page that does not load.
        QVERIFY(image.save(m_pictures.last(), "PNG"));
    }
}

void TestImageToolNotices::noticeKeepsClearOfTheRun_data()
{
    // The names must match the branches of the test body. One without a branch of its own ends in
    // the last else and is tested as the stitch page.
    Screens::addScreenLanguageAndThemeRows({QStringLiteral("compress"), QStringLiteral("resize"),
                                            QStringLiteral("effects"), QStringLiteral("overlay"),
                                            QStringLiteral("stitch")});
}

void TestImageToolNotices::noticeKeepsClearOfTheRun()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    ProviderContainer container(Screens::languageOverrides(language));
    QWidget *page = nullptr;
    // Filled by the branch and called after the window is exposed, so the loaded page is laid out
    // at its real size.
    std::function<void()> load;
    if (screen == QLatin1String("compress")) {
        auto *compress = new ImageCompressPage(container);
        page = compress;
        // The page pointer is captured by value, because the local variable of the branch is gone
        // when load runs.
        load = [this, compress] { waitForTask(compress->handleDroppedFiles(m_pictures)); };
    } else if (screen == QLatin1String("resize")) {
        auto *resize = new ImageResizePage(container);
        page = resize;
        load = [this, resize] { waitForTask(resize->loadFile(m_pictures.first(), QStringLiteral("left.png"))); };
    } else if (screen == QLatin1String("effects")) {
        auto *effects = new ImageEffectsPage(container, 0);
        page = effects;
        load = [this, effects] { waitForTask(effects->handleDroppedFiles({m_pictures.first()})); };
    } else if (screen == QLatin1String("overlay")) {
        auto *overlay = new ImageOverlayPage(container);
        page = overlay;
        load = [this, overlay] { waitForTask(overlay->addImageFiles(m_pictures)); };
    } else {
        auto *stitch = new ImageStitchHorizontalPage(container);
        page = stitch;
        load = [this, stitch] { waitForTask(stitch->addImageFiles(m_pictures)); };
    }
    // The frame has to exist before the notice is raised, as its listener is what the bar is
    // measured through.
    FeedbackFrame frame(container, page, QSize(1280, 800));
    // Bars centre right of the open sidebar, as the shell places them at this width.
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    load();
    QPushButton *run = nullptr;
    // The macro evaluates the whole expression on each try, so the search is repeated until the
    // button is there and visible. run keeps the result of the last try, and the checks below use
    // it.
    QTRY_VERIFY((run = page->findChild<QPushButton *>(MCPDebugKeys::actionBottomBarPrimary())) && run->isVisible());

    // Raised on the container directly and not by a failing run, so all five screens show the same
    // long text.
    container.notifier(appFeedbackProvider)
        .localFailure(QStringLiteral("“left.png” could not be written: the disk is full, so nothing was saved there"));
    QTRY_VERIFY(frame.barShown());
    // A few passes of the event loop let pending layout and move events through. Measuring as soon
    // as the bar is shown could catch it before it has its final place.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(frame.barClearOf(run));
    // Nor the rest of the bar the button is in: what the run will make.
    QWidget *actions = run;
    // Climbs from the button to the ActionBottomBar around it. Without one the loop ends on null,
    // which the next check reports.
    while (actions && !qobject_cast<ActionBottomBar *>(actions))
        actions = actions->parentWidget();
    QVERIFY(actions);
    QVERIFY(frame.barClearOf(actions));
    // Keeping clear of the bar must not be reached by pushing the notice out of the window.
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    // Dark rows are told apart by theme only: compress gives image_notice_clear_compress_dark.png,
    // and a light en_US row image_notice_clear_compress_en_US.png. More than one dark row for a
    // screen would write the same file.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("image_notice_clear_%1_%2.png").arg(screen, suffix)));
}

void TestImageToolNotices::successNoticeKeepsClearOfTheOutput_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
    // Three screens, two languages and two window sizes make 3 x 2 x 2 = 12 rows, with tags such
    // as "barcode zh_CN 1024x700".
    for (const char *screen : {"barcode", "watermark", "batch_qrcode"}) {
        for (const char *language : {"zh_CN", "en_US"}) {
            for (const QSize window : {QSize(1024, 700), QSize(1280, 800)})
                QTest::addRow("%s %s %dx%d", screen, language, window.width(), window.height())
                    << QString::fromLatin1(screen) << QString::fromLatin1(language) << window;
        }
    }
}

// The notice of a finished save or run leaves in view what the user checks or
// changes before the next one: the output settings, the progress box.
void TestImageToolNotices::successNoticeKeepsClearOfTheOutput()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(QSize, window);
    // Two of the run lambdas hold this folder by reference, so it has to live until the end of the
    // test.
    QTemporaryDir out;
    ProviderContainer container(Screens::languageOverrides(language));
    QWidget *page = nullptr;
    // prepare brings the page to a state it can run from, run does the work and waits for it, and
    // controls looks up the widgets to keep in view. controls is called after the run, so it
    // returns the widgets as they are then.
    std::function<void()> prepare;
    std::function<void()> run;
    std::function<QList<QWidget *>()> controls;
    if (screen == QLatin1String("barcode")) {
        auto *barcode = new ImageBarcodePage(container);
        page = barcode;
        prepare = [barcode] { barcode->settingsWidgets()->typeTile()->chip(QStringLiteral("EAN13"))->click(); };
        run = [this, barcode, &out] {
            // Queued before the save starts: a picker without an answer counts as cancelled, and
            // nothing would be saved.
            m_platform.filePicker->answers.push_back({out.path()});
            waitForTask(barcode->saveBarcode());
        };
        controls = [barcode] {
            // A missing tile becomes a null entry in the list, which fails the check in the loop
            // below instead of crashing here.
            auto *format = barcode->findChild<SelectSettingTile *>(MCPDebugKeys::barcodeFormatTile());
            return QList<QWidget *>{barcode->findChild<QWidget *>(MCPDebugKeys::barcodeFolderRow()),
                                    format ? format->chip(QStringLiteral("png")) : nullptr, barcode->saveButton()};
        };
    } else if (screen == QLatin1String("watermark")) {
        auto *watermark = new ImageWatermarkPage(container, QStringLiteral("text"));
        page = watermark;
        prepare = [this, watermark] {
            watermark->setImage(m_pictures.first());
            // setImage is not awaited, so its work has to settle before run applies the watermark.
            settleImageToolWork();
        };
        run = [watermark] { waitForTask(watermark->applyWatermark()); };
        controls = [watermark] {
            return QList<QWidget *>{watermark->findChild<QWidget *>(MCPDebugKeys::watermarkSuffixField()),
                                    watermark->settingsPanel()->findChild<OutputLocationRow *>()};
        };
    } else {
        auto *batch = new ImageBatchQrcodePage(container);
        page = batch;
        prepare = [batch] { batch->contentArea()->field()->setPlainText(QStringLiteral("a\nb")); };
        run = [this, batch, &out] {
            // As for the barcode, the answer has to be waiting before the batch asks where to
            // write.
            m_platform.filePicker->answers.push_back({out.path()});
            waitForTask(batch->generateBatchQRCodes());
        };
        controls = [batch] { return QList<QWidget *>{batch->findChild<QWidget *>(MCPDebugKeys::batchCodeProgress())}; };
    }
    FeedbackFrame frame(container, page, window);
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    prepare();
    // The settings column scrolled to its end, where the output settings are.
    QCoreApplication::processEvents();
    // The maximum of a scroll bar is right only after the layout has run, hence the event pass
    // before this loop. All scroll areas of the page go to their end, not just that of the
    // settings.
    for (QScrollArea *scroll : page->findChildren<QScrollArea *>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    run();
    // Checked before any geometry, so a run that failed is reported as such and not as a misplaced
    // notice.
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    QTRY_VERIFY(frame.barShown());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    for (QWidget *control : controls()) {
        QVERIFY(control && control->isVisible());
        // On failure the message gives the name of the covered control and its rectangle in x, y
        // and width x height.
        QVERIFY2(frame.barClearOf(control), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 under the notice")
                                                           .arg(control->objectName())
                                                           .arg(frame.areaOf(control).x())
                                                           .arg(frame.areaOf(control).y())
                                                           .arg(frame.areaOf(control).width())
                                                           .arg(frame.areaOf(control).height())));
    }
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    // The width is part of the file name, so the pictures of the 1024 and the 1280 window do not
    // overwrite each other.
    QVERIFY(Screens::shoot(
        &frame.window,
        QStringLiteral("image_notice_output_%1_%2_%3.png").arg(screen, language, QString::number(window.width()))));
}

void TestImageToolNotices::noticeKeepsBesideTheSettings_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    for (const char *language : {"zh_CN", "en_US"}) {
        // Two languages and three screens give six rows. The space in "batch watermark" is
        // replaced before the name goes into a file name.
        for (const char *screen : {"watermark", "batch watermark", "metadata"})
            QTest::addRow("%s %s", screen, language) << screen << language;
    }
}

// The settings beside the picture are controls from top to bottom, scrolled
// to wherever the user left them: a notice keeps to the picture's side of
// them, where the window leaves it room.
void TestImageToolNotices::noticeKeepsBesideTheSettings()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    ProviderContainer container(Screens::languageOverrides(language));
    QWidget *page = nullptr;
    // Called only after the window is exposed. The pages differ in how they take files, so the
    // branch picks the method and the number of pictures.
    std::function<void()> load;
    if (screen == QLatin1String("watermark")) {
        auto *watermark = new ImageWatermarkPage(container, QStringLiteral("text"));
        page = watermark;
        load = [this, watermark] { waitForTask(watermark->handleDroppedFiles({m_pictures.first()})); };
    } else if (screen == QLatin1String("batch watermark")) {
        auto *batch = new ImageBatchWatermarkPage(container);
        page = batch;
        load = [this, batch] { waitForTask(batch->addFiles(m_pictures)); };
    } else {
        auto *metadata = new ImageMetadataRemovePage(container);
        page = metadata;
        load = [this, metadata] { waitForTask(metadata->handleDrop(m_pictures)); };
    }
    FeedbackFrame frame(container, page, QSize(1280, 800));
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    load();
    auto *layout = page->findChild<AdaptiveSidePanelLayout *>();
    QVERIFY(layout);
    // The rule holds only with the settings beside the picture, so the test waits for that layout.
    // In a stacked one there would be no picture's side to keep to.
    QTRY_VERIFY(layout->isSideBySide() && layout->scope()->isVisible());

    // Only the words matter here: no step of this test writes the file the notice names.
    container.notifier(appFeedbackProvider)
        .success(QStringLiteral("Output file: /home/user/Pictures/left_watermarked.png"),
                 {.title = QStringLiteral("Saved")});
    QTRY_VERIFY(frame.barShown());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // A failure prints the left and right end of the bar and where the settings begin, which shows
    // how far they overlap.
    QVERIFY2(frame.barClearOf(layout->scope()), qPrintable(QStringLiteral("bar %1..%2, settings from %3")
                                                               .arg(frame.areaOf(frame.bar()).left())
                                                               .arg(frame.areaOf(frame.bar()).right())
                                                               .arg(frame.areaOf(layout->scope()).left())));
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    // replace changes the string in place, so it works on a copy of screen: "batch watermark"
    // becomes batch_watermark in the file name.
    QVERIFY(
        Screens::shoot(&frame.window, QStringLiteral("image_notice_beside_%1_%2.png")
                                          .arg(QString(screen).replace(QLatin1Char(' '), QLatin1Char('_')), language)));
}

#include "test_image_tool_notices.moc"

APP_TEST(TestImageToolNotices)
