#pragma once

#include "platform/audio_devices.h"

// Qt Multimedia's audio inputs.
class QtAudioDevices final : public AudioDevices
{
public:
    QList<AudioInputDevice> inputDevices() const override;
};
