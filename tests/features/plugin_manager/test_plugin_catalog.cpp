/*
 * Tests two layers of the plug-in market: the function that collects the catalogue page by page,
 * and the providers that search, install, start and list plug-ins. The paging tests script
 * complete page responses, spoil one detail and compare the exact message of the failure. The
 * provider tests put a fake service and a fixed connection state into a container, run one
 * operation and then look at both the provider state and the calls the fake recorded. Starting a
 * plug-in needs its worker type from a cache that listing the installed plug-ins fills, so those
 * tests load the list before they start anything.
 */
#include "core/connection/connection_provider.h"
#include "features/plugin_manager/presentation/providers/market/catalog.h"
#include "plugin_test_support.h"
#include "protocol/wire/encoding.h"
#include "support/app_test.h"
#include "support/settled_value.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Response = pm::ListMarketPluginsResponse;

// Builds a response that is consistent by default: pages made with the same total share the
// snapshot id too, so a test only has to change the one field it is about.
Response page(int number, int total, QList<pm::MarketPluginInfo> entries, const char *snapshot = "s1")
{
    Response response;
    response.set_page(number);
    response.set_page_size(kMarketPageSize);
    response.set_total(total);
    // Calling the mutable accessor also makes the status present, which is what
    // clear_catalog_status() undoes in one of the failure rows.
    response.mutable_catalog_status()->set_snapshot_id(snapshot);
    for (const pm::MarketPluginInfo &entry : entries)
        *response.add_plugins() = entry;
    return response;
}

// Ids run from p<from> up to but not including p<from + count>: entries(100, 100) gives p100 to
// p199, so neighbouring pages join without gap or overlap.
QList<pm::MarketPluginInfo> entries(int from, int count)
{
    QList<pm::MarketPluginInfo> list;
    for (int i = from; i < from + count; ++i)
        list << marketEntry(QStringLiteral("p%1").arg(i));
    return list;
}

// Answers page n with pages[n - 1] (edited by the test) and records the calls.
struct ScriptedMarket
{
    std::vector<Response> pages;
    // Pairs of page number and page size, in the order they were asked for.
    std::vector<std::pair<int, int>> calls;

    // The returned function points back to this object, so the ScriptedMarket must outlive the
    // task that uses it, and changes made to pages before a call are seen by that call.
    MarketPageFetcher fetcher()
    {
        return [this](int number, int size) -> QCoro::Task<Response> {
            calls.emplace_back(number, size);
            // Page numbers start at 1. A request beyond the script makes at() throw inside the
            // task, so a collector that reads too far cannot end normally.
            co_return pages.at(number - 1);
        };
    }
};

// Runs a whole collection and returns the message of the AppException that ended it. Only that
// type is caught here; anything else goes on to the test itself.
QString failureOf(
    ScriptedMarket &market, MarketResponseInspector inspect = [](const Response &) {})
{
    try {
        waitForTask(collectMarketPluginPages(market.fetcher(), std::move(inspect)));
    } catch (const AppException &e) {
        return e.message();
    }
    // Reached when the collection succeeded. The empty text differs from every message the tests
    // expect, so an unexpected success fails the comparison.
    return {};
}

QStringList idsOf(const QList<pm::MarketPluginInfo> &list)
{
    QStringList ids;
    for (const pm::MarketPluginInfo &entry : list)
        ids << QString::fromStdString(entry.info().plugin_id());
    return ids;
}

// An exception_ptr can only be examined by throwing it again. No error and an error of another
// type both give an empty text, which then fails the comparison with the expected message.
QString messageOf(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

// The first operation state that shows work under way.
struct FirstBusyState
{
    // Has to exist before the operation starts, because the busy state is replaced by the final
    // one before the awaited task hands back its result. The listener holds this, so the object
    // must stay where it was built.
    explicit FirstBusyState(ProviderContainer &container)
        : subscription(container.listen(pluginOperationProvider,
                                        [this](const PluginOperationState *, const PluginOperationState &next) {
                                            // The check on state keeps the first busy state; later
                                            // progress reports do not overwrite it.
                                            if (next.isLoading && !state)
                                                state = next;
                                        }))
    {
    }
    // Declared ahead of the subscription so that it is built before the listener can write to it
    // and destroyed after the listener is gone.
    std::optional<PluginOperationState> state;
    Subscription subscription;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first supplies the rows for
// the slot it is named after. Every test builds its fakes as locals, so none depends on what
// another left behind.
class TestPluginCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyMarketTakesOnePage();
    void pagesAreCollectedInOrder();
    void inconsistentPagesFail_data();
    void inconsistentPagesFail();
    void repeatedEntries();
    void fetcherAndInspectorFailuresPassThrough();
    void marketSearch();
    void installState();
    void startState_data();
    void startState();
    void startNeedsTheCachedWorkerType();
    void startWhileTheListIsWatched();
    void notConnected();
    void watcherStatusOverridesListed();
};

// A total of 0 must end the collection after the first page, yet that page still has to be
// requested, since only its answer tells the total.
void TestPluginCatalog::emptyMarketTakesOnePage()
{
    ScriptedMarket market;
    market.pages = {page(1, 0, {})};
    const auto result = waitForTask(collectMarketPluginPages(market.fetcher(), [](const Response &) {}));
    QVERIFY(result.isEmpty());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // template list and the braces.
    QCOMPARE(market.calls, (std::vector<std::pair<int, int>>{{1, 100}}));
}

// 250 entries at 100 a page make pages of 100, 100 and 50. The third reaches the total, so no
// fourth request may follow.
void TestPluginCatalog::pagesAreCollectedInOrder()
{
    ScriptedMarket market;
    market.pages = {page(1, 250, entries(0, 100)), page(2, 250, entries(100, 100)), page(3, 250, entries(200, 50))};
    const auto result = waitForTask(collectMarketPluginPages(market.fetcher(), [](const Response &) {}));
    QCOMPARE(market.calls, (std::vector<std::pair<int, int>>{{1, 100}, {2, 100}, {3, 100}}));
    QCOMPARE(result.size(), 250);
    // Comparing the ids as lists checks the order as well as the content: p0 to p249 without a
    // jump at a page border.
    QCOMPARE(idsOf(result), idsOf(entries(0, 250)));
}

// The change number picks the case in the switch of inconsistentPagesFail(), so the two must be
// kept in step. Messages are compared word for word; the first three rows share one because they
// all concern the metadata of a page.
void TestPluginCatalog::inconsistentPagesFail_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("other page number") << 0 << "插件市场分页元数据无效";
    QTest::newRow("page size 0") << 1 << "插件市场分页元数据无效";
    QTest::newRow("no status") << 2 << "插件市场分页元数据无效";
    QTest::newRow("status drifts on page 3") << 3 << "插件市场分页期间目录快照漂移";
    QTest::newRow("empty id") << 4 << "插件市场返回非规范 canonical ID";
    QTest::newRow("id with space") << 5 << "插件市场返回非规范 canonical ID";
    QTest::newRow("total drifts") << 6 << "插件市场分页期间总数漂移";
    QTest::newRow("no progress") << 7 << "插件市场分页未前进";
    QTest::newRow("more than the total") << 8 << "插件市场完整目录数量不一致";
}

// Starts from the same three pages that pagesAreCollectedInOrder() collects successfully, then
// spoils a single thing, so the failure can only come from that change.
void TestPluginCatalog::inconsistentPagesFail()
{
    QFETCH(int, change);
    QFETCH(QString, message);
    ScriptedMarket market;
    market.pages = {page(1, 250, entries(0, 100)), page(2, 250, entries(100, 100)), page(3, 250, entries(200, 50))};
    Response &second = market.pages[1];
    switch (change) {
    case 0:
        // The answer to the request for page 2 claims to be page 3.
        second.set_page(3);
        break;
    case 1:
        second.set_page_size(0);
        break;
    case 2:
        second.clear_catalog_status();
        break;
    case 3:
        // Pages 1 and 2 still agree on s1, so the drift shows only when the last page arrives.
        market.pages[2].mutable_catalog_status()->set_snapshot_id("s2");
        break;
    case 4:
        // Index 5 on the second page is p105; the rest of the page stays valid.
        second.mutable_plugins(5)->mutable_info()->set_plugin_id("");
        break;
    case 5:
        // The same id as before with a leading space, which must be rejected and not trimmed.
        second.mutable_plugins(5)->mutable_info()->set_plugin_id(" p105");
        break;
    case 6:
        // Page 1 announced 250.
        second.set_total(251);
        break;
    case 7:
        // The metadata is right, but the page brings p0 to p99 again. Identical repeats are
        // accepted one by one, as repeatedEntries() shows; a page that adds no new id at all is
        // not.
        market.pages[1] = page(2, 250, entries(0, 100));
        break;
    case 8:
        // 100 + 100 + 60 gives 260 distinct entries against an announced total of 250.
        market.pages[2] = page(3, 250, entries(200, 60));
        break;
    }
    QCOMPARE(failureOf(market), message);
}

// An entry may turn up on two pages as long as both copies are equal. Here page 1 holds p0, p1, p2
// and page 2 holds p1, p3: five entries, but four ids, which matches the total of 4.
void TestPluginCatalog::repeatedEntries()
{
    ScriptedMarket same;
    QList<pm::MarketPluginInfo> first = entries(0, 3);
    QList<pm::MarketPluginInfo> second = entries(3, 1);
    second.prepend(first.at(1));
    same.pages = {page(1, 4, first), page(2, 4, second)};
    const auto result = waitForTask(collectMarketPluginPages(same.fetcher(), [](const Response &) {}));
    QCOMPARE(idsOf(result), (QStringList{"p0", "p1", "p2", "p3"}));
    // Protobuf messages have no operator==, so the kept entry is compared with the original
    // through its encoded bytes.
    QCOMPARE(encodeDeterministic(result.at(1)), encodeDeterministic(first.at(1)));

    ScriptedMarket differing;
    // This is the p1 put in front of page 2. Only this copy changes, so the same id now stands for
    // two different contents and the message must name it.
    second[0].set_download_count(7);
    differing.pages = {page(1, 4, first), page(2, 4, second)};
    QCOMPARE(failureOf(differing), QStringLiteral("插件市场同 ID 内容漂移：p1"));
}

void TestPluginCatalog::fetcherAndInspectorFailuresPassThrough()
{
    auto failing = [](int, int) -> QCoro::Task<Response> {
        throw AppException(QStringLiteral("fetch broke"));
        // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and appears when the task is awaited, as with a real fetch, instead of leaving the
        // call directly.
        co_return Response{};
    };
    try {
        waitForTask(collectMarketPluginPages(failing, [](const Response &) {}));
        // Runs only if the collection did not throw.
        QFAIL("no failure");
    } catch (const AppException &e) {
        QCOMPARE(e.message(), QStringLiteral("fetch broke"));
    }
    ScriptedMarket market;
    market.pages = {page(1, 0, {})};
    // emptyMarketTakesOnePage() collects this same page without trouble, so the failure can only
    // be the inspector's.
    QCOMPARE(failureOf(market, [](const Response &) { throw AppException(QStringLiteral("rejected")); }),
             QStringLiteral("rejected"));
}

void TestPluginCatalog::marketSearch()
{
    FakePluginService service;
    service.market = {marketEntry(QStringLiteral("analysis")), marketEntry(QStringLiteral("image_ocr")),
                      marketEntry(QStringLiteral("text_embedding"))};
    // The container refers to the fake by pointer, so the service is declared first and outlives
    // it.
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    const auto ids = [&container] {
        QStringList list;
        const AsyncValue<QList<MarketPlugin>> value = settled(container, marketPluginsProvider);
        for (const MarketPlugin &plugin : value.value())
            list << plugin.info.pluginId;
        return list;
    };
    // White space only: the full catalogue, read without a keyword.
    container.notifier(marketPluginSearchProvider).set(QStringLiteral("  "));
    QCOMPARE(ids(), (QStringList{"analysis", "image_ocr", "text_embedding"}));
    // One entry means one read, and nullopt means the blank text was not passed on as a keyword.
    QCOMPARE(service.keywords, QList<std::optional<QString>>{std::nullopt});
    container.notifier(marketPluginSearchProvider).set(QStringLiteral(" ocr "));
    QCOMPARE(ids(), QStringList{"image_ocr"});
    // The spaces around the text are gone by the time the service sees the keyword.
    QCOMPARE(service.keywords.last(), std::optional<QString>(QStringLiteral("ocr")));
    // The catalogue itself ignores the search text.
    QCOMPARE(settled(container, marketPluginCatalogProvider).value().size(), 3);
}

// A failing install must end as a state and not as an exception: the task gives false, and the
// error, the plug-in id and the offer to retry are left in the provider.
void TestPluginCatalog::installState()
{
    FakePluginService service;
    service.installFailure = QStringLiteral("disk full");
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
    FirstBusyState first(container);
    // A reference, because the listener fills the value only while the operation below runs.
    const std::optional<PluginOperationState> &begun = first.state;
    const bool installed = waitForTask(
        operations.installMarketPluginWithConfirmation(MarketPlugin::fromPb(marketEntry(QStringLiteral("analysis")))));
    QVERIFY(!installed);
    // QVERIFY leaves the test when nothing was recorded, so the lines below may dereference begun.
    QVERIFY(begun);
    QCOMPARE(begun->progress, std::optional<double>(0.0));
    QCOMPARE(begun->stageMessage, std::optional<QString>(QStringLiteral("准备安装...")));
    QVERIFY(!begun->canRetry);
    const PluginOperationState after = container.read(pluginOperationProvider);
    QVERIFY(!after.isLoading);
    QCOMPARE(after.pluginId, std::optional<QString>(QStringLiteral("analysis")));
    QVERIFY(after.canRetry);
    QVERIFY(after.error && after.error->contains(QStringLiteral("QX-2000")));
    // Progress and stage text belong to the running operation and must not outlast it.
    QVERIFY(!after.progress && !after.stageMessage);
}

// The text column is what the user should see at the end: the service's own answer when it gave
// one, otherwise a fixed sentence chosen by success.
void TestPluginCatalog::startState_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("started, no message") << true << "" << "插件启动成功";
    QTest::newRow("started, own message") << true << "已在运行" << "已在运行";
    // Refused means that the call itself went through and the service answered with success false.
    QTest::newRow("refused, no message") << false << "" << "插件启动失败";
    QTest::newRow("refused, own message") << false << "端口被占用" << "端口被占用";
    // clang-format on
}

void TestPluginCatalog::startState()
{
    QFETCH(bool, success);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    FakePluginService service;
    *service.installed.add_plugins() =
        installedEntry(QStringLiteral("analysis"), plugins::WORKER_TYPE_ANALYSIS, plugins::WORKER_STATUS_STOPPED);
    service.startAnswer.set_success(success);
    service.startAnswer.set_message(answer.toStdString());
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    // Listing the installed plug-ins fills the worker-type cache.
    QVERIFY(settled(container, installedPluginsProvider).hasValue());
    // One listing so far; the count after the start is measured against this.
    QCOMPARE(service.installedCalls, 1);
    PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
    FirstBusyState first(container);
    const std::optional<PluginOperationState> &begun = first.state;
    const bool started = waitForTask(operations.startPlugin(QStringLiteral("analysis")));
    QCOMPARE(started, success);
    QCOMPARE(service.starts, QStringList{QStringLiteral("analysis")});
    // startPlugin() is given only the id, so the worker type the service received must come from
    // the cache.
    QCOMPARE(service.startedWorkerTypes, QList<WorkerType>{plugins::WORKER_TYPE_ANALYSIS});
    QVERIFY(begun);
    // The busy state carries nothing but the fact that work is under way; starting has no progress
    // or stage text, unlike an install.
    QVERIFY(!begun->error && !begun->message && !begun->progress && !begun->stageMessage && !begun->canRetry);
    const PluginOperationState after = container.read(pluginOperationProvider);
    QVERIFY(!after.isLoading);
    // The same text lands in message after a success and in error after a refusal; the next line
    // checks that the other field stays empty.
    QCOMPARE(success ? after.message : after.error, std::optional<QString>(text));
    QVERIFY(!(success ? after.error : after.message));
    // Only a started plug-in makes the installed list load again; the
    // reloaded list keeps the cache, so the plug-in can be started again.
    const AsyncValue<QList<InstalledPlugin>> reloaded = settled(container, installedPluginsProvider);
    // settled() has already waited for any reload, so the count is final here.
    QCOMPARE(service.installedCalls, success ? 2 : 1);
    QCOMPARE(reloaded.value().size(), 1);
    QCOMPARE(container.read(pluginWorkerTypeCacheProvider).value(QStringLiteral("analysis")),
             plugins::WORKER_TYPE_ANALYSIS);
    QCOMPARE(waitForTask(operations.startPlugin(QStringLiteral("analysis"))), success);
    QCOMPARE(service.starts.size(), 2);
}

// Each of the three rounds starts the same plug-in and needs the cache entry that the reload of
// the round before wrote. A reload that lost the entry would make the next start throw.
void TestPluginCatalog::startWhileTheListIsWatched()
{
    // A screen watching the list: a start rebuilds it at once, and the fake
    // answers at once, so the cache is replaced inside the start.
    FakePluginService service;
    *service.installed.add_plugins() =
        installedEntry(QStringLiteral("analysis"), plugins::WORKER_TYPE_ANALYSIS, plugins::WORKER_STATUS_STOPPED);
    service.startAnswer.set_success(true);
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    QList<int> sizes;
    // Kept until the end of the test, since it is this subscription that makes the list watched.
    auto watching = container.listen(
        installedPluginsProvider,
        [&sizes](const AsyncValue<QList<InstalledPlugin>> *, const AsyncValue<QList<InstalledPlugin>> &next) {
            if (next.hasValue() && !next.isLoading())
                sizes << int(next.value().size());
        },
        true);
    // The first listing must be complete before the loop, or the first start would find no worker
    // type.
    QTRY_VERIFY(!container.read(installedPluginsProvider).isLoading());
    PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(waitForTask(operations.startPlugin(QStringLiteral("analysis"))));
        // One listing at the beginning and one for each start: 2, 3 and 4 calls after the three
        // rounds. The reload may finish after the start does, hence the waiting form.
        QTRY_COMPARE(service.installedCalls, round + 1);
        QTRY_VERIFY(!container.read(installedPluginsProvider).isLoading());
        QCOMPARE(container.read(pluginWorkerTypeCacheProvider).value(QStringLiteral("analysis")),
                 plugins::WORKER_TYPE_ANALYSIS);
    }
    QCOMPARE(service.starts.size(), 3);
    QCOMPARE(container.read(installedPluginsProvider).value().size(), 1);
}

// Only analysis is listed. An id that is not installed, one with a trailing space and one in other
// case must all miss the cache and throw.
void TestPluginCatalog::startNeedsTheCachedWorkerType()
{
    FakePluginService service;
    *service.installed.add_plugins() =
        installedEntry(QStringLiteral("analysis"), plugins::WORKER_TYPE_ANALYSIS, plugins::WORKER_STATUS_STOPPED);
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    QVERIFY(settled(container, installedPluginsProvider).hasValue());
    PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
    // The cache keeps the id exactly as sent.
    for (const QString &id : {QStringLiteral("image_ocr"), QStringLiteral("analysis "), QStringLiteral("Analysis")}) {
        try {
            waitForTask(operations.startPlugin(id));
            QFAIL(qPrintable(id));
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("未找到插件类型，请先刷新已安装插件列表"));
        }
    }
    // The throw must leave no busy or failed state behind; the provider still holds its initial
    // value.
    QCOMPARE(container.read(pluginOperationProvider), PluginOperationState{});
    QVERIFY(service.starts.isEmpty());
}

// The fake is in place and could answer, so the message can only come from the connection state.
// Operations throw it, while the list providers hand it over as the error of their value.
void TestPluginCatalog::notConnected()
{
    FakePluginService service;
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(false), managerGrpcServiceProvider.overrideWithValue(&service)});
    PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
    // Kept as functions so that each task is created inside the try block of its own turn.
    const std::vector<std::function<QCoro::Task<bool>()>> calls{
        [&] { return operations.startPlugin(QStringLiteral("analysis")); },
        [&] { return operations.installMarketPluginWithConfirmation(MarketPlugin{}); }};
    for (const auto &call : calls) {
        try {
            waitForTask(call());
            QFAIL("no failure");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("服务未连接"));
        }
    }
    QCOMPARE(container.read(pluginOperationProvider), PluginOperationState{});
    // The two providers have different types, so they are cast to their common base to fit one
    // list.
    for (const ProviderOf<AsyncValue<QList<MarketPlugin>>> *provider :
         {static_cast<const ProviderOf<AsyncValue<QList<MarketPlugin>>> *>(&marketPluginCatalogProvider),
          static_cast<const ProviderOf<AsyncValue<QList<MarketPlugin>>> *>(&marketPluginsProvider)}) {
        const AsyncValue<QList<MarketPlugin>> value = settled(container, *provider);
        QCOMPARE(messageOf(value.error()), QStringLiteral("服务未连接"));
    }
    const AsyncValue<QList<InstalledPlugin>> value = settled(container, installedPluginsProvider);
    QCOMPARE(messageOf(value.error()), QStringLiteral("服务未连接"));
    // Neither count can be negative, so a sum of 0 means that neither list was requested.
    QCOMPARE(service.marketCalls + service.installedCalls, 0);
}

// The listing says stopped for analysis and silent for image_ocr. Only the first gets a report, so
// it shows the reported status while the second keeps the listed one.
void TestPluginCatalog::watcherStatusOverridesListed()
{
    FakePluginService service;
    *service.installed.add_plugins() =
        installedEntry(QStringLiteral("analysis"), plugins::WORKER_TYPE_ANALYSIS, plugins::WORKER_STATUS_STOPPED);
    *service.installed.add_plugins() =
        installedEntry(QStringLiteral("image_ocr"), plugins::WORKER_TYPE_IMAGE_OCR, plugins::WORKER_STATUS_SILENT);
    ProviderContainer container(
        {isConnectedProvider.overrideWithValue(true), managerGrpcServiceProvider.overrideWithValue(&service)});
    // Reports are made by worker type and not by plug-in id, and this one comes before the list is
    // first read.
    container.notifier(pluginStatusWatcherProvider).report(plugins::WORKER_TYPE_ANALYSIS, PluginRunStatus::connected);
    const AsyncValue<QList<InstalledPlugin>> value = settled(container, installedPluginsProvider);
    const QList<InstalledPlugin> list = value.value();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).runStatus, PluginRunStatus::connected);
    QCOMPARE(list.at(1).runStatus, PluginRunStatus::silent);
    QCOMPARE(container.read(pluginWorkerTypeCacheProvider).value(QStringLiteral("image_ocr")),
             plugins::WORKER_TYPE_IMAGE_OCR);
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// below.
APP_TEST(TestPluginCatalog)
#include "test_plugin_catalog.moc"
