#pragma once

#include "core/state/providers.h"
#include "features/llm/data/audio/webrtc_audio_endpoint.h"

class WebRtcPlatform;

// The platform's WebRTC seam; tests override it with a fake.
WebRtcPlatform *installedWebRtcPlatform();
extern const Provider<WebRtcPlatform *> webRtcPlatformProvider;

// The process's device-change hub (one per root container).
std::shared_ptr<AudioDeviceChangeHub> makeAudioDeviceChangeHub(Ref &ref);
extern const Provider<std::shared_ptr<AudioDeviceChangeHub>> audioDeviceChangeHubProvider;

// The endpoint the voice session and the voice device controller share;
// disposed with the provider. Meeting recording makes an endpoint of its own.
std::shared_ptr<AudioEndpoint> makeVoiceAudioEndpoint(Ref &ref);
extern const Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider;
