#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

struct AudioInputDevice
{
    QString id;
    QString label;
    bool isDefault = false;

    bool operator==(const AudioInputDevice &) const = default;
};

// The audio inputs (microphones) of the system.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;

    virtual QList<AudioInputDevice> inputDevices() const = 0;
};
