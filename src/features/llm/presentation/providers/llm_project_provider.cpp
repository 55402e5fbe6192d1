/*
 * Keeps the project list and the current project, and maps the node agent's project records into
 * the chat's types. A load pages through the records and picks a thread for each project; once the
 * list is published, reconciliation points the current project at one of its entries. Local edits
 * raise m_mutations and refreshes raise m_refreshes. A refresh compares both with the values it
 * took at its start, so a slow reply does not overwrite newer state. The services behind this are
 * reached through the gateway providers at the end.
 */
#include "features/llm/presentation/providers/llm_project_provider.h"

#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"
#include "core/state/provider_awaiters.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {

const QString kDefaultProjectTitle = QStringLiteral("新对话");
constexpr int kMaxTokensWhenZero = 4096;

const TaggedLogger &projectProviderLogger()
{
    static const TaggedLogger log(QStringLiteral("LLM-Project"));
    return log;
}

// A record without settings returns the plain ProjectSettings defaults, not kMaxTokensWhenZero.
// With settings present, temperature 0, maxTokens 0 and topP 0.9 give the default temperature,
// 4096 and 0.9. The frequency penalty is copied even when it is zero.
ProjectSettings mapSettings(const llmpb::Project &record)
{
    const ProjectSettingsValues values = projectSettingsOf(record);
    ProjectSettings settings;
    if (!record.has_settings())
        return settings;
    // A field the node agent left at zero takes the default, maxTokens its own.
    if (values.temperature != 0.0)
        settings.temperature = values.temperature;
    settings.maxTokens = values.maxTokens != 0 ? values.maxTokens : kMaxTokensWhenZero;
    if (values.topP != 0.0)
        settings.topP = values.topP;
    settings.frequencyPenalty = values.frequencyPenalty;
    if (values.candidateMemoryTtlDays != 0)
        settings.candidateMemoryTtlDays = values.candidateMemoryTtlDays;
    return settings;
}

// Zero maxSteps keeps the AgentConfig default; the remaining fields are taken as they come, empty
// or false included. A record without an agent config gives the defaults throughout.
AgentConfig mapAgentConfig(const llmpb::Project &record)
{
    AgentConfig config;
    if (!record.has_agent_config())
        return config;
    const AgentConfigValues values = agentConfigOf(record);
    if (values.maxSteps != 0)
        config.maxSteps = values.maxSteps;
    config.planningProviderId = fromWire(record.agent_config().planning_provider_id());
    config.requireStepApproval = values.requireStepApproval;
    config.summaryStyle = values.summaryStyle;
    config.codingEnabled = values.codingEnabled;
    return config;
}

// A mode other than loopback Ollama leaves config.mode at its default, while the provider id is
// copied whatever the mode.
ApprovalReviewerConfig mapApprovalReviewer(const llmpb::Project &record)
{
    const llmpb::ApprovalReviewerConfig reviewer = approvalReviewerOf(record);
    ApprovalReviewerConfig config;
    if (readEnum(reviewer.mode()) == llmpb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA)
        config.mode = ApprovalReviewerMode::loopbackOllama;
    config.providerId = fromWire(reviewer.provider_id());
    return config;
}

// Unspecified and unrecognised states become unknown, which codingSettingAvailable() does not
// accept.
WorkspaceGitState gitStateOf(llmpb::WorkspaceGitState state)
{
    switch (readEnum(state)) {
    case llmpb::WORKSPACE_GIT_STATE_DISABLED:
        return WorkspaceGitState::disabled;
    case llmpb::WORKSPACE_GIT_STATE_READY:
        return WorkspaceGitState::ready;
    case llmpb::WORKSPACE_GIT_STATE_DIRTY:
        return WorkspaceGitState::dirty;
    case llmpb::WORKSPACE_GIT_STATE_ERROR:
        return WorkspaceGitState::error;
    default:
        return WorkspaceGitState::unknown;
    }
}

WorkspaceOwnership ownershipOf(llmpb::WorkspaceOwnership ownership)
{
    switch (readEnum(ownership)) {
    case llmpb::WORKSPACE_OWNERSHIP_MANAGED:
        return WorkspaceOwnership::managed;
    case llmpb::WORKSPACE_OWNERSHIP_USER_SELECTED:
        return WorkspaceOwnership::userSelected;
    default:
        return WorkspaceOwnership::unknown;
    }
}

// A record without a workspace gives a default WorkspaceInfo, so callers need no separate presence
// test.
WorkspaceInfo mapWorkspace(const llmpb::Project &record)
{
    WorkspaceInfo workspace;
    if (!record.has_workspace())
        return workspace;
    const llmpb::WorkspaceInfo &info = record.workspace();
    workspace.path = fromWire(info.path());
    workspace.gitEnabled = info.git_enabled();
    workspace.gitState = gitStateOf(info.git_state());
    workspace.branch = fromWire(info.branch());
    workspace.head = fromWire(info.head());
    workspace.changedFileCount = info.changed_file_count();
    workspace.ownership = ownershipOf(info.ownership());
    workspace.failureCode = workspaceFailureCode(info);
    return workspace;
}

QStringList textsOf(const google::protobuf::RepeatedPtrField<std::string> &values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const std::string &value : values)
        texts.append(fromWire(value));
    return texts;
}

// Returns -1 when the id is absent; callers must test for that before indexing. With duplicate ids
// the first one wins.
qsizetype indexOfProject(const QList<ChatProject> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// Starts with no project. The selection comes later, from the project list's reconciliation or
// from a setProject() call.
QCoro::Task<std::optional<ChatProject>> CurrentProjectNotifier::build()
{
    co_return std::nullopt;
}

void CurrentProjectNotifier::setProject(std::optional<ChatProject> project)
{
    setState(AsyncValue<std::optional<ChatProject>>::data(std::move(project)));
}

void CurrentProjectNotifier::clear()
{
    setProject(std::nullopt);
}

// Loading, failed and nothing selected all come back as nullopt, so a caller cannot tell them
// apart here. The result is a copy and does not follow later changes.
std::optional<ChatProject> currentProjectOf(ProviderContainer &container)
{
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    if (current.isLoading() || current.hasError() || !current.valueOrNull())
        return std::nullopt;
    return *current.valueOrNull();
}

// Uncommitted changes do not block the setting: ready and dirty both pass, while disabled, error
// and unknown do not. A path made of spaces counts as no path.
bool codingSettingAvailable(const ChatProject &project, bool codingFeatureEnabled)
{
    const WorkspaceInfo &workspace = project.workspace;
    return codingFeatureEnabled && project.agentMode == AgentMode::agent && !workspace.path.trimmed().isEmpty()
           && workspace.gitEnabled
           && (workspace.gitState == WorkspaceGitState::ready || workspace.gitState == WorkspaceGitState::dirty);
}

// Maps one record without any list lookup. The thread is not part of the record, so the caller
// supplies its id; message count, token total and last message time come from the project record
// until the caller replaces them with the thread's.
ChatProject ProjectListNotifier::mapProtoProject(const llmpb::Project &record, const QString &threadId)
{
    // Taken once, so a record lacking both times gets identical createdAt and updatedAt values.
    const QDateTime now = QDateTime::currentDateTime();
    ChatProject project;
    project.id = fromWire(record.project_id());
    project.kind = readEnum(record.kind()) == llmpb::PROJECT_KIND_VOICE_INTERACTION ? ProjectKind::voiceInteraction
                                                                                    : ProjectKind::standard;
    project.threadId = threadId;
    const QString title = fromWire(record.title());
    project.title = title.isEmpty() ? kDefaultProjectTitle : title;
    // A title that equals the default text counts as default too, even when the record carries it
    // explicitly.
    project.isDefaultTitle = title.isEmpty() || title == kDefaultProjectTitle;
    project.providerId = fromWire(record.provider_id());
    project.systemPrompt = fromWire(record.system_prompt());
    project.createdAt = record.has_created_at() ? dateTimeFromTimestamp(record.created_at()) : now;
    project.updatedAt = record.has_updated_at() ? dateTimeFromTimestamp(record.updated_at()) : now;
    if (record.has_last_message_at())
        project.lastMessageAt = dateTimeFromTimestamp(record.last_message_at());
    project.messageCount = record.message_count();
    project.totalTokens = record.total_tokens();
    project.isPinned = record.is_pinned();
    project.isArchived = record.is_archived();
    project.workspace = mapWorkspace(record);
    project.settings = mapSettings(record);
    project.agentMode = readEnum(record.agent_mode()) == llmpb::AGENT_MODE_AGENT ? AgentMode::agent : AgentMode::chat;
    project.agentConfig = mapAgentConfig(record);
    project.approvalReviewer = mapApprovalReviewer(record);
    project.selectedToolIds = textsOf(record.selected_tool_ids());
    project.selectedSkillIds = textsOf(record.selected_skill_ids());
    return project;
}

// Returns the first list and leaves the current project to a detached coroutine. Failures of the
// load propagate from here.
QCoro::Task<QList<ChatProject>> ProjectListNotifier::build()
{
    // Taken before the load, so that an edit made while it runs, or before the detached step gets
    // its turn, makes that step leave the current project alone.
    const quint64 mutation = m_mutations;
    auto load = loadProjects();
    QList<ChatProject> list = co_await load;
    // The current project follows once this list is published.
    fireAndForget(reconcileOnNextPass(list, mutation));
    co_return list;
}

// Waits one event loop pass so that build() can return its list first. It passes no refresh
// sequence and no authority test, so an unmount or a local edit stops the reconciliation, but a
// newer refresh does not.
QCoro::Task<> ProjectListNotifier::reconcileOnNextPass(QList<ChatProject> list, quint64 mutation)
{
    auto self = retain();
    co_await NextEventLoopPass();
    if (!mounted())
        co_return;
    auto reconcile = reconcileCurrentProject(std::move(list), mutation, std::nullopt, {});
    co_await reconcile;
}

// Logs the failure and rethrows it, so callers still see the original exception.
QCoro::Task<QList<ChatProject>> ProjectListNotifier::loadProjects()
{
    try {
        auto collect = collectProjects();
        co_return co_await collect;
    } catch (const std::exception &error) {
        projectProviderLogger().e(QStringLiteral("加载 Project 列表失败: ") + QString::fromUtf8(error.what()), error);
        throw;
    }
}

// Works in two phases: it first gathers the pages, then asks for the user threads of each distinct
// project, one request after another. An error in either phase abandons the whole result, so a
// partial list is not returned.
QCoro::Task<QList<ChatProject>> ProjectListNotifier::collectProjects()
{
    auto self = retain();
    ProjectGateway *projects = ref().read(projectGatewayProvider);
    ThreadGateway *threads = ref().read(threadGatewayProvider);

    QList<llmpb::Project> records;
    // Page tokens already followed. If the replies gave A, B and then A again, the loop would go
    // round forever; the second A throws instead.
    QSet<QString> seenTokens;
    QString token;
    while (true) {
        auto call = projects->listProjects(token);
        const llmpb::ListProjectsResponse reply = co_await call;
        if (!reply.success()) {
            if (reply.has_error())
                throw commonPublicFailureFromError(&reply.error());
            throw StateError(QStringLiteral("listProjects returned an unsuccessful response"));
        }
        records.append(QList<llmpb::Project>(reply.projects().begin(), reply.projects().end()));
        token = fromWire(reply.next_page_token()).trimmed();
        if (token.isEmpty())
            break;
        if (seenTokens.contains(token))
            throw StateError(QStringLiteral("listProjects returned a repeated page token"));
        seenTokens.insert(token);
    }

    if (!mounted())
        co_return QList<ChatProject>{}; // nobody takes the result any more
    // Read before the thread requests begin, so one snapshot of the current project guides the
    // whole loop and the container is not needed after later suspensions.
    const std::optional<ChatProject> current = currentProjectOf(ref().container());
    // Encoded bytes of the first record seen for an id. A project that appears on two pages with
    // equal bytes is listed once; differing bytes throw, as nothing tells which snapshot is right.
    // Deterministic encoding makes the byte comparison meaningful.
    QHash<QString, QByteArray> firstById;
    QList<ChatProject> result;
    for (const llmpb::Project &record : std::as_const(records)) {
        const QString id = fromWire(record.project_id());
        const QByteArray bytes = encodeDeterministic(record);
        if (const auto seen = firstById.constFind(id); seen != firstById.constEnd()) {
            if (*seen != bytes)
                throw StateError(QStringLiteral("listProjects returned conflicting snapshots for one project"));
            continue;
        }
        firstById.insert(id, bytes);
        auto listing = threads->listUserThreads(id);
        const QList<llmpb::Thread> userThreads = co_await listing;
        if (userThreads.isEmpty()) {
            result.append(mapProtoProject(record));
            continue;
        }
        // The first listed thread is the default choice. For the current project, the thread
        // already open is kept if it is still listed, so a reload does not move the user to
        // another thread. The pointer refers into userThreads and is used within this iteration.
        const llmpb::Thread *chosen = &userThreads.first();
        if (current && current->id == id) {
            for (const llmpb::Thread &thread : userThreads) {
                if (fromWire(thread.thread_id()) == current->threadId) {
                    chosen = &thread;
                    break;
                }
            }
        }
        ChatProject entry = mapProtoProject(record, fromWire(chosen->thread_id()));
        // The chosen thread's counts replace the project's. Its last message time does so just
        // when present; otherwise the project's own time stays.
        entry.messageCount = chosen->message_count();
        entry.totalTokens = chosen->total_tokens();
        if (chosen->has_last_message_at())
            entry.lastMessageAt = dateTimeFromTimestamp(chosen->last_message_at());
        result.append(std::move(entry));
    }
    co_return result;
}

// A refresh with no outside condition: the test it passes is always true, so just the counters and
// an unmount can discard the result.
QCoro::Task<> ProjectListNotifier::refresh()
{
    auto run = refreshForAuthority([] { return true; });
    co_await run;
}

// The caller's test is asked again at each stage, because authority may lapse while a request is
// pending. A discarded refresh returns normally, without an error; a failed load throws and leaves
// the published list as it was.
QCoro::Task<> ProjectListNotifier::refreshForAuthority(ProjectAuthorityTest isCurrent)
{
    auto self = retain();
    // Marks this refresh as the newest. If refresh 1 is still waiting when refresh 2 starts, the
    // counter reads 2 and refresh 1 drops its list, whichever reply comes first.
    const quint64 sequence = ++m_refreshes;
    const quint64 mutation = m_mutations;
    auto load = loadProjects();
    QList<ChatProject> list = co_await load;
    if (!mounted() || !isCurrent() || m_refreshes != sequence || m_mutations != mutation)
        co_return;
    publish(list);
    // Publishing may run listeners that change the authority, so it is tested once more before the
    // current project is touched.
    if (!isCurrent())
        co_return;
    auto reconcile = reconcileCurrentProject(std::move(list), mutation, sequence, isCurrent);
    co_await reconcile;
}

// Keeps the current project if the list still has it, replacing it with the list's newer entry.
// With current b, the list [a, b] sets the new b, [a, c] sets a, and an empty list clears it. An
// empty isCurrent means no authority test, and no sequence means refreshes are not compared.
QCoro::Task<> ProjectListNotifier::reconcileCurrentProject(QList<ChatProject> list, quint64 mutation,
                                                           std::optional<quint64> sequence,
                                                           ProjectAuthorityTest isCurrent)
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    SettledValue<std::optional<ChatProject>> settled(container, currentProjectProvider);
    // The current project may still be loading, and setting it before it settles could be undone
    // by its own build(). The conditions are checked after this wait because they can change
    // during it.
    co_await std::move(settled);
    if (!mounted())
        co_return;
    if (isCurrent && !isCurrent())
        co_return;
    if (m_mutations != mutation || (sequence && m_refreshes != *sequence))
        co_return;
    const std::optional<ChatProject> current = currentProjectOf(container);
    CurrentProjectNotifier &currentNotifier = container.notifier(currentProjectProvider);
    if (!list.isEmpty()) {
        const qsizetype index = current ? indexOfProject(list, current->id) : -1;
        currentNotifier.setProject(index >= 0 ? list.at(index) : list.first());
    } else if (current) {
        currentNotifier.clear();
    }
}

// Null before the first list has arrived and after an unmount. The pointer refers into the
// notifier's state, so copy the list before changing it, and call this again after a publish or a
// suspension.
const QList<ChatProject> *ProjectListNotifier::loaded() const
{
    return mounted() ? state().valueOrNull() : nullptr;
}

void ProjectListNotifier::publish(QList<ChatProject> list)
{
    setState(AsyncValue<QList<ChatProject>>::data(std::move(list)));
}

QCoro::Task<ChatProject> ProjectListNotifier::createProject(QString providerId, QString workspacePath, QString name)
{
    Q_UNUSED(providerId);
    Q_UNUSED(workspacePath);
    Q_UNUSED(name);
    throw StateError(kNodeAgentUnavailableText);
    co_return ChatProject{};
}

// Replaces the entry in place, or puts a new project at the front. Does nothing while no list is
// loaded. The argument is read again after publish() has replaced the state, so it must not be a
// reference into the loaded list.
void ProjectListNotifier::upsertProject(const ChatProject &project)
{
    const QList<ChatProject> *list = loaded();
    if (!list)
        return;
    // Makes loads that are already running discard their result, which may predate this change.
    ++m_mutations;
    QList<ChatProject> next = *list;
    bool replaced = false;
    for (ChatProject &entry : next) {
        if (entry.id == project.id) {
            entry = project;
            replaced = true;
        }
    }
    if (!replaced)
        next.prepend(project);
    publish(std::move(next));
    ProviderContainer &container = ref().container();
    const std::optional<ChatProject> current = currentProjectOf(container);
    // The current project is a separate copy, so it has to be updated along with the list entry.
    if (current && current->id == project.id)
        container.notifier(currentProjectProvider).setProject(project);
}

// Changes the list entry alone; the current project keeps its old count. An unknown id leaves the
// entries as they were.
void ProjectListNotifier::updateMessageCount(const QString &projectId, int count)
{
    const QList<ChatProject> *list = loaded();
    if (!list)
        return;
    ++m_mutations;
    QList<ChatProject> next = *list;
    const qsizetype index = indexOfProject(next, projectId);
    if (index >= 0)
        next[index] = next.at(index).copyWith({.messageCount = count, .updatedAt = QDateTime::currentDateTime()});
    publish(std::move(next));
}

// Sends the new title and then updates the entry from the reply. The list is looked up again after
// the request, since it may have been replaced or the notifier unmounted meanwhile; the index
// belongs to that later list.
QCoro::Task<> ProjectListNotifier::updateProjectTitle(QString projectId, QString title)
{
    auto self = retain();
    if (!loaded())
        co_return;
    // Raised before the request, so a refresh already under way is discarded. upsertProject()
    // raises it again, which covers a refresh started while the request was pending.
    ++m_mutations;
    ProjectGateway *gateway = ref().read(projectGatewayProvider);
    ProjectUpdate update;
    update.title = title;
    auto call = gateway->updateProject(projectId, update);
    const llmpb::UpdateProjectResponse reply = co_await call;
    const QList<ChatProject> *list = loaded();
    if (!list)
        co_return;
    const qsizetype index = indexOfProject(*list, projectId);
    if (reply.success() && reply.has_project()) {
        // The record knows nothing of the thread the list chose: keep it.
        ChatProject renamed = mapProtoProject(reply.project(), index >= 0 ? list->at(index).threadId : QString());
        if (index >= 0) {
            const ChatProject &old = list->at(index);
            // These figures belong to the thread chosen by collectProjects(), whereas the reply
            // holds the project's own.
            renamed.messageCount = old.messageCount;
            renamed.totalTokens = old.totalTokens;
            renamed.lastMessageAt = old.lastMessageAt;
        }
        // Overrides the flag from mapProtoProject(), so a title set here counts as chosen even if
        // it equals the default text.
        upsertProject(renamed.copyWith({.isDefaultTitle = false}));
    } else if (index >= 0) {
        upsertProject(list->at(index).copyWith(
            {.isDefaultTitle = false, .title = title, .updatedAt = QDateTime::currentDateTime()}));
    }
}

// Throws when no list is loaded, before a request is sent. The list changes just when the report
// says the purge is completed; with another status the project stays listed and the caller gets
// the report to act on.
QCoro::Task<llmpb::ProjectPurgeReport> ProjectListNotifier::deleteProject(
    QString projectId, QString requestId, llmpb::ProjectWorkspaceDisposition disposition)
{
    auto self = retain();
    if (!loaded())
        throw StateError(QStringLiteral("Project list is unavailable"));
    ProjectGateway *gateway = ref().read(projectGatewayProvider);
    auto call = gateway->deleteProject(projectId, requestId, disposition);
    llmpb::ProjectPurgeReport report = co_await call;
    const QList<ChatProject> *list = loaded();
    // The report is still returned if the notifier was unmounted during the request; there is then
    // no list to update.
    if (readEnum(report.status()) != llmpb::PROJECT_PURGE_STATUS_COMPLETED || !list)
        co_return report;
    ++m_mutations;
    QList<ChatProject> next = *list;
    next.removeIf([&](const ChatProject &entry) { return entry.id == projectId; });
    publish(next);
    ProviderContainer &container = ref().container();
    const std::optional<ChatProject> current = currentProjectOf(container);
    // Deleting the current project moves the selection to the first remaining entry. With [a, b]
    // and b current, deleting b selects a; deleting a as well clears the selection.
    if (current && current->id == projectId) {
        CurrentProjectNotifier &currentNotifier = container.notifier(currentProjectProvider);
        if (next.isEmpty())
            currentNotifier.clear();
        else
            currentNotifier.setProject(next.first());
    }
    co_return report;
}

// The watch is set up before the first suspension, so the dependency exists even when this call
// returns nullopt. A failed current project is rethrown to the caller.
QCoro::Task<std::optional<ChatProject>> watchCurrentProject(Ref &ref)
{
    const AsyncValue<std::optional<ChatProject>> current = ref.watch(currentProjectProvider);
    if (current.isLoading()) {
        SettledValue<std::optional<ChatProject>> settled(ref.container(), currentProjectProvider);
        co_await std::move(settled);
        // The snapshot above dates from before the wait and holds no settled value, so a call made
        // while loading yields nullopt.
        co_return std::nullopt;
    }
    if (current.hasError())
        std::rethrow_exception(current.error());
    const std::optional<ChatProject> project = current.value();
    co_return project;
}

// The gateway providers hand out pointers to long-lived service instances, so users must not
// delete them. The explicit return type converts the concrete service to the interface; several
// gateways are thus the same LLMGrpcService object seen through different interfaces.
const Provider<ProjectGateway *> projectGatewayProvider{
    [](Ref &) -> ProjectGateway * { return &LLMGrpcService::instance(); }};
const Provider<ThreadGateway *> threadGatewayProvider{
    [](Ref &) -> ThreadGateway * { return &LLMGrpcService::instance(); }};
const Provider<LLMRunService *> llmRunServiceProvider{
    [](Ref &) -> LLMRunService * { return &LLMGrpcService::instance(); }};
const Provider<PermissionProfileGateway *> permissionProfileGatewayProvider{
    [](Ref &) -> PermissionProfileGateway * { return &LLMGrpcService::instance(); }};
const Provider<ProjectInboxGateway *> projectInboxGatewayProvider{
    [](Ref &) -> ProjectInboxGateway * { return &LLMGrpcService::instance(); }};
const Provider<ApprovalReviewerCompatibilityGateway *> approvalReviewerCompatibilityGatewayProvider{
    [](Ref &) -> ApprovalReviewerCompatibilityGateway * { return &LLMGrpcService::instance(); }};
// Unlike its neighbours, this one points to an object that the service gives access to, not to the
// service itself.
const Provider<ThreadCollaborationGateway *> threadCollaborationGatewayProvider{
    [](Ref &) { return &LLMGrpcService::instance().threadCollaboration(); }};
const Provider<ConnectorGateway *> connectorGatewayProvider{
    [](Ref &) -> ConnectorGateway * { return &ConnectorGrpcService::instance(); }};
const Provider<RemoteControlGrpcService *> remoteControlGatewayProvider{
    [](Ref &) { return &RemoteControlGrpcService::instance(); }};
const AsyncNotifierProvider<CurrentProjectNotifier> currentProjectProvider;
const AsyncNotifierProvider<ProjectListNotifier> projectListProvider;
