/*
 * Tests the path from a stocked fake plugin service or preference store, through the setup
 * controller and its dialog, to the texts, buttons and stored flag a user ends up with. The plugin
 * tests fill a fake service, hand its address to a provider container and run the preparation
 * directly or through the dialog, then compare the calls the fake recorded. The prompt tests put
 * index pages in a shown window and watch when the flag is read and written. Fakes are declared
 * before the container that points at them, so they outlive it.
 */
#include "../plugin_manager/plugin_test_support.h"
#include "core/async/async_result.h"
#include "core/connection/connection_provider.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/data/knowledge_quick_setup_preferences.h"
#include "features/knowledge_base/presentation/providers/knowledge_engine_setup_provider.h"
#include "features/knowledge_base/ui/pages/knowledge_index_page.h"
#include "features/knowledge_base/ui/widgets/knowledge_quick_setup_dialog.h"
#include "knowledge_base_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

// The order matters: stock fills the market in this order, so index 2 is image_ocr, and
// text_embedding is the one a fresh install begins with.
const QStringList kAllIds{QStringLiteral("text_embedding"), QStringLiteral("analysis"), QStringLiteral("image_ocr")};

// Ids other than the two named here fall through to text embedding, which includes "other" and
// "Text_Embedding" from the missing-component rows.
plugins::WorkerType workerOf(const QString &id)
{
    if (id == QLatin1String("analysis"))
        return plugins::WORKER_TYPE_ANALYSIS;
    if (id == QLatin1String("image_ocr"))
        return plugins::WORKER_TYPE_IMAGE_OCR;
    return plugins::WORKER_TYPE_TEXT_EMBEDDING;
}

// The market holds marketIds (marked installed when listed in installed),
// the installed list has each installed id with its status.
void stock(FakePluginService &service, const QStringList &marketIds,
           const QList<QPair<QString, plugins::WorkerStatus>> &installed)
{
    for (const QString &id : marketIds) {
        bool isInstalled = false;
        // The ids are compared exactly. An installed id that is not in marketIds changes no market
        // entry and appears only in the installed list.
        for (const auto &entry : installed)
            isInstalled = isInstalled || entry.first == id;
        service.market << marketEntry(id, isInstalled, workerOf(id));
    }
    // add_plugins appends an empty element and returns a pointer to it, so the assignment fills
    // the new element in place.
    for (const auto &entry : installed)
        *service.installed.add_plugins() = installedEntry(entry.first, workerOf(entry.first), entry.second);
}

// The override keeps the address of the service, so the service must outlive the container built
// from this list. The default language matches the Chinese texts that several tests compare
// literally.
std::vector<Override> connectedTo(FakePluginService &service, const QString &language = QStringLiteral("zh_CN"))
{
    std::vector<Override> overrides = Screens::languageOverrides(language);
    overrides.push_back(isConnectedProvider.overrideWithValue(true));
    overrides.push_back(managerGrpcServiceProvider.overrideWithValue(&service));
    return overrides;
}

// At most one of failure and completed is set after a run. Progress holds the reports in the order
// they came, including those before a failure.
struct PrepareRun
{
    QList<KnowledgeEngineSetupProgress> progress;
    std::optional<KnowledgeEngineSetupException> failure;
    bool completed = false;
};

// Runs the controller without a dialog and blocks until the task ends. Only
// KnowledgeEngineSetupException is turned into a result; other exception types reach the caller.
PrepareRun runPrepare(ProviderContainer &container)
{
    PrepareRun run;
    auto controller = container.read(knowledgeEngineSetupControllerProvider);
    try {
        waitForTask(controller->prepare([&run](const KnowledgeEngineSetupProgress &p) { run.progress << p; }));
        run.completed = true;
    } catch (const KnowledgeEngineSetupException &e) {
        run.failure = e;
    }
    return run;
}

// A controller that waits on a gate, so a test sees the preparing state.
class GatedController final : public KnowledgeEngineSetupController
{
public:
    // Resolving this member releases a prepare that waits on a copy, so the copies have to share
    // one state.
    AsyncResult<void> gate;
    int runs = 0;
    QCoro::Task<KnowledgeEngineSetupResult> prepare(OnProgress) override
    {
        // Counted before the wait, so a run that is still held is included.
        ++runs;
        AsyncResult<void> held = gate;
        co_await held;
        co_return KnowledgeEngineSetupResult{};
    }
};

// The store's preferences, counting reads and writes of the flag.
class CountingPreferences final : public KnowledgeQuickSetupPreferences
{
public:
    // The store is passed by pointer and has to outlive this object.
    explicit CountingPreferences(PreferenceStore *store)
        : m_inner(store)
    {
    }
    int reads = 0;
    int marks = 0;
    QCoro::Task<bool> shouldShowPrompt() override
    {
        // Counted on entry, so the number tells that a read has begun, not that it has finished.
        // The marks below are counted the same way.
        ++reads;
        auto read = m_inner.shouldShowPrompt();
        const bool show = co_await std::move(read);
        co_return show;
    }
    QCoro::Task<bool> markPromptShown() override
    {
        ++marks;
        auto mark = m_inner.markPromptShown();
        const bool kept = co_await std::move(mark);
        co_return kept;
    }

private:
    SharedPreferencesKnowledgeQuickSetupPreferences m_inner;
};

// Index pages over an empty list, with counted preferences on a store in
// memory, in a shown window.
struct PromptHarness
{
    PromptHarness()
        : preferences(std::make_shared<CountingPreferences>(&store))
        , container(overrides(service, preferences))
    {
        window.resize(1280, 800);
        window.show();
    }
    // Static because it runs in the initializer list, before the container exists, and so works
    // only on what it is given. The harness and the container share the same preferences object,
    // which lets a test read the counts of what the page used.
    static std::vector<Override> overrides(FakeKnowledgeBaseService &service,
                                           std::shared_ptr<KnowledgeQuickSetupPreferences> preferences)
    {
        std::vector<Override> list = Screens::languageOverrides(QStringLiteral("zh_CN"));
        list.push_back(knowledgeBaseServiceProvider.overrideWithValue(&service));
        list.push_back(knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::move(preferences)));
        return list;
    }

    // The declaration order is the construction order: the preferences need the store, and the
    // container needs the service and the preferences. Destruction runs backwards, so the window
    // and any page left in it go before the container they use.
    InMemoryPreferenceStore store;
    FakeKnowledgeBaseService service;
    std::shared_ptr<CountingPreferences> preferences;
    ProviderContainer container;
    QWidget window;
};

// Searches the whole object tree below the window and returns null when there is no dialog. After
// a close the tests poll this, since the dialog may leave the tree only later.
KnowledgeQuickSetupDialog *openedDialog(QWidget &window)
{
    return window.findChild<KnowledgeQuickSetupDialog *>();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class TestKnowledgeQuickSetup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningPluginsNeedNoOperation_data();
    void runningPluginsNeedNoOperation();
    void stoppedIsStartedMissingIsInstalled();
    void missingComponentFailsFirst_data();
    void missingComponentFailsFirst();
    void installedButNotListed();
    void failedInstallShowsItsText();
    void refusedStartShowsItsText();
    void thisEditionShowsServiceUnavailable();
    void preparingBlocksClosing();
    void promptOnce();
    void pageLeftBeforeTheFlagWritesNothing();
};

// Three statuses that count as ready. They travel as int and are cast back to the enum in the
// test.
void TestKnowledgeQuickSetup::runningPluginsNeedNoOperation_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("running") << int(plugins::WORKER_STATUS_RUNNING);
    QTest::newRow("silent") << int(plugins::WORKER_STATUS_SILENT);
    QTest::newRow("starting") << int(plugins::WORKER_STATUS_STARTING);
}

void TestKnowledgeQuickSetup::runningPluginsNeedNoOperation()
{
    QFETCH(int, status);
    FakePluginService service;
    QList<QPair<QString, plugins::WorkerStatus>> installed;
    for (const QString &id : kAllIds)
        installed << qMakePair(id, plugins::WorkerStatus(status));
    stock(service, kAllIds, installed);
    ProviderContainer container(connectedTo(service));
    // A search typed elsewhere does not hide a component.
    container.notifier(marketPluginSearchProvider).set(QStringLiteral("nothing"));
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    QList<KnowledgeEngineSetupProgress> seen;
    // Connected before prepare so that the first report is not lost. The signal may fire without
    // new progress, so only values that differ from the last one are kept, leaving one entry per
    // component.
    connect(dialog, &KnowledgeQuickSetupDialog::changed, this, [&] {
        if (dialog->progress() && (seen.isEmpty() || !(seen.last() == *dialog->progress())))
            seen << *dialog->progress();
    });
    waitForTask(dialog->prepare());
    QVERIFY(service.installs.isEmpty() && service.starts.isEmpty());
    QCOMPARE(seen.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(seen.at(i), (KnowledgeEngineSetupProgress{knowledgeEngineCapabilities().at(i).capability, i + 1, 3}));
    QVERIFY(dialog->isCompleted());
    // isVisibleTo asks whether the widget would show if the dialog were shown, so the result does
    // not hang on the state of the window above it.
    QVERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::knowledgeQuickSetupCompleted())->isVisibleTo(dialog));
    QVERIFY(!dialog->frame()
                 ->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupLater())
                 ->isVisibleTo(dialog->frame()));
    // After a completed setup the start button closes the dialog instead of preparing again. The
    // count is checked right after the click, so the close must happen within it.
    QSignalSpy closed(dialog->frame(), &QDialog::finished);
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupStart())->click();
    QCOMPARE(closed.count(), 1);
}

// One component in each state: text_embedding runs and is left alone, analysis is stopped and gets
// a start, image_ocr is not installed and gets an install.
void TestKnowledgeQuickSetup::stoppedIsStartedMissingIsInstalled()
{
    FakePluginService service;
    stock(service, kAllIds,
          {{QStringLiteral("text_embedding"), plugins::WORKER_STATUS_RUNNING},
           {QStringLiteral("analysis"), plugins::WORKER_STATUS_STOPPED}});
    service.startAnswer.set_success(true);
    ProviderContainer container(connectedTo(service));
    const PrepareRun run = runPrepare(container);
    QVERIFY(run.completed);
    QCOMPARE(service.starts, QStringList{QStringLiteral("analysis")});
    // The worker type came from the cache the installed list filled.
    QCOMPARE(service.startedWorkerTypes, QList<WorkerType>{plugins::WORKER_TYPE_ANALYSIS});
    QCOMPARE(service.installs, QStringList{QStringLiteral("image_ocr")});
    // Progress counts components, not operations: two operations are made here, yet there are
    // three reports, and the last one stands at 3.
    QCOMPARE(run.progress.size(), 3);
    QCOMPARE(run.progress.last().current, 3);
    // The state shows the latest operation: the install.
    QCOMPARE(container.read(pluginOperationProvider).pluginId, std::optional<QString>(QStringLiteral("image_ocr")));
    QVERIFY(!container.read(pluginOperationProvider).isLoading);
}

void TestKnowledgeQuickSetup::installedButNotListed()
{
    // The market says installed, the installed list lacks it: a start is
    // tried, without a cached worker type it throws and the dialog shows
    // the service-unavailable text.
    FakePluginService service;
    stock(service, kAllIds,
          {{QStringLiteral("text_embedding"), plugins::WORKER_STATUS_RUNNING},
           {QStringLiteral("analysis"), plugins::WORKER_STATUS_RUNNING}});
    // stock marked image_ocr as not installed because the installed list lacks it. Setting the
    // flag by hand creates the disagreement between the two lists.
    service.market[2].set_installed(true);
    ProviderContainer container(connectedTo(service));
    try {
        waitForTask(container.read(knowledgeEngineSetupControllerProvider)->prepare({}));
        QFAIL("no failure");
    } catch (const AppException &e) {
        QCOMPARE(e.message(), QStringLiteral("未找到插件类型，请先刷新已安装插件列表"));
    }
    // The start fails while looking up the worker type, before the service is called, so the fake
    // records nothing.
    QVERIFY(service.starts.isEmpty() && service.installs.isEmpty());
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    waitForTask(dialog->prepare());
    QCOMPARE(dialog->failureText(), i18n::tr(&container, QStringLiteral("kb.quick_setup.service_unavailable")));
    // Progress is reported once a component is ready, and the last report stays after a failure.
    // Here text_embedding and analysis gave 1 and 2, and image_ocr failed before it could give 3.
    QCOMPARE(dialog->progress()->current, 2);
    dialog->frame()->reject();
}

void TestKnowledgeQuickSetup::failedInstallShowsItsText()
{
    FakePluginService service;
    stock(service, kAllIds, {});
    service.installFailure = QStringLiteral("disk full");
    ProviderContainer container(connectedTo(service));
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    waitForTask(dialog->prepare());
    // The first install fails: nothing further is tried.
    QCOMPARE(service.installs, QStringList{QStringLiteral("text_embedding")});
    const PluginOperationState state = container.read(pluginOperationProvider);
    QVERIFY(state.canRetry);
    // The dialog takes its text from the operation state, unlike the lookup failure in
    // installedButNotListed, where it shows a general text.
    QCOMPARE(dialog->failureText(), state.error.value_or(QString()));
    QVERIFY2(dialog->failureText().contains(QStringLiteral("QX-2000")), qPrintable(dialog->failureText()));
    // The first component never became ready, so there was no report to keep.
    QVERIFY(!dialog->progress());
    dialog->frame()->reject();
}

void TestKnowledgeQuickSetup::missingComponentFailsFirst_data()
{
    QTest::addColumn<QStringList>("market");
    QTest::addColumn<QStringList>("missing");
    // The expected part of the dialog text after its fixed prefix: each entry is a display name
    // with the id in brackets, and several are joined by the Chinese enumeration comma.
    QTest::addColumn<QString>("components");
    QTest::newRow("text_embedding") << QStringList{"analysis", "image_ocr"} << QStringList{"text_embedding"}
                                    << QStringLiteral("文本向量化（text_embedding）");
    // Both absent ids must be named in one failure, rather than stopping at the first. The
    // unrelated "other" entry must not stand in for either.
    QTest::newRow("analysis and image_ocr")
        << QStringList{"text_embedding", "other"} << QStringList{"analysis", "image_ocr"}
        << QStringLiteral("文本分析（analysis）、图片文字识别（image_ocr）");
    QTest::newRow("an id that differs in case")
        << QStringList{"Text_Embedding", "analysis", "image_ocr"} << QStringList{"text_embedding"}
        << QStringLiteral("文本向量化（text_embedding）");
}

// The market is checked for all components before anything is changed, so a gap leaves no
// half-finished setup behind.
void TestKnowledgeQuickSetup::missingComponentFailsFirst()
{
    QFETCH(QStringList, market);
    QFETCH(QStringList, missing);
    QFETCH(QString, components);
    FakePluginService service;
    stock(service, market, {});
    ProviderContainer container(connectedTo(service));
    const PrepareRun run = runPrepare(container);
    // QVERIFY leaves the test when there is no failure, which guards the dereferences below.
    QVERIFY(run.failure);
    QCOMPARE(run.failure->failure(), KnowledgeEngineSetupFailure::componentUnavailable);
    QCOMPARE(run.failure->missingComponents(), missing);
    QVERIFY(run.progress.isEmpty());
    QVERIFY(service.installs.isEmpty() && service.starts.isEmpty());
    // The check needs the market alone: the installed list has not even been fetched.
    QCOMPARE(service.installedCalls, 0);

    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    waitForTask(dialog->prepare());
    QCOMPARE(dialog->failureText(), QStringLiteral("插件市场中没有这些组件：") + components);
    // The start button is usable again after a failure, so the user can retry from the same
    // dialog.
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupStart())->isEnabled());
    dialog->frame()->reject();
}

void TestKnowledgeQuickSetup::refusedStartShowsItsText()
{
    FakePluginService service;
    stock(service, kAllIds, {{QStringLiteral("text_embedding"), plugins::WORKER_STATUS_STOPPED}});
    // The refusal is a normal answer with success set to false, not an exception. Its message must
    // reach the dialog unchanged.
    service.startAnswer.set_success(false);
    service.startAnswer.set_message("端口被占用");
    ProviderContainer container(connectedTo(service));
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    waitForTask(dialog->prepare());
    QCOMPARE(dialog->failureText(), QStringLiteral("端口被占用"));
    // The refused start of text_embedding ends the run, so the two components that still need an
    // install are not touched.
    QVERIFY(service.installs.isEmpty());
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupStart())->isEnabled());
    dialog->frame()->reject();
}

void TestKnowledgeQuickSetup::thisEditionShowsServiceUnavailable()
{
    // Only the language is overridden, with no connection and no plugin service, so prepare meets
    // the default providers and must end in a failure the dialog can show.
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    waitForTask(dialog->prepare());
    QVERIFY(dialog->failure());
    QCOMPARE(dialog->failureText(), i18n::tr(&container, QStringLiteral("kb.quick_setup.service_unavailable")));
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::knowledgeQuickSetupErrorText())->text(), dialog->failureText());
    dialog->frame()->reject();
}

void TestKnowledgeQuickSetup::preparingBlocksClosing()
{
    auto controller = std::make_shared<GatedController>();
    std::vector<Override> overrides = Screens::languageOverrides(QStringLiteral("zh_CN"));
    overrides.push_back(knowledgeEngineSetupControllerProvider.overrideWithValue(controller));
    ProviderContainer container(std::move(overrides));
    QWidget window;
    window.resize(900, 700);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    // The QPointer turns null when the frame is deleted, which is how the end of this test sees
    // that the dialog is gone.
    QPointer<ResponsiveDialog> frame(dialog->frame());
    auto *later = frame->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupLater());
    auto *start = frame->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupStart());
    start->click();
    // Preparing: both actions wait for the setup.
    QVERIFY(!later->isEnabled());
    QVERIFY(!start->isEnabled());
    // Escape normally rejects a QDialog. While the setup is held at the gate the frame has to
    // ignore it.
    QTest::keyClick(frame, Qt::Key_Escape);
    QVERIFY(frame->isVisible());
    controller->gate.resolve();
    // Polled, because the held coroutine and the dialog may carry on only once the event loop
    // runs.
    QTRY_VERIFY(start->isEnabled());
    QVERIFY(later->isEnabled());
    QVERIFY(dialog->isCompleted());
    QCOMPARE(controller->runs, 1);
    // The same key that was ignored before now closes the dialog, and the frame is deleted with
    // it.
    QTest::keyClick(frame, Qt::Key_Escape);
    QTRY_VERIFY(!frame);
}

// Follows three openings in turn: the automatic prompt, the guide card, and a later visit with the
// flag set. The counters run on through all of them, so each expected number includes the earlier
// steps.
void TestKnowledgeQuickSetup::promptOnce()
{
    PromptHarness harness;
    InMemoryPreferenceStore &store = harness.store;
    CountingPreferences *preferences = harness.preferences.get();
    ProviderContainer &container = harness.container;
    QWidget &window = harness.window;
    auto *page = new KnowledgeIndexPage(container, &window);
    page->resize(window.size());
    page->show();
    QVERIFY(!openedDialog(window)); // only after the first frame
    QTRY_VERIFY(openedDialog(window));
    QCOMPARE(preferences->reads, 1);
    QVERIFY(!store.contains(kKnowledgeQuickSetupPromptKey)); // not before it closes
    openedDialog(window)->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupLater())->click();
    QTRY_COMPARE(preferences->marks, 1);
    QCOMPARE(store.getBool(kKnowledgeQuickSetupPromptKey), std::optional<bool>(true));
    QTRY_VERIFY(!openedDialog(window));

    // The guide card opens it at any time and leaves the key alone.
    store.values.clear();
    page->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupOpen())->click();
    QVERIFY(openedDialog(window));
    openedDialog(window)->frame()->reject();
    QTRY_VERIFY(!openedDialog(window));
    QVERIFY(!store.contains(kKnowledgeQuickSetupPromptKey));
    QCOMPARE(preferences->reads, 1);
    QCOMPARE(preferences->marks, 1);
    delete page;

    // The next visit: the flag is read and no dialog comes.
    store.setBool(kKnowledgeQuickSetupPromptKey, true);
    auto *again = new KnowledgeIndexPage(container, &window);
    again->show();
    QTRY_COMPARE(preferences->reads, 2);
    QVERIFY(!openedDialog(window));
    QCOMPARE(preferences->marks, 1);
    delete again;
}

void TestKnowledgeQuickSetup::pageLeftBeforeTheFlagWritesNothing()
{
    PromptHarness harness;
    InMemoryPreferenceStore &store = harness.store;
    CountingPreferences *preferences = harness.preferences.get();
    ProviderContainer &container = harness.container;
    QWidget &window = harness.window;
    // Deleted before the event loop runs, so the call the page scheduled finds no page to act for.
    delete new KnowledgeIndexPage(container, &window);
    // The next visit offers it again: by the time it shows, the first page's
    // scheduled call has run and read nothing.
    auto *next = new KnowledgeIndexPage(container, &window);
    next->show();
    QTRY_VERIFY(openedDialog(window));
    // One read in all, made by the second page. A read by the deleted page would make it two.
    QCOMPARE(preferences->reads, 1);
    QVERIFY(store.values.isEmpty());
    // Rejecting the dialog marks the flag just as the Later button does in promptOnce.
    openedDialog(window)->frame()->reject();
    QTRY_COMPARE(preferences->marks, 1);
    QCOMPARE(store.getBool(kKnowledgeQuickSetupPromptKey), std::optional<bool>(true));
    delete next;
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the class; without it the meta-object code would be missing at link time.
APP_TEST(TestKnowledgeQuickSetup)
#include "test_knowledge_quick_setup.moc"
