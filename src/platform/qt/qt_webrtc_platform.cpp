/*
 * Builds the endpoint's device list from AudioDevices and refuses capture and peer connections.
 * Enumeration and output selection both read the devices afresh through currentDevices(), so they
 * apply the same rules for the "default" entry. Change notices travel from AudioDevices through a
 * lambda to m_handler.
 */
#include "platform/qt/qt_webrtc_platform.h"

#include "platform/method_channel.h"

namespace {

const QString kDefaultId = QStringLiteral("default");
const QString kUnsupported = QStringLiteral("UNSUPPORTED");

void appendKind(QList<WebRtcMediaDeviceInfo> &result, const QList<AudioDeviceInfo> &devices,
                const std::optional<AudioDeviceInfo> &systemDefault, const QString &kind)
{
    if (systemDefault)
        result << WebRtcMediaDeviceInfo{kDefaultId, kind, systemDefault->label};
    for (const AudioDeviceInfo &device : devices) {
        if (device.id != kDefaultId)
            result << WebRtcMediaDeviceInfo{device.id, kind, device.label};
    }
}

} // namespace

QList<WebRtcMediaDeviceInfo> webRtcMediaDevicesFrom(const AudioDeviceSnapshot &snapshot)
{
    QList<WebRtcMediaDeviceInfo> result;
    appendKind(result, snapshot.inputs, snapshot.defaultInput, QStringLiteral("audioinput"));
    appendKind(result, snapshot.outputs, snapshot.defaultOutput, QStringLiteral("audiooutput"));
    return result;
}

QtWebRtcPlatform::QtWebRtcPlatform(AudioDevices &devices)
    : m_devices(devices)
{
}

QtWebRtcPlatform::~QtWebRtcPlatform()
{
    // The installed lambda captures this, so it must not outlive the object.
    if (m_handler)
        m_devices.setChangeHandler({});
}

QList<WebRtcMediaDeviceInfo> QtWebRtcPlatform::currentDevices() const
{
    return webRtcMediaDevicesFrom(AudioDeviceSnapshot{m_devices.inputDevices(), m_devices.outputDevices(),
                                                      m_devices.defaultInputDevice(), m_devices.defaultOutputDevice()});
}

QCoro::Task<QList<WebRtcMediaDeviceInfo>> QtWebRtcPlatform::enumerateDevices()
{
    co_return currentDevices();
}

void QtWebRtcPlatform::setDeviceChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    if (!m_handler) {
        m_devices.setChangeHandler({});
        return;
    }
    m_devices.setChangeHandler([this] {
        if (m_handler) {
            // Runs a copy: a handler that replaces or clears itself through
            // setDeviceChangeHandler() would otherwise destroy the function that is still
            // executing.
            auto handler = m_handler;
            handler();
        }
    });
}

bool QtWebRtcPlatform::hasDeviceChangeHandler() const
{
    return bool(m_handler);
}

QCoro::Task<std::shared_ptr<WebRtcMediaStream>> QtWebRtcPlatform::getUserMedia(QVariantMap)
{
    throw PlatformException(kUnsupported, QStringLiteral("Microphone capture is not available in this edition"));
    // Never reached, but a co_return makes this function a coroutine: the exception is then kept
    // in the task and raised where the caller awaits it, not at the call.
    co_return std::shared_ptr<WebRtcMediaStream>();
}

QCoro::Task<WebRtcMediaDeviceInfo> QtWebRtcPlatform::selectAudioOutput(QString deviceId)
{
    const QString wanted = deviceId.trimmed();
    for (const WebRtcMediaDeviceInfo &device : currentDevices()) {
        // The id is compared after trimming, so " default " finds the "default" entry when the
        // system has a default output. A blank request matches nothing, even a device with an
        // empty id.
        if (device.kind == QLatin1String("audiooutput") && device.deviceId == wanted && !wanted.isEmpty())
            co_return device;
    }
    co_return WebRtcMediaDeviceInfo{QString(), QStringLiteral("audiooutput"), QString()};
}

QCoro::Task<std::shared_ptr<WebRtcPeerConnection>> QtWebRtcPlatform::createPeerConnection(QVariantMap, QVariantMap)
{
    throw PlatformException(kUnsupported, QStringLiteral("WebRTC calls are not available in this edition"));
    co_return std::shared_ptr<WebRtcPeerConnection>();
}
