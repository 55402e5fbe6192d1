#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/meeting.h"
#include "features/llm/data/audio/audio_endpoint_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/widgets/meeting_blocked_recording_safety.h"

#include "features/meeting/recording_test_support.h"
#include "support/app_test.h"
#include "support/fake_webrtc_platform.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace std::chrono_literals;
namespace speechpb = tessaramundelion::facade::speech;

namespace {

// The text shown when an error has nothing fit for the user. It is taken from the same function as
// the shown messages, so a change of wording does not break the tests. It is computed before
// main() runs, so the call cannot rely on an application object.
const QString kGeneric = publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x"))));

// Copies the repeated field into a list that QCOMPARE can compare. The order is kept, because the
// engines are listed by preference.
QList<int> enginesOf(const meetingpb::CreateMeetingLiveSessionRequest &request)
{
    QList<int> engines;
    for (const int engine : request.config().translation().preferred_engines())
        engines << engine;
    return engines;
}

// An error with a recognisable text. Tests expect kGeneric wherever it surfaces, so "node went
// away" must not reach the user.
std::exception_ptr failure()
{
    return std::make_exception_ptr(StateError(QStringLiteral("node went away")));
}

} // namespace

// The start: what goes out, in which order, and what it publishes.
class TestRecordingStart final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The start cannot be awaited in one go, since it waits for the endpoint and the node. It is
    // launched, its requests are checked while it waits, and then both sides are made ready one
    // after the other.
    void startSendsSessionAnswerAndStart()
    {
        RecordingHarness h;
        LogCapture log;
        h.set(meetingTranslationEngineProvider, meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL);
        // Queues the answers of an ordinary start. Their revisions run 1 for the created session,
        // 2 for the accepted answer and 3 for the accepted START, which explains the expected
        // revisions below.
        h.scriptStart();
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        // An open watch means that create, open and answer are all done, so their requests can be
        // read without further waiting.
        QVERIFY(pumpUntil([&] { return !h.client->liveWatchRequests.isEmpty(); }));

        const auto &create = h.client->liveCreateRequests.at(0);
        QCOMPARE(create.config().meeting_id(), std::string("m1"));
        // No source language was chosen, so "auto" goes out, and translation stays disabled with
        // an empty target even though an engine is set.
        QCOMPARE(create.config().language_code(), std::string("auto"));
        QVERIFY(create.config().enable_interim_results());
        QCOMPARE(create.config().end_of_speech_silence_ms(), 800u);
        QCOMPARE(create.config().translation().mode(), meetingpb::MEETING_TRANSLATION_MODE_DISABLED);
        QVERIFY(create.config().translation().target_language().empty());
        // The chosen engine comes first and the local plugin follows it.
        QCOMPARE(enginesOf(create), (QList<int>{meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL,
                                                meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN}));
        QCOMPARE(create.config().audio_processing().noise_suppression(),
                 speechpb::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
        // Version 4, a random UUID: the request id is made fresh and not derived from the meeting.
        QCOMPARE(QUuid::fromString(QString::fromStdString(create.request_id())).version(), QUuid::Random);

        QCOMPARE(h.endpoint->openRequests.at(0).offerSdp, QStringLiteral("offer-sdp"));
        QVERIFY(h.endpoint->openRequests.at(0).iceServers.isEmpty());
        const auto &answer = h.client->answerRequests.at(0);
        QCOMPARE(answer.description().type(), speechpb::VOICE_REALTIME_SDP_TYPE_ANSWER);
        // The hash covers the UTF-8 bytes of the SDP and is sent as the raw digest, hence 32 bytes
        // and not 64 hex characters.
        const QByteArray utf8 = h.endpoint->answerSdp.toUtf8();
        QCOMPARE(QByteArray::fromStdString(answer.description().sha256()),
                 QCryptographicHash::hash(utf8, QCryptographicHash::Sha256));
        QCOMPARE(answer.description().sha256().size(), size_t(32));
        QCOMPARE(answer.description().negotiation_generation(), std::string("n1"));
        // Revision 1 is that of the created session, the newest one known when the answer is sent.
        QCOMPARE(answer.expected_revision(), quint64(1));
        QCOMPARE(answer.audio_processing().duplex_mode(), speechpb::VOICE_REALTIME_DUPLEX_MODE_HALF_DUPLEX);
        // The three audio features have three different states, enabled, disabled and unavailable,
        // so a mix-up between the fields would show.
        QCOMPARE(answer.audio_processing().acoustic_echo_cancellation(),
                 speechpb::VOICE_REALTIME_FEATURE_STATE_ENABLED);
        QCOMPARE(answer.audio_processing().noise_suppression(), speechpb::VOICE_REALTIME_FEATURE_STATE_DISABLED);
        QCOMPARE(answer.audio_processing().automatic_gain_control(),
                 speechpb::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE);
        QCOMPARE(h.client->liveWatchRequests.at(0).session_id(), std::string("s1"));

        // START waits for the endpoint and for the node.
        pump();
        // pump() gives a START sent too early the chance to appear; without it, the empty list
        // would prove little.
        QVERIFY(h.client->controlRequests.isEmpty());
        h.endpoint->ready.resolve(AudioEndpointEvidence{});
        pump();
        // The endpoint alone is not enough: the node has not reported yet.
        QVERIFY(h.client->controlRequests.isEmpty());
        // This event repeats the held revision 2. An equal revision still counts, so it is enough
        // to report the node as ready.
        h.client->emitLiveEvent(liveEvent(2));
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(h.client->controlRequests.at(0).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_START);
        QCOMPARE(h.client->controlRequests.at(0).expected_revision(), quint64(2));

        // startRecording() returns the text shown to the user, so an empty optional means success.
        QCOMPARE(*run->value, std::optional<QString>());
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
        QCOMPARE(h.container->read(recordingMeetingIdProvider), std::optional<QString>(QStringLiteral("m1")));
        // The answer to START has replaced the snapshot that START itself was sent with.
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->revision(), quint64(3));
        QVERIFY(log.contains(QStringLiteral("WebRTC 会议录制已开始: meeting=m1 language=auto")));
    }

    // The first row shows that the free engine is not passed on, leaving the local plugin alone,
    // and that the target language is dropped when bilingual subtitles are off. The second row
    // keeps DeepL ahead of the plugin and passes the target on.
    void translationConfig_data()
    {
        QTest::addColumn<bool>("bilingual");
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<int>>("engines");
        QTest::newRow("off, free engine") << false << int(meetingpb::MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE)
                                          << int(meetingpb::MEETING_TRANSLATION_MODE_DISABLED) << QString()
                                          << QList<int>{meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
        QTest::newRow("on, DeepL") << true << int(meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL)
                                   << int(meetingpb::MEETING_TRANSLATION_MODE_BILINGUAL) << QStringLiteral("ja-JP")
                                   << QList<int>{meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL,
                                                 meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
    }
    // Only the create request matters here, so the call is made to fail right after it was
    // recorded, and the rest of a start needs no script. The failure then serves to check what a
    // failed start leaves behind.
    void translationConfig()
    {
        QFETCH(bool, bilingual);
        QFETCH(int, engine);
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QList<int>, engines);
        RecordingHarness h;
        h.set(bilingualSubtitlesProvider, bilingual);
        h.set(meetingSourceLanguageProvider, QStringLiteral("zh-CN"));
        h.set(meetingTargetLanguageProvider, QStringLiteral("ja-JP"));
        h.set(meetingTranslationEngineProvider, static_cast<meetingpb::MeetingTranslationEngine>(engine));
        // Set in both rows, and interpretation is expected in both: it does not depend on
        // bilingual subtitles.
        h.set(headphoneLiveTranslationProvider, true);
        h.client->failures.insert(QStringLiteral("createLiveSession"), failure());
        const std::optional<QString> shown = waitForTask(h.controller().startRecording(QStringLiteral("m1")));
        const auto &config = h.client->liveCreateRequests.at(0).config();
        QCOMPARE(int(config.translation().mode()), mode);
        QCOMPARE(QString::fromStdString(config.translation().target_language()), target);
        QCOMPARE(enginesOf(h.client->liveCreateRequests.at(0)), engines);
        QCOMPARE(config.language_code(), std::string("zh-CN")); // the meeting has none: the chosen source
        QVERIFY(config.interpretation().enabled());
        // The lite failure: generic text inside the start-failed text, nothing held.
        QCOMPARE(shown, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
        QCOMPARE(h.lastError(), shown);
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        // The session was never created, so no snapshot may be left for a later control to use.
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
    }

    // Translation needs a known source, so this start is refused before anything is sent. The
    // refusal carries its own text after the usual prefix, unlike failures that end in kGeneric.
    void bilingualWithoutSourceShowsTheRefusal()
    {
        RecordingHarness h;
        LogCapture log;
        h.set(bilingualSubtitlesProvider, true);
        const std::optional<QString> shown = waitForTask(h.controller().startRecording(QStringLiteral("m1")));
        QCOMPARE(shown, std::optional<QString>(QStringLiteral("启动录制失败：双语字幕需要明确选择原始语言")));
        QCOMPARE(h.lastError(), shown);
        QVERIFY(h.client->liveCreateRequests.isEmpty());
        QVERIFY(log.contains(QStringLiteral("启动 WebRTC 会议录制失败")));
    }

    // Two failed starts in a row on one harness. The first gets a text that fits its error code
    // but not the server's own words, and the second shows that the controller accepts a new start
    // after a failure.
    void refusedCreateShowsThePublicText()
    {
        RecordingHarness h;
        meetingpb::CreateMeetingLiveSessionResponse refused;
        *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_UNAUTHORIZED);
        // One answer per start: the refusal first, then a response that is entirely empty.
        h.client->liveCreateAnswers << refused << meetingpb::CreateMeetingLiveSessionResponse();
        const auto first = waitForTask(h.controller().startRecording(QStringLiteral("m1")));
        QVERIFY(first && !first->contains(QStringLiteral("server text")));
        QVERIFY(*first != QStringLiteral("启动录制失败：") + kGeneric);
        // No session or offer: the generic text.
        const auto second = waitForTask(h.controller().startRecording(QStringLiteral("m1")));
        QCOMPARE(second, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
    }
};

// Candidates, snapshots and the generation that keeps starts apart.
class TestRecordingTransport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Candidates found while the endpoint is still opening have no accepted answer to follow yet.
    // They must be kept and then sent one at a time, in order, after the answer was accepted.
    void earlyCandidatesGoOutInOrderAfterTheAnswer()
    {
        RecordingHarness h;
        // From here on the client's responses wait for the clock, and each step of 100 ms releases
        // the next one. That makes the moment between a request and its response visible.
        h.client->holdTimers = &h.clock;
        // Runs inside the open call, so both candidates and the end marker arrive before the
        // answer goes out.
        h.endpoint->duringOpen = [&] {
            for (const QString &line : {QStringLiteral("c1"), QStringLiteral("c2")})
                h.endpoint->onCandidate(AudioEndpointIceCandidate{line, QStringLiteral("0"), 0, false});
            h.endpoint->onCandidate(AudioEndpointIceCandidate::endMarker());
        };
        h.scriptStart();
        // The last revision is lower than the one before it on purpose, to show that the held
        // snapshot does not go back.
        h.client->candidateAnswers << liveResponse(4) << liveResponse(6) << liveResponse(5);
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        QVERIFY(pumpUntil([&] { return h.client->liveCreateRequests.size() == 1; }));
        h.clock.advance(100ms); // the session
        QVERIFY(pumpUntil([&] { return h.client->answerRequests.size() == 1; }));
        // The answer has been sent but not yet accepted, so the candidates still have to wait.
        QVERIFY(h.client->candidateRequests.isEmpty());
        h.clock.advance(100ms); // the answer accepted
        // In round 1 one request is out and stays alone after pumping; advancing the clock
        // releases its response, which lets request 2 go. Round 3 does the same for the end
        // marker.
        for (int sent = 1; sent <= 3; ++sent) {
            QVERIFY(pumpUntil([&] { return h.client->candidateRequests.size() == sent; }));
            pump();
            QCOMPARE(h.client->candidateRequests.size(), sent); // the next waits for this response
            h.clock.advance(100ms);
        }
        QVERIFY(pumpUntil([&] { return !h.client->liveWatchRequests.isEmpty(); }));
        const auto &requests = h.client->candidateRequests;
        QCOMPARE(requests.at(0).candidate().candidate(), std::string("c1"));
        QCOMPARE(requests.at(1).candidate().candidate(), std::string("c2"));
        QVERIFY(requests.at(2).candidate().end_of_candidates());
        for (int i = 0; i < 3; ++i) {
            // Candidates are numbered 1, 2, 3 by a count of their own, separate from the session
            // revision, and the end marker takes a number like any other.
            QCOMPARE(requests.at(i).candidate().candidate_revision(), quint64(i + 1));
            QCOMPARE(requests.at(i).candidate().ice_generation(), std::string("n1"));
            QVERIFY(requests.at(i).candidate().username_fragment().empty());
        }
        // Each carries the newest snapshot: 2 (answer), 4, then 6 (5 came lower and was ignored).
        QCOMPARE(requests.at(0).expected_revision(), quint64(2));
        QCOMPARE(requests.at(1).expected_revision(), quint64(4));
        QCOMPARE(requests.at(2).expected_revision(), quint64(6));
        // The response with revision 5 arrived last, yet 6 is still held.
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->revision(), quint64(6));
        // The endpoint never gets ready: the start ends at its limit.
        h.clock.advance(20s);
        QVERIFY(pumpUntil([&] { return h.client->controlRequests.size() == 1; })); // the reset's FINISH
        // The FINISH response is held back by the clock as well. The start ends after the cleanup
        // was answered, so one more step is needed.
        h.clock.advance(100ms);
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(*run->value, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
    }

    // Covers a candidate that turns up during the recording and cannot be delivered.
    void unsendableCandidateEndsTheRecording()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // Set after the start, which must succeed first. The method name is the key that picks the
        // failing call.
        h.client->failures.insert(QStringLiteral("addLiveRemoteIceCandidate"), failure());
        h.endpoint->onCandidate(AudioEndpointIceCandidate{QStringLiteral("late"), QStringLiteral("0"), 0, false});
        QVERIFY(pumpUntil([&] { return h.state() == RecordingState::idle; }));
        // No start prefix here: the start had already succeeded, so the error is shown as a plain
        // message.
        QCOMPARE(h.lastError(), std::optional<QString>(kGeneric));
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
        // The failed request was recorded too. Nothing was queued during the start, so this is
        // candidate number 1 of the session.
        QCOMPARE(h.client->candidateRequests.at(0).candidate().candidate_revision(), quint64(1));
    }

    // A started recording holds revision 3, so the rows lie below, on and above it. The held
    // column says which revision must remain.
    void snapshotRevisions_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<int>("held");
        QTest::newRow("lower ignored") << 2 << 3;
        QTest::newRow("equal replaces") << 3 << 3;
        QTest::newRow("higher replaces") << 9 << 9;
    }
    void snapshotRevisions()
    {
        QFETCH(int, revision);
        QFETCH(int, held);
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        auto response = liveResponse(quint64(revision));
        // Marks the new snapshot. For the row "equal replaces" the number stays 3 either way, so
        // only this flag tells whether the snapshot was replaced.
        response.mutable_session()->set_interpretation_available(true);
        h.client->controlAnswers << response;
        waitForTask(h.controller().pauseRecording());
        const auto snapshot = h.container->read(meetingLiveSnapshotProvider);
        QCOMPARE(snapshot->revision(), quint64(held));
        QCOMPARE(snapshot->interpretation_available(), revision >= 3);
        // The control request carried the held revision.
        QCOMPARE(h.client->controlRequests.at(1).expected_revision(), quint64(3));
        // The state follows the accepted control and not the snapshot: even the ignored revision 2
        // ends in paused.
        QCOMPARE(toString(h.state()), toString(RecordingState::paused));
    }

    // Each row changes one of the two identifiers, so both have to match before a snapshot is
    // taken as ours.
    void anotherSessionsSnapshotIsRefused_data()
    {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("generation");
        // clang-format off
        QTest::newRow("other session") << "s2" << "g1";
        QTest::newRow("other generation") << "s1" << "g2";
        // clang-format on
    }
    void anotherSessionsSnapshotIsRefused()
    {
        QFETCH(QString, sessionId);
        QFETCH(QString, generation);
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // An event of another session, even at a higher revision, leaves ours held.
        auto stray = liveEvent(9);
        // Revision 9 would win over the held 3 if revisions alone decided.
        stray.mutable_session()->set_session_id(sessionId.toStdString());
        stray.mutable_session()->set_session_generation(generation.toStdString());
        h.client->emitLiveEvent(stray);
        pump();
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->session_id(), std::string("s1"));
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->revision(), quint64(3));
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
        // So the next control still names our session and its revision; an
        // answer for another session fails the pause.
        auto answer = liveResponse(10);
        *answer.mutable_session() = stray.session();
        h.client->controlAnswers << answer;
        // The same foreign session that was ignored as an event is an error as the answer to our
        // own request, and a failed pause ends the recording.
        waitForTask(h.controller().pauseRecording());
        QCOMPARE(h.client->controlRequests.at(1).session_id(), std::string("s1"));
        QCOMPARE(h.client->controlRequests.at(1).session_generation(), std::string("g1"));
        QCOMPARE(h.client->controlRequests.at(1).expected_revision(), quint64(3));
        QCOMPARE(h.lastError(), std::optional<QString>(kGeneric));
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
    }

    // Makes sure that the check for a foreign session does not lock out the next recording:
    // stopping has to clear the held snapshot, or s2 would be refused as another session.
    void aNewSessionStartsFromAClearedHolder()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.client->controlAnswers << liveResponse(4);
        QVERIFY(waitForTask(h.controller().stopRecording(false)));
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
        // The next recording gets a session of its own.
        const auto second = [](quint64 revision) {
            auto snapshot = liveSnapshot(revision);
            snapshot.set_session_id("s2");
            snapshot.set_session_generation("g2");
            return snapshot;
        };
        auto created = createdSession();
        *created.mutable_session() = second(1);
        h.client->liveCreateAnswers << created;
        meetingpb::MeetingLiveSessionResponse answered, started;
        *answered.mutable_session() = second(2);
        *started.mutable_session() = second(3);
        h.client->answerAnswers << answered;
        h.client->controlAnswers << started;
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        // Also stops waiting when the start ends early, so a failed start shows its text in the
        // check on run->value.
        QVERIFY(pumpUntil([&] { return run->done || h.client->liveWatchRequests.size() == 2; }));
        h.endpoint->ready.resolve(AudioEndpointEvidence{});
        pump();
        meetingpb::MeetingLiveSessionEvent ready;
        *ready.mutable_session() = second(2);
        // The node's ready event must name s2; an event of the former session would be ignored.
        h.client->emitLiveEvent(ready);
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(*run->value, std::optional<QString>());
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
        QCOMPARE(h.client->liveWatchRequests.at(1).session_id(), std::string("s2"));
        // The last control is the START of the new session. The earlier ones, including the
        // FINISH, belong to s1.
        QCOMPARE(h.client->controlRequests.last().session_id(), std::string("s2"));
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->session_generation(), std::string("g2"));
        QCOMPARE(h.container->read(meetingLiveSnapshotProvider)->revision(), quint64(3));
    }

    // The direction of the toggle comes from the held snapshot: disabled at revision 4 sends
    // ENABLE, and the enabled snapshot 5 in its answer makes the next toggle send DISABLE.
    void interpretationSwitchesBothWays()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        auto available = liveResponse(4);
        available.mutable_session()->set_interpretation_available(true);
        // The event delivers the snapshot that marks interpretation as available, before the first
        // toggle.
        h.client->emitLiveEvent([&] {
            meetingpb::MeetingLiveSessionEvent event;
            *event.mutable_session() = available.session();
            return event;
        }());
        auto enabled = available;
        enabled.mutable_session()->set_revision(5);
        enabled.mutable_session()->set_interpretation_enabled(true);
        h.client->controlAnswers << enabled;
        waitForTask(h.controller().toggleInterpretation());
        // Set between the two toggles, so enabling succeeds and disabling fails.
        h.client->failures.insert(QStringLiteral("controlLiveSession"), failure());
        waitForTask(h.controller().toggleInterpretation());
        const auto &requests = h.client->controlRequests;
        QCOMPARE(requests.at(1).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION);
        QCOMPARE(requests.at(1).expected_revision(), quint64(4));
        QCOMPARE(requests.at(2).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION);
        QCOMPARE(requests.at(2).expected_revision(), quint64(5));
        // A failed switch shows the error and keeps the recording.
        QCOMPARE(h.lastError(), std::optional<QString>(kGeneric));
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
    }

    // A connection callback must act for its own start only. Otherwise a late failure of an
    // abandoned connection would end the recording that followed it.
    void olderStartsConnectionFailureChangesNothing()
    {
        RecordingHarness h;
        // The first start fails after open; its callbacks stay with the endpoint.
        h.client->liveCreateAnswers << createdSession();
        // Fails the step after the endpoint was opened, so the endpoint already has the callbacks
        // of this first start.
        h.client->failures.insert(QStringLiteral("setLiveRemoteDescription"), failure());
        waitForTask(h.controller().startRecording(QStringLiteral("m1")));
        // Copies are taken now because the second start puts its own callbacks in the same fields.
        const auto staleState = h.endpoint->onState;
        const auto staleTopology = h.endpoint->onTopology;
        h.client->failures.remove(QStringLiteral("setLiveRemoteDescription"));
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // The failed start may have closed the endpoint already, so the check compares against
        // this count and not against zero.
        const int resets = h.endpoint->closeCalls;
        staleState(AudioEndpointConnectionState::failed);
        staleTopology();
        // Gives a wrongly accepted callback time to take effect before the state is read.
        pump();
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
        QCOMPARE(h.lastError(), std::optional<QString>());
        QCOMPARE(h.endpoint->closeCalls, resets);
        // The current start's callback stops the recording with its own text.
        h.endpoint->onState(AudioEndpointConnectionState::disconnected);
        QVERIFY(pumpUntil([&] { return h.state() == RecordingState::idle; }));
        QCOMPARE(h.lastError(), std::optional<QString>(QStringLiteral("音频连接已中断，录制已安全停止")));
    }

    // Stopping must release a start that waits for readiness, and the start must then not go on to
    // send START to a finished session.
    void stopDuringStartEndsTheStart()
    {
        RecordingHarness h;
        h.scriptStart();
        // Assigned and not appended: this drops the START answer queued by scriptStart(), since
        // the first control request is now the FINISH.
        h.client->controlAnswers = {liveResponse(4)}; // the stop's FINISH
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        QVERIFY(pumpUntil([&] { return !h.client->liveWatchRequests.isEmpty(); }));
        auto stop = launch(h.controller().stopRecording());
        QVERIFY(pumpUntil([&] { return run->done && stop->done; }));
        QCOMPARE(*run->value, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
        // Both operations ended, but the message left for the user is that of the start.
        QCOMPARE(h.lastError(), *run->value);
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
        QCOMPARE(h.client->controlRequests.at(0).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_FINISH);
        // A start that went on after the stop would show up here as a START behind the FINISH.
        for (const auto &request : h.client->controlRequests)
            QVERIFY(request.type() != meetingpb::MEETING_LIVE_CONTROL_TYPE_START);
    }

    // Readiness has two halves, and each row leaves out one of them. The rows do not queue a node
    // event in either case.
    void readinessLimits_data()
    {
        QTest::addColumn<bool>("endpointReady");
        QTest::newRow("endpoint never ready") << false;
        QTest::newRow("node never ready") << true;
    }
    void readinessLimits()
    {
        QFETCH(bool, endpointReady);
        RecordingHarness h;
        h.scriptStart();
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        QVERIFY(pumpUntil([&] { return !h.client->liveWatchRequests.isEmpty(); }));
        if (endpointReady)
            h.endpoint->ready.resolve(AudioEndpointEvidence{});
        pump();
        h.clock.advance(19s);
        // After 19 s the start must still be waiting; one more second reaches the limit of 20 s
        // and ends it.
        pump();
        QVERIFY(!run->done);
        h.clock.advance(1s);
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(*run->value, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        // Controls that clean up the session are allowed, but a START may not be among them.
        for (const auto &request : h.client->controlRequests)
            QVERIFY(request.type() != meetingpb::MEETING_LIVE_CONTROL_TYPE_START);
    }

    // The refusal must leave the running operation alone, so the first start is carried through to
    // success afterwards.
    void secondStartWhileOneRunsIsRefused()
    {
        RecordingHarness h;
        h.scriptStart();
        auto run = launch(h.controller().startRecording(QStringLiteral("m1")));
        QVERIFY(pumpUntil([&] { return !h.client->liveWatchRequests.isEmpty(); }));
        const auto second = waitForTask(h.controller().startRecording(QStringLiteral("m2")));
        // The refusal is returned to the caller but not written as the last error, because that
        // one belongs to the operation in progress.
        QCOMPARE(second, std::optional<QString>(QStringLiteral("录制操作正在进行中，请稍候")));
        QCOMPARE(h.client->liveCreateRequests.size(), 1);
        QCOMPARE(h.lastError(), std::optional<QString>());
        h.endpoint->ready.resolve(AudioEndpointEvidence{});
        pump();
        h.client->emitLiveEvent(liveEvent(2));
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(*run->value, std::optional<QString>());
        // Recording: a start is refused the same way.
        QCOMPARE(waitForTask(h.controller().startRecording(QStringLiteral("m2"))),
                 std::optional<QString>(QStringLiteral("录制操作正在进行中，请稍候")));
        // The refused start for m2 has not taken over the recorded meeting.
        QCOMPARE(h.container->read(recordingMeetingIdProvider), std::optional<QString>(QStringLiteral("m1")));
    }
};

// Stop, pause and resume.
class TestRecordingStop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The full stop: FINISH, then the post-processing request for the recorded meeting, a watch on
    // its operation, the reset to idle and a refresh of the meeting list.
    void stopFinishesAndStartsPostprocessing()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.set(meetingLlmCorrectionProvider, false);
        meetingpb::MeetingPostprocessResponse started;
        started.mutable_operation()->set_operation_id("op1");
        started.mutable_operation()->set_operation_generation("og1");
        started.mutable_operation()->set_revision(2);
        h.client->postprocessStartAnswers << started;
        h.client->controlAnswers << [] {
            auto response = liveResponse(4);
            // The answer to FINISH already reports the session as completed, which is why two
            // controls are enough.
            response.mutable_session()->set_state(meetingpb::MEETING_LIVE_SESSION_STATE_COMPLETED);
            return response;
        }();
        // Remembers the count before the stop, so that the later increase comes from the refresh
        // and not from an earlier load.
        const int listed = h.client->listRequests.size();
        QVERIFY(waitForTask(h.controller().stopRecording()));
        QCOMPARE(h.client->controlRequests.size(), 2); // START, FINISH; a completed session needs no more
        QCOMPARE(h.client->controlRequests.at(1).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_FINISH);
        QCOMPARE(h.client->postprocessStartRequests.at(0).meeting_id(), std::string("m1"));
        // The watch continues after revision 2, the one returned by the start of post-processing.
        QCOMPARE(h.client->postprocessWatchRequests.at(0).after_revision(), quint64(2));
        QCOMPARE(h.container->read(meetingPostprocessProvider)->operation_id(), std::string("op1"));
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        QCOMPARE(h.container->read(recordingMeetingIdProvider), std::optional<QString>());
        // The refresh may go out after stopRecording() has returned, so it is polled for.
        QVERIFY(pumpUntil([&] { return h.client->listRequests.size() > listed; }));
    }

    // A FINISH that fails must not leave a recording behind. The stop returns false and shows the
    // error, yet state and snapshot are cleared, and no post-processing starts for a session that
    // was not finished.
    void failedFinishStillResets()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // The start uses the same client method for START, so the failure may be set only after
        // it.
        h.client->failures.insert(QStringLiteral("controlLiveSession"), failure());
        QVERIFY(!waitForTask(h.controller().stopRecording()));
        QCOMPARE(h.lastError(), std::optional<QString>(kGeneric));
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
        QVERIFY(h.client->postprocessStartRequests.isEmpty());
        QVERIFY(pumpUntil([&] { return h.client->calls.contains(QStringLiteral("listMeetings")); }));
        const int reads = h.client->utteranceRequests.size();
        h.container->read(utteranceListProvider); // invalidated: reads again once selected
        QVERIFY(h.client->utteranceRequests.size() >= reads);
    }

    void stopDuringStopReturnsFalse()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // Set after the start, which would otherwise need the clock too. It keeps the FINISH
        // unanswered while the second stop is tried.
        h.client->holdTimers = &h.clock;
        h.client->controlAnswers << liveResponse(4);
        auto first = launch(h.controller().stopRecording(false));
        QVERIFY(pumpUntil([&] { return h.client->controlRequests.size() == 2; }));
        // The second stop returns at once with false and does not wait for the first, which still
        // succeeds below.
        QCOMPARE(waitForTask(h.controller().stopRecording()), false);
        h.clock.advance(1s);
        QVERIFY(pumpUntil([&] { return first->done; }));
        QCOMPARE(*first->value, true);
        // Let the held list refresh end too.
        h.clock.advance(1s);
        pump();
    }

    // When nothing is recording, stop succeeds and closes the endpoint once, while pause, resume
    // and toggle do nothing. None of them may reach the client, as there is no session to name.
    void idleStopOnlyClosesTheEndpoint()
    {
        RecordingHarness h;
        QVERIFY(waitForTask(h.controller().stopRecording()));
        QCOMPARE(h.endpoint->closeCalls, 1);
        QVERIFY(h.client->calls.isEmpty());
        waitForTask(h.controller().pauseRecording());
        waitForTask(h.controller().resumeRecording());
        waitForTask(h.controller().toggleInterpretation());
        QVERIFY(h.client->calls.isEmpty());
    }

    // Time spent paused does not count: 65 s of recording, 30 s paused and 10 s more give 75 s,
    // not 105 s.
    void pauseAndResumeKeepTheElapsedTime()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.clock.advance(65s);
        QCOMPARE(h.container->read(recordingElapsedProvider), std::chrono::milliseconds(65s));
        // One answer for the pause and one for the resume. The resume request then has to carry
        // the 4 from the first of them.
        h.client->controlAnswers << liveResponse(4) << liveResponse(5);
        waitForTask(h.controller().pauseRecording());
        QCOMPARE(toString(h.state()), toString(RecordingState::paused));
        h.clock.advance(30s);
        QCOMPARE(h.container->read(recordingElapsedProvider), std::chrono::milliseconds(65s));
        waitForTask(h.controller().resumeRecording());
        QCOMPARE(toString(h.state()), toString(RecordingState::recording));
        h.clock.advance(10s);
        QCOMPARE(h.container->read(recordingElapsedProvider), std::chrono::milliseconds(75s));
        QCOMPARE(h.client->controlRequests.at(1).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_PAUSE);
        QCOMPARE(h.client->controlRequests.at(2).type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_RESUME);
        QCOMPARE(h.client->controlRequests.at(2).expected_revision(), quint64(4));
    }

    // Unlike a failed interpretation switch, a failed pause ends the recording and clears the
    // session.
    void failedPauseEndsIdle()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.client->failures.insert(QStringLiteral("controlLiveSession"), failure());
        waitForTask(h.controller().pauseRecording());
        QCOMPARE(toString(h.state()), toString(RecordingState::idle));
        QCOMPARE(h.lastError(), std::optional<QString>(kGeneric));
        QVERIFY(!h.container->read(meetingLiveSnapshotProvider));
    }

    // The clock outlives the controller, so a tick left running would still write to the providers
    // after disposal. The elapsed time must stay at 3 s although 5 s more pass.
    void tickAfterDisposeChangesNothing()
    {
        RecordingHarness h;
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.clock.advance(3s);
        h.controller().dispose();
        h.clock.advance(5s);
        QCOMPARE(h.container->read(recordingElapsedProvider), std::chrono::milliseconds(3s));
        QCOMPARE(toString(h.state()), toString(RecordingState::recording)); // nothing is written after disposal
        // Disposing of the endpoint may finish later than dispose() itself, so the count is
        // polled.
        QVERIFY(pumpUntil([&] { return h.endpoint->disposeCalls == 1; }));
    }
};

// Devices, disposal and post-processing.
class TestRecordingDevices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An input without any output is not enough for a meeting. Both lists end up empty, so not
    // even the microphone that was found is offered.
    void microphoneWithoutSpeaker()
    {
        RecordingHarness h;
        LogCapture log;
        // An entry from an earlier refresh, to show that the failure clears old devices and does
        // not just skip the update.
        h.set(audioInputDevicesProvider, QList<AudioDeviceEntry>{{QStringLiteral("old"), QStringLiteral("Old")}});
        h.endpoint->devices = {endpointDevice(QStringLiteral("mic"), AudioEndpointDeviceKind::input)};
        waitForTask(h.controller().refreshInputDevices());
        QVERIFY(h.container->read(audioInputDevicesProvider).isEmpty());
        QVERIFY(h.container->read(audioOutputDevicesProvider).isEmpty());
        QCOMPARE(h.lastError(), std::optional<QString>(QStringLiteral("没有可用的会议输入或输出设备")));
        QVERIFY(log.contains(QStringLiteral("枚举 WebRTC 输入设备失败")));
    }

    // Only the selection that vanished is reset. The microphone usb-mic is missing and becomes an
    // empty optional, meaning the system default, while the speakers are still listed and stay
    // selected.
    void removedSelectionFallsBack()
    {
        RecordingHarness h;
        h.set(selectedInputDeviceIdProvider, std::optional<QString>(QStringLiteral("usb-mic")));
        h.set(selectedOutputDeviceIdProvider, std::optional<QString>(QStringLiteral("speakers")));
        // The id "default" exists once as input and once as output, so entries have to be sorted
        // by kind and not by id.
        h.endpoint->devices = {endpointDevice(QStringLiteral("default"), AudioEndpointDeviceKind::input),
                               endpointDevice(QStringLiteral("default"), AudioEndpointDeviceKind::output),
                               endpointDevice(QStringLiteral("speakers"), AudioEndpointDeviceKind::output)};
        waitForTask(h.controller().refreshInputDevices());
        QCOMPARE(h.container->read(audioInputDevicesProvider),
                 (QList<AudioDeviceEntry>{{QStringLiteral("default"), QStringLiteral("default label")}}));
        QCOMPARE(h.container->read(audioOutputDevicesProvider).size(), 2);
        QCOMPARE(h.container->read(selectedInputDeviceIdProvider), std::optional<QString>());
        QCOMPARE(h.container->read(selectedOutputDeviceIdProvider), std::optional<QString>(QStringLiteral("speakers")));
        QCOMPARE(h.lastError(), std::optional<QString>(QStringLiteral("所选麦克风已移除，已恢复为系统默认设备")));
    }

    // The other tests replace the endpoint itself. Here just the platform below it is replaced, so
    // the listing passes through the endpoint that the provider creates.
    void realEndpointOverFakePlatform()
    {
        // The endpoint the provider makes, over the fake platform's devices.
        FakeWebRtcPlatform platform;
        platform.devices = {WebRtcMediaDeviceInfo{QStringLiteral("default"), QStringLiteral("audioinput"), {}},
                            WebRtcMediaDeviceInfo{QStringLiteral("default"), QStringLiteral("audiooutput"), {}}};
        MeetingHarness h;
        // Declared last so that it is destroyed first: the container holds pointers to the
        // platform and to the service in h. The cast gives the override the base pointer type, not
        // that of the fake.
        ProviderContainer container({meetingGrpcServiceProvider.overrideWithValue(&h.service),
                                     webRtcPlatformProvider.overrideWithValue(static_cast<WebRtcPlatform *>(&platform)),
                                     effectiveI18nProvider.overrideWithValue(std::nullopt)});
        auto controller = container.read(recordingControllerProvider);
        waitForTask(controller->refreshInputDevices());
        QCOMPARE(container.read(audioInputDevicesProvider).size(), 1);
        QCOMPARE(container.read(audioOutputDevicesProvider).size(), 1);
        QCOMPARE(container.read(recordingLastErrorProvider), std::optional<QString>());
        // Shows that the devices came from the platform given above.
        QVERIFY(platform.enumerateCalls >= 1);
    }

    // The container goes away while the start is inside the open call. When open returns, the
    // start has to notice this, end with a failure text and send nothing more.
    void disposalWhileOpenWritesNothing()
    {
        auto h = std::make_unique<RecordingHarness>();
        // With the gate in place, open stays pending until the test resolves it.
        h->endpoint->openGate.emplace();
        h->scriptStart();
        auto run = launch(h->controller().startRecording(QStringLiteral("m1")));
        QVERIFY(pumpUntil([&] { return !h->endpoint->openRequests.isEmpty(); }));
        auto endpoint = h->endpoint;
        auto client = h->client;
        // Only the container is destroyed; the harness and its endpoint stay, so the open call can
        // still be released afterwards.
        h->container.reset(); // disposes the controller with the container
        endpoint->openGate->resolve();
        QVERIFY(pumpUntil([&] { return run->done; }));
        QCOMPARE(*run->value, std::optional<QString>(QStringLiteral("启动录制失败：") + kGeneric));
        // The answer would be the next step after open, so its absence shows that the start
        // stopped there.
        QVERIFY(client->answerRequests.isEmpty());
        QVERIFY(pumpUntil([&] { return endpoint->disposeCalls == 1; }));
    }

    // Like the test above, but with a recording running and both a pause and a stop waiting for
    // their responses. The responses arrive after disposal, and both tasks must still end.
    void disposalWhileControlPendingWritesNothing()
    {
        auto h = std::make_unique<RecordingHarness>();
        QCOMPARE(h->startRecording(), std::optional<QString>());
        h->client->holdTimers = &h->clock;
        auto pause = launch(h->controller().pauseRecording());
        auto stop = launch(h->container->read(recordingControllerProvider)->stopRecording());
        // Three requests show that the stop did not wait for the unanswered pause, so two
        // responses are pending when the container goes.
        QVERIFY(pumpUntil([&] { return h->client->controlRequests.size() == 3; })); // START, PAUSE, FINISH
        h->container.reset();
        h->clock.advance(1s);
        QVERIFY(pumpUntil([&] { return pause->done && stop->done; }));
        QVERIFY(pumpUntil([&] { return h->endpoint->disposeCalls == 1; }));
        // Moves the clock once more, so that anything still scheduled runs while the harness
        // exists.
        h->clock.advance(1s);
        pump();
    }

    // Follows the held post-processing operation through load, watch events, a refused control and
    // a failed load, all on one controller, so each part builds on the state left by the one
    // before.
    void postprocessLoad()
    {
        RecordingHarness h;
        LogCapture log;
        meetingpb::MeetingPostprocessResponse loaded;
        loaded.mutable_operation()->set_operation_id("op1");
        loaded.mutable_operation()->set_operation_generation("og1");
        loaded.mutable_operation()->set_revision(7);
        h.client->postprocessGetAnswers << loaded;
        waitForTask(h.controller().loadPostprocess(QStringLiteral("m1")));
        QCOMPARE(h.client->postprocessGetRequests.at(0).meeting_id(), std::string("m1"));
        // The watch picks up after the loaded revision 7 and names the loaded operation.
        QCOMPARE(h.client->postprocessWatchRequests.at(0).after_revision(), quint64(7));
        QCOMPARE(h.client->postprocessWatchRequests.at(0).operation_id(), std::string("op1"));

        // Watch events: 5 of the same generation ignored, any revision of another replaces.
        auto event = loaded;
        event.mutable_operation()->set_revision(5);
        h.client->emitPostprocess(event);
        QCOMPARE(h.container->read(meetingPostprocessProvider)->revision(), quint64(7));
        // Revisions are comparable within one generation only. The same 5 that was just ignored
        // against 7 now replaces it, because it belongs to og2.
        event.mutable_operation()->set_operation_generation("og2");
        h.client->emitPostprocess(event);
        QCOMPARE(h.container->read(meetingPostprocessProvider)->revision(), quint64(5));

        // The control carries the held revision.
        h.client->postprocessControlAnswers << [] {
            meetingpb::MeetingPostprocessResponse refused;
            *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_CONFLICT);
            return refused;
        }();
        waitForTask(h.controller().controlPostprocess(meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_PAUSE));
        QCOMPARE(h.client->postprocessControlRequests.at(0).expected_revision(), quint64(5));
        QCOMPARE(h.client->postprocessControlRequests.at(0).operation_generation(), std::string("og2"));
        // The refusal is shown to the user, but in public wording without the server's text.
        QVERIFY(h.lastError() && !h.lastError()->contains(QStringLiteral("server text")));

        // A failed load clears, only logs, and shows nothing.
        h.set(recordingLastErrorProvider, std::optional<QString>());
        h.client->failures.insert(QStringLiteral("getPostprocess"), failure());
        waitForTask(h.controller().loadPostprocess(QStringLiteral("m1")));
        QVERIFY(!h.container->read(meetingPostprocessProvider));
        QCOMPARE(h.lastError(), std::optional<QString>());
        QVERIFY(log.contains(QStringLiteral("读取会议会后任务失败")));
        // Nothing held: a control sends nothing.
        waitForTask(h.controller().controlPostprocess(meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESUME));
        // Still the one request from before: the failed load cleared the operation, so there was
        // nothing to control.
        QCOMPARE(h.client->postprocessControlRequests.size(), 1);
    }

    void postprocessStartRequest_data()
    {
        QTest::addColumn<bool>("bilingual");
        QTest::addColumn<bool>("correction");
        QTest::newRow("bilingual off, correction off") << false << false;
        QTest::newRow("bilingual on, correction on") << true << true;
    }
    // The settings are changed after the recording has started, so the request must be built from
    // their values at the time of the stop.
    void postprocessStartRequest()
    {
        QFETCH(bool, bilingual);
        QFETCH(bool, correction);
        RecordingHarness h;
        h.set(meetingSourceLanguageProvider, QStringLiteral("zh-CN"));
        QCOMPARE(h.startRecording(), std::optional<QString>());
        h.set(bilingualSubtitlesProvider, bilingual);
        h.set(meetingLlmCorrectionProvider, correction);
        h.set(meetingTargetLanguageProvider, QStringLiteral("fr-FR"));
        h.client->controlAnswers << liveResponse(4);
        QVERIFY(waitForTask(h.controller().stopRecording()));
        const auto &request = h.client->postprocessStartRequests.at(0);
        // Presence is checked apart from the value: a correction that is switched off has to be
        // sent as an explicit false, not left unset.
        QVERIFY(request.has_enable_llm_correction());
        QCOMPARE(request.enable_llm_correction(), correction);
        // The target language is sent for bilingual subtitles only; with them off it stays empty
        // although fr-FR is set.
        QCOMPARE(QString::fromStdString(request.target_language()), bilingual ? QStringLiteral("fr-FR") : QString());
        QCOMPARE(request.preferred_translation_engine(), meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN);
        QCOMPARE(request.target_chunk_duration_ms() + request.chunk_overlap_ms(), 0);
        // Neither error nor operation.
        QCOMPARE(h.lastError(), std::optional<QString>(QStringLiteral("无法启动会议文字精修")));
        QVERIFY(!h.container->read(meetingPostprocessProvider));
    }
};

// The banner that keeps the microphone controllable over a blocked page.
class TestRecordingSafetyBanner final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the banner from idle through a changed error to an emergency stop, using a plain
    // label as the blocked page below it.
    void showsTheErrorAndStopsTheMicrophone()
    {
        RecordingHarness h;
        // Created on the heap without a parent, because the banner adopts it and Qt then deletes
        // it along with the banner.
        auto *blocked = new QLabel(QStringLiteral("blocked"));
        // Declared after h, so the banner is gone before the container it reads from.
        MeetingBlockedRecordingSafety banner(*h.container, blocked);
        banner.resize(640, 400);
        banner.show();
        auto *text = banner.findChild<QLabel *>(MCPDebugKeys::meetingRecordingSafetyText());
        auto *stop = banner.findChild<QPushButton *>(MCPDebugKeys::meetingEmergencyStopButton());
        QVERIFY(text && stop);
        QCOMPARE(text->text(), QStringLiteral("权限状态已变化；你仍可立即关闭本机麦克风。"));
        QCOMPARE(stop->text(), QStringLiteral("关闭麦克风"));
        QCOMPARE(blocked->parentWidget(), &banner);
        // The page must start below the bar that holds the text, so it cannot cover the stop
        // button.
        QVERIFY(blocked->geometry().top() >= text->parentWidget()->geometry().bottom());

        // The banner listens to the last error and replaces its default text without being built
        // again.
        h.set(recordingLastErrorProvider, std::optional<QString>(QStringLiteral("音频连接已中断，录制已安全停止")));
        QCOMPARE(text->text(), QStringLiteral("音频连接已中断，录制已安全停止"));

        // Recording: the button finishes the session without post-processing.
        QCOMPARE(h.startRecording(), std::optional<QString>());
        // The single answer is for the FINISH that the click sends.
        h.client->controlAnswers << liveResponse(4);
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(pumpUntil([&] { return h.state() == RecordingState::idle; }));
        QCOMPARE(h.client->controlRequests.last().type(), meetingpb::MEETING_LIVE_CONTROL_TYPE_FINISH);
        // Gives post-processing time to start by mistake before its absence is checked.
        pump();
        QVERIFY(h.client->postprocessStartRequests.isEmpty());
    }
};

// The classes carry Q_OBJECT and are defined in this .cpp, so the .moc include has to follow them;
// one include serves all five.
APP_TEST(TestRecordingStart)
APP_TEST(TestRecordingTransport)
APP_TEST(TestRecordingStop)
APP_TEST(TestRecordingDevices)
APP_TEST(TestRecordingSafetyBanner)

#include "test_recording.moc"
