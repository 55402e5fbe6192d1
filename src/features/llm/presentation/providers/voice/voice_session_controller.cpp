/*
 * Runs one realtime voice session at a time: it creates the session at the gateway, negotiates the
 * WebRTC audio with the local endpoint, mirrors the returned snapshots into the state and tears
 * everything down. start first closes what came before, then takes a new epoch for runStart. The
 * session's steps and callbacks carry that epoch, and their results are dropped once a close has
 * advanced it. Requests that build on the held snapshot go through a mutation chain, one after
 * another. Failures of a running session lead to close, which waits for that chain before
 * releasing the session and the endpoint.
 */
#include "features/llm/presentation/providers/voice/voice_session_controller.h"

#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/services/settings_grpc_service.h"
#include "core/state/provider_awaiters.h"
#include "features/llm/data/services/voice_session_mappers.h"
#include "features/llm/presentation/providers/voice/voice_device_providers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

namespace speechpb = tessaramundelion::facade::speech;

namespace {

QString voiceSessionRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// An already resolved link, so the first step queued behind it starts without waiting.
AsyncResult<void> completedChain()
{
    AsyncResult<void> chain;
    chain.resolve();
    return chain;
}

// Builds the error without throwing it, ready to be passed as a close reason. The message is
// decoded as UTF-8 because callers pass non-ASCII literals.
std::exception_ptr stateError(const char *message)
{
    return std::make_exception_ptr(StateError(QString::fromUtf8(message)));
}

LocalIceCandidate localCandidate(const AudioEndpointIceCandidate &candidate)
{
    return {candidate.candidate, candidate.sdpMid, candidate.sdpMLineIndex, candidate.endOfCandidates};
}

} // namespace

VoiceSpeechPolicyLoader defaultVoiceSpeechPolicyLoader()
{
    return [] { return SpeechRoutingGrpcService::instance().getPolicy(); };
}

VoiceSessionState VoiceSessionController::build()
{
    if (!m_bound) {
        m_bound = true;
        m_gateway = ref().read(voiceSessionGatewayProvider);
        m_endpoint = ref().read(voiceAudioEndpointProvider);
        m_policyLoader = ref().read(voiceSpeechPolicyLoaderProvider);
        // A default AsyncResult is unresolved, and close waits for the mutation chain even when no
        // session was ever started, so the chain has to begin resolved.
        m_mutationChain = completedChain();
        m_watchChain = completedChain();
        if (auto *app = QCoreApplication::instance()) {
            // The connection's context is the application, not this controller, so it does not end
            // with the controller; the dispose hook disconnects it.
            m_lifecycle = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] {
                if (!m_disposed)
                    closeLater(stateError("应用已退出"));
            });
        }
        ref().onDispose([this] {
            // Set before close, so the teardown still releases everything but publishes no state.
            m_disposed = true;
            QObject::disconnect(m_lifecycle);
            fireAndForget(close());
        });
        // Device changes matter only while a session is held. A device error ends the session; a
        // new fixed output is applied to it at once, whereas a changed input is read by the next
        // runStart.
        ref().listen(voiceDeviceProvider, [this](const VoiceDeviceState *, const VoiceDeviceState &devices) {
            if (m_disposed || !m_held)
                return;
            if (devices.error) {
                closeLater(devices.error);
                return;
            }
            if (!devices.settings)
                return;
            if (const auto output = fixedVoiceDevice(devices.settings->output()))
                fireAndForget(applyOutput(*output));
        });
    }
    return VoiceSessionState::idleState();
}

void VoiceSessionController::publish(const VoiceSessionState &next)
{
    if (!m_disposed)
        setState(next);
}

// For callbacks that cannot await. The reason ends up as the error in the final state.
void VoiceSessionController::closeLater(std::exception_ptr reason)
{
    fireAndForget(close(std::move(reason)));
}

QCoro::Task<> VoiceSessionController::applyOutput(QString deviceId)
{
    auto self = retain();
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block. The other coroutines here that must await after a failure do the same.
    std::exception_ptr failure;
    try {
        auto selecting = m_endpoint->selectAudioOutput(deviceId);
        co_await selecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !m_disposed)
        co_await close(failure);
}

QCoro::Task<> VoiceSessionController::start(bool continuousListening, QString projectId,
                                            speechpb::VoiceRealtimePurpose purpose, QString threadId)
{
    auto self = retain();
    if (m_disposed)
        throw StateError(QStringLiteral("实时语音会话 controller 已释放"));
    if (m_pendingClose) {
        // Waits on a copy, since close resets m_pendingClose before it resolves the result.
        const AsyncResult<void> pending = *m_pendingClose;
        co_await pending;
    }
    if (m_disposed)
        co_return;
    // A second start during setup or closing returns silently. In other phases it goes on, and a
    // session that is already running is replaced.
    const auto phase = state().phase;
    if (phase == VoiceSessionPhase::creating || phase == VoiceSessionPhase::negotiating
        || phase == VoiceSessionPhase::closing)
        co_return;
    auto previous = close();
    co_await previous;
    if (m_disposed)
        co_return;
    // Taken after the close above, because performClose advances the epoch too and would make an
    // earlier number stale at once.
    const quint64 epoch = ++m_epoch;
    publish(VoiceSessionState::startingState());
    std::exception_ptr failure;
    try {
        auto running = runStart(epoch, continuousListening, projectId, purpose, threadId);
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // If the epoch has moved on, another close has already ended this session and chosen its final
    // state, so this failure is dropped.
    if (!failure || !isCurrent(epoch))
        co_return;
    // Reporting has to come before close, which discards the held snapshot that the report is
    // built from.
    auto reporting = reportFailure(failure);
    co_await reporting;
    auto closing = close(failure);
    co_await closing;
}

// Performs the whole handshake in order: capabilities, policy, session, endpoint, watch, answer,
// candidates, readiness, ready report. Exceptions go to start, which reports them and closes; a
// lost epoch makes it return quietly.
QCoro::Task<> VoiceSessionController::runStart(quint64 epoch, bool continuousListening, QString projectId,
                                               speechpb::VoiceRealtimePurpose purpose, QString threadId)
{
    auto gettingCapabilities = m_gateway->getCapabilities();
    const auto capabilities = co_await gettingCapabilities;
    // Published before the check below, so the capabilities are visible even when that check
    // throws.
    if (isCurrent(epoch)) {
        VoiceSessionState next = state();
        next.capabilities = capabilities.capabilities();
        publish(next);
    }
    checkVoiceRealtimeCapabilities(capabilities);

    auto loadingPolicy = m_policyLoader();
    const auto policy = co_await loadingPolicy;
    const auto policyReference = speechPolicyReference(policy);

    const auto request = createVoiceSessionRequest(voiceSessionRequestId(), purpose, projectId, threadId,
                                                   continuousListening, policyReference);
    auto creating = m_gateway->create(request);
    const auto reply = co_await creating;
    const auto iceServers = validateVoiceSessionCreate(reply);
    // The session came into being after its epoch had ended. It was never stored in m_held, so
    // close cannot know of it and it must be closed here.
    if (!isCurrent(epoch)) {
        auto closingCreated = closeCreatedSession(reply.session());
        co_await closingCreated;
        co_return;
    }

    // The generation and the candidate filter must be in place before the endpoint opens, because
    // its callback may deliver candidates while open is still running.
    m_negotiationGeneration = reply.local_offer().negotiation_generation();
    m_localIce.emplace(epoch);
    acceptSnapshot(reply.session(), epoch);
    {
        // acceptSnapshot has just derived the phase from the snapshot; this overrides it while the
        // negotiation begins.
        VoiceSessionState next = state();
        next.phase = VoiceSessionPhase::negotiating;
        publish(next);
    }

    const VoiceDeviceState devices = ref().read(voiceDeviceProvider);
    std::optional<QString> inputDevice;
    std::optional<QString> outputDevice;
    if (devices.settings) {
        inputDevice = fixedVoiceDevice(devices.settings->input());
        outputDevice = fixedVoiceDevice(devices.settings->output());
    }
    AudioEndpointOpenRequest openRequest(QString::fromStdString(reply.local_offer().sdp()), iceServers, inputDevice,
                                         outputDevice);
    // The endpoint keeps these callbacks, so they hold the controller weakly and lock it before
    // touching this.
    std::weak_ptr<NotifierBase> weak = retain();
    auto opening = m_endpoint->open(
        std::move(openRequest),
        [this, weak, epoch](AudioEndpointConnectionState endpointState) {
            if (weak.lock())
                onEndpointState(epoch, endpointState);
        },
        [this, weak, epoch] {
            if (weak.lock() && isCurrent(epoch))
                closeLater(stateError("音频设备拓扑已变化"));
        },
        [this, weak, epoch](const AudioEndpointIceCandidate &candidate) {
            if (weak.lock())
                queueLocalCandidate(epoch, candidate);
        });
    const AudioEndpointConnection connection = co_await opening;
    // A close that ran while the endpoint was opening may have finished before the connection
    // existed, so the endpoint and the session are released here as well.
    if (!isCurrent(epoch)) {
        auto cleanup = bestEffortAudioCleanup([this] { return m_endpoint->close(); });
        co_await cleanup;
        auto closingCreated = closeCreatedSession(reply.session());
        co_await closingCreated;
        co_return;
    }

    // The watch opens before the answer is sent, so events that follow the answer find a
    // subscriber.
    startWatch(requireSnapshot(), epoch);

    const QString answerSdp = connection.answerSdp;
    auto answering = enqueueMutation([this, epoch, answerSdp] { return answerStep(epoch, answerSdp); });
    co_await answering;
    // Sends the candidates that were held back until the answer was accepted.
    flushCandidates(epoch);

    // This wait stays outside the mutation chain; otherwise candidates found meanwhile could not
    // be sent while the endpoint is still connecting.
    const AsyncResult<AudioEndpointEvidence> readiness = connection.ready;
    const AudioEndpointEvidence evidence = co_await readiness;
    if (!isCurrent(epoch))
        co_return;

    // Reports the devices again now that the endpoint is ready, so its evidence can be compared
    // with the topology the agent has accepted.
    auto refreshing = ref().notifier(voiceDeviceProvider).refresh();
    const VoiceDeviceState accepted = co_await refreshing;
    if (!isCurrent(epoch))
        co_return;
    requireEndpointTopologyAccepted(accepted, evidence);

    auto reporting = enqueueMutation([this, epoch, evidence] { return readyStep(epoch, evidence); });
    co_await reporting;
    if (!isCurrent(epoch))
        co_return;
    VoiceSessionState next = state();
    next.phase = m_held ? voiceSessionPhaseFor(*m_held) : VoiceSessionPhase::failed;
    next.error = nullptr;
    publish(next);
}

// Makes its own unresolved link the tail of the chain before the first await, then waits for the
// link it replaced. With steps A, B and C queued in turn, B waits for A's link and C for B's.
QCoro::Task<> VoiceSessionController::enqueueMutation(Step step)
{
    auto self = retain();
    const AsyncResult<void> previous = m_mutationChain;
    AsyncResult<void> link;
    m_mutationChain = link;
    co_await previous;
    std::exception_ptr failure;
    try {
        auto running = step();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // Resolved after a failure too, or later steps and performClose would wait forever. The
    // failure itself goes only to the caller of this step.
    link.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

// The one place that stores a snapshot in m_held. Replies and watch events both arrive here and
// may overlap, so each is first weighed against the held one and ignored if the reconciliation
// says so.
void VoiceSessionController::acceptSnapshot(const speechpb::VoiceRealtimeSessionSnapshot &snapshot, quint64 epoch)
{
    if (!isCurrent(epoch))
        return;
    if (reconcileVoiceSnapshot(m_held, snapshot) == VoiceSnapshotDecision::ignore)
        return;
    m_held = snapshot;
    VoiceSessionState next = state();
    next.phase = voiceSessionPhaseFor(snapshot);
    next.snapshot = snapshot;
    next.error = nullptr;
    publish(next);
}

const speechpb::VoiceRealtimeSessionSnapshot &VoiceSessionController::requireSnapshot() const
{
    if (!m_held)
        throw StateError(QStringLiteral("实时语音会话尚未创建"));
    return *m_held;
}

QCoro::Task<> VoiceSessionController::answerStep(quint64 epoch, QString answerSdp)
{
    // Built when the step's turn comes, not when it was queued, so it uses the snapshot left by
    // the steps before it. The other steps do likewise.
    const auto request =
        submitAnswerRequest(m_negotiationGeneration, voiceSessionRequestId(), answerSdp, requireSnapshot());
    auto submitting = m_gateway->submitAnswer(request);
    const auto snapshot = co_await submitting;
    acceptSnapshot(snapshot, epoch);
    // The epoch check keeps a late reply from marking the queue of a later session as answered.
    if (isCurrent(epoch))
        m_candidates.answerAccepted();
}

void VoiceSessionController::queueLocalCandidate(quint64 epoch, const AudioEndpointIceCandidate &candidate)
{
    if (!isCurrent(epoch))
        return;
    const LocalIceCandidate local = localCandidate(candidate);
    // A candidate that the filter refuses ends the session. An accepted one is queued, and before
    // the answer is accepted it waits there for the flush in runStart.
    if (m_localIce && m_localIce->epoch() == epoch && m_localIce->accept(local)) {
        m_candidates.add(local);
        if (m_candidates.isAnswerAccepted())
            flushCandidates(epoch);
        return;
    }
    closeLater(stateError("本地 ICE candidate 格式或顺序无效"));
}

void VoiceSessionController::flushCandidates(quint64 epoch)
{
    if (!isCurrent(epoch))
        return;
    // Each send takes its place in the mutation chain before it first suspends, so candidates go
    // out in the order they are taken.
    while (auto candidate = m_candidates.takeNext(m_negotiationGeneration))
        fireAndForget(sendCandidate(epoch, *candidate));
}

QCoro::Task<> VoiceSessionController::sendCandidate(quint64 epoch, speechpb::VoiceRealtimeIceCandidate candidate)
{
    auto self = retain();
    std::exception_ptr failure;
    try {
        auto sending = enqueueMutation([this, epoch, candidate] { return candidateStep(epoch, candidate); });
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that outlived its session must not close the next one.
    if (failure && isCurrent(epoch))
        closeLater(failure);
}

QCoro::Task<> VoiceSessionController::candidateStep(quint64 epoch, speechpb::VoiceRealtimeIceCandidate candidate)
{
    const auto request = iceCandidateRequest(requireSnapshot(), candidate, voiceSessionRequestId());
    auto adding = m_gateway->addCandidate(request);
    const auto snapshot = co_await adding;
    acceptSnapshot(snapshot, epoch);
}

QCoro::Task<> VoiceSessionController::readyStep(quint64 epoch, AudioEndpointEvidence evidence)
{
    const auto request =
        buildVoiceEndpointReadyReport(evidence, m_negotiationGeneration, voiceSessionRequestId(), requireSnapshot());
    auto reporting = m_gateway->reportEndpoint(request);
    const auto snapshot = co_await reporting;
    acceptSnapshot(snapshot, epoch);
}

QCoro::Task<> VoiceSessionController::failureStep(quint64 epoch, speechpb::VoiceRealtimeEndpointFailureReason reason)
{
    const auto request = endpointFailureReport(reason, voiceSessionRequestId(), requireSnapshot());
    auto reporting = m_gateway->reportEndpoint(request);
    const auto snapshot = co_await reporting;
    acceptSnapshot(snapshot, epoch);
}

QCoro::Task<> VoiceSessionController::controlStep(quint64 epoch, bool cancelRun)
{
    // This reference is used only before the await; m_held may be replaced while the request is
    // under way.
    const auto &held = requireSnapshot();
    const auto request = cancelRun ? cancelRunRequest(held, voiceSessionRequestId())
                                   : stopPlaybackRequest(held, voiceSessionRequestId());
    auto sending = m_gateway->control(request);
    const auto snapshot = co_await sending;
    acceptSnapshot(snapshot, epoch);
}

QCoro::Task<> VoiceSessionController::control(bool cancelRun)
{
    auto self = retain();
    // The epoch is fixed at the call, so a reply that arrives after the session has ended is not
    // stored. Without a session the step throws a StateError, which reaches the caller.
    const quint64 epoch = m_epoch;
    auto sending = enqueueMutation([this, epoch, cancelRun] { return controlStep(epoch, cancelRun); });
    co_await sending;
}

QCoro::Task<> VoiceSessionController::cancelRun()
{
    return control(true);
}

QCoro::Task<> VoiceSessionController::stopPlayback()
{
    return control(false);
}

void VoiceSessionController::onEndpointState(quint64 epoch, AudioEndpointConnectionState endpointState)
{
    // Closing the endpoint in performClose can itself report a closed state; the epoch has
    // advanced by then, so that does not start another close.
    if (!isCurrent(epoch))
        return;
    VoiceSessionState next = state();
    next.endpointState = endpointState;
    publish(next);
    if (endpointState == AudioEndpointConnectionState::failed || endpointState == AudioEndpointConnectionState::closed
        || endpointState == AudioEndpointConnectionState::disconnected)
        closeLater(stateError("WebRTC 音频连接已中断"));
}

void VoiceSessionController::startWatch(const speechpb::VoiceRealtimeSessionSnapshot &snapshot, quint64 epoch)
{
    auto stream = m_gateway->watch(voiceSessionWatchRequest(snapshot));
    // Resolved when the stream ends, by error or normally. An error also closes the session, while
    // a normal end leaves it open.
    AsyncResult<void> chain;
    m_watchChain = chain;
    m_watch =
        stream.subscribe([this, epoch](const speechpb::VoiceRealtimeSessionEvent &event) { applyEvent(epoch, event); },
                         [this, epoch, chain](std::exception_ptr error) mutable {
                             chain.resolve();
                             if (isCurrent(epoch))
                                 closeLater(error);
                         },
                         [chain]() mutable { chain.resolve(); });
}

void VoiceSessionController::applyEvent(quint64 epoch, const speechpb::VoiceRealtimeSessionEvent &event)
{
    // Repeated or late events are dropped: after event 7, another 7 or a 6 changes nothing.
    if (!isCurrent(epoch) || event.sequence() <= state().lastEventSequence)
        return;
    try {
        if (event.has_snapshot())
            acceptSnapshot(event.snapshot(), epoch);
    } catch (...) {
        // A snapshot that cannot be accepted ends the session, and the event's sequence is not
        // recorded.
        closeLater(std::current_exception());
        return;
    }
    // Read after acceptSnapshot, which may have published a new phase and snapshot; a copy taken
    // earlier would undo them.
    VoiceSessionState next = state();
    if (event.has_output())
        next.output = event.output();
    next.lastEventSequence = event.sequence();
    publish(next);
}

QCoro::Task<> VoiceSessionController::reportFailure(std::exception_ptr error)
{
    auto self = retain();
    // Without a held snapshot of nonzero revision there is no session to report against.
    if (!m_held || m_held->revision() == 0)
        co_return;
    const quint64 epoch = m_epoch;
    const auto reason = voiceEndpointFailureReason(error);
    try {
        auto reporting = enqueueMutation([this, epoch, reason] { return failureStep(epoch, reason); });
        co_await reporting;
    } catch (...) {
        // Only logged, so the original failure remains the reason start passes to close.
        Log::w(QStringLiteral("[Voice] 失败未能上报"), LogError(std::current_exception()));
    }
}

// Releases a session that runStart has given up. No request is sent when closeSessionRequest
// yields none, and an error is logged because the start is already abandoned.
QCoro::Task<> VoiceSessionController::closeCreatedSession(speechpb::VoiceRealtimeSessionSnapshot snapshot)
{
    auto self = retain();
    try {
        if (const auto request = closeSessionRequest(snapshot, voiceSessionRequestId())) {
            auto closing = m_gateway->close(*request);
            co_await closing;
        }
    } catch (...) {
        Log::w(QStringLiteral("[Voice] 会话未能关闭"), LogError(std::current_exception()));
    }
}

QCoro::Task<> VoiceSessionController::close(std::exception_ptr reason)
{
    auto self = retain();
    // Joins a close already under way. The reason of this later call is dropped; the first one
    // decides the final state.
    if (m_pendingClose) {
        const AsyncResult<void> pending = *m_pendingClose;
        co_await pending;
        co_return;
    }
    AsyncResult<void> done;
    m_pendingClose = done;
    auto closing = performClose(reason);
    co_await closing;
    // Cleared before resolving, so a resumed waiter does not find the finished close still
    // pending.
    m_pendingClose.reset();
    done.resolve();
}

QCoro::Task<> VoiceSessionController::performClose(std::exception_ptr reason)
{
    if (m_closing)
        co_return;
    m_closing = true;
    // Advanced before any wait, so callbacks and pending steps of the old session lose their
    // effect from here on.
    ++m_epoch;
    if (!m_disposed) {
        VoiceSessionState next = state();
        next.phase = VoiceSessionPhase::closing;
        publish(next);
    }
    // Lets the caller's stack unwind first, since close may have been called from a callback of
    // the very watch or endpoint torn down below.
    co_await NextEventLoopPass();
    // Steps queued so far run to their end, so the close request does not overlap with them.
    const AsyncResult<void> mutations = m_mutationChain;
    co_await mutations;
    m_watch.cancel();
    // Cancelling need not call the error or end handler, so the chain is resolved here; otherwise
    // the wait below could hang.
    m_watchChain.resolve();
    const AsyncResult<void> watching = m_watchChain;
    co_await watching;
    if (m_held && m_held->revision() > 0) {
        try {
            if (const auto request = closeSessionRequest(*m_held, voiceSessionRequestId())) {
                auto closing = m_gateway->close(*request);
                co_await closing;
            }
        } catch (...) {
            Log::w(QStringLiteral("[Voice] 会话未能关闭"), LogError(std::current_exception()));
        }
    }
    // Runs even when no session is held, because the endpoint may have been opened all the same.
    auto cleanup = bestEffortAudioCleanup([this] { return m_endpoint->close(); });
    co_await cleanup;
    // Reset only after the close request, which needs the held snapshot. The new queue also
    // forgets that an answer was accepted, and the next session starts on resolved chains.
    m_held.reset();
    m_candidates = VoiceIceCandidateQueue();
    m_localIce.reset();
    m_negotiationGeneration.clear();
    m_mutationChain = completedChain();
    m_watchChain = completedChain();
    if (!m_disposed) {
        VoiceSessionState next = state();
        // A close with a reason ends as failed and shows it; one without ends as closed with no
        // error.
        next.phase = reason ? VoiceSessionPhase::failed : VoiceSessionPhase::closed;
        next.snapshot.reset();
        next.endpointState = AudioEndpointConnectionState::closed;
        next.error = reason;
        publish(next);
    }
    m_closing = false;
}

const Provider<std::shared_ptr<VoiceSessionGateway>> voiceSessionGatewayProvider{
    [](Ref &) -> std::shared_ptr<VoiceSessionGateway> { return std::make_shared<VoiceSessionGrpcGateway>(); }};
// Provides a function rather than a policy, so each start that gets past the capability check
// loads the policy anew.
const Provider<VoiceSpeechPolicyLoader> voiceSpeechPolicyLoaderProvider{
    [](Ref &) { return defaultVoiceSpeechPolicyLoader(); }};
const NotifierProvider<VoiceSessionController> voiceSessionProvider;
