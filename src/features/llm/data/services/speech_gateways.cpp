/*
 * Puts the speech calls behind gateway classes that share one route to the node agent. Calls with
 * a single reply go through unary, stream calls go straight to speechTakeChannel, and both end in
 * an exception there. The difference for a caller is when it shows: a unary failure is held in the
 * task and rises on co_await, while a stream method throws during the call itself. The gateways
 * keep no state of their own beyond the service name they give to BaseGrpcService.
 */
#include "features/llm/data/services/speech_gateways.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"

namespace {

// Takes the node agent's channel; a transport failure becomes its public form.
// In this edition taking it always fails, so nothing after it is reached.
[[noreturn]] void speechTakeChannel(const BaseGrpcService &service)
{
    // Only transport errors are translated, with the calling service's own handler; other
    // exceptions pass through unchanged.
    try {
        nodeAgentChannel();
    } catch (const GrpcTransportError &error) {
        throw service.handleGrpcError(error);
    }
    // Keeps the noreturn promise even when the channel call returns normally. The stream methods
    // depend on it, as they have no return statement.
    throw StateError(kNodeAgentUnavailableText);
}

// Reply cannot be deduced from the argument, so each caller names it.
template <typename Reply>
QCoro::Task<Reply> unary(const BaseGrpcService &service)
{
    speechTakeChannel(service);
    // The co_return makes this function a coroutine. Without it the exception would leave at the
    // call instead of being stored in the task.
    co_return Reply();
}

} // namespace

VoiceSessionGrpcGateway::VoiceSessionGrpcGateway()
    : BaseGrpcService(QStringLiteral("VoiceSessionGrpcGateway"))
{
}

QCoro::Task<speechpb::GetVoiceRealtimeCapabilitiesResponse> VoiceSessionGrpcGateway::getCapabilities()
{
    return unary<speechpb::GetVoiceRealtimeCapabilitiesResponse>(*this);
}

QCoro::Task<speechpb::CreateVoiceRealtimeSessionResponse> VoiceSessionGrpcGateway::create(
    speechpb::CreateVoiceRealtimeSessionRequest)
{
    return unary<speechpb::CreateVoiceRealtimeSessionResponse>(*this);
}

QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::submitAnswer(
    speechpb::SubmitVoiceRealtimeAnswerRequest)
{
    return unary<speechpb::VoiceRealtimeSessionSnapshot>(*this);
}

QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::addCandidate(
    speechpb::AddVoiceRealtimeRemoteIceCandidateRequest)
{
    return unary<speechpb::VoiceRealtimeSessionSnapshot>(*this);
}

QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::reportEndpoint(
    speechpb::ReportVoiceRealtimeEndpointRequest)
{
    return unary<speechpb::VoiceRealtimeSessionSnapshot>(*this);
}

QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::control(
    speechpb::ControlVoiceRealtimeSessionRequest)
{
    return unary<speechpb::VoiceRealtimeSessionSnapshot>(*this);
}

QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::close(
    speechpb::CloseVoiceRealtimeSessionRequest)
{
    return unary<speechpb::VoiceRealtimeSessionSnapshot>(*this);
}

// Throws at the call, before a Stream exists, so the caller must guard the call and not just the
// reading of events.
Stream<speechpb::VoiceRealtimeSessionEvent> VoiceSessionGrpcGateway::watch(speechpb::WatchVoiceRealtimeSessionRequest)
{
    speechTakeChannel(*this);
}

VoiceDeviceGrpcGateway::VoiceDeviceGrpcGateway()
    : BaseGrpcService(QStringLiteral("VoiceDeviceGrpcGateway"))
{
}

QCoro::Task<speechpb::ReportRemoteAudioRouterTopologyResponse> VoiceDeviceGrpcGateway::reportTopology(
    speechpb::ReportRemoteAudioRouterTopologyRequest)
{
    return unary<speechpb::ReportRemoteAudioRouterTopologyResponse>(*this);
}

// Fails at the call like VoiceSessionGrpcGateway::watch, whereas reportTopology fails when its
// task is awaited.
Stream<speechpb::AudioRouterDeviceEvent> VoiceDeviceGrpcGateway::watchDeviceEvents(
    speechpb::WatchAudioRouterDeviceEventsRequest)
{
    speechTakeChannel(*this);
}

speechpb::GetVoiceAssistantSettingsRequest voiceAssistantSettingsRequest(const ProfileIdentityScope &scope)
{
    speechpb::GetVoiceAssistantSettingsRequest request;
    // The field is unsigned, so a negative generation is raised to 0 first: 7 stays 7 and -1
    // becomes 0. A bare cast would turn -1 into 18446744073709551615.
    request.set_expected_profile_generation(static_cast<quint64>(std::max<qint64>(scope.generation, 0)));
    return request;
}

VoiceAssistantSettingsGrpcGateway::VoiceAssistantSettingsGrpcGateway()
    : BaseGrpcService(QStringLiteral("VoiceAssistantSettingsGrpcGateway"))
{
}

QCoro::Task<speechpb::VoiceAssistantSettingsResponse> VoiceAssistantSettingsGrpcGateway::get(ProfileIdentityScope scope)
{
    const auto request = voiceAssistantSettingsRequest(scope);
    Q_UNUSED(request);
    return unary<speechpb::VoiceAssistantSettingsResponse>(*this);
}

// Takes the strings by value and moves them in, so a caller that passes temporaries pays for no
// copy.
SystemTTSWatchRequest::SystemTTSWatchRequest(QString mediaSessionGeneration, QString mediaSessionId, QString requestId,
                                             QString spaceId, QString threadId)
    : mediaSessionGeneration(std::move(mediaSessionGeneration))
    , mediaSessionId(std::move(mediaSessionId))
    , requestId(std::move(requestId))
    , spaceId(std::move(spaceId))
    , threadId(std::move(threadId))
{
}

SystemTTSGrpcService &SystemTTSGrpcService::instance()
{
    // Built on the first call and kept until the program ends; C++ makes this initialisation
    // happen once even when threads race for it.
    static SystemTTSGrpcService service;
    return service;
}

SystemTTSGrpcService::SystemTTSGrpcService()
    : BaseGrpcService(QStringLiteral("SystemTTSGrpcService"))
{
}

speechpb::SystemTTSState SystemTTSGrpcService::stateOf(const speechpb::SystemTTSResponse &reply) const
{
    // Both conditions are needed: success without a state throws too, because a default state
    // would look like a real one.
    if (reply.success() && reply.has_state())
        return reply.state();
    // Without an error record the handler gets a null pointer and has to build the failure from
    // that alone.
    throw handleCommonError(reply.has_error() ? &reply.error() : nullptr);
}

// A transport failure leaves at the co_await, so stateOf sees replies only and deals with the
// failures reported inside them. configure and control follow the same two steps.
QCoro::Task<speechpb::SystemTTSState> SystemTTSGrpcService::inspect()
{
    auto call = unary<speechpb::SystemTTSResponse>(*this);
    const auto reply = co_await call;
    co_return stateOf(reply);
}

QCoro::Task<speechpb::SystemTTSState> SystemTTSGrpcService::configure(speechpb::SystemTTSConfiguration)
{
    auto call = unary<speechpb::SystemTTSResponse>(*this);
    const auto reply = co_await call;
    co_return stateOf(reply);
}

QCoro::Task<speechpb::SystemTTSState> SystemTTSGrpcService::control(speechpb::SystemTTSControlAction action)
{
    speechpb::ControlSystemTTSRequest request;
    request.set_action(action);
    auto call = unary<speechpb::SystemTTSResponse>(*this);
    const auto reply = co_await call;
    co_return stateOf(reply);
}

// This and downloadModel throw directly, while the three state calls of this class report their
// failure through the task.
Stream<speechpb::SystemTTSPlaybackEvent> SystemTTSGrpcService::watchPlayback(SystemTTSWatchRequest)
{
    speechTakeChannel(*this);
}

Stream<speechpb::SystemTTSModelDownloadProgress> SystemTTSGrpcService::downloadModel(QString)
{
    speechTakeChannel(*this);
}

// One shared object for the process, created on first use; the constructor is protected, so
// outside code comes through here.
SpeechInputGrpcService &SpeechInputGrpcService::instance()
{
    static SpeechInputGrpcService service;
    return service;
}

SpeechInputGrpcService::SpeechInputGrpcService()
    : BaseGrpcService(QStringLiteral("SpeechInputGrpcService"))
{
}

// Returns the reply unexamined, unlike the SystemTTS calls: a caller has to inspect its contents
// itself.
QCoro::Task<speechpb::GetASRCapabilitiesResponse> SpeechInputGrpcService::getASRCapabilities()
{
    return unary<speechpb::GetASRCapabilitiesResponse>(*this);
}

QCoro::Task<speechpb::GetKWSCapabilitiesResponse> SpeechInputGrpcService::getKWSCapabilities()
{
    return unary<speechpb::GetKWSCapabilitiesResponse>(*this);
}
