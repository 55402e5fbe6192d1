#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct AudioDeviceInfo
{
    QString id;
    QString label;
    bool isDefault = false;

    bool operator==(const AudioDeviceInfo &) const = default;
};

// The audio inputs (microphones) and outputs (speakers) of the system.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;

    virtual QList<AudioDeviceInfo> inputDevices() const = 0;
    virtual QList<AudioDeviceInfo> outputDevices() const = 0;
    // The system's current choice; none when it has no device of that kind.
    virtual std::optional<AudioDeviceInfo> defaultInputDevice() const = 0;
    virtual std::optional<AudioDeviceInfo> defaultOutputDevice() const = 0;
    // Called on the UI thread whenever a device or a default changes; an empty
    // function removes the handler.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};
