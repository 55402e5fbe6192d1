#include "platform/qt/qt_audio_devices.h"

#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>

QList<AudioInputDevice> QtAudioDevices::inputDevices() const
{
    QList<AudioInputDevice> result;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        result << AudioInputDevice{QString::fromUtf8(device.id()), device.description(), device.isDefault()};
    return result;
}
