/*
 * Runs a WebRTC audio endpoint against a scripted platform and checks what it asks of the
 * platform, what it hands back and what it releases. A test first sets up the rig's platform,
 * because the open reads those settings, then opens a call, fires events on the fake peer
 * connection and compares the results. An open settles in two stages: the open itself yields the
 * answer, while the connection's ready future settles later, once the connection is up and the
 * remote track has arrived, or with an error. Failures are compared as text joined with bars, such
 * as type, kind and message. The last two tests leave the rig and drive the provider container and
 * the Qt platform layer instead.
 */
#include "audio_endpoint_test_support.h"
#include "features/llm/data/audio/audio_endpoint_providers.h"
#include "platform/qt/qt_webrtc_platform.h"
#include "support/app_test.h"
#include "support/fake_platform.h"

namespace {

// Both rejected answers, the mono one and the blank one, must give exactly this text, so a caller
// cannot tell them apart by message.
const QString kNegotiationFailure = QStringLiteral(
    "AudioEndpointException|AudioEndpointFailureKind.negotiationMismatch|WebRTC answer 未协商 opus/48000/2");

// The endpoint holds nothing of a call.
void verifyClosed(const WebRtcAudioEndpoint &endpoint)
{
    // A failed check here returns from this helper only; the calling test runs on, though it is
    // already marked as failed. QString comparison treats null and empty alike, so either passes
    // for the device ids.
    QVERIFY(!endpoint.isOpen());
    QCOMPARE(endpoint.inputDeviceId(), QString());
    QCOMPARE(endpoint.outputDeviceId(), QString());
}

// An open call of the rig's endpoint, its record and its connection.
struct OpenCall
{
    // The record goes in by reference and is still filled by events fired long after the open, so
    // the OpenCall has to stay in place while its call is alive.
    explicit OpenCall(EndpointRig &rig, AudioEndpointOpenRequest request = plainOffer())
        : endpoint(rig.makeEndpoint())
    {
        // A failing open throws out of waitForTask and so out of this constructor. Tests that
        // expect a refusal therefore call openCall themselves inside failureOf.
        connection.emplace(waitForTask(openCall(*endpoint, std::move(request), record)));
        // Kept per call, because a later open on the same rig makes lastPeerConnection() return
        // another object.
        peer = rig.platform.lastPeerConnection();
    }

    // Both directions up: the connection is established and the agent's
    // audio arrived.
    void establish(QVariantMap remoteSettings = {})
    {
        // Neither event is enough alone, and readiness settles asynchronously after both, so
        // callers wait with QTRY_VERIFY before reading ready.
        peer->fireConnectionState(WebRtcPeerConnectionState::connected);
        remote = peer->fireRemoteAudioTrack(QStringLiteral("remote-audio"), std::move(remoteSettings));
    }

    std::shared_ptr<WebRtcAudioEndpoint> endpoint;
    CallRecord record;
    // Optional because the connection only exists once the constructor body has waited for the
    // open.
    std::optional<AudioEndpointConnection> connection;
    std::shared_ptr<FakePeerConnection> peer;
    // Null until establish() runs or a test puts a track here itself.
    std::shared_ptr<FakeMediaTrack> remote;
};

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data supplies
// the rows for the slot of the same name without the suffix. Rename such pairs together. Every
// test builds its own platform, so none depends on what an earlier one left behind.
class TestWebRtcAudioEndpoint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceptionText()
    {
        // The message holds a literal %1 on purpose: building the text with chained arg() calls
        // could take it for a placeholder and overwrite it, while toString() must carry it
        // unchanged.
        const AudioEndpointException error(AudioEndpointFailureKind::trackMismatch, QStringLiteral("两条轨 %1"));
        QCOMPARE(error.toString(),
                 QStringLiteral("AudioEndpointException(AudioEndpointFailureKind.trackMismatch, 两条轨 %1)"));
        QCOMPARE(error.message(), QStringLiteral("两条轨 %1"));
    }

    void capturesAndAnswersWithTheFixedMaps()
    {
        EndpointRig rig;
        // One server has credentials and one has none, to show both shapes of the resulting map.
        const QList<AudioEndpointIceServer> servers{
            {{QStringLiteral("turn:a.example:3478"), QStringLiteral("turns:a.example:5349")},
             QStringLiteral("user"),
             QStringLiteral("secret")},
            {{QStringLiteral("stun:b.example")}, QString(), QString()}};
        // The padded id " mic-usb " must reach the platform as "mic-usb", as the expected deviceId
        // constraint below shows.
        OpenCall call(rig, AudioEndpointOpenRequest(QStringLiteral("v=0 offer"), servers, QStringLiteral(" mic-usb "),
                                                    QStringLiteral("speakers")));

        const QVariantMap audio{
            {QStringLiteral("echoCancellation"), true},
            {QStringLiteral("noiseSuppression"), true},
            {QStringLiteral("autoGainControl"), true},
            {QStringLiteral("sampleRate"), 48000},
            {QStringLiteral("channelCount"), 1},
            {QStringLiteral("deviceId"), QVariantMap{{QStringLiteral("exact"), QStringLiteral("mic-usb")}}}};
        // Comparing the whole list also proves that the microphone was requested exactly once and
        // that no video was asked for.
        QCOMPARE(rig.platform.userMediaRequests,
                 (QList<QVariantMap>{{{QStringLiteral("audio"), audio}, {QStringLiteral("video"), false}}}));

        // The second server has blank credentials, and its map must leave out username and
        // credential altogether instead of carrying empty strings.
        const QVariantList iceServers{
            QVariantMap{{QStringLiteral("urls"),
                         QVariantList{QStringLiteral("turn:a.example:3478"), QStringLiteral("turns:a.example:5349")}},
                        {QStringLiteral("username"), QStringLiteral("user")},
                        {QStringLiteral("credential"), QStringLiteral("secret")}},
            QVariantMap{{QStringLiteral("urls"), QVariantList{QStringLiteral("stun:b.example")}}}};
        QCOMPARE(call.peer->configuration,
                 (QVariantMap{{QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                              {QStringLiteral("iceServers"), iceServers}}));
        QCOMPARE(call.peer->constraints, (QVariantMap{{QStringLiteral("mandatory"), QVariantMap()},
                                                      {QStringLiteral("optional"), QVariantList()}}));
        QCOMPARE(call.peer->answerConstraints, (QVariantMap{{QStringLiteral("offerToReceiveAudio"), true},
                                                            {QStringLiteral("offerToReceiveVideo"), false}}));
        QCOMPARE(call.peer->remote, WebRtcSessionDescription(QStringLiteral("v=0 offer"), QStringLiteral("offer")));
        QCOMPARE(call.peer->local->type, QStringLiteral("answer"));
        QCOMPARE(call.peer->addedTracks.size(), 1);
        // These are pointer comparisons: the track and stream added to the connection must be the
        // very objects that capture returned, not copies with equal ids.
        QCOMPARE(call.peer->addedTracks.first().first, rig.platform.lastStream->audioTracks().first());
        QCOMPARE(call.peer->addedTracks.first().second,
                 std::static_pointer_cast<WebRtcMediaStream>(rig.platform.lastStream));
        // The output device is selected through a separate platform request, since the capture
        // constraints only name the input.
        QCOMPARE(rig.platform.outputRequests, QStringList{QStringLiteral("speakers")});

        // The answer is handed out trimmed, so the trailing line break of an SDP text is gone.
        QCOMPARE(call.connection->answerSdp, FakePeerConnection::defaultAnswerSdp().trimmed());
        // Measured at answer time: the track's three features, FEC from the answer.
        QCOMPARE(
            call.connection->processing,
            (AudioEndpointProcessingEvidence{AudioEndpointFeatureState::enabled, AudioEndpointFeatureState::enabled,
                                             AudioEndpointFeatureState::enabled, AudioEndpointFeatureState::unavailable,
                                             AudioEndpointFeatureState::enabled}));
        QVERIFY(call.endpoint->isOpen());
    }

    void twoAudioTracksAreRefused()
    {
        EndpointRig rig;
        // Replaces the stream the platform would otherwise return, which has to happen before the
        // open.
        auto stream = std::make_shared<FakeMediaStream>();
        stream->tracks << std::make_shared<FakeMediaTrack>(QStringLiteral("a"))
                       << std::make_shared<FakeMediaTrack>(QStringLiteral("b"));
        rig.platform.nextStream = stream;
        auto endpoint = rig.makeEndpoint();
        CallRecord record;
        QCOMPARE(
            failureOf([&] { waitForTask(openCall(*endpoint, plainOffer(), record)); }),
            QStringLiteral(
                "AudioEndpointException|AudioEndpointFailureKind.trackMismatch|WebRTC 音频端点必须取得唯一麦克风轨"));
        // The captured stream already exists when the track count is refused, so the endpoint has
        // to give it back, and only once.
        QCOMPARE(stream->disposeCalls, 1);
        // The count is checked before a peer connection is made, so there is none to tear down.
        QVERIFY(rig.platform.peerConnections.isEmpty());
        verifyClosed(*endpoint);
    }

    void devicesAreCheckedBeforeCapture_data()
    {
        QTest::addColumn<QList<WebRtcMediaDeviceInfo>>("devices");
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("failure");
        const QString unavailable = QStringLiteral(
            "AudioEndpointException|AudioEndpointFailureKind.deviceUnavailable|WebRTC 输入或输出设备不可用");
        const QString mismatch = QStringLiteral(
            "AudioEndpointException|AudioEndpointFailureKind.deviceUnavailable|固定音频设备已不存在或类型不匹配");
        // Relies on deskDevices() listing the default input first; reordering that list would make
        // the first two rows test something else.
        QList<WebRtcMediaDeviceInfo> noDefaultInput = deskDevices();
        noDefaultInput.removeFirst();
        // clang-format off
        QTest::newRow("no input id and no default input") << noDefaultInput << std::optional<QString>() << unavailable;
        // Two spaces trim to nothing, so this row takes the same path as no id at all and looks
        // for a default input, which this list lacks.
        QTest::newRow("a blank input id counts as none") << noDefaultInput << std::optional<QString>(QStringLiteral("  ")) << unavailable;
        // A pinned id is looked up by both id and kind. "mic-old" fails on the id, while
        // "speakers" in the next row exists but is an output, and both give the same message.
        // There is no fallback to the default device.
        QTest::newRow("a pinned input that is gone") << deskDevices() << std::optional<QString>(QStringLiteral("mic-old")) << mismatch;
        QTest::newRow("an output pinned as input") << deskDevices() << std::optional<QString>(QStringLiteral("speakers")) << mismatch;
        // clang-format on
    }

    void devicesAreCheckedBeforeCapture()
    {
        QFETCH(QList<WebRtcMediaDeviceInfo>, devices);
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, failure);
        EndpointRig rig;
        rig.platform.devices = devices;
        auto endpoint = rig.makeEndpoint();
        CallRecord record;
        QCOMPARE(failureOf([&] { waitForTask(openCall(*endpoint, plainOffer(input), record)); }), failure);
        // The refusal must come before capture, so a bad device never opens the microphone.
        QVERIFY(rig.platform.userMediaRequests.isEmpty());
        verifyClosed(*endpoint);
    }

    void theAnswerMustCarryStereoOpus_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");
        // The codec name is matched without regard to case, so OPUS/48000/2 passes. "none" is what
        // failureOf gives when nothing was thrown.
        QTest::newRow("upper case") << QStringLiteral("v=0\r\na=rtpmap:111 OPUS/48000/2\r\n") << QStringLiteral("none");
        // Codec and clock rate fit, but the channel count is 1 where 2 is required, so this row
        // isolates the last part of the rtpmap entry.
        QTest::newRow("mono opus") << QStringLiteral("v=0\r\na=rtpmap:111 opus/48000/1\r\n") << kNegotiationFailure;
        QTest::newRow("blank answer") << QStringLiteral(" \r\n ") << kNegotiationFailure;
    }

    void theAnswerMustCarryStereoOpus()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        EndpointRig rig;
        rig.platform.answerSdp = answer;
        auto endpoint = rig.makeEndpoint();
        CallRecord record;
        // Lives outside the lambda so that the accepted row can still inspect the connection after
        // failureOf returns.
        std::optional<AudioEndpointConnection> connection;
        QCOMPARE(failureOf([&] { connection.emplace(waitForTask(openCall(*endpoint, plainOffer(), record))); }),
                 failure);
        // A rejected answer still leaves a peer connection behind in the fake, since the answer
        // can only be judged after one was created.
        const auto peer = rig.platform.lastPeerConnection();
        QVERIFY(peer);
        if (failure == QLatin1String("none")) {
            QCOMPARE(connection->answerSdp, answer.trimmed());
            QVERIFY(endpoint->isOpen());
            QCOMPARE(peer->closeCalls, 0);
            // The checks below describe a rejected call and would fail for an accepted one.
            return;
        }
        // The half-made call is torn down.
        QCOMPARE(peer->closeCalls, 1);
        // Each release is expected exactly once, which catches a second cleanup path as well as a
        // forgotten one.
        QCOMPARE(peer->disposeCalls, 1);
        QCOMPARE(rig.platform.lastStream->tracks.first()->stopCalls, 1);
        QCOMPARE(rig.platform.lastStream->disposeCalls, 1);
        verifyClosed(*endpoint);
    }

    void theTracksOwnDeviceWins()
    {
        EndpointRig rig;
        // The request asks for "default", but the opened track reports the real microphone, again
        // with padding that must be trimmed.
        rig.platform.microphoneSettings.insert(QStringLiteral("deviceId"), QStringLiteral(" mic-usb "));
        OpenCall call(rig, plainOffer(QStringLiteral("default")));
        // The request itself still pins "default"; only the id reported afterwards changes to what
        // the track says.
        QCOMPARE(rig.platform.userMediaRequests.first()
                     .value(QStringLiteral("audio"))
                     .toMap()
                     .value(QStringLiteral("deviceId")),
                 QVariant(QVariantMap{{QStringLiteral("exact"), QStringLiteral("default")}}));
        QCOMPARE(call.endpoint->inputDeviceId(), QStringLiteral("mic-usb"));
        // The output has no such report from a track and keeps the id it was opened with.
        QCOMPARE(call.endpoint->outputDeviceId(), QStringLiteral("default"));
        call.establish();
        QTRY_VERIFY(call.connection->ready.isDone());
        // The evidence must name the same device as the getter, not the requested one.
        QCOMPARE(call.connection->ready.get().inputDeviceId, QStringLiteral("mic-usb"));
    }

    void learnedCapabilitiesMoveTheGenerationOnce()
    {
        EndpointRig rig;
        // Given as a double to show that a numeric setting of that type is accepted; it ends up as
        // the integer 48000 in the device's sample rates.
        rig.platform.microphoneSettings.insert(QStringLiteral("sampleRate"), 48000.0);
        // The id ties the learned rate to a device in the topology. Call order then gives
        // generation 1 for the enumeration and 2 for the new rate.
        rig.platform.microphoneSettings.insert(QStringLiteral("deviceId"), QStringLiteral("mic-usb"));
        OpenCall call(rig, plainOffer());
        // Enumeration took 1, the microphone's sample rate 2.
        QCOMPARE(waitForTask(call.endpoint->observeTopology()).generation, 2);
        call.establish();
        QTRY_VERIFY(call.connection->ready.isDone());
        const AudioEndpointEvidence evidence = call.connection->ready.get();
        // The same settings again keep the generation; the remote track told nothing.
        QCOMPARE(evidence.topologyGeneration, 2);
        // Looked up by id so that the check does not depend on the order of the devices.
        const auto microphone =
            std::find_if(evidence.devices.begin(), evidence.devices.end(),
                         [](const AudioEndpointDevice &d) { return d.id == QLatin1String("mic-usb"); });
        QVERIFY(microphone != evidence.devices.end());
        QCOMPARE(microphone->sampleRates, QList<int>{48000});
        // Learning a sample rate must not invent a channel count, so this stays 0.
        QCOMPARE(microphone->maxChannels, 0);
    }

    void localCandidatesEndOnce()
    {
        EndpointRig rig;
        OpenCall call(rig);
        // The candidate text is trimmed, while the mid and the line index pass through as they
        // are.
        call.peer->fireIceCandidate(WebRtcIceCandidate{
            QStringLiteral("  candidate:1 1 udp 2122260223 10.0.0.2 5000 typ host "), QStringLiteral("0"), 0});
        // A missing mid becomes an empty string and a missing line index becomes 0, so the caller
        // needs no optionals.
        call.peer->fireIceCandidate(WebRtcIceCandidate{QStringLiteral("candidate:2"), std::nullopt, std::nullopt});
        // From here on nothing is a usable candidate: a blank text, the end of gathering and a
        // null candidate. Together they may leave only one end marker, so five events give three
        // entries.
        call.peer->fireIceCandidate(WebRtcIceCandidate{QStringLiteral("   "), QStringLiteral("0"), 0});
        call.peer->fireIceGatheringState(WebRtcIceGatheringState::complete);
        call.peer->fireIceCandidate(WebRtcIceCandidate{std::nullopt, std::nullopt, std::nullopt});
        QCOMPARE(call.record.candidates, (QList<AudioEndpointIceCandidate>{
                                             {QStringLiteral("candidate:1 1 udp 2122260223 10.0.0.2 5000 typ host"),
                                              QStringLiteral("0"), 0, false},
                                             {QStringLiteral("candidate:2"), QString(), 0, false},
                                             AudioEndpointIceCandidate::endMarker()}));
    }

    void aLostConnectionFailsReadinessOnlyBeforeTheEvidence()
    {
        EndpointRig rig;
        {
            // Each block has its own call on the shared rig, so the second one starts with an
            // empty record and a fresh peer connection.
            OpenCall call(rig);
            call.peer->fireConnectionState(WebRtcPeerConnectionState::connecting);
            // The connection fails before any evidence exists, so readiness must end with an error
            // instead of staying pending forever.
            call.peer->fireConnectionState(WebRtcPeerConnectionState::failed);
            QTRY_VERIFY(call.connection->ready.isDone());
            QCOMPARE(failureOf(call.connection->ready.error()),
                     QStringLiteral(
                         "AudioEndpointException|AudioEndpointFailureKind.internal|WebRTC 音频连接未完成或已中断"));
            QCOMPARE(call.record.states, (QList<AudioEndpointConnectionState>{AudioEndpointConnectionState::connecting,
                                                                              AudioEndpointConnectionState::failed}));
        }
        {
            OpenCall call(rig);
            call.establish();
            QTRY_VERIFY(call.connection->ready.isDone());
            // Readiness has already been settled with a value, and a later failure must not
            // replace it. The loss shows up only in the reported states.
            call.peer->fireConnectionState(WebRtcPeerConnectionState::failed);
            QVERIFY(!call.connection->ready.error());
            QCOMPARE(call.connection->ready.get().outputTrackId, QStringLiteral("remote-audio"));
            QCOMPARE(call.record.states.last(), AudioEndpointConnectionState::failed);
        }
    }

    void evidenceNamesTheCall_data()
    {
        QTest::addColumn<QVariant>("echoCancellation");
        QTest::addColumn<WebRtcTransceiverDirection>("direction");
        QTest::addColumn<AudioEndpointFeatureState>("echoState");
        QTest::addColumn<AudioEndpointDuplexMode>("duplex");
        const auto both = WebRtcTransceiverDirection::sendRecv;
        // Full duplex needs both conditions: echo cancellation confirmed as on and a direction of
        // sendRecv. Each of the other rows breaks one of them and drops to half.
        QTest::newRow("echo cancelled, both ways")
            << QVariant(true) << both << AudioEndpointFeatureState::enabled << AudioEndpointDuplexMode::full;
        QTest::newRow("no echo cancellation")
            << QVariant(false) << both << AudioEndpointFeatureState::disabled << AudioEndpointDuplexMode::half;
        // The string "yes" is not a boolean, so the state is unavailable and not enabled; an
        // unknown state counts against full duplex just as a disabled one does.
        QTest::newRow("echo cancellation unknown")
            << QVariant(QStringLiteral("yes")) << both << AudioEndpointFeatureState::unavailable
            << AudioEndpointDuplexMode::half;
        QTest::newRow("send only") << QVariant(true) << WebRtcTransceiverDirection::sendOnly
                                   << AudioEndpointFeatureState::enabled << AudioEndpointDuplexMode::half;
    }

    void evidenceNamesTheCall()
    {
        QFETCH(QVariant, echoCancellation);
        QFETCH(WebRtcTransceiverDirection, direction);
        QFETCH(AudioEndpointFeatureState, echoState);
        QFETCH(AudioEndpointDuplexMode, duplex);
        EndpointRig rig;
        rig.platform.microphoneSettings.insert(QStringLiteral("echoCancellation"), echoCancellation);
        OpenCall call(rig, plainOffer(QStringLiteral("mic-usb"), QStringLiteral("speakers")));
        // Changed after the open and before the remote track arrives, which works because the
        // direction is read when the evidence is gathered.
        call.peer->transceiverList.first()->direction = direction;
        // Fired by hand instead of through establish(), so that the state between the two events
        // can be checked.
        call.peer->fireConnectionState(WebRtcPeerConnectionState::connected);
        // Connected alone proves nothing: the agent's track is not here yet.
        QCoreApplication::processEvents();
        QVERIFY(!call.connection->ready.isDone());
        call.remote = call.peer->fireRemoteAudioTrack();
        QTRY_VERIFY(call.connection->ready.isDone());
        const AudioEndpointEvidence evidence = call.connection->ready.get();
        // Only the enumeration has counted here; this track reports nothing that would move the
        // generation to 2.
        QCOMPARE(evidence.topologyGeneration, 1);
        QCOMPARE(evidence.devices.size(), 4);
        QCOMPARE(evidence.inputDeviceId, QStringLiteral("mic-usb"));
        QCOMPARE(evidence.outputDeviceId, QStringLiteral("speakers"));
        QCOMPARE(evidence.captureTrackId, QStringLiteral("mic-track"));
        // Capture and output both report mid "0", because one transceiver carries both directions.
        QCOMPARE(evidence.captureMid, QStringLiteral("0"));
        QCOMPARE(evidence.outputTrackId, QStringLiteral("remote-audio"));
        QCOMPARE(evidence.outputMid, QStringLiteral("0"));
        QCOMPARE(evidence.processing.echoCancellation, echoState);
        QCOMPARE(evidence.processing.fec, AudioEndpointFeatureState::enabled);
        QCOMPARE(evidence.processing.dtx, AudioEndpointFeatureState::unavailable);
        QCOMPARE(evidence.duplexMode, duplex);
    }

    void incompleteBindingsFailReadiness()
    {
        EndpointRig rig;
        OpenCall call(rig);
        // Cleared only after the open has succeeded, so the missing mid is met while gathering
        // evidence. The open stays good and readiness alone fails.
        call.peer->transceiverList.first()->transceiverMid.clear();
        call.establish();
        QTRY_VERIFY(call.connection->ready.isDone());
        QCOMPARE(
            failureOf(call.connection->ready.error()),
            QStringLiteral(
                "AudioEndpointException|AudioEndpointFailureKind.trackMismatch|WebRTC endpoint 设备或轨绑定事实不完整"));
    }

    void aFailedReEnumerationDuringOpenFailsIt()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        // The hook runs while capture is in progress. Setting the error there lets the open's
        // first enumeration succeed, so only the one triggered by the device change fails.
        rig.platform.duringUserMedia = [&rig] {
            rig.platform.enumerationError = QStringLiteral("device server went away");
            rig.platform.fireDeviceChange();
        };
        CallRecord record;
        // The enumeration error comes out as the platform raised it, not wrapped in an
        // AudioEndpointException.
        QCOMPARE(failureOf([&] { waitForTask(openCall(*endpoint, plainOffer(), record)); }),
                 QStringLiteral("PlatformException|ENUMERATION_FAILED|device server went away"));
        // The change is reported to the caller even though the enumeration that follows it fails.
        QCOMPARE(record.topologyChanges, 1);
        // A peer connection exists by the time the open gives up, so it has to be released along
        // with the stream.
        QCOMPARE(rig.platform.lastPeerConnection()->closeCalls, 1);
        QCOMPARE(rig.platform.lastStream->disposeCalls, 1);
        verifyClosed(*endpoint);
    }

    void aGoodReEnumerationDuringOpenOnlyReportsTheChange()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        // The same interruption as in the previous test, but with a working enumeration: the open
        // must carry on and succeed.
        rig.platform.duringUserMedia = [&rig] { rig.platform.fireDeviceChange(); };
        CallRecord record;
        const AudioEndpointConnection connection = waitForTask(openCall(*endpoint, plainOffer(), record));
        QCOMPARE(record.topologyChanges, 1);
        // A device change is no evidence, so readiness still waits for the connection and the
        // remote track.
        QVERIFY(!connection.ready.isDone());
        QVERIFY(endpoint->isOpen());
    }

    void closingReleasesTheCall()
    {
        EndpointRig rig;
        OpenCall call(rig);
        // The agent's track without its transceiver proves nothing yet.
        call.remote = std::make_shared<FakeMediaTrack>(QStringLiteral("remote-audio"));
        // A null transceiver means there is no mid to bind the track to, so readiness must keep
        // waiting.
        call.peer->fireTrack(call.remote, nullptr);
        QCoreApplication::processEvents();
        QVERIFY(!call.connection->ready.isDone());
        // Closing has to settle a pending readiness, otherwise whoever waits on it would hang.
        waitForTask(call.endpoint->close());
        QTRY_VERIFY(call.connection->ready.isDone());
        QCOMPARE(failureOf(call.connection->ready.error()), QStringLiteral("StateError|WebRTC endpoint 已关闭"));
        QCOMPARE(rig.platform.lastStream->tracks.first()->stopCalls, 1);
        // The remote track is stopped too, although it never became part of any evidence.
        QCOMPARE(call.remote->stopCalls, 1);
        QCOMPARE(rig.platform.lastStream->disposeCalls, 1);
        QCOMPARE(call.peer->closeCalls, 1);
        QCOMPARE(call.peer->disposeCalls, 1);
        verifyClosed(*call.endpoint);
        // Events of the old connection no longer reach the caller.
        call.peer->fireConnectionState(WebRtcPeerConnectionState::closed);
        // No state was fired before the close, so an empty list proves that the closed event was
        // dropped.
        QVERIFY(call.record.states.isEmpty());
        // After a change the caller is no longer told.
        rig.platform.fireDeviceChange();
        QCOMPARE(call.record.topologyChanges, 0);
    }

    void aSecondOpenReplacesTheFirst()
    {
        EndpointRig rig;
        OpenCall call(rig);
        CallRecord second;
        // Opens on the same endpoint but with a new record, without closing the first call
        // beforehand.
        const AudioEndpointConnection next = waitForTask(openCall(*call.endpoint, plainOffer(), second));
        QCOMPARE(rig.platform.peerConnections.size(), 2);
        // The second open itself closes the first connection, and the first readiness then ends
        // with an error instead of staying open.
        QCOMPARE(call.peer->closeCalls, 1);
        QTRY_VERIFY(call.connection->ready.isDone());
        QVERIFY(call.connection->ready.error());
        // The first connection's late events do not touch the second call.
        call.peer->fireConnectionState(WebRtcPeerConnectionState::failed);
        QVERIFY(!next.ready.isDone());
        QVERIFY(call.endpoint->isOpen());
    }

    void closeWithoutOpenCompletes()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        waitForTask(endpoint->close());
        verifyClosed(*endpoint);
        // Closing an endpoint that was never opened must not touch the platform's device list.
        QCOMPARE(rig.platform.enumerateCalls, 0);
    }

    void platformErrorsPassUnchanged()
    {
        EndpointRig rig;
        // Makes capture fail with this code, which must reach the caller as it is, with the
        // endpoint left closed.
        rig.platform.userMediaErrorCode = QStringLiteral("PERMISSION_DENIED");
        auto endpoint = rig.makeEndpoint();
        CallRecord record;
        QCOMPARE(failureOf([&] { waitForTask(openCall(*endpoint, plainOffer(), record)); }),
                 QStringLiteral("PlatformException|PERMISSION_DENIED|capture refused"));
        verifyClosed(*endpoint);
    }

    void theVoiceProviderSharesOneEndpoint()
    {
        // Declared outside the inner scope because the container is given only a pointer to it,
        // and the platform must still be there to check after the container has gone.
        FakeWebRtcPlatform platform;
        platform.devices = deskDevices();
        {
            ProviderContainer container({webRtcPlatformProvider.overrideWithValue(&platform)});
            const std::shared_ptr<AudioEndpoint> endpoint = container.read(voiceAudioEndpointProvider);
            QVERIFY(endpoint);
            // A second read returns the same object, so all readers of the provider share one
            // call.
            QCOMPARE(container.read(voiceAudioEndpointProvider), endpoint);
            // Merely creating the endpoint registers for device changes; no open is needed.
            QVERIFY(platform.hasDeviceChangeHandler());
            QCOMPARE(waitForTask(endpoint->observeTopology()).devices.size(), 4);
        }
        // Disposed with its container: the endpoint left the hub.
        QTRY_VERIFY(!platform.hasDeviceChangeHandler());
    }

    void theLinuxLayerRefusesToOpen()
    {
        FakePlatform fake;
        fake.audioDevices->inputs = {
            AudioDeviceInfo{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Mic"), true}};
        fake.audioDevices->outputs = {
            AudioDeviceInfo{QStringLiteral("alsa_output.pci"), QStringLiteral("Speakers"), true}};
        fake.audioDevices->defaultInput = fake.audioDevices->inputs.first();
        fake.audioDevices->defaultOutput = fake.audioDevices->outputs.first();
        // Takes its devices from the fake, which is declared first and therefore destroyed last.
        QtWebRtcPlatform platform(*fake.audioDevices);
        AudioDeviceChangeHub hub(platform);
        AudioTopologyGenerations generations;
        auto endpoint = WebRtcAudioEndpoint::create(platform, hub, generations);
        CallRecord record;
        // section() keeps only the first two fields, so "PlatformException|UNSUPPORTED|some text"
        // is compared without its message and the wording stays free to change.
        QCOMPARE(
            failureOf([&] { waitForTask(openCall(*endpoint, plainOffer(), record)); }).section(QLatin1Char('|'), 0, 1),
            QStringLiteral("PlatformException|UNSUPPORTED"));
        verifyClosed(*endpoint);
        // What does run for a user: the devices and their changes.
        const AudioEndpointTopology topology = waitForTask(endpoint->observeTopology());
        // One input and one output went in and four devices come out, so the layer adds two
        // entries of its own.
        QCOMPARE(topology.devices.size(), 4);
        QVERIFY(uniqueSystemDefaultAudioDevice(topology.devices, AudioEndpointDeviceKind::input));
        int changes = 0;
        StreamSubscription subscription =
            endpoint->topologyChanges().subscribe([&changes](const AudioEndpointTopology &) { ++changes; });
        // The subscriber is reached through the event loop, so the count is awaited instead of
        // being read at once.
        fake.audioDevices->simulateChange();
        QTRY_COMPARE(changes, 1);
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, the moc output has to be included below
// it, or its meta-object code would be missing at link time.
APP_TEST(TestWebRtcAudioEndpoint)

#include "test_webrtc_audio_endpoint.moc"
