/*
 * Qt Test cases for choosing file icons and colours, formatting sizes and speeds, opening files
 * and URLs, and caching bookmarks on disk. The table-driven cases fill rows in a slot ending in
 * _data, and the slot of the same name runs once per row. The service cases build a FakePlatform
 * before they call the service, wait for the coroutine with waitForTask, then look at what the
 * fake opener recorded or what was logged. The bookmark cases point HOME at a temporary folder
 * first, because the cache path is derived from it, and let a fake host answer the method channel.
 * HOME belongs to the whole process, so it has to be restored when a case ends.
 */
#include "core/state/provider_container.h"
#include "core/utils/file_icon_utils.h"
#include "core/utils/file_utils_providers.h"
#include "core/utils/file_utils_service.h"
#include "core/utils/format_utils.h"
#include "core/utils/macos_bookmark_service.h"
#include "platform/method_channel.h"
#include "platform/platform.h"
#include "platform/qt/qt_system_opener.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

// Sets HOME for one test and puts the previous value back.
class ScopedHome final
{
public:
    // A null value removes HOME, while an empty but non-null one is handed to qputenv. Both
    // members are read before the body changes the environment.
    explicit ScopedHome(const QByteArray &value)
        : m_previous(qgetenv("HOME"))
        , m_had(qEnvironmentVariableIsSet("HOME"))
    {
        if (value.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", value);
    }
    ~ScopedHome()
    {
        // qgetenv returns an empty array for an unset variable as well as an empty one, so the
        // flag decides between putting the value back and removing the variable.
        if (m_had)
            qputenv("HOME", m_previous);
        else
            qunsetenv("HOME");
    }
    Q_DISABLE_COPY_MOVE(ScopedHome)

private:
    QByteArray m_previous;
    bool m_had;
};

// Answers createBookmark like the host does on Linux, with a counter appended
// so that a second bookmark of the same path differs from the first.
struct BookmarkHost
{
    // Counts the calls that reach the handler, refused ones included, and supplies the number
    // appended to the next bookmark.
    int calls = 0;

    // The handler captures this, so the host object must stay alive and at the same address for as
    // long as the registry may call it.
    void install(MethodChannelRegistry &registry)
    {
        registry.setHandler(
            MacosBookmarkService::channelName, [this](const MethodCall &call) -> QCoro::Task<MethodResult> {
                // Counting comes before the checks, so a call refused for a missing path still
                // shows up in calls.
                ++calls;
                const QString path = call.arguments.toMap().value(QStringLiteral("path")).toString();
                if (call.method != QLatin1String("createBookmark"))
                    co_return MethodResult::notImplemented();
                if (!QFileInfo::exists(path))
                    co_return MethodResult::error(QStringLiteral("BOOKMARK_CREATE_FAILED"),
                                                  QStringLiteral("无法创建 bookmark: No such file or directory"));
                // For the path "/x" on the third call the answer is the Base64 text of "/x#3".
                co_return MethodResult::success(
                    QString::fromLatin1((path + QStringLiteral("#%1").arg(calls)).toUtf8().toBase64()));
            });
    }
};

// A fresh home folder with the host's bookmark channel installed.
struct BookmarkRig
{
    // The order of the members matters: the folder must exist before scopedHome takes its path,
    // and destruction in reverse restores HOME before the folder is deleted.
    QTemporaryDir home;
    ScopedHome scopedHome{QFile::encodeName(home.path())};
    FakePlatform platform;
    BookmarkHost host;

    BookmarkRig() { host.install(platform.platform.methodChannels); }

    // Spelled out here instead of being asked of the service, so a change of the cache location in
    // the service makes these tests fail.
    QString cacheFolder() const { return home.path() + QStringLiteral("/.config/tessaramundelion"); }
    QString cacheFile() const { return cacheFolder() + QStringLiteral("/macos_bookmarks.json"); }
};

// A missing file, an unreadable one and invalid JSON all give an empty object, so a caller that
// needs entries has to check the size or a value.
QJsonObject readCache(const QString &home)
{
    QFile file(home + QStringLiteral("/.config/tessaramundelion/macos_bookmarks.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestFileUtils final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorForFile_data();
    void colorForFile();
    void iconForFile_data();
    void iconForFile();
    void formatBytes_data();
    void formatBytes();
    void formatSpeed_data();
    void formatSpeed();
    void byteSizeStyles_data();
    void byteSizeStyles();
    void opensThroughThePlatform();
    void openUrlRefusesOutsideSchemes();
    void openUrlOfNonUriLogsFailure();
    void revealOfMissingPathIsFalse();
    void providersCanBeOverridden();
    void bookmarkReplacesEarlierOne();
    void bookmarkIgnoresEmptyPathAndFailures();
    void bookmarkCacheFolderIsPrivate();
    void bookmarkRefusesSymlinkedCache();
    void bookmarkWithoutHomeWritesNothing();
    void bookmarkLoadsExistingCacheOnce();
};

// The colour #607d8b is the fallback: it is expected for names without an extension, with nothing
// after the dot, or with an extension that has no colour of its own.
void TestFileUtils::colorForFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    // clang-format off
    QTest::newRow("upper-case name") << "Report.PDF" << "#e53935";
    QTest::newRow("dot extension") << ".pdf" << "#e53935";
    QTest::newRow("bare extension") << "pdf" << "#e53935";
    // The part after the last dot decides, so this is looked up as "gz" and not as "tar.gz".
    QTest::newRow("last extension") << "archive.tar.gz" << "#795548";
    QTest::newRow("no dot") << "Makefile" << "#607d8b";
    QTest::newRow("trailing dot") << "photo." << "#607d8b";
    // The icon table knows this extension (see the "eot" row there), but the colour lookup still
    // falls back.
    QTest::newRow("icon only") << "x.eot" << "#607d8b";
    QTest::newRow("dockerfile") << "Dockerfile" << "#2496ed";
    // Covers two steps at once: the surrounding blanks are removed and the extension is matched
    // without regard to case.
    QTest::newRow("trimmed") << "  notes.MD " << "#546e7a";
    QTest::newRow("dart") << "main.dart" << "#0175c2";
    QTest::newRow("swift") << "App.swift" << "#fa7343";
    // clang-format on
}

void TestFileUtils::colorForFile()
{
    QFETCH(QString, name);
    QFETCH(QString, color);
    QCOMPARE(FileIconUtils::colorForFile(name).name(), color);
    // QColor::name() gives "#rrggbb" without the alpha channel, so opacity needs its own
    // comparison.
    QCOMPARE(FileIconUtils::colorForFile(name).alpha(), 255);
}

void TestFileUtils::iconForFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    // clang-format off
    QTest::newRow("pdf") << "Report.PDF" << "picture_as_pdf";
    // A whole file name can select an icon even where the colour lookup gives the fallback, as it
    // does for this same name.
    QTest::newRow("makefile") << "Makefile" << "code";
    QTest::newRow("hidden") << ".hidden" << "insert_drive_file";
    QTest::newRow("eot") << "font.eot" << "font_download";
    QTest::newRow("properties") << "app.properties" << "article";
    QTest::newRow("hql") << "q.hql" << "storage";
    QTest::newRow("dart") << "main.dart" << "code";
    QTest::newRow("unknown") << "file.xyz" << "insert_drive_file";
    // clang-format on
}

void TestFileUtils::iconForFile()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QCOMPARE(FileIconUtils::iconForFile(name), icon);
}

// The rows fix the default style: steps of 1024, no decimals for bytes, one for KB and MB, two for
// GB.
void TestFileUtils::formatBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("negative") << qint64(-5) << "-5 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, still KB, and one decimal
    // turns it into 1024.0.
    QTest::newRow("just below a MB") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1 MB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB";
    // GB is the largest unit of the default style, so 5 * 1024 GB stays 5120.00 GB.
    QTest::newRow("5 TB") << qint64(5) * 1024 * 1073741824 << "5120.00 GB";
}

void TestFileUtils::formatBytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The leading :: is required, because inside the class the plain name finds the test slot and
    // hides the free function.
    QCOMPARE(::formatBytes(bytes), text);
}

// The styles the screens name, by row.
const ByteSizeStyle kStylesByRow[] = {
    {},
    byte_sizes::tenths,
    byte_sizes::tenthsIec,
    byte_sizes::tenthsToMega,
    byte_sizes::resultSizes,
    {.decimals = 2},
    {.largestDecimals = 1, .largest = ByteUnit::tera, .wholeFrom100 = true, .zeroBelowOne = true},
};

// The style column is an index into kStylesByRow, so reordering or inserting entries there changes
// what these rows test.
void TestFileUtils::byteSizeStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 gib = 1073741824;
    // 1280 / 1024 is exactly 1.25, a true tie in binary, so the row tells rounding half up (1.3)
    // from rounding half to even (1.2).
    QTest::newRow("a half rounds up") << 0 << qint64(1280) << "1.3 KB";
    // 1 + 1/8 is exactly 1.125, the same kind of tie at two decimals.
    QTest::newRow("a half in GB rounds up") << 0 << gib + gib / 8 << "1.13 GB";
    QTest::newRow("tenths in GB") << 1 << gib * 3 / 2 << "1.5 GB";
    QTest::newRow("binary names") << 2 << qint64(5) * 1048576 << "5.0 MiB";
    QTest::newRow("binary bytes") << 2 << qint64(1023) << "1023 B";
    // This style stops at MB, so 2 GB is written as 2048 MB instead of moving up a unit.
    QTest::newRow("megabytes at most") << 3 << 2 * gib << "2048.0 MB";
    QTest::newRow("two decimals in MB") << 4 << qint64(5505024) << "5.25 MB";
    QTest::newRow("one decimal in KB") << 4 << qint64(1536) << "1.5 KB";
    QTest::newRow("two decimals everywhere") << 5 << qint64(1536) << "1.50 KB";
    // 150000 / 1024 is 146.48; from 100 upwards this style drops the decimals.
    QTest::newRow("whole from 100") << 6 << qint64(150000) << "146 KB";
    // The limit of 100 is compared with the unrounded value: 102399 / 1024 is 99.999, so the
    // decimal stays although the text then reads 100.0.
    QTest::newRow("below 100 keeps its decimal") << 6 << qint64(102399) << "100.0 KB";
    QTest::newRow("terabytes") << 6 << 2048 * 1024 * gib << "2048 TB";
    // With zeroBelowOne a negative count reads as 0 B, where the default style prints -5 B for -5.
    QTest::newRow("zero below one") << 6 << qint64(-3) << "0 B";
}

void TestFileUtils::byteSizeStyles()
{
    QFETCH(int, style);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatBytes(bytes, kStylesByRow[style]), text);
}

// Unlike formatBytes, a speed of zero or less gives an empty text; positive speeds follow the
// default size style with "/s" added.
void TestFileUtils::formatSpeed_data()
{
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-1) << "";
    QTest::newRow("512") << qint64(512) << "512 B/s";
    QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB/s";
    QTest::newRow("2 MB") << qint64(2 * 1048576) << "2.0 MB/s";
    QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB/s";
}

void TestFileUtils::formatSpeed()
{
    QFETCH(qint64, speed);
    QFETCH(QString, text);
    QCOMPARE(::formatSpeed(speed), text);
}

// Checks both directions: the path or URL reaches the opener unchanged, and the opener's refusal
// comes back as the result of the call.
void TestFileUtils::opensThroughThePlatform()
{
    FakePlatform platform;
    auto &service = FileUtilsService::instance();
    QVERIFY(waitForTask(service.openFile(QStringLiteral("/data/a.pdf"))));
    QVERIFY(waitForTask(service.openDirectory(QStringLiteral("/data"))));
    QVERIFY(waitForTask(service.openUrl(QStringLiteral("https://example.com/x?y=1"))));
    QCOMPARE(platform.opener->openedFiles, QStringList{QStringLiteral("/data/a.pdf")});
    QCOMPARE(platform.opener->openedDirectories, QStringList{QStringLiteral("/data")});
    QCOMPARE(platform.opener->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/x?y=1"))});

    platform.opener->result = false;
    QVERIFY(!waitForTask(service.openFile(QStringLiteral("/data/a.pdf"))));
    QVERIFY(!waitForTask(service.openDirectory(QStringLiteral("/data"))));
}

void TestFileUtils::openUrlRefusesOutsideSchemes()
{
    FakePlatform platform;
    auto &service = FileUtilsService::instance();
    LogCapture log;
    // The last entry has no scheme at all and must be refused like the foreign ones. The URL is
    // passed as the failure message, since the loop would otherwise not show which one failed.
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "relative/path"})
        QVERIFY2(!waitForTask(service.openUrl(QString::fromLatin1(url))), url);
    // An empty list shows that the refusal happens before the opener is asked, not because the
    // opener said no.
    QVERIFY(platform.opener->openedUrls.isEmpty());
    QVERIFY(log.contains(QStringLiteral("无法打开 URL: ")));

    QVERIFY(waitForTask(service.openUrl(QStringLiteral("mailto:help@example.com"))));
    // The scheme is accepted in upper case too.
    QVERIFY(waitForTask(service.openUrl(QStringLiteral("HTTP://example.com"))));
    // The application's own addresses may use any scheme.
    QVERIFY(waitForTask(service.openUrl(QStringLiteral("file:///tmp/x"), UrlOrigin::application)));
    // The mailto, the HTTP and the application's own file address; none of the four refused ones
    // was added.
    QCOMPARE(platform.opener->openedUrls.size(), 3);
}

void TestFileUtils::openUrlOfNonUriLogsFailure()
{
    FakePlatform platform;
    LogCapture log;
    // The host contains a space and %zz is no valid percent escape, so this cannot be parsed as a
    // URL.
    QVERIFY(!waitForTask(FileUtilsService::instance().openUrl(QStringLiteral("http://exa mple.com/%zz"))));
    QVERIFY(platform.opener->openedUrls.isEmpty());
    // QTRY_VERIFY polls, so the entry may also arrive shortly after the task has finished.
    QTRY_VERIFY(log.contains(QStringLiteral("openUrl 失败")));
}

void TestFileUtils::revealOfMissingPathIsFalse()
{
    FakePlatform platform;
    // The real opener: a missing item is refused before the desktop is asked.
    platform.platform.opener = std::make_unique<QtSystemOpener>();
    QTemporaryDir dir;
    QVERIFY(!waitForTask(FileUtilsService::instance().revealInExplorer(dir.filePath(QStringLiteral("missing.txt")))));
    platform.platform.opener.reset();
    // Capture starts after the first reveal, so the messages checked below come from the calls
    // made without an opener.
    LogCapture log;
    // Without any opener the call still answers instead of failing.
    QVERIFY(!waitForTask(FileUtilsService::instance().revealInExplorer(dir.path())));
    QVERIFY(!waitForTask(FileUtilsService::instance().openFile(dir.path())));
    QVERIFY(log.contains(QStringLiteral("openFile 备选方案也失败")));
    QVERIFY(log.contains(QStringLiteral("revealInExplorer 失败")));
}

void TestFileUtils::providersCanBeOverridden()
{
    ProviderContainer root;
    QCOMPARE(root.read(fileUtilsServiceProvider), &FileUtilsService::instance());
    QCOMPARE(root.read(macosBookmarkServiceProvider), &MacosBookmarkService::instance());
    // Declared before the container that is given its address, so it outlives that container.
    MacosBookmarkService own;
    ProviderContainer overridden({macosBookmarkServiceProvider.overrideWithValue(&own)});
    QCOMPARE(overridden.read(macosBookmarkServiceProvider), &own);
}

// Three saves of two paths must leave two entries, and the first path must carry the host's third
// answer (#3), not its first (#1).
void TestFileUtils::bookmarkReplacesEarlierOne()
{
    BookmarkRig rig;
    const QString folder = rig.home.path();
    const QString other = QDir(rig.home.path()).filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));

    MacosBookmarkService service;
    waitForTask(service.createAndSave(folder));
    waitForTask(service.createAndSave(other));
    waitForTask(service.createAndSave(folder));
    QCOMPARE(rig.host.calls, 3);

    const QJsonObject cache = readCache(rig.home.path());
    QCOMPARE(cache.size(), 2);
    const QString expected = QString::fromLatin1((folder + QStringLiteral("#3")).toUtf8().toBase64());
    QCOMPARE(cache.value(folder).toString(), expected);
    // The copy in memory and the file on disk must agree.
    QCOMPARE(service.cache().value(folder), expected);
    // Compact JSON: no line breaks or indentation.
    QFile file(rig.cacheFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains('\n'));
}

void TestFileUtils::bookmarkIgnoresEmptyPathAndFailures()
{
    BookmarkRig rig;

    MacosBookmarkService service;
    waitForTask(service.createAndSave(QString()));
    // An empty path is dropped before the host is asked, so the counter does not move.
    QCOMPARE(rig.host.calls, 0);
    // The host refuses a missing path: nothing is stored, nothing thrown.
    waitForTask(service.createAndSave(rig.home.filePath(QStringLiteral("missing"))));
    QCOMPARE(rig.host.calls, 1);
    QVERIFY(service.cache().isEmpty());
    // A refused bookmark does not even create the cache file.
    QVERIFY(!QFile::exists(rig.cacheFile()));

    // No host at all.
    rig.platform.platform.methodChannels.clear();
    waitForTask(service.createAndSave(rig.home.path()));
    QVERIFY(service.cache().isEmpty());
}

void TestFileUtils::bookmarkCacheFolderIsPrivate()
{
    BookmarkRig rig;

    MacosBookmarkService service;
    waitForTask(service.createAndSave(rig.home.path()));
    const QFileInfo folder(rig.cacheFolder());
    QVERIFY(folder.isDir());
    // Masks out all but the six group and other bits and expects none of them set; the owner's
    // bits are not looked at.
    QCOMPARE(folder.permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(MacosBookmarkService::cacheFilePath(), folder.filePath() + QStringLiteral("/macos_bookmarks.json"));
}

void TestFileUtils::bookmarkRefusesSymlinkedCache()
{
    BookmarkRig rig;

    const QString folder = rig.cacheFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString victim = rig.home.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // The link stands exactly where the service would write its cache.
    QVERIFY(QFile::link(victim, folder + QStringLiteral("/macos_bookmarks.json")));

    MacosBookmarkService service;
    waitForTask(service.createAndSave(rig.home.path()));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two ways to go wrong are covered: writing through the link would change this text, and
    // replacing the link with a regular file would fail the check after it.
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/macos_bookmarks.json")).isSymLink());
}

void TestFileUtils::bookmarkWithoutHomeWritesNothing()
{
    // QByteArray{} is null, which makes ScopedHome unset HOME; an empty string literal would set
    // it to an empty value instead.
    ScopedHome scopedHome(QByteArray{});
    QVERIFY(!MacosBookmarkService::cacheFilePath());
    FakePlatform platform;
    BookmarkHost host;
    host.install(platform.platform.methodChannels);
    // Another program or an earlier run may have left this file behind, so the test compares its
    // existence before and after instead of demanding that it is absent.
    const bool tmpCacheExisted = QFile::exists(QStringLiteral("/tmp/.config/tessaramundelion/macos_bookmarks.json"));

    QTemporaryDir folder;
    MacosBookmarkService service;
    waitForTask(service.createAndSave(folder.path()));
    QCOMPARE(host.calls, 1);
    // Without a cache path the bookmark is still kept in memory.
    QCOMPARE(service.cache().size(), 1);
    QCOMPARE(QFile::exists(QStringLiteral("/tmp/.config/tessaramundelion/macos_bookmarks.json")), tmpCacheExisted);
}

void TestFileUtils::bookmarkLoadsExistingCacheOnce()
{
    BookmarkRig rig;
    const QString folder = rig.cacheFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString cacheFile = folder + QStringLiteral("/macos_bookmarks.json");
    {
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"/earlier":"ZWFybGllcg=="})");
    }

    MacosBookmarkService service;
    waitForTask(service.createAndSave(rig.home.path()));
    QCOMPARE(readCache(rig.home.path()).value(QStringLiteral("/earlier")).toString(), QStringLiteral("ZWFybGllcg=="));
    // The entry that was on disk plus the new one: the first save has to load the file before
    // writing, or the earlier bookmark would be lost.
    QCOMPARE(readCache(rig.home.path()).size(), 2);

    // A cache with a value that is not text is not loaded; the entries stay as they were.
    {
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"/a":"YQ==","/b":7})");
    }
    // A new object starts with nothing in memory, so its first save has to deal with the file just
    // damaged.
    MacosBookmarkService fresh;
    waitForTask(fresh.createAndSave(rig.home.path()));
    // Just the new bookmark: one bad value rejects the whole file, so the valid "/a" is not taken
    // over either.
    QCOMPARE(fresh.cache().size(), 1);
    QVERIFY(!fresh.cache().contains(QStringLiteral("/a")));
    // The unreadable file is never replaced: its earlier bookmarks stay on disk.
    const QString other = rig.home.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    waitForTask(fresh.createAndSave(other));
    {
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte after two saves, so even rewriting the same entries in another
        // form would fail.
        QCOMPARE(file.readAll(), QByteArray(R"({"/a":"YQ==","/b":7})"));
    }
    // Once the file reads again, its entries and those made meanwhile are written together.
    {
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"/a":"YQ=="})");
    }
    // The failed load is not final: this save reads the file again. The result holds "/a" from
    // disk, the home folder and "other", three entries in all.
    waitForTask(fresh.createAndSave(rig.home.path()));
    const QJsonObject merged = readCache(rig.home.path());
    QCOMPARE(merged.size(), 3);
    QCOMPARE(merged.value(QStringLiteral("/a")).toString(), QStringLiteral("YQ=="));
    QVERIFY(merged.contains(other));
}

APP_TEST(TestFileUtils)
#include "test_file_utils.moc"
