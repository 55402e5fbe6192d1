/*
 * Gives catalog enums their text names and implements a few small methods of the catalog models.
 * The enumName overloads return "Type.value" text, except the one for MCPFeatureFailure, which
 * gives the value alone. The functions share no state and can be called in any order.
 */
#include "features/llm/domain/models/catalog/catalog_models.h"

QString enumName(RunReasoningEffort value)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when one is added. The return after the switch gives an empty string for a value
    // outside the enum.
    switch (value) {
    case RunReasoningEffort::automatic:
        return QStringLiteral("RunReasoningEffort.automatic");
    case RunReasoningEffort::disabled:
        return QStringLiteral("RunReasoningEffort.disabled");
    case RunReasoningEffort::low:
        return QStringLiteral("RunReasoningEffort.low");
    case RunReasoningEffort::medium:
        return QStringLiteral("RunReasoningEffort.medium");
    case RunReasoningEffort::high:
        return QStringLiteral("RunReasoningEffort.high");
    }
    return {};
}

// automatic is accepted even when supportedEfforts is empty; any other effort must be listed.
bool ModelReasoningCapabilities::supports(RunReasoningEffort effort) const
{
    return effort == RunReasoningEffort::automatic || supportedEfforts.contains(effort);
}

// The separator is written even if the name or the model is empty.
QString ProviderDetail::displayLabel() const
{
    return name + QStringLiteral("  \u00B7  ") + model;
}

// Whatever is not llm is named vlm, so a further capability would need a branch of its own.
QString enumName(ProviderCapability value)
{
    return value == ProviderCapability::llm ? QStringLiteral("ProviderCapability.llm")
                                            : QStringLiteral("ProviderCapability.vlm");
}

QString enumName(RepoSyncStatus value)
{
    switch (value) {
    case RepoSyncStatus::idle:
        return QStringLiteral("RepoSyncStatus.idle");
    case RepoSyncStatus::cloning:
        return QStringLiteral("RepoSyncStatus.cloning");
    case RepoSyncStatus::pulling:
        return QStringLiteral("RepoSyncStatus.pulling");
    case RepoSyncStatus::done:
        return QStringLiteral("RepoSyncStatus.done");
    case RepoSyncStatus::failed:
        return QStringLiteral("RepoSyncStatus.failed");
    }
    return {};
}

// The argument is ignored, so a second provider type would need a real choice here.
QString enumName(WebSearchProviderType)
{
    return QStringLiteral("WebSearchProviderType.duckduckgo");
}

// Changes a copy and leaves this object as it was; the other fields carry over.
WebSearchConfig WebSearchConfig::copyWith(bool nextEnabled) const
{
    WebSearchConfig next = *this;
    next.enabled = nextEnabled;
    return next;
}

// With no type prefix, this text differs in form from the other overloads, and callers that
// compare names must allow for that.
QString enumName(MCPFeatureFailure value)
{
    return value == MCPFeatureFailure::loadWebSearch ? QStringLiteral("loadWebSearch")
                                                     : QStringLiteral("saveWebSearch");
}

QString enumName(RunGuidanceRuntimeStatus value)
{
    switch (value) {
    case RunGuidanceRuntimeStatus::pending:
        return QStringLiteral("RunGuidanceRuntimeStatus.pending");
    case RunGuidanceRuntimeStatus::applied:
        return QStringLiteral("RunGuidanceRuntimeStatus.applied");
    case RunGuidanceRuntimeStatus::cancelled:
        return QStringLiteral("RunGuidanceRuntimeStatus.cancelled");
    }
    return {};
}

QString enumName(RunGuidanceRuntimeMode value)
{
    switch (value) {
    case RunGuidanceRuntimeMode::nextSafeBoundary:
        return QStringLiteral("RunGuidanceRuntimeMode.nextSafeBoundary");
    case RunGuidanceRuntimeMode::afterCurrentStep:
        return QStringLiteral("RunGuidanceRuntimeMode.afterCurrentStep");
    case RunGuidanceRuntimeMode::stopAfterStep:
        return QStringLiteral("RunGuidanceRuntimeMode.stopAfterStep");
    case RunGuidanceRuntimeMode::queueNextRun:
        return QStringLiteral("RunGuidanceRuntimeMode.queueNextRun");
    }
    return {};
}
