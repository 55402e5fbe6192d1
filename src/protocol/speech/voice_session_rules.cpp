/*
 * Holds the rules of a realtime voice session from the capability check to the close. A session
 * starts with the checked capabilities, a policy reference and a config; the create answer must
 * bring a usable offer, which answerDescription answers. From then on VoiceSnapshotHolder keeps
 * the newest snapshot, and the control, close and ICE requests copy session id, generation and
 * revision from the snapshot they are given. Local ICE candidates are checked by
 * VoiceLocalIceSequence and wait in VoiceIceCandidateQueue until the answer is accepted. Broken
 * answers of the node throw StateError through fail.
 */
#include "protocol/speech/voice_session_rules.h"

#include "base/errors.h"
#include "protocol/wire/encoding.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace speechpb = tessaramundelion::facade::speech;

namespace {

// Whitespace counts as blank, so an id or SDP made of spaces is treated as missing.
bool isBlank(const std::string &text)
{
    return QString::fromStdString(text).trimmed().isEmpty();
}

std::string trimmed(const std::string &text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

[[noreturn]] void fail(const char *message)
{
    throw StateError(QString::fromUtf8(message));
}

// The part shared by the control requests; the caller adds the one action. The expected revision
// tells the node which state the decision was based on, so the snapshot should be the newest one
// held.
speechpb::ControlVoiceRealtimeSessionRequest controlHeader(const speechpb::VoiceRealtimeSessionSnapshot &snapshot,
                                                           const QString &requestId)
{
    speechpb::ControlVoiceRealtimeSessionRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_session_id(snapshot.session_id());
    request.set_session_generation(snapshot.session_generation());
    request.set_expected_revision(snapshot.revision());
    return request;
}

} // namespace

void checkVoiceRealtimeCapabilities(const speechpb::GetVoiceRealtimeCapabilitiesResponse &response)
{
    // Reading the field before has_capabilities() is tested is fine: protobuf returns a default
    // instance for an unset message. The presence test is still needed to tell a missing record
    // from a real one.
    const auto &capabilities = response.capabilities();
    if (response.has_error() || !response.has_capabilities() || !capabilities.available())
        fail("Node 实时语音媒体服务不可用");
    const auto &opus = capabilities.opus();
    // MIME types are compared without regard to case, so "audio/OPUS" passes. Clock rate and
    // channel count must match exactly, as answerSupportsOpus later looks for the same
    // opus/48000/2.
    if (QString::fromStdString(opus.mime_type()).compare(u"audio/opus", Qt::CaseInsensitive) != 0
        || opus.clock_rate() != 48000 || opus.channels() != 2)
        fail("Node 未提供 V1 opus/48000/2 能力");
}

// Turns 64 hex digits into 32 raw bytes, and anything else into an empty array instead of a throw.
// Surrounding blanks and capital letters are accepted, since the text is trimmed and lowered
// before the pattern is applied. The pattern is static and so compiled only once.
QByteArray decodeVoicePolicyDigest(const QString &digest)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    const QString normalized = digest.trimmed().toLower();
    if (normalized.size() != 64 || !pattern.match(normalized).hasMatch())
        return {};
    return QByteArray::fromHex(normalized.toLatin1());
}

speechpb::VoiceRealtimeSpeechPolicyReference speechPolicyReference(const speechpb::SpeechRoutingPolicy &policy)
{
    const QByteArray digest = decodeVoicePolicyDigest(QString::fromStdString(policy.digest()));
    // The size test is also what catches a malformed digest, for which decodeVoicePolicyDigest
    // returns 0 bytes. The version must be positive before the cast below, as a negative one would
    // turn into a huge unsigned revision.
    if (isBlank(policy.policy_id()) || policy.version() <= 0 || digest.size() != 32)
        fail("Node 语音路由策略引用无效");
    speechpb::VoiceRealtimeSpeechPolicyReference reference;
    reference.set_policy_id(policy.policy_id());
    reference.set_policy_revision(static_cast<uint64_t>(policy.version()));
    reference.set_policy_digest(digest.constData(), static_cast<size_t>(digest.size()));
    return reference;
}

// Asks for each feature as preferred, not required. meetingLiveConfig uses the same settings, so a
// change here affects meeting recordings as well as voice sessions.
speechpb::VoiceRealtimeAudioProcessingRequest preferredAudioProcessing()
{
    speechpb::VoiceRealtimeAudioProcessingRequest processing;
    processing.set_acoustic_echo_cancellation(speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    processing.set_noise_suppression(speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    processing.set_automatic_gain_control(speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    processing.set_discontinuous_transmission(speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    processing.set_in_band_fec(speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    return processing;
}

speechpb::VoiceRealtimeSessionConfig voiceSessionConfig(speechpb::VoiceRealtimePurpose purpose,
                                                        const QString &projectId, const QString &threadId,
                                                        bool continuousListening,
                                                        const speechpb::VoiceRealtimeSpeechPolicyReference &policy)
{
    speechpb::VoiceRealtimeSessionConfig config;
    config.set_purpose(purpose);
    config.set_project_id(projectId.trimmed().toStdString());
    config.set_thread_id(threadId.trimmed().toStdString());
    // Language, barge-in, ICE policy and endpoint kind are the same for every purpose; the caller
    // varies only the purpose, the ids, continuous listening and the policy.
    config.set_language_code("zh-CN");
    config.mutable_speech_policy_ref()->CopyFrom(policy);
    config.set_continuous_listening(continuousListening);
    config.set_enable_barge_in(true);
    config.set_ice_transport_policy(speechpb::VOICE_REALTIME_ICE_TRANSPORT_POLICY_ALL);
    config.set_endpoint_kind(speechpb::VOICE_REALTIME_ENDPOINT_KIND_REMOTE_WEBRTC_CLIENT);
    *config.mutable_audio_processing() = preferredAudioProcessing();
    return config;
}

void checkCreateVoiceRealtimeSessionResponse(const speechpb::CreateVoiceRealtimeSessionResponse &response)
{
    // A bare presence test is not enough: the offer must have the type OFFER and a non-blank SDP.
    // Its negotiation generation must not be blank either, because the answer has to repeat it.
    // Revision 0 is refused, as reconcileVoiceSnapshot would reject such a snapshot too.
    const bool valid = response.has_session() && response.has_local_offer() && !response.session().has_error()
                       && response.session().revision() > 0
                       && readEnum(response.local_offer().type()) == speechpb::VOICE_REALTIME_SDP_TYPE_OFFER
                       && !isBlank(response.local_offer().sdp())
                       && !isBlank(response.local_offer().negotiation_generation());
    if (!valid)
        fail("Node 未返回有效 WebRTC offer");
}

bool answerSupportsOpus(const QString &sdp)
{
    // Searches the whole SDP text, lowered first because the codec name may be written in any
    // case: "a=rtpmap:111 OPUS/48000/2" matches.
    return sdp.toLower().contains(u"opus/48000/2");
}

speechpb::VoiceRealtimeSessionDescription answerDescription(const QString &sdp,
                                                            const std::string &negotiationGeneration)
{
    // The digest and the sent SDP come from the same UTF-8 bytes. Changing line ends or trimming
    // between the two steps would make them disagree. The digest travels as 32 raw bytes, not as
    // hex.
    const QByteArray utf8 = sdp.toUtf8();
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    speechpb::VoiceRealtimeSessionDescription description;
    description.set_type(speechpb::VOICE_REALTIME_SDP_TYPE_ANSWER);
    description.set_sdp(utf8.toStdString());
    description.set_sha256(digest.constData(), static_cast<size_t>(digest.size()));
    description.set_negotiation_generation(negotiationGeneration);
    return description;
}

// Decides without changing anything; VoiceSnapshotHolder::accept applies the result. The incoming
// snapshot is validated first, so even the very first one must have an identity and a revision
// above 0.
VoiceSnapshotDecision reconcileVoiceSnapshot(const std::optional<speechpb::VoiceRealtimeSessionSnapshot> &held,
                                             const speechpb::VoiceRealtimeSessionSnapshot &incoming)
{
    if (incoming.has_error() || isBlank(incoming.session_id()) || isBlank(incoming.session_generation())
        || incoming.revision() == 0)
        fail("Node 返回无效实时语音快照");
    if (!held)
        return VoiceSnapshotDecision::accept;
    // Comes before the revision tests, because revisions are comparable only within one session
    // and generation.
    if (incoming.session_id() != held->session_id() || incoming.session_generation() != held->session_generation())
        fail("Node 实时语音快照身份冲突");
    if (incoming.revision() < held->revision())
        return VoiceSnapshotDecision::ignore;
    if (incoming.revision() > held->revision())
        return VoiceSnapshotDecision::accept;
    // One revision must stand for one content. With revision 5 held, 4 is ignored and 6 accepted;
    // another 5 is ignored if it encodes to the same bytes and throws if not. The encoding has to
    // be deterministic, or equal messages could differ in their bytes.
    if (encodeDeterministic(incoming) != encodeDeterministic(*held))
        fail("Node 同 revision 返回了不同实时语音快照");
    return VoiceSnapshotDecision::ignore;
}

bool VoiceSnapshotHolder::accept(const speechpb::VoiceRealtimeSessionSnapshot &snapshot)
{
    // False means that nothing changed, either because the snapshot is older or because it repeats
    // the held one. If the reconciliation throws, the held snapshot stays.
    if (reconcileVoiceSnapshot(m_held, snapshot) == VoiceSnapshotDecision::ignore)
        return false;
    m_held = snapshot;
    return true;
}

speechpb::ControlVoiceRealtimeSessionRequest cancelRunRequest(const speechpb::VoiceRealtimeSessionSnapshot &snapshot,
                                                              const QString &requestId)
{
    // The run id comes from the snapshot, not from the caller, so the request names the run that
    // was current at that revision. A blank id means that no run is active, and the trimmed id is
    // what gets sent.
    const std::string runId = trimmed(snapshot.current_run_id());
    if (runId.empty())
        fail("当前没有可取消的 Agent 任务");
    auto request = controlHeader(snapshot, requestId);
    request.mutable_cancel_run()->set_run_id(runId);
    return request;
}

speechpb::ControlVoiceRealtimeSessionRequest stopPlaybackRequest(const speechpb::VoiceRealtimeSessionSnapshot &snapshot,
                                                                 const QString &requestId)
{
    const std::string turnId = trimmed(snapshot.current_output_turn_id());
    // Follows the pattern of cancelRunRequest with the output turn: without one there is no
    // playback to stop, and the request is refused before it is built.
    if (turnId.empty())
        fail("当前没有可停止的语音播报");
    auto request = controlHeader(snapshot, requestId);
    request.mutable_stop_playback()->set_output_turn_id(turnId);
    return request;
}

std::optional<speechpb::CloseVoiceRealtimeSessionRequest> closeSessionRequest(
    const speechpb::VoiceRealtimeSessionSnapshot &snapshot, const QString &requestId)
{
    // Returns no request instead of throwing, since a session without identity or revision cannot
    // be named to the node. Callers can therefore use it during cleanup without handling an error.
    if (isBlank(snapshot.session_id()) || isBlank(snapshot.session_generation()) || snapshot.revision() == 0)
        return std::nullopt;
    speechpb::CloseVoiceRealtimeSessionRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_session_id(snapshot.session_id());
    request.set_session_generation(snapshot.session_generation());
    request.set_expected_revision(snapshot.revision());
    return request;
}

speechpb::VoiceRealtimeEndpointFailureReason endpointFailureReason(VoiceEndpointFailureKind kind,
                                                                   const QString &platformCode)
{
    switch (kind) {
    case VoiceEndpointFailureKind::permissionDenied:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PERMISSION_DENIED;
    case VoiceEndpointFailureKind::deviceUnavailable:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_DEVICE_UNAVAILABLE;
    case VoiceEndpointFailureKind::deviceRemoved:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_DEVICE_REMOVED;
    case VoiceEndpointFailureKind::trackMismatch:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_TRACK_MISMATCH;
    case VoiceEndpointFailureKind::negotiationMismatch:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_NEGOTIATION_MISMATCH;
    case VoiceEndpointFailureKind::processingUnavailable:
        return speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PROCESSING_UNAVAILABLE;
    // Only this kind leaves the switch and lets the platform code decide; a specific kind wins
    // over whatever the code says. With no default label, compilers can warn when a new kind is
    // not handled.
    case VoiceEndpointFailureKind::other:
        break;
    }
    return platformCode == u"PERMISSION_DENIED" ? speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PERMISSION_DENIED
                                                : speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_INTERNAL_FAILED;
}

speechpb::VoiceRealtimeFeatureState featureState(std::optional<bool> enabled)
{
    // A missing value is a third state: the feature could not be had or is not known, which
    // differs from being switched off.
    if (!enabled)
        return speechpb::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE;
    return *enabled ? speechpb::VOICE_REALTIME_FEATURE_STATE_ENABLED : speechpb::VOICE_REALTIME_FEATURE_STATE_DISABLED;
}

bool VoiceLocalIceSequence::accept(const LocalIceCandidate &candidate)
{
    // The end marker is final: a candidate or a second marker after it is refused.
    if (m_ended)
        return false;
    if (candidate.endOfCandidates) {
        // A marker that also carries candidate text is contradictory. It is refused without ending
        // the sequence, so a proper marker can still follow.
        if (!candidate.candidate.isEmpty())
            return false;
        m_ended = true;
        return true;
    }
    // An ordinary candidate needs text and a media line index of 0 or more. The end marker
    // returned earlier and is not held to this index rule.
    return !candidate.candidate.trimmed().isEmpty() && candidate.sdpMlineIndex >= 0;
}

void VoiceIceCandidateQueue::add(const LocalIceCandidate &candidate)
{
    m_pending.push_back(candidate);
}

std::optional<speechpb::VoiceRealtimeIceCandidate> VoiceIceCandidateQueue::takeNext(
    const std::string &negotiationGeneration)
{
    // Candidates gathered early stay queued until the answer is accepted, as the node needs the
    // answer before it can place them. No value therefore means either "not yet" or "nothing
    // left".
    if (!m_answerAccepted || m_pending.empty())
        return std::nullopt;
    // A copy, not a reference: the erase below would leave a reference pointing at the next
    // element. Once taken, a candidate is gone from the queue, so a caller that wants to repeat a
    // failed send must keep the returned message.
    const LocalIceCandidate local = m_pending.front();
    m_pending.erase(m_pending.begin());
    speechpb::VoiceRealtimeIceCandidate candidate;
    candidate.set_candidate(local.candidate.toStdString());
    candidate.set_sdp_mid(local.sdpMid.toStdString());
    // An end marker may arrive with index -1, which the cast alone would turn into 4294967295; the
    // clamp makes it 0.
    candidate.set_sdp_mline_index(static_cast<quint32>(std::max(local.sdpMlineIndex, 0)));
    candidate.set_end_of_candidates(local.endOfCandidates);
    candidate.set_ice_generation(negotiationGeneration);
    // Counted when a candidate is taken, not when it is added, so the numbers follow the sending
    // order without gaps and a call that returns nothing uses none.
    candidate.set_candidate_revision(++m_revision);
    return candidate;
}

speechpb::AddVoiceRealtimeRemoteIceCandidateRequest iceCandidateRequest(
    const speechpb::VoiceRealtimeSessionSnapshot &snapshot, const speechpb::VoiceRealtimeIceCandidate &candidate,
    const QString &requestId)
{
    speechpb::AddVoiceRealtimeRemoteIceCandidateRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_session_id(snapshot.session_id());
    request.set_session_generation(snapshot.session_generation());
    // Taken from the snapshot at the time of the call. When several candidates are sent in a row,
    // each request should be built from the snapshot held by then, not from one saved at the
    // start.
    request.set_expected_session_revision(snapshot.revision());
    *request.mutable_candidate() = candidate;
    return request;
}
