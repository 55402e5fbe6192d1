/*
 * Turns Qt Multimedia's devices into AudioDeviceInfo values and passes on changes to the device
 * lists. The queries ask QMediaDevices afresh and cache nothing. Only change notices need a live
 * QMediaDevices object, which setChangeHandler has watcher make.
 */
#include "platform/qt/qt_audio_devices.h"

#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>

namespace {

AudioDeviceInfo infoOf(const QAudioDevice &device)
{
    return AudioDeviceInfo{QString::fromUtf8(device.id()), device.description(), device.isDefault()};
}

QList<AudioDeviceInfo> infosOf(const QList<QAudioDevice> &devices)
{
    QList<AudioDeviceInfo> result;
    for (const QAudioDevice &device : devices)
        result << infoOf(device);
    return result;
}

std::optional<AudioDeviceInfo> optionalInfoOf(const QAudioDevice &device)
{
    // Qt reports a missing default device as a null QAudioDevice.
    if (device.isNull())
        return std::nullopt;
    return infoOf(device);
}

} // namespace

QtAudioDevices::QtAudioDevices() = default;
QtAudioDevices::~QtAudioDevices() = default;

QList<AudioDeviceInfo> QtAudioDevices::inputDevices() const
{
    return infosOf(QMediaDevices::audioInputs());
}

QList<AudioDeviceInfo> QtAudioDevices::outputDevices() const
{
    return infosOf(QMediaDevices::audioOutputs());
}

std::optional<AudioDeviceInfo> QtAudioDevices::defaultInputDevice() const
{
    return optionalInfoOf(QMediaDevices::defaultAudioInput());
}

std::optional<AudioDeviceInfo> QtAudioDevices::defaultOutputDevice() const
{
    return optionalInfoOf(QMediaDevices::defaultAudioOutput());
}

void QtAudioDevices::setChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    // An empty handler creates no watcher. One made earlier stays connected, and its signals then
    // find no handler to call.
    if (m_handler)
        watcher();
}

QMediaDevices *QtAudioDevices::watcher()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QMediaDevices>();
        const auto changed = [this] {
            if (m_handler) {
                // Calling a copy lets the handler replace or clear itself through setChangeHandler
                // without destroying the function that is running.
                auto handler = m_handler;
                handler();
            }
        };
        QObject::connect(m_watcher.get(), &QMediaDevices::audioInputsChanged, m_watcher.get(), changed);
        QObject::connect(m_watcher.get(), &QMediaDevices::audioOutputsChanged, m_watcher.get(), changed);
    }
    return m_watcher.get();
}
