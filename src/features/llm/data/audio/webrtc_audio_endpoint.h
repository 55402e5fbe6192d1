/*
 * Declares an audio endpoint that keeps two kinds of state: the devices and their topology, and
 * one call with its peer connection, stream and tracks. Opening takes three callbacks, through
 * which connection states, topology changes and local candidates travel back to the caller. Device
 * queries and the topology stream sit beside the call and have state of their own. Whether the
 * endpoint counts as open hangs on the peer connection pointer alone.
 */
#pragma once

#include "features/llm/data/audio/audio_endpoint.h"

#include <memory>

class WebRtcMediaStream;
class WebRtcMediaTrack;
class WebRtcPeerConnection;
class WebRtcPlatform;
class WebRtcRtpTransceiver;
struct WebRtcIceCandidate;
// A scoped enum with no stated underlying type uses int, so this declaration is enough to pass the
// state by value below.
enum class WebRtcPeerConnectionState;

// The microphone endpoint over the WebRTC platform. Made through create():
// platform events and unfinished work hold it weakly, a running operation
// keeps it alive until it ends. UI thread only.
class WebRtcAudioEndpoint final : public AudioEndpoint, public std::enable_shared_from_this<WebRtcAudioEndpoint>
{
public:
    // The constructor is private because weak_from_this and shared_from_this work only once a
    // shared_ptr owns the object. The hub is a parameter here but not of the constructor, so work
    // that needs it belongs here, after that shared_ptr exists.
    static std::shared_ptr<WebRtcAudioEndpoint> create(
        WebRtcPlatform &platform, AudioDeviceChangeHub &hub,
        AudioTopologyGenerations &generations = AudioTopologyGenerations::shared());
    ~WebRtcAudioEndpoint() override;
    Q_DISABLE_COPY_MOVE(WebRtcAudioEndpoint)

    QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request,
                                              ConnectionStateCallback onConnectionState,
                                              TopologyChangedCallback onTopologyChanged,
                                              LocalCandidateCallback onLocalCandidate) override;
    QCoro::Task<> close() override;
    QCoro::Task<> dispose() override;

    QCoro::Task<QList<AudioEndpointDevice>> enumerateDevices() override;
    QCoro::Task<> selectAudioOutput(QString deviceId) override;
    QCoro::Task<AudioEndpointTopology> observeTopology() override;
    Stream<AudioEndpointTopology> topologyChanges() const override;

    // The ids in use (empty when closed).
    QString inputDeviceId() const { return m_inputDeviceId; }
    QString outputDeviceId() const { return m_outputDeviceId; }
    // True as soon as a peer connection is held, which says nothing about whether it has connected
    // yet.
    bool isOpen() const { return bool(m_peerConnection); }

private:
    WebRtcAudioEndpoint(WebRtcPlatform &platform, AudioTopologyGenerations &generations);

    AudioEndpointTopology topology() const;
    qint64 nextTopologyGeneration();
    std::optional<AudioEndpointDevice> systemDefault(AudioEndpointDeviceKind kind) const;
    void requireSelectedDevice(const QString &id, AudioEndpointDeviceKind kind) const;
    void applyTrackSettings(const QString &id, AudioEndpointDeviceKind kind, const QVariantMap &settings);
    QCoro::Task<> publishTopologyChange();

    // Parameters are taken by value because a coroutine keeps them in its frame; a reference could
    // dangle after the first suspension. The topology callback is not passed here, as it has a
    // field, m_onTopologyChanged.
    QCoro::Task<AudioEndpointConnection> openSteps(AudioEndpointOpenRequest request,
                                                   ConnectionStateCallback onConnectionState,
                                                   LocalCandidateCallback onLocalCandidate);
    void installHandlers(WebRtcPeerConnection &connection, ConnectionStateCallback onConnectionState,
                         LocalCandidateCallback onLocalCandidate);
    void handleConnectionState(WebRtcPeerConnectionState state, const ConnectionStateCallback &callback);
    void handleIceCandidate(const WebRtcIceCandidate &candidate, const LocalCandidateCallback &callback);
    void emitEndMarker(const LocalCandidateCallback &callback);
    void failReady(std::exception_ptr error);
    // Taking the shared_ptr by value keeps this signal alive across suspensions, even if m_ready
    // is reset or replaced meanwhile.
    QCoro::Task<> completeEvidence(std::shared_ptr<AudioEndpointReadySignal> ready);
    QCoro::Task<> completeEvidenceSafely();

    // Both references are held without ownership, so the platform and the generations must outlive
    // the endpoint.
    WebRtcPlatform &m_platform;
    AudioTopologyGenerations &m_generations;

    // Device side.
    QList<AudioEndpointDevice> m_devices;
    qint64 m_generation = 0;
    StreamController<AudioEndpointTopology> m_topologyChanges{StreamKind::broadcast};
    // An empty std::function throws when called, so test it first.
    std::function<void()> m_unsubscribe;
    QString m_inputDeviceId;
    QString m_outputDeviceId;
    TopologyChangedCallback m_onTopologyChanged;

    // The call.
    std::shared_ptr<WebRtcPeerConnection> m_peerConnection;
    std::shared_ptr<WebRtcMediaStream> m_localStream;
    std::shared_ptr<WebRtcMediaTrack> m_microphoneTrack;
    std::shared_ptr<WebRtcMediaTrack> m_remoteTrack;
    std::shared_ptr<WebRtcRtpTransceiver> m_remoteTransceiver;
    bool m_endMarkerSent = false;
    std::shared_ptr<AudioEndpointReadySignal> m_ready;
};
