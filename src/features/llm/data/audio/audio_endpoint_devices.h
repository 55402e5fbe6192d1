#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class WebRtcPlatform;

enum class AudioEndpointDeviceKind { input, output };
QString enumName(AudioEndpointDeviceKind kind);

struct AudioEndpointDevice
{
    // Never blank.
    QString id;
    // The platform's label, trimmed; the id when that is empty.
    QString label;
    AudioEndpointDeviceKind kind = AudioEndpointDeviceKind::input;
    // Exactly when the id is "default".
    bool isSystemDefault = false;
    // Learned from a live track; empty until then.
    QList<int> sampleRates;
    // Learned from a live track; 0 until then.
    int maxChannels = 0;

    // A copy with the capabilities of a track's settings ("sampleRate",
    // "channelCount"); identity and default flag stay.
    AudioEndpointDevice withTrackSettings(const QVariantMap &settings) const;

    bool operator==(const AudioEndpointDevice &) const = default;
};

struct AudioEndpointTopology
{
    qint64 generation = 0;
    QList<AudioEndpointDevice> devices;

    bool operator==(const AudioEndpointTopology &) const = default;
};

// The one device of the kind whose default flag is set; none when no device
// or several qualify.
std::optional<AudioEndpointDevice> uniqueSystemDefaultAudioDevice(const QList<AudioEndpointDevice> &devices,
                                                                  AudioEndpointDeviceKind kind);

// Topology generations: one counter for the process, so generations rise from
// 1 across every endpoint. Tests make their own.
class AudioTopologyGenerations final
{
public:
    explicit AudioTopologyGenerations(qint64 current = 0)
        : m_current(current)
    {
    }
    Q_DISABLE_COPY_MOVE(AudioTopologyGenerations)

    static AudioTopologyGenerations &shared();

    // The counter plus one; StateError "WebRTC 设备拓扑代次溢出" at the maximum.
    qint64 next();
    qint64 current() const { return m_current; }

private:
    qint64 m_current;
};

// The device-change listeners of the process, over the platform's one
// device-change handler, which is set while anybody listens.
class AudioDeviceChangeHub final
{
public:
    // May throw or return a failing task; neither reaches the others.
    using Listener = std::function<QCoro::Task<>()>;

    explicit AudioDeviceChangeHub(WebRtcPlatform &platform);
    ~AudioDeviceChangeHub();
    Q_DISABLE_COPY_MOVE(AudioDeviceChangeHub)

    // The returned function removes the listener; it may outlive the hub.
    std::function<void()> subscribe(Listener listener);
    // Runs every listener at once; ends when all of them have.
    QCoro::Task<> publish();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
