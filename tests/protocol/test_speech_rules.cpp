/*
 * Pins the rules that guard realtime voice sessions, audio devices, speech model choice and system
 * speech playback. Most tests start from a valid message, change one thing and expect either a
 * fixed error text through appErrorOf or an empty result. The session part covers capabilities,
 * offer and answer, snapshot revisions, ICE candidates and control commands. Holder, queue and
 * sequence objects keep state between calls, so in those tests each step relies on the ones before
 * it. The run function at the end passes the class to QtTest.
 */
#include "protocol/speech/speech_rules.h"
#include "protocol/speech/voice_session_rules.h"

#include "protocol/protocol_test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtTest/QtTest>

#include <functional>

namespace speechpb = tessaramundelion::facade::speech;

namespace {

// Sets only the identity and the revision. Two calls with equal arguments give equal messages,
// which the tests for repeated snapshots depend on; a test that needs a difference sets one more
// field on the copy.
speechpb::VoiceRealtimeSessionSnapshot snapshot(const char *id, const char *generation, quint64 revision)
{
    speechpb::VoiceRealtimeSessionSnapshot s;
    s.set_session_id(id);
    s.set_session_generation(generation);
    s.set_revision(revision);
    return s;
}

} // namespace

// As QObject slots, the tests run in declaration order, and a slot ending in _data fills the rows
// for its namesake. Q_OBJECT in a .cpp file also requires the .moc include at the end.
class TestSpeechRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capabilities_data();
    void capabilities();
    void policyDigest_data();
    void policyDigest();
    void createResponse();
    void answer();
    void snapshots();
    void controlCommands();
    void candidateQueue();
    void localIceSequence();
    void failureReasons();
    void topologyReport();
    void topologyAccepted();
    void deviceSelection();
    void asrModelChoice();
    void voiceAssistantSettings();
    void playbackOrder();
};

void TestSpeechRules::capabilities_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("error");
    // Shared by the rows in which the service is up but the format differs in one property: rate,
    // channel count or codec. The MIME type is compared without regard to case, so AUDIO/OPUS
    // passes.
    const QString opus = QStringLiteral("Node 未提供 V1 opus/48000/2 能力");
    QTest::newRow("upper case passes") << true << "AUDIO/OPUS" << 48000 << 2 << QString();
    QTest::newRow("44100 Hz") << true << "audio/opus" << 44100 << 2 << opus;
    QTest::newRow("one channel") << true << "audio/opus" << 48000 << 1 << opus;
    QTest::newRow("other codec") << true << "audio/pcm" << 48000 << 2 << opus;
    // A null QString as MIME type is the signal to the test to leave the capabilities out of the
    // response entirely. An empty but non-null string would not have this effect.
    QTest::newRow("no capabilities") << false << QString() << 0 << 0 << QStringLiteral("Node 实时语音媒体服务不可用");
    // The format is fully acceptable here, so only the available flag can cause the error, and it
    // must be the message about the service and not the one about opus.
    QTest::newRow("service down") << false << "audio/opus" << 48000 << 2
                                  << QStringLiteral("Node 实时语音媒体服务不可用");
}

void TestSpeechRules::capabilities()
{
    QFETCH(bool, available);
    QFETCH(QString, mime);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QString, error);
    speechpb::GetVoiceRealtimeCapabilitiesResponse response;
    // This branch has to come before mutable_capabilities, because that call would create the
    // message whose absence is being tested.
    if (mime.isNull()) {
        QCOMPARE(appErrorOf([&] { checkVoiceRealtimeCapabilities(response); }), error);
        return;
    }
    auto *caps = response.mutable_capabilities();
    caps->set_available(available);
    caps->mutable_opus()->set_mime_type(mime.toStdString());
    caps->mutable_opus()->set_clock_rate(rate);
    caps->mutable_opus()->set_channels(channels);
    QCOMPARE(appErrorOf([&] { checkVoiceRealtimeCapabilities(response); }), error);
}

void TestSpeechRules::policyDigest_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("valid");
    // Sixteen digits repeated four times make 64 hex digits, which decode to 32 bytes.
    const QString hex64 = QString(QStringLiteral("0123456789abcdef")).repeated(4);
    QTest::newRow("lower case") << hex64 << true;
    // Surrounding whitespace and upper case are tolerated. The rows below each break one
    // condition: a digit too few, a digit too many, or a character that is not hexadecimal at the
    // right length.
    QTest::newRow("upper case with blanks") << (u' ' + hex64.toUpper() + u'\n') << true;
    QTest::newRow("63 digits") << hex64.left(63) << false;
    QTest::newRow("65 digits") << (hex64 + u'0') << false;
    QTest::newRow("with g") << (hex64.left(63) + u'g') << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSpeechRules::policyDigest()
{
    QFETCH(QString, digest);
    QFETCH(bool, valid);
    const QByteArray decoded = decodeVoicePolicyDigest(digest);
    // The decoder reports bad input through an empty result and does not throw;
    // speechPolicyReference, further down, turns the same input into an error.
    QCOMPARE(decoded.size(), valid ? 32 : 0);
    if (valid)
        QCOMPARE(decoded.toHex(), digest.trimmed().toLower().toLatin1());
    speechpb::SpeechRoutingPolicy policy;
    policy.set_policy_id("policy-1");
    policy.set_version(3);
    policy.set_digest(digest.toStdString());
    // The policy holds the digest as hex text, while the reference holds the raw 32 bytes, hence
    // the conversion before comparing. For an invalid digest the call throws first, so the
    // comparisons in the lambda run only for valid rows.
    const QString error = appErrorOf([&] {
        const auto reference = speechPolicyReference(policy);
        QCOMPARE(reference.policy_digest().size(), size_t(32));
        QCOMPARE(QByteArray::fromStdString(reference.policy_digest()).toHex(), digest.trimmed().toLower().toLatin1());
        QCOMPARE(reference.policy_revision(), quint64(3));
    });
    QCOMPARE(error, valid ? QString() : QStringLiteral("Node 语音路由策略引用无效"));

    policy.set_digest(QString(QStringLiteral("ab")).repeated(32).toStdString());
    // The digest is replaced by 64 valid digits first, so that version 0 is the only possible
    // cause of the refusal, whichever row is running.
    policy.set_version(0);
    QCOMPARE(appErrorOf([&] { speechPolicyReference(policy); }), QStringLiteral("Node 语音路由策略引用无效"));
}

void TestSpeechRules::createResponse()
{
    // Forms the valid response that later cases copy. Each case then damages one property, so a
    // passing refusal points to that property alone.
    speechpb::CreateVoiceRealtimeSessionResponse response;
    *response.mutable_session() = snapshot("s", "g", 1);
    auto *offer = response.mutable_local_offer();
    offer->set_type(speechpb::VOICE_REALTIME_SDP_TYPE_OFFER);
    offer->set_sdp("v=0");
    offer->set_negotiation_generation("n1");
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(response); }), QString());

    const QString invalid = QStringLiteral("Node 未返回有效 WebRTC offer");
    auto broken = response;
    broken.mutable_local_offer()->set_type(speechpb::VOICE_REALTIME_SDP_TYPE_ANSWER);
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(broken); }), invalid);
    broken = response;
    // Whitespace does not count as a negotiation generation, although the string is not empty.
    broken.mutable_local_offer()->set_negotiation_generation("  ");
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(broken); }), invalid);
    broken = response;
    // Merely creating the error submessage makes it present, and a session that carries an error
    // is refused even if the offer is fine.
    broken.mutable_session()->mutable_error();
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(broken); }), invalid);
    broken = response;
    broken.mutable_session()->set_revision(0);
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(broken); }), invalid);
    // Continues with the copy from the previous case. Its revision 0 goes away together with the
    // session, so what is tested now is a missing session.
    broken.clear_session();
    QCOMPARE(appErrorOf([&] { checkCreateVoiceRealtimeSessionResponse(broken); }), invalid);
}

void TestSpeechRules::answer()
{
    // The codec name is in upper case on purpose, since it must match regardless of case. The
    // check below shows that the channel count matters too: opus/48000/1 is not enough.
    const QString sdp = QStringLiteral("v=0\r\na=rtpmap:111 OPUS/48000/2\r\n");
    QVERIFY(answerSupportsOpus(sdp));
    QVERIFY(!answerSupportsOpus(QStringLiteral("a=rtpmap:111 opus/48000/1")));
    const auto description = answerDescription(sdp, "n1");
    QCOMPARE(description.type(), speechpb::VOICE_REALTIME_SDP_TYPE_ANSWER);
    // The hash covers the exact UTF-8 bytes of the SDP, including the final CRLF. Trimming or
    // reformatting the text after hashing would make the two disagree.
    QCOMPARE(QByteArray::fromStdString(description.sha256()),
             QCryptographicHash::hash(sdp.toUtf8(), QCryptographicHash::Sha256));
    QCOMPARE(description.negotiation_generation(), std::string("n1"));
}

void TestSpeechRules::snapshots()
{
    VoiceSnapshotHolder holder;
    // A snapshot needs both a generation and a revision above zero; either one missing is an
    // error, even for an empty holder.
    QCOMPARE(appErrorOf([&] { holder.accept(snapshot("s", "", 1)); }), QStringLiteral("Node 返回无效实时语音快照"));
    QCOMPARE(appErrorOf([&] { holder.accept(snapshot("s", "g", 0)); }), QStringLiteral("Node 返回无效实时语音快照"));
    QVERIFY(holder.accept(snapshot("s", "g", 2)));
    // Older snapshots and exact repeats return false without an error, since neither tells the
    // holder anything new. Unlike the live meeting holder, an equal revision never replaces what
    // is held.
    QVERIFY(!holder.accept(snapshot("s", "g", 1)));
    QVERIFY(!holder.accept(snapshot("s", "g", 2)));
    auto changed = snapshot("s", "g", 2);
    changed.set_current_run_id("run");
    // The same revision with different content is a contradiction and not a repeat, so it is an
    // error.
    QCOMPARE(appErrorOf([&] { holder.accept(changed); }), QStringLiteral("Node 同 revision 返回了不同实时语音快照"));
    QCOMPARE(appErrorOf([&] { holder.accept(snapshot("other", "g", 3)); }),
             QStringLiteral("Node 实时语音快照身份冲突"));
    // The refused snapshots before this left the holder at revision 2 with its old identity, so
    // the regular successor 3 is still accepted.
    QVERIFY(holder.accept(snapshot("s", "g", 3)));
    QCOMPARE(holder.held()->revision(), quint64(3));

    // The pure rule: revision 0 is invalid even with nothing held.
    QCOMPARE(appErrorOf([&] { reconcileVoiceSnapshot(std::nullopt, snapshot("s", "g", 0)); }),
             QStringLiteral("Node 返回无效实时语音快照"));
    QCOMPARE(reconcileVoiceSnapshot(std::nullopt, snapshot("s", "g", 1)), VoiceSnapshotDecision::accept);
    // Held at revision 4, the rule ignores 3 and an identical 4, and accepts 5. It only returns a
    // decision; storing the snapshot is left to the holder.
    const std::optional<speechpb::VoiceRealtimeSessionSnapshot> held = snapshot("s", "g", 4);
    QCOMPARE(reconcileVoiceSnapshot(held, snapshot("s", "g", 3)), VoiceSnapshotDecision::ignore);
    QCOMPARE(reconcileVoiceSnapshot(held, snapshot("s", "g", 4)), VoiceSnapshotDecision::ignore);
    QCOMPARE(reconcileVoiceSnapshot(held, snapshot("s", "g", 5)), VoiceSnapshotDecision::accept);
    auto other = snapshot("s", "g", 4);
    other.set_state(speechpb::VOICE_REALTIME_SESSION_STATE_LISTENING);
    QCOMPARE(appErrorOf([&] { reconcileVoiceSnapshot(held, other); }),
             QStringLiteral("Node 同 revision 返回了不同实时语音快照"));
}

void TestSpeechRules::controlCommands()
{
    auto held = snapshot("s", "g", 5);
    // Without a current run or output turn there is nothing to act on, and the builders report
    // that as an error and do not send an empty id.
    QCOMPARE(appErrorOf([&] { cancelRunRequest(held, "r"); }), QStringLiteral("当前没有可取消的 Agent 任务"));
    QCOMPARE(appErrorOf([&] { stopPlaybackRequest(held, "r"); }), QStringLiteral("当前没有可停止的语音播报"));
    held.set_current_run_id(" run-1 ");
    held.set_current_output_turn_id("turn-1");
    // The target comes from the held snapshot, with blanks trimmed, so the caller supplies only
    // the request id. The held revision 5 goes along as the expected one.
    const auto cancel = cancelRunRequest(held, "req");
    QCOMPARE(cancel.command_case(), speechpb::ControlVoiceRealtimeSessionRequest::kCancelRun);
    QCOMPARE(cancel.cancel_run().run_id(), std::string("run-1"));
    QCOMPARE(cancel.expected_revision(), quint64(5));
    QCOMPARE(stopPlaybackRequest(held, "req").stop_playback().output_turn_id(), std::string("turn-1"));

    // Closing uses an optional and not an error: a snapshot with revision 0 or a blank session id
    // simply yields no request, so there is nothing to send.
    QVERIFY(closeSessionRequest(held, "req").has_value());
    QVERIFY(!closeSessionRequest(snapshot("s", "g", 0), "req").has_value());
    QVERIFY(!closeSessionRequest(snapshot(" ", "g", 1), "req").has_value());
}

void TestSpeechRules::candidateQueue()
{
    // Candidates can be found before the answer has been accepted. The queue holds them back until
    // answerAccepted, then releases them in the order they were added.
    VoiceIceCandidateQueue queue;
    queue.add({"candidate:1", "0", 0, false});
    queue.add({"", "", 0, true});
    QVERIFY(!queue.takeNext("n1").has_value());
    queue.answerAccepted();
    const auto first = queue.takeNext("n1");
    const auto second = queue.takeNext("n1");
    QVERIFY(first && second);
    QVERIFY(!queue.takeNext("n1").has_value());
    QCOMPARE(first->candidate(), std::string("candidate:1"));
    // Revisions start at 1 and rise by one per candidate taken, and the end marker uses up a
    // number as well. The failed attempt before the answer did not consume one.
    QCOMPARE(first->candidate_revision(), quint64(1));
    QCOMPARE(second->candidate_revision(), quint64(2));
    QCOMPARE(first->ice_generation(), std::string("n1"));
    QVERIFY(second->end_of_candidates());
    // The request combines two sources: session id and expected revision come from the current
    // snapshot, while the candidate keeps its own revision and generation.
    const auto request = iceCandidateRequest(snapshot("s", "g", 4), *first, "r1");
    QCOMPARE(request.expected_session_revision(), quint64(4));
    QCOMPARE(request.session_id(), std::string("s"));
    // usernameFragment never travels.
    QVERIFY(request.candidate().username_fragment().empty());
}

void TestSpeechRules::localIceSequence()
{
    VoiceLocalIceSequence sequence(3);
    // Blank text, a negative line index and an end marker with text are each rejected. None of
    // them ends the sequence, as the valid candidate that follows is still accepted.
    QVERIFY(!sequence.accept({"  ", "0", 0, false}));
    QVERIFY(!sequence.accept({"candidate:1", "0", -1, false}));
    QVERIFY(!sequence.accept({"candidate:1", "", 0, true})); // an end marker carries no text
    QVERIFY(sequence.accept({"candidate:1", "0", 0, false}));
    QVERIFY(sequence.accept({"", "", 0, true}));
    QVERIFY(sequence.ended());
    // After the end marker nothing more is taken, neither another candidate nor a second end
    // marker.
    QVERIFY(!sequence.accept({"candidate:2", "0", 0, false}));
    QVERIFY(!sequence.accept({"", "", 0, true}));
}

void TestSpeechRules::failureReasons()
{
    QCOMPARE(endpointFailureReason(VoiceEndpointFailureKind::processingUnavailable),
             speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PROCESSING_UNAVAILABLE);
    // For the kind other, the code string decides the reason. A recognised code such as
    // PERMISSION_DENIED is mapped to its own value, and one like EBUSY falls back to
    // INTERNAL_FAILED.
    QCOMPARE(endpointFailureReason(VoiceEndpointFailureKind::other, "PERMISSION_DENIED"),
             speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PERMISSION_DENIED);
    QCOMPARE(endpointFailureReason(VoiceEndpointFailureKind::other, "EBUSY"),
             speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_INTERNAL_FAILED);
    QCOMPARE(featureState(true), speechpb::VOICE_REALTIME_FEATURE_STATE_ENABLED);
    QCOMPARE(featureState(false), speechpb::VOICE_REALTIME_FEATURE_STATE_DISABLED);
    // The optional has three states: an empty one means unavailable, which must not be confused
    // with a known false, reported as disabled.
    QCOMPARE(featureState(std::nullopt), speechpb::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE);
}

void TestSpeechRules::topologyReport()
{
    const LocalAudioDevice mic{"mic", "Built-in Microphone", true, true, {48000}, 1};
    const LocalAudioDevice speaker{"spk", "Speakers", false, false, {44100, 48000}, 2};
    // Devices keep their order in the request, which is why index 0 is the microphone and index 1
    // the speaker. Each supports only its own direction, and the generation 5 is stamped on both.
    const auto request = topologyReportRequest("r", 5, {mic, speaker});
    QCOMPARE(request.devices_size(), 2);
    const auto &in = request.devices(0);
    QCOMPARE(in.kind(), speechpb::AUDIO_ROUTER_DEVICE_KIND_INPUT);
    QVERIFY(in.capabilities().supports_capture() && !in.capabilities().supports_playback());
    const auto &out = request.devices(1);
    QCOMPARE(out.kind(), speechpb::AUDIO_ROUTER_DEVICE_KIND_OUTPUT);
    QVERIFY(!out.capabilities().supports_capture() && out.capabilities().supports_playback());
    for (const auto &device : request.devices()) {
        QCOMPARE(device.availability(), speechpb::AUDIO_ROUTER_DEVICE_AVAILABILITY_AVAILABLE);
        QCOMPARE(device.device_generation(), quint64(5));
    }
    const QString refused = QStringLiteral("本机音频输入或输出设备不可用");
    // A report needs a generation above zero and at least one device for each direction. Each of
    // the three calls breaks one of these conditions and gets the same message.
    QCOMPARE(appErrorOf([&] { topologyReportRequest("r", 0, {mic, speaker}); }), refused);
    QCOMPARE(appErrorOf([&] { topologyReportRequest("r", 5, {mic}); }), refused);
    QCOMPARE(appErrorOf([&] { topologyReportRequest("r", 5, {speaker}); }), refused);
}

void TestSpeechRules::topologyAccepted()
{
    speechpb::ReportRemoteAudioRouterTopologyResponse response;
    response.set_device_generation(5);
    // The settings only have to be present; no field in them is needed for the response to be
    // accepted.
    response.mutable_settings();
    QCOMPARE(appErrorOf([&] { checkTopologyAccepted(response, 5); }), QString());
    const QString rejected = QStringLiteral("Node 未接受本机音频设备拓扑");
    // The response echoes generation 4 while 5 was reported, so it does not confirm the current
    // devices. The value is put back before the next case so that missing settings are tested
    // alone.
    response.set_device_generation(4);
    QCOMPARE(appErrorOf([&] { checkTopologyAccepted(response, 5); }), rejected);
    response.set_device_generation(5);
    response.clear_settings();
    QCOMPARE(appErrorOf([&] { checkTopologyAccepted(response, 5); }), rejected);
    // Generation and settings are valid again, so the refusal can come only from the present
    // error.
    response.mutable_settings();
    response.mutable_error();
    QCOMPARE(appErrorOf([&] { checkTopologyAccepted(response, 5); }), rejected);
}

void TestSpeechRules::deviceSelection()
{
    speechpb::AudioRouterDeviceSelection selection;
    // The fixed id has no effect while the mode is not FIXED, so a leftover id cannot select a
    // device. In FIXED mode it is trimmed, and a blank one again means no selection.
    selection.set_fixed_device_id(" mic-2 ");
    QVERIFY(!selectedDeviceId(selection).has_value());
    selection.set_mode(speechpb::AUDIO_ROUTER_SELECTION_MODE_FIXED);
    QCOMPARE(selectedDeviceId(selection), std::optional<QString>(QStringLiteral("mic-2")));
    selection.set_fixed_device_id("  ");
    QVERIFY(!selectedDeviceId(selection).has_value());
}

void TestSpeechRules::asrModelChoice()
{
    speechpb::GetASRCapabilitiesResponse response;
    // With no models there is nothing to choose, whatever id is asked for.
    QVERIFY(!chooseAsrModel(response, "x").has_value());
    auto *plain = response.add_models();
    plain->set_model_id("plain");
    auto *streaming = response.add_models();
    streaming->set_model_id("streaming");
    streaming->set_installed(true);
    streaming->set_supports_streaming(true);
    // An exact id wins even though this model is neither installed nor able to stream. An unknown
    // id instead falls back to the installed streaming model, which is second in the list.
    QCOMPARE(chooseAsrModel(response, "plain")->model_id(), std::string("plain"));
    QCOMPARE(chooseAsrModel(response, "gone")->model_id(), std::string("streaming"));
    // With no installed streaming model left and no id requested, the first entry is used, so a
    // non-empty list still gives a choice.
    streaming->set_installed(false);
    QCOMPARE(chooseAsrModel(response, QString())->model_id(), std::string("plain"));
}

void TestSpeechRules::voiceAssistantSettings()
{
    speechpb::VoiceAssistantSettingsResponse response;
    response.set_failure_code(speechpb::VOICE_ASSISTANT_SETTINGS_FAILURE_CODE_TTS_UNAVAILABLE);
    // This failure code is reported as a reading of its own, so callers can tell missing speech
    // output from other failures without an exception.
    QCOMPARE(readVoiceAssistantSettings(response, "p", 2).kind, VoiceAssistantSettingsReading::Kind::ttsUnavailable);

    // The failure code must be removed before the success case, because the same message object is
    // used again.
    response.Clear();
    response.set_success(true);
    auto *settings = response.mutable_settings();
    settings->mutable_authority()->set_profile_id("p");
    settings->mutable_authority()->set_generation(2);
    settings->set_enabled(true);
    settings->set_revision(1);
    const auto reading = readVoiceAssistantSettings(response, "p", 2);
    QCOMPARE(reading.kind, VoiceAssistantSettingsReading::Kind::settings);
    QVERIFY(reading.settings.enabled());

    const QString invalid = QStringLiteral("Node 返回的语音助手 Profile authority 无效");
    // The reply must belong to the profile and generation that were asked for. Another profile id,
    // generation 3 in place of 2, or a settings revision of 0 is an error, even with success set.
    QCOMPARE(appErrorOf([&] { readVoiceAssistantSettings(response, "other", 2); }), invalid);
    QCOMPARE(appErrorOf([&] { readVoiceAssistantSettings(response, "p", 3); }), invalid);
    settings->set_revision(0);
    QCOMPARE(appErrorOf([&] { readVoiceAssistantSettings(response, "p", 2); }), invalid);

    // The settings still have the invalid revision 0, yet the call now returns a failure reading
    // and does not throw. The error is therefore looked at before the settings are checked.
    response.mutable_error()->set_code(tessaramundelion::client::common::ERROR_CODE_PERMISSION_DENIED);
    QCOMPARE(readVoiceAssistantSettings(response, "p", 2).kind, VoiceAssistantSettingsReading::Kind::failure);
}

void TestSpeechRules::playbackOrder()
{
    // Two counters are followed here: one for events and one for finished utterances. After the
    // two accepted events the next event must have sequence 3, and the next terminal must have
    // number 2.
    SystemTtsPlaybackOrder order;
    speechpb::SystemTTSPlaybackEvent event;
    event.set_sequence(1);
    event.mutable_boundary()->set_reason(speechpb::SYSTEM_TTS_PLAYBACK_BOUNDARY_REASON_STARTED);
    order.accept(event);
    event.set_sequence(2);
    event.mutable_terminal()->set_sequence(1);
    event.mutable_terminal()->set_status(speechpb::SYSTEM_TTS_UTTERANCE_STATUS_COMPLETED);
    order.accept(event);

    auto gap = event;
    gap.set_sequence(4);
    QCOMPARE(appErrorOf([&] { order.accept(gap); }), QStringLiteral("System TTS playback event is out of order"));
    // The sequence number is the expected one, but the event has neither boundary nor terminal,
    // and this is reported as out of order too.
    auto empty = speechpb::SystemTTSPlaybackEvent();
    empty.set_sequence(3);
    QCOMPARE(appErrorOf([&] { order.accept(empty); }), QStringLiteral("System TTS playback event is out of order"));
    // Event 3 is due, but its terminal says 3 where 2 is due, so the utterance message appears.
    // That also shows that the refused events before it did not advance the event counter.
    auto terminalGap = event;
    terminalGap.set_sequence(3);
    terminalGap.mutable_terminal()->set_sequence(3);
    QCOMPARE(appErrorOf([&] { order.accept(terminalGap); }),
             QStringLiteral("System TTS utterance terminal is out of order"));
    // Both numbers are right this time; the unspecified status alone causes the refusal, with the
    // same text as a wrong number.
    auto unspecified = event;
    unspecified.set_sequence(3);
    unspecified.mutable_terminal()->set_sequence(2);
    unspecified.mutable_terminal()->set_status(speechpb::SYSTEM_TTS_UTTERANCE_STATUS_UNSPECIFIED);
    QCOMPARE(appErrorOf([&] { order.accept(unspecified); }),
             QStringLiteral("System TTS utterance terminal is out of order"));
    auto boundary = speechpb::SystemTTSPlaybackEvent();
    boundary.set_sequence(3);
    // Creates a boundary whose reason keeps its default, unspecified, which has its own error
    // text.
    boundary.mutable_boundary();
    QCOMPARE(appErrorOf([&] { order.accept(boundary); }), QStringLiteral("System TTS boundary reason is unspecified"));

    // Repeats the gap check right after a boundary and without any terminal: the event is first
    // sent with sequence 1, then with 3, and the skipped 2 must be noticed.
    SystemTtsPlaybackOrder fresh;
    auto three = speechpb::SystemTTSPlaybackEvent();
    three.set_sequence(1);
    three.mutable_boundary()->set_reason(speechpb::SYSTEM_TTS_PLAYBACK_BOUNDARY_REASON_STARTED);
    fresh.accept(three);
    three.set_sequence(3);
    QCOMPARE(appErrorOf([&] { fresh.accept(three); }), QStringLiteral("System TTS playback event is out of order"));
}

// Returns QtTest's result for this class, 0 when nothing failed, so the caller can combine it with
// the results of other test classes.
int runSpeechRuleTests(int argc, char **argv)
{
    TestSpeechRules tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_speech_rules.moc"
