#pragma once

#include "tessaramundelion/facade/speech/voice_realtime.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

// What the client requires of the realtime voice session messages. Every
// failed check throws StateError with the text the voice screen shows.

// Needs an answer without error, with capabilities, the media service up and the Opus profile audio/opus (any case),
// 48000 Hz, 2 channels.
void checkVoiceRealtimeCapabilities(
    const tessaramundelion::facade::speech::GetVoiceRealtimeCapabilitiesResponse &response);

// The 32 bytes of a policy digest written as 64 hex digits (trimmed, any
// case); empty for anything else.
QByteArray decodeVoicePolicyDigest(const QString &digest);

// The policy reference a session pins: non-blank id, version above 0 and a valid digest.
tessaramundelion::facade::speech::VoiceRealtimeSpeechPolicyReference speechPolicyReference(
    const tessaramundelion::facade::speech::SpeechRoutingPolicy &policy);

// Every audio-processing feature asked for as preferred (voice sessions and meetings alike).
tessaramundelion::facade::speech::VoiceRealtimeAudioProcessingRequest preferredAudioProcessing();

// The session configuration of the assistant's voice session.
tessaramundelion::facade::speech::VoiceRealtimeSessionConfig voiceSessionConfig(
    tessaramundelion::facade::speech::VoiceRealtimePurpose purpose, const QString &projectId, const QString &threadId,
    bool continuousListening, const tessaramundelion::facade::speech::VoiceRealtimeSpeechPolicyReference &policy);

// The create answer must carry a valid first snapshot and a usable SDP offer.
void checkCreateVoiceRealtimeSessionResponse(
    const tessaramundelion::facade::speech::CreateVoiceRealtimeSessionResponse &response);

// Whether an answer SDP negotiated Opus at 48000 Hz with 2 channels.
bool answerSupportsOpus(const QString &sdp);

// The client's answer: the SDP, its SHA-256 over the UTF-8 bytes and the offer's generation.
tessaramundelion::facade::speech::VoiceRealtimeSessionDescription answerDescription(
    const QString &sdp, const std::string &negotiationGeneration);

enum class VoiceSnapshotDecision { accept, ignore };

// Whether an incoming snapshot replaces the held one: invalid snapshots and a
// change of identity throw; a lower revision is a late reply; one revision
// with two contents throws.
VoiceSnapshotDecision reconcileVoiceSnapshot(
    const std::optional<tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot> &held,
    const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &incoming);

// Holds the latest accepted snapshot of one session.
class VoiceSnapshotHolder final
{
public:
    // True when the snapshot replaced the held one, false when it was ignored.
    bool accept(const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &snapshot);
    const std::optional<tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot> &held() const { return m_held; }

private:
    std::optional<tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot> m_held;
};

// Control requests from the held snapshot; blank targets refuse before anything is built.
tessaramundelion::facade::speech::ControlVoiceRealtimeSessionRequest cancelRunRequest(
    const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &snapshot, const QString &requestId);
tessaramundelion::facade::speech::ControlVoiceRealtimeSessionRequest stopPlaybackRequest(
    const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &snapshot, const QString &requestId);

// Built only for a snapshot with a session id, a generation and a revision above 0.
std::optional<tessaramundelion::facade::speech::CloseVoiceRealtimeSessionRequest> closeSessionRequest(
    const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &snapshot, const QString &requestId);

// How the local endpoint failed.
enum class VoiceEndpointFailureKind {
    permissionDenied,
    deviceUnavailable,
    deviceRemoved,
    trackMismatch,
    negotiationMismatch,
    processingUnavailable,
    other,
};

// other with the platform code "PERMISSION_DENIED" still counts as permission denied.
tessaramundelion::facade::speech::VoiceRealtimeEndpointFailureReason endpointFailureReason(
    VoiceEndpointFailureKind kind, const QString &platformCode = {});

// Evidence of one processing feature: on, off or unknown.
tessaramundelion::facade::speech::VoiceRealtimeFeatureState featureState(std::optional<bool> enabled);

// A candidate as the local WebRTC stack reports it.
struct LocalIceCandidate
{
    QString candidate;
    QString sdpMid;
    int sdpMlineIndex = 0;
    bool endOfCandidates = false;

    bool operator==(const LocalIceCandidate &) const = default;
};

// The order guard of one session epoch's local candidates: well-formed
// candidates, then at most one end marker (empty text), then nothing.
class VoiceLocalIceSequence final
{
public:
    explicit VoiceLocalIceSequence(quint64 epoch)
        : m_epoch(epoch)
    {
    }
    quint64 epoch() const { return m_epoch; }
    bool ended() const { return m_ended; }
    bool accept(const LocalIceCandidate &candidate);

private:
    quint64 m_epoch = 0;
    bool m_ended = false;
};

// Local candidates wait until the answer is accepted and then go out one per
// request, in the order produced, with a revision that counts up per session.
class VoiceIceCandidateQueue final
{
public:
    void add(const LocalIceCandidate &candidate);
    void answerAccepted() { m_answerAccepted = true; }
    bool isAnswerAccepted() const { return m_answerAccepted; }
    // The next candidate with its revision and the offer's generation, or
    // nothing while the answer is pending or the queue is empty.
    std::optional<tessaramundelion::facade::speech::VoiceRealtimeIceCandidate> takeNext(
        const std::string &negotiationGeneration);

private:
    std::vector<LocalIceCandidate> m_pending;
    bool m_answerAccepted = false;
    quint64 m_revision = 0;
};

// The request that sends one taken candidate against the held snapshot.
tessaramundelion::facade::speech::AddVoiceRealtimeRemoteIceCandidateRequest iceCandidateRequest(
    const tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot &snapshot,
    const tessaramundelion::facade::speech::VoiceRealtimeIceCandidate &candidate, const QString &requestId);
