/*
 * Turns project, thread, checkpoint, inbox and message operations into requests on the bound
 * service clients. An operation makes sure the service is initialized, takes its client through an
 * accessor that throws when the client is missing, builds the request and awaits the reply. Lists
 * that span pages are gathered with followPageTokens, while the thread setters share updateThread
 * for their checks. Some operations send failures through throwLogged, which logs transport errors
 * and converts them; the others let the client's exception through as it is.
 */
#include "features/llm/data/services/llm_grpc_service.h"

#include "base/errors.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "protocol/llm/permission_rules.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QSet>

// Projects, threads, checkpoints, the inbox and messages. The run and goal
// operations live in llm_run_service.cpp, llm_run_queries.cpp and
// llm_goal_service.cpp.

LLMGrpcService &LLMGrpcService::instance()
{
    // Constructed on the first call; the language makes this initialization happen once even when
    // threads race for it.
    static LLMGrpcService service;
    return service;
}

// Used by instance(). It binds no clients here, in contrast to the constructor below, and gives
// the same system timers to m_timers and m_runStarts.
LLMGrpcService::LLMGrpcService()
    : BaseGrpcService(QStringLiteral("LLMGrpcService"))
    , m_timers(systemTimers())
    , m_runStarts(systemTimers())
{
}

// Takes ready clients and marks the service initialized, so ensureInitialized returns at once and
// the connector is never asked for a channel. A client left null is not noticed here: it shows up
// as a StateError when an operation first needs it.
LLMGrpcService::LLMGrpcService(LlmServiceClients clients, TimerFactory &timers)
    : BaseGrpcService(QStringLiteral("LLMGrpcService"))
    , m_initialized(true)
    , m_clients(std::move(clients))
    , m_timers(timers)
    , m_runStarts(timers)
{
}

LLMGrpcService::~LLMGrpcService() = default;

// The interfaces only declare their destructors, so each needs exactly one definition in the
// program; these are they.
ProjectGateway::~ProjectGateway() = default;
ThreadGateway::~ThreadGateway() = default;
ApprovalReviewerCompatibilityGateway::~ApprovalReviewerCompatibilityGateway() = default;
PermissionProfileGateway::~PermissionProfileGateway() = default;
ProjectInboxGateway::~ProjectInboxGateway() = default;
LLMRunService::~LLMRunService() = default;

const TaggedLogger &LLMGrpcService::logger()
{
    static const TaggedLogger log(QStringLiteral("LLMGrpc"));
    return log;
}

// Returns at once when clients were injected. Otherwise it ends in an exception, either from
// channel() or from the StateError below, and m_initialized stays as it was, so the next operation
// comes through here again.
QCoro::Task<> LLMGrpcService::initialize()
{
    if (m_initialized)
        co_return;
    // Taking the channel throws in this edition; no client gets bound.
    NodeAgentConnector::instance().channel();
    throw StateError(kNodeAgentUnavailableText);
}

// Awaited at the start of the operations before they touch a client. As this is a coroutine, a
// failed initialization surfaces at the caller's co_await and the rest of the operation does not
// run.
QCoro::Task<> LLMGrpcService::ensureInitialized()
{
    if (m_initialized)
        co_return;
    auto step = initialize();
    co_await step;
}

namespace {

// Turns a missing client into a StateError instead of a null dereference. The returned reference
// does not own the client, so it is valid only while m_clients still holds it.
template <typename Client>
Client &bound(const std::shared_ptr<Client> &client)
{
    if (!client)
        throw StateError(QStringLiteral("LLM service client is not bound"));
    return *client;
}

} // namespace

// The accessors throw StateError, not GrpcTransportError. When one throws inside an operation's
// try block, throwLogged therefore passes the error on without logging or converting it.
LlmProjectClient &LLMGrpcService::projectClient() const
{
    return bound(m_clients.project);
}
LlmRunClient &LLMGrpcService::runClient() const
{
    return bound(m_clients.run);
}
LlmThreadClient &LLMGrpcService::threadClient() const
{
    return bound(m_clients.thread);
}
LlmGoalClient &LLMGrpcService::goalClient() const
{
    return bound(m_clients.goal);
}
LlmProjectInboxClient &LLMGrpcService::projectInboxClient() const
{
    return bound(m_clients.projectInbox);
}
LlmPermissionProfileClient &LLMGrpcService::permissionProfileClient() const
{
    return bound(m_clients.permissionProfile);
}

// Fetches pages one after another, starting with an empty token, until a page returns an empty or
// already used token. The second test keeps a repeating server from causing an endless loop: if
// the replies are "a", "b", "a", the walk stops after three fetches. Items are not seen here; the
// callback collects them. The callback is taken by value so that it, and whatever a coroutine
// lambda captured, lives in this frame while a fetch is suspended.
QCoro::Task<> followPageTokens(PageTokenFetch page)
{
    QSet<QString> tokens{QString()};
    QString token;
    while (true) {
        auto fetch = page(token);
        const QString next = co_await fetch;
        if (next.isEmpty() || tokens.contains(next))
            co_return;
        tokens.insert(next);
        // Changed only after the fetch has finished, because callbacks receive the token by
        // reference and may still read it while suspended.
        token = next;
    }
}

// Call this only from inside a catch block: the bare throw rethrows the current exception, and
// without one the program terminates. A GrpcTransportError is logged with its status name and
// replaced by the result of handleGrpcError; any other exception passes through unchanged. It
// never returns normally, which is why the calling coroutines have no co_return after it.
void LLMGrpcService::throwLogged(const QString &operation) const
{
    try {
        throw;
    } catch (const GrpcTransportError &error) {
        logger().e(operation + QStringLiteral(" 失败: code=") + GrpcTransportError::statusName(error.statusCode()),
                   error);
        throw handleGrpcError(error);
    }
}

// Created on first use and owned by this service, to which it gets a reference. The check has no
// lock, so first use must not happen on two threads at once.
ThreadCollaborationGateway &LLMGrpcService::threadCollaboration()
{
    if (!m_collaboration)
        m_collaboration = std::make_unique<ThreadCollaborationGateway>(*this);
    return *m_collaboration;
}

QCoro::Task<llmpb::ListProjectsResponse> LLMGrpcService::listProjects(QString pageToken)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = projectClient().listProjects(buildListProjectsRequest(pageToken));
        // The await has to stay inside the try block. A failure of the asynchronous call is thrown
        // at co_await, so handing the task on without awaiting it here would bypass the catch. The
        // other operations with throwLogged depend on this too.
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("listProjects"));
    }
}

QCoro::Task<llmpb::GetProjectResponse> LLMGrpcService::getProject(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::GetProjectRequest request;
    request.set_project_id(toWire(projectId));
    try {
        auto call = projectClient().getProject(std::move(request));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("getProject"));
    }
}

QCoro::Task<llmpb::UpdateProjectResponse> LLMGrpcService::updateProject(QString projectId, ProjectUpdate update)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = projectClient().updateProject(buildUpdateProjectRequest(projectId, update));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("updateProject"));
    }
}

QCoro::Task<llmpb::ProjectPurgeReport> LLMGrpcService::deleteProject(QString projectId, QString requestId,
                                                                     llmpb::ProjectWorkspaceDisposition disposition)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = projectClient().deleteProject(buildDeleteProjectRequest(requestId, projectId, disposition));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("deleteProject"));
    }
}

QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> LLMGrpcService::validateApprovalReviewer(QString providerId)
{
    auto init = ensureInitialized();
    co_await init;
    // Handles transport errors as throwLogged does but with its own log wording. Other exceptions
    // are not caught and leave unchanged.
    try {
        auto call = projectClient().validateApprovalReviewer(buildValidateApprovalReviewerRequest(providerId));
        const llmpb::ApprovalReviewerCompatibilityStatus status = co_await call;
        co_return status;
    } catch (const GrpcTransportError &error) {
        logger().e(QStringLiteral("validateApprovalReviewer failed: code=")
                       + GrpcTransportError::statusName(error.statusCode()),
                   error);
        throw handleGrpcError(error);
    }
}

// Collects all pages into one list with one entry per thread id. A thread that turns up again, for
// example because the list shifted between two fetches, keeps its first position but takes the
// later data: pages [t1, t2] and [newer t2, t3] give [t1, newer t2, t3].
QCoro::Task<QList<llmpb::Thread>> LLMGrpcService::listProjectThreads(QString projectId,
                                                                     llmpb::ThreadLifecycleFilter filter)
{
    auto init = ensureInitialized();
    co_await init;
    QList<llmpb::Thread> threads;
    QHash<std::string, qsizetype> byId;
    // Capturing by reference works because the walk is awaited below, before the list, the index
    // and the parameters go away.
    auto pages = followPageTokens([&](const QString &token) -> QCoro::Task<QString> {
        auto call = threadClient().listThreads(buildListThreadsRequest(projectId, token, filter));
        const ThreadPage page = co_await call;
        for (const llmpb::Thread &thread : page.threads) {
            if (const auto it = byId.constFind(thread.thread_id()); it != byId.constEnd()) {
                threads[*it] = thread;
                continue;
            }
            // Must come before the append: the current size is the index the new thread is about
            // to get.
            byId.insert(thread.thread_id(), threads.size());
            threads.append(thread);
        }
        co_return page.nextPageToken;
    });
    co_await pages;
    co_return threads;
}

// Loads every active thread of the project first and filters afterwards, so the cost follows the
// number of active threads, not of matches. Both tests are needed, since a thread of kind user can
// still have a parent. Initialization happens inside listProjectThreads.
QCoro::Task<QList<llmpb::Thread>> LLMGrpcService::listUserThreads(QString projectId)
{
    auto all = listProjectThreads(projectId, llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE);
    const QList<llmpb::Thread> threads = co_await all;
    QList<llmpb::Thread> user;
    for (const llmpb::Thread &thread : threads) {
        if (thread.kind() == llmpb::THREAD_KIND_USER && thread.parent_thread_id().empty())
            user.append(thread);
    }
    co_return user;
}

QCoro::Task<QList<llmpb::Thread>> LLMGrpcService::listThreadTree(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().listThreadTree(buildListThreadTreeRequest(projectId));
    co_return co_await call;
}

QCoro::Task<QList<llmpb::Thread>> LLMGrpcService::getThreadAncestry(QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::GetThreadAncestryRequest request;
    request.set_thread_id(toWire(threadId));
    auto call = threadClient().getThreadAncestry(std::move(request));
    co_return co_await call;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::createUserThread(QString projectId, QString requestId, QString title)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().createThread(buildCreateUserThreadRequest(requestId, projectId, title));
    co_return co_await call;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::forkThread(QString requestId, QString sourceThreadId,
                                                      QString throughMessageId, QString title)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().forkThread(buildForkThreadRequest(requestId, sourceThreadId, throughMessageId, title));
    co_return co_await call;
}

// Common path of the rename, permission profile, tool approval and memory mode setters. Callers
// work out whether their own value is valid and pass the result in; the checks on thread id and
// version are added here. The message must outlive the coroutine because only the pointer is kept,
// which the string literals passed in do. Every call makes its own request id, so calling a setter
// again sends a new request, not a repeat of the earlier one.
QCoro::Task<llmpb::Thread> LLMGrpcService::updateThread(qint64 expectedVersion, QString threadId, ThreadChange change,
                                                        bool valid, const char *message)
{
    auto init = ensureInitialized();
    co_await init;
    // Checked before the request is built, so a version of 0 or a blank id never reaches the
    // client. Initialization comes first, so its failure hides a bad argument.
    requireArgument(valid && !isBlank(threadId) && expectedVersion > 0, message);
    auto call = threadClient().updateThread(
        buildUpdateThreadRequest(threadId.trimmed(), freshRequestId(), expectedVersion, change));
    co_return co_await call;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::renameThread(qint64 expectedVersion, QString threadId, QString title)
{
    // Only computed here; updateThread acts on it. The title is sent trimmed, so " Plan " becomes
    // "Plan", and a title of spaces alone is invalid.
    const bool valid = !isBlank(title);
    auto update =
        updateThread(expectedVersion, threadId, ThreadChange(title.trimmed()), valid, "invalid Thread rename");
    co_return co_await update;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::setThreadPermissionProfile(qint64 expectedVersion,
                                                                      ThreadPermissionProfileChoice profile,
                                                                      QString threadId)
{
    // A member that is present but unspecified or blank counts as absent, so it neither satisfies
    // the choice nor conflicts with the other member.
    const bool builtIn = profile.builtIn && *profile.builtIn != llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED;
    const bool configured = profile.configuredProfileId && !isBlank(*profile.configuredProfileId);
    llmpb::AgentPermissionProfileRef ref;
    if (builtIn)
        ref.set_built_in(*profile.builtIn);
    else if (configured)
        ref.set_configured_profile_id(toWire(profile.configuredProfileId->trimmed()));
    // The inequality of the two flags means exactly one is set. With both set, ref holds the
    // built-in profile, and with neither it is empty; in both cases the flags are equal and the
    // update is invalid.
    auto update = updateThread(expectedVersion, threadId, ThreadChange(ref), builtIn != configured,
                               "invalid Thread permission profile mutation");
    co_return co_await update;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::setThreadToolApprovalPolicy(qint64 expectedVersion,
                                                                       llmpb::ThreadToolApprovalPolicy policy,
                                                                       QString threadId)
{
    // The type wrapped in ThreadChange tells updateThread which setting changes, so policy and
    // memory mode can share one path.
    auto update = updateThread(expectedVersion, threadId, ThreadChange(policy),
                               policy != llmpb::THREAD_TOOL_APPROVAL_POLICY_UNSPECIFIED,
                               "invalid Thread tool approval policy mutation");
    co_return co_await update;
}

QCoro::Task<llmpb::Thread> LLMGrpcService::setThreadMemoryMode(qint64 expectedVersion, llmpb::ThreadMemoryMode mode,
                                                               QString threadId)
{
    auto update = updateThread(expectedVersion, threadId, ThreadChange(mode),
                               mode != llmpb::THREAD_MEMORY_MODE_UNSPECIFIED, "invalid Thread memory mode mutation");
    co_return co_await update;
}

// Unlike the setters above, this passes on the caller's request id and leaves thread id and
// version unchecked here.
QCoro::Task<llmpb::Thread> LLMGrpcService::mutateThreadLifecycle(llmpb::ThreadLifecycleAction action,
                                                                 qint64 expectedVersion, QString requestId,
                                                                 QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().mutateThreadLifecycle(
        buildMutateThreadLifecycleRequest(requestId, threadId, expectedVersion, action));
    co_return co_await call;
}

QCoro::Task<llmpb::ThreadCheckpoint> LLMGrpcService::compactThread(qint64 expectedThreadVersion, QString threadId,
                                                                   QString requestId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().compactThread(buildCompactThreadRequest(requestId, threadId, expectedThreadVersion));
    co_return co_await call;
}

QCoro::Task<llmpb::ThreadPurgeResult> LLMGrpcService::purgeThread(qint64 expectedVersion, QString requestId,
                                                                  llmpb::ThreadPurgeScope scope, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = threadClient().purgeThread(buildPurgeThreadRequest(requestId, threadId, expectedVersion, scope));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("purgeThread"));
    }
}

QCoro::Task<llmpb::ClearThreadMessagesResult> LLMGrpcService::clearThreadMessages(qint64 expectedVersion,
                                                                                  QString requestId, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call =
            threadClient().clearThreadMessages(buildClearThreadMessagesRequest(requestId, threadId, expectedVersion));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("clearThreadMessages"));
    }
}

// Follows the page tokens to the end and appends the pages in the order they arrive. There is no
// merging by id as in listProjectThreads.
QCoro::Task<QList<llmpb::ThreadCheckpoint>> LLMGrpcService::listThreadCheckpoints(QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    QList<llmpb::ThreadCheckpoint> checkpoints;
    auto pages = followPageTokens([&](const QString &token) -> QCoro::Task<QString> {
        auto call = threadClient().listThreadCheckpoints(buildListThreadCheckpointsRequest(threadId, token));
        const ThreadCheckpointPage page = co_await call;
        checkpoints.append(page.checkpoints);
        co_return page.nextPageToken;
    });
    co_await pages;
    co_return checkpoints;
}

QCoro::Task<llmpb::ThreadCheckpointRestorePreview> LLMGrpcService::previewThreadCheckpointRestore(QString checkpointId,
                                                                                                  QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = threadClient().previewThreadCheckpointRestore(
        buildPreviewThreadCheckpointRestoreRequest(threadId, checkpointId));
    co_return co_await call;
}

QCoro::Task<> LLMGrpcService::restoreThreadCheckpoint(QString checkpointId, qint64 expectedHistoryRevision,
                                                      qint64 expectedThreadVersion, QString requestId, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    // The builder takes the thread version before the history revision, the reverse of this
    // method's parameters. Both are qint64, so a mix-up would compile.
    auto call = threadClient().restoreThreadCheckpoint(buildRestoreThreadCheckpointRequest(
        requestId, threadId, checkpointId, expectedThreadVersion, expectedHistoryRevision));
    co_await call;
}

QCoro::Task<llmpb::ThreadCheckpoint> LLMGrpcService::retryThreadCheckpoint(qint64 expectedThreadVersion,
                                                                           QString failedCheckpointId,
                                                                           QString requestId, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    // Here too the builder's order differs from the method's: request, thread and checkpoint ids
    // first, the version last.
    auto call = threadClient().retryThreadCheckpoint(
        buildRetryThreadCheckpointRequest(requestId, threadId, failedCheckpointId, expectedThreadVersion));
    co_return co_await call;
}

// Fetches a single page. A missing token is sent as an empty one, the same value followPageTokens
// starts with, so it asks for the first page.
QCoro::Task<llmpb::ListThreadMessagesResponse> LLMGrpcService::listMessages(std::optional<QString> pageToken,
                                                                            QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call =
            threadClient().listMessages(buildListThreadMessagesRequest(threadId, pageToken.value_or(QString())));
        co_return co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("listMessages"));
    }
}

// The rating goes to the request builder unchanged; no range is checked here.
QCoro::Task<> LLMGrpcService::rateMessage(QString messageId, int rating, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = threadClient().rateMessage(buildRateThreadMessageRequest(threadId, messageId, rating));
        co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("rateMessage"));
    }
}

// Returns the profiles of all pages joined in arrival order, so callers need not deal with page
// tokens.
QCoro::Task<QList<llmpb::AgentConfiguredPermissionProfile>> LLMGrpcService::listConfiguredPermissionProfiles()
{
    auto init = ensureInitialized();
    co_await init;
    QList<llmpb::AgentConfiguredPermissionProfile> profiles;
    auto pages = followPageTokens([&](const QString &token) -> QCoro::Task<QString> {
        auto call = permissionProfileClient().listConfiguredPermissionProfiles(
            buildListConfiguredPermissionProfilesRequest(token));
        const ConfiguredPermissionProfilePage page = co_await call;
        profiles.append(page.profiles);
        co_return page.nextPageToken;
    });
    co_await pages;
    co_return profiles;
}

// Fetches one page only and leaves the walk to the caller, who passes the next token back in with
// the same filters.
QCoro::Task<ProjectInboxPage> LLMGrpcService::listProjectInbox(QList<llmpb::ProjectInboxItemKind> kinds,
                                                               QString pageToken, QString projectId, bool unreadOnly)
{
    auto init = ensureInitialized();
    co_await init;
    auto call =
        projectInboxClient().listProjectInbox(buildListProjectInboxRequest(projectId, kinds, unreadOnly, pageToken));
    co_return co_await call;
}

QCoro::Task<int> LLMGrpcService::markProjectInboxItemsRead(QStringList itemIds, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call =
        projectInboxClient().markProjectInboxItemsRead(buildMarkProjectInboxItemsReadRequest(projectId, itemIds));
    co_return co_await call;
}

// Drops leftover seconds: 19800 gives 330 and -12600 gives -210. For negative offsets this rounds
// up, so -90 gives -1, not -2.
int utcOffsetMinutes(int utcOffsetSeconds)
{
    return utcOffsetSeconds / 60; // C++ division truncates toward zero
}
