#pragma once

#include "core/state/providers.h"
#include "features/llm/data/audio/audio_endpoint_providers.h"
#include "features/llm/data/services/speech_gateways.h"
#include "features/llm/domain/models/voice/voice_models.h"

#include <memory>

extern const Provider<std::shared_ptr<VoiceDeviceGateway>> voiceDeviceGatewayProvider;
extern const Provider<std::shared_ptr<VoiceAssistantSettingsGateway>> voiceAssistantSettingsGatewayProvider;

// Keeps the node agent informed of this machine's audio devices and follows
// the device settings it answers with. Every topology change starts a new
// refresh; an older refresh's result and error are dropped.
class VoiceDeviceController final : public Notifier<VoiceDeviceState>
{
public:
    VoiceDeviceState build() override;
    QCoro::Task<VoiceDeviceState> refresh();

private:
    void startDeviceWatch();

    std::shared_ptr<AudioEndpoint> m_endpoint;
    std::shared_ptr<VoiceDeviceGateway> m_gateway;
    StreamSubscription m_topologySubscription;
    StreamSubscription m_deviceEvents;
    bool m_bound = false;
    quint64 m_refreshCounter = 0;
};
extern const NotifierProvider<VoiceDeviceController> voiceDeviceProvider;

// Raised when the agent refuses the settings because speech output is unavailable.
class VoiceAssistantTtsUnavailable final : public AppException
{
public:
    VoiceAssistantTtsUnavailable();
};

// Whether the voice assistant is switched on for the signed-in profile;
// rebuilt on every scope change, an older load's result is never applied.
class VoiceAssistantActivationController final : public Notifier<VoiceAssistantActivationState>
{
public:
    VoiceAssistantActivationState build() override;

private:
    QCoro::Task<> load(ProfileIdentityScope scope, quint64 load);
    bool isCurrent(const ProfileIdentityScope &scope, quint64 load);

    quint64 m_loadCounter = 0;
};
extern const NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider;

// The state a settings answer gives for the scope; throws what the screen shows.
VoiceAssistantActivationState mapVoiceAssistantSettings(const speechpb::VoiceAssistantSettingsResponse &reply,
                                                        const ProfileIdentityScope &scope);
