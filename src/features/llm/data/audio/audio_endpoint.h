#pragma once

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/stream.h"
#include "core/log/log.h"
#include "features/llm/data/audio/audio_endpoint_devices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

struct AudioEndpointIceServer
{
    QStringList urls;
    QString username;
    QString credential;

    bool operator==(const AudioEndpointIceServer &) const = default;
};

// Not an aggregate: it is passed to coroutines (g++ 12 destroys aggregate
// temporaries of a co_await expression twice).
struct AudioEndpointOpenRequest
{
    AudioEndpointOpenRequest(QString offerSdp, QList<AudioEndpointIceServer> iceServers = {},
                             std::optional<QString> inputDeviceId = std::nullopt,
                             std::optional<QString> outputDeviceId = std::nullopt);

    QString offerSdp;
    QList<AudioEndpointIceServer> iceServers;
    std::optional<QString> inputDeviceId;
    std::optional<QString> outputDeviceId;
};

struct AudioEndpointIceCandidate
{
    QString candidate;
    QString sdpMid;
    int sdpMLineIndex = 0;
    bool endOfCandidates = false;

    // Empty text, empty mid, index 0, flag set.
    static AudioEndpointIceCandidate endMarker();

    bool operator==(const AudioEndpointIceCandidate &) const = default;
};

enum class AudioEndpointFeatureState { enabled, disabled, unavailable };
QString enumName(AudioEndpointFeatureState state);

struct AudioEndpointProcessingEvidence
{
    AudioEndpointFeatureState echoCancellation = AudioEndpointFeatureState::unavailable;
    AudioEndpointFeatureState noiseSuppression = AudioEndpointFeatureState::unavailable;
    AudioEndpointFeatureState autoGainControl = AudioEndpointFeatureState::unavailable;
    AudioEndpointFeatureState dtx = AudioEndpointFeatureState::unavailable;
    AudioEndpointFeatureState fec = AudioEndpointFeatureState::unavailable;

    // The three track features from track settings, DTX ("usedtx=1") and FEC
    // ("useinbandfec=1") from an SDP.
    static AudioEndpointProcessingEvidence from(const QVariantMap &trackSettings, const QString &sdp);

    bool operator==(const AudioEndpointProcessingEvidence &) const = default;
};

enum class AudioEndpointDuplexMode { full, half };
QString enumName(AudioEndpointDuplexMode mode);

// Which devices, tracks and transceivers carry the call, both ways.
struct AudioEndpointEvidence
{
    qint64 topologyGeneration = 0;
    QList<AudioEndpointDevice> devices;
    QString inputDeviceId;
    QString outputDeviceId;
    QString captureTrackId;
    QString captureMid;
    QString outputTrackId;
    QString outputMid;
    AudioEndpointProcessingEvidence processing;
    AudioEndpointDuplexMode duplexMode = AudioEndpointDuplexMode::half;

    bool operator==(const AudioEndpointEvidence &) const = default;
};

struct AudioEndpointConnection
{
    // Trimmed.
    QString answerSdp;
    // Settles with the evidence, or fails when the call cannot be proven.
    AsyncResult<AudioEndpointEvidence> ready;
    // Measured at answer time.
    AudioEndpointProcessingEvidence processing;
};

enum class AudioEndpointConnectionState { connecting, connected, disconnected, failed, closed };
QString enumName(AudioEndpointConnectionState state);

enum class AudioEndpointFailureKind {
    permissionDenied,
    deviceUnavailable,
    deviceRemoved,
    trackMismatch,
    negotiationMismatch,
    processingUnavailable,
    internal,
};
QString enumName(AudioEndpointFailureKind kind);

class AudioEndpointException : public AppException
{
public:
    AudioEndpointException(AudioEndpointFailureKind kind, QString message);

    AudioEndpointFailureKind kind() const noexcept { return m_kind; }
    // "AudioEndpointException(AudioEndpointFailureKind.<kind>, <message>)".
    QString toString() const;

private:
    AudioEndpointFailureKind m_kind;
};

// The one-shot readiness of one call. Failures that come before the caller
// holds the future are kept and thrown by expose().
class AudioEndpointReadySignal final
{
public:
    AsyncResult<AudioEndpointEvidence> expose();
    void complete(AudioEndpointEvidence evidence);
    void fail(std::exception_ptr error);
    // Fails an exposed, pending future with StateError "WebRTC endpoint 已关闭".
    void close();
    bool isCompleted() const { return m_result.isDone(); }
    bool isExposed() const { return m_exposed; }

private:
    AsyncResult<AudioEndpointEvidence> m_result;
    bool m_exposed = false;
    std::exception_ptr m_earlyFailure;
};

// Runs one cleanup step (a plain function or one returning a task), waits for
// it and swallows every error.
template <typename Step>
QCoro::Task<> bestEffortAudioCleanup(Step step)
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Step &>>) {
            step();
        } else {
            auto task = step();
            co_await task;
        }
    } catch (...) {
        Log::w(QStringLiteral("[Audio] 清理步骤失败"), LogError(std::current_exception()));
    }
}

// The application's side of a WebRTC audio call with the node agent.
class AudioEndpoint
{
public:
    using ConnectionStateCallback = std::function<void(AudioEndpointConnectionState)>;
    using TopologyChangedCallback = std::function<void()>;
    using LocalCandidateCallback = std::function<void(const AudioEndpointIceCandidate &)>;

    virtual ~AudioEndpoint() = default;

    // Answers the request's offer; a successful open replaces the endpoint's
    // earlier call. Every failure leaves the endpoint closed.
    virtual QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request,
                                                      ConnectionStateCallback onConnectionState,
                                                      TopologyChangedCallback onTopologyChanged,
                                                      LocalCandidateCallback onLocalCandidate) = 0;
    // Never fails.
    virtual QCoro::Task<> close() = 0;
    // Closes, then leaves the device-change hub and ends topologyChanges().
    virtual QCoro::Task<> dispose() = 0;

    virtual QCoro::Task<QList<AudioEndpointDevice>> enumerateDevices() = 0;
    virtual QCoro::Task<> selectAudioOutput(QString deviceId) = 0;
    virtual QCoro::Task<AudioEndpointTopology> observeTopology() = 0;
    // Broadcast: every topology published after a device change, and the
    // errors of failed re-enumerations.
    virtual Stream<AudioEndpointTopology> topologyChanges() const = 0;
};
