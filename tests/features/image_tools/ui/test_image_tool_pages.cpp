/*
 * Drives the image tool catalogue and the compress, resize, crop, rotate and metadata pages much
 * as a user would, then checks page state, notices and the files written. Dialogs are answered by
 * a fake picker whose answers are queued before the page asks. Where a test calls a page method
 * that returns a task it waits with waitForTask; where a click or drop starts the work it polls
 * with the QTRY macros. Notices are read from the ProviderContainer, and their ids tell a new
 * notice from an earlier one with the same text. Tests that need pictures write them into
 * temporary folders, so the names of the results can be foretold.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/log/app_log_config.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "core/log/rotating_file_log_output.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"
#include "core/utils/format_utils.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_compress/compress_settings_panel.h"
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "features/image_tools/ui/pages/image_crop/crop_geometry.h"
#include "features/image_tools/ui/pages/image_crop/image_crop_page.h"
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"
#include "features/image_tools/ui/pages/image_rotate/image_rotate_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

QString screenshotPath(const QString &name)
{
    // mkpath also succeeds when the folder exists, so each caller can go through here without
    // checking first.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    return QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name);
}

// Press and release delivered to the widget itself, wherever it is scrolled.
void tapCentre(QWidget *widget)
{
    // The event needs the point twice: in the widget's own coordinates and, through mapToGlobal,
    // on the screen.
    const QPointF centre = QRectF(widget->rect()).center();
    // The two button arguments are the button that caused the event and the buttons held during
    // it. For a press both are the left one.
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // On release the left button caused the event but is no longer held, hence NoButton as the
    // second argument.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Returns null if there is no such button. Some tests rely on that to check that a button is not
// offered.
QPushButton *buttonNamed(QWidget *root, const QString &name)
{
    return root->findChild<QPushButton *>(name);
}

// findChildren also returns hidden widgets. A list that equals the expected one therefore shows
// that the other sections are gone from the page, not just hidden.
QStringList categoryNames(QWidget *page)
{
    QStringList names;
    for (QWidget *section : page->findChildren<QWidget *>(MCPDebugKeys::imageToolCategory()))
        names << section->property("categoryName").toString();
    return names;
}

// Console lines of the log pipeline at debug level.
struct DebugLogCapture
{
    // The log preferences are kept in an ini file in here, so the test does not touch the settings
    // of the user who runs it.
    QTemporaryDir dir;
    // Shared with the sink, which holds its own reference, so a call still under way when this
    // object goes does not write to freed memory.
    std::shared_ptr<QStringList> lines = std::make_shared<QStringList>();
    // Guards lines, since the sink may be called from another thread than the one that runs the
    // test.
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();

    DebugLogCapture()
    {
        AppLogService &service = AppLogService::instance();
        // Set before updateConfig, so whatever that call stores goes to the temporary file.
        service.setPreferences(std::make_unique<QSettingsLogPreferences>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("log.ini")), QSettings::IniFormat)));
        AppLogConfig config = service.config();
        config.level = AppLogLevel::debug;
        // The test reads the lines from the console sink, so no log file is needed.
        config.fileLoggingEnabled = false;
        waitForTask(service.updateConfig(config));
        // The lambda captures copies of the two shared pointers and not this, which keeps it
        // independent of the life of the capture object.
        service.output().setConsoleSink([lines = lines, mutex = mutex](const QStringList &l) {
            const QMutexLocker lock(mutex.get());
            *lines << l;
        });
    }
    // An empty function takes the sink out, so log lines of later tests are not collected.
    ~DebugLogCapture() { AppLogService::instance().output().setConsoleSink({}); }
    bool contains(const QString &text)
    {
        // The lock covers the whole search, because the sink may append while the list is read. A
        // line counts if the text occurs anywhere in it.
        const QMutexLocker lock(mutex.get());
        return !lines->filter(text).isEmpty();
    }
};

} // namespace

// Tests build their own container and pages, so settings and notices start afresh in each. The
// fake platform is the one thing they share.
class TestImageToolPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void compressUnreadablePictureIsTranslated_data();
    void compressUnreadablePictureIsTranslated();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void pictureReadPastItsDamageWorks_data();
    void pictureReadPastItsDamageWorks();
    void catalogueSearch_data();
    void catalogueSearch();
    void catalogueSearchScreens_data();
    void catalogueSearchScreens();
    void catalogueNavigation();
    void catalogueUnknownIdIsLogged();
    void compressWholeRun();
    void compressEveryFileFails();
    void compressPartialRunSaysSo_data();
    void compressPartialRunSaysSo();
    void compressCancelAfterCurrentFile();
    void compressCustomFolderAsksFirst();
    void compressFolderGoneEndsTheRun_data();
    void compressFolderGoneEndsTheRun();
    void compressSettingsFields();
    void compressKeepsUiThreadFree();
    void resizePage();
    void cropGestures();
    void cropSavesUnderFreeNames();
    void cropOutputChoiceIsOneControl();
    void cropUndecodableReturnsToDropZone();
    void rotatePage();
    void rotatePreviewMatchesWrittenFile();
    void metadataPage();

private:
    // Its request lists can hold entries of earlier tests. Tests therefore look at the last
    // request, or compare with a size read beforehand.
    FakePlatform m_platform;
};

namespace {

// Visible and enabled are not enough: a widget without a laid out size gives a mouse click nothing
// to hit. Null gives false, so the function can be polled while the button does not exist yet.
bool clickable(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && !widget->size().isEmpty();
}

} // namespace

void TestImageToolPages::initTestCase()
{
    // The look the host gives the application, so the screenshots show it.
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    // Fusion draws from the palette on every platform, while native styles may ignore parts of it,
    // so the colours set next take effect.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ThemeRenderer::palette(theme));
    qApp->setStyleSheet(ThemeRenderer::styleSheet(theme));
}

// The lists are compared in order, so they must follow the order in which the page shows its
// sections and cards.
void TestImageToolPages::catalogueSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("tools");
    QTest::newRow("压缩") << QStringLiteral("压缩") << QStringList{"图片优化"}
                          << QStringList{"home_feature_compress", "home_feature_batch_compress"};
    QTest::newRow("exif") << QStringLiteral("exif") << QStringList{"图片优化", "图片信息"}
                          << QStringList{"home_feature_strip_exif", "home_feature_exif_info"};
    // Same expectation as the row before it: the search ignores case.
    QTest::newRow("EXIF") << QStringLiteral("EXIF") << QStringList{"图片优化", "图片信息"}
                          << QStringList{"home_feature_strip_exif", "home_feature_exif_info"};
    // Neither card has the word in its object name, so the match comes from other text of the
    // tool. It also spans two sections, which must both stay.
    QTest::newRow("logo") << QStringLiteral("logo") << QStringList{"图片水印", "二维码 / 条形码"}
                          << QStringList{"home_feature_image_watermark", "home_feature_qrcode_generate"};
    // Other names of a tool: its id and its English name.
    QTest::newRow("QR") << QStringLiteral("QR") << QStringList{"二维码 / 条形码"}
                        << QStringList{"home_feature_qrcode_generate", "home_feature_batch_qrcode",
                                       MCPDebugKeys::text::homeFeatureQrcodeDecode};
    QTest::newRow("stitch") << QStringLiteral("Stitch") << QStringList{"图片合成"}
                            << QStringList{"home_feature_stitch"};
    // With both lists empty the test body expects the label that says nothing matches.
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{} << QStringList{};
}

void TestImageToolPages::catalogueSearch()
{
    QFETCH(QString, query);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, tools);
    // Without a language override the page comes up in simplified Chinese, which the texts
    // compared below depend on.
    ProviderContainer container;
    ImageToolsPage page(container);
    page.resize(1200, 900);
    page.show();
    ImageToolsPage *lite = &page;
    // All seven sections are there before the search, and the same number has to be back once it
    // is cleared.
    QCOMPARE(categoryNames(&page).size(), 7);
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::imageToolsQuickActions())->isVisible());
    lite->searchField()->setText(query);
    // Compared straight after setText with no wait, so the filter has to do its work inside that
    // call.
    QCOMPARE(categoryNames(&page), categories);
    QStringList shown;
    // The prefix picks the tool cards and leaves out the quick actions, whose names start with
    // image_tool_quick.
    for (QWidget *card : page.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^home_feature_"))))
        shown << card->objectName();
    QCOMPARE(shown, tools);
    QVERIFY(!page.findChild<QWidget *>(MCPDebugKeys::imageToolsQuickActions())->isVisible());
    // No match says so instead of leaving the list blank.
    auto *none = page.findChild<QLabel *>(MCPDebugKeys::imageToolsNoMatch());
    // The label has to exist exactly when no tool is expected, so this covers both a missing and a
    // needless message.
    QCOMPARE(none != nullptr, tools.isEmpty());
    if (none)
        QCOMPARE(none->text(), QStringLiteral("没有匹配的工具"));
    // The count is that of the matches, not of the section: the exif row shows a third tool in
    // this same section.
    if (query == QStringLiteral("压缩"))
        QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::imageToolCategoryCount())->text(), QStringLiteral("2 个工具"));
    // The clear button has to undo all the search did: query, sections, quick actions and the
    // label.
    page.findChild<QAbstractButton *>(MCPDebugKeys::imageToolsSearchClear())->click();
    QCOMPARE(lite->query(), QString());
    QCOMPARE(categoryNames(&page).size(), 7);
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::imageToolsQuickActions())->isVisible());
    QVERIFY(!page.findChild<QLabel *>(MCPDebugKeys::imageToolsNoMatch()));
    // Only one row goes on to the layout check and the picture. By now the search is cleared, so
    // it is the full catalogue that is measured. The lower bound of 60 also catches a grid whose
    // heightForWidth is itself close to nothing.
    if (query == QStringLiteral("压缩")) {
        QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::imageToolCategory())->isVisible());
        // The tool grids take the height of their tiles.
        for (ImagePreviewGrid *grid : page.findChildren<ImagePreviewGrid *>())
            QTRY_VERIFY2(
                grid->height() >= grid->heightForWidth(grid->width()) && grid->height() > 60,
                qPrintable(QStringLiteral("%1 < %2").arg(grid->height()).arg(grid->heightForWidth(grid->width()))));
        page.grab().save(screenshotPath(QStringLiteral("image_tools_catalogue.png")));
    }
}

void TestImageToolPages::catalogueSearchScreens_data()
{
    // The row tags go into the screenshot names, so they have to be usable in a file name.
    Screens::addLanguageAndThemeRows();
}

// A search by another name of the tools, and one that finds nothing, as a
// user sees them.
void TestImageToolPages::catalogueSearchScreens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // QVERIFY and QCOMPARE leave the function on failure. The guard restores the light look on
    // that way out too.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    ProviderContainer container(Screens::languageOverrides(language));
    ImageToolsPage page(container);
    page.resize(1280, 800);
    page.show();
    page.searchField()->setText(QStringLiteral("qr"));
    QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::homeFeatureQrcodeDecode()));
    // The tools found by "qr" all belong to one section, so the others must be gone.
    QCOMPARE(categoryNames(&page).size(), 1);
    QVERIFY(Screens::shoot(&page, QStringLiteral("image_tools_search_qr_%1.png").arg(tag)));
    page.searchField()->setText(QStringLiteral("zzz"));
    auto *none = page.findChild<QLabel *>(MCPDebugKeys::imageToolsNoMatch());
    // Checked before the pointer is used in the wait below, so a missing label is a failure and
    // not a crash.
    QVERIFY(none);
    QTRY_VERIFY(none->isVisible());
    // Traditional and simplified Chinese differ in the first character of this sentence, so a
    // mixed-up language is noticed.
    if (language == QLatin1String("en_US"))
        QCOMPARE(none->text(), QStringLiteral("No tool matches"));
    else
        QCOMPARE(none->text(), language == QLatin1String("zh_TW") ? QStringLiteral("沒有匹配的工具")
                                                                  : QStringLiteral("没有匹配的工具"));
    QVERIFY(Screens::shoot(&page, QStringLiteral("image_tools_search_none_%1.png").arg(tag)));
}

void TestImageToolPages::catalogueNavigation()
{
    ProviderContainer container;
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    // The catalogue opens tools through the navigator it sits in, so it has to be the root before
    // a card is tapped.
    navigator.setRoot(catalogue);
    navigator.resize(1200, 900);
    navigator.show();
    // Connected before any tap, so it also records a location wrongly asked for by one of the
    // cards in the loop.
    QSignalSpy locations(&navigator, &Navigator::locationRequested);

    // Pairs the object name of a card with that of the page it opens. Several cards share a page,
    // for example single and batch compress.
    const QList<std::pair<QString, QString>> cards{
        {"home_feature_compress", MCPDebugKeys::text::imageCompressPage},
        {"home_feature_batch_compress", MCPDebugKeys::text::imageCompressPage},
        {"home_feature_strip_exif", MCPDebugKeys::text::imageMetadataRemovePage},
        {"home_feature_resize", MCPDebugKeys::text::imageResizePage},
        {"home_feature_crop", MCPDebugKeys::text::imageCropPage},
        {"home_feature_rotate", MCPDebugKeys::text::imageRotatePage},
        {"home_feature_watermark", MCPDebugKeys::text::imageWatermarkPage},
        {"home_feature_image_watermark", MCPDebugKeys::text::imageWatermarkPage},
        {"home_feature_batch_watermark", MCPDebugKeys::text::imageBatchWatermarkPage},
        {"image_tool_quick_compress", MCPDebugKeys::text::imageCompressPage}};
    for (const auto &[key, page] : cards) {
        // Searched below the catalogue and not the navigator, so a widget of an opened page cannot
        // be taken for a card.
        QWidget *card = catalogue->findChild<QWidget *>(key);
        QVERIFY2(card, qPrintable(key));
        // The events go straight to the card, so one that is scrolled out of view can be tapped as
        // well.
        tapCentre(card);
        // Root plus tool page make 2. Each pass has to return to 1 before the next card, or the
        // depth would keep growing.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.top()->objectName(), page);
        // The tool page's back control returns to the catalogue.
        auto *back = navigator.top()->findChild<QAbstractButton *>(MCPDebugKeys::imageToolBack());
        QVERIFY(back);
        back->click();
        QCOMPARE(navigator.depth(), 1);
    }
    // Conversion lies outside the image tools, so this card pushes no page but asks for a
    // location.
    tapCentre(catalogue->findChild<QWidget *>(MCPDebugKeys::imageToolQuickConvert()));
    QCOMPARE(navigator.depth(), 1);
    // One signal over the whole test: the cards tapped in the loop asked for none.
    QCOMPARE(locations.size(), 1);
    QCOMPARE(locations.at(0).at(0).toString(), QStringLiteral("/convert"));
}

void TestImageToolPages::catalogueUnknownIdIsLogged()
{
    // Created first, so the sink is in place before the line it should catch is logged.
    DebugLogCapture capture;
    ProviderContainer container;
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    navigator.setRoot(catalogue);
    // An unknown id is refused with false and pushes nothing, so the user stays in the catalogue.
    QVERIFY(!catalogue->navigateToTool(QStringLiteral("no_such_tool")));
    QCOMPARE(navigator.depth(), 1);
    // The log line may reach the sink later than the call returns, so it is waited for.
    QTRY_VERIFY(capture.contains(QStringLiteral("未注册的图片工具路由: no_such_tool")));
    // The counterpart with a known id shows that the refusal above is not the answer to
    // everything.
    QVERIFY(catalogue->navigateToTool(QStringLiteral("metadata_remove")));
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::imageMetadataRemovePage());
}

// Follows one run from choosing files to an empty page again: picker, drop, run, notice, results,
// reveal, continue. Two inputs are good and one is not, so the path for a partly failed run is
// covered as well.
void TestImageToolPages::compressWholeRun()
{
    QTemporaryDir dir;
    const QString a = Fixtures::write(dir, QStringLiteral("a.jpg"), Fixtures::jpeg(Fixtures::photo(320, 240), 95));
    // The upper-case ending has to be stored as jpg, and the result is expected under
    // photo_compressed.jpg.
    const QString b = Fixtures::write(dir, QStringLiteral("photo.JPG"), Fixtures::jpeg(Fixtures::photo(200, 150), 95));
    // The name says JPEG but the bytes do not. The file is let into the list by its name and fails
    // only when the run tries to read it.
    const QString bad = Fixtures::write(dir, QStringLiteral("bad.jpg"), QByteArray("this is text, not a picture"));
    ProviderContainer container;
    ImageCompressPage page(container);
    page.resize(1280, 860);
    page.show();
    page.grab().save(screenshotPath(QStringLiteral("image_compress_empty.png")));

    // Queued before the click, because the picker takes its answer as soon as the page opens it.
    m_platform.filePicker->answers.push_back({a, b});
    buttonNamed(&page, MCPDebugKeys::imageDropZoneSelectImage())->click();
    QTRY_COMPARE(page.files().size(), 2);
    // The extensions the page handed to the dialog: this is the set of formats offered to the
    // user.
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, (QStringList{"jpg", "jpeg", "png", "webp", "gif"}));
    // A drop on the list adds only what is new.
    dropPaths(page.findChild<QWidget *>(MCPDebugKeys::compressListView()), {a, bad, dir.filePath("notes.txt")});
    // Of the three dropped paths a.jpg is listed already and notes.txt is no picture, so 2 + 1 = 3
    // files remain.
    QTRY_COMPARE(page.files().size(), 3);
    QCOMPARE(page.files().at(2).name, QStringLiteral("bad.jpg"));
    QCOMPARE(page.files().at(1).extension, QStringLiteral("jpg"));
    // Thumbnails appear after the files are listed. The wait keeps the screenshot from showing
    // empty tiles.
    QTRY_VERIFY(page.findChild<ImageGridPreview *>()->hasThumbnail());
    page.grab().save(screenshotPath(QStringLiteral("image_compress_list.png")));

    // Read before the click, so the wait further down ends on the notice of this run and not on an
    // older one.
    const int noticeBefore = lastImageToolNoticeId(container);
    // The bar may still be settling in on a busy machine: click it once it can be hit.
    QTRY_VERIFY(clickable(buttonNamed(&page, MCPDebugKeys::actionBottomBarPrimary())));
    QTest::mouseClick(buttonNamed(&page, MCPDebugKeys::actionBottomBarPrimary()), Qt::LeftButton);
    // Tiny files can all finish inside the click on a busy machine.
    if (page.isProcessing())
        QVERIFY(!buttonNamed(&page, MCPDebugKeys::fileListClear())->isEnabled());
    // The notice marks the end of the run. Three files get 20 seconds, more than the default of
    // the macro, for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(lastImageToolNoticeId(container) != noticeBefore, 20000);
    QVERIFY(QFileInfo::exists(dir.filePath("a_compressed.jpg")));
    QVERIFY(QFileInfo::exists(dir.filePath("photo_compressed.jpg")));
    // Each entry is the file name followed by the reason, in the language of the page.
    QCOMPARE(page.failedItems(), QStringList{QStringLiteral("bad.jpg: 无法读取这张图片：文件已损坏或格式不受支持")});
    QCOMPARE(page.files().at(0).status, CompressStatus::completed);
    QCOMPARE(page.files().at(0).outputPath, dir.filePath("a_compressed.jpg"));
    QCOMPARE(page.files().at(2).status, CompressStatus::failed);
    const std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QVERIFY(notice);
    // A run with a failure is no success: the counts come as a warning.
    QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
    QCOMPARE(notice->message, QStringLiteral("压缩完成！成功 2 个，失败 1 个"));
    QVERIFY(page.showResults());
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::compressFailedItems())->text(),
             QStringLiteral("失败项: bad.jpg: 无法读取这张图片：文件已损坏或格式不受支持"));
    QPushButton *open = buttonNamed(&page, MCPDebugKeys::processResultOpenFolder());
    QVERIFY(open);
    open->click();
    // Two files were written, but the first result is the one that is revealed.
    QTRY_COMPARE(m_platform.opener->revealedPaths, QStringList{dir.filePath("a_compressed.jpg")});
    QGraphicsOpacityEffect *fade = page.findChild<QGraphicsOpacityEffect *>();
    QVERIFY(fade);
    // The results fade in. At opacity 1.0 the fade is over, so the screenshot shows them fully.
    QTRY_COMPARE(fade->opacity(), 1.0);
    page.grab().save(screenshotPath(QStringLiteral("image_compress_results.png")));
    // Going on empties the list and leaves the results, so the next run starts from nothing.
    buttonNamed(&page, MCPDebugKeys::compressContinue())->click();
    QVERIFY(page.files().isEmpty());
    QVERIFY(!page.showResults());
}

void TestImageToolPages::compressUnreadablePictureIsTranslated_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// A picture that cannot be decoded is named with the reason in the interface
// language, not the service's English text.
void TestImageToolPages::compressUnreadablePictureIsTranslated()
{
    // The run is repeated in each interface language, with the expected reason looked up through
    // the same container as the page.
    QFETCH(QString, language);
    QTemporaryDir dir;
    Fixtures::write(dir, QStringLiteral("bad.jpg"), QByteArray("not a picture"));
    ProviderContainer container(Screens::languageOverrides(language));
    ImageCompressPage page(container);
    // The folder holds just the one damaged file, so selectFolder lists exactly that.
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.selectFolder());
    QCOMPARE(page.files().size(), 1);
    waitForTask(page.startCompress());
    const QString reason = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable"));
    QCOMPARE(page.failedItems(), QStringList{QStringLiteral("bad.jpg: ") + reason});
    QVERIFY(!reason.contains(QStringLiteral("Cannot parse")));
    // The comparison above takes both texts from the same lookup, so it would also accept a text
    // nobody translated. Looking for Chinese characters closes that gap: there must be none in
    // English and some in the other languages.
    QCOMPARE(Screens::hasHan(reason), language != QLatin1String("en_US"));
}

void TestImageToolPages::unreadablePictureIsNamed_data()
{
    Fixtures::addUnreadablePictureRows();
}

// Whatever the service's words, the page says in the window's language which
// picture cannot be read.
void TestImageToolPages::unreadablePictureIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, name, bytes);
    ProviderContainer container(Screens::languageOverrides(language));
    // The file name is put into the translated sentence. This sentence is then expected inside the
    // notices of resize, rotate and crop, and on the metadata tile.
    const QString sentence = i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable_file"), {},
                                      {{QStringLiteral("file"), name}});
    QVERIFY(sentence.contains(name));
    QCOMPARE(Screens::hasHan(sentence), language != QLatin1String("en_US"));

    ImageResizePage resize(container);
    waitForTask(resize.loadFile(path, name));
    // Resize takes the file when it is loaded and reports the damage only when applied.
    waitForTask(resize.apply());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    // Two translations are nested: the sentence about the picture becomes the error argument of
    // the resize message.
    QCOMPARE(lastImageToolFeedback(container)->message,
             i18n::tr(&container, QStringLiteral("image_tools.resize.process_failed"), {},
                      {{QStringLiteral("error"), sentence}}));

    // Rotate and crop refuse the picture when it loads.
    const auto loadNotice = i18n::tr(&container, QStringLiteral("image_tools.common.load_image_failed"), {},
                                     {{QStringLiteral("error"), sentence}});
    int noticeBefore = lastImageToolNoticeId(container);
    ImageRotatePage rotate(container);
    waitForTask(rotate.loadImage(path));
    QTRY_VERIFY(lastImageToolNoticeId(container) != noticeBefore);
    QCOMPARE(lastImageToolFeedback(container)->message, loadNotice);
    // Rotate and crop give the same text. Without a fresh id the check on crop would be met by the
    // notice rotate left behind.
    noticeBefore = lastImageToolNoticeId(container);
    ImageCropPage crop(container);
    waitForTask(crop.loadImage(path));
    QTRY_VERIFY(lastImageToolNoticeId(container) != noticeBefore);
    QCOMPARE(lastImageToolFeedback(container)->message, loadNotice);

    // A batch line names the file, then gives the cause.
    ImageCompressPage compress(container);
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(compress.selectFolder());
    // One file also shows that the failed resize, rotate and crop left no result in the folder.
    QCOMPARE(compress.files().size(), 1);
    waitForTask(compress.startCompress());
    QCOMPARE(compress.failedItems(),
             QStringList{name + QStringLiteral(": ")
                         + i18n::tr(&container, QStringLiteral("common.picture_failure.unreadable"))});

    // Metadata removal says it on the failed picture's tile.
    ImageMetadataRemovePage metadata(container);
    metadata.show();
    waitForTask(metadata.handleDrop({path}));
    // A dropped file is selected from the start, and startProcessing works on the selection, so no
    // further step is needed.
    QCOMPARE(metadata.selectedPaths().size(), 1);
    waitForTask(metadata.startProcessing());
    QCOMPARE(metadata.failedCount(), 1);
    QCOMPARE(metadata.files().constFirst().error, sentence);
    QWidget *tile = nullptr;
    // All tiles share one object name, so the right one is found by its path property. If none
    // matches, tile stays null and the next check fails.
    for (QWidget *candidate : metadata.findChildren<QWidget *>(MCPDebugKeys::metadataTile()))
        tile = candidate->property("path").toString() == path ? candidate : tile;
    QVERIFY(tile);
    QCOMPARE(tile->toolTip(), sentence);
}

void TestImageToolPages::pictureReadPastItsDamageWorks_data()
{
    Fixtures::addReadPastDamageRows();
}

// A JPEG libjpeg reads past its damage goes through compress, resize and
// rotate as its clean twin does, to the same files.
void TestImageToolPages::pictureReadPastItsDamageWorks()
{
    // The row carries a damaged picture in bytes and an intact one in clean. Both are run under
    // the same file name.
    const Fixtures::ReadPastDamageRow row = Fixtures::readPastDamageRow();
    const QString &name = row.name;
    ProviderContainer container(Screens::languageOverrides(row.language));
    // Runs compress, resize and rotate on one input in a fresh folder and returns what succeeded
    // and what was written. The folder is removed on return, so the files are read into memory
    // first.
    const auto written = [&](const QByteArray &input) {
        QTemporaryDir dir;
        const QString path = Fixtures::write(dir, name, input);
        ImageCompressPage compress(container);
        m_platform.filePicker->answers.push_back({dir.path()});
        // Compress has to go first. It takes all pictures of the folder, and after the other two
        // their results would be among them, which would break the check for a single file.
        waitForTask(compress.selectFolder());
        waitForTask(compress.startCompress());
        const bool compressed = compress.files().size() == 1 && compress.failedItems().isEmpty()
                                && compress.files().constFirst().status == CompressStatus::completed;
        ImageResizePage resize(container);
        waitForTask(resize.loadFile(path, name));
        resize.setScalePercent(50);
        waitForTask(resize.apply());
        const bool resized = lastImageToolFeedback(container)->severity == AppFeedbackSeverity::success;
        // The resize has already left a success notice, so a success alone would prove nothing for
        // rotate; it also needs a new id.
        const int noticeBefore = lastImageToolNoticeId(container);
        ImageRotatePage rotate(container);
        waitForTask(rotate.loadImage(path));
        rotate.setAngle(90);
        waitForTask(rotate.applyTransform());
        const bool rotated = lastImageToolNoticeId(container) != noticeBefore
                             && lastImageToolFeedback(container)->severity == AppFeedbackSeverity::success;
        // Names and bytes alternate: entry 0 is a name, entry 1 the content of that file, and so
        // on.
        QList<QByteArray> files;
        for (const QString &file : Fixtures::files(dir))
            files << file.toUtf8() << Fixtures::read(dir.filePath(file));
        // The order has to match the names in the structured binding below, because the first
        // three are all bool and a swap would compile.
        return std::tuple{resized, rotated, compressed, files};
    };
    auto [resized, rotated, compressed, files] = written(row.bytes);
    QVERIFY(resized);
    QVERIFY(rotated);
    QVERIFY(compressed);
    QCOMPARE(files.size(), 8); // the picture and three results, each name and bytes
    // Element 3 of the tuple is the list of names and bytes.
    QList<QByteArray> twin = std::get<3>(written(row.clean));
    // The inputs differ by their damage; what the tools wrote does not.
    files.removeAt(files.indexOf(name.toUtf8()) + 1);
    twin.removeAt(twin.indexOf(name.toUtf8()) + 1);
    // Seven entries are left in each list: four names and the contents of the three results. Names
    // are compared too, so a result saved under another name also fails.
    QCOMPARE(files, twin);
}

void TestImageToolPages::compressEveryFileFails()
{
    QTemporaryDir dir;
    QStringList paths;
    // Three endings with the same unreadable bytes, so the outcome does not hang on one format.
    for (const char *name : {"x.jpg", "y.png", "z.webp"})
        paths << Fixtures::write(dir, QString::fromLatin1(name), QByteArray("not a picture"));
    ProviderContainer container;
    ImageCompressPage page(container);
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.selectFolder());
    QCOMPARE(page.files().size(), 3);
    waitForTask(page.startCompress());
    // The page has to leave its busy state also when nothing succeeded.
    QVERIFY(!page.isProcessing());
    const std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    // A run without any success is an error, unlike a partly failed one, which is a warning.
    QCOMPARE(notice->severity, AppFeedbackSeverity::error);
    QCOMPARE(notice->message, QStringLiteral("批量压缩失败：3 个文件未处理"));
    // Nothing to reveal when the first file has no output.
    QVERIFY(!buttonNamed(&page, MCPDebugKeys::processResultOpenFolder()));
    // Just the three inputs are left: a failed picture leaves neither an empty nor a half-written
    // result.
    QCOMPARE(Fixtures::files(dir).size(), 3);

    // A folder without pictures warns.
    QTemporaryDir empty;
    m_platform.filePicker->answers.push_back({empty.path()});
    waitForTask(page.selectFolder());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("文件夹中没有找到支持的图片文件"));
    // The same empty folder gives another message when dropped, since a drop need not be a folder.
    waitForTask(page.handleDroppedFiles({empty.path()}));
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("没有找到支持的图片文件"));
}

void TestImageToolPages::compressPartialRunSaysSo_data()
{
    Screens::addLanguageAndThemeRows();
}

// Two of three inputs damaged: no tick and no "complete", the counts of what
// was done and what failed, and sizes of the one result only.
void TestImageToolPages::compressPartialRunSaysSo()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(320, 240), 95);
    const QString good = Fixtures::write(dir, QStringLiteral("beach.jpg"), jpeg);
    // The first 200 bytes of the good picture: it begins as a JPEG and then breaks off, a
    // different kind of damage from plain text.
    const QString cut = Fixtures::write(dir, QStringLiteral("cut.jpg"), jpeg.left(200));
    const QString text =
        Fixtures::write(dir, QStringLiteral("notes.png"), QByteArray("a shopping list, not a picture"));
    ProviderContainer container(Screens::languageOverrides(language));
    {
        // The page lives in an inner block, so it is destroyed before the look is changed back.
        ImageCompressPage page(container);
        page.resize(1280, 860);
        page.show();
        // The order of the drop fixes the indices below: 0 is the cut file, 1 the good one and 2
        // the text. The good one in the middle shows that a failure does not end the run.
        waitForTask(page.handleDroppedFiles({cut, good, text}));
        QCOMPARE(page.files().size(), 3);
        waitForTask(page.startCompress());
        QVERIFY(page.showResults());
        QCOMPARE(page.files().at(1).status, CompressStatus::completed);
        QCOMPARE(page.files().at(0).status, CompressStatus::failed);
        QCOMPARE(page.files().at(2).status, CompressStatus::failed);
        QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
        // A label that is missing gives an empty string, so the comparison fails with a message
        // instead of crashing on null.
        const auto label = [&page](const char *name) {
            auto *found = page.findChild<QLabel *>(QString::fromLatin1(name));
            return found ? found->text() : QString();
        };
        QCOMPARE(label(MCPDebugKeys::text::processResultTitle),
                 i18n::tr(&container, QStringLiteral("image_tools.layout.process_partial")));
        QVERIFY(label(MCPDebugKeys::text::processResultTitle)
                != i18n::tr(&container, QStringLiteral("image_tools.layout.process_complete")));
        // One success out of three with two failures. The numbers are passed by name, so each
        // language can order them its own way.
        QCOMPARE(
            label(MCPDebugKeys::text::processResultCounts),
            i18n::tr(&container, QStringLiteral("image_tools.layout.partial_count"), QString(),
                     {{QStringLiteral("success"), 1}, {QStringLiteral("total"), 3}, {QStringLiteral("failed"), 2}}));
        // The original size is that of file 1 alone. Counting the failed inputs would make the
        // saving look larger than it is.
        QCOMPARE(label(MCPDebugKeys::text::processResultOriginal),
                 formatBytes(page.files().at(1).size, byte_sizes::resultSizes));
        QCOMPARE(label(MCPDebugKeys::text::processResultProcessed),
                 formatBytes(page.files().at(1).compressedSize.value(), byte_sizes::resultSizes));
        QGraphicsOpacityEffect *fade = page.findChild<QGraphicsOpacityEffect *>();
        // Waits for the fade to finish, so the screenshot does not show half-transparent results.
        QTRY_COMPARE(fade->opacity(), 1.0);
        const QString suffix = dark ? QStringLiteral("dark") : language;
        QVERIFY(Screens::shoot(&page, QStringLiteral("image_compress_partial_%1.png").arg(suffix)));
        // In the English window no visible text may hold Chinese characters. On failure all texts
        // are printed with a bar between them.
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
    }
    if (dark)
        Screens::applyLook(false);
}

void TestImageToolPages::compressCancelAfterCurrentFile()
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"one.jpg", "two.jpg", "three.jpg"})
        paths << Fixtures::write(dir, QString::fromLatin1(name), Fixtures::jpeg(Fixtures::photo(160, 120)));
    ProviderContainer container;
    ImageCompressPage page(container);
    waitForTask(page.handleDroppedFiles(paths));
    QCOMPARE(page.files().size(), 3);
    // The cancel comes from inside the start of the first file, so it falls in the middle of the
    // run whatever the speed of the machine.
    connect(&page, &ImageCompressPage::fileStarted, &page, [&page](int index) {
        if (index == 0)
            page.cancelCompress();
    });
    waitForTask(page.startCompress());
    // The file under way is finished and kept. Those after it go back to the list as pending, not
    // as failed.
    QCOMPARE(page.files().at(0).status, CompressStatus::completed);
    QCOMPARE(page.files().at(1).status, CompressStatus::pending);
    QCOMPARE(page.files().at(2).status, CompressStatus::pending);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已取消批量压缩，已完成 1 个文件"));
    // The sizes count only what was written; files not run are neither done nor failed.
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::processResultProcessed())->text(),
             formatBytes(page.files().at(0).compressedSize.value(), byte_sizes::resultSizes));
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::processResultOriginal())->text(),
             formatBytes(page.files().at(0).size, byte_sizes::resultSizes));
    // Done and total are named and no failure is mentioned, although two files have no result.
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::processResultCounts())->text(),
             QStringLiteral("3 个文件中 1 个已完成"));
}

void TestImageToolPages::compressCustomFolderAsksFirst()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    // Named with an upper-case ending and encoded as WEBP by Qt, so the ending of the result
    // cannot just be copied from the input.
    const QString webp =
        Fixtures::write(dir, QStringLiteral("Photo.WEBP"), Fixtures::viaQt(Fixtures::photo(64, 48), "webp"));
    ProviderContainer container;
    ImageCompressPage page(container);
    waitForTask(page.handleDroppedFiles({webp}));
    // Clicking the chip changes only the mode; the folder is asked for when the run starts.
    page.settingsPanel()->outputModeTile()->chip(QStringLiteral("custom"))->click();
    QCOMPARE(page.settings().outputMode, QStringLiteral("custom"));
    // The folder picker is cancelled: nothing runs, nothing is written.
    const qsizetype asked = m_platform.filePicker->folderRequests.size();
    waitForTask(page.startCompress());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked + 1);
    // Without a folder there is no run and so no results view, and the source folder still holds
    // only the input.
    QVERIFY(!page.showResults());
    QCOMPARE(Fixtures::files(dir).size(), 1);
    m_platform.filePicker->answers.push_back({out.path()});
    waitForTask(page.startCompress());
    // The second start asks again and now gets a folder. The WEBP comes out as .jpg there, with
    // the upper-case P of the base name kept.
    QCOMPARE(page.files().at(0).outputPath, QDir(out.path()).filePath("Photo_compressed.jpg"));
}

void TestImageToolPages::compressFolderGoneEndsTheRun_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("folder removed") << false;
    QTest::newRow("folder moved away") << true;
}

// The chosen folder goes between the first and the second picture: the run
// stops there, says the folder is gone, offers no result that went with it,
// and neither makes the folder again nor writes into the one moved away.
void TestImageToolPages::compressFolderGoneEndsTheRun()
{
    QFETCH(bool, moved);
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"one.jpg", "two.jpg", "three.jpg"})
        paths << Fixtures::write(dir, QString::fromLatin1(name), Fixtures::jpeg(Fixtures::photo(64, 48)));
    // This folder does not exist yet. By the time the second picture starts it has to be there
    // with the first result in it.
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
    const QString away = QDir(dir.path()).filePath(QStringLiteral("away"));
    ProviderContainer container;
    ImageCompressPage page(container);
    waitForTask(page.handleDroppedFiles(paths));
    page.settingsPanel()->outputModeTile()->chip(QStringLiteral("custom"))->click();
    m_platform.filePicker->answers.push_back({out});
    // fileStarted comes before the picture is written, so index 1 is the gap between the first
    // result and the second.
    connect(&page, &ImageCompressPage::fileStarted, &page, [&](int index) {
        if (index != 1)
            return;
        // Makes sure the first result was really in the folder, or the checks after the run would
        // prove little.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("one_compressed.jpg")});
        // A moved folder still holds the result, but not under the path the page knows. A removed
        // one takes the result with it.
        if (moved)
            QVERIFY(QDir().rename(out, away));
        else
            QVERIFY(QDir(out).removeRecursively());
    });
    waitForTask(page.startCompress());
    // The first picture had been written, yet it ends as failed because its result left with the
    // folder. The second fails for want of a place to go, and the third is never started.
    QCOMPARE(page.files().at(0).status, CompressStatus::failed);
    QCOMPARE(page.files().at(1).status, CompressStatus::failed);
    QCOMPARE(page.files().at(2).status, CompressStatus::pending);
    // Either a file has no output path or the path leads to a file, so the page cannot offer to
    // open something that is gone.
    for (const CompressFile &file : page.files())
        QVERIFY(!file.outputPath || QFileInfo::exists(*file.outputPath));
    // A save that creates missing folders would bring it back here, and the user would find an
    // empty or partial copy.
    QVERIFY(!QFileInfo::exists(out));
    // Hidden files are listed too, so a temporary file left in the moved folder would also be
    // noticed.
    if (moved)
        QCOMPARE(QDir(away).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("one_compressed.jpg")});
    // The path is shown with the separators of the platform, so the expected text is built the
    // same way.
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("输出文件夹“%1”已不存在，处理已停止").arg(QDir::toNativeSeparators(out)));
}

void TestImageToolPages::compressSettingsFields()
{
    ProviderContainer container;
    ImageCompressPage page(container);
    page.resize(1200, 800);
    page.show();
    CompressSettingsPanel *panel = page.settingsPanel();
    QTest::mouseClick(panel->resizeSwitch(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(page.settings().enableResize);
    QLineEdit *width = panel->maxWidthField()->editor();
    // The size fields are shown once resizing is on. Keys are sent only after the field is
    // visible.
    QTRY_VERIFY(width->isVisible());
    // With everything selected the typed digits replace the old value instead of being added to
    // it.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("800"));
    QCOMPARE(page.settings().maxWidth, 800);
    width->selectAll();
    QTest::keyClick(width, Qt::Key_Delete);
    // An emptied field means the default width of 1920, not zero or the 800 from before.
    QCOMPARE(page.settings().maxWidth, 1920);
    // The bound value changed from 800 to 1920, so the field shows it.
    QCOMPARE(width->text(), QStringLiteral("1920"));
    QLineEdit *height = panel->maxHeightField()->editor();
    height->selectAll();
    QTest::keyClick(height, Qt::Key_Backspace);
    // The height already was 1080 and the default is 1080, so the setting does not change when the
    // field is emptied. Only the setting is checked here.
    QCOMPARE(page.settings().maxHeight, 1080);
    // A preset chip writes its value to the settings at once; the first one stands for quality 40.
    panel->qualityTile()->presetChips().at(0)->click();
    QCOMPARE(page.settings().quality, 40);
}

void TestImageToolPages::compressKeepsUiThreadFree()
{
    QTemporaryDir dir;
    // 6000 x 4000: 24 megapixels.
    const QString big =
        Fixtures::write(dir, QStringLiteral("big.jpg"), Fixtures::jpeg(Fixtures::photo(6000, 4000), 92));
    ProviderContainer container;
    ImageCompressPage page(container);
    waitForTask(page.handleDroppedFiles({big}));
    // Counts only while a run is under way, so event passes before and after it do not add up to a
    // false pass.
    int ticksWhileProcessing = 0;
    // A zero timer fires on every free pass of the UI thread, so the count
    // does not depend on how fast a loaded machine compresses.
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, &page, [&] {
        if (page.isProcessing())
            ++ticksWhileProcessing;
    });
    timer.start();
    // waitForTask keeps the event loop going, which is what lets the timer fire. Work done on this
    // thread would block it and leave the count near zero.
    waitForTask(page.startCompress());
    timer.stop();
    QCOMPARE(page.files().at(0).status, CompressStatus::completed);
    // Decoding and encoding ran on a worker: the UI thread's timer kept firing.
    QVERIFY2(ticksWhileProcessing >= 3, qPrintable(QString::number(ticksWhileProcessing)));
}

void TestImageToolPages::resizePage()
{
    QTemporaryDir dir;
    // A 4:3 picture with round numbers, which makes the derived sizes below easy to follow.
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(QColor(30, 120, 200));
    const QString photo = Fixtures::write(dir, QStringLiteral("large.png"), Fixtures::png(large));
    const QString bad = Fixtures::write(dir, QStringLiteral("broken.jpg"), QByteArray("nope"));
    ProviderContainer container;
    ImageResizePage page(container);
    page.resize(1200, 900);
    page.show();
    dropPaths(page.findChild<ImageDropZone *>(), {photo});
    QTRY_COMPARE(page.selectedPath(), photo);
    // A loaded picture starts with its own size as the target, so scale is 100% and the badge is
    // neutral.
    QCOMPARE(page.targetWidth(), 4000);
    QCOMPARE(page.targetHeight(), 3000);
    QCOMPARE(page.scaleBadgeText(), QStringLiteral("100%"));
    QCOMPARE(page.scaleBadgeRole(), QStringLiteral("neutral"));
    QCOMPARE(page.widthField()->text(), QStringLiteral("4000"));
    QCOMPARE(page.heightField()->text(), QStringLiteral("3000"));

    // The lock has to be on before the width is typed, or the height would stay at 3000.
    page.lockButton()->click();
    QVERIFY(page.isAspectLocked());
    page.widthField()->selectAll();
    QTest::keyClicks(page.widthField(), QStringLiteral("1000"));
    // 1000 of 4000 is a quarter, and a quarter of 3000 is 750. Both the field and the value behind
    // it have to follow.
    QCOMPARE(page.heightField()->text(), QStringLiteral("750"));
    QCOMPARE(page.targetHeight(), 750);
    QCOMPARE(page.scaleBadgeText(), QStringLiteral("25%"));
    QCOMPARE(page.scaleBadgeRole(), QStringLiteral("success"));
    // Half as large again: 4000 x 1.5 = 6000. Enlarging turns the badge to warning, while
    // shrinking showed success.
    page.setScalePercent(150);
    QCOMPARE(page.targetWidth(), 6000);
    QCOMPARE(page.scaleBadgeRole(), QStringLiteral("warning"));

    buttonNamed(&page, QStringLiteral("resize_preset_hd"))->click();
    const int noticeBefore = lastImageToolNoticeId(container);
    // The bar may still be settling in on a busy machine: click it once it can be hit.
    QTRY_VERIFY(clickable(buttonNamed(&page, MCPDebugKeys::actionBottomBarPrimary())));
    QTest::mouseClick(buttonNamed(&page, MCPDebugKeys::actionBottomBarPrimary()), Qt::LeftButton);
    // Checked right after the click with no wait, so the page has to be busy before the click
    // returns. The disabled button keeps a second click from starting another run.
    QVERIFY(page.isProcessing());
    QVERIFY(!buttonNamed(&page, MCPDebugKeys::actionBottomBarPrimary())->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(lastImageToolNoticeId(container) != noticeBefore, 20000);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(lastImageToolFeedback(container)->title, QStringLiteral("图片调整完成"));
    // The result is put next to the source with _resized before the ending.
    QVERIFY(QFileInfo::exists(dir.filePath("large_resized.png")));

    // Clears the chosen picture, so the next load starts from an empty page.
    page.findChild<QAbstractButton *>(MCPDebugKeys::resizeDelete())->click();
    QVERIFY(page.selectedPath().isEmpty());
    waitForTask(page.loadFile(bad, QStringLiteral("broken.jpg")));
    // The size of the broken file cannot be read, so the page falls back to 1920 x 1080. The
    // damage is reported only when the resize is applied.
    QCOMPARE(page.sourceWidth(), 1920);
    QCOMPARE(page.targetHeight(), 1080);
    waitForTask(page.apply());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message,
             QStringLiteral("处理失败: 无法读取“broken.jpg”：文件已损坏或格式不受支持"));
}

void TestImageToolPages::cropGestures()
{
    // The default frame runs from 0.1 to 0.9 in both directions, in fractions of the picture. The
    // points below are measured against it.
    const CropRectF reset;
    // Each coordinate is 0.02 away from the corner at 0.1, 0.1, which is within the reach of 0.03.
    QCOMPARE(detectHandle(reset, {0.08, 0.08}), std::optional(CropDragHandle::topLeft));
    // Exactly 0.03 away is not near: outside nothing is grabbed, inside the frame moves.
    QCOMPARE(detectHandle(reset, {0.07, 0.07}), std::nullopt);
    QCOMPARE(detectHandle(reset, {0.13, 0.13}), std::optional(CropDragHandle::move));
    // The point is only 0.02 from the left edge but far from its midpoint at 0.5. Edges are
    // grabbed at the midpoint, so this moves the frame.
    QCOMPARE(detectHandle(reset, {0.12, 0.3}), std::optional(CropDragHandle::move));
    // 0.02 above the midpoint of the top edge, so that edge is taken although the point lies
    // outside the frame.
    QCOMPARE(detectHandle(reset, {0.5, 0.08}), std::optional(CropDragHandle::top));
    // 0.05 beyond the bottom right corner and outside the frame, so nothing is grabbed.
    QCOMPARE(detectHandle(reset, {0.95, 0.95}), std::nullopt);
    // In a frame only 0.02 wide the point lies exactly on the midpoint of the top edge and 0.01
    // from both upper corners. The top left corner wins, so handles are tried in a fixed order
    // with corners first, not by distance.
    QCOMPARE(detectHandle({0.1, 0.1, 0.12, 0.9}, {0.11, 0.1}), std::optional(CropDragHandle::topLeft));
    QCOMPARE(cropDragHandleName(CropDragHandle::bottomRight), QStringLiteral("CropDragHandle.bottomRight"));

    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("wide.png"), Fixtures::png(Fixtures::photo(400, 200)));
    ProviderContainer container;
    ImageCropPage page(container);
    page.resize(1200, 800);
    page.show();
    waitForTask(page.loadImage(path));
    QVERIFY(page.hasPreview());
    CropArea *area = page.cropArea();
    // The picture has a place in the area only after layout. The mapping below would work on an
    // empty rectangle without this wait.
    QTRY_VERIFY(!area->displayedRect().isEmpty());
    const QRectF box = area->displayedRect();
    // Turns fractions of the shown picture into widget pixels. Values above 1 give points beyond
    // the border.
    auto at = [&box](double x, double y) {
        return QPoint(int(box.left() + x * box.width()), int(box.top() + y * box.height()));
    };
    // A move far past the border stops at it, the size unchanged.
    QTest::mousePress(area, Qt::LeftButton, {}, at(0.5, 0.5));
    QTest::mouseMove(area, at(0.95, 0.99));
    QTest::mouseMove(area, at(1.4, 1.4));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(1.4, 1.4));
    // The mouse goes 0.9 to the right, but the frame can move only from 0.9 to 1.0. It stops there
    // as a whole and does not shrink against the border.
    QCOMPARE(page.cropRect().right, 1.0);
    QCOMPARE(page.cropRect().bottom, 1.0);
    // Shifting both edges adds rounding errors, so the size is compared with a tolerance, while
    // the clamped edges are exactly 1.0.
    QVERIFY(qAbs(page.cropRect().width() - 0.8) < 1e-9);
    QVERIFY(qAbs(page.cropRect().height() - 0.8) < 1e-9);

    CropGestureController gesture;
    // Pixel 90, 50 in an area of 100 x 100 is 0.9, 0.5 as fractions.
    gesture.start(reset, {90, 50}, {100, 100}); // the right edge's midpoint
    QCOMPARE(gesture.activeHandle(), std::optional(CropDragHandle::right));
    // Dragged far past the left edge, the right one stops 0.05 away from it: 0.1 + 0.05 = 0.15.
    // The frame can neither vanish nor turn inside out.
    QCOMPARE(gesture.update({-500, 50}, {100, 100}, std::nullopt, 400, 200)->right, 0.1 + 0.05);
    // Still the same drag: the edge follows back from its smallest width and stops at the border
    // of the picture.
    QCOMPARE(gesture.update({500, 50}, {100, 100}, std::nullopt, 400, 200)->right, 1.0);

    page.setAspectRatio(QStringLiteral("1:1"));
    QVERIFY(page.lockedRatio());
    // Reset has to drop the locked ratio along with the frame. A lock left over would force the
    // next drag into a square.
    page.findChild<QAbstractButton *>(MCPDebugKeys::cropReset())->click();
    QCOMPARE(page.presetKey(), QStringLiteral("free"));
    QVERIFY(!page.lockedRatio());
    QCOMPARE(page.cropRect(), CropRectF{});
}

void TestImageToolPages::cropOutputChoiceIsOneControl()
{
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("wide.png"), Fixtures::png(Fixtures::photo(400, 200)));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_TW")));
    ImageCropPage page(container);
    page.resize(1200, 800);
    page.show();
    waitForTask(page.loadImage(path));
    auto *same = page.findChild<QPushButton *>(MCPDebugKeys::outputModeSame());
    auto *custom = page.findChild<QPushButton *>(MCPDebugKeys::outputModeCustom());
    QVERIFY(same && custom);
    QCOMPARE(same->text(), QStringLiteral("原目錄"));
    // Both halves have to share a parent, because their geometry is used below as positions in one
    // grabbed picture of that parent.
    QWidget *row = same->parentWidget();
    QCOMPARE(custom->parentWidget(), row);
    // Widget coordinates serve as pixel positions from here on, which fits at a device pixel ratio
    // of 1.
    const QImage shot = row->grab().toImage();
    // Where the halves meet there is one line, not two borders side by side.
    const int y = same->geometry().center().y();
    // Taken 8 pixels inside the left half, at mid height and away from the border, as the colour a
    // plain pixel has.
    const QColor fill = shot.pixelColor(same->geometry().right() - 8, y);
    int lines = 0;
    // Scans from 4 pixels before the seam to 4 pixels after it, wide enough to meet the borders of
    // both halves.
    for (int x = same->geometry().right() - 4; x <= custom->geometry().left() + 4; ++x) {
        const QColor c = shot.pixelColor(x, y);
        // The comparison adds 1 for each pixel whose lightness is more than 30 away from the fill.
        // A single line one pixel wide gives 1, two borders side by side give 2.
        lines += std::abs(c.lightness() - fill.lightness()) > 30;
    }
    QCOMPARE(lines, 1);
    // The outer corners are rounded: the very corner pixel is not the border.
    const QColor corner = shot.pixelColor(same->geometry().topLeft());
    // The left border at mid height, where it is straight, as the colour the corner must not have.
    const QColor edge = shot.pixelColor(same->geometry().left(), y);
    QVERIFY(corner != edge);
}

void TestImageToolPages::cropSavesUnderFreeNames()
{
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(120, 80)));
    ProviderContainer container;
    ImageCropPage page(container);
    page.resize(1200, 800);
    page.show();
    m_platform.filePicker->answers.push_back({path});
    buttonNamed(&page, MCPDebugKeys::imageDropZoneSelectImage())->click();
    QTRY_VERIFY(page.hasPreview());
    // The first save finds the name free and takes it without a number.
    waitForTask(page.applyCrop());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 a_cropped.png"));
    // The default frame covers 0.8 of each side: 120 x 0.8 = 96 and 80 x 0.8 = 64.
    QCOMPARE(lastImageToolFeedback(container)->title, QStringLiteral("裁剪完成: 96x64"));
    // The same crop again finds a_cropped.png taken, so it goes to a_cropped_1.png and the first
    // result stays as it was.
    waitForTask(page.applyCrop());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 a_cropped_1.png"));
    QVERIFY(QFileInfo::exists(dir.filePath("a_cropped_1.png")));
    // The button has to come back after a save, or the user could not save a second time.
    QVERIFY(page.saveButton()->isEnabled());
}

void TestImageToolPages::cropUndecodableReturnsToDropZone()
{
    QTemporaryDir dir;
    const QString bad = Fixtures::write(dir, QStringLiteral("bad.png"), QByteArray("not a png"));
    ProviderContainer container;
    ImageCropPage crop(container);
    waitForTask(crop.loadImage(bad));
    // The path is dropped again, so the page does not stay on a picture it cannot show.
    QVERIFY(crop.imagePath().isEmpty());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    ImageRotatePage rotate(container);
    // This file was never written. A missing file has to end like an unreadable one: no path kept
    // and an error shown.
    waitForTask(rotate.loadImage(dir.filePath("missing.jpg")));
    QVERIFY(rotate.imagePath().isEmpty());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    // Both pages report to the same container. An id of 2 means one notice for each failure and
    // none besides.
    QCOMPARE(lastImageToolFeedback(container)->id, 2);
}

void TestImageToolPages::rotatePage()
{
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("a.jpg"), Fixtures::jpeg(Fixtures::photo(120, 80)));
    ProviderContainer container;
    ImageRotatePage page(container);
    page.resize(1200, 800);
    page.show();
    dropPaths(page.findChild<ImageDropZone *>(), {path});
    QTRY_VERIFY(page.hasImageBytes());
    // Without a turn or flip there is nothing to save, so the button is off until something
    // changes.
    QVERIFY(!page.saveButton()->isEnabled());
    QPushButton *right = page.quickAction(QStringLiteral("rotate_right"));
    for (int i = 0; i < 3; ++i)
        right->click();
    // Three quarter turns to the right make 270.
    QCOMPARE(page.angle(), 270);
    QVERIFY(page.saveButton()->isEnabled());
    right->click();
    // The fourth click would make 360, which wraps to 0. That equals the untouched picture, so
    // saving is off again.
    QCOMPARE(page.angle(), 0);
    QVERIFY(!page.saveButton()->isEnabled());
    page.quickAction(QStringLiteral("rotate_left"))->click();
    // One turn to the left from 0 wraps the other way and gives 270, not -90, so the matching
    // option can be checked.
    QCOMPARE(page.angle(), 270);
    QVERIFY(page.rotationOption(270)->isChecked());
    // At 270 degrees the sides of the 120 x 80 picture change places.
    QCOMPARE(page.outputCard()->value(0), QStringLiteral("80 × 120"));
    page.rotationOption(90)->click();
    // The argument false stands for the vertical flip. The tile and the quick action show one
    // state, so either has to follow the other.
    page.flipTile(false)->click();
    QVERIFY(page.quickAction(QStringLiteral("flip_vertical"))->isChecked());
    QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::rotateStatus())->text(), QStringLiteral("旋转90° + 垂直翻转"));
    page.quickAction(QStringLiteral("flip_vertical"))->click();
    QVERIFY(!page.flipVertical());
    QVERIFY(!page.flipTile(false)->isChecked());
    waitForTask(page.applyTransform());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 a_rotated.jpg"));
    // The vertical flip was switched off again, so the title names the turn alone.
    QCOMPARE(lastImageToolFeedback(container)->title, QStringLiteral("旋转90°"));
    // The turn stays set after a save. The second save finds the name taken and goes on to the
    // next free one.
    waitForTask(page.applyTransform());
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 a_rotated_1.jpg"));
}

void TestImageToolPages::rotatePreviewMatchesWrittenFile()
{
    // Four colour quadrants, stored sideways with EXIF orientation 6.
    QImage stored(80, 40, QImage::Format_RGB32);
    // Top row red and green, bottom row blue and yellow. The index is row times 2 plus column: the
    // pixel at x 50, y 10 gives 0 * 2 + 1, the green one.
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220), qRgb(230, 230, 30)};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            stored.setPixel(x, y, colours[(y / 20) * 2 + x / 40]);
    QTemporaryDir dir;
    // EXIF orientation 6 asks for a quarter turn clockwise when shown, so the stored 80 x 40
    // stands for a 40 x 80 picture.
    const QString path =
        Fixtures::write(dir, QStringLiteral("turned.jpg"),
                        Fixtures::jpegWithExif(Fixtures::jpeg(stored, 95), Fixtures::exifWithOrientation(6)));
    ProviderContainer container;
    ImageRotatePage page(container);
    waitForTask(page.loadImage(path));
    // A turn joined with a flip gives another picture if the two are done in the other order, so a
    // preview and a save that disagree on the order are told apart.
    page.setAngle(90);
    page.toggleFlip(true);
    const QImage preview = page.previewImage();
    waitForTask(page.applyTransform());
    const std::optional<RasterImage> written = RasterDecoder::decodeFile(dir.filePath("turned_rotated.jpg"));
    QVERIFY(written);
    // Sizes first: the quarter points below are worked out from the preview and used on both
    // pictures.
    QCOMPARE(written->image.size(), preview.size());
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            // The middle of each quadrant, for a width of 80 at x 20 and 60. JPEG blurs colours
            // where quadrants meet, so the probes stay away from the seams.
            const QPoint probe(preview.width() * (2 * qx + 1) / 4, preview.height() * (2 * qy + 1) / 4);
            const QColor a = preview.pixelColor(probe);
            const QColor b = written->image.pixelColor(probe);
            // The saved picture is a JPEG, so colours shift a little. Any two of the four colours
            // differ by 190 or more in some channel, so a limit of 40 cannot confuse them.
            QVERIFY2(qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40,
                     qPrintable(QStringLiteral("%1 vs %2").arg(a.name(), b.name())));
        }
    }
}

void TestImageToolPages::metadataPage()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    // The drop is the upper folder only, so the files in here are found just when subfolders are
    // searched as well.
    QVERIFY(root.mkpath(QStringLiteral("sub")));
    // Only this file gets rich metadata. The PNG has none, which gives one known case for each
    // value of hasMetadata.
    const QByteArray jpeg = Fixtures::jpegWithRichMetadata(Fixtures::jpeg(Fixtures::photo(64, 48)), 1);
    // The endings of the files vary in case, so a search that compares them exactly would miss
    // some.
    Fixtures::write(dir, QStringLiteral("a.JPG"), jpeg);
    Fixtures::write(dir, QStringLiteral("sub/b.jpeg"), Fixtures::jpeg(Fixtures::photo(64, 48)));
    Fixtures::write(dir, QStringLiteral("c.Png"), Fixtures::png(Fixtures::photo(32, 32)));
    Fixtures::write(dir, QStringLiteral("sub/d.WEBP"), Fixtures::viaQt(Fixtures::photo(32, 32), "webp"));
    // The GIF is a picture but not one this page takes, and f.txt is no picture. Both have to be
    // left out, so six files give four.
    Fixtures::write(dir, QStringLiteral("e.gif"), Fixtures::viaQt(Fixtures::photo(16, 16), "gif"));
    Fixtures::write(dir, QStringLiteral("f.txt"), QByteArray("text"));
    ProviderContainer container;
    ImageMetadataRemovePage page(container);
    page.resize(1200, 800);
    page.show();
    dropPaths(page.findChild<QWidget *>(MCPDebugKeys::metadataDropArea()), {dir.path()});
    // The scanning veil stays over the drop area until every file is read.
    const QWidget *scanning = page.findChild<QWidget *>(MCPDebugKeys::metadataScanLayer());
    // The list can be full before the metadata of its files has been read, so the wait also asks
    // for the veil to be gone. The hasMetadata checks below depend on that.
    QTRY_VERIFY_WITH_TIMEOUT(page.files().size() == 4 && !scanning->isVisible(), 30000);
    QStringList names;
    for (const MetadataFileItem &item : page.files())
        names << item.name;
    // The order in which a folder is scanned is not fixed, so the names are sorted before they are
    // compared.
    names.sort();
    QCOMPARE(names, (QStringList{"a.JPG", "b.jpeg", "c.Png", "d.WEBP"}));
    QCOMPARE(page.selectedPaths().size(), 4);
    for (const MetadataFileItem &item : page.files()) {
        if (item.name == QLatin1String("a.JPG"))
            QVERIFY(item.hasMetadata);
        if (item.name == QLatin1String("c.Png"))
            QVERIFY(!item.hasMetadata);
    }
    // Dropping a listed file adds nothing.
    waitForTask(page.handleDrop({dir.filePath("c.Png")}));
    QCOMPARE(page.files().size(), 4);

    // Keep three selected, one of them undecodable.
    const QString bad = Fixtures::write(dir, QStringLiteral("bad.jpg"), QByteArray("not a jpeg"));
    waitForTask(page.handleDrop({bad}));
    page.toggleSelection(dir.filePath("c.Png"));
    page.toggleSelection(dir.filePath("sub/d.WEBP"));
    // Four files and the damaged one make five, all selected. Two are switched off, so a.JPG,
    // b.jpeg and bad.jpg are left.
    QCOMPARE(page.selectedPaths().size(), 3);
    QCOMPARE(page.startButton()->text(), QStringLiteral("开始处理 (3)"));
    waitForTask(page.startProcessing());
    // b.jpeg counts as a success too, so the failed file stops neither of the others.
    QCOMPARE(page.successCount(), 2);
    QCOMPARE(page.failedCount(), 1);
    QCOMPARE(page.progressText(), QStringLiteral("完成: 成功 2, 失败 1"));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    // Only the start is compared, because which output comes first depends on the order of the
    // scan.
    QVERIFY(lastImageToolFeedback(container)->message.startsWith(QStringLiteral("成功 2 个，失败 1 个；首个输出：")));
    // Either case of the ending is accepted, since the rule tested here is the _clean in the name.
    QVERIFY(QFileInfo::exists(dir.filePath("a_clean.jpg")) || QFileInfo::exists(dir.filePath("a_clean.JPG")));

    // Every file failing is an error notice; none selected disables the start.
    page.clearAll();
    // The list was emptied first because a listed file is not added twice. Now the damaged file is
    // the whole selection.
    waitForTask(page.handleDrop({bad}));
    waitForTask(page.startProcessing());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("处理完成: 成功 0, 失败 1"));
    // Switches off the only selected file, which leaves nothing to process.
    page.toggleSelection(bad);
    QVERIFY(!page.startButton()->isEnabled());
}

APP_TEST(TestImageToolPages)
#include "test_image_tool_pages.moc"
