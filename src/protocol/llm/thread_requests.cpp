/*
 * Turns Qt values into protobuf request messages for thread operations; nothing here sends them or
 * keeps state between calls. Builders with rules call requireArgument before they create the
 * message, so a bad argument throws and no request comes back. They test ids with isBlank, which
 * ignores surrounding white space, and then send the trimmed id, so what was checked is what goes
 * out. Builders without such a check pass thread ids and versions through as given and rely on the
 * caller for usable ones.
 */
#include "protocol/llm/thread_requests.h"

#include "protocol/llm/wire_text.h"

namespace {

// Shared by the thread, message and checkpoint lists, so a change here alters the paging of all
// three.
constexpr int kThreadPageSize = 100;
constexpr int kCollaborationPageSize = 20;
// Counts distinct ids after normalizing, not the entries the caller passed.
constexpr qsizetype kMaxReadMarks = 100;

} // namespace

llmpb::CreateThreadRequest buildCreateUserThreadRequest(const QString &requestId, const QString &projectId,
                                                        const QString &title)
{
    llmpb::CreateThreadRequest request;
    request.set_request_id(toWire(requestId));
    request.set_project_id(toWire(projectId));
    // Kind and relation are fixed: this builder can only ask for a user thread at the root. A
    // thread derived from another one goes through buildForkThreadRequest.
    request.set_kind(llmpb::THREAD_KIND_USER);
    request.set_title(toWire(title));
    request.set_relation_kind(llmpb::THREAD_RELATION_KIND_ROOT);
    return request;
}

llmpb::ListThreadsRequest buildListThreadsRequest(const QString &projectId, const QString &pageToken,
                                                  llmpb::ThreadLifecycleFilter lifecycleFilter)
{
    llmpb::ListThreadsRequest request;
    request.set_project_id(toWire(projectId));
    // Archived threads stay excluded whichever lifecycle filter the caller picks; the two fields
    // are set independently.
    request.set_include_archived(false);
    request.set_page_size(kThreadPageSize);
    request.set_page_token(toWire(pageToken));
    request.set_lifecycle_filter(lifecycleFilter);
    return request;
}

llmpb::ListThreadTreeRequest buildListThreadTreeRequest(const QString &projectId)
{
    llmpb::ListThreadTreeRequest request;
    request.set_project_id(toWire(projectId));
    // Unlike the flat list, the tree request fixes the filter to ACTIVE and sets neither page size
    // nor page token.
    request.set_lifecycle_filter(llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE);
    return request;
}

llmpb::ForkThreadRequest buildForkThreadRequest(const QString &requestId, const QString &sourceThreadId,
                                                const QString &throughMessageId, const QString &title)
{
    // The title is not part of the check: a blank one passes and is sent as an empty string after
    // trimming.
    requireArgument(!isBlank(requestId) && !isBlank(sourceThreadId) && !isBlank(throughMessageId),
                    "invalid Thread fork request");
    llmpb::ForkThreadRequest request;
    request.set_request_id(toWire(requestId.trimmed()));
    request.set_source_thread_id(toWire(sourceThreadId.trimmed()));
    request.set_through_message_id(toWire(throughMessageId.trimmed()));
    request.set_title(toWire(title.trimmed()));
    return request;
}

llmpb::UpdateThreadRequest buildUpdateThreadRequest(const QString &threadId, const QString &requestId,
                                                    qint64 expectedVersion, const ThreadChange &change)
{
    llmpb::UpdateThreadRequest request;
    request.set_thread_id(toWire(threadId));
    request.set_request_id(toWire(requestId));
    request.set_expected_version(expectedVersion);
    // The branch depends on the type the variant holds, not on its content, so an empty QString
    // still counts as a title change. A default-constructed ThreadChange holds its first
    // alternative and would therefore send an empty title. The last branch assumes the permission
    // profile is the only type left: a fifth alternative without its own branch would reach
    // std::get and throw std::bad_variant_access.
    if (const auto *title = std::get_if<QString>(&change))
        request.set_title(toWire(*title));
    else if (const auto *mode = std::get_if<llmpb::ThreadMemoryMode>(&change))
        request.set_memory_mode(*mode);
    else if (const auto *policy = std::get_if<llmpb::ThreadToolApprovalPolicy>(&change))
        request.set_tool_approval_policy(*policy);
    else
        *request.mutable_permission_profile() = std::get<llmpb::AgentPermissionProfileRef>(change);
    return request;
}

llmpb::MutateThreadLifecycleRequest buildMutateThreadLifecycleRequest(const QString &requestId, const QString &threadId,
                                                                      qint64 expectedVersion,
                                                                      llmpb::ThreadLifecycleAction action)
{
    // One message covers all four conditions, so the caller cannot tell from the error which of
    // them failed. The lowest version accepted is 1.
    requireArgument(!isBlank(requestId) && !isBlank(threadId) && expectedVersion > 0
                        && action != llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED,
                    "invalid Thread lifecycle mutation");
    llmpb::MutateThreadLifecycleRequest request;
    request.set_request_id(toWire(requestId.trimmed()));
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_expected_version(expectedVersion);
    request.set_action(action);
    return request;
}

llmpb::PurgeThreadRequest buildPurgeThreadRequest(const QString &requestId, const QString &threadId,
                                                  qint64 expectedVersion, llmpb::ThreadPurgeScope scope)
{
    llmpb::PurgeThreadRequest request;
    request.set_request_id(toWire(requestId));
    request.set_thread_id(toWire(threadId));
    request.set_expected_version(expectedVersion);
    request.set_scope(scope);
    // Set without any parameter to control it: calling this builder already states the
    // confirmation, so the user's answer must be known before the call.
    request.set_confirmed(true);
    return request;
}

llmpb::ClearThreadMessagesRequest buildClearThreadMessagesRequest(const QString &requestId, const QString &threadId,
                                                                  qint64 expectedVersion)
{
    llmpb::ClearThreadMessagesRequest request;
    request.set_request_id(toWire(requestId));
    request.set_thread_id(toWire(threadId));
    request.set_expected_version(expectedVersion);
    // As with the purge, confirmation is implied by the call; there is no scope to choose here.
    request.set_confirmed(true);
    return request;
}

llmpb::ListThreadMessagesRequest buildListThreadMessagesRequest(const QString &threadId, const QString &pageToken)
{
    llmpb::ListThreadMessagesRequest request;
    request.set_thread_id(toWire(threadId));
    // With 100 messages to a page, a thread of 250 needs at least three requests, each later one
    // carrying the token for its page.
    request.set_page_size(kThreadPageSize);
    request.set_page_token(toWire(pageToken));
    return request;
}

llmpb::RateThreadMessageRequest buildRateThreadMessageRequest(const QString &threadId, const QString &messageId,
                                                              int rating)
{
    llmpb::RateThreadMessageRequest request;
    request.set_thread_id(toWire(threadId));
    request.set_message_id(toWire(messageId));
    request.set_rating(rating);
    return request;
}

llmpb::CompactThreadRequest buildCompactThreadRequest(const QString &requestId, const QString &threadId,
                                                      qint64 expectedThreadVersion)
{
    llmpb::CompactThreadRequest request;
    // Trimmed once and used for both the test and the field: " r1 " is sent as "r1", while "   "
    // gets a fresh UUID. A caller that wants to repeat the request under the same id must pass its
    // own or read the generated one from the returned message.
    const QString id = requestId.trimmed();
    request.set_request_id(toWire(id.isEmpty() ? freshRequestId() : id));
    request.set_thread_id(toWire(threadId));
    request.set_expected_thread_version(expectedThreadVersion);
    return request;
}

llmpb::ListThreadCheckpointsRequest buildListThreadCheckpointsRequest(const QString &threadId, const QString &pageToken)
{
    llmpb::ListThreadCheckpointsRequest request;
    request.set_thread_id(toWire(threadId));
    request.set_page_size(kThreadPageSize);
    request.set_page_token(toWire(pageToken));
    return request;
}

llmpb::PreviewThreadCheckpointRestoreRequest buildPreviewThreadCheckpointRestoreRequest(const QString &threadId,
                                                                                        const QString &checkpointId)
{
    // A preview carries no request id and no expected versions, so only the two ids need checking;
    // the restore request adds those other fields.
    requireArgument(!isBlank(threadId) && !isBlank(checkpointId), "invalid checkpoint restore preview request");
    llmpb::PreviewThreadCheckpointRestoreRequest request;
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_checkpoint_id(toWire(checkpointId.trimmed()));
    return request;
}

llmpb::RestoreThreadCheckpointRequest buildRestoreThreadCheckpointRequest(const QString &requestId,
                                                                          const QString &threadId,
                                                                          const QString &checkpointId,
                                                                          qint64 expectedThreadVersion,
                                                                          qint64 expectedHistoryRevision)
{
    // The two counters have different lower bounds: version 3 with revision 0 passes, while
    // version 0 with revision 3 throws.
    requireArgument(!isBlank(requestId) && !isBlank(threadId) && !isBlank(checkpointId) && expectedThreadVersion > 0
                        && expectedHistoryRevision >= 0,
                    "invalid checkpoint restore request");
    llmpb::RestoreThreadCheckpointRequest request;
    request.set_request_id(toWire(requestId.trimmed()));
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_checkpoint_id(toWire(checkpointId.trimmed()));
    request.set_expected_thread_version(expectedThreadVersion);
    request.set_expected_history_revision(expectedHistoryRevision);
    return request;
}

llmpb::RetryThreadCheckpointRequest buildRetryThreadCheckpointRequest(const QString &requestId, const QString &threadId,
                                                                      const QString &failedCheckpointId,
                                                                      qint64 expectedThreadVersion)
{
    // The retry is guarded by the thread version alone; unlike a restore, it takes no history
    // revision.
    requireArgument(!isBlank(requestId) && !isBlank(threadId) && !isBlank(failedCheckpointId)
                        && expectedThreadVersion > 0,
                    "invalid checkpoint retry request");
    llmpb::RetryThreadCheckpointRequest request;
    request.set_request_id(toWire(requestId.trimmed()));
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_failed_checkpoint_id(toWire(failedCheckpointId.trimmed()));
    request.set_expected_thread_version(expectedThreadVersion);
    return request;
}

llmpb::ListThreadCollaborationRequest buildListThreadCollaborationRequest(const QString &threadId,
                                                                          llmpb::AgentMessageDirection direction,
                                                                          const QString &pageToken, bool unreadOnly,
                                                                          bool needsAttentionOnly)
{
    // The direction must be chosen explicitly, since the unspecified value is refused along with a
    // blank thread id.
    requireArgument(!isBlank(threadId) && direction != llmpb::AGENT_MESSAGE_DIRECTION_UNSPECIFIED,
                    "invalid collaboration activity query");
    llmpb::ListThreadCollaborationRequest request;
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_direction(direction);
    request.set_page_size(kCollaborationPageSize);
    // This list trims its page token, whereas the thread, message and checkpoint lists send theirs
    // unchanged.
    request.set_page_token(toWire(pageToken.trimmed()));
    // The two flags are copied independently, so both can be set in one query.
    request.set_unread_only(unreadOnly);
    request.set_needs_attention_only(needsAttentionOnly);
    return request;
}

llmpb::WatchThreadCollaborationRequest buildWatchThreadCollaborationRequest(const QString &threadId,
                                                                            qint64 afterActivitySequence)
{
    // A cursor of 0 is accepted, and -1 throws.
    requireArgument(!isBlank(threadId) && afterActivitySequence >= 0, "invalid collaboration activity cursor");
    llmpb::WatchThreadCollaborationRequest request;
    request.set_thread_id(toWire(threadId.trimmed()));
    request.set_direction(llmpb::AGENT_MESSAGE_DIRECTION_ALL);
    request.set_after_activity_sequence(afterActivitySequence);
    return request;
}

llmpb::MarkAgentMessagesReadRequest buildMarkAgentMessagesReadRequest(const QString &threadId,
                                                                      const QStringList &messageIds)
{
    // Normalizing comes before the size check, so the limit applies to what is really sent: 120
    // entries of which 30 are repeats leave 90 ids and pass. A list holding only blank entries
    // becomes empty and throws, just as an empty list does.
    const QStringList ids = normalizedIds(messageIds);
    requireArgument(!isBlank(threadId) && !ids.isEmpty() && ids.size() <= kMaxReadMarks,
                    "invalid collaboration read request");
    llmpb::MarkAgentMessagesReadRequest request;
    request.set_thread_id(toWire(threadId.trimmed()));
    appendWire(request.mutable_message_ids(), ids);
    return request;
}
