/*
 * Replaces the audio endpoint, the voice session, the device reports and the system speech service
 * with fakes that run in the test's own event loop. Calls are mostly counted or recorded and
 * answered at once from canned values; where a hold flag is set, the reply waits in a
 * PendingReplies member until the test supplies it. Streams come from controllers the test feeds,
 * and those behind the gateways' watch and download calls are replaced at each call, so events
 * must be sent after the code has subscribed. The settle helpers run the loop so that coroutines
 * can move on between steps.
 */
#pragma once

#include "features/llm/data/audio/audio_endpoint.h"
#include "features/llm/data/services/speech_gateways.h"
#include "features/llm/presentation/providers/voice/voice_device_providers.h"
#include "features/llm/presentation/providers/voice/voice_session_controller.h"
#include "llm_gateway_fakes.h"
#include "support/pending_replies.h"

#include <QtCore/QCoreApplication>

// Spins the event loop a bounded number of passes until done() holds.
template <typename Done>
bool settleUntil(Done done, int passes = 200)
{
    // The condition is checked before each pass, so one that already holds costs no pass. The
    // limit counts passes and not time: processEvents does not wait for new events, so a real
    // timer may not fire within 200 passes.
    for (int i = 0; i < passes && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Asked once more after the loop, so the last pass counts too. The condition may be called
    // many times and should have no side effects.
    return done();
}

// Runs the full number of passes with no condition to stop early, which suits checks that
// something does not happen.
inline void settle(int passes = 20)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The label equals the id, so either can be used to find the device.
inline AudioEndpointDevice endpointDevice(const QString &id, AudioEndpointDeviceKind kind)
{
    AudioEndpointDevice device;
    device.id = id;
    device.label = id;
    device.kind = kind;
    return device;
}

// An endpoint that answers at once with scripted candidates and a readiness
// the test settles.
class FakeAudioEndpoint final : public AudioEndpoint
{
public:
    ~FakeAudioEndpoint() override;
    FakeAudioEndpoint()
    {
        // Starts with one input and one output, so code that needs both finds them. A test
        // changing the devices edits `topology` before it is observed.
        topology.generation = 1;
        topology.devices = {endpointDevice(QStringLiteral("mic"), AudioEndpointDeviceKind::input),
                            endpointDevice(QStringLiteral("speaker"), AudioEndpointDeviceKind::output)};
    }

    QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request, ConnectionStateCallback onState,
                                              TopologyChangedCallback, LocalCandidateCallback onCandidate) override
    {
        ++opens;
        lastOpen.emplace(request);
        // The parameter hides the member of the same name, hence `this`. The callbacks are kept so
        // that a test can report state changes and candidates later on.
        this->onState = onState;
        this->onCandidate = onCandidate;
        // The candidates are delivered inside the call, before the caller has the connection or
        // its answer, which exercises the early-candidate case.
        for (const auto &candidate : candidatesOnOpen)
            onCandidate(candidate);
        // `ready` travels with the connection, so opening completes even though the readiness is
        // not settled yet.
        AudioEndpointConnection connection{QStringLiteral("v=0 answer"), ready, {}};
        co_return connection;
    }
    QCoro::Task<> close() override
    {
        ++closes;
        co_return;
    }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<QList<AudioEndpointDevice>> enumerateDevices() override
    {
        const QList<AudioEndpointDevice> copy = topology.devices;
        co_return copy;
    }
    QCoro::Task<> selectAudioOutput(QString deviceId) override
    {
        selectedOutputs << deviceId;
        co_return;
    }
    QCoro::Task<AudioEndpointTopology> observeTopology() override
    {
        // Counted before the hold, so a test can wait for the observation to begin and then supply
        // its reply.
        ++observations;
        if (holdTopology) {
            auto waiting = topologyReplies.wait();
            // A held observation returns what the test passes in, not the `topology` member.
            const AudioEndpointTopology held = co_await waiting;
            co_return held;
        }
        const AudioEndpointTopology copy = topology;
        co_return copy;
    }
    Stream<AudioEndpointTopology> topologyChanges() const override { return changes.stream(); }

    AudioEndpointTopology topology;
    bool holdTopology = false;
    PendingReplies<AudioEndpointTopology> topologyReplies;
    QList<AudioEndpointIceCandidate> candidatesOnOpen;
    AsyncResult<AudioEndpointEvidence> ready;
    ConnectionStateCallback onState;
    LocalCandidateCallback onCandidate;
    std::optional<AudioEndpointOpenRequest> lastOpen;
    // Lives as long as the fake and is not replaced, so a change can be sent whichever
    // subscription came first.
    StreamController<AudioEndpointTopology> changes{StreamKind::broadcast};
    QStringList selectedOutputs;
    int opens = 0;
    int closes = 0;
    int observations = 0;
};

// The session id and generation are fixed, so snapshots made here belong to the same session and
// differ by revision and state.
inline speechpb::VoiceRealtimeSessionSnapshot voiceSnapshot(
    quint64 revision, speechpb::VoiceRealtimeSessionState state = speechpb::VOICE_REALTIME_SESSION_STATE_NEGOTIATING)
{
    speechpb::VoiceRealtimeSessionSnapshot snapshot;
    snapshot.set_session_id("session-1");
    snapshot.set_session_generation("gen-1");
    snapshot.set_revision(revision);
    snapshot.set_state(state);
    return snapshot;
}

// The agent's realtime voice calls, answered from a growing revision.
class FakeVoiceSessionGateway final : public VoiceSessionGateway
{
public:
    ~FakeVoiceSessionGateway() override;
    // Prepares a successful start: voice is available with an opus format, and creating a session
    // yields revision 1 with a local offer. Tests of a refused start change `capabilities` or
    // `created` before the call.
    FakeVoiceSessionGateway()
    {
        auto *caps = capabilities.mutable_capabilities();
        caps->set_available(true);
        caps->mutable_opus()->set_mime_type("audio/opus");
        caps->mutable_opus()->set_clock_rate(48000);
        caps->mutable_opus()->set_channels(2);
        *created.mutable_session() = voiceSnapshot(1);
        auto *offer = created.mutable_local_offer();
        offer->set_type(speechpb::VOICE_REALTIME_SDP_TYPE_OFFER);
        offer->set_sdp("v=0 offer");
        offer->set_negotiation_generation("neg-1");
    }

    QCoro::Task<speechpb::GetVoiceRealtimeCapabilitiesResponse> getCapabilities() override
    {
        calls << QStringLiteral("capabilities");
        const auto copy = capabilities;
        co_return copy;
    }
    QCoro::Task<speechpb::CreateVoiceRealtimeSessionResponse> create(
        speechpb::CreateVoiceRealtimeSessionRequest request) override
    {
        calls << QStringLiteral("create");
        createRequests << request;
        // While held, the reply comes from the test and `created` is ignored; the request has
        // already been recorded.
        if (holdCreate) {
            auto waiting = createReplies.wait();
            const auto reply = co_await waiting;
            co_return reply;
        }
        const auto copy = created;
        co_return copy;
    }
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> submitAnswer(
        speechpb::SubmitVoiceRealtimeAnswerRequest request) override
    {
        calls << QStringLiteral("answer");
        answers << request;
        co_return next();
    }
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> addCandidate(
        speechpb::AddVoiceRealtimeRemoteIceCandidateRequest request) override
    {
        calls << QStringLiteral("candidate");
        candidates << request;
        co_return next();
    }
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> reportEndpoint(
        speechpb::ReportVoiceRealtimeEndpointRequest request) override
    {
        calls << QStringLiteral("report");
        reports << request;
        // A report moves the session to listening, whatever the report contains.
        co_return next(speechpb::VOICE_REALTIME_SESSION_STATE_LISTENING);
    }
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> control(
        speechpb::ControlVoiceRealtimeSessionRequest request) override
    {
        calls << QStringLiteral("control");
        controls << request;
        // Comes back as negotiating, the default of next(), even after a report has answered with
        // listening.
        co_return next();
    }
    QCoro::Task<speechpb::VoiceRealtimeSessionSnapshot> close(
        speechpb::CloseVoiceRealtimeSessionRequest request) override
    {
        calls << QStringLiteral("close");
        closes << request;
        co_return next(speechpb::VOICE_REALTIME_SESSION_STATE_CLOSED);
    }
    Stream<speechpb::VoiceRealtimeSessionEvent> watch(speechpb::WatchVoiceRealtimeSessionRequest) override
    {
        calls << QStringLiteral("watch");
        // A new controller per watch; events sent before the call went to the earlier one and do
        // not reach this subscriber.
        events = StreamController<speechpb::VoiceRealtimeSessionEvent>();
        return events.stream();
    }

    // Raises the revision before using it, so replies keep getting newer: after the created
    // session at 1, an answer returns 2 and a following report 3. All replies built here share
    // this one counter.
    speechpb::VoiceRealtimeSessionSnapshot next(
        speechpb::VoiceRealtimeSessionState state = speechpb::VOICE_REALTIME_SESSION_STATE_NEGOTIATING)
    {
        auto snapshot = voiceSnapshot(++revision, state);
        snapshot.set_current_run_id(runId);
        return snapshot;
    }

    speechpb::GetVoiceRealtimeCapabilitiesResponse capabilities;
    speechpb::CreateVoiceRealtimeSessionResponse created;
    bool holdCreate = false;
    PendingReplies<speechpb::CreateVoiceRealtimeSessionResponse> createReplies;
    // Starts at the revision of the created snapshot; a lower start would make the first reply
    // look no newer than the session itself.
    quint64 revision = 1;
    // Copied into the snapshots that next() builds from then on; empty until a test sets it.
    std::string runId;
    // One list across the methods, so tests can check the order of different calls; the request
    // lists below keep the order within one kind.
    QStringList calls;
    QList<speechpb::CreateVoiceRealtimeSessionRequest> createRequests;
    QList<speechpb::SubmitVoiceRealtimeAnswerRequest> answers;
    QList<speechpb::AddVoiceRealtimeRemoteIceCandidateRequest> candidates;
    QList<speechpb::ReportVoiceRealtimeEndpointRequest> reports;
    QList<speechpb::ControlVoiceRealtimeSessionRequest> controls;
    QList<speechpb::CloseVoiceRealtimeSessionRequest> closes;
    StreamController<speechpb::VoiceRealtimeSessionEvent> events;
};

// Accepts every topology report with settings; replies can be held.
class FakeVoiceDeviceGateway final : public VoiceDeviceGateway
{
public:
    ~FakeVoiceDeviceGateway() override;
    QCoro::Task<speechpb::ReportRemoteAudioRouterTopologyResponse> reportTopology(
        speechpb::ReportRemoteAudioRouterTopologyRequest request) override
    {
        reports << request;
        if (holdReports) {
            auto waiting = replies.wait();
            const auto reply = co_await waiting;
            co_return reply;
        }
        // Echoes the generation of the request, so the reply belongs to the report that caused it.
        // In the held case the test chooses the generation and can answer with an outdated one.
        co_return accepted(request.device_generation());
    }
    Stream<speechpb::AudioRouterDeviceEvent> watchDeviceEvents(speechpb::WatchAudioRouterDeviceEventsRequest) override
    {
        events = StreamController<speechpb::AudioRouterDeviceEvent>();
        return events.stream();
    }

    // Static, so a test can build the reply for a held report without going through the gateway.
    static speechpb::ReportRemoteAudioRouterTopologyResponse accepted(quint64 generation)
    {
        speechpb::ReportRemoteAudioRouterTopologyResponse reply;
        reply.set_device_generation(generation);
        // Sets the input side alone; the output settings stay at their defaults.
        reply.mutable_settings()->mutable_input()->set_mode(speechpb::AUDIO_ROUTER_SELECTION_MODE_SYSTEM_DEFAULT);
        return reply;
    }

    QList<speechpb::ReportRemoteAudioRouterTopologyRequest> reports;
    bool holdReports = false;
    PendingReplies<speechpb::ReportRemoteAudioRouterTopologyResponse> replies;
    StreamController<speechpb::AudioRouterDeviceEvent> events;
};

inline speechpb::SpeechRoutingPolicy validSpeechPolicy()
{
    speechpb::SpeechRoutingPolicy policy;
    policy.set_policy_id("policy-1");
    policy.set_version(2);
    policy.set_digest(std::string(64, 'a'));
    return policy;
}

inline VoiceSpeechPolicyLoader fixedPolicyLoader()
{
    // The lambda captures nothing, so its coroutine does not depend on the loader object staying
    // alive. Each load builds an equal policy again.
    return []() -> QCoro::Task<speechpb::SpeechRoutingPolicy> { co_return validSpeechPolicy(); };
}

// A system speech service with one model to download (voice-a) and one installed.
class FakeSystemTTS final : public SystemTTSGateway
{
public:
    ~FakeSystemTTS() override;
    // The two models cover both states a list has to show. "voice-a" is also the model that
    // progress() reports on, so the ids must stay the same.
    FakeSystemTTS()
    {
        state.set_available(true);
        state.mutable_configuration()->set_enabled(true);
        auto *model = state.add_models();
        model->set_model_id("voice-a");
        model->set_installed(false);
        auto *installed = state.add_models();
        installed->set_model_id("voice-b");
        installed->set_installed(true);
    }
    QCoro::Task<speechpb::SystemTTSState> inspect() override
    {
        // Counted before the hold, which lets a test see that a refresh has begun while its reply
        // is outstanding.
        ++inspects;
        if (holdInspects) {
            auto waiting = inspectReplies.wait();
            const auto reply = co_await waiting;
            co_return reply;
        }
        const auto copy = state;
        co_return copy;
    }
    QCoro::Task<speechpb::SystemTTSState> configure(speechpb::SystemTTSConfiguration configuration) override
    {
        ++configures;
        // The new configuration goes into a copy and `state` stays as it was, so a later inspect()
        // returns the old one unless the test updates `state`.
        auto next = state;
        *next.mutable_configuration() = configuration;
        co_return next;
    }
    QCoro::Task<speechpb::SystemTTSState> control(speechpb::SystemTTSControlAction) override
    {
        // The action is neither applied nor recorded; the current state comes back unchanged.
        const auto copy = state;
        co_return copy;
    }
    Stream<speechpb::SystemTTSPlaybackEvent> watchPlayback(SystemTTSWatchRequest request) override
    {
        watches << request.mediaSessionId;
        playback = StreamController<speechpb::SystemTTSPlaybackEvent>();
        return playback.stream();
    }
    Stream<speechpb::SystemTTSModelDownloadProgress> downloadModel(QString) override
    {
        // The requested model id is not kept. The new controller replaces the one of an earlier
        // download, so progress sent from here on reaches the latest subscriber.
        download = StreamController<speechpb::SystemTTSModelDownloadProgress>();
        return download.stream();
    }

    speechpb::SystemTTSState state;
    bool holdInspects = false;
    PendingReplies<speechpb::SystemTTSState> inspectReplies;
    int inspects = 0;
    int configures = 0;
    QStringList watches;
    StreamController<speechpb::SystemTTSPlaybackEvent> playback;
    StreamController<speechpb::SystemTTSModelDownloadProgress> download;
};

// Names "voice-a", the model that FakeSystemTTS lists as not installed; byte counts and other
// details stay unset.
inline speechpb::SystemTTSModelDownloadProgress progress(speechpb::SystemTTSModelDownloadStage stage)
{
    speechpb::SystemTTSModelDownloadProgress p;
    p.set_model_id("voice-a");
    p.set_stage(stage);
    return p;
}
