/*
 * Models an approval request that a run puts before the user as plain value types: what is asked,
 * how risky it is and which evidence comes with it. RunApproval is the root, and its optional
 * members carry the details of particular cases. The tool and lifecycle hook bindings can each
 * hold a RunApprovalReview, which can itself hold a parameter summary and a history summary.
 * Structs compare member by member, so two approvals are equal only if their nested records are
 * equal too.
 */
#pragma once

#include "protocol/wire/proto_value.h"

#include "tessaramundelion/facade/llm/permission.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <optional>

// The approval records a run asks the user about. Enumerations keep the node
// agent's order; label tables go by position.

using AgentResourceAccessValue = ProtoValue<tessaramundelion::facade::llm::AgentResourceAccess>;

enum class RunApprovalReviewerKind { unspecified, hostPolicy, localModel };
QString enumName(RunApprovalReviewerKind value);
enum class RunApprovalReviewRecommendation { unspecified, requireUser, approve, reject };
QString enumName(RunApprovalReviewRecommendation value);
enum class RunApprovalParameterValidationKind { unspecified, notApplicable, boundedStructure, hostPolicyAnalyzed };
QString enumName(RunApprovalParameterValidationKind value);
enum class RunApprovalHistoryDecision { unspecified, approved, rejected, cancelled };
QString enumName(RunApprovalHistoryDecision value);

// Unlike the enumerations above, this one has no unspecified value: number 0 is permissionAsk and
// highRisk is 3. A value-initialised reason therefore reads as permissionAsk, and having no reason
// is expressed by an empty list.
enum class RunApprovalReviewReason {
    permissionAsk,
    permissionDeny,
    allAllowed,
    highRisk,
    mediumRisk,
    unknownRisk,
    policyRequiresUser,
    incompleteEvidence,
    parameterEvidenceIncomplete,
    priorRejections,
    isolatedAgentSupports,
    isolatedAgentRequiresUser,
    isolatedAgentOpposes,
    isolatedAgentUnavailable,
};
QString enumName(RunApprovalReviewReason value);

// One resource the reviewer evaluated; the access may be missing.
struct RunApprovalEvaluatedResource
{
    std::optional<AgentResourceAccessValue> access;

    // Two entries without an access are equal, while an entry without one differs from an entry
    // with one, whatever that access holds.
    bool operator==(const RunApprovalEvaluatedResource &) const = default;
};

struct RunApprovalParameterSafetySummary
{
    RunApprovalParameterValidationKind validationKind = RunApprovalParameterValidationKind::unspecified;
    int topLevelFieldCount = 0;
    int boundedValueCount = 0;
    int validatedCount = 0;
    // Both exclusion flags start false, so a summary that was never filled in does not claim that
    // values were left out.
    bool rawValuesExcluded = false;
    bool secretValuesExcluded = false;

    bool isTrustedProjection() const;
    bool operator==(const RunApprovalParameterSafetySummary &) const = default;
};

struct RunApprovalHistoryEvidence
{
    int approvedCount = 0;
    int rejectedCount = 0;
    int cancelledCount = 0;
    RunApprovalHistoryDecision lastDecision = RunApprovalHistoryDecision::unspecified;
    // No value means that no time is given. Qt compares date-times as moments, so the same instant
    // written in two time zones counts as equal.
    std::optional<QDateTime> lastDecisionAt;
    int windowSize = 0;
    bool advisoryOnly = false;

    bool isTrustedProjection() const;
    bool operator==(const RunApprovalHistoryEvidence &) const = default;
};

// The safety review the node agent attaches to an approval request.
struct RunApprovalReview
{
    RunApprovalReviewerKind reviewerKind = RunApprovalReviewerKind::unspecified;
    RunApprovalReviewRecommendation recommendation = RunApprovalReviewRecommendation::unspecified;
    // Order counts in the comparison: the same reasons in another sequence make two reviews
    // unequal. The same holds for evaluatedResources.
    QList<RunApprovalReviewReason> reasons;
    QList<RunApprovalEvaluatedResource> evaluatedResources;
    bool readOnly = false;
    bool isolated = false;
    // Absent differs from present but default: a review without a summary is not equal to one
    // holding a summary of zeros.
    std::optional<RunApprovalParameterSafetySummary> parameterSafety;
    std::optional<RunApprovalHistoryEvidence> history;

    bool isTrustedProjection() const;
    bool operator==(const RunApprovalReview &) const = default;
};

enum class RunApprovalStatus { unspecified, pending, approved, rejected, cancelled, expired };
QString enumName(RunApprovalStatus value);

enum class RunApprovalType {
    unspecified,
    manual,
    agentStep,
    fileChanges,
    userInput,
    toolExecution,
    runCost,
    runCostLimit,
    dataProcessing,
    lifecycleHook,
    connectorAction,
};
QString enumName(RunApprovalType value);

// The values rise from unspecified at 0 to high at 3, so a test such as "below high" also accepts
// unspecified. There is no medium level, although RunApprovalReviewReason has mediumRisk, so the
// two do not map one to one.
enum class RunApprovalRiskLevel { unspecified, safe, low, high };
QString enumName(RunApprovalRiskLevel value);

enum class UserInputKind { unspecified, text, secret, boolean, integer, number, singleChoice, multipleChoice };
QString enumName(UserInputKind value);

struct UserOption
{
    QString label;

    bool operator==(const UserOption &) const = default;
};

// One question of a question approval.
struct UserQuestionItem
{
    QString id;
    QString question;
    QList<UserOption> options;
    // Independent of the kind below: the struct does not keep this flag in step with
    // UserInputKind::multipleChoice, nor secret with UserInputKind::secret.
    bool multiSelect = false;
    bool secret = false;
    UserInputKind kind = UserInputKind::unspecified;
    bool required = false;

    bool operator==(const UserQuestionItem &) const = default;
};

// The protocol's Language number with the text in it.
struct RunCostQuoteName
{
    int language = 0;
    QString text;

    bool operator==(const RunCostQuoteName &) const = default;
};

struct RunCostQuoteLine
{
    QString featureKey;
    QList<RunCostQuoteName> localizedNames;
    // An integer, like the amounts in RunCostQuote, so quotes add up and compare exactly, without
    // rounding.
    qint64 amount = 0;

    bool operator==(const RunCostQuoteLine &) const = default;
};

// What a run would cost, in credits.
struct RunCostQuote
{
    QList<RunCostQuoteLine> lines;
    // Stored on its own and not computed from the lines: with lines of 30 and 20 it stays 0 until
    // someone sets it.
    qint64 requiredAmount = 0;
    qint64 limitAmount = 0;
    qint64 availableAmount = 0;

    bool operator==(const RunCostQuote &) const = default;
};

// The node agent's order of tool approval risk reasons.
enum class RunToolApprovalRiskReason {
    // Number 0 is already a real reason here, so a value-initialised entry would read as
    // notWhitelisted.
    notWhitelisted,
    ruleRequiresApproval,
    shellControlSyntax,
    pathOutsideWorkspace,
    unrestrictedInterpreter,
    executableWorkspaceContent,
    networkAccess,
    workspaceBoundaryUnproven,
};

// Ties an approval to one tool call by its id and to a state by three revisions. All of them take
// part in equality: the same call with policyRevision 4 instead of 3 is a different binding.
struct RunToolApprovalBinding
{
    QString toolCallId;
    QString toolName;
    qint64 runRevision = 0;
    qint64 toolRevision = 0;
    qint64 policyRevision = 0;
    // Kept as one unparsed string, so equality is textual: arguments that differ only in spacing
    // make two bindings differ.
    QString untrustedArguments;
    QString untrustedCommand;
    QString untrustedWorkingDirectory;
    QList<RunToolApprovalRiskReason> riskReasons;
    std::optional<RunApprovalReview> review;

    bool operator==(const RunToolApprovalBinding &) const = default;
};

enum class RunLifecycleHookEventKind { unspecified, sessionStart, preToolUse, postToolUse, stop, sessionEnd };
QString enumName(RunLifecycleHookEventKind value);
// The value's own name ("preToolUse"), the tail of its label key.
QString lifecycleHookEventName(RunLifecycleHookEventKind value);

struct RunLifecycleHookApprovalBinding
{
    QString invocationId;
    QString hookName;
    QString handler;
    RunLifecycleHookEventKind eventKind = RunLifecycleHookEventKind::unspecified;
    QList<AgentResourceAccessValue> requiredAccesses;
    std::optional<RunApprovalReview> review;

    bool operator==(const RunLifecycleHookApprovalBinding &) const = default;
};

struct RunFileChangesApprovalBinding
{
    // Compared byte by byte, and Qt treats a null and an empty array as equal, so an unset digest
    // equals an empty one.
    QByteArray reviewDigest;
    QList<AgentResourceAccessValue> accesses;
    // Not derived from accesses, so the two can disagree in number.
    int fileCount = 0;

    bool operator==(const RunFileChangesApprovalBinding &) const = default;
};

// One of the two choices of a connector target, or none.
struct RunConnectorTarget
{
    // Setting one optional does not clear the other, so whoever fills the target must leave at
    // most one set. A present but empty string still counts as a choice and differs from no value.
    std::optional<QString> resourceId;
    std::optional<QString> browserOrigin;

    bool operator==(const RunConnectorTarget &) const = default;
};

struct RunConnectorActionApprovalBinding
{
    QString actionId;
    QByteArray actionDigest;
    QString integrationId;
    // The protocol's AgentIntegrationKind and AgentIntegrationOperation numbers.
    int integrationKind = 0;
    int operation = 0;
    RunConnectorTarget target;
    qint64 accountRevision = 0;
    QByteArray capabilityDigest;
    qint64 permissionProfileRevision = 0;
    QByteArray permissionProfileDigest;

    bool operator==(const RunConnectorActionApprovalBinding &) const = default;
};

enum class MCPElicitationMode { unspecified, form, urlAuthentication };
QString enumName(MCPElicitationMode value);

struct RunElicitationDetails
{
    MCPElicitationMode mode = MCPElicitationMode::unspecified;
    QString serverName;
    QString message;
    QString authenticationUrl;

    bool operator==(const RunElicitationDetails &) const = default;
};

// One approval of a run.
struct RunApproval
{
    QString id;
    QString projectId;
    QString runId;
    // Nothing ties the type to the optional members below: a toolExecution approval can exist
    // without a toolBinding. Test an optional before reading it, since dereferencing an empty one
    // is undefined behaviour.
    RunApprovalType type = RunApprovalType::unspecified;
    RunApprovalStatus status = RunApprovalStatus::unspecified;
    RunApprovalRiskLevel riskLevel = RunApprovalRiskLevel::unspecified;
    QString title;
    QString description;
    QList<UserQuestionItem> questions;
    // Held beside the toolCallId inside toolBinding; the struct does not keep the two equal.
    QString toolCallId;
    QString connectorActionId;
    std::optional<RunCostQuote> costQuote;
    std::optional<RunToolApprovalBinding> toolBinding;
    std::optional<RunLifecycleHookApprovalBinding> lifecycleHookBinding;
    std::optional<RunFileChangesApprovalBinding> fileChangesBinding;
    std::optional<RunConnectorActionApprovalBinding> connectorBinding;
    std::optional<RunElicitationDetails> elicitation;
    // No value and zero are different states: the first carries no timeout, the second a timeout
    // of 0 ms. The unit is part of the type, so assigning std::chrono::seconds{30} stores 30000.
    std::optional<std::chrono::milliseconds> autoResolutionTimeout;
    std::optional<QDateTime> requestedAt;

    bool operator==(const RunApproval &) const = default;
};
