/*
 * Turns raw WebRTC facts into the plain values an audio call reports, and holds the one-shot
 * signal that announces its outcome. Track settings and SDP text become feature states, and enum
 * values and exceptions become text. The signal has two phases split by expose(): before it, a
 * failure is only stored; after it, a failure rejects the future the caller already holds. Once
 * the result has settled, fail() and close() leave it alone.
 */
#include "features/llm/data/audio/audio_endpoint.h"

#include "features/llm/domain/models/enum_text.h"

namespace {

AudioEndpointFeatureState trackFeature(const QVariantMap &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // Only a real bool counts: a missing key, or the string "true", gives unavailable rather than
    // a guess.
    if (value.typeId() != QMetaType::Bool)
        return AudioEndpointFeatureState::unavailable;
    return value.toBool() ? AudioEndpointFeatureState::enabled : AudioEndpointFeatureState::disabled;
}

// An SDP only says what is on; it never proves a feature off.
AudioEndpointFeatureState sdpFeature(const QString &lowerSdp, QLatin1String parameter)
{
    return lowerSdp.contains(parameter) ? AudioEndpointFeatureState::enabled : AudioEndpointFeatureState::unavailable;
}

} // namespace

AudioEndpointOpenRequest::AudioEndpointOpenRequest(QString offerSdp, QList<AudioEndpointIceServer> iceServers,
                                                   std::optional<QString> inputDeviceId,
                                                   std::optional<QString> outputDeviceId)
    : offerSdp(std::move(offerSdp))
    , iceServers(std::move(iceServers))
    , inputDeviceId(std::move(inputDeviceId))
    , outputDeviceId(std::move(outputDeviceId))
{
}

AudioEndpointIceCandidate AudioEndpointIceCandidate::endMarker()
{
    return AudioEndpointIceCandidate{QString(), QString(), 0, true};
}

AudioEndpointProcessingEvidence AudioEndpointProcessingEvidence::from(const QVariantMap &trackSettings,
                                                                      const QString &sdp)
{
    // Lowered once because both searches use lower-case text, so "UseDTX=1" is found too.
    const QString lower = sdp.toLower();
    return AudioEndpointProcessingEvidence{
        trackFeature(trackSettings, QStringLiteral("echoCancellation")),
        trackFeature(trackSettings, QStringLiteral("noiseSuppression")),
        trackFeature(trackSettings, QStringLiteral("autoGainControl")),
        sdpFeature(lower, QLatin1String("usedtx=1")),
        sdpFeature(lower, QLatin1String("useinbandfec=1")),
    };
}

QString enumName(AudioEndpointFeatureState state)
{
    // Names stand in the enum's declaration order, since the value goes in as an int: unavailable
    // is 2, the third name. The lists below follow the same rule.
    return qualifiedEnumText("AudioEndpointFeatureState", {"enabled", "disabled", "unavailable"}, int(state));
}

QString enumName(AudioEndpointDuplexMode mode)
{
    return qualifiedEnumText("AudioEndpointDuplexMode", {"full", "half"}, int(mode));
}

QString enumName(AudioEndpointConnectionState state)
{
    return qualifiedEnumText("AudioEndpointConnectionState",
                             {"connecting", "connected", "disconnected", "failed", "closed"}, int(state));
}

QString enumName(AudioEndpointFailureKind kind)
{
    return qualifiedEnumText("AudioEndpointFailureKind",
                             {"permissionDenied", "deviceUnavailable", "deviceRemoved", "trackMismatch",
                              "negotiationMismatch", "processingUnavailable", "internal"},
                             int(kind));
}

AudioEndpointException::AudioEndpointException(AudioEndpointFailureKind kind, QString message)
    : AppException(std::move(message))
    , m_kind(kind)
{
}

QString AudioEndpointException::toString() const
{
    return QStringLiteral("AudioEndpointException(%1, %2)").arg(enumName(m_kind), message());
}

AsyncResult<AudioEndpointEvidence> AudioEndpointReadySignal::expose()
{
    // The stored failure is not cleared, so a second call throws it again.
    if (m_earlyFailure)
        std::rethrow_exception(m_earlyFailure);
    m_exposed = true;
    return m_result;
}

void AudioEndpointReadySignal::complete(AudioEndpointEvidence evidence)
{
    // Has no check of its own for a settled result; the caller asks isCompleted() first.
    m_result.resolve(std::move(evidence));
}

void AudioEndpointReadySignal::fail(std::exception_ptr error)
{
    // The first outcome stands. While nothing is settled or exposed, a later failure replaces the
    // stored one.
    if (m_result.isDone())
        return;
    if (m_exposed)
        m_result.reject(std::move(error));
    else
        m_earlyFailure = std::move(error);
}

void AudioEndpointReadySignal::close()
{
    // An unexposed signal is left as it is: nobody holds its future yet.
    if (m_exposed && !m_result.isDone())
        m_result.reject(std::make_exception_ptr(StateError(QStringLiteral("WebRTC endpoint 已关闭"))));
}
