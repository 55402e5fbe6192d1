/*
 * Publishes the state of a meeting recording through notifier providers and declares the
 * controller that changes it. The controller reads the settings and device choices from the
 * container when it starts a session, drives the audio endpoint and the meeting service, and sends
 * state, elapsed time, snapshots and errors back through write(). A start must come before pause,
 * resume or interpretation, and stop or a transport failure ends the session through one shared
 * reset. The transport generation ties the coroutines together: a step that wakes up under a newer
 * number gives up instead of touching the next session.
 */
#pragma once

#include "core/async/async_result.h"
#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/llm/data/audio/audio_endpoint.h"
#include "features/meeting/domain/models/meeting_enums.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "protocol/meeting/meeting_rules.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

class TaggedLogger;

// One settable value of the recording; the initial value comes from Initial.
template <typename T, T (*Initial)()>
class RecordingValueNotifier final : public Notifier<T>
{
public:
    // The starting value is a template argument rather than a member, so two notifiers of the same
    // T with different Initial functions are distinct types, as with the target and source
    // language.
    T build() override { return Initial(); }
    void set(T value) { this->setState(std::move(value)); }
};

namespace recording_initial {
// These functions serve as template arguments. An inline function has one address across
// translation units, so a notifier type named in two of them stays the same type.
inline RecordingState idle()
{
    return RecordingState::idle;
}
inline std::optional<QString> none()
{
    return std::nullopt;
}
inline std::chrono::milliseconds zero()
{
    return std::chrono::milliseconds{0};
}
inline bool off()
{
    return false;
}
inline QString targetLanguage()
{
    return QStringLiteral("en-US");
}
inline QString sourceLanguage()
{
    return QStringLiteral("auto");
}
inline meetingpb::MeetingTranslationEngine localPlugin()
{
    return meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN;
}
inline std::optional<meetingpb::MeetingLiveSessionSnapshot> noLiveSnapshot()
{
    return std::nullopt;
}
inline std::optional<meetingpb::MeetingPostprocessSnapshot> noPostprocess()
{
    return std::nullopt;
}
} // namespace recording_initial

struct AudioDeviceEntry
{
    QString id;
    QString label;

    // Compares label as well as id, so a device that keeps its id but gets a new label makes two
    // lists unequal.
    bool operator==(const AudioDeviceEntry &) const = default;
};
inline QList<AudioDeviceEntry> noDevices()
{
    return {};
}

using RecordingStateNotifier = RecordingValueNotifier<RecordingState, recording_initial::idle>;
using RecordingTextNotifier = RecordingValueNotifier<std::optional<QString>, recording_initial::none>;
using RecordingElapsedNotifier = RecordingValueNotifier<std::chrono::milliseconds, recording_initial::zero>;
using RecordingSwitchNotifier = RecordingValueNotifier<bool, recording_initial::off>;
using RecordingDevicesNotifier = RecordingValueNotifier<QList<AudioDeviceEntry>, noDevices>;

// Gates the controller: a start needs idle, a pause needs recording, a resume needs paused. It
// stays idle until the START control is accepted, so a start in progress shows up in m_busy, not
// here.
extern const NotifierProvider<RecordingStateNotifier> recordingStateProvider;
// Set once recording has begun and emptied by setIdle(). stopRecording() reads it to know which
// meeting to post-process.
extern const NotifierProvider<RecordingTextNotifier> recordingMeetingIdProvider;
extern const NotifierProvider<RecordingTextNotifier> recordingLastErrorProvider;
// Going idle leaves the last value in place; the next successful start puts it back to zero.
extern const NotifierProvider<RecordingElapsedNotifier> recordingElapsedProvider;
extern const NotifierProvider<
    RecordingValueNotifier<std::optional<meetingpb::MeetingLiveSessionSnapshot>, recording_initial::noLiveSnapshot>>
    meetingLiveSnapshotProvider;
extern const NotifierProvider<
    RecordingValueNotifier<std::optional<meetingpb::MeetingPostprocessSnapshot>, recording_initial::noPostprocess>>
    meetingPostprocessProvider;

// The settings the audio dialog edits; read when a session or a
// post-processing request is built.
extern const NotifierProvider<
    RecordingValueNotifier<meetingpb::MeetingTranslationEngine, recording_initial::localPlugin>>
    meetingTranslationEngineProvider;
extern const NotifierProvider<RecordingValueNotifier<QString, recording_initial::targetLanguage>>
    meetingTargetLanguageProvider;
extern const NotifierProvider<RecordingValueNotifier<QString, recording_initial::sourceLanguage>>
    meetingSourceLanguageProvider;
extern const NotifierProvider<RecordingSwitchNotifier> meetingSourceLanguageExplicitProvider;
extern const NotifierProvider<RecordingSwitchNotifier> bilingualSubtitlesProvider;
// Read when a session is created. toggleInterpretation() changes the running session without
// writing this setting.
extern const NotifierProvider<RecordingSwitchNotifier> headphoneLiveTranslationProvider;
extern const NotifierProvider<RecordingSwitchNotifier> meetingLlmCorrectionProvider;
extern const NotifierProvider<RecordingTextNotifier> selectedInputDeviceIdProvider;
extern const NotifierProvider<RecordingTextNotifier> selectedOutputDeviceIdProvider;
extern const NotifierProvider<RecordingDevicesNotifier> audioInputDevicesProvider;
extern const NotifierProvider<RecordingDevicesNotifier> audioOutputDevicesProvider;

// The microphone endpoint of the meeting recording (not the voice session's);
// the controller disposes it. Tests override it.
std::shared_ptr<AudioEndpoint> makeMeetingAudioEndpoint(Ref &ref);
extern const Provider<std::shared_ptr<AudioEndpoint>> meetingAudioEndpointProvider;

// What the endpoint measured, as the node agent's processing report (half duplex).
tessaramundelion::facade::speech::VoiceRealtimeAudioProcessingResult meetingProcessingResult(
    const AudioEndpointProcessingEvidence &evidence);

// Records a meeting: owns the endpoint, runs the live session and its
// post-processing and publishes everything through the providers above.
// Everything runs on the UI loop; each coroutine keeps the controller alive
// (retain()) and, after every co_await, checks the disposed mark and its
// transport generation. After dispose() no provider is written any more.
class RecordingController final : public std::enable_shared_from_this<RecordingController>
{
public:
    // The container, service, timers and clock are kept as references, so they must outlive the
    // controller, including the time a running coroutine keeps it alive.
    RecordingController(ProviderContainer &container, MeetingGrpcService &service,
                        std::shared_ptr<AudioEndpoint> endpoint, TimerFactory &timers, const Clock &clock);
    ~RecordingController();
    Q_DISABLE_COPY_MOVE(RecordingController)

    // Devices and lifetime
    QCoro::Task<> refreshInputDevices();
    void dispose();
    bool isDisposed() const noexcept { return m_disposed; }

    // The live session: none once recording, otherwise the text to show.
    QCoro::Task<std::optional<QString>> startRecording(QString meetingId);
    // True when the session was finished cleanly.
    QCoro::Task<bool> stopRecording(bool startPostprocess = true);
    QCoro::Task<bool> emergencyStop();
    QCoro::Task<> pauseRecording();
    QCoro::Task<> resumeRecording();
    QCoro::Task<> toggleInterpretation();

    // Post-processing
    QCoro::Task<> loadPostprocess(QString meetingId);
    QCoro::Task<> controlPostprocess(meetingpb::MeetingPostprocessControlType type);

    // Needs a controller already owned by a shared_ptr; called from the constructor it would throw
    // std::bad_weak_ptr.
    std::shared_ptr<RecordingController> retain() { return shared_from_this(); }

private:
    static const TaggedLogger &logger();
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;

    // Provider writes that stop once disposed.
    template <typename P, typename V>
    void write(const P &provider, V value)
    {
        // The disposed check comes before the container is touched, so late coroutines can call
        // write() without a check of their own.
        if (!m_disposed)
            m_container.notifier(provider).set(std::move(value));
    }

    void startElapsedTimer();
    void cancelElapsedTimer();
    void clearMissingSelection(const NotifierProvider<RecordingTextNotifier> &provider,
                               const QList<AudioDeviceEntry> &entries, const QString &message);

    // Transport
    QCoro::Task<> startSteps(QString meetingId, QString &language);
    // With disposeEndpoint the request is remembered in a flag, so it is honoured even when
    // another reset is already running.
    QCoro::Task<> resetTransport(bool disposeEndpoint = false);
    QCoro::Task<> resetTransportQuietly();
    QCoro::Task<> performReset(quint64 serial);
    QCoro::Task<> disposeEndpointIfRequested();
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> control(meetingpb::MeetingLiveControlType type);
    void acceptResponse(const meetingpb::MeetingLiveSessionResponse &response);
    void publishLiveSnapshot();
    const meetingpb::MeetingLiveSessionSnapshot &requireSnapshot() const;
    // Throws when the controller is disposed or the given generation is no longer current; the
    // start calls it after its awaits.
    void requireTransportGeneration(int generation) const;
    void queueLocalCandidate(const AudioEndpointIceCandidate &candidate);
    AsyncResult<void> scheduleLocalCandidateDrain(std::string negotiationGeneration);
    QCoro::Task<> continueLocalCandidateDrain(AsyncResult<void> previous, std::string negotiationGeneration);
    QCoro::Task<> flushLocalCandidates(std::string negotiationGeneration);
    QCoro::Task<> failTransport(std::exception_ptr error, std::optional<QString> visibleText);
    // An empty generation skips the comparison; a callback passes the one it was created under, so
    // an old session cannot bring down a new one.
    void handleTransportFailure(const QString &message, std::optional<int> generation);
    void setVisibleError(const std::exception_ptr &error);
    void setIdle();
    void startWatch(const meetingpb::MeetingLiveSessionSnapshot &snapshot);
    void onLiveEvent(const meetingpb::MeetingLiveSessionEvent &event);
    QString recordingLanguageFor(const QString &meetingId);
    QCoro::Task<> changeRecordingState(bool pause);

    // Post-processing
    QCoro::Task<> startPostprocess(QString meetingId);
    void acceptPostprocess(const meetingpb::MeetingPostprocessSnapshot &snapshot);
    void watchPostprocess(const meetingpb::MeetingPostprocessSnapshot &snapshot);
    void dropPostprocess();
    void onPostprocessEvent(const meetingpb::MeetingPostprocessResponse &response);

    ProviderContainer &m_container;
    MeetingGrpcService &m_service;
    std::shared_ptr<AudioEndpoint> m_endpoint;
    TimerFactory &m_timers;
    const Clock &m_clock;

    // Held by a start, a pause or resume, and an interpretation switch, so these exclude one
    // another. A stop does not look at it before going ahead and may interrupt them.
    bool m_busy = false;
    // True while a stop or a failed transport is tearing down. It keeps a second teardown from
    // starting and drops new local candidates.
    bool m_stopping = false;
    bool m_disposed = false;
    // Raised by a start, a stop and a transport failure. A start that captured 4 and wakes after a
    // stop made it 5 knows that its session is over.
    int m_transportGeneration = 0;

    std::unique_ptr<Timer> m_elapsedTimer;
    // Start of the stretch being recorded now; empty while paused or idle.
    std::optional<QDateTime> m_segmentStart;
    // Time from the stretches before the current one, kept apart so that a pause is not counted.
    std::chrono::milliseconds m_elapsedBefore{0};

    // Holds the session's latest accepted snapshot; an empty holder means there is no session to
    // control.
    MeetingLiveSnapshotHolder m_snapshot;
    // Local candidates wait here until the remote description has been accepted, then leave in
    // arrival order.
    QList<AudioEndpointIceCandidate> m_candidateQueue;
    quint64 m_localCandidateRevision = 0;
    // Remembered from the last scheduled drain, so candidates that turn up later are sent under
    // the same negotiation.
    std::string m_negotiationGeneration;
    bool m_remoteDescriptionSet = false;
    // Exists from session creation until the reset. The first accepted watch event resolves it,
    // and a reset rejects it.
    std::optional<AsyncResult<void>> m_remoteReady;
    // Tail of the candidate drains; a new drain waits for this one before it sends.
    AsyncResult<void> m_drainChain;
    // Present while a reset is running, so that further callers wait for it instead of starting a
    // second one.
    std::optional<AsyncResult<void>> m_pendingReset;
    // Identifies a reset, so that one finishing late cannot erase the m_pendingReset entry of its
    // successor.
    quint64 m_resetSerial = 0;
    bool m_endpointDisposalRequested = false;
    StreamSubscription m_liveWatch;
    // Blocks events that still arrive once teardown has begun; startWatch() opens it again.
    bool m_watchClosed = true;

    MeetingPostprocessHolder m_postprocess;
    StreamSubscription m_postprocessWatch;
};

// One controller per container, disposed with it.
std::shared_ptr<RecordingController> makeRecordingController(Ref &ref);
extern const Provider<std::shared_ptr<RecordingController>> recordingControllerProvider;
