/*
 * Drives the remote directory browser page against fake listing and download clients, and checks
 * what it shows, what it requests and which jobs it creates. BrowserHarness overrides two service
 * providers in a container, builds the page from it and pushes the page onto a navigator in a
 * shown window. Tests store listings in the fake under a share id and path, navigate, let the
 * event loop settle, then compare page state with what the fakes recorded. A listing must be
 * stored before the navigation that asks for it, because loaded results are cached.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/navigation/navigator.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/pages/remote_browser/remote_browser_page.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The share id goes into the metadata only when one is given, so a folder without it lacks the key
// altogether. Navigation then keeps the share being browsed, which the navigation test relies on.
RemoteEntry folder(const QString &name, const QString &path, const QString &shareId = {})
{
    RemoteEntry entry;
    entry.isDirectory = true;
    entry.name = name;
    entry.path = path;
    if (!shareId.isEmpty())
        entry.metadata.insert(QStringLiteral("share_id"), shareId);
    return entry;
}

// The default of 1536 bytes formats as 1.5 KB. Without a modification time the entry's detail line
// shows the size alone.
RemoteEntry file(const QString &name, const QString &path, qint64 size = 1536,
                 std::optional<QDateTime> modified = std::nullopt)
{
    RemoteEntry entry;
    entry.name = name;
    entry.path = path;
    entry.size = size;
    entry.modifiedAt = modified;
    return entry;
}

// A browser page in a navigator of a shown window, over fake listings and jobs.
struct BrowserHarness
{
    // Not handed to the container or the page, yet the page's folder pickers end up in its
    // filePicker. It comes first so that it exists before the page and is destroyed after it.
    FakePlatform platform;
    std::shared_ptr<FakeRemoteBrowserClient> browser = std::make_shared<FakeRemoteBrowserClient>();
    // Wraps the fake client, so a request passes through the service's own code before the fake
    // records it.
    LanRemoteBrowserGrpcService browserService{browser};
    std::shared_ptr<FakeDownloadClient> downloads = std::make_shared<FakeDownloadClient>();
    LanTransferGrpcService transferService{downloads};
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container and the services. Members are destroyed in reverse order, so
    // the window and the widgets in it go first, while what the page was built from still exists.
    QWidget window;
    Navigator *navigator = nullptr;
    // A guarded pointer: it turns null if the page is deleted, for example by being popped off the
    // navigator.
    QPointer<RemoteBrowserPage> page;

    // Returns with the top level already loaded, so a test can look up tiles at once. The root
    // listing is stored before the page is created because the page starts loading by itself.
    explicit BrowserHarness(const QString &language = QStringLiteral("zh_CN"))
    {
        std::vector<Override> overrides = Screens::languageOverrides(language);
        // The override holds the address of a member, so the service must outlive the container.
        // The declaration order above takes care of that.
        overrides.push_back(lanRemoteBrowserGrpcServiceProvider.overrideWithValue(&browserService));
        overrides.push_back(lanTransferGrpcServiceProvider.overrideWithValue(&transferService));
        container = std::make_unique<ProviderContainer>(overrides);
        // The top level: two shares, each with its id.
        browser->listings.insert(FakeRemoteBrowserClient::keyOf({}, {}),
                                 {{folder(QStringLiteral("照片"), QStringLiteral("/"), QStringLiteral("share-photos")),
                                   folder(QStringLiteral("文档"), QStringLiteral("/"), QStringLiteral("share-docs"))}});
        navigator = navigatorIn(window, QSize(1000, 720));
        // A blank page underneath, so that the browser page is not the bottom one. Going back too
        // far would uncover it, which the navigation test would notice through top().
        navigator->setRoot(new QWidget);
        page = new RemoteBrowserPage(*container, QStringLiteral("peer-1"), QStringLiteral("工作站 (10.0.0.2)"));
        navigator->push(page);
        window.show();
        settle();
    }
    // Runs before the members are destroyed, so dialogs still open are closed while the window,
    // page and container exist.
    ~BrowserHarness() { closeDialogs(); }

    // Gives the first tile whose entry has this name, or null when the current listing has none.
    RemoteEntryTile *tile(const QString &name) const
    {
        for (RemoteEntryTile *tile : page->tiles()) {
            if (tile->entry().name == name)
                return tile;
        }
        return nullptr;
    }
    // Opens the entry through the page instead of by a click, then waits for its listing. The name
    // must be on screen, since the result of tile() is used without a null check.
    void into(const QString &name)
    {
        page->navigateInto(tile(name)->entry());
        settle();
    }
};

} // namespace

// Qt Test runs the private slots as test functions. One with a _data twin runs once per row of
// that table.
class TestLanRemoteBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function or data row, also when a check failed and
    // returned early. It undoes the dark look that a screens row may have left on.
    void cleanup()
    {
        closeDialogs();
        Screens::applyLook(false);
    }

    // The rows sit on both sides of each unit border, where the choice of unit and the rounding
    // could disagree.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the exact byte count, before rounding. 1048575 is one byte short
        // of a megabyte, so it stays in KB, and 1023.999 rounds up to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("5242880") << qint64(5242880) << "5.0 MB";
        QTest::newRow("1073741823") << qint64(1073741823) << "1024.0 MB";
        // From here on there are two decimals, where KB and MB have one and plain bytes have none.
        QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("2147483648") << qint64(2147483648) << "2.00 GB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(file(QStringLiteral("a"), QStringLiteral("/a"), bytes).formattedSize(), text);
        // A directory has no size text, whatever its size field holds by default.
        QCOMPARE(folder(QStringLiteral("a"), QStringLiteral("/a")).formattedSize(), QString());
    }

    // The name and the path are judged separately, and either one is enough to refuse the entry.
    // Rows aimed at the name pair it with a harmless path, and rows aimed at the path do the
    // reverse.
    void safeEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        // clang-format off
        QTest::newRow("plain") << "报告.pdf" << "/docs/报告.pdf" << true;
        QTest::newRow("share root") << "照片" << "/" << true;
        // The empty segment after the last slash must not count as a bad one.
        QTest::newRow("trailing slash") << "docs" << "/docs/" << true;
        QTest::newRow("dot dot slash name") << "../x" << "/x" << false;
        QTest::newRow("dot dot") << ".." << "/a/.." << false;
        QTest::newRow("dot") << "." << "/a" << false;
        QTest::newRow("empty name") << "" << "/a" << false;
        QTest::newRow("backslash") << "a\\b" << "/a" << false;
        QTest::newRow("drive") << "C:evil" << "/a" << false;
        // Pieced together from QStrings because a plain literal would be cut off at the NUL when
        // converted, leaving just "a".
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "/a" << false;
        // The name is fine here, so the refusal has to come from looking at the path's segments.
        QTest::newRow("path ends in dot dot") << "x" << "/a/.." << false;
        QTest::newRow("path segment with drive") << "x" << "/a/D:x" << false;
        // Qt reads a leading colon as the start of a resource path, so a file of this name might
        // not land on disk.
        QTest::newRow("resource name") << ":evil" << "/a" << false;
        QTest::newRow("path segment resource") << "x" << "/a/:x" << false;
        // A colon further in is accepted. The refused forms have it in first place, or in second
        // place after a drive letter.
        QTest::newRow("colon inside") << "notes:1.txt" << "/a/notes:1.txt" << true;
        // A backslash is refused in a name, as in the row "backslash", but accepted in a path.
        QTest::newRow("windows path") << "x.txt" << "docs\\x.txt" << true;
        // clang-format on
    }
    void safeEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(isSafeRemoteEntry(file(name, path)), safe);
    }

    // The params are the key of the listing provider, and the peer's display name is no part of
    // their identity. Two listeners that differ in that name alone must share one request.
    void paramsIgnorePeerName()
    {
        const BrowseParams a{QStringLiteral("p"), QStringLiteral("甲"), QStringLiteral("s"), QStringLiteral("/x")};
        const BrowseParams b{QStringLiteral("p"), QStringLiteral("乙"), QStringLiteral("s"), QStringLiteral("/x")};
        const BrowseParams c{QStringLiteral("p"), QStringLiteral("甲"), QStringLiteral("s"), QStringLiteral("/y")};
        QVERIFY(a == b);
        // Equal keys need equal hashes, or a hash lookup would miss the existing entry and list
        // the directory again.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));
        auto client = std::make_shared<FakeRemoteBrowserClient>();
        LanRemoteBrowserGrpcService service(client);
        ProviderContainer container({lanRemoteBrowserGrpcServiceProvider.overrideWithValue(&service)});
        // Both subscriptions are kept in locals, and the second one joins the listing that the
        // first one started.
        auto first = container.listen(
            remoteBrowseProvider(a), [](const auto *, const auto &) {}, false);
        auto second = container.listen(
            remoteBrowseProvider(b), [](const auto *, const auto &) {}, false);
        settle();
        QCOMPARE(client->count(QStringLiteral("listDirectory")), 1);
        // The request carries the peer, its name, share and path, 200 a page.
        const auto &request = client->requests.first();
        QCOMPARE(request.directory().peer().peer_id(), std::string("p"));
        // The name sent is that of the params listened to first, since those created the listing.
        QCOMPARE(QString::fromStdString(request.directory().peer().display_name()), QStringLiteral("甲"));
        QCOMPARE(request.directory().share_id(), std::string("s"));
        QCOMPARE(request.directory().remote_path(), std::string("/x"));
        QCOMPARE(request.page_size(), 200);
        // The first page is asked for without a token; there is no earlier reply to take one from.
        QVERIFY(!request.has_page_token());
    }

    // The log capture is set up before the call so that it sees the line written when the listing
    // fails.
    void transportFailureIsLogged()
    {
        LogCapture log;
        auto client = std::make_shared<FakeRemoteBrowserClient>();
        // 14 is UNAVAILABLE among the gRPC status codes, the name the log line has to contain.
        client->failures.insert(QStringLiteral("listDirectory"), 14);
        LanRemoteBrowserGrpcService service(client);
        const QString failure = failureOf(service.listDirectory(QStringLiteral("p"), {}, {}, {}));
        QVERIFY(!failure.startsWith(QStringLiteral("state:")));
        QVERIFY(!log.settledLinesWith(QStringLiteral("listDirectory 失败: code=UNAVAILABLE")).isEmpty());
    }

    // An empty result reads differently by level: at the top the peer has shared nothing, inside a
    // share the directory is simply empty.
    void emptyListings()
    {
        BrowserHarness h;
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf({}, {}), {});
        // The constructor has already loaded two shares, so replacing the stored listing shows up
        // only after a refresh.
        h.page->refresh();
        settle();
        QCOMPARE(h.page->bodyState(), QStringLiteral("empty"));
        QCOMPARE(h.page->bodyMessage(), QStringLiteral("对方未配置共享目录"));
        // The entry is made by hand because the empty page has no tile for into() to find. No
        // listing is stored for this share, and the fake answers that with an empty one.
        h.page->navigateInto(folder(QStringLiteral("照片"), QStringLiteral("/"), QStringLiteral("share-photos")));
        settle();
        QCOMPARE(h.page->bodyMessage(), QStringLiteral("空目录"));
    }

    // Goes two levels down, jumps to the top by the root chip, goes down again and returns by the
    // app bar. The three requests counted on the way are the top level, the share's root and
    // /2024.
    void navigation()
    {
        BrowserHarness h;
        QCOMPARE(h.page->bodyState(), QStringLiteral("list"));
        const QString title = h.page->title();
        QCOMPARE(title, QStringLiteral("工作站 (10.0.0.2)"));
        // The key pairs the share id with the path inside that share, so the roots of two shares
        // stay apart although both are "/".
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-photos"), QStringLiteral("/")),
                                   {{folder(QStringLiteral("2024"), QStringLiteral("/2024"))}});
        h.into(QStringLiteral("照片"));
        // The top level itself is no breadcrumb, so entering a share gives one and the folder
        // below it two.
        QCOMPARE(h.page->breadcrumbs().size(), 1);
        QCOMPARE(h.page->currentParams().shareId, QStringLiteral("share-photos"));
        // A folder without its own share id stays in the current share.
        h.into(QStringLiteral("2024"));
        QCOMPARE(h.page->currentParams().shareId, QStringLiteral("share-photos"));
        QCOMPARE(h.page->currentParams().path, QStringLiteral("/2024"));
        QCOMPARE(h.page->breadcrumbs().size(), 2);
        // The chip leaves both levels at once, unlike the app bar button used below.
        auto *root = h.page->findChild<QPushButton *>(MCPDebugKeys::remoteBrowserRootChip());
        QVERIFY(root);
        root->click();
        settle();
        QVERIFY(h.page->breadcrumbs().isEmpty());
        QCOMPARE(h.page->title(), title);
        // The top level was listed once and came back from the cache.
        QCOMPARE(h.browser->requests.size(), 3);
        h.into(QStringLiteral("照片"));
        // One level down, the leading button steps up inside the page and does not pop it, so the
        // page must still be on top of the navigator.
        h.page->appBar()->leading()->click();
        settle();
        QVERIFY(h.page->breadcrumbs().isEmpty());
        QVERIFY(h.navigator->top() == h.page.data());
    }

    // Selection mode and the set of selected paths are separate states: the mode can be on with
    // nothing selected, depending on how the set became empty.
    void selection()
    {
        BrowserHarness h;
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-docs"), QStringLiteral("/")),
                                   {{file(QStringLiteral("a.txt"), QStringLiteral("/a.txt")),
                                     file(QStringLiteral("b.txt"), QStringLiteral("/b.txt"))}});
        h.into(QStringLiteral("文档"));
        // Emitted directly, which spares the test from holding a mouse button for the length of a
        // long press.
        Q_EMIT h.tile(QStringLiteral("a.txt"))->longPressed();
        settle();
        QVERIFY(h.page->selectionMode());
        QCOMPARE(h.page->selectedPaths(), QSet<QString>{QStringLiteral("/a.txt")});
        QCOMPARE(h.page->title(), QStringLiteral("已选 1 项"));
        QVERIFY(h.page->findChild<QToolButton *>(MCPDebugKeys::remoteBrowserDownloadSelected())->isEnabled());
        // Deselecting the last entry ends selection mode.
        h.tile(QStringLiteral("a.txt"))->checkBox()->click();
        settle();
        QVERIFY(!h.page->selectionMode());
        QVERIFY(h.page->selectedPaths().isEmpty());
        // Select-all with everything selected clears but stays.
        h.page->setSelectionMode(true);
        // The button's effect depends on the selection: with 0 of 2 selected it takes both, and
        // with 2 of 2 it clears them. Its tooltip names what the next press will do.
        h.page->pressSelectAll();
        QCOMPARE(h.page->selectedPaths().size(), 2);
        QCOMPARE(h.page->selectAllButton()->toolTip(), QStringLiteral("清空选择"));
        h.page->pressSelectAll();
        QVERIFY(h.page->selectedPaths().isEmpty());
        QVERIFY(h.page->selectionMode());
        QVERIFY(!h.page->findChild<QToolButton *>(MCPDebugKeys::remoteBrowserDownloadSelected())->isEnabled());
        QCOMPARE(h.page->selectAllButton()->toolTip(), QStringLiteral("全选"));
        // Any navigation leaves selection mode.
        h.page->pressSelectAll();
        // There is no settle() before the checks, so the selection must be dropped within the call
        // and not once the parent listing arrives.
        h.page->navigateBack();
        QVERIFY(!h.page->selectionMode());
        QVERIFY(h.page->selectedPaths().isEmpty());
    }

    // The error state shows the failure text behind two prefixes, and its retry button must send a
    // new request instead of showing the cached error again.
    void failingListing()
    {
        BrowserHarness h;
        h.browser->failure = QStringLiteral("对方离线");
        h.into(QStringLiteral("照片"));
        QCOMPARE(h.page->bodyState(), QStringLiteral("error"));
        QCOMPARE(h.page->bodyMessage(), QStringLiteral("加载失败: Bad state: 对方离线"));
        // The top level and the failed attempt are already counted, so the retry is measured
        // against the number taken here.
        const int before = h.browser->count(QStringLiteral("listDirectory"));
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-photos"), QStringLiteral("/")),
                                   {{file(QStringLiteral("x.jpg"), QStringLiteral("/x.jpg"))}});
        h.page->findChild<QPushButton *>(MCPDebugKeys::remoteBrowserRetry())->click();
        settle();
        QCOMPARE(h.browser->count(QStringLiteral("listDirectory")), before + 1);
        QCOMPARE(h.page->bodyState(), QStringLiteral("list"));
    }

    // The date is taken in the timestamp's own offset. 23:30 on 9 January at UTC-8 is 07:30 on the
    // 10th in UTC, and the page must still show the 9th.
    void modifiedDate()
    {
        BrowserHarness h;
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-docs"), QStringLiteral("/")),
                                   {{file(QStringLiteral("a.txt"), QStringLiteral("/a.txt"), 5242880,
                                          QDateTime(QDate(2023, 1, 9), QTime(23, 30), Qt::OffsetFromUTC, -8 * 3600)),
                                     file(QStringLiteral("b.txt"), QStringLiteral("/b.txt"), 1023)}});
        h.into(QStringLiteral("文档"));
        QCOMPARE(h.tile(QStringLiteral("a.txt"))->findChild<ElidedLabel *>(MCPDebugKeys::remoteEntryDetail())->text(),
                 QStringLiteral("5.0 MB · 2023-01-09"));
        // Without a modification time the separator is left out along with the date.
        QCOMPARE(h.tile(QStringLiteral("b.txt"))->findChild<ElidedLabel *>(MCPDebugKeys::remoteEntryDetail())->text(),
                 QStringLiteral("1023 B"));
    }

    // Takes one file through a cancelled picker, a created job and a failing job, in that order,
    // and checks the notice after each.
    void singleDownload()
    {
        BrowserHarness h;
        QSignalSpy locations(h.navigator, &Navigator::locationRequested);
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-docs"), QStringLiteral("/")),
                                   {{file(QStringLiteral("报告.pdf"), QStringLiteral("/报告.pdf"))}});
        h.into(QStringLiteral("文档"));
        // A copy, so the entry does not depend on its tile for the rest of the test.
        const RemoteEntry entry = h.tile(QStringLiteral("报告.pdf"))->entry();
        // A cancelled picker sends nothing.
        waitForTask(h.page->startDownload(entry));
        // With no answer queued the fake picker acts as cancelled, but it still records that it
        // was asked.
        QCOMPARE(h.platform.filePicker->folderRequests.size(), 1);
        QCOMPARE(h.platform.filePicker->folderRequests.first().title, QStringLiteral("选择保存位置"));
        QVERIFY(h.downloads->jobs.isEmpty());
        QVERIFY(!lastFeedback(*h.container));

        // One queued answer serves one picker, so another is pushed before the next download.
        h.platform.filePicker->answers.push_back({QStringLiteral("/home/u/下载")});
        waitForTask(h.page->startDownload(entry));
        QCOMPARE(h.downloads->jobs.size(), 1);
        const DownloadJobRequest job = h.downloads->jobs.first();
        QCOMPARE(job.savePath, QStringLiteral("/home/u/下载"));
        QCOMPARE(job.peerId, QStringLiteral("peer-1"));
        QCOMPARE(job.peerName, QStringLiteral("工作站 (10.0.0.2)"));
        QCOMPARE(job.remotePath, QStringLiteral("/报告.pdf"));
        // No share id of its own: the current share's.
        QCOMPARE(job.shareId, QStringLiteral("share-docs"));
        QVERIFY(!job.isDirectory);
        const auto notice = lastFeedback(*h.container);
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::info);
        QCOMPARE(notice->message, QStringLiteral("已创建下载任务：报告.pdf"));
        QCOMPARE(notice->actionLabel, std::optional<QString>(QStringLiteral("查看进度")));
        // Pressing the notice's action asks the navigator for a location, and the spy catches the
        // request.
        notice->onAction();
        QCOMPARE(locations.size(), 1);
        QCOMPARE(locations.first().first().toString(), QStringLiteral("/task-monitor"));

        // A failure shows the public text.
        h.downloads->failingPaths << QStringLiteral("/报告.pdf");
        h.platform.filePicker->answers.push_back({QStringLiteral("/home/u/下载")});
        waitForTask(h.page->startDownload(entry));
        const auto failed = lastFeedback(*h.container);
        QCOMPARE(failed->severity, AppFeedbackSeverity::error);
        // Only the prefix is compared; the rest is the public text for the error.
        QVERIFY(failed->message.startsWith(QStringLiteral("创建下载任务失败: ")));
    }

    // The entry is handed to the page directly, so the refusal is checked in the download path
    // itself and does not depend on how tiles are listed.
    void unsafeNamesAreRefused()
    {
        BrowserHarness h;
        // A folder is ready for the picker, so a cancelled choice cannot be the reason why no job
        // is sent.
        h.platform.filePicker->answers.push_back({QStringLiteral("/home/u/下载")});
        waitForTask(h.page->startDownload(file(QStringLiteral("../x"), QStringLiteral("/x"))));
        QVERIFY(h.downloads->jobs.isEmpty());
        const auto notice = lastFeedback(*h.container);
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::error);
        QVERIFY(notice->message.startsWith(QStringLiteral("创建下载任务失败: ")));
    }

    // Covers a batch with a failing file, a folder from another share and an entry with a refused
    // name, and checks how each one counts in the closing message.
    void batchDownload()
    {
        BrowserHarness h;
        const RemoteDirectoryResult listing{
            {file(QStringLiteral("1.txt"), QStringLiteral("/1.txt")),
             file(QStringLiteral("2.txt"), QStringLiteral("/2.txt")),
             folder(QStringLiteral("三"), QStringLiteral("/三"), QStringLiteral("other")),
             file(QStringLiteral("4.txt"), QStringLiteral("/4.txt")),
             file(QStringLiteral("../5"), QStringLiteral("/5"))}};
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-docs"), QStringLiteral("/")),
                                   listing);
        h.into(QStringLiteral("文档"));
        h.downloads->failingPaths << QStringLiteral("/2.txt");
        h.page->setSelectionMode(true);
        // Selected roughly from the bottom up, so that jobs sent in order of selection would fail
        // the comparison with the listing order below.
        for (const QString &name :
             {QStringLiteral("4.txt"), QStringLiteral("三"), QStringLiteral("2.txt"), QStringLiteral("1.txt")})
            h.page->toggleSelection(h.tile(name)->entry());
        // A cancelled picker keeps the selection.
        waitForTask(h.page->startBatchDownload(listing));
        QCOMPARE(h.platform.filePicker->folderRequests.last().title, QStringLiteral("选择保存位置（4 个项目）"));
        QVERIFY(h.page->selectionMode());
        QCOMPARE(h.page->selectedPaths().size(), 4);
        QVERIFY(h.downloads->jobs.isEmpty());

        h.platform.filePicker->answers.push_back({QStringLiteral("/tmp/out")});
        waitForTask(h.page->startBatchDownload(listing));
        // Selection ends although one of the four downloads fails; the cancelled picker above left
        // it in place.
        QVERIFY(!h.page->selectionMode());
        QVERIFY(h.page->selectedPaths().isEmpty());
        // In listing order, one after the other.
        QStringList paths;
        for (const DownloadJobRequest &job : h.downloads->jobs)
            paths << job.remotePath;
        QCOMPARE(paths, (QStringList{"/1.txt", "/2.txt", "/三", "/4.txt"}));
        // An entry's own share id wins over share-docs, the share being browsed.
        QCOMPARE(h.downloads->jobs.at(2).shareId, QStringLiteral("other"));
        QVERIFY(h.downloads->jobs.at(2).isDirectory);
        // The fake records /2.txt before failing it, which is why four paths were seen above but
        // three tasks are reported.
        QCOMPARE(lastFeedback(*h.container)->message, QStringLiteral("已创建 3 / 4 个下载任务"));

        // An unsafe name counts as failed and is never sent.
        h.page->setSelectionMode(true);
        // Taken from the listing by index: 4 is the entry named ../5 and 0 is 1.txt.
        h.page->toggleSelection(listing.entries.at(4));
        h.page->toggleSelection(listing.entries.at(0));
        h.platform.filePicker->answers.push_back({QStringLiteral("/tmp/out")});
        waitForTask(h.page->startBatchDownload(listing));
        // Four jobs from the first batch plus /1.txt. The refused entry reached no client but
        // still counts in the total of 2.
        QCOMPARE(h.downloads->jobs.size(), 5);
        QCOMPARE(h.downloads->jobs.last().remotePath, QStringLiteral("/1.txt"));
        QCOMPARE(lastFeedback(*h.container)->message, QStringLiteral("已创建 1 / 2 个下载任务"));
    }

    // Neither service is overridden here. The page is not shown or pushed either, so building it
    // is enough to start the listing.
    void liteListing()
    {
        // The real wrapper: the channel is never there in this edition.
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        RemoteBrowserPage page(container, QStringLiteral("p"), {});
        settle();
        QCOMPARE(page.bodyState(), QStringLiteral("error"));
        QVERIFY(page.bodyMessage().startsWith(QStringLiteral("加载失败: ")));
        QVERIFY(page.bodyMessage().contains(QStringLiteral("本地处理服务在精简版中不可用")));
        // The peer name passed in is empty, so the title falls back to the general one.
        QCOMPARE(page.title(), QStringLiteral("远程浏览"));
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // Takes five pictures per language and theme: top level, folder, selection, narrow window and
    // error. Later ones build on the state left by earlier ones, so their order matters.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Set before the harness, so the widgets are created under the look they are pictured in.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        BrowserHarness h(language);
        // The sizes appear as 5.0 MB, 1.5 KB and 2.00 GB, and the photo has no date, so the
        // picture covers both forms of the detail line.
        h.browser->listings.insert(FakeRemoteBrowserClient::keyOf(QStringLiteral("share-docs"), QStringLiteral("/")),
                                   {{folder(QStringLiteral("2024 年度报告"), QStringLiteral("/2024")),
                                     file(QStringLiteral("季度总结.pdf"), QStringLiteral("/季度总结.pdf"), 5242880,
                                          QDateTime(QDate(2023, 1, 9), QTime(10, 0))),
                                     file(QStringLiteral("photo.JPG"), QStringLiteral("/photo.JPG"), 1536),
                                     file(QStringLiteral("backup.zip"), QStringLiteral("/backup.zip"), 2147483648LL,
                                          QDateTime(QDate(2024, 3, 5), QTime(8, 0)))}});
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_remote_browser_top_%1.png").arg(suffix)));
        h.into(QStringLiteral("文档"));
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_remote_browser_folder_%1.png").arg(suffix)));
        h.page->setSelectionMode(true);
        h.page->toggleSelection(h.tile(QStringLiteral("photo.JPG"))->entry());
        settle();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_remote_browser_selection_%1.png").arg(suffix)));
        // The narrower width is for the compact picture; selection mode is switched off to get the
        // ordinary app bar back.
        h.window.resize(560, 720);
        h.page->setSelectionMode(false);
        settle();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_remote_browser_compact_%1.png").arg(suffix)));
        h.browser->failure = QStringLiteral("connection reset");
        h.into(QStringLiteral("2024 年度报告"));
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_remote_browser_error_%1.png").arg(suffix)));
        // The sample entries have Chinese names in every language, so only the app bar is searched
        // for untranslated text. The peer's name there is sample data too and is let through.
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(h.page->appBar()))
                QVERIFY2(!Screens::hasHan(text) || text.contains(QStringLiteral("工作站")), qPrintable(text));
        }
    }
};

// The test class has Q_OBJECT and is defined in a source file, so its moc output is included
// below.
APP_TEST(TestLanRemoteBrowser)
#include "test_lan_remote_browser.moc"
