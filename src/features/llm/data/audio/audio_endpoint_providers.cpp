/*
 * Wires the WebRTC platform, the device-change hub and the voice endpoint together as providers.
 * Hub and endpoint both reach the platform through webRtcPlatformProvider, so overriding that one
 * replaces it for both.
 */
#include "features/llm/data/audio/audio_endpoint_providers.h"

#include "core/async/uncaught_error.h"
#include "platform/platform.h"
#include "platform/webrtc_platform.h"

namespace {

WebRtcPlatform &requirePlatform(Ref &ref)
{
    WebRtcPlatform *platform = ref.watch(webRtcPlatformProvider);
    if (!platform)
        throw StateError(QStringLiteral("WebRTC platform is not installed"));
    return *platform;
}

// Takes the endpoint by value, so the coroutine frame keeps it alive until dispose() has ended,
// even if the provider has let go of it.
QCoro::Task<> disposeEndpoint(std::shared_ptr<AudioEndpoint> endpoint)
{
    auto disposing = endpoint->dispose();
    co_await disposing;
}

} // namespace

WebRtcPlatform *installedWebRtcPlatform()
{
    // A borrowed pointer, null while no platform is installed; requirePlatform() turns that null
    // into a StateError.
    return Platform::instance().webRtc.get();
}

std::shared_ptr<AudioDeviceChangeHub> makeAudioDeviceChangeHub(Ref &ref)
{
    return std::make_shared<AudioDeviceChangeHub>(requirePlatform(ref));
}

std::shared_ptr<AudioEndpoint> makeVoiceAudioEndpoint(Ref &ref)
{
    WebRtcPlatform &platform = requirePlatform(ref);
    std::shared_ptr<AudioDeviceChangeHub> hub = ref.watch(audioDeviceChangeHubProvider);
    std::shared_ptr<AudioEndpoint> endpoint = WebRtcAudioEndpoint::create(platform, *hub);
    // The hub stays until the endpoint has left it.
    ref.onDispose([endpoint, hub] { fireAndForget(disposeEndpoint(endpoint)); });
    return endpoint;
}

const Provider<WebRtcPlatform *> webRtcPlatformProvider{[](Ref &) { return installedWebRtcPlatform(); }};
const Provider<std::shared_ptr<AudioDeviceChangeHub>> audioDeviceChangeHubProvider{
    [](Ref &ref) { return makeAudioDeviceChangeHub(ref); }};
const Provider<std::shared_ptr<AudioEndpoint>> voiceAudioEndpointProvider{
    [](Ref &ref) { return makeVoiceAudioEndpoint(ref); }};
