#pragma once

#include "platform/audio_devices.h"

#include <memory>

class QMediaDevices;

// Qt Multimedia's audio inputs and outputs.
class QtAudioDevices final : public AudioDevices
{
public:
    QtAudioDevices();
    ~QtAudioDevices() override;
    Q_DISABLE_COPY_MOVE(QtAudioDevices)

    QList<AudioDeviceInfo> inputDevices() const override;
    QList<AudioDeviceInfo> outputDevices() const override;
    std::optional<AudioDeviceInfo> defaultInputDevice() const override;
    std::optional<AudioDeviceInfo> defaultOutputDevice() const override;
    void setChangeHandler(std::function<void()> handler) override;

private:
    // Made on first use: QMediaDevices needs the application object.
    QMediaDevices *watcher();

    std::unique_ptr<QMediaDevices> m_watcher;
    std::function<void()> m_handler;
};
