/*
 * Checks how run projects and their threads are listed page by page, and how a run list is tied to
 * the current profile, space, project and thread. The first tests drive the gateway directly over
 * fake project and thread services and compare the entries or the error text. The later ones build
 * a provider container, override its gateways with fakes, and change the scope or the selected
 * project to see what the dependent providers yield. Where timing matters, a fake call is held,
 * the state is changed, and only then is the call released.
 */
#include "features/identity/presentation/profile_identity_providers.h"
#include "llm_catalog_fakes.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace {

// Returns the message of the StateError raised by a full catalog read, or an empty string when the
// read succeeds. A row that expects an error therefore also fails if the bad input is accepted.
// Exceptions of other types are not caught here.
QString catalogError(FakeProjectGateway &projects, FakeThreadGateway &threads)
{
    GrpcRunProjectCatalogGateway gateway(&projects, &threads);
    try {
        waitForTask(gateway.listCatalog());
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

// Holds the scope as mutable state, so a test can replace it in a live container through the
// notifier.
const NotifierProvider<TestValueNotifier<std::optional<ProfileIdentityScope>>> testScopeProvider{[] {
    return std::make_shared<TestValueNotifier<std::optional<ProfileIdentityScope>>>(
        ProfileIdentityScope(QStringLiteral("profile"), 1));
}};

// A logged-in profile in space "s1" whose scope the test can change.
std::vector<Override> scopeOverrides()
{
    // The scope is watched, not read once, so setting testScopeProvider reaches everything that
    // depends on the scope. The space id is padded on purpose: tests expect authorities to carry
    // "s1", which covers the trimming.
    return {profileIdentityScopeProvider.overrideWith([](Ref &ref) { return ref.watch(testScopeProvider); }),
            activeSpaceIdProvider.overrideWithValue(QStringLiteral(" s1 "))};
}

} // namespace

// Slots share no fixture; each builds its own fakes, so held calls and recorded calls cannot leak
// between tests.
class TestRunCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strictCatalog_data();
    void strictCatalog();
    void identicalRepeatListedOnce();
    void authorityChangeDuringRead();
    void noAuthorityGivesReadyEmptyCatalog();
    void missingThreadGivesNoRunListAuthority();
    void runListForChangedAuthorityIsEmpty();
};

// Qt Test runs this before strictCatalog and then runs that slot once per row. Each row breaks one
// rule, and the exact message shows which check stopped the read.
void TestRunCatalog::strictCatalog_data()
{
    QTest::addColumn<QList<llmpb::ListProjectsResponse>>("pages");
    QTest::addColumn<QString>("threadProject");
    QTest::addColumn<QString>("expected");
    const llmpb::Project p1 = projectRecord(QStringLiteral("p1"));
    const llmpb::Project p1Renamed = projectRecord(QStringLiteral("p1"), QStringLiteral("Other"));
    // clang-format off
    QTest::newRow("drift") << QList{projectPage({p1}, "t1"), projectPage({p1Renamed})} << "p1"
                           << "Run Project catalog content drift";
    // An id with a stray blank is rejected, not trimmed to "p1".
    QTest::newRow("trailing blank") << QList{projectPage({projectRecord(QStringLiteral("p1 "))})} << "p1"
                                    << "Run Project catalog returned an invalid project";
    QTest::newRow("empty id") << QList{projectPage({projectRecord(QString())})} << "p1"
                              << "Run Project catalog returned an invalid project";
    // The second page carries no token, so a gateway that accepted " t1" could finish without an
    // error and the row would fail.
    QTest::newRow("leading blank token") << QList{projectPage({p1}, " t1"), projectPage({})} << "p1"
                                         << "Run Project catalog page token did not advance";
    // Page one leads to "t1" and page two answers with "t1" again. Following it would ask for the
    // same page once more, so a repeated token must end the read.
    QTest::newRow("token seen before") << QList{projectPage({p1}, "t1"), projectPage({}, "t1"), projectPage({})}
                                       << "p1" << "Run Project catalog page token did not advance";
    QTest::newRow("thread of another project") << QList{projectPage({p1})} << "p2"
                                               << "Run Project catalog returned an invalid thread";
    // clang-format on
    llmpb::ListProjectsResponse refused = projectPage({p1});
    // The page still holds a valid project, so only the success flag can cause the refusal.
    refused.set_success(false);
    // clang-format off
    QTest::newRow("refused") << QList{refused} << "p1" << "Run Project catalog request failed";
    // clang-format on
}

void TestRunCatalog::strictCatalog()
{
    QFETCH(QList<llmpb::ListProjectsResponse>, pages);
    QFETCH(QString, threadProject);
    QFETCH(QString, expected);
    FakeProjectGateway projects;
    FakeThreadGateway threads;
    projects.pages = pages;
    // Threads are always filed under "p1". With threadProject "p2", the record contradicts the
    // project it was listed for; in the other rows it matches.
    threads.userThreads.insert(QStringLiteral("p1"), {threadRecord(threadProject, QStringLiteral("t"))});
    QCOMPARE(catalogError(projects, threads), expected);
}

void TestRunCatalog::identicalRepeatListedOnce()
{
    FakeProjectGateway projects;
    FakeThreadGateway threads;
    const llmpb::Project p1 = projectRecord(QStringLiteral("p1"));
    // "p1" comes back unchanged on the second page. An exact repeat is tolerated, while the
    // "drift" row shows that the same id with another name is not.
    projects.pages = {projectPage({p1, projectRecord(QStringLiteral("p2"))}, QStringLiteral("t1")), projectPage({p1})};
    const llmpb::Thread t = threadRecord(QStringLiteral("p1"), QStringLiteral("a"));
    threads.userThreads.insert(QStringLiteral("p1"), {t, threadRecord(QStringLiteral("p1"), QStringLiteral("b")), t});
    GrpcRunProjectCatalogGateway gateway(&projects, &threads);
    const QList<RunProjectCatalogEntry> catalog = waitForTask(gateway.listCatalog());
    QCOMPARE(catalog, (QList<RunProjectCatalogEntry>{{"p1", {"a", "b"}}, {"p2", {}}}));
    QCOMPARE(projects.pageTokens, QStringList({"", "t1"}));
    // Threads are requested once per distinct project, even though "p1" appeared on two pages.
    QCOMPARE(threads.userThreadCalls, QStringList({"p1", "p2"}));

    // Same thread id "a" but a different third argument, so it is no longer an identical repeat
    // and the read must fail.
    threads.userThreads[QStringLiteral("p1")].append(threadRecord(QStringLiteral("p1"), QStringLiteral("a"), 7));
    projects.pages = {projectPage({p1})};
    QCOMPARE(catalogError(projects, threads), QStringLiteral("Run Thread catalog content drift"));
}

void TestRunCatalog::authorityChangeDuringRead()
{
    FakeCatalogGateway catalog;
    // The hold must be in place before the provider is first listened to, or the read could finish
    // before the scope changes.
    catalog.holds.hold(QStringLiteral("listCatalog"));
    std::vector<Override> overrides = scopeOverrides();
    // The fake lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // fake is declared before the container and so outlives it.
    overrides.push_back(runProjectCatalogGatewayProvider.overrideWithValue(
        std::shared_ptr<RunProjectCatalogGateway>(&catalog, [](RunProjectCatalogGateway *) {})));
    ProviderContainer container{std::move(overrides)};
    const RunProjectCatalogAuthority first{QStringLiteral("profile"), 1, QStringLiteral("s1")};
    QCOMPARE(container.read(currentRunProjectCatalogAuthorityProvider), first);
    // Listening starts the read and keeps the provider in use while the call is held; the next
    // check confirms that one call is waiting.
    auto keep = container.listen(runProjectCatalogProvider(first), [](const auto *, const auto &) {});
    QCOMPARE(catalog.holds.waiting(QStringLiteral("listCatalog")), 1);
    // The scope number goes from 1 to 2 while the read for 1 is pending. The provider keyed by the
    // old authority must then report an error instead of entries fetched under a scope that no
    // longer applies.
    container.notifier(testScopeProvider).set(ProfileIdentityScope(QStringLiteral("profile"), 2));
    catalog.holds.release(QStringLiteral("listCatalog"));
    drainEvents();
    const AsyncValue<QList<RunProjectCatalogEntry>> value = container.read(runProjectCatalogProvider(first));
    QVERIFY(value.hasError());
    QCOMPARE(errorText(value.error()), QStringLiteral("Run Project catalog authority changed during read"));
}

void TestRunCatalog::noAuthorityGivesReadyEmptyCatalog()
{
    FakeCatalogGateway catalog;
    ProviderContainer container{
        {profileIdentityScopeProvider.overrideWithValue(std::nullopt),
         runProjectCatalogGatewayProvider.overrideWithValue(
             std::shared_ptr<RunProjectCatalogGateway>(&catalog, [](RunProjectCatalogGateway *) {}))}};
    QVERIFY(!container.read(currentRunProjectCatalogAuthorityProvider));
    const AsyncValue<QList<RunProjectCatalogEntry>> value = container.read(currentRunProjectCatalogProvider);
    // No events are drained before this, so the empty list has to be available at once, without
    // passing through a loading state.
    QVERIFY(!value.isLoading());
    QVERIFY(value.hasValue() && value.value().isEmpty());
    QCOMPARE(catalog.calls, 0);
    QVERIFY(settled(container, currentProjectRunListProvider).value().isEmpty());
}

void TestRunCatalog::missingThreadGivesNoRunListAuthority()
{
    FakeCatalogGateway catalog;
    catalog.entries = {{QStringLiteral("p1"), {QStringLiteral("a")}}};
    FakeRunListGateway runs;
    std::vector<Override> overrides = scopeOverrides();
    overrides.push_back(runProjectCatalogGatewayProvider.overrideWithValue(
        std::shared_ptr<RunProjectCatalogGateway>(&catalog, [](RunProjectCatalogGateway *) {})));
    overrides.push_back(runListGatewayProvider.overrideWithValue(&runs));
    ProviderContainer container{std::move(overrides)};
    auto keep = container.listen(currentRunListAuthorityProvider, [](const auto *, const auto &) {});
    // The catalog lists only thread "a" for "p1", so selecting "b" gives no authority, an empty
    // run list and no gateway call.
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p1"), QStringLiteral("b")));
    drainEvents();
    QVERIFY(!container.read(currentRunListAuthorityProvider));
    QVERIFY(settled(container, currentProjectRunListProvider).value().isEmpty());
    QVERIFY(runs.calls.isEmpty());

    // Switching to the listed thread "a" in the same container yields an authority and one run,
    // which shows that the empty result above came from the missing thread and not from the setup.
    runs.runs.insert(QStringLiteral("a"), {runWithStatus(QStringLiteral("r1"), QStringLiteral("running"))});
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p1"), QStringLiteral("a")));
    drainEvents();
    QCOMPARE(container.read(currentRunListAuthorityProvider), (RunListAuthority{"profile", 1, "s1", "p1", "a"}));
    QCOMPARE(settled(container, currentProjectRunListProvider).value().size(), 1);
    QCOMPARE(runs.calls, QStringList{"a"});

    // Listed twice: not exactly once.
    catalog.entries.append({QStringLiteral("p1"), {QStringLiteral("a")}});
    // The selection function is called directly with two equal "p1" entries. A match must be
    // unique, so even identical duplicates give no authority.
    const AsyncValue<QList<RunProjectCatalogEntry>> twice =
        AsyncValue<QList<RunProjectCatalogEntry>>::data(catalog.entries);
    QVERIFY(!selectRunListAuthority(twice, ProfileIdentityScope(QStringLiteral("profile"), 1),
                                    chatProject(QStringLiteral("p1"), QStringLiteral("a")), QStringLiteral("s1")));
}

void TestRunCatalog::runListForChangedAuthorityIsEmpty()
{
    FakeCatalogGateway catalog;
    catalog.entries = {{QStringLiteral("p1"), {QStringLiteral("a"), QStringLiteral("b")}}};
    FakeRunListGateway runs;
    runs.runs.insert(QStringLiteral("a"), {runWithStatus(QStringLiteral("r1"), QStringLiteral("running"))});
    // Keeps the run request pending so that the project can change before its answer arrives.
    runs.holds.hold(QStringLiteral("listRuns"));
    std::vector<Override> overrides = scopeOverrides();
    overrides.push_back(runProjectCatalogGatewayProvider.overrideWithValue(
        std::shared_ptr<RunProjectCatalogGateway>(&catalog, [](RunProjectCatalogGateway *) {})));
    overrides.push_back(runListGatewayProvider.overrideWithValue(&runs));
    ProviderContainer container{std::move(overrides)};
    auto keepAuthority = container.listen(currentRunListAuthorityProvider, [](const auto *, const auto &) {});
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p1"), QStringLiteral("a")));
    drainEvents();
    const RunListAuthority first{"profile", 1, "s1", "p1", "a"};
    QCOMPARE(container.read(currentRunListAuthorityProvider), first);
    auto keep = container.listen(runListByAuthorityProvider(first), [](const auto *, const auto &) {});
    QCOMPARE(runs.holds.waiting(QStringLiteral("listRuns")), 1);
    // Thread "b" is also in the catalog, so the authority moves from one valid value to another
    // while the request for "a" is still waiting.
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p1"), QStringLiteral("b")));
    drainEvents();
    runs.holds.release(QStringLiteral("listRuns"));
    drainEvents();
    const AsyncValue<QList<RunInfo>> value = container.read(runListByAuthorityProvider(first));
    // Unlike the catalog read, a run list whose authority has changed ends as an empty value, not
    // an error. The fake has run "r1" for "a", so an empty list means that the late answer was
    // dropped.
    QVERIFY(!value.hasError());
    QVERIFY(value.hasValue() && value.value().isEmpty());
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
APP_TEST(TestRunCatalog)
#include "test_run_catalog.moc"
