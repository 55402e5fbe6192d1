#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/meeting/data/services/meeting_service_clients.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// The one client of the node agent's meeting services: records, summaries,
// live sessions and post-processing. Each operation builds one request and
// hands it to its client; callers read the responses (a response whose error
// record is present is a failure). No retries, caching or mapping here.
//
// Every operation initialises first. In this edition taking the channel
// throws the lite state error, so the tasks complete with it and the three
// streams throw it at the call, before any request exists; a failed
// initialisation is tried again by the next operation.
class MeetingGrpcService final : public BaseGrpcService
{
    Q_DISABLE_COPY_MOVE(MeetingGrpcService)

public:
    static MeetingGrpcService &instance();
    // Not initialised: initialize() takes the channel and makes the clients on it.
    explicit MeetingGrpcService(MeetingClientFactory factory);
    // Bound to these clients at once (tests).
    explicit MeetingGrpcService(MeetingServiceClients clients);
    ~MeetingGrpcService() override;

    void initialize();
    bool isInitialized() const noexcept { return m_initialized; }

    // Records
    QCoro::Task<meetingpb::ListMeetingsResponse> listMeetings(std::optional<QString> pageToken = std::nullopt);
    QCoro::Task<meetingpb::CreateMeetingResponse> createMeeting(QString title, QString description);
    QCoro::Task<meetingpb::DeleteMeetingResponse> deleteMeeting(QString meetingId);
    QCoro::Task<meetingpb::GetUtterancesResponse> getUtterances(QString meetingId,
                                                                std::optional<QString> pageToken = std::nullopt);
    QCoro::Task<meetingpb::UpdateUtteranceResponse> updateUtterance(QString meetingId, QString text,
                                                                    QString utteranceId);
    QCoro::Task<meetingpb::ListSpeakersResponse> listSpeakers(QString meetingId);
    QCoro::Task<meetingpb::UpdateSpeakerResponse> updateSpeaker(QString displayName, QString meetingId,
                                                                QString speakerId);
    QCoro::Task<meetingpb::MergeSpeakersResponse> mergeSpeakers(QString meetingId, QString sourceSpeakerId,
                                                                QString targetSpeakerId);
    QCoro::Task<meetingpb::RegisterSpeakerResponse> registerSpeaker(std::optional<QByteArray> audioSample,
                                                                    QString meetingId, QString speakerName);

    // Summaries
    QCoro::Task<meetingpb::ExportMeetingResponse> exportMeeting(QString exportDir,
                                                                meetingpb::MeetingExportFormat format,
                                                                QString meetingId);
    Stream<meetingpb::GenerateSummaryResponse> generateSummaryStream(const std::optional<QString> &customPrompt,
                                                                     const QString &meetingId,
                                                                     meetingpb::SummaryStyle style);
    QCoro::Task<meetingpb::GetMeetingCapabilitiesResponse> getCapabilities();

    // Live sessions (requests built by the recording)
    QCoro::Task<meetingpb::CreateMeetingLiveSessionResponse> createLiveSession(
        meetingpb::CreateMeetingLiveSessionRequest request);
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> setLiveRemoteDescription(
        meetingpb::SetMeetingLiveRemoteDescriptionRequest request);
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> addLiveRemoteIceCandidate(
        meetingpb::AddMeetingLiveRemoteIceCandidateRequest request);
    QCoro::Task<meetingpb::MeetingLiveSessionResponse> controlLiveSession(
        meetingpb::ControlMeetingLiveSessionRequest request);
    Stream<meetingpb::MeetingLiveSessionEvent> watchLiveSession(
        const meetingpb::WatchMeetingLiveSessionRequest &request);

    // Post-processing
    QCoro::Task<meetingpb::MeetingPostprocessResponse> startPostprocess(
        meetingpb::StartMeetingPostprocessRequest request);
    QCoro::Task<meetingpb::MeetingPostprocessResponse> getPostprocess(meetingpb::GetMeetingPostprocessRequest request);
    QCoro::Task<meetingpb::MeetingPostprocessResponse> controlPostprocess(
        meetingpb::ControlMeetingPostprocessRequest request);
    Stream<meetingpb::MeetingPostprocessResponse> watchPostprocess(
        const meetingpb::WatchMeetingPostprocessRequest &request);

private:
    MeetingGrpcService();
    void ensureInit();

    MeetingClientFactory m_factory;
    MeetingServiceClients m_clients;
    bool m_initialized = false;
};
