#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The WebRTC operations the audio endpoint uses: media devices, microphone
// capture and one peer connection. Maps and lists are standard-codec values
// (bool, int, double, QString, QVariantList, QVariantMap). Everything runs on
// the UI thread; events arrive through the handlers at any time.

struct WebRtcMediaDeviceInfo
{
    QString deviceId;
    // "audioinput", "audiooutput", "videoinput", …
    QString kind;
    QString label;

    bool operator==(const WebRtcMediaDeviceInfo &) const = default;
};

class WebRtcMediaTrack
{
public:
    virtual ~WebRtcMediaTrack() = default;

    virtual QString id() const = 0;
    // "audio" or "video".
    virtual QString kind() const = 0;
    // What the track runs with now ("deviceId", "sampleRate", "channelCount",
    // "echoCancellation", …); keys the stack does not know are absent.
    virtual QVariantMap settings() const = 0;
    virtual QCoro::Task<> stop() = 0;
};

class WebRtcMediaStream
{
public:
    virtual ~WebRtcMediaStream() = default;

    virtual QList<std::shared_ptr<WebRtcMediaTrack>> audioTracks() const = 0;
    virtual QCoro::Task<> dispose() = 0;
};

struct WebRtcSessionDescription
{
    WebRtcSessionDescription() = default;
    WebRtcSessionDescription(QString sdp, QString type)
        : sdp(std::move(sdp))
        , type(std::move(type))
    {
    }

    QString sdp;
    // "offer" or "answer".
    QString type;

    bool operator==(const WebRtcSessionDescription &) const = default;
};

enum class WebRtcTransceiverDirection { sendRecv, sendOnly, recvOnly, inactive, stopped };

class WebRtcRtpTransceiver
{
public:
    virtual ~WebRtcRtpTransceiver() = default;

    virtual QString mid() const = 0;
    // The track the transceiver's sender carries; null when none.
    virtual std::shared_ptr<WebRtcMediaTrack> senderTrack() const = 0;
    // None before negotiation.
    virtual QCoro::Task<std::optional<WebRtcTransceiverDirection>> currentDirection() = 0;
};

enum class WebRtcPeerConnectionState { created, connecting, connected, disconnected, failed, closed };
enum class WebRtcIceGatheringState { created, gathering, complete };

struct WebRtcIceCandidate
{
    std::optional<QString> candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

struct WebRtcTrackEvent
{
    std::shared_ptr<WebRtcMediaTrack> track;
    std::shared_ptr<WebRtcRtpTransceiver> transceiver;
};

class WebRtcPeerConnection
{
public:
    virtual ~WebRtcPeerConnection() = default;

    // Events; set by the owner, called by the implementation.
    std::function<void(WebRtcPeerConnectionState)> onConnectionState;
    std::function<void(const WebRtcIceCandidate &)> onIceCandidate;
    std::function<void(WebRtcIceGatheringState)> onIceGatheringState;
    std::function<void(const WebRtcTrackEvent &)> onTrack;

    virtual QCoro::Task<> addTrack(std::shared_ptr<WebRtcMediaTrack> track,
                                   std::shared_ptr<WebRtcMediaStream> stream) = 0;
    virtual QCoro::Task<> setRemoteDescription(WebRtcSessionDescription description) = 0;
    virtual QCoro::Task<WebRtcSessionDescription> createAnswer(QVariantMap constraints) = 0;
    virtual QCoro::Task<> setLocalDescription(WebRtcSessionDescription description) = 0;
    virtual QCoro::Task<std::optional<WebRtcSessionDescription>> localDescription() = 0;
    virtual QCoro::Task<QList<std::shared_ptr<WebRtcRtpTransceiver>>> transceivers() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

class WebRtcPlatform
{
public:
    virtual ~WebRtcPlatform() = default;

    virtual QCoro::Task<QList<WebRtcMediaDeviceInfo>> enumerateDevices() = 0;
    // The one device-change handler; an empty function clears it.
    virtual void setDeviceChangeHandler(std::function<void()> handler) = 0;
    virtual bool hasDeviceChangeHandler() const = 0;
    // Failures are PlatformException (code "PERMISSION_DENIED" when the user
    // refused the microphone).
    virtual QCoro::Task<std::shared_ptr<WebRtcMediaStream>> getUserMedia(QVariantMap constraints) = 0;
    // The device playback now goes to.
    virtual QCoro::Task<WebRtcMediaDeviceInfo> selectAudioOutput(QString deviceId) = 0;
    virtual QCoro::Task<std::shared_ptr<WebRtcPeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                                    QVariantMap constraints) = 0;
};
