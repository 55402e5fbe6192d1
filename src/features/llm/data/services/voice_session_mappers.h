#pragma once

#include "features/llm/domain/models/voice/voice_models.h"

#include <QtCore/QList>

#include <exception>
#include <optional>

namespace speechpb = tessaramundelion::facade::speech;

// The session phase a snapshot's state stands for; unknown states are failed.
VoiceSessionPhase voiceSessionPhaseFor(const speechpb::VoiceRealtimeSessionSnapshot &snapshot);

speechpb::CreateVoiceRealtimeSessionRequest createVoiceSessionRequest(
    const QString &requestId, speechpb::VoiceRealtimePurpose purpose, const QString &projectId, const QString &threadId,
    bool continuousListening, const speechpb::VoiceRealtimeSpeechPolicyReference &policy);

// Checks the create reply (StateError "Node 未返回有效 WebRTC offer") and
// gives its ICE servers.
QList<AudioEndpointIceServer> validateVoiceSessionCreate(const speechpb::CreateVoiceRealtimeSessionResponse &reply);

speechpb::SubmitVoiceRealtimeAnswerRequest submitAnswerRequest(const std::string &negotiationGeneration,
                                                               const QString &requestId, const QString &answerSdp,
                                                               const speechpb::VoiceRealtimeSessionSnapshot &held);

speechpb::ReportVoiceRealtimeEndpointRequest buildVoiceEndpointReadyReport(
    const AudioEndpointEvidence &evidence, const std::string &negotiationGeneration, const QString &requestId,
    const speechpb::VoiceRealtimeSessionSnapshot &held);

speechpb::ReportVoiceRealtimeEndpointRequest endpointFailureReport(speechpb::VoiceRealtimeEndpointFailureReason reason,
                                                                   const QString &requestId,
                                                                   const speechpb::VoiceRealtimeSessionSnapshot &held);

// The endpoint kinds map one to one; a platform "PERMISSION_DENIED" is
// permission denied; anything else is an internal failure.
speechpb::VoiceRealtimeEndpointFailureReason voiceEndpointFailureReason(std::exception_ptr error);

// StateError "Node 尚未接受 endpoint 实际设备拓扑" unless the device state
// settled without error on the evidence's generation.
void requireEndpointTopologyAccepted(const VoiceDeviceState &state, const AudioEndpointEvidence &evidence);

// The trimmed id of a fixed selection, else none (the system default).
std::optional<QString> fixedVoiceDevice(const std::optional<speechpb::AudioRouterDeviceSelection> &selection);

struct LocalAudioDevice;
std::vector<LocalAudioDevice> localAudioDevices(const AudioEndpointTopology &topology);
QList<speechpb::AudioRouterDevice> audioRouterDevicesForTopology(const AudioEndpointTopology &topology);

speechpb::WatchVoiceRealtimeSessionRequest voiceSessionWatchRequest(const speechpb::VoiceRealtimeSessionSnapshot &held);
