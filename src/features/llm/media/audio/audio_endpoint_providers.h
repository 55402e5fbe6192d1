#pragma once

#include "core/state/providers.h"
#include "features/llm/media/audio/webrtc_audio_endpoint.h"

class WebRtcPlatform;

// The platform's WebRTC seam; tests override it with a fake.
WebRtcPlatform *installedWebRtcPlatform();
inline const Provider<WebRtcPlatform *> webRtcPlatformProvider{[](Ref &) { return installedWebRtcPlatform(); }};

// The process's device-change hub (one per root container).
std::shared_ptr<AudioDeviceChangeHub> makeAudioDeviceChangeHub(Ref &ref);
inline const Provider<std::shared_ptr<AudioDeviceChangeHub>> audioDeviceChangeHubProvider{
    [](Ref &ref) { return makeAudioDeviceChangeHub(ref); }};

// The endpoint the voice session and the voice device controller share;
// disposed with the provider. Meeting recording makes an endpoint of its own.
std::shared_ptr<AudioEndpoint> makeVoiceAudioEndpoint(Ref &ref);
inline const Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider{
    [](Ref &ref) { return makeVoiceAudioEndpoint(ref); }};
