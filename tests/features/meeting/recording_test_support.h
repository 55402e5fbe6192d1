/*
 * Lets a test walk a live recording through its start without audio hardware or a server.
 * ScriptedEndpoint plays the audio side and the snapshot builders supply the server side, all for
 * one session so that the records fit together. launch starts a task without blocking and
 * pumpUntil turns the event loop until a condition holds, so a test can step in while the start is
 * waiting. driveLiveStart combines these into a complete start, and RecordingHarness offers it on
 * a ready-made container.
 */
#pragma once

#include "features/meeting/presentation/providers/recording_providers.h"

#include "features/meeting/meeting_test_fakes.h"
#include "support/fake_clock.h"

#include <QtCore/QCoreApplication>

#include <functional>
#include <type_traits>
#include <variant>

// An endpoint the test scripts: open answers at once (or once openGate is
// settled) with answerSdp and the test's ready result, and keeps the three
// callbacks so the test can fire them.
class ScriptedEndpoint final : public AudioEndpoint
{
public:
    QList<AudioEndpointOpenRequest> openRequests;
    QString answerSdp = QStringLiteral("v=0\r\na=rtpmap:111 opus/48000/2\r\n");
    // Mixes enabled, disabled and unavailable, so a test sees more than one state passed through.
    AudioEndpointProcessingEvidence processing{AudioEndpointFeatureState::enabled, AudioEndpointFeatureState::disabled,
                                               AudioEndpointFeatureState::unavailable,
                                               AudioEndpointFeatureState::enabled, AudioEndpointFeatureState::enabled};
    // Replaced on each open, so settle it only after open has been called. Copies share the
    // outcome: settling this one also settles the one handed out in the connection.
    AsyncResult<AudioEndpointEvidence> ready;
    std::optional<AsyncResult<void>> openGate;
    // Runs inside open, before it answers (candidates gathered early).
    std::function<void()> duringOpen;
    QList<AudioEndpointDevice> devices;
    int closeCalls = 0;
    int disposeCalls = 0;

    ConnectionStateCallback onState;
    TopologyChangedCallback onTopology;
    LocalCandidateCallback onCandidate;

    QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request,
                                              ConnectionStateCallback onConnectionState,
                                              TopologyChangedCallback onTopologyChanged,
                                              LocalCandidateCallback onLocalCandidate) override
    {
        openRequests.append(request);
        // A new result per open keeps the rejection left by an earlier close from failing the next
        // connection.
        ready = AsyncResult<AudioEndpointEvidence>();
        // The callbacks are stored before the gate, so a test can fire them while open is still
        // held.
        onState = std::move(onConnectionState);
        onTopology = std::move(onTopologyChanged);
        onCandidate = std::move(onLocalCandidate);
        if (openGate) {
            // The local copy stays valid if the test resets openGate during the wait. A close in
            // that time rejects ready, and the connection returned afterwards carries that
            // failure.
            AsyncResult<void> gate = *openGate;
            co_await gate;
        }
        if (duringOpen)
            duringOpen();
        AudioEndpointConnection connection{answerSdp, ready, processing};
        co_return connection;
    }
    // Like the real endpoint: closing fails a readiness still pending.
    QCoro::Task<> close() override
    {
        ++closeCalls;
        ready.reject(std::make_exception_ptr(StateError(QStringLiteral("WebRTC endpoint 已关闭"))));
        co_return;
    }
    // Only counts: it neither calls close nor touches ready, so the two counters stay independent.
    QCoro::Task<> dispose() override
    {
        ++disposeCalls;
        co_return;
    }
    QCoro::Task<QList<AudioEndpointDevice>> enumerateDevices() override
    {
        const QList<AudioEndpointDevice> copy = devices;
        co_return copy;
    }
    QCoro::Task<> selectAudioOutput(QString) override { co_return; }
    QCoro::Task<AudioEndpointTopology> observeTopology() override { co_return AudioEndpointTopology{}; }
    // Yields no topology events; a test reports a change by calling onTopology.
    Stream<AudioEndpointTopology> topologyChanges() const override { return {}; }
};

// The session id and generation are fixed, so records from all the builders belong to one session
// and differ by revision.
inline meetingpb::MeetingLiveSessionSnapshot liveSnapshot(quint64 revision,
                                                          meetingpb::MeetingLiveSessionState state = {})
{
    meetingpb::MeetingLiveSessionSnapshot snapshot;
    snapshot.set_session_id("s1");
    snapshot.set_session_generation("g1");
    snapshot.set_revision(revision);
    snapshot.set_state(state);
    return snapshot;
}

inline meetingpb::MeetingLiveSessionResponse liveResponse(quint64 revision)
{
    meetingpb::MeetingLiveSessionResponse response;
    *response.mutable_session() = liveSnapshot(revision);
    return response;
}

inline meetingpb::CreateMeetingLiveSessionResponse createdSession()
{
    meetingpb::CreateMeetingLiveSessionResponse response;
    *response.mutable_session() = liveSnapshot(1);
    auto *offer = response.mutable_local_offer();
    offer->set_type(tessaramundelion::facade::speech::VOICE_REALTIME_SDP_TYPE_OFFER);
    offer->set_sdp("offer-sdp");
    offer->set_negotiation_generation("n1");
    return response;
}

inline meetingpb::MeetingLiveSessionEvent liveEvent(quint64 revision)
{
    meetingpb::MeetingLiveSessionEvent event;
    // The sequence follows the revision, so liveEvent(2) is event 2 and carries revision 2.
    event.set_sequence(revision);
    *event.mutable_session() = liveSnapshot(revision);
    return event;
}

inline AudioEndpointDevice endpointDevice(const QString &id, AudioEndpointDeviceKind kind)
{
    AudioEndpointDevice device;
    device.id = id;
    // The label differs from the id, as in "mic1" and "mic1 label", so a test notices if one is
    // used for the other.
    device.label = id + QStringLiteral(" label");
    device.kind = kind;
    return device;
}

// Runs the event loop until done() holds; bounded by passes, never by time.
inline bool pumpUntil(const std::function<bool()> &done, int passes = 2000)
{
    // The condition is checked before each pass and once more for the result, so it must have no
    // side effects. If it never holds, the call returns false after the last pass instead of
    // hanging.
    for (int i = 0; i < passes && !done(); ++i)
        QCoreApplication::processEvents();
    return done();
}

// For letting queued work settle when there is no condition to wait for, for instance before
// checking that nothing happened.
inline void pump(int passes = 50)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// Collects a task's outcome while the test drives the loop.
template <typename T>
struct Running
{
    // A void task stores a monostate, so a filled value means success for every T. After done,
    // either value or error is set.
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
};

// Shares ownership of the result, so the coroutine can still write to it after the test has
// dropped its own pointer.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Running<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value.emplace();
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last, so whoever sees done finds the value or the error already in place.
    out->done = true;
}

template <typename T>
std::shared_ptr<Running<T>> launch(QCoro::Task<T> task)
{
    auto out = std::make_shared<Running<T>>();
    {
        // The task runs up to its first suspension here. Dropping the QCoro task object does not
        // cancel the coroutine, which continues as the loop is pumped.
        auto driver = runInto(std::move(task), out);
    }
    return out;
}

// Scripts the node's side of a start: the session, the answer accepted and
// START answered.
inline void scriptLiveStart(FakeMeetingClient &client)
{
    // The revisions rise from 1 to 3 over the start. Answers are appended, so any left in the
    // queues from before are taken first.
    client.liveCreateAnswers << createdSession();
    client.answerAnswers << liveResponse(2);
    client.controlAnswers << liveResponse(3);
}

// Drives a scripted start to its end: the endpoint's readiness and the
// node's ready event come when the start waits for them.
inline std::optional<QString> driveLiveStart(RecordingController &controller, FakeMeetingClient &client,
                                             ScriptedEndpoint &endpoint, const QString &meetingId)
{
    scriptLiveStart(client);
    auto run = launch(controller.startRecording(meetingId));
    // Also stops when the start ends early, so a failure before the watch does not use up all the
    // passes.
    pumpUntil([&] { return run->done || !client.liveWatchRequests.isEmpty(); });
    // Has to come after open, which replaces ready; settling it earlier would change a result
    // nobody waits for.
    endpoint.ready.resolve(AudioEndpointEvidence{});
    // Gives the start time to react to the readiness before the event arrives.
    pump();
    client.emitLiveEvent(liveEvent(2));
    pumpUntil([&] { return run->done; });
    // The value is empty both when the start is still running and when it threw, so "<not done>"
    // covers either case.
    return run->value.value_or(QStringLiteral("<not done>"));
}

// The meeting service on the fake client, a scripted endpoint and fake time.
struct RecordingHarness
{
    std::shared_ptr<FakeMeetingClient> client = std::make_shared<FakeMeetingClient>();
    MeetingGrpcService service{clientsOf(client)};
    FakeClock clock;
    std::shared_ptr<ScriptedEndpoint> endpoint = std::make_shared<ScriptedEndpoint>();
    // Declared last so that it is destroyed first, as it holds plain pointers to the service and
    // the clock. The endpoint is shared with it instead.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<Override>{
        meetingGrpcServiceProvider.overrideWithValue(&service), meetingTimersProvider.overrideWithValue(&clock),
        meetingClockProvider.overrideWithValue(static_cast<const Clock *>(&clock)),
        meetingAudioEndpointProvider.overrideWithValue(std::shared_ptr<AudioEndpoint>(endpoint)),
        effectiveI18nProvider.overrideWithValue(std::nullopt)});

    RecordingController &controller() { return *container->read(recordingControllerProvider); }
    RecordingState state() { return container->read(recordingStateProvider); }
    std::optional<QString> lastError() { return container->read(recordingLastErrorProvider); }
    template <typename P, typename V>
    void set(const P &provider, V value)
    {
        container->notifier(provider).set(std::move(value));
    }

    // For tests that drive the start themselves. startRecording queues its own answers, so calling
    // both for one start leaves a second set behind.
    void scriptStart() { scriptLiveStart(*client); }
    std::optional<QString> startRecording(const QString &meetingId = QStringLiteral("m1"))
    {
        return driveLiveStart(controller(), *client, *endpoint, meetingId);
    }
};
