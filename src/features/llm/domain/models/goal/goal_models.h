#pragma once

#include "protocol/llm/goal_requests.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The goal records the goal screens read; the wire enumerations are the
// goal model's own (priority, constraint kind, criterion verification and status).

// How a goal's runs are allowed to act: one of the built-in profiles, or a
// profile configured elsewhere and named by its id.
enum class GoalPermissionProfileKind { restricted, standard, autonomous, configured };
QString enumName(GoalPermissionProfileKind value);

struct GoalPermissionProfile
{
    GoalPermissionProfileKind kind = GoalPermissionProfileKind::standard;
    QString configuredProfileId;

    bool operator==(const GoalPermissionProfile &) const = default;
};

// The wire reference of a profile: a built-in one, or the configured id.
llmpb::AgentPermissionProfileRef permissionProfileRef(const GoalPermissionProfile &profile);

struct GoalRuntimeCriterion
{
    QString criterionId;
    QString description;
    llmpb::GoalCriterionVerification verification = llmpb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED;
    llmpb::GoalCriterionStatus status = llmpb::GOAL_CRITERION_STATUS_UNSPECIFIED;
    QString evidenceSummary;
    QStringList artifactIds;
    QStringList runIds;
    std::optional<llmpb::GoalSystemVerifier> systemVerifier;

    bool operator==(const GoalRuntimeCriterion &other) const;
};

struct GoalRuntimeConstraint
{
    QString constraintId;
    llmpb::GoalConstraintKind kind = llmpb::GOAL_CONSTRAINT_KIND_UNSPECIFIED;
    QString description;
    bool mandatory = false;

    bool operator==(const GoalRuntimeConstraint &) const = default;
};

// What the goal editor gives back: the definition that creating and editing
// send, and the unattended-continuation switch that only editing sends.
struct GoalEditorResult
{
    GoalDefinition goal;
    bool unattendedContinuationEnabled = false;
};
