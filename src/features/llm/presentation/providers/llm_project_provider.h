#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/data/services/node_agent_gateways.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// The assistant's gateways to the node agent. Every one hands out the
// process-wide service; tests override them.
extern const Provider<ProjectGateway *> projectGatewayProvider;
extern const Provider<ThreadGateway *> threadGatewayProvider;
extern const Provider<LLMRunService *> llmRunServiceProvider;
extern const Provider<PermissionProfileGateway *> permissionProfileGatewayProvider;
extern const Provider<ProjectInboxGateway *> projectInboxGatewayProvider;
extern const Provider<ApprovalReviewerCompatibilityGateway *> approvalReviewerCompatibilityGatewayProvider;
extern const Provider<ThreadCollaborationGateway *> threadCollaborationGatewayProvider;
extern const Provider<ConnectorGateway *> connectorGatewayProvider;
extern const Provider<RemoteControlGrpcService *> remoteControlGatewayProvider;

// Answers whether the identity and space a refresh was asked for are still current.
using ProjectAuthorityTest = std::function<bool()>;

// The project the chat shows, or none.
class CurrentProjectNotifier final : public AsyncNotifier<std::optional<ChatProject>>
{
public:
    QCoro::Task<std::optional<ChatProject>> build() override;
    void setProject(std::optional<ChatProject> project);
    void clear();
};

extern const AsyncNotifierProvider<CurrentProjectNotifier> currentProjectProvider;

// The user's projects, each with its current user thread. Overlapping work is
// ordered by two counters: a refresh publishes only when no local change and
// no newer refresh happened while it loaded.
class ProjectListNotifier final : public AsyncNotifier<QList<ChatProject>>
{
public:
    QCoro::Task<QList<ChatProject>> build() override;

    QCoro::Task<> refresh();
    // Load failures reach the caller; the published list stays.
    QCoro::Task<> refreshForAuthority(ProjectAuthorityTest isCurrent);

    // A new project answered by the given provider. The node agent of this
    // edition offers no project creation: it always fails.
    // A project on the provider for the chosen folder, named after it.
    QCoro::Task<ChatProject> createProject(QString providerId, QString workspacePath = {}, QString name = {});
    void upsertProject(const ChatProject &project);
    void updateMessageCount(const QString &projectId, int count);
    QCoro::Task<> updateProjectTitle(QString projectId, QString title);
    QCoro::Task<llmpb::ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                         llmpb::ProjectWorkspaceDisposition disposition);

    static ChatProject mapProtoProject(const llmpb::Project &record, const QString &threadId = {});

private:
    QCoro::Task<QList<ChatProject>> loadProjects();
    QCoro::Task<QList<ChatProject>> collectProjects();
    QCoro::Task<> reconcileCurrentProject(QList<ChatProject> list, quint64 mutation, std::optional<quint64> sequence,
                                          ProjectAuthorityTest isCurrent);
    QCoro::Task<> reconcileOnNextPass(QList<ChatProject> list, quint64 mutation);
    const QList<ChatProject> *loaded() const;
    void publish(QList<ChatProject> list);

    quint64 m_mutations = 0;
    quint64 m_refreshes = 0;
};

extern const AsyncNotifierProvider<ProjectListNotifier> projectListProvider;

// The current project's value, none while it loads or failed.
std::optional<ChatProject> currentProjectOf(ProviderContainer &container);

// The current project for a future provider's build, watched: none without
// one, and none while it loads (the rebuild its watch causes replaces this
// build). A failed load reaches the caller.
QCoro::Task<std::optional<ChatProject>> watchCurrentProject(Ref &ref);

// Whether the chat settings offer the coding switch for the project.
bool codingSettingAvailable(const ChatProject &project, bool codingFeatureEnabled);
