/*
 * Translates between the voice session's protobuf messages and the types of the app and its audio
 * endpoint. Snapshots become phases, a create reply becomes ICE servers, and endpoint evidence or
 * errors become reports. Requests about an existing session take their identity from the snapshot
 * the caller holds, so that snapshot has to be current. The functions keep no state, and signed
 * generations are raised to at least 0 before they go into unsigned fields.
 */
#include "features/llm/data/services/voice_session_mappers.h"

#include "platform/method_channel.h"
#include "protocol/speech/speech_rules.h"
#include "protocol/speech/voice_session_rules.h"
#include "protocol/wire/enum_read.h"

namespace speechpb = tessaramundelion::facade::speech;

VoiceSessionPhase voiceSessionPhaseFor(const speechpb::VoiceRealtimeSessionSnapshot &snapshot)
{
    switch (readEnum(snapshot.state())) {
    // The app does not tell a new session from one still negotiating, so both give the same phase.
    case speechpb::VOICE_REALTIME_SESSION_STATE_CREATED:
    case speechpb::VOICE_REALTIME_SESSION_STATE_NEGOTIATING:
        return VoiceSessionPhase::negotiating;
    case speechpb::VOICE_REALTIME_SESSION_STATE_CONNECTED:
        return VoiceSessionPhase::connected;
    case speechpb::VOICE_REALTIME_SESSION_STATE_LISTENING:
        return VoiceSessionPhase::listening;
    case speechpb::VOICE_REALTIME_SESSION_STATE_PROCESSING:
        return VoiceSessionPhase::processing;
    case speechpb::VOICE_REALTIME_SESSION_STATE_SPEAKING:
        return VoiceSessionPhase::speaking;
    case speechpb::VOICE_REALTIME_SESSION_STATE_INTERRUPTING:
        return VoiceSessionPhase::interrupting;
    case speechpb::VOICE_REALTIME_SESSION_STATE_CLOSING:
        return VoiceSessionPhase::closing;
    case speechpb::VOICE_REALTIME_SESSION_STATE_CLOSED:
        return VoiceSessionPhase::closed;
    // Any state not listed above, including an unspecified one, shows as failed rather than as a
    // live session.
    default:
        return VoiceSessionPhase::failed;
    }
}

// Only the request id is set here; voiceSessionConfig builds the rest. There is no session id or
// revision yet, so addressed does not apply.
speechpb::CreateVoiceRealtimeSessionRequest createVoiceSessionRequest(
    const QString &requestId, speechpb::VoiceRealtimePurpose purpose, const QString &projectId, const QString &threadId,
    bool continuousListening, const speechpb::VoiceRealtimeSpeechPolicyReference &policy)
{
    speechpb::CreateVoiceRealtimeSessionRequest request;
    request.set_request_id(requestId.toStdString());
    *request.mutable_config() = voiceSessionConfig(purpose, projectId, threadId, continuousListening, policy);
    return request;
}

QList<AudioEndpointIceServer> validateVoiceSessionCreate(const speechpb::CreateVoiceRealtimeSessionResponse &reply)
{
    // Runs before anything is read from the reply. It hands back nothing that is used here, so a
    // bad reply can stop the mapping only by an exception.
    checkCreateVoiceRealtimeSessionResponse(reply);
    QList<AudioEndpointIceServer> servers;
    // Servers and their urls keep the order of the reply, and a server without urls is kept with
    // an empty list.
    for (const auto &server : reply.ice_servers()) {
        QStringList urls;
        for (const auto &url : server.urls())
            urls << QString::fromStdString(url);
        servers << AudioEndpointIceServer{urls, QString::fromStdString(server.username()),
                                          QString::fromStdString(server.credential())};
    }
    return servers;
}

namespace {

// Fills the four fields that the answer and endpoint requests share. Request must have setters
// with these names, or the template does not compile.
template <typename Request>
Request addressed(const QString &requestId, const speechpb::VoiceRealtimeSessionSnapshot &held)
{
    Request request;
    request.set_request_id(requestId.toStdString());
    request.set_session_id(held.session_id());
    request.set_session_generation(held.session_generation());
    // The held revision goes out as the one the caller expects, so an old snapshot sends an old
    // number: with revision 5 held, the request says 5 even if the session has moved on.
    request.set_expected_revision(held.revision());
    return request;
}

// Turns three states into an optional flag: enabled gives true, disabled gives false, and
// unavailable gives no value. Keeping the last two apart matters, since a feature that is switched
// off differs from one that cannot be reported.
std::optional<bool> featureFlag(AudioEndpointFeatureState state)
{
    switch (state) {
    case AudioEndpointFeatureState::enabled:
        return true;
    case AudioEndpointFeatureState::disabled:
        return false;
    case AudioEndpointFeatureState::unavailable:
        // The switch has no default, so a compiler can warn when a new state is added.
        break;
    }
    return std::nullopt;
}

} // namespace

// The answer carries the negotiation generation it belongs to, next to the session fields taken
// from held.
speechpb::SubmitVoiceRealtimeAnswerRequest submitAnswerRequest(const std::string &negotiationGeneration,
                                                               const QString &requestId, const QString &answerSdp,
                                                               const speechpb::VoiceRealtimeSessionSnapshot &held)
{
    auto request = addressed<speechpb::SubmitVoiceRealtimeAnswerRequest>(requestId, held);
    *request.mutable_answer() = answerDescription(answerSdp, negotiationGeneration);
    return request;
}

// Describes the endpoint as it actually came up: its devices, audio processing and tracks.
// Everything but the ids and the negotiation generation comes from one evidence object, so the
// parts of the report fit together.
speechpb::ReportVoiceRealtimeEndpointRequest buildVoiceEndpointReadyReport(
    const AudioEndpointEvidence &evidence, const std::string &negotiationGeneration, const QString &requestId,
    const speechpb::VoiceRealtimeSessionSnapshot &held)
{
    auto request = addressed<speechpb::ReportVoiceRealtimeEndpointRequest>(requestId, held);
    auto *ready = request.mutable_ready();
    ready->set_endpoint_kind(speechpb::VOICE_REALTIME_ENDPOINT_KIND_REMOTE_WEBRTC_CLIENT);
    // A negative generation becomes 0, as it does in audioRouterDevicesForTopology, so the report
    // and its devices carry the same number.
    ready->set_topology_generation(static_cast<quint64>(std::max<qint64>(evidence.topologyGeneration, 0)));
    // Reuses the topology mapping, so devices look the same here as in a separate topology report.
    for (const auto &device : audioRouterDevicesForTopology({evidence.topologyGeneration, evidence.devices}))
        *ready->add_devices() = device;
    ready->set_capture_device_id(evidence.inputDeviceId.toStdString());
    ready->set_output_device_id(evidence.outputDeviceId.toStdString());
    auto *processing = ready->mutable_processing();
    // Each feature passes through featureFlag first, so an unavailable one arrives at featureState
    // as an empty optional and not as false.
    processing->set_acoustic_echo_cancellation(featureState(featureFlag(evidence.processing.echoCancellation)));
    processing->set_noise_suppression(featureState(featureFlag(evidence.processing.noiseSuppression)));
    processing->set_automatic_gain_control(featureState(featureFlag(evidence.processing.autoGainControl)));
    processing->set_discontinuous_transmission(featureState(featureFlag(evidence.processing.dtx)));
    processing->set_in_band_fec(featureState(featureFlag(evidence.processing.fec)));
    // Anything other than full is reported as half duplex, the more modest claim.
    processing->set_duplex_mode(evidence.duplexMode == AudioEndpointDuplexMode::full
                                    ? speechpb::VOICE_REALTIME_DUPLEX_MODE_FULL_DUPLEX
                                    : speechpb::VOICE_REALTIME_DUPLEX_MODE_HALF_DUPLEX);
    auto *tracks = ready->mutable_tracks();
    // Ties the track ids and mids below to the negotiation that produced them.
    tracks->set_negotiation_generation(negotiationGeneration);
    tracks->set_capture_track_id(evidence.captureTrackId.toStdString());
    tracks->set_capture_mid(evidence.captureMid.toStdString());
    tracks->set_output_track_id(evidence.outputTrackId.toStdString());
    tracks->set_output_mid(evidence.outputMid.toStdString());
    return request;
}

// The counterpart of the ready report: same request type and addressing, but it fills failure and
// gives only the endpoint kind and the reason.
speechpb::ReportVoiceRealtimeEndpointRequest endpointFailureReport(speechpb::VoiceRealtimeEndpointFailureReason reason,
                                                                   const QString &requestId,
                                                                   const speechpb::VoiceRealtimeSessionSnapshot &held)
{
    auto request = addressed<speechpb::ReportVoiceRealtimeEndpointRequest>(requestId, held);
    auto *failure = request.mutable_failure();
    failure->set_endpoint_kind(speechpb::VOICE_REALTIME_ENDPOINT_KIND_REMOTE_WEBRTC_CLIENT);
    failure->set_reason(reason);
    return request;
}

// Finds the reason by rethrowing the error and catching it by type, since an exception_ptr cannot
// be inspected directly. Nothing escapes for the caller to handle: a null pointer and unknown
// types both end as other.
speechpb::VoiceRealtimeEndpointFailureReason voiceEndpointFailureReason(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AudioEndpointException &failure) {
        switch (failure.kind()) {
        case AudioEndpointFailureKind::permissionDenied:
            return endpointFailureReason(VoiceEndpointFailureKind::permissionDenied);
        case AudioEndpointFailureKind::deviceUnavailable:
            return endpointFailureReason(VoiceEndpointFailureKind::deviceUnavailable);
        case AudioEndpointFailureKind::deviceRemoved:
            return endpointFailureReason(VoiceEndpointFailureKind::deviceRemoved);
        case AudioEndpointFailureKind::trackMismatch:
            return endpointFailureReason(VoiceEndpointFailureKind::trackMismatch);
        case AudioEndpointFailureKind::negotiationMismatch:
            return endpointFailureReason(VoiceEndpointFailureKind::negotiationMismatch);
        case AudioEndpointFailureKind::processingUnavailable:
            return endpointFailureReason(VoiceEndpointFailureKind::processingUnavailable);
        // An internal failure has no reason of its own and leaves the switch for the general
        // return at the end, as does a null error.
        case AudioEndpointFailureKind::internal:
            break;
        }
    } catch (const PlatformException &failure) {
        // The platform's error code is passed along, so endpointFailureReason can use it to choose
        // a reason.
        return endpointFailureReason(VoiceEndpointFailureKind::other, failure.code());
    } catch (...) {
        return endpointFailureReason(VoiceEndpointFailureKind::other);
    }
    return endpointFailureReason(VoiceEndpointFailureKind::other);
}

void requireEndpointTopologyAccepted(const VoiceDeviceState &state, const AudioEndpointEvidence &evidence)
{
    // Passes only when loaded settings exist without an error and the generations agree: 4 against
    // 4 passes, 4 against 5 throws. The test for 0 comes first because evidence of generation 0
    // would otherwise match a state that has none.
    if (state.loading || state.error || !state.settings || state.generation == 0
        || static_cast<qint64>(state.generation) != evidence.topologyGeneration)
        throw StateError(QStringLiteral("Node 尚未接受 endpoint 实际设备拓扑"));
}

// No selection gives no value; with one, selectedDeviceId decides which id it names.
std::optional<QString> fixedVoiceDevice(const std::optional<speechpb::AudioRouterDeviceSelection> &selection)
{
    if (!selection)
        return std::nullopt;
    return selectedDeviceId(*selection);
}

std::vector<LocalAudioDevice> localAudioDevices(const AudioEndpointTopology &topology)
{
    std::vector<LocalAudioDevice> devices;
    for (const auto &device : topology.devices) {
        LocalAudioDevice local;
        local.deviceId = device.id;
        local.label = device.label;
        local.systemDefault = device.isSystemDefault;
        // A flag rather than a kind: whatever is not an input counts as an output from here on.
        local.input = device.kind == AudioEndpointDeviceKind::input;
        // Negative rates become 0 before the unsigned cast, so 48000 stays 48000 and -1 gives 0
        // instead of 4294967295. The entry is kept, so the list has as many rates as the device
        // reported.
        for (const int rate : device.sampleRates)
            local.sampleRatesHz.push_back(static_cast<quint32>(std::max(rate, 0)));
        local.maximumChannels = static_cast<quint32>(std::max(device.maxChannels, 0));
        devices.push_back(local);
    }
    return devices;
}

// Goes through LocalAudioDevice, the form audioRouterDevice takes, and stamps all devices with the
// one generation of their topology.
QList<speechpb::AudioRouterDevice> audioRouterDevicesForTopology(const AudioEndpointTopology &topology)
{
    QList<speechpb::AudioRouterDevice> devices;
    // Generation 3 stays 3 and -1 becomes 0; a plain cast would give a huge number that matches no
    // topology.
    const quint64 generation = static_cast<quint64>(std::max<qint64>(topology.generation, 0));
    for (const auto &local : localAudioDevices(topology))
        devices << audioRouterDevice(local, generation);
    return devices;
}

// Sets no request id or expected revision, unlike addressed: the watch names a session and its
// generation, not a particular revision of it.
speechpb::WatchVoiceRealtimeSessionRequest voiceSessionWatchRequest(const speechpb::VoiceRealtimeSessionSnapshot &held)
{
    speechpb::WatchVoiceRealtimeSessionRequest request;
    request.set_session_id(held.session_id());
    request.set_session_generation(held.session_generation());
    return request;
}
