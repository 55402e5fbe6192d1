/*
 * Loads the skill, tool and web search catalogues through gateways and publishes each as an
 * immutable state that replaces the one before. Each load() first publishes a loading state that
 * still shows the old items, awaits the gateway, then publishes either the new items or the old
 * ones with an error. State is written after an await only while the notifier is mounted. A
 * finished repository sync, like a changed host capability revision, leads back into the skills'
 * load(), so the skill list has one way in. Selection checks are plain computations over the
 * loaded skills and their inspections.
 */
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/log/log.h"
#include "features/llm/presentation/providers/llm_project_provider.h"

namespace {

const TaggedLogger &skillToolLogger()
{
    static const TaggedLogger log(QStringLiteral("MCPFeature"));
    return log;
}

// Logs the failure's enum name alone; the exception behind it is not passed in.
void reportFailure(MCPFeatureFailure failure)
{
    skillToolLogger().e(QStringLiteral("MCP 功能操作失败: failure=") + enumName(failure));
}

bool syncInProgress(RepoSyncStatus status)
{
    return status == RepoSyncStatus::cloning || status == RepoSyncStatus::pulling;
}

// Secret inputs are the requirements of kind "secret".
const QString kSecretRequirementKind = QStringLiteral("secret");

} // namespace

bool AvailableSkillsState::canSelect(const SkillInfo &skill) const
{
    if (skill.requirements.isEmpty())
        return true;
    // A skill with requirements stays unselectable until its inspection has arrived, so a missing
    // entry counts the same as one that is not ready.
    const auto it = inspections.constFind(skill.id);
    return it != inspections.constEnd() && it->ready;
}

// Walks the selection in its own order and gives up at the first id that blocks sending. For
// example, a skill without requirements plus a ready one needing a "secret" named KEY and
// something of another kind gives one entry, the second skill's id with KEY. An id selected twice
// would list its secrets twice.
std::optional<QList<SkillSecretInputRequirement>> AvailableSkillsState::secretInputRequirements(
    const QStringList &selectedIds) const
{
    // Points into the skills list, which this const method leaves unchanged, so the pointers hold
    // until it returns. With duplicate ids the later skill wins.
    QHash<QString, const SkillInfo *> byId;
    for (const SkillInfo &skill : skills)
        byId.insert(skill.id, &skill);
    QList<SkillSecretInputRequirement> result;
    for (const QString &id : selectedIds) {
        const SkillInfo *skill = byId.value(id);
        if (!skill)
            return std::nullopt;
        if (skill->requirements.isEmpty())
            continue;
        if (!inspections.contains(id) || !canSelect(*skill))
            return std::nullopt;
        for (const SkillRequirement &requirement : skill->requirements) {
            if (requirement.kind == kSecretRequirementKind)
                result.append(SkillSecretInputRequirement{skill->id, requirement.name});
        }
    }
    return result;
}

// Sums over the loaded skills, not over the selection, so an id that is not loaded adds nothing:
// estimates of 300 and 500 with both selected plus one unknown id give 800.
int AvailableSkillsState::totalTokens(const QSet<QString> &selectedIds) const
{
    int total = 0;
    for (const SkillInfo &skill : skills) {
        if (selectedIds.contains(skill.id))
            total += skill.tokenEstimate;
    }
    return total;
}

AvailableSkillsState AvailableSkillsNotifier::build()
{
    m_gateway = ref().watch(skillGatewayProvider);
    ref().listen(hostCapabilityRevisionProvider, [this](const int *previous, const int &next) {
        // Without a previous value there is no change to react to. A step from 0 to 1 reloads,
        // while 1 to 1 does not. The task can run unawaited because load() turns gateway failures
        // into state.
        if (previous && *previous != next)
            fireAndForget(load());
    });
    return {};
}

QCoro::Task<> AvailableSkillsNotifier::load()
{
    auto self = retain();
    const QList<SkillInfo> before = state().skills;
    // The inspections are left out here, so skills with requirements cannot be selected again
    // until the second call below has returned.
    setState(AvailableSkillsState{.isLoading = true, .skills = before});
    try {
        auto listed = m_gateway->listSkills();
        const QList<SkillInfo> skills = co_await listed;
        QStringList ids;
        for (const SkillInfo &skill : skills)
            ids.append(skill.id);
        // The inspection needs the ids just listed, so the two calls run in sequence, and both
        // results are published together. If this call fails, the new list is dropped too and the
        // old skills return.
        auto inspected = m_gateway->inspectSkillDependencies(ids);
        const QHash<QString, SkillDependencyInspection> inspections = co_await inspected;
        if (mounted())
            setState(AvailableSkillsState{.skills = skills, .inspections = inspections});
    } catch (...) {
        if (mounted())
            setState(AvailableSkillsState{.skills = before, .error = publicErrorMessage(std::current_exception())});
    }
}

RepoSyncState RepoSyncNotifier::build()
{
    m_gateway = ref().watch(skillGatewayProvider);
    return {};
}

// Makes the same gateway call as sync() but stores only its immediate reply, without following
// progress or reloading the skills.
QCoro::Task<> RepoSyncNotifier::checkStatus()
{
    auto self = retain();
    try {
        auto call = m_gateway->syncSkillRepo();
        const RepoSyncState status = co_await call;
        if (mounted())
            setState(status);
    } catch (...) {
        skillToolLogger().w(QStringLiteral("技能仓库未能同步"), LogError(std::current_exception()));
    }
}

namespace {

// Waits for the first progress state that is no longer cloning or pulling,
// or for the end of the stream; the subscription ends with the wait.
class SyncProgressWait final
{
public:
    SyncProgressWait(Stream<RepoSyncState> stream, std::function<void(const RepoSyncState &)> store)
        : m_stream(std::move(stream))
        , m_store(std::move(store))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        // The callbacks capture this, so the object must stay in place until the wait is over;
        // sync() keeps it as a local of its coroutine.
        m_subscription = m_stream.subscribe(
            [this](const RepoSyncState &next) {
                // Progress may still arrive between finish() and the queued resume; it is ignored,
                // so the state that ended the wait stays the last one stored.
                if (m_finished)
                    return;
                m_store(next);
                if (!syncInProgress(next.status))
                    finish();
            },
            [this](std::exception_ptr error) {
                if (m_finished)
                    return;
                m_error = error;
                finish();
            },
            [this] { finish(); });
    }
    void await_resume()
    {
        // Cancels before rethrowing, so the subscription also ends when the stream failed.
        m_subscription.cancel();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void finish()
    {
        // A final state followed by the stream's end calls this twice, but a coroutine handle may
        // be resumed only once per suspension.
        if (m_finished)
            return;
        m_finished = true;
        // Resume outside the stream's delivery.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = m_handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    Stream<RepoSyncState> m_stream;
    std::function<void(const RepoSyncState &)> m_store;
    StreamSubscription m_subscription;
    std::coroutine_handle<> m_handle;
    std::exception_ptr m_error;
    bool m_finished = false;
};

} // namespace

QCoro::Task<> RepoSyncNotifier::sync()
{
    auto self = retain();
    try {
        auto call = m_gateway->syncSkillRepo();
        RepoSyncState last = co_await call;
        if (!mounted())
            co_return;
        setState(last);
        if (syncInProgress(last.status)) {
            // The callback writes to last by reference, so the check after the wait sees the
            // newest progress, not the first reply.
            SyncProgressWait wait(m_gateway->syncProgress(), [this, &last](const RepoSyncState &next) {
                last = next;
                setState(next);
            });
            co_await std::move(wait);
            if (!mounted())
                co_return;
        }
        // Also reached without a wait when the first reply is already done. If the stream ends
        // while still cloning or pulling, last keeps that status and nothing is reloaded.
        if (last.status == RepoSyncStatus::done) {
            auto reload = ref().container().notifier(availableSkillsProvider).load();
            co_await reload;
        }
    } catch (...) {
        if (mounted())
            setState(RepoSyncState{RepoSyncStatus::failed, publicErrorMessage(std::current_exception()), 0});
    }
}

AvailableToolsState AvailableToolsNotifier::build()
{
    m_gateway = ref().watch(toolGatewayProvider);
    return {};
}

QCoro::Task<> AvailableToolsNotifier::load()
{
    auto self = retain();
    const QList<ToolInfo> before = state().tools;
    setState(AvailableToolsState{.isLoading = true, .tools = before});
    try {
        auto call = m_gateway->listAvailableTools();
        const QList<ToolInfo> tools = co_await call;
        if (mounted())
            setState(AvailableToolsState{.tools = tools});
    } catch (...) {
        if (mounted())
            setState(AvailableToolsState{.tools = before, .error = publicErrorMessage(std::current_exception())});
    }
}

WebSearchConfigState WebSearchConfigNotifier::build()
{
    // A gateway taken by an earlier build is kept.
    if (!m_gateway)
        m_gateway = ref().read(mcpFeatureGatewayProvider);
    return {};
}

QCoro::Task<> WebSearchConfigNotifier::load()
{
    auto self = retain();
    const WebSearchConfig before = state().config;
    setState(WebSearchConfigState{.isLoading = true, .config = before});
    try {
        auto call = m_gateway->getWebSearchConfig();
        const WebSearchConfig config = co_await call;
        if (mounted())
            setState(WebSearchConfigState{.config = config});
    } catch (...) {
        reportFailure(MCPFeatureFailure::loadWebSearch);
        if (mounted())
            setState(WebSearchConfigState{.config = before, .failure = MCPFeatureFailure::loadWebSearch});
    }
}

// Publishes the config the gateway returns, not the one passed in. On failure the state is
// untouched, so the previous config stays visible and the caller learns of it only from the
// result.
QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::save(WebSearchConfig config)
{
    auto self = retain();
    try {
        auto call = m_gateway->setWebSearchConfig(config);
        const WebSearchConfig saved = co_await call;
        if (mounted())
            setState(WebSearchConfigState{.config = saved});
        co_return std::nullopt;
    } catch (...) {
        skillToolLogger().w(QStringLiteral("网络搜索设置未能保存"), LogError(std::current_exception()));
    }
    reportFailure(MCPFeatureFailure::saveWebSearch);
    co_return MCPFeatureFailure::saveWebSearch;
}

QCoro::Task<std::optional<MCPFeatureFailure>> WebSearchConfigNotifier::toggleEnabled()
{
    const WebSearchConfig current = state().config;
    auto call = save(current.copyWith(!current.enabled));
    co_return co_await call;
}

QCoro::Task<> updateProjectSelectedSkills(ProviderContainer &container, QString projectId, QStringList skillIds)
{
    ProjectGateway *gateway = container.read(projectGatewayProvider);
    ProjectUpdate update;
    update.selectedSkillIds = skillIds;
    auto call = gateway->updateProject(projectId, update);
    co_await call;
    // Read after the await, because the current project may have changed meanwhile. The copy then
    // starts from its present data and replaces only the skill selection.
    const std::optional<ChatProject> current = currentProjectOf(container);
    if (!current || current->id != projectId)
        co_return;
    ChatProject updated = current->copyWith({.selectedSkillIds = skillIds});
    container.notifier(projectListProvider).upsertProject(updated);
}

// The gateways are process-wide instances handed out as plain pointers; users must not delete
// them.
const Provider<SkillGateway *> skillGatewayProvider{
    [](Ref &) -> SkillGateway * { return &SkillGrpcService::instance(); }};
const Provider<ToolGateway *> toolGatewayProvider{[](Ref &) -> ToolGateway * { return &ToolGrpcService::instance(); }};
const Provider<MCPFeatureGateway *> mcpFeatureGatewayProvider{
    [](Ref &) -> MCPFeatureGateway * { return &FeatureGrpcService::instance(); }};
const NotifierProvider<HostCapabilityRevisionNotifier> hostCapabilityRevisionProvider;
const NotifierProvider<AvailableSkillsNotifier> availableSkillsProvider;
const NotifierProvider<RepoSyncNotifier> skillRepoSyncProvider;
const NotifierProvider<AvailableToolsNotifier> availableToolsProvider;
const NotifierProvider<WebSearchConfigNotifier> webSearchConfigProvider;
