/*
 * Describes audio devices by what the platform and live tracks tell, numbers device lists, and
 * spreads the platform's device-change event to many listeners. The hub sets the single platform
 * handler when a listener subscribes and none is set, and takes it away with the last one. Its
 * state sits behind a shared pointer that unsubscribe functions hold only weakly, so they can be
 * called after the hub is gone. A change runs publish(), which starts a copy of the listener list
 * and waits for it.
 */
#include "features/llm/data/audio/audio_endpoint_devices.h"

#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "features/llm/domain/models/enum_text.h"
#include "platform/webrtc_platform.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// An integer as it is, another number truncated; below 1 or not a number: none.
std::optional<int> positiveInt(const QVariant &value)
{
    std::optional<qint64> number;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Checked before the cast, as converting NaN or an out-of-range double to an integer is
        // undefined. 44100.9 gives 44100; 0.9 gives none.
        if (std::isfinite(d) && d >= 1 && d <= double(std::numeric_limits<int>::max()))
            number = qint64(std::trunc(d));
        break;
    }
    default:
        break;
    }
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

} // namespace

QString enumName(AudioEndpointDeviceKind kind)
{
    return qualifiedEnumText("AudioEndpointDeviceKind", {"input", "output"}, int(kind));
}

AudioEndpointDevice AudioEndpointDevice::withTrackSettings(const QVariantMap &settings) const
{
    AudioEndpointDevice copy = *this;
    // Replaces, never merges: settings without "sampleRate" empty the earlier list, and without
    // "channelCount" the maximum falls back to 0.
    const std::optional<int> sampleRate = positiveInt(settings.value(QStringLiteral("sampleRate")));
    const std::optional<int> channels = positiveInt(settings.value(QStringLiteral("channelCount")));
    copy.sampleRates = sampleRate ? QList<int>{*sampleRate} : QList<int>{};
    copy.maxChannels = channels.value_or(0);
    return copy;
}

std::optional<AudioEndpointDevice> uniqueSystemDefaultAudioDevice(const QList<AudioEndpointDevice> &devices,
                                                                  AudioEndpointDeviceKind kind)
{
    std::optional<AudioEndpointDevice> found;
    for (const AudioEndpointDevice &device : devices) {
        if (device.kind != kind || !device.isSystemDefault)
            continue;
        // A second match makes the default ambiguous, so neither is chosen.
        if (found)
            return std::nullopt;
        found = device;
    }
    return found;
}

AudioTopologyGenerations &AudioTopologyGenerations::shared()
{
    static AudioTopologyGenerations generations;
    return generations;
}

qint64 AudioTopologyGenerations::next()
{
    if (m_current == std::numeric_limits<qint64>::max())
        throw StateError(QStringLiteral("WebRTC 设备拓扑代次溢出"));
    return ++m_current;
}

struct AudioDeviceChangeHub::State
{
    explicit State(WebRtcPlatform &platform)
        : platform(&platform)
    {
    }

    // Null once the hub is gone.
    WebRtcPlatform *platform;
    quint64 nextId = 0;
    // Keys rise, so the map keeps insertion order.
    std::map<quint64, Listener> listeners;
};

namespace {

// Takes the listener by value so the coroutine frame keeps it and its captures alive until the
// task ends.
QCoro::Task<> runSafely(AudioDeviceChangeHub::Listener listener)
{
    try {
        auto task = listener();
        co_await task;
    } catch (...) {
        // One failing listener never stops the others.
        Log::w(QStringLiteral("[Audio] 设备变化监听失败"), LogError(std::current_exception()));
    }
}

} // namespace

AudioDeviceChangeHub::AudioDeviceChangeHub(WebRtcPlatform &platform)
    : m_state(std::make_shared<State>(platform))
{
}

AudioDeviceChangeHub::~AudioDeviceChangeHub()
{
    if (!m_state->listeners.empty())
        m_state->platform->setDeviceChangeHandler({});
    // Nulled before the clear: destroying a listener may run an unsubscribe, which then returns
    // before it touches the map being cleared.
    m_state->platform = nullptr;
    m_state->listeners.clear();
}

std::function<void()> AudioDeviceChangeHub::subscribe(Listener listener)
{
    const quint64 id = ++m_state->nextId;
    m_state->listeners.emplace(id, std::move(listener));
    if (!m_state->platform->hasDeviceChangeHandler()) {
        m_state->platform->setDeviceChangeHandler([this] { fireAndForget(publish()); });
    }
    std::weak_ptr<State> weak = m_state;
    // With ids 1 and 2, removing 1 keeps the handler and removing 2 clears it. A second call
    // erases nothing and returns early.
    return [weak, id] {
        auto state = weak.lock();
        if (!state || !state->platform || !state->listeners.erase(id))
            return;
        if (state->listeners.empty())
            state->platform->setDeviceChangeHandler({});
    };
}

QCoro::Task<> AudioDeviceChangeHub::publish()
{
    // Copied first, since a listener may subscribe or unsubscribe while it runs and change the
    // map.
    std::vector<Listener> listeners;
    for (const auto &entry : m_state->listeners)
        listeners.push_back(entry.second);
    std::vector<QCoro::Task<>> running;
    running.reserve(listeners.size());
    // A QCoro task starts when it is created, so all listeners are under way before the first wait
    // below.
    for (auto &listener : listeners)
        running.push_back(runSafely(listener));
    for (auto &task : running)
        co_await task;
}
