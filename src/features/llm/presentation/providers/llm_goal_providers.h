#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/catalog/catalog_models.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// What the goal and guidance views ask of the node agent; tests override it.
class GoalGateway
{
public:
    virtual ~GoalGateway();
    virtual QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId) = 0;
    virtual QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId) = 0;
    virtual QCoro::Task<RunGuidanceRuntime> guideRun(QList<llmpb::Attachment> attachments, QString content,
                                                     RunGuidanceRuntimeMode mode, QString runId) = 0;
    // The new goal's id (empty when the reply names none).
    virtual QCoro::Task<QString> createGoal(QString projectId, GoalDefinition goal) = 0;
    // The goal's revision goes as the expected version.
    virtual QCoro::Task<> updateGoal(GoalRuntime goal, GoalDefinition definition,
                                     bool unattendedContinuationEnabled) = 0;
    virtual QCoro::Task<> setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal,
                                        GoalRuntimeStatus status) = 0;
};

// Over the assistant service, whose goal replies are not read in this edition.
class GrpcGoalGateway final : public GoalGateway
{
public:
    static GrpcGoalGateway &instance();
    QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId) override;
    QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId) override;
    QCoro::Task<RunGuidanceRuntime> guideRun(QList<llmpb::Attachment> attachments, QString content,
                                             RunGuidanceRuntimeMode mode, QString runId) override;
    QCoro::Task<QString> createGoal(QString projectId, GoalDefinition goal) override;
    QCoro::Task<> updateGoal(GoalRuntime goal, GoalDefinition definition, bool unattendedContinuationEnabled) override;
    QCoro::Task<> setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal,
                                GoalRuntimeStatus status) override;
};

// The run streaming in the chat; set and cleared by the message list.
class ActiveExecutionRunIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void set(std::optional<QString> runId) { setState(std::move(runId)); }
};

extern const NotifierProvider<ActiveExecutionRunIdNotifier> activeExecutionRunIdProvider;

extern const Provider<GoalGateway *> goalGatewayProvider;

// Empty without a current project, without a request.
extern const FutureProvider<QList<GoalRuntime>> currentProjectGoalsProvider;

class SelectedGoalIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void select(std::optional<QString> goalId) { setState(std::move(goalId)); }
};

extern const NotifierProvider<SelectedGoalIdNotifier> selectedGoalIdProvider;
// The current goal with the selected id; none when it is not among them.
extern const Provider<std::optional<GoalRuntime>> selectedGoalProvider;

// The open guidance of the active run; empty without one, without a request.
extern const FutureProvider<QList<RunGuidanceRuntime>> activeRunGuidanceProvider;

using RunGuidanceSubmitter = std::function<QCoro::Task<RunGuidanceRuntime>(
    std::optional<QList<llmpb::Attachment>> attachments, QString content, RunGuidanceRuntimeMode mode, QString runId)>;
extern const Provider<RunGuidanceSubmitter> runGuidanceSubmitterProvider;

// Days and the local zone's offset from UTC in seconds.
using UsageAnalyticsLoader = std::function<QCoro::Task<UsageAnalytics>(int days, int utcOffsetSeconds)>;
extern const Provider<UsageAnalyticsLoader> usageAnalyticsLoaderProvider;
// Recomputed when the active space changes; only 7, 30 and 90 days load.
extern const FutureProviderFamily<UsageAnalytics, int> usageAnalyticsProvider;
