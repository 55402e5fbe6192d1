#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct GoalCriterionFields
{
    QString criterionId{};
    QString description{};
    llmpb::GoalCriterionVerification verification = llmpb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED;
    std::optional<llmpb::GoalSystemVerifier> systemVerifier{};
};

struct GoalBudgetValues
{
    qint64 maxTokens = 0;
    qint64 maxCredits = 0;
    qint64 maxDurationSeconds = 0;
    int maxRuns = 0;
    int maxConsecutiveNoProgressRuns = 0;

    bool operator==(const GoalBudgetValues &) const = default;
};

// A goal as the goal editor defines it.
struct GoalDefinition
{
    QString objective{};
    QList<GoalCriterionFields> criteria{};
    GoalBudgetValues budget;
    llmpb::GoalPriority priority = llmpb::GOAL_PRIORITY_UNSPECIFIED;
    QList<llmpb::GoalConstraint> constraints{};
    std::optional<QDateTime> deadline{};
    llmpb::AgentPermissionProfileRef permissionProfile{};
};

struct GoalCriterionCompletion
{
    QString criterionId{};
    QString description{};
    llmpb::GoalCriterionVerification verification = llmpb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED;
    QString evidenceSummary{};
    QStringList artifactIds{};
    QStringList runIds{};
};

struct GoalCompletion
{
    QString summary{};
    QList<GoalCriterionCompletion> criteria{};
};

// UTC at millisecond precision: nanos are whole milliseconds.
google::protobuf::Timestamp deadlineTimestamp(const QDateTime &deadline);

llmpb::CreateGoalRequest buildCreateGoalRequest(const QString &projectId, const GoalDefinition &goal);
llmpb::UpdateGoalRequest buildUpdateGoalRequest(const QString &goalId, qint64 expectedVersion,
                                                const GoalDefinition &goal, bool unattendedContinuationEnabled);
// The outcome goes only with GOAL_STATUS_COMPLETED (an empty one without a completion).
llmpb::SetGoalStatusRequest buildSetGoalStatusRequest(const QString &goalId, qint64 expectedVersion,
                                                      llmpb::GoalStatus status,
                                                      const std::optional<GoalCompletion> &completion);
llmpb::ListGoalsRequest buildListGoalsRequest(const QString &projectId, const QString &pageToken);

// "invalid project inbox query" for a blank project id or an unspecified kind.
llmpb::ListProjectInboxRequest buildListProjectInboxRequest(const QString &projectId,
                                                            const QList<llmpb::ProjectInboxItemKind> &kinds,
                                                            bool unreadOnly, const QString &pageToken);
// "invalid project inbox read mutation" unless the project id is non-blank and
// 1 to 100 ids remain after trimming, dropping empty ones and duplicates.
llmpb::MarkProjectInboxItemsReadRequest buildMarkProjectInboxItemsReadRequest(const QString &projectId,
                                                                              const QStringList &itemIds);
