/*
 * Drives the page for locally shared paths against a fake share service and a fake file picker. A
 * typical test queues picker answers, starts one of the page's coroutines, answers the dialog it
 * opens, then compares the service's recorded calls, the tiles and the last feedback message.
 * Picker answers must be queued before the coroutine starts. changeFailuresKeepTheList works on
 * the provider without a page, and liteWiring leaves the share service without an override to see
 * the default failure.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/lan_sharing.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/local_shares/local_shares_page.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

SharePathEntry shareEntry(const QString &id, const QString &name, const QString &path, bool isFile = false,
                          const QString &suffix = {})
{
    return SharePathEntry{id, name, path, isFile, suffix};
}

// Member order matters, since members are destroyed in reverse: the page goes first, then the
// container it was built on, then the service and platform. The container holds only a raw pointer
// to the service, so the service has to outlive it.
struct SharesHarness
{
    FakePlatform platform;
    FakeSharePathService service;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<LocalSharesPage> page;

    explicit SharesHarness(const QList<SharePathEntry> &shares = {}, const QString &language = QStringLiteral("zh_CN"),
                           int width = 1000)
    {
        // Filled before the page exists, so its first load already returns these shares.
        service.shares = shares;
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(lanSharePathServiceProvider.overrideWithValue(&service));
        container = std::make_unique<ProviderContainer>(overrides);
        page = std::make_unique<LocalSharesPage>(*container);
        page->resize(width, 720);
        page->show();
        settle();
    }
    // The destructor body runs before the members are destroyed, so open dialogs are closed while
    // the page and container still exist.
    ~SharesHarness() { closeDialogs(); }

    // Starts a task that waits for a dialog, and answers the name dialog.
    void answerName(const std::optional<QString> &name)
    {
        // On a timeout this macro returns from the helper alone; the calling test carries on to
        // its own wait.
        QTRY_VERIFY(shownDialog(MCPDebugKeys::localShareNameDialog()));
        ResponsiveDialog *dialog = shownDialog(MCPDebugKeys::localShareNameDialog());
        // No value means Cancel. An empty string is different: it clears the field and presses
        // Confirm.
        if (!name) {
            dialog->findChild<QPushButton *>(MCPDebugKeys::localShareNameCancel())->click();
            return;
        }
        dialog->findChild<QLineEdit *>(MCPDebugKeys::localShareNameField())->setText(*name);
        dialog->findChild<QPushButton *>(MCPDebugKeys::localShareNameConfirm())->click();
    }
    QString proposedName()
    {
        // QVERIFY can't be used in a function that returns a value, so a missing dialog yields a
        // marker text that makes the caller's comparison fail readably.
        if (!QTest::qWaitFor([] { return shownDialog(MCPDebugKeys::localShareNameDialog()) != nullptr; }))
            return QStringLiteral("<no dialog>");
        return shownDialog(MCPDebugKeys::localShareNameDialog())
            ->findChild<QLineEdit *>(MCPDebugKeys::localShareNameField())
            ->text();
    }
};

} // namespace

class TestLanLocalShares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also after a failure, so a
    // leftover dialog or the dark look can't leak into the next one.
    void cleanup()
    {
        closeDialogs();
        Screens::applyLook(false);
    }

    // Both slash styles must split. The suffix runs from the last dot, includes it and keeps its
    // case, so "archive.tar.gz" gives ".gz". A leading dot counts too, which makes ".profile" its
    // own suffix.
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        // clang-format off
        QTest::newRow("unix folder") << "/srv/media/Photos" << "Photos" << "";
        QTest::newRow("windows folder") << "D:\\Work\\Q1" << "Q1" << "";
        QTest::newRow("volumes") << "/Volumes/data/Music" << "Music" << "";
        QTest::newRow("upper suffix") << "/p/photo.JPG" << "photo.JPG" << ".JPG";
        QTest::newRow("no dot") << "/p/README" << "README" << "";
        QTest::newRow("last dot") << "/p/v1.2.tar" << "v1.2.tar" << ".tar";
        QTest::newRow("archive") << "C:\\x\\archive.tar.gz" << "archive.tar.gz" << ".gz";
        QTest::newRow("dot file") << "/home/u/.profile" << ".profile" << ".profile";
        // clang-format on
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QCOMPARE(lanLastPathComponent(path), name);
        QCOMPARE(lanFileSuffix(name), suffix);
    }

    // An empty "added" column means that no share may be created. Clearing the name and confirming
    // must end the same way as cancelling.
    void addFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("added");
        // clang-format off
        QTest::newRow("proposed") << "/srv/media/Photos" << "Photos" << std::optional<QString>(QStringLiteral("Photos"))
                                  << "Photos";
        QTest::newRow("trimmed") << "D:\\Work\\Q1" << "Q1" << std::optional<QString>(QStringLiteral("  一季度  ")) << "一季度";
        QTest::newRow("cleared") << "/a/b" << "b" << std::optional<QString>(QString()) << "";
        QTest::newRow("cancelled") << "/a/b" << "b" << std::optional<QString>() << "";
        // clang-format on
    }
    void addFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, proposal);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, added);
        SharesHarness h;
        // Queued before the task starts, because addDirectory asks the picker before it shows the
        // name dialog.
        h.platform.filePicker->answers.push_back({path});
        bool done = false;
        // The coroutine reaches its captures through the lambda object, so the lambda needs a name
        // and must outlive the task. Calling a temporary one would leave the references dangling
        // after the first suspension.
        auto run = [&]() -> QCoro::Task<> {
            co_await h.page->addDirectory();
            done = true;
        };
        // Kept instead of waited for: the coroutine stays suspended until this function answers
        // the dialog.
        auto task = run();
        QCOMPARE(h.proposedName(), proposal);
        QCOMPARE(h.platform.filePicker->folderRequests.first().title, QStringLiteral("选择要共享的目录"));
        h.answerName(answer);
        // Set only after addDirectory has finished, so the checks below can't run while the add is
        // still under way.
        QTRY_VERIFY(done);
        settle();
        if (added.isEmpty()) {
            QVERIFY(h.service.created.isEmpty());
            return;
        }
        QCOMPARE(h.service.created.size(), 1);
        QCOMPARE(h.service.created.first().name, added);
        QCOMPARE(h.service.created.first().path, path);
        QVERIFY(!h.service.created.first().isFile);
        QCOMPARE(h.service.created.first().suffix, QString());
        QCOMPARE(h.page->tiles().size(), 1);
        // A successful folder add gives no message; the new tile is the only sign.
        QVERIFY(!lastFeedback(*h.container));
    }

    void addFiles()
    {
        SharesHarness h;
        const QStringList files{"/d/a.txt", "/d/b.JPG", "/d/README", "/d/v1.2.tar"};
        // Two of the four files fail, with a good one between them, to show that a failure does
        // not stop the rest.
        h.service.failingPaths = {"/d/b.JPG", "/d/v1.2.tar"};
        h.platform.filePicker->answers.push_back(files);
        waitForTask(h.page->addFiles());
        QCOMPARE(h.platform.filePicker->fileRequests.first().title, QStringLiteral("选择要共享的文件"));
        // The fake records failed attempts as well, hence four entries although only two shares
        // come into being.
        QCOMPARE(h.service.created.size(), 4);
        QCOMPARE(h.service.created.at(1).suffix, QStringLiteral(".JPG"));
        QCOMPARE(h.service.created.at(2).suffix, QString());
        QVERIFY(h.service.created.at(3).isFile);
        // The expected text is built by sending a transport error through the real service's error
        // mapping, so the wording isn't repeated here.
        const QString firstFailure = publicErrorMessage(std::make_exception_ptr(
            LanSharePathGrpcService(std::make_shared<LanSharePathClient>()).handleGrpcError(GrpcTransportError(3))));
        const auto notice = lastFeedback(*h.container);
        QCOMPARE(notice->severity, AppFeedbackSeverity::error);
        // Only the first failure is spelled out: b.JPG is named, while v1.2.tar shows up just in
        // the count of two.
        QCOMPARE(notice->message, QStringLiteral("成功 2 个，失败 2 个: b.JPG: ") + firstFailure);
        settle();
        // Four attempts minus two failures leave two tiles.
        QCOMPARE(h.page->tiles().size(), 2);

        h.service.failingPaths.clear();
        h.platform.filePicker->answers.push_back({"/e/x.pdf"});
        waitForTask(h.page->addFiles());
        QCOMPARE(lastFeedback(*h.container)->message, QStringLiteral("已添加 1 个文件共享"));
        // Nothing picked: nothing happens.
        const int before = int(h.service.created.size());
        // Both queued answers are used up by now, so the picker has nothing to return.
        waitForTask(h.page->addFiles());
        QCOMPARE(int(h.service.created.size()), before);
    }

    // A row with "fails" set but "confirm" unset would add nothing, since a declined removal
    // doesn't reach the service.
    void removal_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("fails");
        QTest::newRow("declined") << false << false;
        QTest::newRow("removed") << true << false;
        QTest::newRow("failed") << true << true;
    }
    void removal()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, fails);
        SharesHarness h({shareEntry("s1", "照片", "/srv/photos"), shareEntry("s2", "a.txt", "/d/a.txt", true, ".txt")});
        h.service.failDelete = fails;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await h.page->confirmRemove(h.page->tiles().first()->share());
            done = true;
        };
        // As in addFolder, the task is left suspended so that the dialog can be answered below.
        auto task = run();
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *dialog = qobject_cast<ResponsiveDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Nothing may be deleted while the question is still open.
        QVERIFY(h.service.deleted.isEmpty());
        const auto *message = dialog->findChild<QLabel *>(MCPDebugKeys::dialogMessage());
        QCOMPARE(message->text(), QStringLiteral("确定要移除共享「照片」吗？\n\n这不会删除本地文件，仅停止共享。"));
        if (confirm)
            dialog->findChild<QPushButton *>(MCPDebugKeys::localShareRemoveConfirm())->click();
        else
            dialog->reject();
        QTRY_VERIFY(done);
        settle();
        // The fake notes the id even when the deletion fails, so the "failed" row also expects
        // "s1" here.
        QCOMPARE(h.service.deleted, confirm ? QStringList{QStringLiteral("s1")} : QStringList{});
        // Of two shares, one remains only after a confirmed removal that worked. A failed one must
        // leave its tile in place.
        QCOMPARE(h.page->tiles().size(), confirm && !fails ? 1 : 2);
        const auto notice = lastFeedback(*h.container);
        // Feedback appears only on failure; declining and succeeding are both silent.
        QCOMPARE(bool(notice), fails);
        if (fails)
            QVERIFY(notice->message.startsWith(QStringLiteral("移除失败: ")));
    }

    // The widths sit on both sides of two breakpoints: at 600 the add button gains its text, and
    // at 900 the list becomes a grid.
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("state");
        QTest::newRow("599") << 599 << false << "list";
        QTest::newRow("600") << 600 << true << "list";
        QTest::newRow("899") << 899 << true << "list";
        QTest::newRow("900") << 900 << true << "grid";
        QTest::newRow("1400") << 1400 << true << "grid";
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, extended);
        QFETCH(QString, state);
        QList<SharePathEntry> shares;
        for (int i = 0; i < 5; ++i)
            shares << shareEntry(QString::number(i), QStringLiteral("共享 %1").arg(i),
                                 QStringLiteral("/srv/%1").arg(i));
        SharesHarness h(shares, QStringLiteral("zh_CN"), width);
        QCOMPARE(h.page->isAddButtonExtended(), extended);
        QCOMPARE(h.page->addButton()->text().isEmpty(), !extended);
        // The narrow button shows no text, so the tooltip has to carry its meaning.
        if (!extended) {
            QCOMPARE(h.page->addButton()->toolTip(), QStringLiteral("添加共享"));
            QCOMPARE(h.page->addButton()->size(), QSize(56, 56));
        }
        QCOMPARE(h.page->bodyState(), state);
        for (LocalShareTile *tile : h.page->tiles()) {
            if (state == QStringLiteral("grid")) {
                QVERIFY(tile->width() <= 460);
                QCOMPARE(tile->height(), 88);
            }
        }
    }

    void addOptions()
    {
        SharesHarness h;
        // The sheet may be deleted while events are processed below. QPointer then turns null,
        // which keeps the later visibility check valid.
        QPointer<ResponsiveDialog> sheet = h.page->showAddOptions();
        QVERIFY(sheet->findChild<LocalShareSheetEntry *>(MCPDebugKeys::localSharesAddFolder()));
        // An empty answer stands for a picker closed without a choice, so the test ends without
        // adding files.
        h.platform.filePicker->answers.push_back({});
        Screens::tap(sheet->findChild<LocalShareSheetEntry *>(MCPDebugKeys::localSharesAddFiles()));
        settle();
        // The sheet closed (and goes) before the picker opened.
        QVERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(h.platform.filePicker->fileRequests.size(), 1);
    }

    // One page goes through list, error and empty. The share is removed from the fake only after
    // the error check, so the error can't be confused with an empty list.
    void refreshStates()
    {
        SharesHarness h({shareEntry("s1", "照片", "/srv/photos")}, QStringLiteral("zh_CN"), 700);
        QCOMPARE(h.page->bodyState(), QStringLiteral("list"));
        h.service.failList = true;
        h.page->refresh();
        settle();
        // A failed refresh shows its error instead of the placeholder.
        QCOMPARE(h.page->bodyState(), QStringLiteral("error"));
        QVERIFY(h.page->bodyMessage().startsWith(QStringLiteral("加载失败: ")));
        h.service.failList = false;
        h.service.shares.clear();
        h.page->refresh();
        settle();
        QCOMPARE(h.page->bodyState(), QStringLiteral("empty"));
        QCOMPARE(h.page->bodyMessage(), QStringLiteral("暂未配置共享"));
    }

    void changeFailuresKeepTheList()
    {
        FakeSharePathService service;
        service.shares = {shareEntry("s1", "照片", "/srv/photos")};
        ProviderContainer container({lanSharePathServiceProvider.overrideWithValue(&service)});
        // The subscription is held to the end of the test, so the provider has a listener during
        // all the changes below.
        auto keep = container.listen(
            localSharePathsProvider, [](const auto *, const auto &) {}, true);
        settle();
        // Kept as a whole value: after a failed add or removal the provider must compare equal to
        // it, with no loading or error state left behind.
        const auto before = container.read(localSharePathsProvider);
        QCOMPARE(before.valueOrNull()->size(), 1);
        service.failingPaths << QStringLiteral("/bad");
        // The returned optional holds the error text on failure and is empty on success.
        const std::optional<QString> failure = waitForTask(
            container.notifier(localSharePathsProvider).addPath(QStringLiteral("x"), QStringLiteral("/bad"), false));
        QVERIFY(failure);
        QCOMPARE(container.read(localSharePathsProvider), before);
        service.failDelete = true;
        QVERIFY(waitForTask(container.notifier(localSharePathsProvider).removePath(QStringLiteral("s1"))));
        QCOMPARE(container.read(localSharePathsProvider), before);
        // A created share listed again in the service's order.
        const std::optional<QString> ok =
            waitForTask(container.notifier(localSharePathsProvider)
                            .addPath(QStringLiteral("y"), QStringLiteral("/y.txt"), true, QStringLiteral(".txt")));
        QVERIFY(!ok);
        const auto after = container.read(localSharePathsProvider);
        // The failed removal kept "s1", so the one successful add makes two, with the new entry
        // last.
        QCOMPARE(after.valueOrNull()->size(), 2);
        QCOMPARE(after.valueOrNull()->last().suffix, QStringLiteral(".txt"));
    }

    // Without an override for the share service, loading and adding both fail with the default
    // wiring. The file picker is still the fake one.
    void liteWiring()
    {
        FakePlatform platform;
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        LocalSharesPage page(container);
        page.resize(800, 600);
        settle();
        QCOMPARE(page.bodyState(), QStringLiteral("error"));
        // The page body shows the full error text, whereas the feedback checked below carries only
        // the public message.
        QCOMPARE(page.bodyMessage(),
                 QStringLiteral("加载失败: Bad state: 本地处理服务在精简版中不可用，请升级到完整版"));
        platform.filePicker->answers.push_back({QStringLiteral("/d/a.txt")});
        waitForTask(page.addFiles());
        // The state error is given a dummy text, because the public message must not depend on it.
        const QString publicText = publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x"))));
        QCOMPARE(lastFeedback(container)->message, QStringLiteral("成功 0 个，失败 1 个: a.txt: ") + publicText);
        platform.filePicker->answers.push_back({QStringLiteral("/srv/x")});
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await page.addDirectory();
            done = true;
        };
        auto task = run();
        QTRY_VERIFY(shownDialog(MCPDebugKeys::localShareNameDialog()));
        shownDialog(MCPDebugKeys::localShareNameDialog())
            ->findChild<QPushButton *>(MCPDebugKeys::localShareNameConfirm())
            ->click();
        QTRY_VERIFY(done);
        // A single folder has its own prefix, not the success and failure counts used for files.
        QCOMPARE(lastFeedback(container)->message, QStringLiteral("添加失败: ") + publicText);
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Keeps the image names apart for each language and look: zh_CN in dark at width 1280
        // gives "lan_local_shares_1280_zh_CN_dark.png".
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        const QList<SharePathEntry> shares{shareEntry("1", "照片", "/srv/media/Photos"),
                                           shareEntry("2", "季度报告.pdf", "/home/u/文档/季度报告.pdf", true, ".pdf"),
                                           shareEntry("3", "photo.JPG", "/home/u/Pictures/photo.JPG", true, ".JPG"),
                                           shareEntry("4", "一个名字很长很长的共享目录，用来看换行是否正常显示",
                                                      "D:\\Work\\Q1\\很长的路径\\更长的路径\\最后一层"),
                                           shareEntry("5", "README", "/opt/app/README", true, "")};
        // By the breakpoints in layout_data, these give the grid, the list with a text button, and
        // the list with the compact button.
        for (int width : {1280, 700, 480}) {
            SharesHarness h(shares, language, width);
            QVERIFY(Screens::shoot(h.page.get(), QStringLiteral("lan_local_shares_%1_%2.png").arg(width).arg(suffix)));
        }
        {
            // The inner block destroys this harness before the next page is built.
            SharesHarness h({}, language, 700);
            QVERIFY(Screens::shoot(h.page.get(), QStringLiteral("lan_local_shares_empty_%1.png").arg(suffix)));
            ResponsiveDialog *sheet = h.page->showAddOptions();
            settle();
            QVERIFY(Screens::shoot(sheet, QStringLiteral("lan_local_shares_sheet_%1.png").arg(suffix)));
            // Closed by hand once captured, while its page is still alive.
            sheet->reject();
        }
        {
            FakePlatform platform;
            // Only the language is overridden, so this picture shows the load error that
            // liteWiring checks.
            ProviderContainer container(Screens::languageOverrides(language));
            LocalSharesPage page(container);
            page.resize(700, 500);
            page.show();
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("lan_local_shares_lite_%1.png").arg(suffix)));
        }
    }
};

APP_TEST(TestLanLocalShares)
#include "test_lan_local_shares.moc"
