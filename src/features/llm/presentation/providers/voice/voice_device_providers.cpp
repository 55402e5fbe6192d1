/*
 * Reports the local audio topology to the node agent and mirrors the device settings it answers
 * with; separately, it loads the voice assistant's activation settings for the current profile
 * scope. A device refresh observes the topology, reports it, publishes the accepted reply and only
 * then opens the event watch that keeps settings and generation current. Both controllers number
 * their asynchronous runs with a counter and compare it before they publish, so a run that was
 * overtaken leaves the state alone. Failures end up in the published state instead of reaching the
 * caller.
 */
#include "features/llm/presentation/providers/voice/voice_device_providers.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/state/provider_awaiters.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/data/services/voice_session_mappers.h"
#include "protocol/speech/speech_rules.h"

#include <QtCore/QUuid>

VoiceDeviceState VoiceDeviceController::build()
{
    // The topology subscription and the dispose hook are set up once, however often build runs on
    // this object.
    if (!m_bound) {
        m_bound = true;
        m_endpoint = ref().read(voiceAudioEndpointProvider);
        m_gateway = ref().read(voiceDeviceGatewayProvider);
        // The callbacks hold only a weak reference, so the subscription does not keep its own
        // notifier alive. The lock is tried before mounted(), which must not be called on a
        // destroyed object.
        std::weak_ptr<NotifierBase> weak = retain();
        m_topologySubscription = m_endpoint->topologyChanges().subscribe(
            [this, weak](const AudioEndpointTopology &) {
                if (weak.lock() && mounted())
                    fireAndForget(refresh());
            },
            [this, weak](std::exception_ptr error) {
                if (weak.lock() && mounted())
                    setState(state().withError(error));
            });
        ref().onDispose([this] {
            m_topologySubscription.cancel();
            m_deviceEvents.cancel();
        });
    }
    // refresh yields to the event loop before it touches the state, so it can be launched from
    // inside build.
    fireAndForget(refresh());
    return VoiceDeviceState::loadingState();
}

QCoro::Task<VoiceDeviceState> VoiceDeviceController::refresh()
{
    auto self = retain();
    const quint64 run = ++m_refreshCounter;
    co_await NextEventLoopPass();
    if (!mounted())
        co_return VoiceDeviceState::loadingState();
    // Only the newest run may drop the device watch and show loading; an overtaken one would wipe
    // what its successor has set up.
    if (run == m_refreshCounter) {
        m_deviceEvents.cancel();
        setState(VoiceDeviceState::loadingState());
    }
    try {
        auto observing = m_endpoint->observeTopology();
        const AudioEndpointTopology topology = co_await observing;
        // An overtaken run hands back the current state, which may still be the loading state of
        // the newer run. Callers have to check what they get.
        if (!mounted() || run != m_refreshCounter)
            co_return VoiceDeviceState(state());
        // A negative generation becomes 0 before the cast; -1 would otherwise turn into
        // 18446744073709551615.
        const quint64 generation = static_cast<quint64>(std::max<qint64>(topology.generation, 0));
        const auto request = topologyReportRequest(QUuid::createUuid().toString(QUuid::WithoutBraces), generation,
                                                   localAudioDevices(topology));
        auto reporting = m_gateway->reportTopology(request);
        const auto reply = co_await reporting;
        if (!mounted() || run != m_refreshCounter)
            co_return VoiceDeviceState(state());
        // A refusal can only surface here as an exception; the catch below then publishes the
        // error, and neither the settings nor the watch take effect.
        checkTopologyAccepted(reply, generation);
        // Starting from a fresh state also resets the event sequence. It must be published before
        // the watch starts, because the watch compares its events with state().sequence.
        VoiceDeviceState accepted;
        accepted.loading = false;
        accepted.devices = audioRouterDevicesForTopology(topology);
        accepted.settings = reply.settings();
        accepted.generation = reply.device_generation();
        setState(accepted);
        startDeviceWatch();
    } catch (...) {
        if (mounted() && run == m_refreshCounter)
            setState(state().withError(std::current_exception()));
    }
    co_return mounted() ? VoiceDeviceState(state()) : VoiceDeviceState::loadingState();
}

void VoiceDeviceController::startDeviceWatch()
{
    speechpb::WatchAudioRouterDeviceEventsRequest request;
    request.set_after_sequence(0);
    // Ties the watch to the refresh that opened it, so events and errors of an earlier watch are
    // dropped once another refresh has begun.
    const quint64 run = m_refreshCounter;
    m_deviceEvents = m_gateway->watchDeviceEvents(request).subscribe(
        [this, run](const speechpb::AudioRouterDeviceEvent &event) {
            // Duplicates and late events are skipped: with sequence 5 in the state, events 4 and 5
            // are ignored and 6 is applied.
            if (!mounted() || run != m_refreshCounter || event.sequence() <= state().sequence)
                return;
            VoiceDeviceState next = state();
            next.sequence = event.sequence();
            next.generation = event.device_generation();
            // An event without settings keeps the previous ones but still advances sequence and
            // generation.
            if (event.has_settings())
                next.settings = event.settings();
            setState(next);
        },
        [this, run](std::exception_ptr error) {
            if (mounted() && run == m_refreshCounter)
                setState(state().withError(error));
        });
}

VoiceAssistantTtsUnavailable::VoiceAssistantTtsUnavailable()
    : AppException(QStringLiteral("Voice assistant speech output is unavailable"))
{
}

VoiceAssistantActivationState mapVoiceAssistantSettings(const speechpb::VoiceAssistantSettingsResponse &reply,
                                                        const ProfileIdentityScope &scope)
{
    // The reply is read against the scope's profile and generation. Both failure kinds leave by
    // exception, so the code after the switch sees settings only.
    const auto reading = readVoiceAssistantSettings(reply, scope.profileId, scope.generation);
    switch (reading.kind) {
    case VoiceAssistantSettingsReading::Kind::ttsUnavailable:
        throw VoiceAssistantTtsUnavailable();
    case VoiceAssistantSettingsReading::Kind::failure:
        throw commonPublicFailureFromError(reply.has_error() ? &reply.error() : nullptr);
    case VoiceAssistantSettingsReading::Kind::settings:
        break;
    }
    VoiceAssistantActivationState state;
    state.phase = VoiceAssistantActivationPhase::ready;
    state.enabled = reading.settings.enabled();
    state.secondaryEnabled = reading.settings.secondary_enabled();
    state.revision = reading.settings.revision();
    state.scope = scope;
    return state;
}

VoiceAssistantActivationState VoiceAssistantActivationController::build()
{
    const auto scope = ref().watch(profileIdentityScopeProvider);
    // Advanced even when there is no scope, so a load begun for the former scope can no longer
    // publish.
    const quint64 load = ++m_loadCounter;
    VoiceAssistantActivationState state;
    if (!scope)
        return state;
    state.scope = scope;
    // The explicit this is needed because the local load hides the method of the same name.
    fireAndForget(this->load(*scope, load));
    return state;
}

// Checks the scope as well as the run number, so a scope that has changed without a rebuild yet
// also stops the load.
bool VoiceAssistantActivationController::isCurrent(const ProfileIdentityScope &scope, quint64 load)
{
    if (!mounted() || load != m_loadCounter)
        return false;
    const auto current = ref().read(profileIdentityScopeProvider);
    return current && *current == scope;
}

QCoro::Task<> VoiceAssistantActivationController::load(ProfileIdentityScope scope, quint64 load)
{
    auto self = retain();
    // Never inside the build.
    co_await NextEventLoopPass();
    if (!isCurrent(scope, load))
        co_return;
    std::optional<VoiceAssistantActivationState> next;
    try {
        auto gateway = ref().read(voiceAssistantSettingsGatewayProvider);
        auto call = gateway->get(scope);
        const auto reply = co_await call;
        if (!isCurrent(scope, load))
            co_return;
        next = mapVoiceAssistantSettings(reply, scope);
    } catch (...) {
        // Transport errors and refusals thrown by the mapping both end here. The fresh state drops
        // any earlier enabled flags and revision.
        VoiceAssistantActivationState failed;
        failed.phase = VoiceAssistantActivationPhase::unavailable;
        failed.scope = scope;
        failed.error = publicErrorMessage(std::current_exception());
        next = failed;
    }
    // The failure path skips the check inside the try block, so both outcomes pass this one before
    // publishing.
    if (isCurrent(scope, load))
        setState(*next);
}

const Provider<std::shared_ptr<VoiceDeviceGateway>> voiceDeviceGatewayProvider{
    [](Ref &) -> std::shared_ptr<VoiceDeviceGateway> { return std::make_shared<VoiceDeviceGrpcGateway>(); }};
const Provider<std::shared_ptr<VoiceAssistantSettingsGateway>> voiceAssistantSettingsGatewayProvider{
    [](Ref &) -> std::shared_ptr<VoiceAssistantSettingsGateway> {
        return std::make_shared<VoiceAssistantSettingsGrpcGateway>();
    }};
const NotifierProvider<VoiceDeviceController> voiceDeviceProvider;
const NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider;
