/*
 * Checks the directory sync dialog and its label helpers against a scripted watch service. The
 * helper tests pass hand-built detections and watches straight to the functions and compare the
 * resulting modes and status texts. The dialog tests queue answers in FakeWatchService, put it in
 * place of the service provider, open the dialog and wait for the first list before acting.
 * Answers are taken from the front of each queue, so they must be queued in the order the dialog
 * asks for them. The last test leaves the provider without an override.
 */
#include "core/async/async_result.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/ui/directory_sync/directory_sync_dialog.h"
#include "features/knowledge_base/ui/directory_sync/directory_sync_labels.h"
#include "file_pool_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QDateTime>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <deque>
#include <optional>

namespace pb = tessaramundelion::facade::knowledge;

namespace {

// The defaults let a test name just the part it varies. Confidence is fixed at high, and
// chooseDetectSave relies on that when it compares the summary text.
directory_sync::Detection detectionWith(std::initializer_list<pb::WatchCapability> capabilities,
                                        pb::DirectorySyncMode recommended = pb::DIRECTORY_SYNC_MODE_AUTOMATIC,
                                        pb::StorageLocationKind kind = pb::STORAGE_LOCATION_KIND_LOCAL_FIXED)
{
    directory_sync::Detection detection;
    // Capabilities are a repeated field, so they keep argument order and a value passed twice is
    // stored twice.
    for (auto capability : capabilities)
        detection.add_capabilities(capability);
    detection.set_recommended_mode(recommended);
    detection.set_location_kind(kind);
    detection.set_confidence(pb::DETECTION_CONFIDENCE_HIGH);
    return detection;
}

// The directory follows from the id: "a" gives /data/a. Times, pending count and failure reason
// stay unset, so watchStatusText can add them step by step and see which parts of the text appear.
directory_sync::Watch watchNamed(const char *id)
{
    directory_sync::Watch watch;
    watch.set_id(id);
    watch.set_directory_path(std::string("/data/") + id);
    watch.set_sync_mode(pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS);
    watch.set_health(pb::DIRECTORY_SYNC_HEALTH_HEALTHY);
    return watch;
}

// Answers from scripts; a call waits for release() when held.
class FakeWatchService final : public KBDirectoryWatchOperations
{
public:
    // One entry is used up per list() call. An empty queue or a nullopt entry makes the call
    // throw, so a test needs one answer for the opening load and another for each reload it
    // expects to succeed.
    std::deque<std::optional<QList<directory_sync::Watch>>> listAnswers;
    // Follows the same rule as listAnswers: a nullopt entry or an empty queue is a failed
    // detection.
    std::deque<std::optional<directory_sync::Detection>> detectAnswers;
    bool putFails = false;
    // The watch is recorded before the throw, so a failing reconcile still shows up in reconciled.
    bool reconcileFails = false;
    int listCalls = 0;
    QStringList putPaths;
    QStringList deleted;
    QStringList reconciled;
    // When set, detect waits for it.
    std::optional<AsyncResult<void>> detectGate;

    // The fakes are coroutines, so an exception thrown in the body is kept in the returned task
    // and reaches the dialog where it awaits the result, not where it makes the call.
    QCoro::Task<QList<directory_sync::Watch>> list(QString) override
    {
        // Counted before an answer is picked, so failed loads count too.
        ++listCalls;
        std::optional<QList<directory_sync::Watch>> answer;
        if (!listAnswers.empty()) {
            // The entry is copied out first because pop_front() destroys the element that front()
            // refers to.
            answer = listAnswers.front();
            listAnswers.pop_front();
        }
        if (!answer)
            throw StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        co_return *answer;
    }
    QCoro::Task<directory_sync::Watch> put(bool, QString, directory_sync::Mode, QString path) override
    {
        // Just the path is kept; the other arguments are ignored, so tests cannot check the chosen
        // mode through this fake.
        putPaths << path;
        if (putFails)
            throw StateError(QStringLiteral("put failed"));
        co_return directory_sync::Watch();
    }
    QCoro::Task<> deleteWatch(directory_sync::Watch watch) override
    {
        deleted << QString::fromStdString(watch.id());
        co_return;
    }
    QCoro::Task<> reconcile(directory_sync::Watch watch) override
    {
        reconciled << QString::fromStdString(watch.id());
        if (reconcileFails)
            throw StateError(QStringLiteral("reconcile failed"));
        co_return;
    }
    QCoro::Task<directory_sync::Detection> detect(QString) override
    {
        if (detectGate) {
            // The local copy lives in the coroutine frame, so the awaited object outlasts the
            // suspension even if detectGate is reset or replaced in the meantime.
            const AsyncResult<void> gate = *detectGate;
            co_await gate;
        }
        // The answer is picked after the gate opens, so what counts is the state of the queue at
        // release, not at the call.
        std::optional<directory_sync::Detection> answer;
        if (!detectAnswers.empty()) {
            answer = detectAnswers.front();
            detectAnswers.pop_front();
        }
        if (!answer)
            throw StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        co_return *answer;
    }
};

} // namespace

// Each dialog test builds its own platform, container and window, so no scripted answer or open
// dialog carries over from one slot to the next.
class TestDirectorySync final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectableModes_data();
    void selectableModes();
    void initialModes();
    void networkHelp();
    void watchStatusText();
    void opensBusyThenLists();
    void chooseDetectSave();
    void failingSecondDetection();
    void deleteAsksFirst();
    void reconcileFailureShows();
    void lateResultsDropped();
    void thisEdition();
};

// The order of the expected modes matters as well as their presence: native comes before provider
// and manual is last. Local-only needs the native capability, and hybrid needs both.
void TestDirectorySync::selectableModes_data()
{
    QTest::addColumn<bool>("native");
    QTest::addColumn<bool>("provider");
    QTest::addColumn<QList<int>>("modes");
    QTest::newRow("none") << false << false << QList<int>{pb::DIRECTORY_SYNC_MODE_MANUAL};
    QTest::newRow("provider") << false << true
                              << QList<int>{pb::DIRECTORY_SYNC_MODE_PROVIDER_EVENTS, pb::DIRECTORY_SYNC_MODE_MANUAL};
    QTest::newRow("native") << true << false
                            << QList<int>{pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS,
                                          pb::DIRECTORY_SYNC_MODE_LOCAL_EVENTS_ONLY, pb::DIRECTORY_SYNC_MODE_MANUAL};
    QTest::newRow("both") << true << true
                          << QList<int>{pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS, pb::DIRECTORY_SYNC_MODE_PROVIDER_EVENTS,
                                        pb::DIRECTORY_SYNC_MODE_LOCAL_EVENTS_ONLY, pb::DIRECTORY_SYNC_MODE_HYBRID,
                                        pb::DIRECTORY_SYNC_MODE_MANUAL};
}

void TestDirectorySync::selectableModes()
{
    QFETCH(bool, native);
    QFETCH(bool, provider);
    QFETCH(QList<int>, modes);
    directory_sync::Detection detection;
    if (native)
        detection.add_capabilities(pb::WATCH_CAPABILITY_NATIVE_EVENTS);
    if (provider)
        detection.add_capabilities(pb::WATCH_CAPABILITY_PROVIDER_EVENTS);
    // Converted to int to match the data column; comparing whole lists also catches a wrong order
    // or a repeated mode.
    QList<int> got;
    for (directory_sync::Mode mode : directory_sync::selectableModes(detection))
        got << int(mode);
    QCOMPARE(got, modes);
}

void TestDirectorySync::initialModes()
{
    // Hybrid is recommended, but native events alone do not make it selectable, so the choice
    // falls to native, the first selectable mode.
    QCOMPARE(directory_sync::initialMode(
                 detectionWith({pb::WATCH_CAPABILITY_NATIVE_EVENTS}, pb::DIRECTORY_SYNC_MODE_HYBRID)),
             pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS);
    // Automatic is not among the selectable modes either; with the provider capability the first
    // one is provider events.
    QCOMPARE(directory_sync::initialMode(
                 detectionWith({pb::WATCH_CAPABILITY_PROVIDER_EVENTS}, pb::DIRECTORY_SYNC_MODE_AUTOMATIC)),
             pb::DIRECTORY_SYNC_MODE_PROVIDER_EVENTS);
    // Manual is selectable, so the recommendation is kept even though native events come earlier
    // in the list.
    QCOMPARE(directory_sync::initialMode(
                 detectionWith({pb::WATCH_CAPABILITY_NATIVE_EVENTS}, pb::DIRECTORY_SYNC_MODE_MANUAL)),
             pb::DIRECTORY_SYNC_MODE_MANUAL);
}

void TestDirectorySync::networkHelp()
{
    // Before a detection exists there is nothing to base the help on, so it stays hidden.
    QVERIFY(!directory_sync::showsNetworkHelp(std::nullopt));
    QVERIFY(!directory_sync::showsNetworkHelp(detectionWith({})));
    // The first braces are an empty capability list; the second ones give the enum value zero for
    // the recommended mode, not the default argument. The storage kind alone decides here.
    QVERIFY(directory_sync::showsNetworkHelp(detectionWith({}, {}, pb::STORAGE_LOCATION_KIND_NETWORK_MOUNT)));
    QVERIFY(directory_sync::showsNetworkHelp(detectionWith({}, {}, pb::STORAGE_LOCATION_KIND_CLOUD_SYNC_FOLDER)));
    QVERIFY(!directory_sync::showsNetworkHelp(detectionWith({}, {}, pb::STORAGE_LOCATION_KIND_LOCAL_REMOVABLE)));
}

void TestDirectorySync::watchStatusText()
{
    directory_sync::Watch watch;
    watch.set_sync_mode(pb::DIRECTORY_SYNC_MODE_MANUAL);
    watch.set_health(pb::DIRECTORY_SYNC_HEALTH_DEGRADED);
    // A zero count is still printed, as the expected text shows.
    watch.set_pending_event_count(0);
    // Built in local time and turned into epoch seconds, so the expected clock time is the same in
    // whatever time zone the test runs.
    const QDateTime local(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    watch.mutable_last_event_at()->set_seconds(local.toSecsSinceEpoch());
    // 678901000 ns is 678901 microseconds, so six digits follow the seconds.
    watch.mutable_last_event_at()->set_nanos(678901000);
    QCOMPARE(directory_sync::watchStatus(nullptr, watch),
             QStringLiteral("手动校验 · 需要校验 · 待处理 0 项 · 最近变更 2024-01-02 03:04:05.678901"));

    directory_sync::Watch plain = watchNamed("w");
    plain.set_pending_event_count(3);
    QCOMPARE(directory_sync::watchStatus(nullptr, plain), QStringLiteral("本机变更通知 · 同步正常 · 待处理 3 项"));
    plain.mutable_last_successful_sync_at()->set_seconds(local.toSecsSinceEpoch());
    // 5000000 ns is exactly 5 ms, with no microseconds left over, so the text ends in .005 with
    // three digits.
    plain.mutable_last_successful_sync_at()->set_nanos(5000000);
    plain.set_failure_reason(pb::DirectorySyncFailureReason(3)); // no label of its own
    // The parts keep a fixed order, with the failure text after the sync time. A reason without
    // its own label falls back to the general wording.
    QCOMPARE(directory_sync::watchStatus(nullptr, plain),
             QStringLiteral("本机变更通知 · 同步正常 · 待处理 3 项 · 最近同步 2024-01-02 03:04:05.005 · 同步需要处理"));
}

void TestDirectorySync::opensBusyThenLists()
{
    FakePlatform platform;
    FakeWatchService service;
    service.listAnswers = {QList<directory_sync::Watch>{watchNamed("a"), watchNamed("b")}};
    // The container holds a pointer to the fake. Since service is declared first, it is destroyed
    // after the container and the window.
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    // Opening starts the first load by itself; this runs the event loop until that load has ended.
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(dialog->watches().size(), 2);
    // Row buttons are found by a key per watch, so these two lookups show that both "a" and "b"
    // got a row.
    QVERIFY(dialog->findChild<QToolButton *>(MCPDebugKeys::kbDirectorySyncReconcileA()));
    QVERIFY(dialog->findChild<QToolButton *>(MCPDebugKeys::kbDirectorySyncDeleteB()));
    QCOMPARE(service.listCalls, 1);
}

void TestDirectorySync::chooseDetectSave()
{
    FakePlatform platform;
    FakeWatchService service;
    // The empty list answers the opening load, the second one the reload that follows a save.
    service.listAnswers = {QList<directory_sync::Watch>{}, QList<directory_sync::Watch>{watchNamed("new")}};
    // Recommends a mode that the capabilities do not allow, so the recommended and the selected
    // mode differ in the checks below.
    service.detectAnswers = {detectionWith({pb::WATCH_CAPABILITY_NATIVE_EVENTS}, pb::DIRECTORY_SYNC_MODE_HYBRID,
                                           pb::STORAGE_LOCATION_KIND_NETWORK_MOUNT)};
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    auto *save = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::kbDirectorySyncSave());
    QVERIFY(!save->isEnabled());
    platform.filePicker->answers = {{QStringLiteral("/mnt/share")}};
    // The task covers both the pick and the detection, so the results can be checked right after
    // it.
    waitForTask(dialog->chooseDirectory());
    QVERIFY(dialog->detection());
    QCOMPARE(dialog->mode(), pb::DIRECTORY_SYNC_MODE_NATIVE_EVENTS);
    QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::kbDirectorySyncSummary())->isVisible());
    // The summary names the recommended hybrid mode although native events are selected.
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::kbDirectorySyncSummary())->text(),
             QStringLiteral("网络存储目录 · 判断可信度高 · 建议 混合模式"));
    QVERIFY(dialog->findChild<QToolButton *>(MCPDebugKeys::kbDirectoryNetworkHelp())->isVisible());
    auto *modes = dialog->findChild<QComboBox *>(MCPDebugKeys::kbDirectorySyncMode());
    // Native events alone give three choices: native, local-only and manual.
    QCOMPARE(modes->count(), 3);
    QVERIFY(dialog->findChild<QCheckBox *>(MCPDebugKeys::kbDirectorySyncDeleteMissing())->isVisible());
    QVERIFY(save->isEnabled());
    waitForTask(dialog->save());
    QCOMPARE(service.putPaths, QStringList{QStringLiteral("/mnt/share")});
    // A successful save empties the form: detection, path and mode choice go, and Save is disabled
    // until another directory is detected.
    QVERIFY(!dialog->detection());
    QVERIFY(dialog->findChild<QLineEdit *>(MCPDebugKeys::kbDirectorySyncPath())->text().isEmpty());
    QVERIFY(!save->isEnabled());
    QVERIFY(!modes->isVisible());
    // put() returned an empty watch, so this entry comes from the second list answer; the call
    // count below confirms the reload.
    QCOMPARE(dialog->watches().size(), 1);
    QCOMPARE(service.listCalls, 2);
}

void TestDirectorySync::failingSecondDetection()
{
    FakePlatform platform;
    FakeWatchService service;
    service.listAnswers = {QList<directory_sync::Watch>{}};
    // The first directory is detected, and the nullopt makes the second detection throw.
    service.detectAnswers = {detectionWith({pb::WATCH_CAPABILITY_NATIVE_EVENTS}), std::nullopt};
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    platform.filePicker->answers = {{QStringLiteral("/first")}, {QStringLiteral("/second")}};
    waitForTask(dialog->chooseDirectory());
    QVERIFY(dialog->detection());
    waitForTask(dialog->chooseDirectory());
    // The first directory's detection does not stand for the second one.
    QVERIFY(!dialog->detection());
    // The path moves on to the second directory even though its detection failed, so an old
    // detection kept here would be paired with the wrong path.
    QCOMPARE(dialog->findChild<QLineEdit *>(MCPDebugKeys::kbDirectorySyncPath())->text(), QStringLiteral("/second"));
    QVERIFY(!dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::kbDirectorySyncSave())->isEnabled());
    QVERIFY(!dialog->errorText().isEmpty());
    // Calling save() directly goes past the disabled button and checks that the method itself
    // refuses to save without a detection.
    waitForTask(dialog->save());
    QVERIFY(service.putPaths.isEmpty());
}

void TestDirectorySync::deleteAsksFirst()
{
    FakePlatform platform;
    FakeWatchService service;
    // The empty list is meant for the reload after the confirmed delete. If a declined attempt
    // reloaded, it would use up this answer and the later reload would throw.
    service.listAnswers = {QList<directory_sync::Watch>{watchNamed("a")}, QList<directory_sync::Watch>{}};
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    {
        // The task stops at the confirmation, so it has to be kept while the test finds and
        // answers that dialog.
        auto task = dialog->deleteWatch(watchNamed("a"));
        ResponsiveDialog *confirm = openDialog(dialog);
        QVERIFY(confirm);
        // Dismissing the dialog from outside counts as a refusal.
        confirm->tapOutside();
        waitForTask(std::move(task));
        QVERIFY(service.deleted.isEmpty());
    }
    {
        auto task = dialog->deleteWatch(watchNamed("a"));
        ResponsiveDialog *confirm = openDialog(dialog);
        QVERIFY(confirm);
        // Relies on the cancel button being the first push button among the dialog's children.
        confirm->findChildren<QPushButton *>().constFirst()->click(); // 取消
        waitForTask(std::move(task));
        QVERIFY(service.deleted.isEmpty());
    }
    auto task = dialog->deleteWatch(watchNamed("a"));
    ResponsiveDialog *confirm = openDialog(dialog);
    QCOMPARE(confirm->findChild<QPushButton *>(MCPDebugKeys::kbDirectorySyncDeleteConfirm())->text(),
             QStringLiteral("停止并删除"));
    confirm->findChild<QPushButton *>(MCPDebugKeys::kbDirectorySyncDeleteConfirm())->click();
    waitForTask(std::move(task));
    // A single entry also shows that the two refusals before it sent nothing.
    QCOMPARE(service.deleted, QStringList{QStringLiteral("a")});
    QVERIFY(dialog->watches().isEmpty());
}

void TestDirectorySync::reconcileFailureShows()
{
    FakePlatform platform;
    FakeWatchService service;
    // With one answer queued, the load at opening is the one that can succeed.
    service.listAnswers = {QList<directory_sync::Watch>{watchNamed("a")}};
    service.reconcileFails = true;
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    auto task = dialog->reconcileWatch(watchNamed("a"));
    waitForTask(std::move(task));
    // The request reached the service, so the error below comes from its failure and not from an
    // earlier stop in the dialog.
    QCOMPARE(service.reconciled, QStringList{QStringLiteral("a")});
    QVERIFY(!dialog->isBusy());
    QVERIFY(!dialog->errorText().isEmpty());
    QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::kbDirectorySyncError())->isVisible());
    // A failed reconcile leaves the loaded rows in place.
    QCOMPARE(dialog->watches().size(), 1);
}

void TestDirectorySync::lateResultsDropped()
{
    FakePlatform platform;
    FakeWatchService service;
    service.listAnswers = {QList<directory_sync::Watch>{}};
    service.detectAnswers = {detectionWith({pb::WATCH_CAPABILITY_NATIVE_EVENTS})};
    ProviderContainer container({kbDirectoryWatchServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    // Closing may delete the dialog. The QPointer turns null in that case, whereas the raw pointer
    // would dangle.
    QPointer<DirectorySyncDialog> guard(dialog);
    platform.filePicker->answers = {{QStringLiteral("/late")}};
    // The gate has to exist before chooseDirectory() runs, or detect() would answer without
    // waiting.
    service.detectGate.emplace();
    auto task = dialog->chooseDirectory();
    QVERIFY(dialog->isBusy());
    // The dialog closes while the detection is under way; its answer is dropped.
    dialog->frame()->reject();
    service.detectGate->resolve();
    // The task must still finish after the dialog has closed; the wait also makes sure the late
    // answer has been handled before the check.
    waitForTask(std::move(task));
    // Gone, or still there without the late detection.
    QVERIFY(!guard || !guard->detection());
}

void TestDirectorySync::thisEdition()
{
    FakePlatform platform;
    // Without an override the dialog gets the provider's own service, and its opening load is
    // expected to end in an error.
    ProviderContainer container;
    QWidget window;
    window.show();
    DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
    QTRY_VERIFY(!dialog->isBusy());
    QVERIFY(dialog->errorText().contains(QStringLiteral("QX-2000")));
    platform.filePicker->answers = {{QStringLiteral("/home/user/docs")}};
    waitForTask(dialog->chooseDirectory());
    // Picking a directory works here, but its detection gives no result, so Save stays disabled.
    QVERIFY(!dialog->detection());
    QVERIFY(!dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::kbDirectorySyncSave())->isEnabled());
}

APP_TEST(TestDirectorySync)
#include "test_directory_sync.moc"
