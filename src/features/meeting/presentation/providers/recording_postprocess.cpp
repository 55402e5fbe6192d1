// Post-processing of RecordingController: start after a stop, load, control
// and the watch that follows the operation.
#include "features/meeting/presentation/providers/recording_providers.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/log/log.h"
#include "protocol/wire/request_ids.h"

// Ends the present watch by putting an empty subscription in its place; harmless when there is
// none.
void RecordingController::dropPostprocess()
{
    m_postprocessWatch = StreamSubscription();
}

// Single entry for snapshots, whether from a start, load or control answer or from the watch.
// m_postprocess decides whether to take one; a refused snapshot leaves the provider unchanged.
void RecordingController::acceptPostprocess(const meetingpb::MeetingPostprocessSnapshot &snapshot)
{
    if (m_disposed || !m_postprocess.accept(snapshot))
        return;
    write(meetingPostprocessProvider, m_postprocess.held());
}

void RecordingController::watchPostprocess(const meetingpb::MeetingPostprocessSnapshot &snapshot)
{
    // The old watch goes first, so events of an earlier operation cannot mix with those of the new
    // one.
    dropPostprocess();
    meetingpb::WatchMeetingPostprocessRequest request;
    request.set_operation_id(snapshot.operation_id());
    request.set_operation_generation(snapshot.operation_generation());
    // The watch continues from the snapshot already in hand: with revision 7 held, it asks for
    // what comes after 7.
    request.set_after_revision(snapshot.revision());
    // The subscription is a member of the controller, so its callback holds only a weak pointer
    // and does nothing once the controller is gone.
    std::weak_ptr<RecordingController> weak = weak_from_this();
    m_postprocessWatch = m_service.watchPostprocess(request).subscribe(
        [weak](const meetingpb::MeetingPostprocessResponse &response) {
            if (auto controller = weak.lock())
                controller->onPostprocessEvent(response);
        },
        [](std::exception_ptr error) { logger().w(QStringLiteral("会议会后任务监听失败"), error); });
}

// Events with an error or without an operation are skipped, and the last accepted snapshot stays
// on show.
void RecordingController::onPostprocessEvent(const meetingpb::MeetingPostprocessResponse &response)
{
    if (!response.has_error() && response.has_operation())
        acceptPostprocess(response.operation());
}

// The id is taken by value because the coroutine outlives the caller's expression. Nothing is
// caught here, unlike in loadPostprocess, so a thrown failure reaches whoever awaits the task.
QCoro::Task<> RecordingController::startPostprocess(QString meetingId)
{
    auto self = retain();
    PostprocessOptions options;
    // Read before the request is sent; switching an option later does not alter the operation
    // being started.
    options.llmCorrection = m_container.read(meetingLlmCorrectionProvider);
    options.bilingualSubtitles = m_container.read(bilingualSubtitlesProvider);
    options.targetLanguage = m_container.read(meetingTargetLanguageProvider);
    options.engine = m_container.read(meetingTranslationEngineProvider);
    auto starting = m_service.startPostprocess(startPostprocessRequest(newRequestId(), meetingId, options));
    const meetingpb::MeetingPostprocessResponse response = co_await starting;
    if (m_disposed)
        co_return;
    if (!response.has_error() && response.has_operation()) {
        acceptPostprocess(response.operation());
        watchPostprocess(response.operation());
        co_return;
    }
    // Reached with an error, or with an answer that has neither error nor operation, for which the
    // built-in text is used.
    const QString message = response.has_error() ? publicErrorMessage(commonPublicFailureFromError(&response.error()))
                                                 : QStringLiteral("无法启动会议文字精修");
    write(recordingLastErrorProvider, std::optional<QString>(message));
}

QCoro::Task<> RecordingController::loadPostprocess(QString meetingId)
{
    auto self = retain();
    if (m_disposed)
        co_return;
    // The order matters: with the watch dropped first, no late event of the previous meeting can
    // refill the state cleared below. The provider is emptied before the request, so the old
    // progress is not shown during the wait.
    dropPostprocess();
    m_postprocess.clear();
    write(meetingPostprocessProvider, std::optional<meetingpb::MeetingPostprocessSnapshot>());
    try {
        meetingpb::GetMeetingPostprocessRequest request;
        request.set_meeting_id(meetingId.toStdString());
        auto loading = m_service.getPostprocess(std::move(request));
        const meetingpb::MeetingPostprocessResponse response = co_await loading;
        if (m_disposed)
            co_return;
        // An answer without an operation leaves the provider empty and reports nothing. A failure
        // is only logged.
        if (!response.has_error() && response.has_operation()) {
            acceptPostprocess(response.operation());
            watchPostprocess(response.operation());
        }
    } catch (...) {
        logger().w(QStringLiteral("读取会议会后任务失败"), std::current_exception());
    }
}

QCoro::Task<> RecordingController::controlPostprocess(meetingpb::MeetingPostprocessControlType type)
{
    auto self = retain();
    if (m_disposed || !m_postprocess.held())
        co_return;
    // A reference into the held state, good only until the wait below: an event accepted meanwhile
    // may replace the snapshot.
    const meetingpb::MeetingPostprocessSnapshot &held = *m_postprocess.held();
    meetingpb::ControlMeetingPostprocessRequest request;
    request.set_request_id(newRequestId().toStdString());
    request.set_operation_id(held.operation_id());
    request.set_operation_generation(held.operation_generation());
    // Names the revision the user's decision was based on, along with the operation and its
    // generation.
    request.set_expected_revision(held.revision());
    request.set_type(type);
    try {
        auto controlling = m_service.controlPostprocess(std::move(request));
        const meetingpb::MeetingPostprocessResponse response = co_await controlling;
        if (m_disposed)
            co_return;
        // Thrown so that a refusal and a failed call take the same way to the visible error in the
        // catch block.
        if (response.has_error())
            throw commonPublicFailureFromError(&response.error());
        // The watch is not started again, since controlling keeps the same operation and the
        // present watch goes on.
        if (response.has_operation())
            acceptPostprocess(response.operation());
    } catch (...) {
        if (!m_disposed)
            setVisibleError(std::current_exception());
    }
}
