/*
 * Holds plain value records for AI providers, skills, tools, repository syncs, web search
 * settings, run guidance and token usage. Each record starts from defaults and has a memberwise
 * equality, so a freshly loaded value can be compared with the one before to see whether something
 * changed. The enums pair with an enumName overload that gives their text form. Records refer to
 * each other only by id or by nesting, and the nested lists in the usage report are part of its
 * equality.
 */
#pragma once

#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// The reasoning effort a chat run asks for.
using RunReasoningEffort = RunReasoningEffortChoice;
QString enumName(RunReasoningEffort value);

// The efforts a model accepts; automatic is always accepted.
struct ModelReasoningCapabilities
{
    // A default value lists nothing but disabled, which agrees with defaultEffort. Lists compare
    // in order, so the same efforts in another order make two values unequal.
    QList<RunReasoningEffort> supportedEfforts{RunReasoningEffort::disabled};
    RunReasoningEffort defaultEffort = RunReasoningEffort::disabled;
    // Counts in the defaulted comparison, so two values that differ only here are unequal.
    int reserved = 0;

    bool supports(RunReasoningEffort effort) const;
    bool operator==(const ModelReasoningCapabilities &) const = default;
};

// One configured AI provider with its model.
struct ProviderDetail
{
    QString id;
    QString name;
    QString model;
    bool enabled = false;
    // Independent of enabled: the type allows a default provider that is switched off, so a reader
    // that needs a usable one must test both.
    bool isDefault = false;
    ModelReasoningCapabilities reasoningCapabilities;

    // "name  ·  model", as the dropdowns show it.
    QString displayLabel() const;
    bool operator==(const ProviderDetail &) const = default;
};

enum class ProviderCapability { llm, vlm };
QString enumName(ProviderCapability value);

struct SkillDependencyInspection
{
    QString skillId;
    bool ready = false;

    bool operator==(const SkillDependencyInspection &) const = default;
};

enum class RepoSyncStatus { idle, cloning, pulling, done, failed };
QString enumName(RepoSyncStatus value);

// The fields are independent: nothing here clears error or count when status moves on, so whoever
// builds the next state must reset them.
struct RepoSyncState
{
    RepoSyncStatus status = RepoSyncStatus::idle;
    QString error;
    int count = 0;

    bool operator==(const RepoSyncState &) const = default;
};

struct ToolInfo
{
    QString id;
    QString name;
    QString description;

    bool operator==(const ToolInfo &) const = default;
};

enum class WebSearchProviderType { duckduckgo };
QString enumName(WebSearchProviderType value);

struct WebSearchConfig
{
    WebSearchProviderType providerType = WebSearchProviderType::duckduckgo;
    QString apiKey;
    bool flag = false;
    QString endpoint;
    QString requestMethod = QStringLiteral("GET");
    int count = 5;
    bool enabled = false;

    WebSearchConfig copyWith(bool nextEnabled) const;
    bool operator==(const WebSearchConfig &) const = default;
};

enum class MCPFeatureFailure { loadWebSearch, saveWebSearch };
QString enumName(MCPFeatureFailure value);

enum class RunGuidanceRuntimeStatus { pending, applied, cancelled };
QString enumName(RunGuidanceRuntimeStatus value);
enum class RunGuidanceRuntimeMode { nextSafeBoundary, afterCurrentStep, stopAfterStep, queueNextRun };
QString enumName(RunGuidanceRuntimeMode value);

// One guidance entry of a run.
struct RunGuidanceRuntime
{
    QString id;
    QString runId;
    QString content;
    RunGuidanceRuntimeMode mode = RunGuidanceRuntimeMode::nextSafeBoundary;
    RunGuidanceRuntimeStatus status = RunGuidanceRuntimeStatus::pending;

    bool operator==(const RunGuidanceRuntime &) const = default;
};

// Counts are 64-bit so that sums over long periods stay exact: 3,000,000 tokens a day for 1,000
// days is 3 billion, past the 32-bit limit of 2,147,483,647.
struct DailyTokenUsage
{
    QDate date;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 responses = 0;

    bool operator==(const DailyTokenUsage &) const = default;
};

struct ModelTokenUsage
{
    QString provider;
    QString vendor;
    QString model;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;

    bool operator==(const ModelTokenUsage &) const = default;
};

struct ToolCallUsage
{
    QString toolName;
    qint64 calls = 0;
    // A completion rate must guard against calls being 0, its default; 3 completed of 4 calls
    // gives 75 percent.
    qint64 completedCalls = 0;

    bool operator==(const ToolCallUsage &) const = default;
};

struct SkillRunUsage
{
    QString skillId;
    // May be empty: the list then shows the id.
    QString skillName;
    qint64 runs = 0;

    bool operator==(const SkillRunUsage &) const = default;
};

// The usage report of a number of days; lists keep the service's order.
struct UsageAnalytics
{
    int days = 0;
    qint64 runCount = 0;
    qint64 totalTokens = 0;
    // Both window ends start as invalid times, so check isValid before formatting them.
    QDateTime windowStart;
    QDateTime windowEnd;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 responses = 0;
    // Responses that reported their token usage.
    qint64 reportedResponses = 0;
    qint64 toolCalls = 0;
    QList<DailyTokenUsage> daily;
    QList<ModelTokenUsage> models;
    QList<ToolCallUsage> tools;
    QList<SkillRunUsage> skills;

    bool operator==(const UsageAnalytics &) const = default;
};
