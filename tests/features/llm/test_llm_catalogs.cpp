/*
 * Checks the providers behind the model, skill, tool and web search catalogs. Most tests build a
 * ProviderContainer whose gateway provider is overridden with a fake, drive a notifier or settle a
 * provider, then compare the resulting state with what the fake was given and how often it was
 * called. The fakes are stack objects handed over by pointer, so they are declared before the
 * container and outlive it. Tests without a gateway override run the real wiring, where the
 * service can't be reached. A few tests skip the container and call the selection and requirement
 * rules directly.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "llm_catalog_fakes.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace {

// Derives the name from the id, so "a" gets the name "a-name", while the model text is the same
// for all records. Tests therefore tell providers apart by id. The capabilities argument matters
// for the reasoning effort tests; elsewhere the default record is used.
ProviderDetail provider(const QString &id, bool enabled, bool isDefault = false,
                        ModelReasoningCapabilities capabilities = {})
{
    return ProviderDetail{id, id + QStringLiteral("-name"), QStringLiteral("model"), enabled, isDefault, capabilities};
}

// Keeps the list order, so comparing the result checks the ordering as well as which providers
// were let through.
QStringList providerIds(const QList<ProviderDetail> &providers)
{
    QStringList ids;
    for (const ProviderDetail &p : providers)
        ids.append(p.id);
    return ids;
}

// Fields not set here keep the defaults of SkillInfo. A skill built without requirements needs no
// inspection to be selectable, which the tests use as the contrast to one built with kSecret.
SkillInfo catalogSkill(const QString &id, int tokens, QList<SkillRequirement> requirements = {})
{
    SkillInfo info;
    info.id = id;
    info.tokenEstimate = tokens;
    info.requirements = std::move(requirements);
    return info;
}

// Shared by the skills that need a secret. The second string is what secretInputRequirements()
// hands back next to the skill id, as in the pair "needs" and "API_TOKEN".
const SkillRequirement kSecret{QStringLiteral("secret"), QStringLiteral("API_TOKEN")};

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. Containers and fakes are local to each slot, so call counts start from
// zero and no slot depends on the order in which they run.
class TestLlmCatalogs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loggedOutListsAreEmptyWithoutCall();
    void loggedInRealWiringFails();
    void disabledProvidersNeverListed();
    void preferredProvider_data();
    void preferredProvider();
    void effortFallsBackAndReturns();
    void effortMenuUnderDefaultRecord();

    void failedSkillLoadKeepsSkills();
    void secretInputRequirements();
    void totalTokensIgnoresUnknownIds();
    void syncDoneReloadsWithoutStream();
    void syncFollowsProgressUntilItEnds();
    void failingCheckStatusStaysIdle();
    void hostRevisionReloadsOnlyOnChange();
    void failedToolLoadKeepsTools();

    void failedWebSearchLoadReports();
    void failedWebSearchSaveLeavesState();
    void switchSavesInvertedCopy();
    void projectSkillSelectionStored();
};

// The gateway holds an enabled provider on purpose: an empty list must come from the login state
// and not from an empty source.
void TestLlmCatalogs::loggedOutListsAreEmptyWithoutCall()
{
    FakeProviderGateway gateway;
    gateway.providers = {provider(QStringLiteral("a"), true)};
    ProviderContainer container{
        {isLoggedInProvider.overrideWithValue(false), providerGatewayProvider.overrideWithValue(&gateway)}};
    QVERIFY(settled(container, llmProviderListProvider).value().isEmpty());
    QVERIFY(settled(container, embeddingProviderListProvider).value().isEmpty());
    QVERIFY(settled(container, vlmProviderListProvider).value().isEmpty());
    QVERIFY(settled(container, aiProvidersByCapabilityProvider(ProviderCapability::vlm)).value().isEmpty());
    // One counter covers all four lists above. Zero shows that the login state is checked before
    // the gateway is asked, not that a reply was thrown away afterwards.
    QCOMPARE(gateway.calls, 0);
}

// Only the login state is overridden, so the lists go through the real gateway and must end in an
// error with the public unavailable text, unlike the logged-out case, which gives an empty list
// without error.
void TestLlmCatalogs::loggedInRealWiringFails()
{
    ProviderContainer container{{isLoggedInProvider.overrideWithValue(true)}};
    // The loop holds pointers so that providers of one type can share the same checks. Taking the
    // address of the capability call works because it returns a reference; returning a temporary
    // there would no longer compile.
    for (const FutureProvider<QList<ProviderDetail>> *list :
         {&llmProviderListProvider, &embeddingProviderListProvider, &vlmProviderListProvider,
          &aiProvidersByCapabilityProvider(ProviderCapability::llm)}) {
        const AsyncValue<QList<ProviderDetail>> value = settled(container, *list);
        QVERIFY(value.hasError());
        QCOMPARE(errorText(value.error()), kGrpcServiceUnavailableText);
    }
    // The chat input still offers automatic and disabled.
    QCOMPARE(container.read(currentModelReasoningCapabilitiesProvider), ModelReasoningCapabilities{});
}

// Being the default does not save a disabled provider: "off-default" is dropped like "off". The
// remaining ids stay in gateway order, "b" before "a", so sorting the list would break this test
// too.
void TestLlmCatalogs::disabledProvidersNeverListed()
{
    FakeProviderGateway gateway;
    gateway.providers = {provider(QStringLiteral("off-default"), false, true), provider(QStringLiteral("b"), true),
                         provider(QStringLiteral("off"), false), provider(QStringLiteral("a"), true)};
    ProviderContainer container{
        {isLoggedInProvider.overrideWithValue(true), providerGatewayProvider.overrideWithValue(&gateway)}};
    QCOMPARE(providerIds(settled(container, llmProviderListProvider).value()), QStringList({"b", "a"}));
    QCOMPARE(providerIds(settled(container, aiProvidersByCapabilityProvider(ProviderCapability::vlm)).value()),
             QStringList({"b", "a"}));
}

void TestLlmCatalogs::preferredProvider_data()
{
    QTest::addColumn<QList<ProviderDetail>>("providers");
    QTest::addColumn<QString>("expected");
    // A default beats an earlier enabled provider, so "a" is passed over. With two defaults, "b"
    // and "c", the one that comes first in the list wins.
    QTest::newRow("first default") << QList<ProviderDetail>{provider("a", true), provider("b", true, true),
                                                            provider("c", true, true)}
                                   << "b";
    // With no default, the choice falls to the first enabled entry. "a" comes first but is
    // disabled, so "b" is expected.
    QTest::newRow("first enabled") << QList<ProviderDetail>{provider("a", false), provider("b", true),
                                                            provider("c", true)}
                                   << "b";
    // A lone disabled provider is no fallback. The empty expected text stands for "no provider",
    // because the test turns a missing result into an empty QString.
    QTest::newRow("none") << QList<ProviderDetail>{provider("a", false)} << "";
    QTest::newRow("empty") << QList<ProviderDetail>{} << "";
}

void TestLlmCatalogs::preferredProvider()
{
    QFETCH(QList<ProviderDetail>, providers);
    QFETCH(QString, expected);
    const std::optional<ProviderDetail> preferred = preferredProviderForSelection(providers);
    QCOMPARE(preferred ? preferred->id : QString(), expected);
}

// The selected effort and the effective effort are separate providers. The effective one falls
// back to automatic while the current provider lacks the selected effort, and the selection itself
// survives underneath.
void TestLlmCatalogs::effortFallsBackAndReturns()
{
    FakeProviderGateway gateway;
    // Low is in the list of supported efforts here, while "plain" has the default record.
    // Switching between the two providers is therefore enough to turn the fallback on and off.
    const ModelReasoningCapabilities withLow{
        {RunReasoningEffort::low, RunReasoningEffort::high}, RunReasoningEffort::low, 0};
    gateway.providers = {provider(QStringLiteral("plain"), true),
                         provider(QStringLiteral("thinking"), true, false, withLow)};
    ProviderContainer container{
        {isLoggedInProvider.overrideWithValue(true), providerGatewayProvider.overrideWithValue(&gateway)}};
    // The subscription is held in a local so that the effective effort stays listened to while the
    // project changes; letting it go early would leave the later reads without a listener.
    auto keep = container.listen(effectiveReasoningEffortProvider, [](const auto *, const auto &) {});
    // The reads below are synchronous, so the provider list has to be loaded before capabilities
    // can be looked up in it.
    settled(container, llmProviderListProvider);
    container.notifier(reasoningEffortProvider).select(RunReasoningEffort::low);

    // No provider id is set on this project by the test, and the result is automatic although low
    // has just been selected.
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
    QCOMPARE(container.read(effectiveReasoningEffortProvider), RunReasoningEffort::automatic);

    ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
    project.providerId = QStringLiteral("thinking");
    container.notifier(currentProjectProvider).setProject(project);
    QCOMPARE(container.read(effectiveReasoningEffortProvider), RunReasoningEffort::low);

    project.providerId = QStringLiteral("plain");
    container.notifier(currentProjectProvider).setProject(project);
    QCOMPARE(container.read(effectiveReasoningEffortProvider), RunReasoningEffort::automatic);
    // The fallback must not write to the selection. If it did, the switch back to "thinking" below
    // would give automatic, since the test never selects low again.
    QCOMPARE(container.read(reasoningEffortProvider), RunReasoningEffort::low);

    project.providerId = QStringLiteral("thinking");
    container.notifier(currentProjectProvider).setProject(project);
    QCOMPARE(container.read(effectiveReasoningEffortProvider), RunReasoningEffort::low);
}

// The default record offers automatic and disabled. A record with an empty effort list still
// supports automatic but not disabled, even though disabled is named in its second field, so the
// two records are not interchangeable.
void TestLlmCatalogs::effortMenuUnderDefaultRecord()
{
    QCOMPARE(reasoningEffortMenu(ModelReasoningCapabilities{}),
             QList<RunReasoningEffort>({RunReasoningEffort::automatic, RunReasoningEffort::disabled}));
    const ModelReasoningCapabilities empty{{}, RunReasoningEffort::disabled, 0};
    QVERIFY(empty.supports(RunReasoningEffort::automatic));
    QVERIFY(!empty.supports(RunReasoningEffort::disabled));
}

// A failed reload keeps the skills already shown but drops their inspections. Skills with
// requirements then stop being selectable until an inspection is available again.
void TestLlmCatalogs::failedSkillLoadKeepsSkills()
{
    FakeSkillGateway gateway;
    gateway.skills = {catalogSkill(QStringLiteral("plain"), 10), catalogSkill(QStringLiteral("needs"), 20, {kSecret})};
    gateway.inspections = {{QStringLiteral("needs"), SkillDependencyInspection{QStringLiteral("needs"), true}}};
    ProviderContainer container{{skillGatewayProvider.overrideWithValue(&gateway)}};
    auto &skills = container.notifier(availableSkillsProvider);
    waitForTask(skills.load());
    // One inspection call carries the ids of the whole list, including "plain", which has no
    // requirements. Asking skill by skill would give two inner lists here.
    QCOMPARE(gateway.inspectedIds, QList<QStringList>({QStringList{"plain", "needs"}}));
    AvailableSkillsState state = container.read(availableSkillsProvider);
    QVERIFY(state.canSelect(state.skills.at(1)));

    // The second load fails at the list step, so whatever remains in the state afterwards comes
    // from the first load.
    gateway.listError = failure(QStringLiteral("down"));
    waitForTask(skills.load());
    state = container.read(availableSkillsProvider);
    QVERIFY(!state.isLoading);
    QCOMPARE(state.skills, gateway.skills);
    QVERIFY(state.inspections.isEmpty());
    // The state holds the text after publicErrorMessage(), not the raw message of the error.
    QCOMPARE(state.error, publicErrorMessage(StateError(QStringLiteral("down"))));
    // "plain" needs no inspection and stays selectable. "needs" was selectable before the failure
    // and is refused now that its inspection is gone.
    QVERIFY(state.canSelect(state.skills.at(0)));
    QVERIFY(!state.canSelect(state.skills.at(1)));
}

void TestLlmCatalogs::secretInputRequirements()
{
    AvailableSkillsState state;
    state.skills = {catalogSkill(QStringLiteral("plain"), 1), catalogSkill(QStringLiteral("needs"), 2, {kSecret}),
                    catalogSkill(QStringLiteral("blocked"), 3, {kSecret})};
    // Both skills have the same requirement and differ in the inspection flag alone, so the flag
    // decides between a list of inputs and no answer.
    state.inspections = {{QStringLiteral("needs"), {QStringLiteral("needs"), true}},
                         {QStringLiteral("blocked"), {QStringLiteral("blocked"), false}}};
    // An empty list and nullopt mean different things: the first says that no secret has to be
    // entered, the second that the selection can't be resolved. Callers must not treat them alike.
    QCOMPARE(state.secretInputRequirements({}), std::optional(QList<SkillSecretInputRequirement>{}));
    QCOMPARE(state.secretInputRequirements({"plain"}), std::optional(QList<SkillSecretInputRequirement>{}));
    QCOMPARE(state.secretInputRequirements({"plain", "needs"}),
             std::optional(QList<SkillSecretInputRequirement>{{QStringLiteral("needs"), QStringLiteral("API_TOKEN")}}));
    // One unknown id voids the whole answer, although "plain" by itself is fine. The same happens
    // for a skill whose inspection is negative.
    QCOMPARE(state.secretInputRequirements({"plain", "gone"}), std::nullopt);
    QCOMPARE(state.secretInputRequirements({"blocked"}), std::nullopt);
    // The same id gave a list of one above. Without its inspection it gives nullopt, so a missing
    // inspection counts like a negative one.
    state.inspections.remove(QStringLiteral("needs"));
    QCOMPARE(state.secretInputRequirements({"needs"}), std::nullopt);
}

// Unknown ids add nothing: 100 + 20 + 0 gives 120. This is more lenient than
// secretInputRequirements(), where one unknown id voids the result.
void TestLlmCatalogs::totalTokensIgnoresUnknownIds()
{
    AvailableSkillsState state;
    state.skills = {catalogSkill(QStringLiteral("a"), 100), catalogSkill(QStringLiteral("b"), 20)};
    QCOMPARE(state.totalTokens({"a", "b", "ghost"}), 120);
    QCOMPARE(state.totalTokens({"ghost"}), 0);
    QCOMPARE(state.totalTokens({}), 0);
}

void TestLlmCatalogs::syncDoneReloadsWithoutStream()
{
    FakeSkillGateway gateway;
    // A first reply that is already done leaves nothing to follow, so the progress stream must
    // stay unopened and the skill list is reloaded once.
    gateway.syncReply = RepoSyncState{RepoSyncStatus::done, {}, 3};
    ProviderContainer container{{skillGatewayProvider.overrideWithValue(&gateway)}};
    waitForTask(container.notifier(skillRepoSyncProvider).sync());
    QCOMPARE(container.read(skillRepoSyncProvider).status, RepoSyncStatus::done);
    QCOMPARE(gateway.progressCalls, 0);
    QCOMPARE(gateway.listCalls, 1);

    // A failed reply is stored whole, message included. The list count stays at 1 from the first
    // sync, which shows that a failure triggers no reload.
    gateway.syncReply = RepoSyncState{RepoSyncStatus::failed, QStringLiteral("x"), 0};
    waitForTask(container.notifier(skillRepoSyncProvider).sync());
    QCOMPARE(container.read(skillRepoSyncProvider), gateway.syncReply);
    QCOMPARE(gateway.listCalls, 1);
}

void TestLlmCatalogs::syncFollowsProgressUntilItEnds()
{
    FakeSkillGateway gateway;
    // Cloning is not a final status, so sync() goes on to the progress stream.
    gateway.syncReply = RepoSyncState{RepoSyncStatus::cloning, {}, 0};
    ProviderContainer container{{skillGatewayProvider.overrideWithValue(&gateway)}};
    // The event is queued and the stream closed before sync() starts. Without the close, the
    // stream would not end and the wait below would have nothing to finish on.
    gateway.progress.add(RepoSyncState{RepoSyncStatus::pulling, {}, 1});
    gateway.progress.close();
    waitForTask(container.notifier(skillRepoSyncProvider).sync());
    QCOMPARE(gateway.progressCalls, 1);
    // The last event stays as the state even though the stream ended before reaching done. Since
    // done was never seen, the skill list is not reloaded.
    QCOMPARE(container.read(skillRepoSyncProvider).status, RepoSyncStatus::pulling);
    QCOMPARE(gateway.listCalls, 0);
}

// The same gateway error is handled in two ways: checkStatus() keeps it quiet and leaves the
// default state, while sync() reports it as failed. checkStatus() runs first so that the default
// state can't be hidden by the result of sync().
void TestLlmCatalogs::failingCheckStatusStaysIdle()
{
    FakeSkillGateway gateway;
    gateway.syncError = failure(QStringLiteral("down"));
    ProviderContainer container{{skillGatewayProvider.overrideWithValue(&gateway)}};
    waitForTask(container.notifier(skillRepoSyncProvider).checkStatus());
    QCOMPARE(container.read(skillRepoSyncProvider), RepoSyncState{});
    waitForTask(container.notifier(skillRepoSyncProvider).sync());
    QCOMPARE(container.read(skillRepoSyncProvider).status, RepoSyncStatus::failed);
}

void TestLlmCatalogs::hostRevisionReloadsOnlyOnChange()
{
    FakeSkillGateway gateway;
    ProviderContainer container{{skillGatewayProvider.overrideWithValue(&gateway)}};
    // The skills provider has to be alive to notice revision changes, and this subscription keeps
    // it so. Without it the list counts below would prove nothing.
    auto keep = container.listen(availableSkillsProvider, [](const auto *, const auto &) {});
    // Setting 0 causes no load, moving to 1 causes one, and setting 1 again causes none. The
    // events are drained after each step because the reload runs asynchronously; checking at once
    // could miss a late call.
    container.notifier(hostCapabilityRevisionProvider).set(0);
    drainEvents();
    QCOMPARE(gateway.listCalls, 0);
    container.notifier(hostCapabilityRevisionProvider).set(1);
    drainEvents();
    QCOMPARE(gateway.listCalls, 1);
    container.notifier(hostCapabilityRevisionProvider).set(1);
    drainEvents();
    QCOMPARE(gateway.listCalls, 1);
}

// The first load fills the state, and the second one fails. The tools must survive, the loading
// flag must be cleared, and the error must be in its public form.
void TestLlmCatalogs::failedToolLoadKeepsTools()
{
    FakeToolGateway gateway;
    gateway.tools = {ToolInfo{QStringLiteral("t"), QStringLiteral("T"), {}}};
    ProviderContainer container{{toolGatewayProvider.overrideWithValue(&gateway)}};
    waitForTask(container.notifier(availableToolsProvider).load());
    gateway.error = failure(QStringLiteral("down"));
    waitForTask(container.notifier(availableToolsProvider).load());
    const AvailableToolsState state = container.read(availableToolsProvider);
    QCOMPARE(state.tools, gateway.tools);
    QVERIFY(!state.isLoading);
    QCOMPARE(state.error, publicErrorMessage(StateError(QStringLiteral("down"))));
}

void TestLlmCatalogs::failedWebSearchLoadReports()
{
    LogCapture log;
    // The real service: the channel is never available here.
    ProviderContainer container;
    waitForTask(container.notifier(webSearchConfigProvider).load());
    const WebSearchConfigState state = container.read(webSearchConfigProvider);
    QCOMPARE(state.failure, MCPFeatureFailure::loadWebSearch);
    QVERIFY(!state.isLoading);
    // With no earlier load to keep, the config remains the default one. The failure is stored in
    // the state here, unlike that of a save.
    QCOMPARE(state.config, WebSearchConfig{});
    // The check polls because the log line may arrive after the load task has finished.
    QTRY_VERIFY(log.contains(QStringLiteral("MCP 功能操作失败: failure=loadWebSearch")));
}

void TestLlmCatalogs::failedWebSearchSaveLeavesState()
{
    LogCapture log;
    FakeFeatureGateway gateway;
    // A count set by the test makes the loaded config easy to tell from a default one, so a reset
    // after the failed save would show up.
    gateway.config.count = 9;
    ProviderContainer container{{mcpFeatureGatewayProvider.overrideWithValue(&gateway)}};
    auto &notifier = container.notifier(webSearchConfigProvider);
    waitForTask(notifier.load());
    const WebSearchConfigState before = container.read(webSearchConfigProvider);
    gateway.error = failure(QStringLiteral("down"));
    // The save failure comes back as the result of the task. The comparison below covers the whole
    // state, so neither the switch nor the failure field may change.
    QCOMPARE(waitForTask(notifier.toggleEnabled()), MCPFeatureFailure::saveWebSearch);
    QCOMPARE(container.read(webSearchConfigProvider), before);
    QTRY_VERIFY(log.contains(QStringLiteral("MCP 功能操作失败: failure=saveWebSearch")));
}

void TestLlmCatalogs::switchSavesInvertedCopy()
{
    FakeFeatureGateway gateway;
    // Count and endpoint are set so that the comparison below also shows that toggling carries the
    // other fields along and does not save a bare config with the flag alone.
    gateway.config.count = 9;
    gateway.config.endpoint = QStringLiteral("https://search.example");
    ProviderContainer container{{mcpFeatureGatewayProvider.overrideWithValue(&gateway)}};
    auto &notifier = container.notifier(webSearchConfigProvider);
    waitForTask(notifier.load());
    QCOMPARE(waitForTask(notifier.toggleEnabled()), std::nullopt);
    // The flag starts out false, so the inverted copy has it true. The gateway must have received
    // exactly one config, equal to the one the state now holds.
    WebSearchConfig expected = gateway.config;
    expected.enabled = true;
    QCOMPARE(gateway.saved, QList<WebSearchConfig>{expected});
    QCOMPARE(container.read(webSearchConfigProvider).config, expected);
    QVERIFY(!container.read(webSearchConfigProvider).failure);
}

// An update has to reach the gateway, the current project and the project list, and the two local
// copies must agree afterwards.
void TestLlmCatalogs::projectSkillSelectionStored()
{
    FakeProviders f;
    f.projects.pages = {projectPage({projectRecord(QStringLiteral("p"))})};
    f.threads.userThreads.insert(QStringLiteral("p"), {threadRecord(QStringLiteral("p"), QStringLiteral("t"))});
    const AsyncValue<QList<ChatProject>> list = settled(f.container, projectListProvider);
    QVERIFY(list.hasValue());
    // Keeps the list listened to from here on; draining the events then lets the current project
    // be chosen before it is read.
    auto keep = f.container.listen(projectListProvider, [](const auto *, const auto &) {});
    drainEvents();
    QCOMPARE(currentProjectOf(f.container)->id, QStringLiteral("p"));

    // "other" is not the current project. The update is still sent, but the selection of "p" must
    // stay empty.
    waitForTask(updateProjectSelectedSkills(f.container, QStringLiteral("other"), {QStringLiteral("s0")}));
    QCOMPARE(f.projects.updatedIds, QStringList{"other"});
    QVERIFY(currentProjectOf(f.container)->selectedSkillIds.isEmpty());

    waitForTask(
        updateProjectSelectedSkills(f.container, QStringLiteral("p"), {QStringLiteral("s1"), QStringLiteral("s2")}));
    QCOMPARE(f.projects.updatedIds, QStringList({"other", "p"}));
    // The current project and its entry in the list are separate copies, so both are checked;
    // updating just one would leave them out of step.
    QCOMPARE(currentProjectOf(f.container)->selectedSkillIds, QStringList({"s1", "s2"}));
    QCOMPARE(f.container.read(projectListProvider).value().first().selectedSkillIds, QStringList({"s1", "s2"}));
}

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included at
// the end of the same file, after the class is complete.
APP_TEST(TestLlmCatalogs)
#include "test_llm_catalogs.moc"
