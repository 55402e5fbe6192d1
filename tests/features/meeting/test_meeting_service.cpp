/*
 * Checks how MeetingGrpcService turns method calls into protobuf requests and how answers and
 * failures come back to the caller. The tests hand it a FakeMeetingClient that records requests by
 * kind and call names in order, then read those records by index, so the order of calls within a
 * test matters. The last test builds the service on a client factory instead, with no node agent
 * to reach, and expects each call to fail before a client is made.
 */
#include "core/connection/node_agent_connection.h"
#include "features/meeting/data/services/meeting_grpc_service.h"

#include "features/meeting/meeting_test_fakes.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace {

// The StateError text a task ends with, or "" when it succeeds.
template <typename T>
QString stateErrorOf(QCoro::Task<T> task)
{
    // Waiting on the task rethrows what it threw. Only StateError is turned into text; another
    // exception type passes through and fails the test. As success also gives "", callers compare
    // with a specific, non-empty message.
    try {
        waitForTask(std::move(task));
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

} // namespace

// Each test makes its own client and service, so recorded requests start from index 0 in every
// one.
class TestMeetingService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the values the service fills in by itself when the caller gives no argument for them,
    // such as page sizes of 30 for meetings and 50 for utterances. A changed default shows up
    // here.
    void recordRequestsCarryTheFixedValues()
    {
        auto client = std::make_shared<FakeMeetingClient>();
        MeetingGrpcService service(clientsOf(client));
        QVERIFY(service.isInitialized());

        waitForTask(service.listMeetings());
        waitForTask(service.listMeetings(QStringLiteral("p2")));
        QCOMPARE(client->listRequests.size(), 2);
        const auto &first = client->listRequests.at(0);
        QCOMPARE(first.page_size(), 30);
        // The token field has explicit presence, and the service sets it even when no token was
        // passed. Testing the text alone would not tell "set to empty" from "not set".
        QVERIFY(first.has_page_token() && first.page_token().empty());
        QCOMPARE(client->listRequests.at(1).page_token(), std::string("p2"));

        waitForTask(service.createMeeting(QStringLiteral("周会"), QStringLiteral("每周同步")));
        const auto &created = client->createRequests.at(0);
        QCOMPARE(created.title(), std::string("周会"));
        QCOMPARE(created.description(), std::string("每周同步"));
        // The caller passes only a title and a description; the language code and the empty
        // speaker list come from the service.
        QCOMPARE(created.language_code(), std::string("auto"));
        QCOMPARE(created.speaker_registrations_size(), 0);

        waitForTask(service.deleteMeeting(QStringLiteral("m1")));
        // The service leaves this flag false, so deleting a meeting does not ask for its recording
        // to be deleted as well.
        QVERIFY(!client->deleteRequests.at(0).delete_recording());

        waitForTask(service.getUtterances(QStringLiteral("m1")));
        const auto &utterances = client->utteranceRequests.at(0);
        QCOMPARE(utterances.meeting_id(), std::string("m1"));
        QCOMPARE(utterances.page_size(), 50);
        QVERIFY(utterances.has_page_token() && utterances.page_token().empty());
        // As with the page token, the filter is sent as present but empty, not left out.
        QVERIFY(utterances.has_speaker_id_filter() && utterances.speaker_id_filter().empty());
        QCOMPARE(utterances.start_time_ms_filter() + utterances.end_time_ms_filter(), 0);

        // The text comes before the utterance id. Both are strings, so swapping them would still
        // compile, and the two comparisons below catch it.
        waitForTask(service.updateUtterance(QStringLiteral("m1"), QStringLiteral("改过"), QStringLiteral("u3")));
        const auto &edit = client->editRequests.at(0);
        QCOMPARE(edit.utterance_id(), std::string("u3"));
        QCOMPARE(edit.text(), std::string("改过"));

        // A missing sample is sent as empty bytes, yet the sample rate of 16000 is still filled in
        // and the format stays unspecified. The second call shows that given bytes arrive as they
        // are.
        waitForTask(service.registerSpeaker(std::nullopt, QStringLiteral("m1"), QStringLiteral("张三")));
        waitForTask(service.registerSpeaker(QByteArray("RIFF"), QStringLiteral("m1"), QStringLiteral("李四")));
        const auto &withoutSample = client->registerRequests.at(0).registration();
        QCOMPARE(withoutSample.name(), std::string("张三"));
        QVERIFY(withoutSample.audio_sample().empty());
        QCOMPARE(withoutSample.sample_rate_hz(), 16000);
        QCOMPARE(withoutSample.audio_format(), meetingpb::SPEECH_AUDIO_FORMAT_UNSPECIFIED);
        QCOMPARE(client->registerRequests.at(1).registration().audio_sample(), std::string("RIFF"));
    }

    // Covers the choices a caller cannot see in the signatures: an export includes transcript and
    // summary but not the recording, and a summary request asks for both action items and
    // decisions.
    void summaryRequestsCarryTheFixedValues()
    {
        auto client = std::make_shared<FakeMeetingClient>();
        MeetingGrpcService service(clientsOf(client));

        waitForTask(service.exportMeeting(QStringLiteral("/tmp/out"), meetingpb::MEETING_EXPORT_FORMAT_SRT,
                                          QStringLiteral("m1")));
        const auto &exported = client->exportRequests.at(0);
        QCOMPARE(exported.export_dir(), std::string("/tmp/out"));
        QCOMPARE(exported.format(), meetingpb::MEETING_EXPORT_FORMAT_SRT);
        QVERIFY(exported.include_transcript() && exported.include_summary() && !exported.include_recording());

        QList<std::string> deltas;
        meetingpb::GenerateSummaryResponse chunk;
        chunk.set_delta("要点");
        const Stream<meetingpb::GenerateSummaryResponse> summary =
            service.generateSummaryStream(std::nullopt, QStringLiteral("m1"), meetingpb::SUMMARY_STYLE_BRIEF);
        const StreamSubscription listening =
            summary.subscribe([&deltas](const meetingpb::GenerateSummaryResponse &part) { deltas << part.delta(); });
        const auto &request = client->summaryRequests.at(0);
        QCOMPARE(request.style(), meetingpb::SUMMARY_STYLE_BRIEF);
        QVERIFY(request.extract_action_items() && request.extract_decisions());
        // A custom prompt of nullopt becomes a field that is present and empty. The provider id is
        // sent in the same way, although the method takes no such argument.
        QVERIFY(request.has_custom_prompt() && request.custom_prompt().empty());
        QVERIFY(request.has_provider_id() && request.provider_id().empty());
        // The returned stream is dropped without a subscriber, and the request is recorded all the
        // same: the client is called when the method is called, not on subscribing.
        service.generateSummaryStream(QStringLiteral("只列待办"), QStringLiteral("m1"),
                                      meetingpb::SUMMARY_STYLE_ACTION_ORIENTED);
        QCOMPARE(client->summaryRequests.at(1).custom_prompt(), std::string("只列待办"));

        waitForTask(service.getCapabilities());
        QCOMPARE(client->calls.count(QStringLiteral("getCapabilities")), 1);
    }

    // These methods take a finished protobuf request instead of separate arguments, and the
    // service must add or change nothing in it.
    void builtRequestsPassUnchanged()
    {
        auto client = std::make_shared<FakeMeetingClient>();
        MeetingGrpcService service(clientsOf(client));
        meetingpb::WatchMeetingLiveSessionRequest live;
        live.set_session_id("s1");
        live.set_session_generation("g2");
        service.watchLiveSession(live);
        meetingpb::WatchMeetingPostprocessRequest postprocess;
        postprocess.set_operation_id("op");
        postprocess.set_after_revision(7);
        service.watchPostprocess(postprocess);
        // Generated protobuf messages have no equality operator, so the serialised bytes are
        // compared. This also catches a field the service might set in addition to those filled in
        // above.
        QCOMPARE(client->liveWatchRequests.at(0).SerializeAsString(), live.SerializeAsString());
        QCOMPARE(client->postprocessWatchRequests.at(0).SerializeAsString(), postprocess.SerializeAsString());

        waitForTask(service.createLiveSession({}));
        waitForTask(service.controlLiveSession({}));
        waitForTask(service.startPostprocess({}));
        waitForTask(service.controlPostprocess({}));
        // The two watch calls above are the first entries in the record; mid(2) skips them,
        // leaving the four task calls in the order they were made.
        QCOMPARE(client->calls.mid(2),
                 (QStringList{QStringLiteral("createLiveSession"), QStringLiteral("controlLiveSession"),
                              QStringLiteral("startPostprocess"), QStringLiteral("controlPostprocess")}));
    }

    // An error inside a response is not turned into an exception here. The caller gets the whole
    // message, in this case an error together with one meeting, and has to check has_error()
    // itself.
    void answersWithAnErrorReachTheCaller()
    {
        auto client = std::make_shared<FakeMeetingClient>();
        MeetingGrpcService service(clientsOf(client));
        meetingpb::ListMeetingsResponse refused = meetingPage({QStringLiteral("m1")}, QStringLiteral("next"));
        *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_UNSPECIFIED);
        client->listAnswers << refused;
        const meetingpb::ListMeetingsResponse answer = waitForTask(service.listMeetings());
        QVERIFY(answer.has_error());
        QCOMPARE(answer.meetings_size(), 1);
    }

    void liteServiceFailsBeforeAnyRequest()
    {
        auto client = std::make_shared<FakeMeetingClient>();
        // Counts how often the service asks for clients. The factory could hand out a working
        // fake, so a count of 0 shows that the failure came earlier, while obtaining the
        // connection.
        int madeClients = 0;
        MeetingGrpcService lite([&madeClients, client](const std::shared_ptr<grpc::Channel> &) {
            ++madeClients;
            return clientsOf(client);
        });
        // The failed attempts are repeated with different methods to show that none of them leaves
        // the service marked as initialized.
        QCOMPARE(stateErrorOf(lite.listMeetings()), kNodeAgentUnavailableText);
        QVERIFY(!lite.isInitialized());
        QCOMPARE(stateErrorOf(lite.getUtterances(QStringLiteral("m1"))), kNodeAgentUnavailableText);
        QVERIFY(!lite.isInitialized());
        QCOMPARE(stateErrorOf(lite.getCapabilities()), kNodeAgentUnavailableText);

        // These methods return a stream and not a task, so the StateError is thrown by the call
        // itself and there is nothing to wait for.
        QVERIFY_THROWS_EXCEPTION(StateError, lite.watchLiveSession({}));
        QVERIFY_THROWS_EXCEPTION(StateError, lite.watchPostprocess({}));
        QVERIFY_THROWS_EXCEPTION(
            StateError, lite.generateSummaryStream(std::nullopt, QStringLiteral("m1"), meetingpb::SUMMARY_STYLE_BRIEF));
        QCOMPARE(madeClients, 0);
        QVERIFY(client->calls.isEmpty());

        // Asking twice through instance() shows that a first failure does not change the outcome
        // of the second call.
        QCOMPARE(stateErrorOf(MeetingGrpcService::instance().deleteMeeting(QStringLiteral("m1"))),
                 kNodeAgentUnavailableText);
        QCOMPARE(stateErrorOf(MeetingGrpcService::instance().deleteMeeting(QStringLiteral("m1"))),
                 kNodeAgentUnavailableText);
        QVERIFY(!MeetingGrpcService::instance().isInitialized());
    }
};

APP_TEST(TestMeetingService)
#include "test_meeting_service.moc"
