/*
 * Declares the notifier that publishes voice session state while coroutines work with a session
 * gateway, an audio endpoint and a speech policy loader. Each step coroutine, from the SDP answer
 * to the controls, takes the epoch it belongs to, so its work can be matched against the
 * controller's current epoch through isCurrent(). The held snapshot, the waiting ICE candidates
 * and the two result chains are shared between these coroutines, so they can change at any
 * suspension point.
 */
#pragma once

#include "core/async/async_result.h"
#include "core/state/providers.h"
#include "features/llm/data/audio/audio_endpoint_providers.h"
#include "features/llm/data/services/speech_gateways.h"
#include "features/llm/domain/models/voice/voice_models.h"
#include "protocol/speech/voice_session_rules.h"

#include <QtCore/QMetaObject>

#include <functional>
#include <memory>

using VoiceSpeechPolicyLoader = std::function<QCoro::Task<speechpb::SpeechRoutingPolicy>()>;

extern const Provider<std::shared_ptr<VoiceSessionGateway>> voiceSessionGatewayProvider;
VoiceSpeechPolicyLoader defaultVoiceSpeechPolicyLoader();
extern const Provider<VoiceSpeechPolicyLoader> voiceSpeechPolicyLoaderProvider;

// One realtime voice session at a time with the node agent. Stale work is
// dropped by an epoch that every start and close raises; mutations sent to
// the agent run one at a time, in order, on one chain; no locks.
class VoiceSessionController final : public Notifier<VoiceSessionState>
{
public:
    VoiceSessionState build() override;

    // Failures after the start began end in the failed phase, not thrown.
    QCoro::Task<> start(bool continuousListening, QString projectId, speechpb::VoiceRealtimePurpose purpose,
                        QString threadId);
    // Never throws; a reason ends in failed with that error.
    QCoro::Task<> close(std::exception_ptr reason = nullptr);
    QCoro::Task<> cancelRun();
    QCoro::Task<> stopPlayback();

private:
    using Step = std::function<QCoro::Task<>()>;

    // The strings come by value because a coroutine frame keeps its own copy of value parameters,
    // while a reference could dangle after the first suspension.
    QCoro::Task<> runStart(quint64 epoch, bool continuousListening, QString projectId,
                           speechpb::VoiceRealtimePurpose purpose, QString threadId);
    // Takes a callable rather than a task because a QCoro task starts running as soon as its
    // coroutine is called, which would be too early for queued work. If a step is a capturing
    // lambda coroutine, its captures live in the function object, which must therefore outlive the
    // task.
    QCoro::Task<> enqueueMutation(Step step);
    // Holds only for the moment of the call, so it has to be asked again after each co_await. Work
    // begun at epoch 4 is stale once m_epoch is 5, and after disposal even an equal epoch fails.
    bool isCurrent(quint64 epoch) const { return !m_disposed && epoch == m_epoch; }
    void publish(const VoiceSessionState &next);
    void acceptSnapshot(const speechpb::VoiceRealtimeSessionSnapshot &snapshot, quint64 epoch);
    const speechpb::VoiceRealtimeSessionSnapshot &requireSnapshot() const;
    void queueLocalCandidate(quint64 epoch, const AudioEndpointIceCandidate &candidate);
    void flushCandidates(quint64 epoch);
    QCoro::Task<> sendCandidate(quint64 epoch, speechpb::VoiceRealtimeIceCandidate candidate);
    QCoro::Task<> candidateStep(quint64 epoch, speechpb::VoiceRealtimeIceCandidate candidate);
    QCoro::Task<> answerStep(quint64 epoch, QString answerSdp);
    QCoro::Task<> readyStep(quint64 epoch, AudioEndpointEvidence evidence);
    QCoro::Task<> failureStep(quint64 epoch, speechpb::VoiceRealtimeEndpointFailureReason reason);
    QCoro::Task<> controlStep(quint64 epoch, bool cancelRun);
    QCoro::Task<> control(bool cancelRun);
    void onEndpointState(quint64 epoch, AudioEndpointConnectionState endpointState);
    void startWatch(const speechpb::VoiceRealtimeSessionSnapshot &snapshot, quint64 epoch);
    void applyEvent(quint64 epoch, const speechpb::VoiceRealtimeSessionEvent &event);
    QCoro::Task<> reportFailure(std::exception_ptr error);
    QCoro::Task<> closeCreatedSession(speechpb::VoiceRealtimeSessionSnapshot snapshot);
    QCoro::Task<> performClose(std::exception_ptr reason);
    QCoro::Task<> applyOutput(QString deviceId);
    void closeLater(std::exception_ptr reason);

    std::shared_ptr<VoiceSessionGateway> m_gateway;
    std::shared_ptr<AudioEndpoint> m_endpoint;
    VoiceSpeechPolicyLoader m_policyLoader;
    quint64 m_epoch = 0;
    AsyncResult<void> m_mutationChain;
    AsyncResult<void> m_watchChain;
    StreamSubscription m_watch;
    VoiceIceCandidateQueue m_candidates;
    std::optional<VoiceLocalIceSequence> m_localIce;
    std::string m_negotiationGeneration;
    std::optional<speechpb::VoiceRealtimeSessionSnapshot> m_held;
    std::optional<AsyncResult<void>> m_pendingClose;
    bool m_closing = false;
    bool m_disposed = false;
    bool m_bound = false;
    QMetaObject::Connection m_lifecycle;
};
extern const NotifierProvider<VoiceSessionController> voiceSessionProvider;
