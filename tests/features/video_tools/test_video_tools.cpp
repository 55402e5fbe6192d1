/*
 * Exercises the video tools from the pure helpers up to the pages: size and format texts,
 * recognition of file heads, the inspecting service, and the information page fed by picks and
 * drops. The page tests write small files into a temporary folder, queue the path as the file
 * picker's answer, run the pick to its end and read the rows the page then shows. Drops and button
 * clicks return no task, so their results are mostly polled for with the QTRY macros. The fake
 * platform is shared by the tests, and the look set by applyLook() outlasts a single page, so
 * tests that switch to dark switch back at their end.
 */
#include "../image_tools/ui/drop_events.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/video_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/providers.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/tool_card.h"
#include "features/video_tools/data/services/video_info_service.h"
#include "features/video_tools/domain/video_format_utils.h"
#include "features/video_tools/ui/pages/video_info_lite_page.h"
#include "features/video_tools/ui/pages/video_tools_page.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Screens;

namespace {

// Fills the file with size zero bytes, so the size is exact and the head matches no known
// signature. Returns the full path, or an empty string when the file cannot be opened.
QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Binary bytes, as a video's are: text would be named as not a video.
    file.write(QByteArray(size, '\0'));
    return file.fileName();
}

// For files whose content decides the outcome. An incomplete write gives an empty path, as a
// failed open does.
QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

QByteArray pngBytes()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named: a buffer has no file name whose suffix could tell it.
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first. A slot ending in
// _data fills the table for the slot of the same name, which then runs once per row.
class TestVideoTools final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fileSize_data();
    void fileSize();
    void containerFormat_data();
    void containerFormat();
    void homeOpensInfo();
    void pickShowsFacts();
    void pickLeavesPageOnCancelOrMissing();
    void droppedVideoShowsFacts();
    void compactLayout();
    void isPlainlyNotVideo_data();
    void isPlainlyNotVideo();
    void inspectTellsVideosFromOtherFiles();
    void notAVideoIsNamed_data();
    void notAVideoIsNamed();
    void screenshots_data();
    void screenshots();

private:
    // Lives as long as the test object, so recorded picker requests add up across tests. Compare
    // against a count taken beforehand, or look at the last entry, rather than expecting an
    // absolute number.
    FakePlatform m_platform;
};

void TestVideoTools::initTestCase()
{
    applyLook();
}

// Units change at powers of 1024. Bytes are written whole, KB and MB with one decimal, GB with
// two.
void TestVideoTools::fileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    // The rounding edge lies between these two rows: 1075 / 1024 is about 1.0498 and gives 1.0,
    // while 1076 / 1024 is about 1.0508 and gives 1.1.
    QTest::newRow("below the half") << qint64(1075) << "1.0 KB";
    QTest::newRow("above the half") << qint64(1076) << "1.1 KB";
    QTest::newRow("5 MB") << qint64(5242880) << "5.0 MB";
    QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB";
    QTest::newRow("1.5 GB") << qint64(1610612736) << "1.50 GB";
    // The unit is chosen from the byte count before rounding: one byte short of 1 GB stays in MB,
    // and 1023.999999 then rounds up to 1024.0.
    QTest::newRow("just under 1 GB") << qint64(1073741823) << "1024.0 MB";
}

void TestVideoTools::fileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The information page writes the size so.
    QCOMPARE(formatBytes(bytes), text);
}

// The format is what follows the last dot, in upper case. An empty expectation means the name
// yields no format.
void TestVideoTools::containerFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    // clang-format off
    QTest::newRow("double extension") << "clip.tar.MP4" << "MP4";
    QTest::newRow("lower case") << "a.mkv" << "MKV";
    // A dot at the very start begins a hidden file's name, not an extension; pickShowsFacts() sees
    // the same name shown as "Unknown".
    QTest::newRow("leading dot only") << ".mkv" << "";
    QTest::newRow("no dot") << "movie" << "";
    QTest::newRow("trailing dot") << "movie." << "";
    // clang-format on
}

void TestVideoTools::containerFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    // Folds "no value" into an empty string, so the table can hold plain strings.
    QCOMPARE(video_tools::containerFormat(name).value_or(QString()), format);
}

void TestVideoTools::homeOpensInfo()
{
    // The card title is compared with a literal English text below, so the language is fixed here.
    ProviderContainer container(languageOverrides(QStringLiteral("en_US")));
    Navigator navigator;
    auto *home = new VideoToolsPage(container);
    navigator.setRoot(home);
    navigator.resize(1000, 700);
    navigator.show();
    auto *card = home->findChild<ToolCard *>(MCPDebugKeys::videoLiteToolInfo());
    QVERIFY(card);
    QCOMPARE(home->findChildren<ToolCard *>().size(), 1);
    QCOMPARE(card->title(), QStringLiteral("Basic Video Information"));
    tap(card);
    // The root page counts as one, so an opened tool makes two and going back makes one again.
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::videoInfoLitePage());
    navigator.top()->findChild<QAbstractButton *>(MCPDebugKeys::imageToolBack())->click();
    QCOMPARE(navigator.depth(), 1);
}

void TestVideoTools::pickShowsFacts()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("clip.tar.MP4"), 1536);
    // Single-digit month, day and time parts, so the expected text also proves the zero padding.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    {
        // The time can only be set on an open file, and it is set after the content is written,
        // since writing would renew it. The block closes the file before the page looks at it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The shipped English tables from the start: a bare container would switch
    // from the built-in texts to the system language's once those load.
    ProviderContainer container(languageOverrides(QStringLiteral("en_US")));
    VideoInfoLitePage page(container);
    page.resize(1000, 700);
    page.show();
    // Before a pick the page offers the pick area and no facts.
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLitePickFile()));
    QVERIFY(!page.findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard()));
    // The answer is queued before the pick that is to receive it; waitForTask() then holds the
    // test until the pick has finished.
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.pickFile());
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, VideoInfoLitePage::videoExtensions());
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLiteSelectedFile()));
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard()));
    // Rows run in a fixed order: name, format, size, modification time, folder.
    QCOMPARE(page.rowValue(0), QStringLiteral("clip.tar.MP4"));
    QCOMPARE(page.rowValue(1), QStringLiteral("MP4"));
    QCOMPARE(page.rowValue(2), QStringLiteral("1.5 KB"));
    QCOMPARE(page.rowValue(3), QStringLiteral("2024-03-05 07:08:09"));
    QCOMPARE(page.rowValue(4), dir.path());
    // The facts are a snapshot: a later change shows only after a new pick.
    QFile::resize(path, 10);
    QCOMPARE(page.rowValue(2), QStringLiteral("1.5 KB"));

    // The name starts with its only dot, so no format can be read from it. Its 1023 bytes stay
    // just below the step to KB.
    const QString hidden = writeFile(dir, QStringLiteral(".mkv"), 1023);
    m_platform.filePicker->answers.push_back({hidden});
    page.findChild<QPushButton *>(MCPDebugKeys::videoInfoReselect())->click();
    // The click gives no task to wait for, so the first row is polled until the new file's name
    // appears.
    QTRY_COMPARE(page.rowValue(0), QStringLiteral(".mkv"));
    QCOMPARE(page.rowValue(1), QStringLiteral("Unknown"));
    QCOMPARE(page.rowValue(2), QStringLiteral("1023 B"));
}

void TestVideoTools::pickLeavesPageOnCancelOrMissing()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.mov"), 5242880);
    ProviderContainer container;
    VideoInfoLitePage page(container);
    // An empty answer stands for a cancelled dialog.
    m_platform.filePicker->answers.push_back({});
    waitForTask(page.pickFile());
    QVERIFY(!page.selectedPath());
    // This path was never written, so the picker returns a file that does not exist.
    m_platform.filePicker->answers.push_back({dir.filePath("vanished.mp4")});
    waitForTask(page.pickFile());
    QVERIFY(!page.selectedPath());
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLitePickFile()));
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.pickFile());
    QCOMPARE(*page.selectedPath(), path);
    // A copy taken before the next two picks, to prove that neither of them alters the stored
    // facts.
    const std::optional<VideoFileStat> stat = page.fileStat();
    // The same cancel and missing file again, now over a selection: earlier they had to leave the
    // page empty, here they must keep the chosen file.
    m_platform.filePicker->answers.push_back({});
    waitForTask(page.pickFile());
    m_platform.filePicker->answers.push_back({dir.filePath("vanished.mp4")});
    waitForTask(page.pickFile());
    QCOMPARE(*page.selectedPath(), path);
    QCOMPARE(page.fileStat(), stat);
    QCOMPARE(page.rowValue(2), QStringLiteral("5.0 MB"));
}

void TestVideoTools::droppedVideoShowsFacts()
{
    QTemporaryDir dir;
    const QString video = writeFile(dir, QStringLiteral("trip.mkv"), 2048);
    const QString other = writeFile(dir, QStringLiteral("notes.txt"), 10);
    ProviderContainer container;
    VideoInfoLitePage page(container);
    page.resize(1000, 700);
    page.show();
    // The picker's requests include those of earlier tests, so only an unchanged count shows that
    // dropping opened no dialog.
    const qsizetype picks = m_platform.filePicker->fileRequests.size();
    // Not a video, or a folder: nothing changes.
    dropPaths(&page, {other});
    dropPaths(&page, {dir.path()});
    QVERIFY(!page.selectedPath());
    dropPaths(&page, {video});
    QTRY_COMPARE(page.selectedPath(), std::optional<QString>(video));
    QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard()));
    QCOMPARE(page.rowValue(1), QStringLiteral("MKV"));
    QCOMPARE(page.rowValue(2), QStringLiteral("2.0 KB"));
    QCOMPARE(m_platform.filePicker->fileRequests.size(), picks);
}

// At a width of 560 a row's label stands above its value; at 900 the two share a line. Both widths
// are tried on the same page, so the switch between layouts is covered too.
void TestVideoTools::compactLayout()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("wide.webm"), 100);
    ProviderContainer container;
    VideoInfoLitePage page(container);
    page.resize(560, 700);
    page.show();
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.pickFile());
    QTRY_VERIFY(page.isCompact());
    // Widgets passed to deleteLater() remain children until this event is delivered, and
    // findChild() could still return one of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(page.findChild<QLabel *>(MCPDebugKeys::videoInfoValue0())->isVisible());
    auto *label = page.findChild<QLabel *>(MCPDebugKeys::videoInfoLabel0());
    auto *value = page.findChild<QLabel *>(MCPDebugKeys::videoInfoValue0());
    QVERIFY(label->mapTo(&page, QPoint()).y() < value->mapTo(&page, QPoint()).y());
    auto *name = page.findChild<QLabel *>(MCPDebugKeys::videoInfoSelectedName());
    auto *reselect = page.findChild<QPushButton *>(MCPDebugKeys::videoInfoReselect());
    // y + height - 1 is the last pixel row of the name, so the button has to start below it: a
    // name at 40 with height 20 ends at 59, and the button must be at 60 or lower.
    QVERIFY(reselect->mapTo(&page, QPoint()).y() > name->mapTo(&page, QPoint()).y() + name->height() - 1);

    page.resize(900, 700);
    QTRY_VERIFY(!page.isCompact());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up afresh, because the labels found in the compact layout may be gone after the
    // switch.
    label = page.findChild<QLabel *>(MCPDebugKeys::videoInfoLabel0());
    value = page.findChild<QLabel *>(MCPDebugKeys::videoInfoValue0());
    QTRY_COMPARE(label->mapTo(&page, QPoint()).y(), value->mapTo(&page, QPoint()).y());
    QCOMPARE(label->width(), 80);
}

// The check only rules files out: true means the head is clearly something else, while false means
// no more than "could be a video". An empty head therefore gives false.
void TestVideoTools::isPlainlyNotVideo_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("notVideo");
    // clang-format off
    QTest::newRow("empty") << QByteArray() << false;
    // Line breaks and tabs are control characters, yet must still count as text.
    QTest::newRow("text") << QByteArray("shopping list\r\n\tmilk") << true;
    QTest::newRow("png") << pngBytes().left(64) << true;
    // Lengths are given wherever a head contains zero bytes; without one, QByteArray would stop at
    // the first zero, here after four bytes.
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << true;
    QTest::newRow("gif") << QByteArray("GIF89a\x01\0\x01\0", 10) << true;
    // WebP and AVI both begin with RIFF and a length; only the four characters at offset 8 tell
    // them apart, so this row and the avi row must come out differently.
    QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << true;
    // The literal is split because "f" is a hex digit: written in one piece, the escape \x18 would
    // swallow the first letter of "ftyp".
    QTest::newRow("mp4") << QByteArray("\0\0\0\x18" "ftypmp42\0\0\0\0", 16) << false;
    QTest::newRow("mkv") << QByteArray("\x1A\x45\xDF\xA3\x9F\x42\x86\x81", 8) << false;
    QTest::newRow("avi") << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) << false;
    QTest::newRow("mpeg program stream") << QByteArray("\0\0\1\xBA\x44\0\x04", 7) << false;
    QTest::newRow("transport stream") << QByteArray("\x47\x40\x11\x10\0\x42", 6) << false;
    // clang-format on
}

void TestVideoTools::isPlainlyNotVideo()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, notVideo);
    QCOMPARE(video_tools::isPlainlyNotVideo(head), notVideo);
}

// The service the page awaits: nothing for a missing file or a folder, "not a
// video" for a text under a video name, the stat of anything else.
void TestVideoTools::inspectTellsVideosFromOtherFiles()
{
    QTemporaryDir dir;
    const QString video = writeFile(dir, QStringLiteral("clip.mp4"), 3000);
    const QString text = writeBytes(dir, QStringLiteral("notes.mp4"), "plain words\n");
    const VideoInfoService &service = VideoInfoService::instance();
    // Runs the asynchronous inspection to its end, so each check below reads as a plain call.
    const auto inspect = [&service](const QString &path) {
        return waitForTask(service.inspect(VideoInfoRequest{path}));
    };
    QCOMPARE(inspect(dir.filePath(QStringLiteral("gone.mp4"))).kind, VideoFileFacts::Kind::noFile);
    QCOMPARE(inspect(dir.path()).kind, VideoFileFacts::Kind::noFile);
    QCOMPARE(inspect(text).kind, VideoFileFacts::Kind::notVideo);
    const VideoFileFacts facts = inspect(video);
    QCOMPARE(facts.kind, VideoFileFacts::Kind::video);
    QCOMPARE(facts.stat.size, qint64(3000));
    // factsOf() returns its facts directly, without a task, and must agree with the awaited route.
    QCOMPARE(facts, VideoInfoService::factsOf(video));
}

void TestVideoTools::notAVideoIsNamed_data()
{
    addLanguageAndThemeRows();
}

// A text under a video name, or a dropped picture, is named as not a video
// and shows no file facts; a video after it still does.
void TestVideoTools::notAVideoIsNamed()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    applyLook(dark);
    QTemporaryDir dir;
    const QString text = writeBytes(dir, QStringLiteral("notes.mp4"), "these are my notes, not a film\n");
    const QString picture = writeBytes(dir, QStringLiteral("holiday.png"), pngBytes());
    const QString video = writeFile(dir, QStringLiteral("trip.mkv"), 2048);
    ProviderContainer container(languageOverrides(language));
    auto *page = new VideoInfoLitePage(container);
    FeedbackFrame frame(container, page, QSize(1100, 760));
    // Builds the expected message from the same translation key and container, so the check holds
    // in each language row and still depends on the file name.
    const auto noticeText = [&container](const QString &name) {
        return i18n::tr(&container, QStringLiteral("video_tools.info.not_a_video"), QString(),
                        {{QStringLiteral("file"), name}});
    };

    m_platform.filePicker->answers.push_back({text});
    waitForTask(page->pickFile());
    QVERIFY(!page->selectedPath());
    QVERIFY(!page->findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard()));
    // Read from the provider rather than from the screen, so it does not depend on when the bar
    // appears.
    std::optional<AppFeedbackEvent> notice = container.read(appFeedbackProvider);
    QVERIFY(notice);
    QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
    QCOMPARE(notice->message, noticeText(QStringLiteral("notes.mp4")));

    dropPaths(page, {picture});
    QVERIFY(!page->selectedPath());
    notice = container.read(appFeedbackProvider);
    // The picture's name replaces that of the first file, which proves that the drop raised a
    // notice of its own. No retry is used, so the notice has to be there once the drop returns.
    QCOMPARE(notice->message, noticeText(QStringLiteral("holiday.png")));
    QTRY_VERIFY(frame.barShown());
    // The dark row carries a language as well; naming its picture after that language could
    // overwrite the light one.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    QVERIFY(shoot(&frame.window, QStringLiteral("video_info_not_a_video_%1.png").arg(suffix)));
    // English must show no Chinese characters anywhere in the window, the notice included. On
    // failure the visible texts are printed, separated by bars.
    if (language == QLatin1String("en_US"))
        QVERIFY2(!hasHan(visibleTexts(&frame.window).join(QString())),
                 qPrintable(visibleTexts(&frame.window).join('|')));

    // A refusal must not block the page: the next real video is accepted as usual.
    dropPaths(page, {video});
    QTRY_COMPARE(page->selectedPath(), std::optional<QString>(video));
    QVERIFY(page->findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard()));
    if (dark)
        applyLook(false);
}

// One light row per language, plus a single dark row in zh_CN.
void TestVideoTools::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    for (const QString &tag : languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("dark") << QStringLiteral("zh_CN") << true;
}

void TestVideoTools::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    applyLook(dark);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("holiday.mp4"), 5242880);
    ProviderContainer container(languageOverrides(tag));
    const QString suffix = dark ? QStringLiteral("dark") : tag;
    {
        // Both pages live in this block, so they are destroyed before the look is switched back
        // below.
        VideoToolsPage home(container);
        home.resize(1280, 850);
        home.show();
        QVERIFY(shoot(&home, QStringLiteral("video_tools_home_%1.png").arg(suffix)));
        if (tag == QLatin1String("en_US"))
            QVERIFY(!hasHan(visibleTexts(&home).join(QString())));
        VideoInfoLitePage page(container);
        page.resize(1280, 850);
        page.show();
        QVERIFY(shoot(&page, QStringLiteral("video_info_empty_%1.png").arg(suffix)));
        // The empty state must stay a compact area and not stretch over the 850 pixel high page.
        QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLitePickFile())->height() < 240);
        m_platform.filePicker->answers.push_back({path});
        waitForTask(page.pickFile());
        QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::videoLiteInfoCard())->isVisible());
        QVERIFY(shoot(&page, QStringLiteral("video_info_selected_%1.png").arg(suffix)));
        // Languages other than en_US have to show at least one Han character, which catches a page
        // left in English. A new language tag written without such characters would fail here.
        if (tag == QLatin1String("en_US"))
            QVERIFY2(!hasHan(visibleTexts(&page).join(QString())), qPrintable(visibleTexts(&page).join('|')));
        else
            QVERIFY(hasHan(visibleTexts(&page).join(QString())));
    }
    if (dark)
        applyLook(false);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// moc code has to be included at the end.
APP_TEST(TestVideoTools)
#include "test_video_tools.moc"
