/*
 * Gives tests a WebRTC stack held in memory, where calls are recorded and answered from fields the
 * test has set. The platform creates streams and peer connections and keeps shared pointers to
 * them, so a test can inspect the same objects the code under test holds. A connection stores
 * tracks and descriptions as they arrive but negotiates nothing, and state changes reach its
 * callbacks only through the fire methods. Errors are thrown inside coroutines, so the caller
 * meets them when it awaits the task.
 */
#include "support/fake_webrtc_platform.h"

#include "platform/method_channel.h"

FakeMediaTrack::FakeMediaTrack(QString id, QString kind, QVariantMap settings)
    : trackId(std::move(id))
    , trackKind(std::move(kind))
    , currentSettings(std::move(settings))
{
}

QCoro::Task<> FakeMediaTrack::stop()
{
    ++stopCalls;
    co_return;
}

QList<std::shared_ptr<WebRtcMediaTrack>> FakeMediaStream::audioTracks() const
{
    // Tracks of another kind, such as "video", are left out. The pointers are shared, so a stop
    // made through this list counts on the test's own track.
    QList<std::shared_ptr<WebRtcMediaTrack>> result;
    for (const auto &track : tracks) {
        if (track->trackKind == QLatin1String("audio"))
            result << track;
    }
    return result;
}

QCoro::Task<> FakeMediaStream::dispose()
{
    ++disposeCalls;
    co_return;
}

FakeRtpTransceiver::FakeRtpTransceiver(QString mid, std::shared_ptr<WebRtcMediaTrack> sender,
                                       std::optional<WebRtcTransceiverDirection> direction)
    : transceiverMid(std::move(mid))
    , sender(std::move(sender))
    , direction(direction)
{
}

QCoro::Task<std::optional<WebRtcTransceiverDirection>> FakeRtpTransceiver::currentDirection()
{
    co_return std::optional<WebRtcTransceiverDirection>(direction);
}

QString FakePeerConnection::defaultAnswerSdp()
{
    // The single audio section has mid 0, which matches the transceiver addTrack makes for the
    // first track.
    return QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=rtpmap:111 opus/48000/2\r\n"
                          "a=fmtp:111 minptime=10;useinbandfec=1\r\n");
}

QCoro::Task<> FakePeerConnection::addTrack(std::shared_ptr<WebRtcMediaTrack> track,
                                           std::shared_ptr<WebRtcMediaStream> stream)
{
    addedTracks.append({track, stream});
    // The mid is the list's length before the append, so the first track gets "0" and the second
    // "1".
    transceiverList << std::make_shared<FakeRtpTransceiver>(QString::number(transceiverList.size()), track,
                                                            WebRtcTransceiverDirection::sendRecv);
    co_return;
}

QCoro::Task<> FakePeerConnection::setRemoteDescription(WebRtcSessionDescription description)
{
    remote = std::move(description);
    co_return;
}

QCoro::Task<WebRtcSessionDescription> FakePeerConnection::createAnswer(QVariantMap constraints)
{
    // The answer doesn't depend on the remote description and isn't stored as the local one;
    // localDescription stays empty until setLocalDescription runs.
    answerConstraints = std::move(constraints);
    co_return WebRtcSessionDescription(answerSdp, QStringLiteral("answer"));
}

QCoro::Task<> FakePeerConnection::setLocalDescription(WebRtcSessionDescription description)
{
    local = std::move(description);
    co_return;
}

QCoro::Task<std::optional<WebRtcSessionDescription>> FakePeerConnection::localDescription()
{
    co_return std::optional<WebRtcSessionDescription>(local);
}

QCoro::Task<QList<std::shared_ptr<WebRtcRtpTransceiver>>> FakePeerConnection::transceivers()
{
    // A list of fakes doesn't convert to a list of base pointers, so it is copied entry by entry.
    // The transceivers stay shared, and a direction the test changes later is visible to the
    // caller.
    QList<std::shared_ptr<WebRtcRtpTransceiver>> result;
    for (const auto &transceiver : transceiverList)
        result << transceiver;
    co_return result;
}

QCoro::Task<> FakePeerConnection::close()
{
    // Closing only counts; a test that needs the closed state must fire it itself.
    ++closeCalls;
    co_return;
}

QCoro::Task<> FakePeerConnection::dispose()
{
    ++disposeCalls;
    co_return;
}

void FakePeerConnection::fireConnectionState(WebRtcPeerConnectionState state)
{
    // With no callback set, the event is dropped, as in the other fire methods.
    if (onConnectionState)
        onConnectionState(state);
}

void FakePeerConnection::fireIceCandidate(WebRtcIceCandidate candidate)
{
    if (onIceCandidate)
        onIceCandidate(candidate);
}

void FakePeerConnection::fireIceGatheringState(WebRtcIceGatheringState state)
{
    if (onIceGatheringState)
        onIceGatheringState(state);
}

void FakePeerConnection::fireTrack(std::shared_ptr<WebRtcMediaTrack> track,
                                   std::shared_ptr<WebRtcRtpTransceiver> transceiver)
{
    if (onTrack)
        onTrack(WebRtcTrackEvent{std::move(track), std::move(transceiver)});
}

std::shared_ptr<FakeMediaTrack> FakePeerConnection::fireRemoteAudioTrack(QString id, QVariantMap settings)
{
    auto track = std::make_shared<FakeMediaTrack>(std::move(id), QStringLiteral("audio"), std::move(settings));
    // Before any addTrack the event carries a null transceiver. The returned track is the one the
    // callback received, so its stopCalls can be checked.
    fireTrack(track, transceiverList.isEmpty() ? nullptr : transceiverList.first());
    return track;
}

QCoro::Task<QList<WebRtcMediaDeviceInfo>> FakeWebRtcPlatform::enumerateDevices()
{
    // Counted before the error check, so failed attempts count too.
    ++enumerateCalls;
    if (enumerationError)
        throw PlatformException(QStringLiteral("ENUMERATION_FAILED"), *enumerationError);
    co_return QList<WebRtcMediaDeviceInfo>(devices);
}

QCoro::Task<std::shared_ptr<WebRtcMediaStream>> FakeWebRtcPlatform::getUserMedia(QVariantMap constraints)
{
    userMediaRequests << constraints;
    // Runs after the request is recorded and before the error and stream are read, so the hook can
    // still make this very capture fail or change its stream.
    if (duringUserMedia)
        duringUserMedia();
    if (userMediaErrorCode)
        throw PlatformException(*userMediaErrorCode, QStringLiteral("capture refused"));
    // nextStream isn't cleared, so later captures answer the same object until the test changes
    // it. A refused capture leaves lastStream as it was.
    auto stream = nextStream;
    if (!stream) {
        stream = std::make_shared<FakeMediaStream>();
        stream->tracks << std::make_shared<FakeMediaTrack>(QStringLiteral("mic-track"), QStringLiteral("audio"),
                                                           microphoneSettings);
    }
    lastStream = stream;
    co_return stream;
}

QCoro::Task<WebRtcMediaDeviceInfo> FakeWebRtcPlatform::selectAudioOutput(QString deviceId)
{
    outputRequests << deviceId;
    co_return WebRtcMediaDeviceInfo{outputAnswer.value_or(deviceId), QStringLiteral("audiooutput"), QString()};
}

QCoro::Task<std::shared_ptr<WebRtcPeerConnection>> FakeWebRtcPlatform::createPeerConnection(QVariantMap configuration,
                                                                                            QVariantMap constraints)
{
    // A refused creation adds nothing to peerConnections.
    if (peerConnectionErrorCode)
        throw PlatformException(*peerConnectionErrorCode, QStringLiteral("no peer connection"));
    auto connection = std::make_shared<FakePeerConnection>();
    connection->configuration = std::move(configuration);
    connection->constraints = std::move(constraints);
    connection->answerSdp = answerSdp;
    peerConnections << connection;
    co_return connection;
}

void FakeWebRtcPlatform::fireDeviceChange()
{
    if (deviceChangeHandler) {
        // The handler may replace or clear deviceChangeHandler while it runs; the copy keeps the
        // running callable alive.
        auto handler = deviceChangeHandler;
        handler();
    }
}

std::shared_ptr<FakePeerConnection> FakeWebRtcPlatform::lastPeerConnection() const
{
    return peerConnections.isEmpty() ? nullptr : peerConnections.last();
}
