#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/catalog_services.h"

#include <QtCore/QList>

#include <optional>

// The AI providers of the logged-in user. Read-only views: nothing here
// writes provider settings.
extern const Provider<ProviderGateway *> providerGatewayProvider;

// Empty while logged out (nothing is asked); else the enabled providers in
// the gateway's order.
QCoro::Task<QList<ProviderDetail>> usableProviders(Ref &ref);

extern const FutureProvider<QList<ProviderDetail>> llmProviderListProvider;
extern const FutureProvider<QList<ProviderDetail>> embeddingProviderListProvider;
extern const FutureProvider<QList<ProviderDetail>> vlmProviderListProvider;
extern const FutureProviderFamily<QList<ProviderDetail>, ProviderCapability> aiProvidersByCapabilityProvider;

// The first default provider, else the first enabled one, else none.
std::optional<ProviderDetail> preferredProviderForSelection(const QList<ProviderDetail> &providers);

class ReasoningEffortNotifier final : public Notifier<RunReasoningEffort>
{
public:
    RunReasoningEffort build() override { return RunReasoningEffort::automatic; }
    void select(RunReasoningEffort effort) { setState(effort); }
};

extern const NotifierProvider<ReasoningEffortNotifier> reasoningEffortProvider;

// The capabilities of the current project's provider; the default record
// while the project or the list has no value or nothing matches.
extern const Provider<ModelReasoningCapabilities> currentModelReasoningCapabilitiesProvider;
// The chosen effort when the current model supports it, else automatic; the
// choice itself stays and returns with a model that supports it.
extern const Provider<RunReasoningEffort> effectiveReasoningEffortProvider;

// What the chat input's effort menu offers: automatic, then the model's efforts.
QList<RunReasoningEffort> reasoningEffortMenu(const ModelReasoningCapabilities &capabilities);
