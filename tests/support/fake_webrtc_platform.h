#pragma once

#include "platform/webrtc_platform.h"

#include <QtCore/QStringList>

#include <optional>
#include <utility>

// A scriptable WebRTC stack: tests set devices, the captured stream, track
// settings and the peer connection's answer, then fire events by hand.

class FakeMediaTrack final : public WebRtcMediaTrack
{
public:
    explicit FakeMediaTrack(QString id, QString kind = QStringLiteral("audio"), QVariantMap settings = {});

    QString trackId;
    QString trackKind;
    QVariantMap currentSettings;
    int stopCalls = 0;

    QString id() const override { return trackId; }
    QString kind() const override { return trackKind; }
    QVariantMap settings() const override { return currentSettings; }
    QCoro::Task<> stop() override;
};

class FakeMediaStream final : public WebRtcMediaStream
{
public:
    QList<std::shared_ptr<FakeMediaTrack>> tracks;
    int disposeCalls = 0;

    QList<std::shared_ptr<WebRtcMediaTrack>> audioTracks() const override;
    QCoro::Task<> dispose() override;
};

class FakeRtpTransceiver final : public WebRtcRtpTransceiver
{
public:
    FakeRtpTransceiver(QString mid, std::shared_ptr<WebRtcMediaTrack> sender,
                       std::optional<WebRtcTransceiverDirection> direction);

    QString transceiverMid;
    std::shared_ptr<WebRtcMediaTrack> sender;
    std::optional<WebRtcTransceiverDirection> direction;

    QString mid() const override { return transceiverMid; }
    std::shared_ptr<WebRtcMediaTrack> senderTrack() const override { return sender; }
    QCoro::Task<std::optional<WebRtcTransceiverDirection>> currentDirection() override;
};

class FakePeerConnection final : public WebRtcPeerConnection
{
public:
    static QString defaultAnswerSdp();

    QVariantMap configuration;
    QVariantMap constraints;
    QList<std::pair<std::shared_ptr<WebRtcMediaTrack>, std::shared_ptr<WebRtcMediaStream>>> addedTracks;
    std::optional<WebRtcSessionDescription> remote;
    std::optional<WebRtcSessionDescription> local;
    QVariantMap answerConstraints;
    // The answer createAnswer gives (type "answer").
    QString answerSdp = defaultAnswerSdp();
    // addTrack appends a send-and-receive transceiver (mid "0", "1", …) for
    // the track, as a unified-plan stack does; tests may change them.
    QList<std::shared_ptr<FakeRtpTransceiver>> transceiverList;
    int closeCalls = 0;
    int disposeCalls = 0;

    QCoro::Task<> addTrack(std::shared_ptr<WebRtcMediaTrack> track, std::shared_ptr<WebRtcMediaStream> stream) override;
    QCoro::Task<> setRemoteDescription(WebRtcSessionDescription description) override;
    QCoro::Task<WebRtcSessionDescription> createAnswer(QVariantMap constraints) override;
    QCoro::Task<> setLocalDescription(WebRtcSessionDescription description) override;
    QCoro::Task<std::optional<WebRtcSessionDescription>> localDescription() override;
    QCoro::Task<QList<std::shared_ptr<WebRtcRtpTransceiver>>> transceivers() override;
    QCoro::Task<> close() override;
    QCoro::Task<> dispose() override;

    void fireConnectionState(WebRtcPeerConnectionState state);
    void fireIceCandidate(WebRtcIceCandidate candidate);
    void fireIceGatheringState(WebRtcIceGatheringState state);
    void fireTrack(std::shared_ptr<WebRtcMediaTrack> track, std::shared_ptr<WebRtcRtpTransceiver> transceiver);
    // A remote audio track arriving on the first transceiver.
    std::shared_ptr<FakeMediaTrack> fireRemoteAudioTrack(QString id = QStringLiteral("remote-audio"),
                                                         QVariantMap settings = {});
};

class FakeWebRtcPlatform final : public WebRtcPlatform
{
public:
    QList<WebRtcMediaDeviceInfo> devices;
    int enumerateCalls = 0;
    // When set, enumeration fails with a PlatformException of this message.
    std::optional<QString> enumerationError;
    std::function<void()> deviceChangeHandler;

    QList<QVariantMap> userMediaRequests;
    // The stream the next capture answers; none: a stream of one audio track
    // "mic-track" with microphoneSettings.
    std::shared_ptr<FakeMediaStream> nextStream;
    QVariantMap microphoneSettings;
    std::optional<QString> userMediaErrorCode;
    // Runs while a capture is pending, before it answers (events "during open").
    std::function<void()> duringUserMedia;
    std::shared_ptr<FakeMediaStream> lastStream;

    QStringList outputRequests;
    // The id selection answers; none: the requested id.
    std::optional<QString> outputAnswer;

    QList<std::shared_ptr<FakePeerConnection>> peerConnections;
    std::optional<QString> peerConnectionErrorCode;
    // The answer of the connections made from now on.
    QString answerSdp = FakePeerConnection::defaultAnswerSdp();

    QCoro::Task<QList<WebRtcMediaDeviceInfo>> enumerateDevices() override;
    void setDeviceChangeHandler(std::function<void()> handler) override { deviceChangeHandler = std::move(handler); }
    bool hasDeviceChangeHandler() const override { return bool(deviceChangeHandler); }
    QCoro::Task<std::shared_ptr<WebRtcMediaStream>> getUserMedia(QVariantMap constraints) override;
    QCoro::Task<WebRtcMediaDeviceInfo> selectAudioOutput(QString deviceId) override;
    QCoro::Task<std::shared_ptr<WebRtcPeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                            QVariantMap constraints) override;

    // Calls the device-change handler as the system would.
    void fireDeviceChange();
    std::shared_ptr<FakePeerConnection> lastPeerConnection() const;
};
