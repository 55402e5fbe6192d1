/*
 * Plays the server behind the meeting feature, so a test decides what each call returns and when,
 * without a network. Single-response calls go through one template, answer, which logs the
 * request, takes the next scripted response, waits if told to, and then returns or throws. The
 * stream calls hand out streams whose events the test sends by hand. The builders after the fake
 * make protobuf records for the answer queues, and MeetingHarness wires the fake and a FakeClock
 * into a ProviderContainer. Queue an answer before the call that needs it, because the queue is
 * read the moment the call is made.
 */
#pragma once

#include "core/async/clock.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "support/fake_clock.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <chrono>
#include <exception>
#include <memory>

namespace commonpb = tessaramundelion::client::common;

// The four meeting clients in one: every request is recorded, answers come
// from per-call queues (a default response when empty), a call named in
// failures throws that error, and with holdTimers set each answer waits for
// holdFor on those timers first.
class FakeMeetingClient final : public MeetingRecordClient,
                                public MeetingSummaryClient,
                                public MeetingLiveClient,
                                public MeetingPostprocessClient
{
public:
    // Method names in the order of the calls, across all four interfaces and including the stream
    // calls. A call that later throws is listed too, because the name is logged first.
    QStringList calls;
    // Keyed by method name, such as "listMeetings". An entry is not used up: every later call of
    // that name through answer throws until the test removes it. The stream calls do not look
    // here.
    QHash<QString, std::exception_ptr> failures;
    // Not owned, so the timers must outlive any call still held on them. Null means no wait at
    // all.
    TimerFactory *holdTimers = nullptr;
    std::chrono::milliseconds holdFor{100};

    // Logs only grow, while answer queues shrink from the front. With two responses in listAnswers
    // and three calls, the third call gets a default response with no meetings in it.
    QList<meetingpb::ListMeetingsRequest> listRequests;
    QList<meetingpb::ListMeetingsResponse> listAnswers;
    QList<meetingpb::CreateMeetingRequest> createRequests;
    QList<meetingpb::CreateMeetingResponse> createAnswers;
    QList<meetingpb::DeleteMeetingRequest> deleteRequests;
    QList<meetingpb::DeleteMeetingResponse> deleteAnswers;
    QList<meetingpb::GetUtterancesRequest> utteranceRequests;
    QList<meetingpb::GetUtterancesResponse> utteranceAnswers;
    // Requests and answers of updateUtterance.
    QList<meetingpb::UpdateUtteranceRequest> editRequests;
    QList<meetingpb::UpdateUtteranceResponse> editAnswers;
    // The answers for these are in registerAnswers, further down.
    QList<meetingpb::RegisterSpeakerRequest> registerRequests;
    QList<meetingpb::ExportMeetingRequest> exportRequests;
    QList<meetingpb::ExportMeetingResponse> exportAnswers;
    QList<meetingpb::GenerateSummaryRequest> summaryRequests;
    QList<meetingpb::WatchMeetingLiveSessionRequest> liveWatchRequests;
    QList<meetingpb::WatchMeetingPostprocessRequest> postprocessWatchRequests;

    QCoro::Task<meetingpb::ListMeetingsResponse> listMeetings(meetingpb::ListMeetingsRequest request) override
    {
        return answer(QStringLiteral("listMeetings"), listRequests, std::move(request), listAnswers);
    }
    QCoro::Task<meetingpb::CreateMeetingResponse> createMeeting(meetingpb::CreateMeetingRequest request) override
    {
        return answer(QStringLiteral("createMeeting"), createRequests, std::move(request), createAnswers);
    }
    QCoro::Task<meetingpb::DeleteMeetingResponse> deleteMeeting(meetingpb::DeleteMeetingRequest request) override
    {
        return answer(QStringLiteral("deleteMeeting"), deleteRequests, std::move(request), deleteAnswers);
    }
    QCoro::Task<meetingpb::GetUtterancesResponse> getUtterances(meetingpb::GetUtterancesRequest request) override
    {
        return answer(QStringLiteral("getUtterances"), utteranceRequests, std::move(request), utteranceAnswers);
    }
    QCoro::Task<meetingpb::UpdateUtteranceResponse> updateUtterance(meetingpb::UpdateUtteranceRequest request) override
    {
        return answer(QStringLiteral("updateUtterance"), editRequests, std::move(request), editAnswers);
    }
    QList<meetingpb::ListSpeakersRequest> speakerListRequests;
    QList<meetingpb::ListSpeakersResponse> speakerListAnswers;
    QList<meetingpb::UpdateSpeakerRequest> speakerUpdateRequests;
    QList<meetingpb::UpdateSpeakerResponse> speakerUpdateAnswers;
    QList<meetingpb::MergeSpeakersRequest> speakerMergeRequests;
    QList<meetingpb::MergeSpeakersResponse> speakerMergeAnswers;
    QList<meetingpb::RegisterSpeakerResponse> registerAnswers;

    QCoro::Task<meetingpb::ListSpeakersResponse> listSpeakers(meetingpb::ListSpeakersRequest request) override
    {
        return answer(QStringLiteral("listSpeakers"), speakerListRequests, std::move(request), speakerListAnswers);
    }
    QCoro::Task<meetingpb::UpdateSpeakerResponse> updateSpeaker(meetingpb::UpdateSpeakerRequest request) override
    {
        return answer(QStringLiteral("updateSpeaker"), speakerUpdateRequests, std::move(request), speakerUpdateAnswers);
    }
    QCoro::Task<meetingpb::MergeSpeakersResponse> mergeSpeakers(meetingpb::MergeSpeakersRequest request) override
    {
        return answer(QStringLiteral("mergeSpeakers"), speakerMergeRequests, std::move(request), speakerMergeAnswers);
    }
    QCoro::Task<meetingpb::RegisterSpeakerResponse> registerSpeaker(meetingpb::RegisterSpeakerRequest request) override
    {
        return answer(QStringLiteral("registerSpeaker"), registerRequests, std::move(request), registerAnswers);
    }

    QCoro::Task<meetingpb::ExportMeetingResponse> exportMeeting(meetingpb::ExportMeetingRequest request) override
    {
        return answer(QStringLiteral("exportMeeting"), exportRequests, std::move(request), exportAnswers);
    }
    Stream<meetingpb::GenerateSummaryResponse> generateSummary(meetingpb::GenerateSummaryRequest request) override
    {
        // Does not go through answer, so neither failures nor holdTimers has any effect here. To
        // make a generation fail or wait, the test acts on summaries() instead.
        calls << QStringLiteral("generateSummary");
        summaryRequests.append(request);
        return m_summaries.stream();
    }
    // The producer of the summary stream the next generation listens to.
    StreamController<meetingpb::GenerateSummaryResponse> &summaries() { return m_summaries; }
    QList<meetingpb::GetMeetingCapabilitiesRequest> capabilityRequests;
    QList<meetingpb::GetMeetingCapabilitiesResponse> capabilityAnswers;
    QCoro::Task<meetingpb::GetMeetingCapabilitiesResponse> getCapabilities(
        meetingpb::GetMeetingCapabilitiesRequest request) override
    {
        return answer(QStringLiteral("getCapabilities"), capabilityRequests, std::move(request), capabilityAnswers);
    }

    QList<meetingpb::CreateMeetingLiveSessionRequest> liveCreateRequests;
    QList<meetingpb::CreateMeetingLiveSessionResponse> liveCreateAnswers;
    // Requests and answers of setLiveRemoteDescription. The names refer to that call, not to the
    // answer helper that serves every queue.
    QList<meetingpb::SetMeetingLiveRemoteDescriptionRequest> answerRequests;
    QList<meetingpb::MeetingLiveSessionResponse> answerAnswers;
    QList<meetingpb::AddMeetingLiveRemoteIceCandidateRequest> candidateRequests;
    QList<meetingpb::MeetingLiveSessionResponse> candidateAnswers;
    QList<meetingpb::ControlMeetingLiveSessionRequest> controlRequests;
    QList<meetingpb::MeetingLiveSessionResponse> controlAnswers;
    QList<meetingpb::StartMeetingPostprocessRequest> postprocessStartRequests;
    // Start, get and control return the same response type but have a queue each, so a response
    // scripted for one is never taken by another.
    QList<meetingpb::MeetingPostprocessResponse> postprocessStartAnswers;
    QList<meetingpb::GetMeetingPostprocessRequest> postprocessGetRequests;
    QList<meetingpb::MeetingPostprocessResponse> postprocessGetAnswers;
    QList<meetingpb::ControlMeetingPostprocessRequest> postprocessControlRequests;
    QList<meetingpb::MeetingPostprocessResponse> postprocessControlAnswers;

    QCoro::Task<meetingpb::CreateMeetingLiveSessionResponse> createLiveSession(
        meetingpb::CreateMeetingLiveSessionRequest request) override
    {
        return answer(QStringLiteral("createLiveSession"), liveCreateRequests, std::move(request), liveCreateAnswers);
    }
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> setLiveRemoteDescription(
        meetingpb::SetMeetingLiveRemoteDescriptionRequest request) override
    {
        return answer(QStringLiteral("setLiveRemoteDescription"), answerRequests, std::move(request), answerAnswers);
    }
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> addLiveRemoteIceCandidate(
        meetingpb::AddMeetingLiveRemoteIceCandidateRequest request) override
    {
        return answer(QStringLiteral("addLiveRemoteIceCandidate"), candidateRequests, std::move(request),
                      candidateAnswers);
    }
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> controlLiveSession(
        meetingpb::ControlMeetingLiveSessionRequest request) override
    {
        return answer(QStringLiteral("controlLiveSession"), controlRequests, std::move(request), controlAnswers);
    }
    Stream<meetingpb::MeetingLiveSessionEvent> watchLiveSession(
        meetingpb::WatchMeetingLiveSessionRequest request) override
    {
        calls << QStringLiteral("watchLiveSession");
        // The log entry and the new controller are made in one go, without a suspension between
        // them. A test that pumps the loop until this list is filled can therefore emit at once.
        liveWatchRequests.append(request);
        // A fresh stream per watch, so a dropped watch does not end the next one.
        m_liveEvents = std::make_unique<StreamController<meetingpb::MeetingLiveSessionEvent>>(StreamKind::single);
        // The controller stays with the fake and the caller gets only its stream, so emitLiveEvent
        // can still reach the watch later.
        return m_liveEvents->stream();
    }
    // Sends an event on the latest live watch.
    void emitLiveEvent(const meetingpb::MeetingLiveSessionEvent &event)
    {
        // Before the first watch there is no controller, and the event is dropped rather than kept
        // for later. Wait for an entry in liveWatchRequests before emitting.
        if (m_liveEvents)
            m_liveEvents->add(event);
    }

    QCoro::Task<meetingpb::MeetingPostprocessResponse> startPostprocess(
        meetingpb::StartMeetingPostprocessRequest request) override
    {
        return answer(QStringLiteral("startPostprocess"), postprocessStartRequests, std::move(request),
                      postprocessStartAnswers);
    }
    QCoro::Task<meetingpb::MeetingPostprocessResponse> getPostprocess(
        meetingpb::GetMeetingPostprocessRequest request) override
    {
        return answer(QStringLiteral("getPostprocess"), postprocessGetRequests, std::move(request),
                      postprocessGetAnswers);
    }
    QCoro::Task<meetingpb::MeetingPostprocessResponse> controlPostprocess(
        meetingpb::ControlMeetingPostprocessRequest request) override
    {
        return answer(QStringLiteral("controlPostprocess"), postprocessControlRequests, std::move(request),
                      postprocessControlAnswers);
    }
    Stream<meetingpb::MeetingPostprocessResponse> watchPostprocess(
        meetingpb::WatchMeetingPostprocessRequest request) override
    {
        calls << QStringLiteral("watchPostprocess");
        postprocessWatchRequests.append(request);
        // Assigning destroys the controller of the previous watch, so emitPostprocess reaches only
        // the newest one.
        m_postprocessEvents =
            std::make_unique<StreamController<meetingpb::MeetingPostprocessResponse>>(StreamKind::single);
        return m_postprocessEvents->stream();
    }
    // Follows the same rule as emitLiveEvent: with no watch yet, the response is silently dropped.
    void emitPostprocess(const meetingpb::MeetingPostprocessResponse &response)
    {
        if (m_postprocessEvents)
            m_postprocessEvents->add(response);
    }

private:
    // The name and request are taken by value because the coroutine must own them across the wait.
    // The log and queue are references into the fake, so the fake has to live until a held call
    // has finished.
    template <typename Response, typename Request>
    QCoro::Task<Response> answer(QString name, QList<Request> &log, Request request, QList<Response> &answers)
    {
        // A QCoro task starts running when it is called, not when it is awaited. Logging and
        // taking the response before the first suspension means that overlapping held calls get
        // their responses in call order.
        calls << name;
        log.append(request);
        // Taken even when the call goes on to throw, so a failing call uses up a scripted answer.
        // With A and B queued and the first call failing, the next successful call returns B.
        Response response = answers.isEmpty() ? Response() : answers.takeFirst();
        auto wait = hold();
        co_await wait;
        // Looked up after the wait, so a test can add or remove a failure while the call is held.
        // A name without an entry gives a null exception_ptr, which tests as false.
        if (const std::exception_ptr failure = failures.value(name))
            std::rethrow_exception(failure);
        co_return response;
    }

    template <typename Response>
    QCoro::Task<Response> unscripted(QString name)
    {
        calls << name;
        auto wait = hold();
        co_await wait;
        if (const std::exception_ptr failure = failures.value(name))
            std::rethrow_exception(failure);
        co_return Response();
    }

    // Without timers this finishes without suspending, so answer runs to its end inside the call
    // and the caller receives a completed task. With timers the call stays pending until they
    // fire.
    QCoro::Task<> hold()
    {
        if (holdTimers)
            co_await delay(*holdTimers, holdFor);
    }

    // One controller for the life of the fake, shared by every generateSummary call, unlike the
    // two below that are replaced on each watch.
    StreamController<meetingpb::GenerateSummaryResponse> m_summaries{StreamKind::single};
    // Null until the first watch of its kind.
    std::unique_ptr<StreamController<meetingpb::MeetingLiveSessionEvent>> m_liveEvents;
    std::unique_ptr<StreamController<meetingpb::MeetingPostprocessResponse>> m_postprocessEvents;
};

// All four slots share ownership of the same object, so calls made through different clients land
// in one calls list and their relative order can be checked.
inline MeetingServiceClients clientsOf(const std::shared_ptr<FakeMeetingClient> &client)
{
    return {client, client, client, client};
}

// The message is a recognisable marker: a test can look for it in what the user sees, while only
// the code varies between records.
inline commonpb::Error errorRecord(commonpb::ErrorCode code)
{
    commonpb::Error error;
    error.set_code(code);
    error.set_message("server text that never reaches the user");
    return error;
}

// The status is fixed to completed; a test that needs another one changes the returned record.
// Text goes through toStdString, which gives the UTF-8 that protobuf strings expect.
inline meetingpb::Meeting meetingRecord(const QString &id, const QString &title = QStringLiteral("周会"))
{
    meetingpb::Meeting meeting;
    meeting.set_id(id.toStdString());
    meeting.set_title(title.toStdString());
    meeting.set_status(meetingpb::MEETING_STATUS_COMPLETED);
    return meeting;
}

// For example, ids "a" and "b" with token "t2" give two completed meetings in that order, both
// with the default title, and "t2" as the token of the next page.
inline meetingpb::ListMeetingsResponse meetingPage(const QStringList &ids, const QString &nextToken = {})
{
    meetingpb::ListMeetingsResponse page;
    for (const QString &id : ids)
        *page.add_meetings() = meetingRecord(id);
    page.set_next_page_token(nextToken.toStdString());
    return page;
}

// The sequence is stored as given and is not derived from the id, so a test can build records out
// of order or with gaps.
inline meetingpb::Utterance utteranceRecord(const QString &id, int sequence,
                                            const QString &text = QStringLiteral("发言"))
{
    meetingpb::Utterance utterance;
    utterance.set_id(id.toStdString());
    utterance.set_sequence(sequence);
    utterance.set_text(text.toStdString());
    return utterance;
}

// The ids of a list, in order.
template <typename Item>
QStringList idsOf(const QList<Item> &items)
{
    // Reads id as a data member, so this fits the app's own model types and not the protobuf
    // messages, where id is a function.
    QStringList ids;
    for (const Item &item : items)
        ids << item.id;
    return ids;
}

// A container whose meeting service answers from the fake, on fake time,
// with the built-in texts (no translation tables).
struct MeetingHarness
{
    // The order of the members matters. The container holds plain pointers to the service and the
    // clock, so it is declared last in order to be built after them and destroyed before them.
    std::shared_ptr<FakeMeetingClient> client = std::make_shared<FakeMeetingClient>();
    MeetingGrpcService service{clientsOf(client)};
    // Used both as the timers and as the source of the current time, so a moved clock and the
    // timers it fires agree.
    FakeClock clock;
    ProviderContainer container{{meetingGrpcServiceProvider.overrideWithValue(&service),
                                 meetingTimersProvider.overrideWithValue(&clock),
                                 meetingClockProvider.overrideWithValue(static_cast<const Clock *>(&clock)),
                                 effectiveI18nProvider.overrideWithValue(std::nullopt)}};
};
