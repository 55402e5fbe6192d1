#pragma once

#include "platform/audio_devices.h"
#include "platform/webrtc_platform.h"

// What the audio devices seam reports at one moment.
struct AudioDeviceSnapshot
{
    QList<AudioDeviceInfo> inputs;
    QList<AudioDeviceInfo> outputs;
    std::optional<AudioDeviceInfo> defaultInput;
    std::optional<AudioDeviceInfo> defaultOutput;
};

// The media-device list the endpoint expects: per kind, a "default" entry
// labelled like the system's default device (only when there is one), then
// the devices under their own ids. A device whose own id is "default" is left
// out: the synthetic entry stands for it, and two entries of one id would make
// the default ambiguous.
QList<WebRtcMediaDeviceInfo> webRtcMediaDevicesFrom(const AudioDeviceSnapshot &snapshot);

// This edition has no WebRTC stack on Linux: devices come from Qt
// Multimedia through AudioDevices, capture and peer connections fail with the
// platform error "UNSUPPORTED".
class QtWebRtcPlatform final : public WebRtcPlatform
{
public:
    explicit QtWebRtcPlatform(AudioDevices &devices);
    ~QtWebRtcPlatform() override;
    Q_DISABLE_COPY_MOVE(QtWebRtcPlatform)

    QCoro::Task<QList<WebRtcMediaDeviceInfo>> enumerateDevices() override;
    void setDeviceChangeHandler(std::function<void()> handler) override;
    bool hasDeviceChangeHandler() const override;
    QCoro::Task<std::shared_ptr<WebRtcMediaStream>> getUserMedia(QVariantMap constraints) override;
    // Answers the id when it names one of the listed outputs, else no id.
    QCoro::Task<WebRtcMediaDeviceInfo> selectAudioOutput(QString deviceId) override;
    QCoro::Task<std::shared_ptr<WebRtcPeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                            QVariantMap constraints) override;

private:
    QList<WebRtcMediaDeviceInfo> currentDevices() const;

    AudioDevices &m_devices;
    std::function<void()> m_handler;
};
