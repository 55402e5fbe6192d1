/*
 * Declares the abstract calls through which projects, threads, permission profiles and the project
 * inbox are read and changed. The calls return QCoro tasks, so callers get a result or an
 * exception by awaiting them. Changes to an existing thread carry the version or history revision
 * the caller expects, and several calls also carry a request id chosen by the caller. Arguments
 * are taken by value because an implementing coroutine keeps its own copies across suspension; a
 * reference could dangle once the caller's argument is gone.
 */
#pragma once

#include "features/llm/data/services/llm_service_clients.h"
#include "protocol/llm/llm_messages.h"
#include "protocol/llm/project_requests.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// What the assistant's providers ask of the node agent, one interface per
// concern. LLMGrpcService implements them all; tests override the gateway
// providers with fakes.

// What the thread's permission menu chose; valid with exactly one member.
struct ThreadPermissionProfileChoice
{
    // The UNSPECIFIED value counts as not set when LLMGrpcService checks the choice.
    std::optional<llmpb::AgentBuiltInPermissionProfile> builtIn;
    // A blank id counts as not set, and a usable one is trimmed before it is sent. With builtIn
    // unset and this holding " dev ", the id "dev" is sent.
    std::optional<QString> configuredProfileId;
};

class ProjectGateway
{
public:
    virtual ~ProjectGateway();
    // LLMGrpcService fetches one page per call and does not follow tokens here, so the caller
    // continues with the token from the response.
    virtual QCoro::Task<llmpb::ListProjectsResponse> listProjects(QString pageToken) = 0;
    virtual QCoro::Task<llmpb::GetProjectResponse> getProject(QString projectId) = 0;
    virtual QCoro::Task<llmpb::UpdateProjectResponse> updateProject(QString projectId, ProjectUpdate update) = 0;
    virtual QCoro::Task<llmpb::ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                                 llmpb::ProjectWorkspaceDisposition disposition) = 0;
};

// Whether a local model can give the strict approval reviewer answer.
class ApprovalReviewerCompatibilityGateway
{
public:
    virtual ~ApprovalReviewerCompatibilityGateway();
    // The id is trimmed before it is sent.
    virtual QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(QString providerId) = 0;
};

// Reads threads and changes them. Many parameters share the type QString or qint64 and differ in
// order between methods, so two swapped arguments still compile; check the order at each call
// site.
class ThreadGateway
{
public:
    virtual ~ThreadGateway();
    // Active threads of kind user without a parent.
    virtual QCoro::Task<QList<llmpb::Thread>> listUserThreads(QString projectId) = 0;
    // LLMGrpcService gets the tree with a single request, without the page walk or the lifecycle
    // filter that listProjectThreads uses.
    virtual QCoro::Task<QList<llmpb::Thread>> listThreadTree(QString projectId) = 0;
    virtual QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(QString threadId) = 0;
    virtual QCoro::Task<llmpb::Thread> createUserThread(QString projectId, QString requestId, QString title) = 0;
    virtual QCoro::Task<llmpb::Thread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                                  QString title) = 0;
    // In LLMGrpcService the title and the thread id must not be blank and the version must be
    // above zero. The same checks on id and version apply to the permission profile, tool approval
    // and memory mode setters.
    virtual QCoro::Task<llmpb::Thread> renameThread(qint64 expectedVersion, QString threadId, QString title) = 0;
    virtual QCoro::Task<llmpb::Thread> mutateThreadLifecycle(llmpb::ThreadLifecycleAction action,
                                                             qint64 expectedVersion, QString requestId,
                                                             QString threadId) = 0;
    virtual QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(qint64 expectedVersion, QString requestId,
                                                                              QString threadId) = 0;
    // Every thread of the project, or those of one lifecycle state.
    virtual QCoro::Task<QList<llmpb::Thread>> listProjectThreads(QString projectId,
                                                                 llmpb::ThreadLifecycleFilter filter) = 0;
    virtual QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(qint64 expectedVersion, QString requestId,
                                                              llmpb::ThreadPurgeScope scope, QString threadId) = 0;
    // Exactly one of a built-in profile and a configured profile id.
    virtual QCoro::Task<llmpb::Thread> setThreadPermissionProfile(qint64 expectedVersion,
                                                                  ThreadPermissionProfileChoice profile,
                                                                  QString threadId) = 0;
    // LLMGrpcService does not accept the UNSPECIFIED policy: this call sets a value and cannot be
    // used to reset one.
    virtual QCoro::Task<llmpb::Thread> setThreadToolApprovalPolicy(qint64 expectedVersion,
                                                                   llmpb::ThreadToolApprovalPolicy policy,
                                                                   QString threadId) = 0;
    // As with the approval policy, the UNSPECIFIED mode is not accepted.
    virtual QCoro::Task<llmpb::Thread> setThreadMemoryMode(qint64 expectedVersion, llmpb::ThreadMemoryMode mode,
                                                           QString threadId) = 0;
    // Checkpoints: the first page only.
    virtual QCoro::Task<QList<llmpb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) = 0;
    virtual QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                              QString threadId) = 0;
    // Takes two separate counters, the history revision first and the thread version second. Both
    // are qint64, so the compiler does not notice when they are swapped.
    virtual QCoro::Task<> restoreThreadCheckpoint(QString checkpointId, qint64 expectedHistoryRevision,
                                                  qint64 expectedThreadVersion, QString requestId,
                                                  QString threadId) = 0;
    // Needs the id of the failed checkpoint as well as the thread's, together with the expected
    // thread version.
    virtual QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(qint64 expectedThreadVersion,
                                                                       QString failedCheckpointId, QString requestId,
                                                                       QString threadId) = 0;
    // An empty request id makes a fresh one.
    virtual QCoro::Task<llmpb::ThreadCheckpoint> compactThread(qint64 expectedThreadVersion, QString threadId,
                                                               QString requestId) = 0;
};

class PermissionProfileGateway
{
public:
    virtual ~PermissionProfileGateway();
    virtual QCoro::Task<QList<llmpb::AgentConfiguredPermissionProfile>> listConfiguredPermissionProfiles() = 0;
};

class ProjectInboxGateway
{
public:
    virtual ~ProjectInboxGateway();
    // Returns one page; a caller that wants more passes the next token itself. LLMGrpcService
    // hands the kinds and the unread flag to the request, so filtering is not done on the returned
    // items.
    virtual QCoro::Task<ProjectInboxPage> listProjectInbox(QList<llmpb::ProjectInboxItemKind> kinds, QString pageToken,
                                                           QString projectId, bool unreadOnly) = 0;
    virtual QCoro::Task<int> markProjectInboxItemsRead(QStringList itemIds, QString projectId) = 0;
};
