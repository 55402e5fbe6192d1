/*
 * Declares the speech calls as abstract gateways, each paired with a gRPC class that also derives
 * from BaseGrpcService for error handling. Callers can hold the abstract type and be given another
 * implementation. Calls with one reply return a QCoro task, and ongoing events come as a Stream.
 * Request objects are passed by value, so a coroutine can own its request while it is suspended.
 * The SystemTTS and speech input services are shared objects reached through instance(), while the
 * voice gateways are constructed by their user.
 */
#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/identity/domain/profile_identity.h"
#include "tessaramundelion/facade/speech/speech.pb.h"
#include "tessaramundelion/facade/speech/voice_realtime.pb.h"

#include <QCoro/QCoroTask>

namespace speechpb = tessaramundelion::facade::speech;

// The node agent's realtime voice calls. Every request is built by the caller.
class VoiceSessionGateway
{
public:
    // Virtual so that an implementation can be deleted through a pointer to the interface.
    virtual ~VoiceSessionGateway() = default;
    virtual QCoro::Task<speechpb::GetVoiceRealtimeCapabilitiesResponse> getCapabilities() = 0;
    // validateVoiceSessionCreate checks this reply and draws the ICE servers from it.
    virtual QCoro::Task<speechpb::CreateVoiceRealtimeSessionResponse> create(
        speechpb::CreateVoiceRealtimeSessionRequest request) = 0;
    // This call and the four after it return a snapshot of the session. Later requests copy their
    // session id, generation and expected revision from a snapshot, so the caller should carry on
    // with the newest one.
    virtual QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> submitAnswer(
        speechpb::SubmitVoiceRealtimeAnswerRequest request) = 0;
    virtual QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> addCandidate(
        speechpb::AddVoiceRealtimeRemoteIceCandidateRequest request) = 0;
    // Takes both outcomes of the endpoint setup: the ready report of buildVoiceEndpointReadyReport
    // and the failure report of endpointFailureReport.
    virtual QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> reportEndpoint(
        speechpb::ReportVoiceRealtimeEndpointRequest request) = 0;
    virtual QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> control(
        speechpb::ControlVoiceRealtimeSessionRequest request) = 0;
    virtual QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> close(
        speechpb::CloseVoiceRealtimeSessionRequest request) = 0;
    // Throws when the watch cannot be opened.
    virtual Stream<speechpb::VoiceRealtimeSessionEvent> watch(speechpb::WatchVoiceRealtimeSessionRequest request) = 0;
};

// The interface gives callers the calls, and BaseGrpcService gives the error translation used when
// the channel cannot be taken.
class VoiceSessionGrpcGateway final : public VoiceSessionGateway, public BaseGrpcService
{
public:
    VoiceSessionGrpcGateway();
    QCoro::Task<speechpb::GetVoiceRealtimeCapabilitiesResponse> getCapabilities() override;
    QCoro::Task<speechpb::CreateVoiceRealtimeSessionResponse> create(
        speechpb::CreateVoiceRealtimeSessionRequest request) override;
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> submitAnswer(
        speechpb::SubmitVoiceRealtimeAnswerRequest request) override;
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> addCandidate(
        speechpb::AddVoiceRealtimeRemoteIceCandidateRequest request) override;
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> reportEndpoint(
        speechpb::ReportVoiceRealtimeEndpointRequest request) override;
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> control(
        speechpb::ControlVoiceRealtimeSessionRequest request) override;
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> close(
        speechpb::CloseVoiceRealtimeSessionRequest request) override;
    // Throws during the call itself, while the task methods above deliver their failure on
    // co_await.
    Stream<speechpb::VoiceRealtimeSessionEvent> watch(speechpb::WatchVoiceRealtimeSessionRequest request) override;
};

// Reports the audio devices of the remote endpoint and listens for device events. Kept apart from
// the session calls, so code that deals with devices needs no voice session gateway.
class VoiceDeviceGateway
{
public:
    virtual ~VoiceDeviceGateway() = default;
    virtual QCoro::Task<speechpb::ReportRemoteAudioRouterTopologyResponse> reportTopology(
        speechpb::ReportRemoteAudioRouterTopologyRequest request) = 0;
    // An implementation may throw here instead of returning a stream, as VoiceDeviceGrpcGateway
    // does.
    virtual Stream<speechpb::AudioRouterDeviceEvent> watchDeviceEvents(
        speechpb::WatchAudioRouterDeviceEventsRequest request) = 0;
};

class VoiceDeviceGrpcGateway final : public VoiceDeviceGateway, public BaseGrpcService
{
public:
    VoiceDeviceGrpcGateway();
    QCoro::Task<speechpb::ReportRemoteAudioRouterTopologyResponse> reportTopology(
        speechpb::ReportRemoteAudioRouterTopologyRequest request) override;
    Stream<speechpb::AudioRouterDeviceEvent> watchDeviceEvents(
        speechpb::WatchAudioRouterDeviceEventsRequest request) override;
};

// A single read of the settings. The scope's generation tells which profile state the caller
// expects.
class VoiceAssistantSettingsGateway
{
public:
    virtual ~VoiceAssistantSettingsGateway() = default;
    // The scope is passed by value, so the caller's object may change or vanish while the task is
    // pending.
    virtual QCoro::Task<speechpb::VoiceAssistantSettingsResponse> get(ProfileIdentityScope scope) = 0;
};

class VoiceAssistantSettingsGrpcGateway final : public VoiceAssistantSettingsGateway, public BaseGrpcService
{
public:
    VoiceAssistantSettingsGrpcGateway();
    QCoro::Task<speechpb::VoiceAssistantSettingsResponse> get(ProfileIdentityScope scope) override;
};

// Asks the settings for the scope's generation.
speechpb::GetVoiceAssistantSettingsRequest voiceAssistantSettingsRequest(const ProfileIdentityScope &scope);

// Not an aggregate: passed to coroutines.
struct SystemTTSWatchRequest
{
    // All five parameters are QStrings, so the compiler cannot catch two that are swapped; keep to
    // the order of the fields below.
    SystemTTSWatchRequest(QString mediaSessionGeneration, QString mediaSessionId, QString requestId, QString spaceId,
                          QString threadId);
    QString mediaSessionGeneration;
    QString mediaSessionId;
    QString requestId;
    QString spaceId;
    QString threadId;
};

// The first three calls each give the resulting state, so a caller can replace what it holds after
// any of them. Playback and model download report over time and are therefore streams.
class SystemTTSGateway
{
public:
    virtual ~SystemTTSGateway() = default;
    virtual QCoro::Task<speechpb::SystemTTSState> inspect() = 0;
    virtual QCoro::Task<speechpb::SystemTTSState> configure(speechpb::SystemTTSConfiguration configuration) = 0;
    virtual QCoro::Task<speechpb::SystemTTSState> control(speechpb::SystemTTSControlAction action) = 0;
    virtual Stream<speechpb::SystemTTSPlaybackEvent> watchPlayback(SystemTTSWatchRequest request) = 0;
    virtual Stream<speechpb::SystemTTSModelDownloadProgress> downloadModel(QString modelId) = 0;
};

// The three state calls share stateOf, which turns a reply without a usable state into an
// exception. Callers thus never have to check a success flag.
class SystemTTSGrpcService final : public SystemTTSGateway, public BaseGrpcService
{
public:
    static SystemTTSGrpcService &instance();

    QCoro::Task<speechpb::SystemTTSState> inspect() override;
    QCoro::Task<speechpb::SystemTTSState> configure(speechpb::SystemTTSConfiguration configuration) override;
    QCoro::Task<speechpb::SystemTTSState> control(speechpb::SystemTTSControlAction action) override;
    Stream<speechpb::SystemTTSPlaybackEvent> watchPlayback(SystemTTSWatchRequest request) override;
    Stream<speechpb::SystemTTSModelDownloadProgress> downloadModel(QString modelId) override;

    // A successful reply with a state gives the state; anything else throws
    // the public failure of its error record.
    speechpb::SystemTTSState stateOf(const speechpb::SystemTTSResponse &reply) const;

private:
    // Private, so instance() is the only way to get an object and everyone shares it.
    SystemTTSGrpcService();
};

// The agent's speech recognition and keyword-spotting models.
class SpeechInputGrpcService : public BaseGrpcService
{
public:
    // Returns the base class object itself; a subclass is not picked up here and must be handed to
    // its users another way.
    static SpeechInputGrpcService &instance();
    // Virtual, as is the next method, so a subclass can supply its own capabilities.
    virtual QCoro::Task<speechpb::GetASRCapabilitiesResponse> getASRCapabilities();
    virtual QCoro::Task<speechpb::GetKWSCapabilitiesResponse> getKWSCapabilities();

protected:
    // Protected rather than private, which leaves room for subclasses while outside code still has
    // to use instance().
    SpeechInputGrpcService();
};
