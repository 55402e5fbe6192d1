// The live session of RecordingController: start, pause, resume,
// interpretation, stop and the transport under them.
#include "features/meeting/presentation/providers/recording_providers.h"

#include "core/async/await_within.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/log/log.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "protocol/speech/voice_session_rules.h"
#include "protocol/wire/request_ids.h"

namespace {

// Applied separately to the endpoint and to the node, so these two waits together may take up to
// 40 seconds.
constexpr auto kReadyLimit = std::chrono::seconds(20);
const QString kTerminated = QStringLiteral("会议 WebRTC 启动已被安全终止");

// The start's own refusal, which the user sees as it is.
class RecordingRefusal final : public StateError
{
public:
    using StateError::StateError;
};

// Gives a result without a useful value a bool, so awaitWithin() can return true for done and an
// empty optional for a timeout. A rejection still comes out as an exception. The parameter is
// taken by value, so the waiting coroutine owns its handle.
template <typename T>
QCoro::Task<bool> settled(AsyncResult<T> result)
{
    co_await result;
    co_return true;
}

// performReset() uses this to avoid sending FINISH to a session that has already ended.
bool endsSession(meetingpb::MeetingLiveSessionState state)
{
    return state == meetingpb::MEETING_LIVE_SESSION_STATE_COMPLETED
           || state == meetingpb::MEETING_LIVE_SESSION_STATE_FAILED;
}

} // namespace

void RecordingController::setVisibleError(const std::exception_ptr &error)
{
    write(recordingLastErrorProvider, std::optional<QString>(publicErrorMessage(error)));
}

void RecordingController::setIdle()
{
    // An idle recording never ticks on.
    cancelElapsedTimer();
    m_segmentStart.reset();
    write(recordingStateProvider, RecordingState::idle);
    write(recordingMeetingIdProvider, std::optional<QString>());
}

void RecordingController::publishLiveSnapshot()
{
    write(meetingLiveSnapshotProvider, m_snapshot.held());
}

// The reference points into the holder, so read what is needed before the next co_await; an
// accepted response or a reset may replace the snapshot meanwhile.
const meetingpb::MeetingLiveSessionSnapshot &RecordingController::requireSnapshot() const
{
    if (!m_snapshot.held())
        throw StateError(QStringLiteral("会议 WebRTC 会话尚未创建"));
    return *m_snapshot.held();
}

// Throwing unwinds startSteps() from whichever step it had reached, and startRecording() then does
// the cleanup in one place.
void RecordingController::requireTransportGeneration(int generation) const
{
    if (m_disposed || generation != m_transportGeneration)
        throw StateError(kTerminated);
}

// Sends the control with the identity and revision held now, and returns the answer unprocessed.
// Callers first check that the session is still theirs and then pass the answer to
// acceptResponse().
QCoro::Task<meetingpb::MeetingLiveSessionResponse> RecordingController::control(meetingpb::MeetingLiveControlType type)
{
    auto self = retain();
    const meetingpb::MeetingLiveSessionSnapshot &snapshot = requireSnapshot();
    meetingpb::ControlMeetingLiveSessionRequest request;
    request.set_request_id(newRequestId().toStdString());
    request.set_session_id(snapshot.session_id());
    request.set_session_generation(snapshot.session_generation());
    request.set_expected_revision(snapshot.revision());
    request.set_type(type);
    auto call = m_service.controlLiveSession(std::move(request));
    auto response = co_await call;
    co_return response;
}

void RecordingController::acceptResponse(const meetingpb::MeetingLiveSessionResponse &response)
{
    // An error is thrown before the holder sees the response, so a refused request leaves the
    // snapshot as it was.
    if (response.has_error())
        throw commonPublicFailureFromError(&response.error());
    if (m_snapshot.accept(response))
        publishLiveSnapshot();
}

QString RecordingController::recordingLanguageFor(const QString &meetingId)
{
    // Stays empty when the meeting list has no value or lacks this id; recordingLanguage() then
    // decides from the settings alone.
    QString meetingLanguage;
    const AsyncValue<QList<MeetingInfo>> list = m_container.read(meetingListProvider);
    if (const QList<MeetingInfo> *meetings = list.valueOrNull()) {
        for (const MeetingInfo &meeting : *meetings) {
            if (meeting.id == meetingId) {
                meetingLanguage = meeting.languageCode;
                break;
            }
        }
    }
    try {
        return recordingLanguage(meetingLanguage, m_container.read(meetingSourceLanguageProvider),
                                 m_container.read(meetingSourceLanguageExplicitProvider),
                                 m_container.read(bilingualSubtitlesProvider));
    } catch (const StateError &refusal) {
        // Changes the type so that startRecording() can tell this message, shown as written, from
        // other errors, which go through publicErrorMessage().
        throw RecordingRefusal(refusal.message());
    }
}

QCoro::Task<std::optional<QString>> RecordingController::startRecording(QString meetingId)
{
    auto self = retain();
    // Returns before m_busy is touched, so a refused start cannot release the flag of the
    // operation that holds it.
    if (m_disposed || m_busy || m_container.read(recordingStateProvider) != RecordingState::idle)
        co_return text(QStringLiteral("meeting.recording.busy"), QStringLiteral("录制操作正在进行中，请稍候"));
    m_busy = true;
    m_stopping = false;
    QString language;
    // A co_await is not allowed inside a catch handler, so the exception is saved here and the
    // asynchronous cleanup runs after the try block. Other methods below use the same pattern.
    std::exception_ptr failure;
    try {
        auto steps = startSteps(meetingId, language);
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_busy = false;
        co_return std::nullopt;
    }
    logger().e(QStringLiteral("启动 WebRTC 会议录制失败"), failure);
    // m_busy stays set during the cleanup, so no new start can begin on a transport that is still
    // closing.
    auto reset = resetTransportQuietly();
    co_await reset;
    QString reason;
    try {
        // Rethrown to sort it by type: a RecordingRefusal keeps its own text, anything else is
        // turned into a public message.
        std::rethrow_exception(failure);
    } catch (const RecordingRefusal &refusal) {
        reason = refusal.message();
    } catch (...) {
        reason = publicErrorMessage(failure);
    }
    const QString shown = text(QStringLiteral("meeting.recording.start_failed_with_error"),
                               QStringLiteral("启动录制失败：{error}"), {{QStringLiteral("error"), reason}});
    write(recordingLastErrorProvider, std::optional<QString>(shown));
    m_busy = false;
    co_return shown;
}

QCoro::Task<> RecordingController::startSteps(QString meetingId, QString &language)
{
    // Ends whatever an earlier session left behind. A failed close is thrown here and aborts the
    // start, since the same endpoint is about to be opened again.
    auto reset = resetTransport();
    co_await reset;
    if (m_disposed)
        throw StateError(kTerminated);
    // Taken after the reset, and compared after each later await. If the counter stood at 2, this
    // start owns 3, and a stop that makes it 4 ends the start at its next check.
    const int generation = ++m_transportGeneration;
    write(recordingLastErrorProvider, std::optional<QString>());
    // The earlier meeting's post-processing disappears before anything else can fail, so a failed
    // start does not show it either.
    dropPostprocess();
    m_postprocess.clear();
    write(meetingPostprocessProvider, std::optional<meetingpb::MeetingPostprocessSnapshot>());

    // May throw a refusal. No session has been requested yet, so the cleanup has no FINISH to
    // send.
    language = recordingLanguageFor(meetingId);
    MeetingRecordingOptions options;
    options.meetingId = meetingId;
    options.languageCode = language;
    options.bilingualSubtitles = m_container.read(bilingualSubtitlesProvider);
    options.targetLanguage = m_container.read(meetingTargetLanguageProvider);
    options.engine = m_container.read(meetingTranslationEngineProvider);
    options.interpretation = m_container.read(headphoneLiveTranslationProvider);
    meetingpb::CreateMeetingLiveSessionRequest createRequest;
    createRequest.set_request_id(newRequestId().toStdString());
    *createRequest.mutable_config() = meetingLiveConfig(options);
    auto creating = m_service.createLiveSession(std::move(createRequest));
    const meetingpb::CreateMeetingLiveSessionResponse created = co_await creating;
    requireTransportGeneration(generation);
    if (created.has_error())
        throw commonPublicFailureFromError(&created.error());
    checkCreateMeetingLiveSessionResponse(created);
    // Copies, because the steps below use the session's identity after awaits, when the holder may
    // contain a newer snapshot.
    const meetingpb::MeetingLiveSessionSnapshot session = created.session();
    const std::string negotiationGeneration = created.local_offer().negotiation_generation();
    // A new session starts from an empty holder; its snapshot fixes the
    // identity every later answer must carry.
    m_snapshot.clear();
    // The created session is wrapped as an ordinary response, so it is accepted and published the
    // same way as later answers.
    acceptResponse([&session] {
        meetingpb::MeetingLiveSessionResponse first;
        *first.mutable_session() = session;
        return first;
    }());
    // Must exist before the watch starts, because the event that reports the node ready finds
    // nothing to resolve otherwise.
    m_remoteReady.emplace();

    AudioEndpointOpenRequest openRequest(QString::fromStdString(created.local_offer().sdp()), {},
                                         m_container.read(selectedInputDeviceIdProvider),
                                         m_container.read(selectedOutputDeviceIdProvider));
    // The endpoint callbacks hold weak references. The controller owns the endpoint, so a strong
    // one stored there would close a cycle and keep both alive.
    std::weak_ptr<RecordingController> weak = weak_from_this();
    auto opening = m_endpoint->open(
        std::move(openRequest),
        [weak, generation](AudioEndpointConnectionState state) {
            auto controller = weak.lock();
            // A callback may still arrive after disposal, and text() must not be reached then.
            if (!controller || controller->m_disposed)
                return;
            if (state == AudioEndpointConnectionState::failed || state == AudioEndpointConnectionState::disconnected)
                controller->handleTransportFailure(controller->text(QStringLiteral("meeting.recording.connection_lost"),
                                                                    QStringLiteral("音频连接已中断，录制已安全停止")),
                                                   generation);
        },
        [weak, generation] {
            auto controller = weak.lock();
            if (!controller || controller->m_disposed)
                return;
            controller->handleTransportFailure(
                controller->text(QStringLiteral("meeting.recording.device_changed"),
                                 QStringLiteral("音频设备已变化，录制已安全停止，请重新选择设备")),
                generation);
        },
        [weak](const AudioEndpointIceCandidate &candidate) {
            // Carries no generation; queueLocalCandidate() drops the candidate when no session is
            // held.
            if (auto controller = weak.lock())
                controller->queueLocalCandidate(candidate);
        });
    // The endpoint may report local candidates during this wait. They stay queued, as the service
    // has no remote description yet.
    const AudioEndpointConnection connection = co_await opening;
    requireTransportGeneration(generation);

    meetingpb::SetMeetingLiveRemoteDescriptionRequest answer;
    answer.set_request_id(newRequestId().toStdString());
    answer.set_session_id(session.session_id());
    answer.set_session_generation(session.session_generation());
    // The revision from creation is still the current one: the watch is not running and candidates
    // are only being queued, so nothing has updated the holder since.
    answer.set_expected_revision(session.revision());
    *answer.mutable_description() = answerDescription(connection.answerSdp, negotiationGeneration);
    *answer.mutable_audio_processing() = meetingProcessingResult(connection.processing);
    auto answering = m_service.setLiveRemoteDescription(std::move(answer));
    const meetingpb::MeetingLiveSessionResponse answered = co_await answering;
    requireTransportGeneration(generation);
    // Has to come before the drain, which takes its expected revision from the snapshot accepted
    // here.
    acceptResponse(answered);

    // From here on queueLocalCandidate() schedules its own drains. There is no await between this
    // and the drain below, so a candidate is either already in the queue or starts a drain itself.
    m_remoteDescriptionSet = true;
    auto draining = scheduleLocalCandidateDrain(negotiationGeneration);
    // A failed send does not throw here. The drain calls failTransport(), which raises the
    // generation, and the check below then ends the start.
    co_await draining;
    requireTransportGeneration(generation);
    // Must run before the wait for the node, whose readiness is known only through an event of
    // this watch.
    startWatch(session);

    auto endpointReady = awaitWithin(settled(connection.ready), m_timers, kReadyLimit);
    const std::optional<bool> ready = co_await endpointReady;
    requireTransportGeneration(generation);
    if (!ready)
        throw StateError(QStringLiteral("会议 WebRTC 音频端点未在 20 秒内就绪"));
    // A reset empties this member, so it is tested before it is dereferenced.
    if (!m_remoteReady)
        throw StateError(kTerminated);
    // settled() takes its own handle, so a reset may reject and drop the member during the wait,
    // and the wait ends with that rejection.
    auto remoteReady = awaitWithin(settled(*m_remoteReady), m_timers, kReadyLimit);
    const std::optional<bool> remote = co_await remoteReady;
    requireTransportGeneration(generation);
    if (!remote)
        throw StateError(QStringLiteral("Node 会议会话未在 20 秒内就绪"));

    // START goes out after both the endpoint and the node are ready, so recording does not begin
    // on a half-open connection.
    auto starting = control(meetingpb::MEETING_LIVE_CONTROL_TYPE_START);
    const meetingpb::MeetingLiveSessionResponse started = co_await starting;
    requireTransportGeneration(generation);
    acceptResponse(started);

    // Written after START was accepted. A failure before this point leaves the published state
    // idle.
    write(recordingStateProvider, RecordingState::recording);
    write(recordingMeetingIdProvider, std::optional<QString>(meetingId));
    write(recordingElapsedProvider, std::chrono::milliseconds{0});
    // The first stretch begins now with nothing carried over, so the seconds spent connecting are
    // not counted.
    m_segmentStart = m_clock.now();
    m_elapsedBefore = std::chrono::milliseconds{0};
    startElapsedTimer();
    logger().i(QStringLiteral("WebRTC 会议录制已开始: meeting=") + meetingId + QStringLiteral(" language=") + language);
}

void RecordingController::queueLocalCandidate(const AudioEndpointIceCandidate &candidate)
{
    // Without a held session there is no identity to send under; during a teardown the queue is
    // about to be cleared.
    if (m_disposed || m_stopping || !m_snapshot.held())
        return;
    m_candidateQueue.append(candidate);
    if (m_remoteDescriptionSet)
        scheduleLocalCandidateDrain(m_negotiationGeneration);
}

AsyncResult<void> RecordingController::scheduleLocalCandidateDrain(std::string negotiationGeneration)
{
    m_negotiationGeneration = negotiationGeneration;
    // Copied before the member is replaced, which makes the drains a chain. If the held revision
    // is 7, the first candidate goes out expecting 7; once its answer with revision 8 is accepted,
    // the next one goes out expecting 8. Drains running side by side could both send 7.
    AsyncResult<void> previous = m_drainChain;
    m_drainChain = AsyncResult<void>::fromTask(continueLocalCandidateDrain(previous, std::move(negotiationGeneration)));
    return m_drainChain;
}

QCoro::Task<> RecordingController::continueLocalCandidateDrain(AsyncResult<void> previous,
                                                               std::string negotiationGeneration)
{
    auto self = retain();
    try {
        // The wait is for order alone. A failure of the earlier drain is logged and does not stop
        // this one.
        co_await previous;
    } catch (...) {
        logger().w(QStringLiteral("上一轮候选地址处理失败"), LogError(std::current_exception()));
    }
    std::exception_ptr failure;
    try {
        auto flushing = flushLocalCandidates(std::move(negotiationGeneration));
        co_await flushing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The empty text lets failTransport() derive the message from the error itself.
        auto failing = failTransport(failure, std::nullopt);
        co_await failing;
    }
}

QCoro::Task<> RecordingController::flushLocalCandidates(std::string negotiationGeneration)
{
    auto self = retain();
    // A reset or a newer start ends this flush quietly: its queue is gone.
    const int generation = m_transportGeneration;
    while (!m_candidateQueue.isEmpty() && !m_disposed && generation == m_transportGeneration) {
        // Looked up again in each round, because the answer to the previous candidate may have
        // moved the revision on.
        const meetingpb::MeetingLiveSessionSnapshot &snapshot = requireSnapshot();
        // Taken out before sending, so a candidate whose request fails is not sent again.
        const AudioEndpointIceCandidate candidate = m_candidateQueue.takeFirst();
        meetingpb::AddMeetingLiveRemoteIceCandidateRequest request;
        request.set_request_id(newRequestId().toStdString());
        request.set_session_id(snapshot.session_id());
        request.set_session_generation(snapshot.session_generation());
        request.set_expected_revision(snapshot.revision());
        auto *line = request.mutable_candidate();
        line->set_candidate(candidate.candidate.toStdString());
        line->set_sdp_mid(candidate.sdpMid.toStdString());
        line->set_sdp_mline_index(static_cast<quint32>(candidate.sdpMLineIndex));
        line->set_end_of_candidates(candidate.endOfCandidates);
        line->set_ice_generation(negotiationGeneration);
        // Incremented before use: the first candidate of a session carries 1, the second 2. The
        // reset puts the counter back to 0.
        line->set_candidate_revision(++m_localCandidateRevision);
        auto sending = m_service.addLiveRemoteIceCandidate(std::move(request));
        const meetingpb::MeetingLiveSessionResponse response = co_await sending;
        // Checked before the answer is used, so a response to the old session cannot reach the
        // holder of a new one.
        if (m_disposed || generation != m_transportGeneration)
            co_return;
        acceptResponse(response);
    }
}

void RecordingController::startWatch(const meetingpb::MeetingLiveSessionSnapshot &snapshot)
{
    // Opened before subscribing; otherwise onLiveEvent() would drop an event delivered during the
    // subscription.
    m_watchClosed = false;
    meetingpb::WatchMeetingLiveSessionRequest request;
    request.set_session_id(snapshot.session_id());
    request.set_session_generation(snapshot.session_generation());
    std::weak_ptr<RecordingController> weak = weak_from_this();
    // The subscription holds the controller weakly. An error of the watch is logged without
    // stopping the recording.
    m_liveWatch = m_service.watchLiveSession(request).subscribe(
        [weak](const meetingpb::MeetingLiveSessionEvent &event) {
            if (auto controller = weak.lock())
                controller->onLiveEvent(event);
        },
        [](std::exception_ptr error) { logger().w(QStringLiteral("会议实时会话监听失败"), error); });
}

void RecordingController::onLiveEvent(const meetingpb::MeetingLiveSessionEvent &event)
{
    if (m_disposed || m_watchClosed || !event.has_session())
        return;
    meetingpb::MeetingLiveSessionResponse response;
    *response.mutable_session() = event.session();
    try {
        // False means the holder did not take the snapshot, so neither the provider nor the
        // readiness signal changes.
        if (!m_snapshot.accept(response))
            return;
    } catch (const StateError &) {
        // Another session's event: ours stays as it is.
        logger().w(QStringLiteral("会议实时会话事件被拒绝"), std::current_exception());
        return;
    }
    publishLiveSnapshot();
    // The first accepted event says the node is ready for media.
    if (m_remoteReady)
        m_remoteReady->resolve();
}

QCoro::Task<> RecordingController::resetTransport(bool disposeEndpoint)
{
    auto self = retain();
    // Set before looking for a running reset, so that one can still dispose the endpoint at its
    // own disposal step.
    if (disposeEndpoint)
        m_endpointDisposalRequested = true;
    if (m_pendingReset) {
        AsyncResult<void> pending = *m_pendingReset;
        co_await pending;
        // The reset just awaited may have passed its disposal step before the flag was set, so the
        // request is checked once more.
        if (disposeEndpoint) {
            auto disposing = disposeEndpointIfRequested();
            co_await disposing;
        }
        co_return;
    }
    const quint64 serial = ++m_resetSerial;
    // The task may finish before it returns here, in which case performReset() has already cleared
    // the pending entry; storing it afterwards would leave later callers joined to a finished
    // reset.
    AsyncResult<void> running = AsyncResult<void>::fromTask(performReset(serial));
    // A reset that ended at once has already let go.
    if (!running.isDone())
        m_pendingReset = running;
    co_await running;
}

QCoro::Task<> RecordingController::resetTransportQuietly()
{
    // Callers that already fail for their own reason ignore a failed close.
    try {
        auto reset = resetTransport();
        co_await reset;
    } catch (...) {
        logger().w(QStringLiteral("传输重置失败"), LogError(std::current_exception()));
    }
}

QCoro::Task<> RecordingController::performReset(quint64 serial)
{
    auto self = retain();
    std::exception_ptr failure;
    try {
        // Closed before FINISH is sent, so events caused by the ending no longer reach the holder
        // or the providers.
        m_watchClosed = true;
        m_liveWatch = StreamSubscription();
        // After a stop whose answer already reported the session as completed, FINISH is not sent
        // a second time.
        if (m_snapshot.held() && !endsSession(m_snapshot.held()->state())) {
            try {
                auto finishing = control(meetingpb::MEETING_LIVE_CONTROL_TYPE_FINISH);
                co_await finishing;
            } catch (...) {
                // The service may be unreachable, yet the local audio still has to be released, so
                // the reset goes on.
                logger().w(QStringLiteral("结束会议失败"), LogError(std::current_exception()));
            }
        }
        // When disposal has been requested, dispose() below takes the place of close().
        if (!m_endpointDisposalRequested) {
            std::exception_ptr closeFailure;
            try {
                auto closing = m_endpoint->close();
                co_await closing;
            } catch (...) {
                closeFailure = std::current_exception();
            }
            if (closeFailure) {
                // A disposal requested during the failed close is still carried out before the
                // error is passed on.
                auto disposing = disposeEndpointIfRequested();
                co_await disposing;
                std::rethrow_exception(closeFailure);
            }
        }
        // Does nothing unless disposal was requested, either before this reset or while the close
        // was pending.
        auto disposing = disposeEndpointIfRequested();
        co_await disposing;
        // Cleared after FINISH, which needs the session identity from the holder.
        m_snapshot.clear();
        write(meetingLiveSnapshotProvider, std::optional<meetingpb::MeetingLiveSessionSnapshot>());
        if (m_remoteReady) {
            // A start waiting for it ends now rather than after its limit.
            m_remoteReady->reject(std::make_exception_ptr(StateError(kTerminated)));
            m_remoteReady.reset();
        }
        m_remoteDescriptionSet = false;
        m_candidateQueue.clear();
        m_localCandidateRevision = 0;
        m_negotiationGeneration.clear();
        // The next session's first drain waits for this result. It has to be resolved at once, or
        // that drain would wait forever. Replacing it also cuts the new session off from drains of
        // the old one.
        m_drainChain = AsyncResult<void>();
        m_drainChain.resolve();
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on failure too; an entry left behind would make later callers join a reset that is
    // already over.
    if (m_resetSerial == serial)
        m_pendingReset.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> RecordingController::disposeEndpointIfRequested()
{
    auto self = retain();
    if (!m_endpointDisposalRequested)
        co_return;
    // Cleared before the await, so a second caller arriving during the disposal does not dispose
    // the endpoint again.
    m_endpointDisposalRequested = false;
    auto disposing = m_endpoint->dispose();
    co_await disposing;
}

QCoro::Task<> RecordingController::failTransport(std::exception_ptr error, std::optional<QString> visibleText)
{
    auto self = retain();
    if (m_disposed || m_stopping)
        co_return;
    // Both marks are set before the first await: m_stopping keeps a second failure or a stop out,
    // and the new generation makes a suspended start or pause give up when it resumes.
    m_stopping = true;
    ++m_transportGeneration;
    if (visibleText)
        write(recordingLastErrorProvider, visibleText);
    else
        setVisibleError(error);
    auto reset = resetTransportQuietly();
    co_await reset;
    // The state turns idle after the reset has ended, so a new start is refused while the endpoint
    // is still closing.
    setIdle();
    m_stopping = false;
}

void RecordingController::handleTransportFailure(const QString &message, std::optional<int> generation)
{
    if (m_disposed || m_stopping || (generation && *generation != m_transportGeneration))
        return;
    // Called from plain callbacks that cannot await. failTransport() retains the controller, so
    // nobody has to hold it here.
    fireAndForget(failTransport(std::make_exception_ptr(StateError(message)), message));
}

QCoro::Task<> RecordingController::changeRecordingState(bool pause)
{
    auto self = retain();
    if (m_disposed || m_busy)
        co_return;
    const RecordingState expected = pause ? RecordingState::recording : RecordingState::paused;
    // A request that does not fit the state, such as a second pause, ends quietly without an
    // error.
    if (m_container.read(recordingStateProvider) != expected)
        co_return;
    m_busy = true;
    // Captured but not raised: pausing keeps the same session and its pending callbacks valid.
    const int generation = m_transportGeneration;
    std::exception_ptr failure;
    try {
        auto changing =
            control(pause ? meetingpb::MEETING_LIVE_CONTROL_TYPE_PAUSE : meetingpb::MEETING_LIVE_CONTROL_TYPE_RESUME);
        const meetingpb::MeetingLiveSessionResponse response = co_await changing;
        // A stop or a failure meanwhile owns the state now.
        if (m_disposed || generation != m_transportGeneration) {
            m_busy = false;
            co_return;
        }
        acceptResponse(response);
        if (pause) {
            // Stopped before the elapsed value is read, so no further tick follows the saved time.
            cancelElapsedTimer();
            // Pausing at 90,000 ms stores 90,000 here. A resume sets a new segment start and
            // leaves this value alone, so the length of the pause is not added.
            m_elapsedBefore = m_container.read(recordingElapsedProvider);
            m_segmentStart.reset();
            write(recordingStateProvider, RecordingState::paused);
        } else {
            m_segmentStart = m_clock.now();
            startElapsedTimer();
            write(recordingStateProvider, RecordingState::recording);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An unsuccessful pause or resume ends the recording, because the local state may no longer
    // match the session's.
    if (failure) {
        setVisibleError(failure);
        auto reset = resetTransportQuietly();
        co_await reset;
        setIdle();
    }
    m_busy = false;
}

QCoro::Task<> RecordingController::pauseRecording()
{
    return changeRecordingState(true);
}

QCoro::Task<> RecordingController::resumeRecording()
{
    return changeRecordingState(false);
}

QCoro::Task<> RecordingController::toggleInterpretation()
{
    auto self = retain();
    if (m_disposed || m_busy || !m_snapshot.held())
        co_return;
    const std::optional<meetingpb::MeetingLiveControlType> type = interpretationToggle(*m_snapshot.held());
    // No toggle applies to the session as it stands, so nothing is sent.
    if (!type)
        co_return;
    m_busy = true;
    try {
        auto switching = control(*type);
        const meetingpb::MeetingLiveSessionResponse response = co_await switching;
        if (!m_disposed)
            acceptResponse(response);
    } catch (...) {
        // Unlike a failed pause, a failed switch shows its error and lets the recording go on.
        setVisibleError(std::current_exception());
    }
    m_busy = false;
}

QCoro::Task<bool> RecordingController::stopRecording(bool startPostprocess)
{
    auto self = retain();
    // m_busy is deliberately absent from this test, so a stop can cut into a start or a pause that
    // is waiting for an answer.
    if (m_stopping || m_disposed)
        co_return false;
    // No session and no recording: closing the endpoint is all there is to do, and this counts as
    // a successful stop.
    if (!m_snapshot.held() && m_container.read(recordingStateProvider) == RecordingState::idle) {
        // A start still before its session ends at its next check.
        if (m_busy)
            ++m_transportGeneration;
        auto closing = m_endpoint->close();
        co_await closing;
        co_return true;
    }
    m_stopping = true;
    ++m_transportGeneration;
    // Read before setIdle() empties it. During a start it is not set yet, so stopping then
    // requests no post-processing.
    const std::optional<QString> meetingId = m_container.read(recordingMeetingIdProvider);
    std::exception_ptr failure;
    try {
        auto finishing = control(meetingpb::MEETING_LIVE_CONTROL_TYPE_FINISH);
        const meetingpb::MeetingLiveSessionResponse finished = co_await finishing;
        // Accepting the answer here lets the reset below see an ended session and skip its own
        // FINISH.
        if (!m_disposed)
            acceptResponse(finished);
        // Follows an accepted FINISH; if that fails, the exception skips this step. An exception
        // from this request makes the stop return false as well.
        if (startPostprocess && meetingId && !m_disposed) {
            auto starting = this->startPostprocess(*meetingId);
            co_await starting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setVisibleError(failure);
    // Runs after success and failure alike, so the audio endpoint is closed even when the service
    // refused to finish.
    auto reset = resetTransportQuietly();
    co_await reset;
    cancelElapsedTimer();
    setIdle();
    // The stopped recording may have changed both lists. The container is left alone once the
    // controller is disposed.
    if (!m_disposed) {
        fireAndForget(m_container.notifier(meetingListProvider).refresh());
        m_container.invalidate(utteranceListProvider);
    }
    m_stopping = false;
    // Reflects FINISH and the post-processing request; a failed reset is logged and does not
    // change the result.
    co_return !failure;
}

QCoro::Task<bool> RecordingController::emergencyStop()
{
    // Ends the session the usual way but requests no post-processing.
    return stopRecording(false);
}
