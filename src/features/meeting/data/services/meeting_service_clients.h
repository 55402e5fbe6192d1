/*
 * Puts abstract interfaces between MeetingGrpcService and the transport, so the service depends on
 * calls and messages and not on how they travel. A MeetingClientFactory turns a channel into a
 * MeetingServiceClients bundle, or a ready bundle goes straight to the service's constructor. The
 * service then passes each request to the matching client in the bundle. Calls with a single
 * answer return a QCoro::Task, while summary generation and the two watch calls return a Stream
 * that can deliver many messages.
 */
#pragma once

#include "core/async/stream.h"

#include "tessaramundelion/facade/meeting/meeting.pb.h"
#include "tessaramundelion/facade/meeting/meeting_live.pb.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace grpc {
// Declared only, because the factory signature needs no more than a shared pointer to it; users of
// this header are spared the gRPC headers.
class Channel;
}

namespace meetingpb = tessaramundelion::facade::meeting;

// The node agent's four meeting services as MeetingGrpcService calls them:
// one coroutine or stream per call, each taking its request message. In this
// edition no implementation is bound to a channel (taking one throws); tests
// put recording fakes behind them.

class MeetingRecordClient
{
public:
    // Virtual because the bundle holds implementations through base pointers.
    virtual ~MeetingRecordClient();
    // Requests are taken by value throughout these interfaces: a coroutine keeps its by-value
    // parameters in its own frame, so a suspended call does not depend on the caller's message
    // still existing. A reference parameter would dangle once the caller's object is gone.
    virtual QCoro::Task<meetingpb::ListMeetingsResponse> listMeetings(meetingpb::ListMeetingsRequest request) = 0;
    virtual QCoro::Task<meetingpb::CreateMeetingResponse> createMeeting(meetingpb::CreateMeetingRequest request) = 0;
    virtual QCoro::Task<meetingpb::DeleteMeetingResponse> deleteMeeting(meetingpb::DeleteMeetingRequest request) = 0;
    virtual QCoro::Task<meetingpb::GetUtterancesResponse> getUtterances(meetingpb::GetUtterancesRequest request) = 0;
    virtual QCoro::Task<meetingpb::UpdateUtteranceResponse> updateUtterance(
        meetingpb::UpdateUtteranceRequest request) = 0;
    virtual QCoro::Task<meetingpb::ListSpeakersResponse> listSpeakers(meetingpb::ListSpeakersRequest request) = 0;
    virtual QCoro::Task<meetingpb::UpdateSpeakerResponse> updateSpeaker(meetingpb::UpdateSpeakerRequest request) = 0;
    virtual QCoro::Task<meetingpb::MergeSpeakersResponse> mergeSpeakers(meetingpb::MergeSpeakersRequest request) = 0;
    virtual QCoro::Task<meetingpb::RegisterSpeakerResponse> registerSpeaker(
        meetingpb::RegisterSpeakerRequest request) = 0;
};

class MeetingSummaryClient
{
public:
    virtual ~MeetingSummaryClient();
    virtual QCoro::Task<meetingpb::ExportMeetingResponse> exportMeeting(meetingpb::ExportMeetingRequest request) = 0;
    // Streamed, unlike the other two calls of this interface, so a consumer must read on until the
    // stream ends and not stop at the first response.
    virtual Stream<meetingpb::GenerateSummaryResponse> generateSummary(meetingpb::GenerateSummaryRequest request) = 0;
    virtual QCoro::Task<meetingpb::GetMeetingCapabilitiesResponse> getCapabilities(
        meetingpb::GetMeetingCapabilitiesRequest request) = 0;
};

class MeetingLiveClient
{
public:
    virtual ~MeetingLiveClient();
    virtual QCoro::Task<meetingpb::CreateMeetingLiveSessionResponse> createLiveSession(
        meetingpb::CreateMeetingLiveSessionRequest request) = 0;
    virtual QCoro::Task<meetingpb::MeetingLiveSessionResponse> setLiveRemoteDescription(
        meetingpb::SetMeetingLiveRemoteDescriptionRequest request) = 0;
    virtual QCoro::Task<meetingpb::MeetingLiveSessionResponse> addLiveRemoteIceCandidate(
        meetingpb::AddMeetingLiveRemoteIceCandidateRequest request) = 0;
    // Answers with the same response type as the description and candidate calls, so one reader
    // can handle all three; only creating a session has its own type.
    virtual QCoro::Task<meetingpb::MeetingLiveSessionResponse> controlLiveSession(
        meetingpb::ControlMeetingLiveSessionRequest request) = 0;
    virtual Stream<meetingpb::MeetingLiveSessionEvent> watchLiveSession(
        meetingpb::WatchMeetingLiveSessionRequest request) = 0;
};

class MeetingPostprocessClient
{
public:
    virtual ~MeetingPostprocessClient();
    virtual QCoro::Task<meetingpb::MeetingPostprocessResponse> startPostprocess(
        meetingpb::StartMeetingPostprocessRequest request) = 0;
    virtual QCoro::Task<meetingpb::MeetingPostprocessResponse> getPostprocess(
        meetingpb::GetMeetingPostprocessRequest request) = 0;
    virtual QCoro::Task<meetingpb::MeetingPostprocessResponse> controlPostprocess(
        meetingpb::ControlMeetingPostprocessRequest request) = 0;
    // Each event carries the operation's newest snapshot.
    virtual Stream<meetingpb::MeetingPostprocessResponse> watchPostprocess(
        meetingpb::WatchMeetingPostprocessRequest request) = 0;
};

// Shared ownership lets several holders keep the same client alive, such as a test that inspects
// its fake after handing it over. A default-constructed bundle has four null pointers, so it must
// be filled before a call goes through it.
struct MeetingServiceClients
{
    std::shared_ptr<MeetingRecordClient> record;
    std::shared_ptr<MeetingSummaryClient> summary;
    std::shared_ptr<MeetingLiveClient> live;
    std::shared_ptr<MeetingPostprocessClient> postprocess;
};

// Makes the four clients on a channel.
using MeetingClientFactory = std::function<MeetingServiceClients(const std::shared_ptr<grpc::Channel> &channel)>;
