/*
 * Answers a WebRTC audio offer with the local microphone and proves which devices and tracks carry
 * the call. open() closes the earlier call, then openSteps() fixes the devices, opens the
 * microphone, builds the connection and returns the answer with a future. That future settles
 * later, when connection events lead completeEvidence() to the facts it needs, or when a failure
 * or close() ends it. Device changes arrive separately through the hub and replace the device list
 * that evidence is drawn from. Members can change during a co_await, so the call's steps keep
 * local copies and compare them with the members before settling.
 */
#include "features/llm/data/audio/webrtc_audio_endpoint.h"

#include "core/async/uncaught_error.h"
#include "platform/webrtc_platform.h"

#include <utility>

namespace {

const QString kDefaultDeviceId = QStringLiteral("default");

QCoro::Task<> nothingToDo()
{
    co_return;
}

std::exception_ptr endpointError(AudioEndpointFailureKind kind, const QString &message)
{
    return std::make_exception_ptr(AudioEndpointException(kind, message));
}

std::optional<AudioEndpointDeviceKind> deviceKindOf(const QString &kind)
{
    if (kind == QLatin1String("audioinput"))
        return AudioEndpointDeviceKind::input;
    if (kind == QLatin1String("audiooutput"))
        return AudioEndpointDeviceKind::output;
    return std::nullopt;
}

AudioEndpointConnectionState connectionStateOf(WebRtcPeerConnectionState state)
{
    switch (state) {
    case WebRtcPeerConnectionState::connected:
        return AudioEndpointConnectionState::connected;
    case WebRtcPeerConnectionState::disconnected:
        return AudioEndpointConnectionState::disconnected;
    case WebRtcPeerConnectionState::failed:
        return AudioEndpointConnectionState::failed;
    case WebRtcPeerConnectionState::closed:
        return AudioEndpointConnectionState::closed;
    default:
        return AudioEndpointConnectionState::connecting;
    }
}

QVariantMap iceServerMap(const AudioEndpointIceServer &server)
{
    QVariantList urls;
    for (const QString &url : server.urls)
        urls << url;
    QVariantMap map{{QStringLiteral("urls"), urls}};
    // Left out when empty instead of sent as an empty string; username and credential are decided
    // separately.
    if (!server.username.isEmpty())
        map.insert(QStringLiteral("username"), server.username);
    if (!server.credential.isEmpty())
        map.insert(QStringLiteral("credential"), server.credential);
    return map;
}

QVariantMap captureConstraints(const QString &inputDeviceId)
{
    // In media constraints a bare value is a wish and "exact" is a demand: the platform may ignore
    // the echo or rate settings, but must open this very device or fail. So the track's real
    // settings are read back after capture.
    const QVariantMap audio{
        {QStringLiteral("echoCancellation"), true},
        {QStringLiteral("noiseSuppression"), true},
        {QStringLiteral("autoGainControl"), true},
        {QStringLiteral("sampleRate"), 48000},
        {QStringLiteral("channelCount"), 1},
        {QStringLiteral("deviceId"), QVariantMap{{QStringLiteral("exact"), inputDeviceId}}},
    };
    return QVariantMap{{QStringLiteral("audio"), audio}, {QStringLiteral("video"), false}};
}

} // namespace

std::shared_ptr<WebRtcAudioEndpoint> WebRtcAudioEndpoint::create(WebRtcPlatform &platform, AudioDeviceChangeHub &hub,
                                                                 AudioTopologyGenerations &generations)
{
    std::shared_ptr<WebRtcAudioEndpoint> endpoint(new WebRtcAudioEndpoint(platform, generations));
    // Subscribing waits until the shared pointer exists, as there is no weak pointer to take
    // inside the constructor. The hub holds only that weak pointer, so a subscription does not
    // keep the endpoint alive.
    std::weak_ptr<WebRtcAudioEndpoint> weak = endpoint;
    endpoint->m_unsubscribe = hub.subscribe([weak] {
        auto self = weak.lock();
        return self ? self->publishTopologyChange() : nothingToDo();
    });
    return endpoint;
}

WebRtcAudioEndpoint::WebRtcAudioEndpoint(WebRtcPlatform &platform, AudioTopologyGenerations &generations)
    : m_platform(platform)
    , m_generations(generations)
{
}

WebRtcAudioEndpoint::~WebRtcAudioEndpoint()
{
    // Empty after dispose(). Tracks and connection are not stopped here: close() calls
    // shared_from_this(), which throws once the last owner is gone, so the owner has to await
    // close() or dispose() before letting go.
    if (m_unsubscribe)
        m_unsubscribe();
}

// Device side ---------------------------------------------------------------

QCoro::Task<QList<AudioEndpointDevice>> WebRtcAudioEndpoint::enumerateDevices()
{
    // Returns a fresh list without storing it; the callers decide when it becomes m_devices. No
    // member is used after the await, so no self is held here.
    auto listing = m_platform.enumerateDevices();
    const QList<WebRtcMediaDeviceInfo> entries = co_await listing;
    QList<AudioEndpointDevice> devices;
    for (const WebRtcMediaDeviceInfo &entry : entries) {
        if (entry.deviceId.trimmed().isEmpty())
            continue;
        const std::optional<AudioEndpointDeviceKind> kind = deviceKindOf(entry.kind);
        if (!kind)
            continue;
        const QString label = entry.label.trimmed();
        devices << AudioEndpointDevice{
            entry.deviceId, label.isEmpty() ? entry.deviceId : label, *kind, entry.deviceId == kDefaultDeviceId, {}, 0};
    }
    co_return devices;
}

QCoro::Task<AudioEndpointTopology> WebRtcAudioEndpoint::observeTopology()
{
    // Keeps the endpoint alive across the await, even if its last outside owner lets go.
    // openSteps() and completeEvidence() hold no self of their own and rely on that of the
    // coroutine awaiting them.
    auto self = shared_from_this();
    // A known, non-empty list is reused. An empty one is asked for again on each call and takes a
    // new number: with a fresh counter, two calls that find nothing return generations 1 and 2.
    if (m_generation != 0 && !m_devices.isEmpty())
        co_return topology();
    auto enumerating = enumerateDevices();
    const QList<AudioEndpointDevice> devices = co_await enumerating;
    m_devices = devices;
    m_generation = nextTopologyGeneration();
    co_return topology();
}

Stream<AudioEndpointTopology> WebRtcAudioEndpoint::topologyChanges() const
{
    return m_topologyChanges.stream();
}

QCoro::Task<> WebRtcAudioEndpoint::selectAudioOutput(QString deviceId)
{
    auto self = shared_from_this();
    const QString wanted = deviceId.trimmed();
    if (wanted.isEmpty()) {
        throw AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable,
                                     QStringLiteral("WebRTC 输出设备 ID 为空"));
    }
    // m_outputDeviceId changes only after a usable answer, so a failed selection leaves the
    // earlier id in place. An id set between calls does not reach the next one: open() overwrites
    // it.
    auto selecting = m_platform.selectAudioOutput(wanted);
    const WebRtcMediaDeviceInfo answered = co_await selecting;
    const QString answeredId = answered.deviceId.trimmed();
    if (answeredId.isEmpty()) {
        throw AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable,
                                     QStringLiteral("WebRTC 输出设备选择未返回设备 ID"));
    }
    // The platform's answer wins over the requested id.
    m_outputDeviceId = answeredId;
}

AudioEndpointTopology WebRtcAudioEndpoint::topology() const
{
    return AudioEndpointTopology{m_generation, m_devices};
}

qint64 WebRtcAudioEndpoint::nextTopologyGeneration()
{
    return m_generations.next();
}

std::optional<AudioEndpointDevice> WebRtcAudioEndpoint::systemDefault(AudioEndpointDeviceKind kind) const
{
    return uniqueSystemDefaultAudioDevice(m_devices, kind);
}

void WebRtcAudioEndpoint::requireSelectedDevice(const QString &id, AudioEndpointDeviceKind kind) const
{
    // Counting instead of stopping at the first hit refuses duplicates as well as missing devices.
    // The kind is part of the match, since an input and an output can both have the id "default".
    int matches = 0;
    for (const AudioEndpointDevice &device : m_devices) {
        if (device.kind == kind && device.id == id)
            ++matches;
    }
    if (matches != 1) {
        throw AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable,
                                     QStringLiteral("固定音频设备已不存在或类型不匹配"));
    }
}

void WebRtcAudioEndpoint::applyTrackSettings(const QString &id, AudioEndpointDeviceKind kind,
                                             const QVariantMap &settings)
{
    bool replaced = false;
    QList<AudioEndpointDevice> mapped;
    mapped.reserve(m_devices.size());
    for (const AudioEndpointDevice &device : m_devices) {
        if (device.id != id || device.kind != kind) {
            mapped << device;
            continue;
        }
        AudioEndpointDevice learned = device.withTrackSettings(settings);
        // Only capabilities can differ here. A device known with 48000 Hz and 1 channel that
        // reports the same again is kept and takes no number; a report of 2 channels replaces it.
        if (learned.maxChannels == device.maxChannels && learned.sampleRates == device.sampleRates) {
            mapped << device;
        } else {
            mapped << std::move(learned);
            replaced = true;
        }
    }
    m_devices = mapped;
    // A new capability is a new topology: later evidence carries the new number.
    if (replaced)
        m_generation = nextTopologyGeneration();
}

QCoro::Task<> WebRtcAudioEndpoint::publishTopologyChange()
{
    auto self = shared_from_this();
    try {
        auto enumerating = enumerateDevices();
        const QList<AudioEndpointDevice> devices = co_await enumerating;
        // An equal list still takes a new number, so a generation marks a device change seen, not
        // a difference found.
        m_devices = devices;
        m_generation = nextTopologyGeneration();
        if (!m_topologyChanges.isClosed())
            m_topologyChanges.add(topology());
    } catch (...) {
        // An open call can no longer trust its devices.
        const std::exception_ptr error = std::current_exception();
        // Before the future is exposed this is stored and thrown at the end of openSteps(); after
        // the evidence has settled it has no effect.
        failReady(error);
        if (!m_topologyChanges.isClosed())
            m_topologyChanges.addError(error);
    }
    // Runs after a failure too. close() clears the member, so a call closed during the await hears
    // nothing.
    if (m_onTopologyChanged) {
        // Copied because the callback may start close(), which empties the member while the
        // function is still running.
        auto callback = m_onTopologyChanged;
        callback();
    }
}

// The call ------------------------------------------------------------------

QCoro::Task<AudioEndpointConnection> WebRtcAudioEndpoint::open(AudioEndpointOpenRequest request,
                                                               ConnectionStateCallback onConnectionState,
                                                               TopologyChangedCallback onTopologyChanged,
                                                               LocalCandidateCallback onLocalCandidate)
{
    auto self = shared_from_this();
    {
        // Has to come before the assignments below, as close() clears the ids, the signal and the
        // callback.
        auto closing = close();
        co_await closing;
    }
    m_inputDeviceId = request.inputDeviceId.value_or(QString()).trimmed();
    m_outputDeviceId = request.outputDeviceId.value_or(QString()).trimmed();
    m_endMarkerSent = false;
    // Made before the first step, so a failure during the open has a place to be stored.
    m_ready = std::make_shared<AudioEndpointReadySignal>();
    m_onTopologyChanged = std::move(onTopologyChanged);

    std::exception_ptr failure;
    try {
        auto steps = openSteps(std::move(request), std::move(onConnectionState), std::move(onLocalCandidate));
        AudioEndpointConnection connection = co_await steps;
        co_return connection;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is carried out and thrown
        // again after close(), whose cleanup steps swallow their own errors.
        failure = std::current_exception();
    }
    auto closing = close();
    co_await closing;
    std::rethrow_exception(failure);
}

QCoro::Task<AudioEndpointConnection> WebRtcAudioEndpoint::openSteps(AudioEndpointOpenRequest request,
                                                                    ConnectionStateCallback onConnectionState,
                                                                    LocalCandidateCallback onLocalCandidate)
{
    auto observing = observeTopology();
    const AudioEndpointTopology current = co_await observing;
    // A counter can be made with a negative start: from -5 the first number is -4, and evidence
    // must not carry it.
    if (current.generation < 1)
        throw StateError(QStringLiteral("WebRTC 设备拓扑代次溢出"));

    // With no default, or two of them, the id stays empty and the check below throws.
    if (m_inputDeviceId.isEmpty()) {
        if (const auto device = systemDefault(AudioEndpointDeviceKind::input))
            m_inputDeviceId = device->id;
    }
    if (m_outputDeviceId.isEmpty()) {
        if (const auto device = systemDefault(AudioEndpointDeviceKind::output))
            m_outputDeviceId = device->id;
    }
    if (m_inputDeviceId.isEmpty() || m_outputDeviceId.isEmpty()) {
        throw AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable,
                                     QStringLiteral("WebRTC 输入或输出设备不可用"));
    }
    requireSelectedDevice(m_inputDeviceId, AudioEndpointDeviceKind::input);
    requireSelectedDevice(m_outputDeviceId, AudioEndpointDeviceKind::output);

    auto capturing = m_platform.getUserMedia(captureConstraints(m_inputDeviceId));
    const std::shared_ptr<WebRtcMediaStream> stream = co_await capturing;
    const QList<std::shared_ptr<WebRtcMediaTrack>> tracks = stream ? stream->audioTracks()
                                                                   : QList<std::shared_ptr<WebRtcMediaTrack>>();
    if (tracks.size() != 1 || !tracks.first()) {
        // The stream is not in m_localStream yet, so close() would miss it and it is disposed of
        // here.
        if (stream) {
            auto disposing = bestEffortAudioCleanup([stream] { return stream->dispose(); });
            co_await disposing;
        }
        throw AudioEndpointException(AudioEndpointFailureKind::trackMismatch,
                                     QStringLiteral("WebRTC 音频端点必须取得唯一麦克风轨"));
    }
    const std::shared_ptr<WebRtcMediaTrack> microphone = tracks.first();
    // From here on a failed step leaves the release of stream and track to close().
    m_localStream = stream;
    m_microphoneTrack = microphone;

    // The device the platform actually opened wins over the requested one.
    const QVariantMap settings = microphone->settings();
    const QVariant actualDevice = settings.value(QStringLiteral("deviceId"));
    if (actualDevice.typeId() == QMetaType::QString && !actualDevice.toString().trimmed().isEmpty())
        m_inputDeviceId = actualDevice.toString().trimmed();
    applyTrackSettings(m_inputDeviceId, AudioEndpointDeviceKind::input, settings);

    auto selecting = selectAudioOutput(m_outputDeviceId);
    co_await selecting;

    QVariantList iceServers;
    for (const AudioEndpointIceServer &server : request.iceServers)
        iceServers << iceServerMap(server);
    // Unified plan gives each track its own transceiver, which completeEvidence() searches for the
    // microphone.
    const QVariantMap configuration{{QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                                    {QStringLiteral("iceServers"), iceServers}};
    const QVariantMap constraints{{QStringLiteral("mandatory"), QVariantMap()},
                                  {QStringLiteral("optional"), QVariantList()}};
    auto creating = m_platform.createPeerConnection(configuration, constraints);
    const std::shared_ptr<WebRtcPeerConnection> connection = co_await creating;
    // Stored before the handlers go in: they drop events of a connection that is not in
    // m_peerConnection. They in turn go in before the remote description, whose setting announces
    // the remote track.
    m_peerConnection = connection;
    installHandlers(*connection, std::move(onConnectionState), std::move(onLocalCandidate));

    // Added before the answer is made, so that the answer can include sending and not only
    // receiving.
    auto adding = connection->addTrack(microphone, stream);
    co_await adding;
    const WebRtcSessionDescription offer(request.offerSdp, QStringLiteral("offer"));
    auto settingRemote = connection->setRemoteDescription(offer);
    co_await settingRemote;
    const QVariantMap answerConstraints{{QStringLiteral("offerToReceiveAudio"), true},
                                        {QStringLiteral("offerToReceiveVideo"), false}};
    auto answering = connection->createAnswer(answerConstraints);
    const WebRtcSessionDescription answer = co_await answering;
    auto settingLocal = connection->setLocalDescription(answer);
    co_await settingLocal;

    const QString answerSdp = answer.sdp.trimmed();
    if (answerSdp.isEmpty() || !answerSdp.toLower().contains(QLatin1String("opus/48000/2"))) {
        throw AudioEndpointException(AudioEndpointFailureKind::negotiationMismatch,
                                     QStringLiteral("WebRTC answer 未协商 opus/48000/2"));
    }
    // A close while the answer was made dropped the signal.
    const std::shared_ptr<AudioEndpointReadySignal> ready = m_ready;
    // The connection is compared too, because a newer open() would have put its own signal into
    // m_ready.
    if (!ready || m_peerConnection != connection)
        throw StateError(QStringLiteral("WebRTC endpoint 已关闭"));
    // Throws what failed the signal during the open (a lost connection, a
    // failed re-enumeration).
    AsyncResult<AudioEndpointEvidence> readiness = ready->expose();
    AudioEndpointConnection result{answerSdp, readiness, AudioEndpointProcessingEvidence::from(settings, answerSdp)};
    co_return result;
}

void WebRtcAudioEndpoint::installHandlers(WebRtcPeerConnection &connection, ConnectionStateCallback onConnectionState,
                                          LocalCandidateCallback onLocalCandidate)
{
    // Events of a connection this endpoint no longer holds are dropped.
    const std::weak_ptr<WebRtcAudioEndpoint> weak = weak_from_this();
    // Only compared, never dereferenced. The weak pointer avoids a cycle, as the endpoint owns the
    // connection and the connection owns these handlers.
    const WebRtcPeerConnection *owner = &connection;
    const auto current = [weak, owner]() -> std::shared_ptr<WebRtcAudioEndpoint> {
        auto self = weak.lock();
        return self && self->m_peerConnection.get() == owner ? self : nullptr;
    };
    connection.onConnectionState = [current, onConnectionState](WebRtcPeerConnectionState state) {
        if (auto self = current())
            self->handleConnectionState(state, onConnectionState);
    };
    connection.onIceCandidate = [current, onLocalCandidate](const WebRtcIceCandidate &candidate) {
        if (auto self = current())
            self->handleIceCandidate(candidate, onLocalCandidate);
    };
    // A blank candidate and this state both mean the end of candidates; m_endMarkerSent lets one
    // marker through per call.
    connection.onIceGatheringState = [current, onLocalCandidate](WebRtcIceGatheringState state) {
        if (state != WebRtcIceGatheringState::complete)
            return;
        if (auto self = current())
            self->emitEndMarker(onLocalCandidate);
    };
    connection.onTrack = [current](const WebRtcTrackEvent &event) {
        auto self = current();
        if (!self || !event.track || event.track->kind() != QLatin1String("audio"))
            return;
        self->m_remoteTrack = event.track;
        self->m_remoteTransceiver = event.transceiver;
        // A remote track and a connected state each start an attempt at the evidence; an attempt
        // that finds a part missing leaves the signal pending for the next.
        fireAndForget(self->completeEvidenceSafely());
    };
}

void WebRtcAudioEndpoint::handleConnectionState(WebRtcPeerConnectionState platformState,
                                                const ConnectionStateCallback &callback)
{
    const AudioEndpointConnectionState state = connectionStateOf(platformState);
    // Told before the signal settles, so the callback may already close the call; failReady() then
    // finds no signal.
    if (callback)
        callback(state);
    switch (state) {
    case AudioEndpointConnectionState::connected:
        fireAndForget(completeEvidenceSafely());
        break;
    case AudioEndpointConnectionState::disconnected:
    case AudioEndpointConnectionState::failed:
    case AudioEndpointConnectionState::closed:
        // A disconnected state ends a pending readiness too, though WebRTC may recover from it.
        // Once the evidence is out, a lost connection reaches the caller only through the
        // callback.
        failReady(endpointError(AudioEndpointFailureKind::internal, QStringLiteral("WebRTC 音频连接未完成或已中断")));
        break;
    case AudioEndpointConnectionState::connecting:
        break;
    }
}

void WebRtcAudioEndpoint::handleIceCandidate(const WebRtcIceCandidate &candidate,
                                             const LocalCandidateCallback &callback)
{
    const QString text = candidate.candidate.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        emitEndMarker(callback);
        return;
    }
    if (callback)
        callback(AudioEndpointIceCandidate{text, candidate.sdpMid.value_or(QString()),
                                           candidate.sdpMLineIndex.value_or(0), false});
}

void WebRtcAudioEndpoint::emitEndMarker(const LocalCandidateCallback &callback)
{
    if (m_endMarkerSent)
        return;
    // Set before the callback, so a nested call cannot send a second marker.
    m_endMarkerSent = true;
    if (callback)
        callback(AudioEndpointIceCandidate::endMarker());
}

void WebRtcAudioEndpoint::failReady(std::exception_ptr error)
{
    if (m_ready)
        m_ready->fail(std::move(error));
}

QCoro::Task<> WebRtcAudioEndpoint::completeEvidenceSafely()
{
    auto self = shared_from_this();
    // Held from the start, so a failure after the awaits reaches the call it belongs to and not a
    // newer one's signal.
    const std::shared_ptr<AudioEndpointReadySignal> ready = m_ready;
    try {
        auto completing = completeEvidence(ready);
        co_await completing;
    } catch (...) {
        // Whatever went wrong is reported as trackMismatch; nothing leaves the coroutine, which is
        // started without a waiter.
        if (ready) {
            ready->fail(endpointError(AudioEndpointFailureKind::trackMismatch,
                                      QStringLiteral("WebRTC endpoint 无法核验双向轨绑定")));
        }
    }
}

QCoro::Task<> WebRtcAudioEndpoint::completeEvidence(std::shared_ptr<AudioEndpointReadySignal> ready)
{
    // Copies, because close() may empty these members during the awaits below; the pointers also
    // keep the objects alive.
    const auto microphone = m_microphoneTrack;
    const auto remote = m_remoteTrack;
    const auto connection = m_peerConnection;
    const auto remoteTransceiver = m_remoteTransceiver;
    if (!ready || ready->isCompleted() || !microphone || !remote || !connection)
        co_return;

    auto listing = connection->transceivers();
    const QList<std::shared_ptr<WebRtcRtpTransceiver>> transceivers = co_await listing;
    std::shared_ptr<WebRtcRtpTransceiver> sending;
    for (const auto &transceiver : transceivers) {
        const auto sender = transceiver ? transceiver->senderTrack() : nullptr;
        if (sender && sender->id() == microphone->id()) {
            sending = transceiver;
            break;
        }
    }
    // Not a failure: the signal stays pending until a later event tries again.
    if (!sending || !remoteTransceiver)
        co_return;

    // The current direction is what was negotiated, not what was asked for, so a one-way answer
    // shows up here.
    auto sendingDirection = sending->currentDirection();
    const auto sendDirection = co_await sendingDirection;
    auto receivingDirection = remoteTransceiver->currentDirection();
    const auto receiveDirection = co_await receivingDirection;
    const bool bidirectional = sendDirection == WebRtcTransceiverDirection::sendRecv
                               && receiveDirection == WebRtcTransceiverDirection::sendRecv;
    auto describing = connection->localDescription();
    const std::optional<WebRtcSessionDescription> local = co_await describing;
    const QString localSdp = local ? local->sdp : QString();
    // Overtaken by a close or a newer open: finish silently.
    if (ready != m_ready || ready->isCompleted())
        co_return;

    // No await follows, so the check above holds until complete(), which does not test for a
    // settled result itself.
    const QVariantMap microphoneSettings = microphone->settings();
    // Both run before the evidence is built, so it carries the updated devices and number: with
    // the counter at 4, news about both devices takes 5 and 6, and the evidence says 6.
    applyTrackSettings(m_inputDeviceId, AudioEndpointDeviceKind::input, microphoneSettings);
    applyTrackSettings(m_outputDeviceId, AudioEndpointDeviceKind::output, remote->settings());
    const auto processing = AudioEndpointProcessingEvidence::from(microphoneSettings, localSdp);

    const QString captureMid = sending->mid();
    const QString outputMid = remoteTransceiver->mid();
    // Unlike a part not there yet, an empty id or mid fails the call's readiness at once.
    if (m_inputDeviceId.isEmpty() || m_outputDeviceId.isEmpty() || microphone->id().isEmpty() || captureMid.isEmpty()
        || remote->id().isEmpty() || outputMid.isEmpty()) {
        ready->fail(endpointError(AudioEndpointFailureKind::trackMismatch,
                                  QStringLiteral("WebRTC endpoint 设备或轨绑定事实不完整")));
        co_return;
    }
    const bool full = bidirectional && processing.echoCancellation == AudioEndpointFeatureState::enabled;
    ready->complete(AudioEndpointEvidence{m_generation, m_devices, m_inputDeviceId, m_outputDeviceId, microphone->id(),
                                          captureMid, remote->id(), outputMid, processing,
                                          full ? AudioEndpointDuplexMode::full : AudioEndpointDuplexMode::half});
}

QCoro::Task<> WebRtcAudioEndpoint::close()
{
    auto self = shared_from_this();
    m_onTopologyChanged = nullptr;
    // Taken out of the member first, so an open() still under way sees the loss and throws.
    if (const auto ready = std::exchange(m_ready, nullptr)) {
        auto closingReady = bestEffortAudioCleanup([ready] { ready->close(); });
        co_await closingReady;
    }

    // Dropped from the endpoint first, so their late events find it closed.
    const auto microphone = std::exchange(m_microphoneTrack, nullptr);
    const auto remote = std::exchange(m_remoteTrack, nullptr);
    const auto stream = std::exchange(m_localStream, nullptr);
    const auto connection = std::exchange(m_peerConnection, nullptr);
    // Tracks stop before their stream is disposed of, and the connection goes last. Each step
    // swallows its own errors, so a failed stop does not keep the others from running.
    if (microphone) {
        auto stopping = bestEffortAudioCleanup([microphone] { return microphone->stop(); });
        co_await stopping;
    }
    if (remote) {
        auto stopping = bestEffortAudioCleanup([remote] { return remote->stop(); });
        co_await stopping;
    }
    if (stream) {
        auto disposing = bestEffortAudioCleanup([stream] { return stream->dispose(); });
        co_await disposing;
    }
    if (connection) {
        auto closing = bestEffortAudioCleanup([connection] { return connection->close(); });
        co_await closing;
        auto disposing = bestEffortAudioCleanup([connection] { return connection->dispose(); });
        co_await disposing;
    }
    m_remoteTransceiver = nullptr;
    // m_devices and m_generation stay, so the next open() can start from the known topology.
    m_inputDeviceId.clear();
    m_outputDeviceId.clear();
}

QCoro::Task<> WebRtcAudioEndpoint::dispose()
{
    auto self = shared_from_this();
    // The call is closed before the hub is left and the stream ended. A second dispose() finds an
    // empty m_unsubscribe and a closed stream and skips both.
    auto closing = close();
    co_await closing;
    if (auto unsubscribe = std::exchange(m_unsubscribe, {}))
        unsubscribe();
    if (!m_topologyChanges.isClosed())
        m_topologyChanges.close();
}
