/*
 * Checks the shell's navigation, route and status-bar models and the saving of first-task progress
 * against fixed expected values. Model tests mostly call plain functions with literal input, while
 * route tables feed one test body row by row. Progress tests build preferences over either an
 * in-memory store or a real settings file, first directly and then through a provider container
 * and its controller. In those, setup order matters: loading has to finish before a write is made
 * to fail or the log is captured. Otherwise the result could come from the load instead of the
 * mark being tested.
 */
#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "core/onboarding/first_task_progress.h"
#include "features/shell/presentation/models/navigation_item.h"
#include "features/shell/presentation/models/route_location.h"
#include "features/shell/presentation/models/route_telemetry_tracker.h"
#include "features/shell/presentation/models/status_bar_ticker.h"
#include "platform/qt/qt_preference_store.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace tc = tessaramundelion::common;

// A first-task store whose writes can be made to fail.
class MemoryFirstTaskStore final : public FirstTaskPreferenceStore
{
public:
    // Public so that a test can seed stored keys before loading and inspect them afterwards
    // without going through the interface.
    QVariantMap values;
    // Affects writes only. Reads keep answering from the map, so a test can load progress normally
    // and then make the next mark fail.
    bool failWrites = false;

    std::optional<bool> readBool(const QString &key) const override
    {
        // A missing key gives nullopt, while a stored false gives an engaged optional holding
        // false. Migration depends on that difference, because a stored false still counts as an
        // existing entry.
        return values.contains(key) ? std::optional<bool>(values.value(key).toBool()) : std::nullopt;
    }
    bool writeBool(const QString &key, bool value) override
    {
        // Tested before the insert, so a refused write reports false and leaves the previous
        // value, or the absence of one, unchanged.
        if (failWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    std::optional<int> readInt(const QString &key) const override
    {
        return values.contains(key) ? std::optional<int>(values.value(key).toInt()) : std::nullopt;
    }
    bool writeInt(const QString &key, int value) override
    {
        if (failWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    bool containsKey(const QString &key) const override { return values.contains(key); }
};

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// calling the test once per row. Renaming one half of such a pair breaks the link. Because
// Q_OBJECT sits in a .cpp file, the generated .moc has to be included after this class.
class TestShellModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sidebarListsFiveItemsInThreeGroups();
    void selectionFollowsBranchThenPath_data();
    void selectionFollowsBranchThenPath();
    void topBarTitles_data();
    void topBarTitles();
    void fullBleedLocations_data();
    void fullBleedLocations();
    void sidebarGeometry();
    void locationsParseWithDecodedQueries();
    void trackerRecordsOnlyChangedRouteIds();
    void tickerBuildsLinesPerGroup();
    void limiterDropsFinishedLinesAfterThreeTicks();
    void onboardingMigratesVersionOneKeys();
    void onboardingMarkFailureKeepsProgress();
    void onboardingWriteFailureNamesItsCause_data();
    void onboardingWriteFailureNamesItsCause();
};

void TestShellModels::sidebarListsFiveItemsInThreeGroups()
{
    const QList<NavigationItem> items = getNavigationItems();
    QStringList routes;
    for (const NavigationItem &item : items)
        routes << item.route;
    // Fixes both count and order. QCOMPARE leaves the function on a mismatch, so the at() calls
    // below run only when five items exist.
    QCOMPARE(routes, (QStringList{"/", "/image-tools", "/document-tools", "/convert", "/settings"}));
    // The full table is larger than the sidebar: 16 destinations against 5 listed items. Adding a
    // destination means updating this count, and its route must also resolve to a branch in the
    // loop below.
    QCOMPARE(navigationTable().size(), 16);
    QCOMPARE(branchHomePaths().size(), 16);
    QCOMPARE(items.at(0).group, NavGroup::home);
    QCOMPARE(items.at(1).group, NavGroup::tools);
    QCOMPARE(items.at(4).group, NavGroup::settings);
    // Every destination's route is a branch home.
    for (const NavigationItem &item : navigationTable())
        QVERIFY2(branchIndexOfRoute(item.route) >= 0, qPrintable(item.route));
    // Holds the home key only, so the tools item exercises the fallback: a key missing from the
    // table and a null table both give the built-in Chinese label.
    const QHash<QString, QString> table{{"nav.home", "Home"}};
    QCOMPARE(items.at(0).translatedLabel(&table), QStringLiteral("Home"));
    QCOMPARE(items.at(1).translatedLabel(&table), QStringLiteral("图片工具"));
    QCOMPARE(items.at(1).translatedLabel(nullptr), QStringLiteral("图片工具"));
}

void TestShellModels::selectionFollowsBranchThenPath_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row streams its
    // values in this order. The last column is an index into the five sidebar items, with -1 for
    // no selection.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("branch");
    QTest::addColumn<int>("selected");
    QTest::newRow("home") << "/" << 0 << 0;
    QTest::newRow("profile") << "/settings/profile" << 15 << 4;
    // This path does not lie under /settings, yet branch 15 still selects item 4, the settings
    // entry.
    QTest::newRow("auth required") << "/auth/required" << 15 << 4;
    // A destination the sidebar does not list highlights nothing, never home.
    QTest::newRow("hidden branch") << "/llm" << 6 << -1;
    QTest::newRow("knowledge bases") << "/knowledge-base" << 7 << -1;
    QTest::newRow("task monitor") << "/task-monitor" << 8 << -1;
    QTest::newRow("video tools") << "/video-tools" << 4 << -1;
    QTest::newRow("environment gpu") << "/environment/gpu" << 14 << -1;
    QTest::newRow("convert") << "/convert" << 5 << 3;
    // Sharing leading letters with /convert is not enough. The row expects branch 0's home item at
    // index 0, where a raw string prefix match would have chosen index 3.
    QTest::newRow("prefix only on segments") << "/convertx" << 0 << 0;
}

void TestShellModels::selectionFollowsBranchThenPath()
{
    QFETCH(QString, path);
    QFETCH(int, branch);
    QFETCH(int, selected);
    QCOMPARE(selectedNavigationIndex(getNavigationItems(), path, branch), selected);
}

void TestShellModels::topBarTitles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("spaces") << "/settings/spaces" << "设置";
    QTest::newRow("document") << "/document-tools" << "文档工具";
    // clang-format on
    // Pages reached by a shortcut name themselves.
    // clang-format off
    QTest::newRow("hidden") << "/llm" << "AI 工作区";
    QTest::newRow("knowledge bases") << "/knowledge-base" << "知识库";
    QTest::newRow("task monitor") << "/task-monitor" << "任务监控";
    QTest::newRow("video tools") << "/video-tools" << "视频工具";
    QTest::newRow("search") << "/file-index" << "搜索";
    QTest::newRow("gpu") << "/environment/gpu" << "环境检测";
    // Expects the application name instead of a page name, which makes this the row that also runs
    // the translated check in the test body.
    QTest::newRow("auth") << "/auth/required" << "Orvane";
    // clang-format on
}

void TestShellModels::topBarTitles()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(topBarPageTitle(path, nullptr), title);
    const QHash<QString, QString> table{{"app.title", "Orvane EN"}, {"nav.settings", "Settings"}};
    // Rows expecting the application name are compared a second time with a table, showing that
    // app.title replaces the built-in name. Other rows are checked with a null table only.
    if (title == QLatin1String("Orvane"))
        QCOMPARE(topBarPageTitle(path, &table), QStringLiteral("Orvane EN"));
}

void TestShellModels::fullBleedLocations_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fullBleed");
    QTest::newRow("task monitor") << "/task-monitor" << true;
    QTest::newRow("file processor") << "/file-processor" << false;
    QTest::newRow("classifier") << "/text-analysis/classifier" << true;
    // Matching stops at whole path segments here too, so a longer word that begins with llm is not
    // full bleed.
    QTest::newRow("llm prefix word") << "/llmx" << false;
    QTest::newRow("gpu") << "/environment/gpu" << false;
}

void TestShellModels::fullBleedLocations()
{
    QFETCH(QString, path);
    QFETCH(bool, fullBleed);
    QCOMPARE(isFullBleedPath(path), fullBleed);
}

void TestShellModels::sidebarGeometry()
{
    // The range is 200 to 400: 390 + 24 = 414 comes down to 400, and 150 goes up to 200.
    QCOMPARE(clampSidebarWidth(390 + 24), 400.0);
    QCOMPARE(clampSidebarWidth(150), 200.0);
    // Width runs linearly from 80 at progress 0 to the expanded width at 1. Halfway with 240 that
    // is 80 + (240 - 80) * 0.5 = 160.
    QCOMPARE(sidebarAnimatedWidth(240, 0), 80.0);
    QCOMPARE(sidebarAnimatedWidth(240, 1), 240.0);
    QCOMPARE(sidebarAnimatedWidth(240, 0.5), 160.0);
    // For an expanded width of 240, a current width of exactly 160 still hides the labels and 161
    // shows them.
    QVERIFY(!sidebarShowsLabels(240, 160));
    QVERIFY(sidebarShowsLabels(240, 161));
    // With the flag false the inset is 81 whatever part 240 might play, one more than the 80
    // minimum width. With it true, it is 240 + 16 = 256.
    QCOMPARE(contentLeftInsetFor(false, 240), 81.0);
    QCOMPARE(contentLeftInsetFor(true, 240), 256.0);
    // A change of 0.3 is held back and one of 0.5 is published, so the threshold itself counts as
    // a change. NaN needs its own answer, since every ordered comparison with it is false and a
    // plain difference test would never publish the first real inset.
    QVERIFY(!shouldPublishInset(256, 256.3));
    QVERIFY(shouldPublishInset(256, 256.5));
    QVERIFY(shouldPublishInset(std::nan(""), 81));
}

void TestShellModels::locationsParseWithDecodedQueries()
{
    // The encoded %26 must survive splitting on &. Decoding the whole query first would cut the
    // prompt to "a b" and create a stray parameter. The text member keeps the encoded form, while
    // queryValue returns the decoded one.
    const RouteLocation location = RouteLocation::parse(QStringLiteral("/llm?prompt=a%20b%26c&x=1"));
    QCOMPARE(location.path, QStringLiteral("/llm"));
    QCOMPARE(location.queryValue("prompt"), QStringLiteral("a b&c"));
    QCOMPARE(location.text, QStringLiteral("/llm?prompt=a%20b%26c&x=1"));
    QVERIFY(!location.hasQuery("missing"));
    QCOMPARE(RouteLocation::parse(QString()).path, QStringLiteral("/"));
}

void TestShellModels::trackerRecordsOnlyChangedRouteIds()
{
    QCOMPARE(RouteTelemetryTracker::routeTable().size(), 27);
    QList<TelemetryRouteId> recorded;
    // The lambda appends to the list by reference, so the list is declared first and outlives the
    // tracker.
    RouteTelemetryTracker tracker([&](TelemetryRouteId id) { recorded << id; });
    // Nine calls give seven records. The second unknown path maps to the same id as the first, and
    // the repeated "/" adds nothing. /settings/persona records NOT_FOUND again because HOME came
    // in between.
    tracker.track("/nowhere");
    tracker.track("/elsewhere");
    tracker.track("/");
    tracker.track("/");
    tracker.track("/settings/persona");
    tracker.track("/file-processor");
    tracker.track("/environment");
    tracker.track("/environment/gpu");
    // Recorded a second time: an id is compared with the last one only, not with everything seen
    // earlier.
    tracker.track("/environment");
    QCOMPARE(recorded, (QList<TelemetryRouteId>{tc::TELEMETRY_ROUTE_ID_NOT_FOUND, tc::TELEMETRY_ROUTE_ID_HOME,
                                                tc::TELEMETRY_ROUTE_ID_NOT_FOUND, tc::TELEMETRY_ROUTE_ID_FILE_PROCESSOR,
                                                tc::TELEMETRY_ROUTE_ID_ENVIRONMENT, tc::TELEMETRY_ROUTE_ID_ENV_GPU,
                                                tc::TELEMETRY_ROUTE_ID_ENVIRONMENT}));
    // A failing recorder never reaches the caller.
    RouteTelemetryTracker failing([](TelemetryRouteId) { throw std::runtime_error("offline"); });
    failing.track("/");
    // The id is kept as last recorded even though the callback threw.
    QCOMPARE(failing.lastRecorded(), std::optional<TelemetryRouteId>(tc::TELEMETRY_ROUTE_ID_HOME));
}

void TestShellModels::tickerBuildsLinesPerGroup()
{
    // The numbers are picked to show rounding: 42.6 becomes 43%, and 1536 / 1024 gives 1.5 KB/s.
    // Two active transfers add the (2) suffix.
    LanTransferGroup download{.groupKey = "download:peer-7",
                              .isDownload = true,
                              .peerKey = "peer-7",
                              .averageProgress = 42.6,
                              .bytesPerSecond = 1536,
                              .activeCount = 2};
    KBImportGroup retrying{.rootTaskId = "kb1", .kbName = QStringLiteral("Docs")};
    // The second task has the earlier retry time, so the expected 09:59:58 shows that the subtitle
    // takes the earliest time and not the first in the list.
    retrying.tasks = {{.id = "t1",
                       .status = MonitorTaskStatus::retrying,
                       .nextRetryAt = QDateTime(QDate(2024, 1, 1), QTime(10, 0, 5))},
                      {.id = "t2",
                       .status = MonitorTaskStatus::retrying,
                       .nextRetryAt = QDateTime(QDate(2024, 1, 1), QTime(9, 59, 58))}};
    // Has no kbName, so its label falls back to the root task id, kb2. Its tasks are listed b
    // before a to show that the identity key sorts them.
    KBImportGroup failed{.rootTaskId = "kb2", .completedCount = 3, .failedCount = 1};
    failed.tasks = {{.id = "b", .status = MonitorTaskStatus::failed},
                    {.id = "a", .status = MonitorTaskStatus::completed}};
    const I18nService tables({{"task_monitor.status_bar.active_count_suffix", " ({count})"},
                              {"task_monitor.status_bar.retrying_label", "{title} retrying {count}"},
                              {"task_monitor.status_bar.next_retry", "next {time}"},
                              {"task_monitor.status_bar.kb_failed", "{title} {completed}/{failed}"}},
                             tc::LANGUAGE_EN_US);
    // Transfers come first, followed by the import groups in the order given. The size check below
    // guards the indexed access that follows.
    const QList<TransferStatusLine> lines = buildTransferStatusLines({download}, {retrying, failed}, &tables);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].label, QStringLiteral("↓ peer-7 (2)"));
    QCOMPARE(lines[0].trailing, QStringLiteral("43%"));
    QCOMPARE(lines[0].subtitle, std::optional<QString>(QStringLiteral("1.5 KB/s")));
    QCOMPARE(lines[0].tone, TickerTone::primary);
    QVERIFY(!lines[0].terminal);
    QCOMPARE(lines[1].label, QStringLiteral("Docs retrying 2"));
    QCOMPARE(lines[1].subtitle, std::optional<QString>(QStringLiteral("next 09:59:58")));
    QVERIFY(!lines[1].progress);
    QCOMPARE(lines[2].label, QStringLiteral("kb2 3/1"));
    QCOMPARE(lines[2].tone, TickerTone::warning);
    QVERIFY(lines[2].terminal);
    // The key joins the group id with each task's id and status in sorted order, so reordering
    // tasks keeps the key while a status change alters it.
    QCOMPARE(lines[2].identityKey(), QStringLiteral("kb:kb2:a:completed,b:failed"));
    // Zero speed gives an empty string, values under 1024 stay in bytes, and 1024 cubed prints as
    // 1.00 GB/s with two decimals.
    QCOMPARE(formatTransferSpeed(0), QString());
    QCOMPARE(formatTransferSpeed(512), QStringLiteral("512 B/s"));
    QCOMPARE(formatTransferSpeed(1073741824), QStringLiteral("1.00 GB/s"));
}

void TestShellModels::limiterDropsFinishedLinesAfterThreeTicks()
{
    StatusBarTerminalDisplayLimiter limiter;
    TransferStatusLine done{.label = "done", .terminal = true, .terminalKey = QStringLiteral("kb:1:a:completed")};
    TransferStatusLine active{.label = "active"};
    for (int tick = 0; tick < 3; ++tick) {
        // The finished line is still visible on all three passes because its count is 0, 1 and 2
        // when the filter runs. Counting happens after filtering, so the third display is not cut
        // short.
        const QList<TransferStatusLine> visible = visibleTransferLines({done, active}, limiter);
        QCOMPARE(visible.size(), 2);
        limiter.markDisplayed(done.identityKey(), tick);
        limiter.markDisplayed(done.identityKey(), tick); // counted once per tick
    }
    QCOMPARE(limiter.displayCountFor(done.identityKey()), 3);
    // With a count of 3 the finished line is dropped, while the active one stays because it is not
    // terminal.
    QCOMPARE(visibleTransferLines({done, active}, limiter).size(), 1);
    // A group that finished one more task has a new key and shows again.
    TransferStatusLine more = done;
    more.terminalKey = QStringLiteral("kb:1:a:completed,b:completed");
    // This call passes only the new key, and filtering also discards counts for keys absent from
    // its input. That is why the old key reads 0 on the next line.
    QCOMPARE(visibleTransferLines({more}, limiter).size(), 1);
    QCOMPARE(limiter.displayCountFor(done.identityKey()), 0); // forgotten once gone
}

void TestShellModels::onboardingMigratesVersionOneKeys()
{
    auto store = std::make_shared<MemoryFirstTaskStore>();
    store->values.insert("onboarding.first_task.v1.search_succeeded", true);
    store->values.insert("onboarding.first_task.v1.import_submitted", true);
    // Conflicts on purpose with the true stored under the version 1 key, so the load must tell an
    // existing false from a missing entry.
    store->values.insert(kFirstTaskImportSubmittedKey, false);
    SharedPreferencesFirstTaskPreferences preferences([store] { return store; });
    const FirstTaskProgress progress = waitForTask(preferences.load());
    QVERIFY(progress.searchSucceeded);
    QVERIFY(!progress.importSubmitted); // an existing v2 entry is never overwritten
    QCOMPARE(store->values.value(kFirstTaskSearchSucceededKey).toBool(), true);
    QCOMPARE(store->values.value(kFirstTaskSchemaVersionKey).toInt(), 2);

    auto current = std::make_shared<MemoryFirstTaskStore>();
    // With schema version 2 already stored, the version 1 key is ignored and the answer flag loads
    // as false, although the old key says true.
    current->values.insert(kFirstTaskSchemaVersionKey, 2);
    current->values.insert("onboarding.first_task.v1.ai_answer_succeeded", true);
    SharedPreferencesFirstTaskPreferences already([current] { return current; });
    QVERIFY(!waitForTask(already.load()).aiAnswerSucceeded);
    const FirstTaskProgress marked = waitForTask(already.markAiAnswerSucceeded());
    QVERIFY(marked.aiAnswerSucceeded);
    // Marking the same step twice is harmless: the second call returns progress equal to the
    // first.
    QCOMPARE(waitForTask(already.markAiAnswerSucceeded()), marked);
}

void TestShellModels::onboardingMarkFailureKeepsProgress()
{
    auto store = std::make_shared<MemoryFirstTaskStore>();
    store->values.insert(kFirstTaskSchemaVersionKey, 2);
    store->values.insert(kFirstTaskSearchSucceededKey, true);
    ProviderContainer container({firstTaskPreferencesProvider.overrideWithValue(
        std::make_shared<SharedPreferencesFirstTaskPreferences>([store] { return store; }))});
    auto subscription =
        container.listen(firstTaskProgressControllerProvider,
                         [](const AsyncValue<FirstTaskProgress> *, const AsyncValue<FirstTaskProgress> &) {});
    // Spins the event loop until the controller has loaded. Only then are writes made to fail, so
    // the failure hits the mark and not the load.
    QTRY_VERIFY(container.read(firstTaskProgressControllerProvider).hasValue());
    store->failWrites = true;
    // Returns normally despite the refused write, so the failure stays inside the controller. The
    // state keeps its earlier value and does not turn into an error.
    waitForTask(container.notifier(firstTaskProgressControllerProvider).markResultSaved());
    const AsyncValue<FirstTaskProgress> after = container.read(firstTaskProgressControllerProvider);
    QVERIFY(after.valueOrNull()->searchSucceeded);
    QVERIFY(!after.valueOrNull()->resultSaved);
    QVERIFY(!after.hasError());
}

void TestShellModels::onboardingWriteFailureNamesItsCause_data()
{
    UnwritableFile::addFaultRows();
}

// Progress the settings file cannot keep goes up with the file and the
// system's error, and the controller's log names the failure.
void TestShellModels::onboardingWriteFailureNamesItsCause()
{
    QFETCH(int, fault);
    const UnwritableFile file{UnwritableFile::Fault(fault)};
    if (!file.ready())
        QSKIP("this fault needs a scratch mount, which only root can make");
    QtPreferenceStore preferences(file.path());
    // Captures the preferences by reference, so they must outlive each object holding this opener.
    // Each call wraps the same preferences in a new store.
    const FirstTaskStoreOpener opener = [&preferences] {
        return std::make_shared<SharedPreferencesFirstTaskStore>(preferences);
    };
    SharedPreferencesFirstTaskPreferences progress(opener);
    // Carries the error out of the catch block. If nothing is thrown it stays empty, and the
    // QVERIFY below stops the test before it is dereferenced.
    std::optional<FileSystemError> failure;
    try {
        waitForTask(progress.markResultSaved());
    } catch (const FileSystemError &error) {
        failure = error;
    }
    QVERIFY(failure);
    QCOMPARE(failure->path(), file.path());
    QCOMPARE(failure->osError(), file.osError());

    ProviderContainer container({firstTaskPreferencesProvider.overrideWithValue(
        std::make_shared<SharedPreferencesFirstTaskPreferences>(opener))});
    auto subscription =
        container.listen(firstTaskProgressControllerProvider,
                         [](const AsyncValue<FirstTaskProgress> *, const AsyncValue<FirstTaskProgress> &) {});
    // Waits for loading to end, whether in a value or an error, since this settings file is faulty
    // from the start.
    QTRY_VERIFY(!container.read(firstTaskProgressControllerProvider).isLoading());
    // Starts after the load and the direct call above, so the single expected failure line can
    // only come from the controller's mark.
    LogCapture log;
    waitForTask(container.notifier(firstTaskProgressControllerProvider).markResultSaved());
    const QStringList lines = log.settledLines();
    QVERIFY2(lines.filter(QStringLiteral("保存首次结果文件进度失败")).size() == 1, qPrintable(lines.join('\n')));
    // QStringList::contains compares whole entries, so the error type has to be a captured line of
    // its own, not part of a longer one.
    QVERIFY2(lines.contains(QStringLiteral("error_type=FileSystemError")), qPrintable(lines.join('\n')));
}

APP_TEST(TestShellModels)
#include "test_shell_models.moc"
