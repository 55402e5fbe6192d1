/*
 * Gives the rest of the program one entry point for meeting calls, spread over four clients:
 * record, summary, live and postprocess. Each call first makes sure the clients are bound, then
 * builds a request or passes on the caller's, and hands it to one client. Single replies come back
 * as tasks, while continuous results come back as streams. Clients are either injected through a
 * constructor or made by a factory from the node agent channel on first use.
 */
#include "features/meeting/data/services/meeting_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/meeting/meeting_rules.h"

namespace {

// No client of this edition speaks to a channel; the connector throws before
// one is ever handed over.
MeetingServiceClients liteClients(const std::shared_ptr<grpc::Channel> &)
{
    throw StateError(kNodeAgentUnavailableText);
}

// Checks the four clients together, so a partly filled set is refused up front instead of failing
// later on a null pointer in whichever call needs the missing one.
void requireClients(const MeetingServiceClients &clients)
{
    if (!clients.record || !clients.summary || !clients.live || !clients.postprocess)
        throw StateError(QStringLiteral("MeetingGrpcService clients are not bound"));
}

} // namespace

// The shared instance is built on the first call, and C++ makes that construction thread-safe.
// Building it opens no channel; that waits for the first request.
MeetingGrpcService &MeetingGrpcService::instance()
{
    static MeetingGrpcService service;
    return service;
}

MeetingGrpcService::MeetingGrpcService()
    : MeetingGrpcService(MeetingClientFactory(liteClients))
{
}

// Just stores the factory. m_initialized stays false, so the factory runs in initialize().
MeetingGrpcService::MeetingGrpcService(MeetingClientFactory factory)
    : BaseGrpcService(QStringLiteral("MeetingGrpcService"))
    , m_factory(std::move(factory))
{
}

// For ready-made clients: no factory is set, and none is needed because initialize() returns at
// once when the flag is true.
MeetingGrpcService::MeetingGrpcService(MeetingServiceClients clients)
    : BaseGrpcService(QStringLiteral("MeetingGrpcService"))
    , m_clients(std::move(clients))
{
    // Checks the member, not the parameter, which has been moved from by now.
    requireClients(m_clients);
    m_initialized = true;
}

MeetingGrpcService::~MeetingGrpcService() = default;

// Does nothing once the clients are bound. Any step may throw, and the flag is set last, so a
// failed attempt never counts as initialized.
void MeetingGrpcService::initialize()
{
    if (m_initialized)
        return;
    // Throws in this edition; the flag stays false, so the next call tries again.
    const std::shared_ptr<grpc::Channel> channel = nodeAgentChannel();
    // The new set is held locally until it passes the check, so an incomplete one never reaches
    // m_clients.
    MeetingServiceClients clients = m_factory(channel);
    requireClients(clients);
    m_clients = std::move(clients);
    m_initialized = true;
}

// Must come before any use of m_clients, whose pointers may be null until then.
void MeetingGrpcService::ensureInit()
{
    if (!m_initialized)
        initialize();
}

// As in the other task methods, ensureInit() runs inside the coroutine, so its exception is stored
// in the task and reaches the caller at co_await, not at the call itself. A missing page token is
// sent as an empty string, so both make the same request.
QCoro::Task<meetingpb::ListMeetingsResponse> MeetingGrpcService::listMeetings(std::optional<QString> pageToken)
{
    ensureInit();
    auto call = m_clients.record->listMeetings(listMeetingsRequest(pageToken.value_or(QString())));
    co_return co_await call;
}

QCoro::Task<meetingpb::CreateMeetingResponse> MeetingGrpcService::createMeeting(QString title, QString description)
{
    ensureInit();
    auto call = m_clients.record->createMeeting(createMeetingRequest(title, description));
    co_return co_await call;
}

QCoro::Task<meetingpb::DeleteMeetingResponse> MeetingGrpcService::deleteMeeting(QString meetingId)
{
    ensureInit();
    auto call = m_clients.record->deleteMeeting(deleteMeetingRequest(meetingId));
    co_return co_await call;
}

// Pages work as in listMeetings(), with an absent token sent as an empty one.
QCoro::Task<meetingpb::GetUtterancesResponse> MeetingGrpcService::getUtterances(QString meetingId,
                                                                                std::optional<QString> pageToken)
{
    ensureInit();
    auto call = m_clients.record->getUtterances(utterancesRequest(meetingId, pageToken.value_or(QString())));
    co_return co_await call;
}

// The request builder takes the id before the text, unlike this method. updateUtterance("m1",
// "hello", "u7") builds updateUtteranceRequest("m1", "u7", "hello"). All three are QStrings, so a
// swap would compile without complaint.
QCoro::Task<meetingpb::UpdateUtteranceResponse> MeetingGrpcService::updateUtterance(QString meetingId, QString text,
                                                                                    QString utteranceId)
{
    ensureInit();
    auto call = m_clients.record->updateUtterance(updateUtteranceRequest(meetingId, utteranceId, text));
    co_return co_await call;
}

QCoro::Task<meetingpb::ListSpeakersResponse> MeetingGrpcService::listSpeakers(QString meetingId)
{
    ensureInit();
    auto call = m_clients.record->listSpeakers(listSpeakersRequest(meetingId));
    co_return co_await call;
}

// The order changes here as well: the display name comes first in this method but last in the
// builder.
QCoro::Task<meetingpb::UpdateSpeakerResponse> MeetingGrpcService::updateSpeaker(QString displayName, QString meetingId,
                                                                                QString speakerId)
{
    ensureInit();
    auto call = m_clients.record->updateSpeaker(updateSpeakerRequest(meetingId, speakerId, displayName));
    co_return co_await call;
}

// Nothing but position tells the source speaker from the target, so keep the two ids in this order
// down to the builder.
QCoro::Task<meetingpb::MergeSpeakersResponse> MeetingGrpcService::mergeSpeakers(QString meetingId,
                                                                                QString sourceSpeakerId,
                                                                                QString targetSpeakerId)
{
    ensureInit();
    auto call = m_clients.record->mergeSpeakers(mergeSpeakersRequest(meetingId, sourceSpeakerId, targetSpeakerId));
    co_return co_await call;
}

// The audio sample stays optional all the way to the builder, so an absent sample is not turned
// into an empty one here.
QCoro::Task<meetingpb::RegisterSpeakerResponse> MeetingGrpcService::registerSpeaker(
    std::optional<QByteArray> audioSample, QString meetingId, QString speakerName)
{
    ensureInit();
    auto call = m_clients.record->registerSpeaker(registerSpeakerRequest(meetingId, speakerName, audioSample));
    co_return co_await call;
}

// Export goes through the summary client, not the record client that handles the other meeting
// operations.
QCoro::Task<meetingpb::ExportMeetingResponse> MeetingGrpcService::exportMeeting(QString exportDir,
                                                                                meetingpb::MeetingExportFormat format,
                                                                                QString meetingId)
{
    ensureInit();
    auto call = m_clients.summary->exportMeeting(exportMeetingRequest(meetingId, exportDir, format));
    co_return co_await call;
}

// Not a coroutine, unlike the task methods: a failure in ensureInit() is thrown straight at the
// caller, before any stream exists. Callers need to guard the call itself as well as the stream.
Stream<meetingpb::GenerateSummaryResponse> MeetingGrpcService::generateSummaryStream(
    const std::optional<QString> &customPrompt, const QString &meetingId, meetingpb::SummaryStyle style)
{
    ensureInit();
    return m_clients.summary->generateSummary(generateSummaryRequest(meetingId, style, customPrompt));
}

QCoro::Task<meetingpb::GetMeetingCapabilitiesResponse> MeetingGrpcService::getCapabilities()
{
    ensureInit();
    auto call = m_clients.summary->getCapabilities(meetingpb::GetMeetingCapabilitiesRequest());
    co_return co_await call;
}

// The request is taken by value so that the coroutine frame owns it; a reference could dangle once
// the task suspends. It is then moved on to the client, as nothing here reads it again.
QCoro::Task<meetingpb::CreateMeetingLiveSessionResponse> MeetingGrpcService::createLiveSession(
    meetingpb::CreateMeetingLiveSessionRequest request)
{
    ensureInit();
    auto call = m_clients.live->createLiveSession(std::move(request));
    co_return co_await call;
}

QCoro::Task<meetingpb::MeetingLiveSessionResponse> MeetingGrpcService::setLiveRemoteDescription(
    meetingpb::SetMeetingLiveRemoteDescriptionRequest request)
{
    ensureInit();
    auto call = m_clients.live->setLiveRemoteDescription(std::move(request));
    co_return co_await call;
}

QCoro::Task<meetingpb::MeetingLiveSessionResponse> MeetingGrpcService::addLiveRemoteIceCandidate(
    meetingpb::AddMeetingLiveRemoteIceCandidateRequest request)
{
    ensureInit();
    auto call = m_clients.live->addLiveRemoteIceCandidate(std::move(request));
    co_return co_await call;
}

QCoro::Task<meetingpb::MeetingLiveSessionResponse> MeetingGrpcService::controlLiveSession(
    meetingpb::ControlMeetingLiveSessionRequest request)
{
    ensureInit();
    auto call = m_clients.live->controlLiveSession(std::move(request));
    co_return co_await call;
}

// A const reference is enough because this function never suspends. As with
// generateSummaryStream(), initialization errors are thrown at the call.
Stream<meetingpb::MeetingLiveSessionEvent> MeetingGrpcService::watchLiveSession(
    const meetingpb::WatchMeetingLiveSessionRequest &request)
{
    ensureInit();
    return m_clients.live->watchLiveSession(request);
}

// Post-processing has its own client, and starting, reading and controlling it share one response
// type, which watchPostprocess() also streams.
QCoro::Task<meetingpb::MeetingPostprocessResponse> MeetingGrpcService::startPostprocess(
    meetingpb::StartMeetingPostprocessRequest request)
{
    ensureInit();
    auto call = m_clients.postprocess->startPostprocess(std::move(request));
    co_return co_await call;
}

QCoro::Task<meetingpb::MeetingPostprocessResponse> MeetingGrpcService::getPostprocess(
    meetingpb::GetMeetingPostprocessRequest request)
{
    ensureInit();
    auto call = m_clients.postprocess->getPostprocess(std::move(request));
    co_return co_await call;
}

QCoro::Task<meetingpb::MeetingPostprocessResponse> MeetingGrpcService::controlPostprocess(
    meetingpb::ControlMeetingPostprocessRequest request)
{
    ensureInit();
    auto call = m_clients.postprocess->controlPostprocess(std::move(request));
    co_return co_await call;
}

// Throws at the call if the clients can't be bound, like the other two stream methods.
Stream<meetingpb::MeetingPostprocessResponse> MeetingGrpcService::watchPostprocess(
    const meetingpb::WatchMeetingPostprocessRequest &request)
{
    ensureInit();
    return m_clients.postprocess->watchPostprocess(request);
}
