/*
 * Derives what the chat may pick from: the usable providers, the reasoning capabilities of the
 * current project's provider and the effort that applies to it. Login state and the gateway feed
 * the lists; the first list, joined with the current project, gives the capabilities, and these in
 * turn limit the chosen effort. The links are watched, so a change upstream recomputes what
 * depends on it.
 */
#include "features/llm/presentation/providers/llm_provider_catalog.h"

#include "features/auth/presentation/providers/auth_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"

QCoro::Task<QList<ProviderDetail>> usableProviders(Ref &ref)
{
    // Watching before the early return lets a later login rerun the build; the gateway is not even
    // watched while logged out.
    if (!ref.watch(isLoggedInProvider))
        co_return {};
    ProviderGateway *gateway = ref.watch(providerGatewayProvider);
    auto call = gateway->listProviders();
    const QList<ProviderDetail> listed = co_await call;
    QList<ProviderDetail> usable;
    for (const ProviderDetail &provider : listed) {
        if (provider.enabled)
            usable.append(provider);
    }
    co_return usable;
}

const FutureProvider<QList<ProviderDetail>> llmProviderListProvider{usableProviders};
const FutureProvider<QList<ProviderDetail>> embeddingProviderListProvider{usableProviders};
const FutureProvider<QList<ProviderDetail>> vlmProviderListProvider{usableProviders};
const FutureProviderFamily<QList<ProviderDetail>, ProviderCapability> aiProvidersByCapabilityProvider{
    [](Ref &ref, const ProviderCapability &) { return usableProviders(ref); }};

std::optional<ProviderDetail> preferredProviderForSelection(const QList<ProviderDetail> &providers)
{
    // A default wins over position: for A enabled and B default, in that order, the result is B.
    for (const ProviderDetail &provider : providers) {
        if (provider.isDefault)
            return provider;
    }
    for (const ProviderDetail &provider : providers) {
        if (provider.enabled)
            return provider;
    }
    return std::nullopt;
}

const Provider<ModelReasoningCapabilities> currentModelReasoningCapabilitiesProvider{[](Ref &ref) {
    const AsyncValue<std::optional<ChatProject>> project = ref.watch(currentProjectProvider);
    const AsyncValue<QList<ProviderDetail>> providers = ref.watch(llmProviderListProvider);
    const std::optional<ChatProject> *current = project.valueOrNull();
    const QList<ProviderDetail> *listed = providers.valueOrNull();
    // Three absences end alike: no value yet or a failed load, a loaded value saying there is no
    // project, and a project without a provider id.
    if (!current || !*current || !listed || (*current)->providerId.isEmpty())
        return ModelReasoningCapabilities{};
    for (const ProviderDetail &provider : *listed) {
        if (provider.id == (*current)->providerId)
            return provider.reasoningCapabilities;
    }
    return ModelReasoningCapabilities{};
}};

const Provider<RunReasoningEffort> effectiveReasoningEffortProvider{[](Ref &ref) {
    const RunReasoningEffort chosen = ref.watch(reasoningEffortProvider);
    const ModelReasoningCapabilities capabilities = ref.watch(currentModelReasoningCapabilitiesProvider);
    return capabilities.supports(chosen) ? chosen : RunReasoningEffort::automatic;
}};

QList<RunReasoningEffort> reasoningEffortMenu(const ModelReasoningCapabilities &capabilities)
{
    // Automatic is seeded first and repeats are dropped, so supported efforts X, automatic, X give
    // the menu automatic, X.
    QList<RunReasoningEffort> menu{RunReasoningEffort::automatic};
    for (RunReasoningEffort effort : capabilities.supportedEfforts) {
        if (!menu.contains(effort))
            menu.append(effort);
    }
    return menu;
}

const Provider<ProviderGateway *> providerGatewayProvider{
    [](Ref &) -> ProviderGateway * { return &ProviderGrpcService::instance(); }};
const NotifierProvider<ReasoningEffortNotifier> reasoningEffortProvider;
