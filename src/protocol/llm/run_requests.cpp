/*
 * Builds the messages for starting a chat run, finding and watching it, uploading its attachments
 * and answering its approvals. A start goes through buildChatRequest, whose result
 * buildStartRunRequest wraps together with an input context, secrets and an optional goal;
 * isSuccessfulStart then judges the response. A run found by lookup can be wrapped by
 * startResponseForFoundRun and judged by the same test. The functions share no state, and only a
 * few of them check their input.
 */
#include "protocol/llm/run_requests.h"

#include "base/errors.h"
#include "protocol/llm/wire_text.h"

// Attachments and ids keep the caller's order. An empty tool or skill list just adds no entries;
// there is no clear flag here as there is in buildUpdateProjectRequest.
llmpb::ChatRequest buildChatRequest(const ChatRequestFields &fields)
{
    llmpb::ChatRequest request;
    request.set_thread_id(toWire(fields.threadId));
    request.set_user_message(toWire(fields.userMessage));
    for (const llmpb::Attachment &attachment : fields.attachments)
        *request.add_attachments() = attachment;
    appendWire(request.mutable_selected_tool_ids(), fields.selectedToolIds);
    appendWire(request.mutable_selected_skill_ids(), fields.selectedSkillIds);
    request.set_reasoning_effort(fields.reasoningEffort);
    request.set_collaboration_mode(fields.collaborationMode);
    // Absent, not a mode with enabled false, when web search is off.
    if (fields.webSearchEnabled)
        request.mutable_web_search_mode()->set_enabled(true);
    return request;
}

// The folder flag wins when both flags are set.
llmpb::AttachmentKind attachmentKindFor(bool isFolder, bool isImage)
{
    if (isFolder)
        return llmpb::ATTACHMENT_KIND_FOLDER;
    return isImage ? llmpb::ATTACHMENT_KIND_IMAGE : llmpb::ATTACHMENT_KIND_FILE;
}

// The url is set only when a path is given, so an attachment without one leaves the field unset.
llmpb::Attachment buildChatAttachment(llmpb::AttachmentKind kind, const QString &name, const QString &mimeType,
                                      qint64 size, const std::optional<QString> &localPath)
{
    llmpb::Attachment attachment;
    attachment.set_kind(kind);
    attachment.set_name(toWire(name));
    attachment.set_mime_type(toWire(mimeType));
    attachment.set_size(size);
    if (localPath)
        attachment.set_url(toWire(*localPath));
    return attachment;
}

// Only the folder kind is refused. buildUploadMetadataFrame accepts whatever kind it gets, so an
// upload has to call this first.
void requireUploadableAttachmentKind(llmpb::AttachmentKind kind)
{
    if (kind == llmpb::ATTACHMENT_KIND_FOLDER)
        throw ArgumentError(QStringLiteral("Remote folder attachments are not supported"));
}

// The type held by the variant picks the field: true goes to boolean, 1 held as qint64 to integer
// and 1.0 to number. An empty string list still creates the selections message, which keeps
// "nothing chosen" apart from "no value".
llmpb::UserInputValue buildUserInputValue(const UserInputChoice &choice)
{
    llmpb::UserInputValue value;
    // The last branch assumes a string list, and std::get throws for anything else, so a new
    // alternative in the variant needs its own branch before it.
    if (const auto *text = std::get_if<QString>(&choice))
        value.set_text(toWire(*text));
    else if (const auto *flag = std::get_if<bool>(&choice))
        value.set_boolean(*flag);
    else if (const auto *whole = std::get_if<qint64>(&choice))
        value.set_integer(*whole);
    else if (const auto *number = std::get_if<double>(&choice))
        value.set_number(*number);
    else
        appendWire(value.mutable_selections()->mutable_values(), std::get<QStringList>(choice));
    return value;
}

llmpb::RunInputContext buildTextInputContext()
{
    llmpb::RunInputContext context;
    context.set_origin(llmpb::RUN_INPUT_ORIGIN_TEXT);
    context.set_output_policy(llmpb::RUN_OUTPUT_POLICY_TEXT_ONLY);
    return context;
}

llmpb::RunInputContext buildVoiceInputContext(const QString &mediaSessionId, const QString &mediaSessionGeneration,
                                              const QString &inputTurnId)
{
    llmpb::RunInputContext context;
    context.set_origin(llmpb::RUN_INPUT_ORIGIN_VOICE);
    context.set_output_policy(llmpb::RUN_OUTPUT_POLICY_AUTO_TTS);
    // The pointer refers to a part of the context, which keeps ownership. Asking for it also marks
    // the voice binding as present, which the text context leaves unset.
    llmpb::VoiceRunInputBinding *voice = context.mutable_voice();
    voice->set_media_session_id(toWire(mediaSessionId));
    voice->set_media_session_generation(toWire(mediaSessionGeneration));
    voice->set_input_turn_id(toWire(inputTurnId));
    return context;
}

// The chat request and the context are taken by value and moved in, so a caller that moves them
// into the call avoids a copy of the attachments.
llmpb::StartRunRequest buildStartRunRequest(llmpb::ChatRequest chatRequest, const QString &requestId,
                                            llmpb::RunInputContext inputContext,
                                            const QList<SkillSecretInputFields> &secrets,
                                            const std::optional<GoalBinding> &goal)
{
    llmpb::StartRunRequest request;
    *request.mutable_chat_request() = std::move(chatRequest);
    request.set_request_id(toWire(requestId));
    // Goal id and expected version travel together: a request has both or neither.
    if (goal) {
        request.set_goal_id(toWire(goal->goalId));
        request.set_expected_goal_version(goal->expectedVersion);
    }
    appendSkillSecretInputs(request.mutable_skill_secret_inputs(), secrets);
    *request.mutable_input_context() = std::move(inputContext);
    return request;
}

// Sends no chat request, input context or goal; the source run id is what identifies the run to
// repeat.
llmpb::RegenerateRunRequest buildRegenerateRunRequest(const QString &sourceRunId, const QString &requestId,
                                                      const QList<SkillSecretInputFields> &secrets)
{
    llmpb::RegenerateRunRequest request;
    request.set_source_run_id(toWire(sourceRunId));
    request.set_request_id(toWire(requestId));
    appendSkillSecretInputs(request.mutable_skill_secret_inputs(), secrets);
    return request;
}

// A success flag alone is not enough: the later get and watch requests need a run id, so a
// response whose run is missing or has an empty id counts as failed.
bool isSuccessfulStart(const llmpb::StartRunResponse &response)
{
    return response.success() && response.has_run() && !response.run().run_id().empty();
}

// Lets a run found by lookup take the same path as one just started. It passes isSuccessfulStart
// only if the run has an id.
llmpb::StartRunResponse startResponseForFoundRun(const llmpb::Run &run)
{
    llmpb::StartRunResponse response;
    response.set_success(true);
    *response.mutable_run() = run;
    return response;
}

llmpb::GetRunRequest buildGetRunRequest(const QString &runId)
{
    llmpb::GetRunRequest request;
    request.set_run_id(toWire(runId));
    return request;
}

// For a caller that has the request id of a start but no run id: the run is looked up by request
// and thread, and run_id stays unset.
llmpb::GetRunRequest buildRunStartLookupRequest(const QString &requestId, const QString &threadId)
{
    llmpb::GetRunRequest request;
    request.set_request_id(toWire(requestId));
    request.set_thread_id(toWire(threadId));
    return request;
}

// Holds only the metadata; the content travels in the frames of buildUploadChunkFrames. The
// declared size is not compared with those bytes.
llmpb::UploadRunAttachmentRequest buildUploadMetadataFrame(const QString &projectId, const QString &name,
                                                           llmpb::AttachmentKind kind, const QString &mimeType,
                                                           qint64 declaredSize)
{
    llmpb::UploadRunAttachmentRequest frame;
    llmpb::UploadRunAttachmentMetadata *metadata = frame.mutable_metadata();
    metadata->set_project_id(toWire(projectId));
    metadata->set_name(toWire(name));
    metadata->set_kind(kind);
    metadata->set_mime_type(toWire(mimeType));
    metadata->set_declared_size(declaredSize);
    return frame;
}

// Each call cuts its own block from the start and carries nothing over, so a block that is not a
// multiple of the chunk size ends in a short frame. The bytes are copied, so the frames may
// outlive the block. An empty block gives no frames.
std::vector<llmpb::UploadRunAttachmentRequest> buildUploadChunkFrames(QByteArrayView block)
{
    std::vector<llmpb::UploadRunAttachmentRequest> frames;
    // Rounds the division up: with chunk size C, a block of 2C + 1 bytes gives (3C) / C = 3
    // frames, and one of exactly 2C gives 2.
    frames.reserve(size_t((block.size() + kRunAttachmentChunkBytes - 1) / kRunAttachmentChunkBytes));
    for (qsizetype offset = 0; offset < block.size(); offset += kRunAttachmentChunkBytes) {
        // In the same example the lengths are C, C and 1.
        const qsizetype length = std::min(kRunAttachmentChunkBytes, block.size() - offset);
        frames.emplace_back().set_chunk(block.data() + offset, size_t(length));
    }
    return frames;
}

// The page size is passed on unchecked, and completed runs are always asked for.
llmpb::ListRunsRequest buildListRunsRequest(const QString &threadId, int pageSize, const QString &pageToken)
{
    llmpb::ListRunsRequest request;
    request.set_thread_id(toWire(threadId));
    request.set_page_size(pageSize);
    request.set_page_token(toWire(pageToken));
    request.set_include_completed(true);
    return request;
}

llmpb::WatchRunRequest buildWatchRunRequest(const QString &runId)
{
    llmpb::WatchRunRequest request;
    request.set_run_id(toWire(runId));
    // Fixed at 0, so a caller cannot pass a later sequence to resume from.
    request.set_after_sequence(0);
    return request;
}

llmpb::ResolveRunArtifactAccessRequest buildArtifactAccessRequest(const QString &artifactId, bool containingDirectory)
{
    llmpb::ResolveRunArtifactAccessRequest request;
    request.set_artifact_id(toWire(artifactId));
    request.set_target(containingDirectory ? llmpb::RUN_ARTIFACT_ACCESS_TARGET_CONTAINING_DIRECTORY
                                           : llmpb::RUN_ARTIFACT_ACCESS_TARGET_FILE);
    return request;
}

llmpb::GetRunRuntimeMetricsSummaryRequest buildRuntimeMetricsSummaryRequest(const QString &threadId)
{
    llmpb::GetRunRuntimeMetricsSummaryRequest request;
    request.set_thread_id(toWire(threadId));
    request.set_max_runs(50);
    return request;
}

llmpb::GetUsageAnalyticsRequest buildUsageAnalyticsRequest(int days, int utcOffsetMinutes)
{
    // Only these three periods are accepted, so 14 throws. The check also keeps a negative number
    // from wrapping in the unsigned cast below. The offset is signed and goes out unchecked.
    if (days != 7 && days != 30 && days != 90)
        throw ArgumentError(QStringLiteral("days"));
    llmpb::GetUsageAnalyticsRequest request;
    request.set_days(uint32_t(days));
    request.set_utc_offset_minutes(utcOffsetMinutes);
    return request;
}

llmpb::ResolveRunApprovalRequest buildResolveRunApprovalRequest(const QString &approvalId, const QString &projectId,
                                                                const QString &runId,
                                                                llmpb::RunApprovalDecision decision,
                                                                const QList<ApprovalAnswerFields> &answers,
                                                                const QString &requestId)
{
    llmpb::ResolveRunApprovalRequest request;
    request.set_approval_id(toWire(approvalId));
    request.set_project_id(toWire(projectId));
    request.set_run_id(toWire(runId));
    request.set_decision(decision);
    // One answer is added for each entry, in the given order, with no check for repeated question
    // ids.
    for (const ApprovalAnswerFields &fields : answers) {
        llmpb::RunApprovalAnswer *answer = request.add_answers();
        answer->set_question_id(toWire(fields.questionId));
        // Presence decides, so a structured value of false still counts as an answer. When a value
        // is there, plainAnswer is ignored.
        if (fields.value)
            *answer->mutable_value() = buildUserInputValue(*fields.value);
        else
            answer->set_answer(toWire(fields.plainAnswer));
    }
    request.set_note(std::string());
    request.set_request_id(toWire(requestId));
    return request;
}
