/*
 * Turns persisted protobuf messages into the chat's own message type, keeping no state between
 * calls. mapProjectMessage() drives the work: it maps role and status, reduces the content to its
 * visible part, decides whether the record is shown, and then fills in references, artifacts,
 * sub-agent traces, plan and token usage through the smaller mappers. Unrecognised enum values
 * fall to a default instead of failing. adoptStableMessageIdentity() works on a list already
 * mapped and swaps a message's local id for its stable one.
 */
#include "features/llm/presentation/providers/llm_message_mapper.h"

#include "features/llm/data/services/run_mappers.h"
#include "features/llm/domain/message_sanitizer.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

namespace {

// Unspecified and unrecognised roles become user, so mapProjectMessage() keeps such a record: it
// drops tool records and assistant records with nothing to show.
MessageRole roleOf(llmpb::MessageRole role)
{
    switch (readEnum(role)) {
    case llmpb::MESSAGE_ROLE_SYSTEM:
        return MessageRole::system;
    case llmpb::MESSAGE_ROLE_ASSISTANT:
        return MessageRole::assistant;
    case llmpb::MESSAGE_ROLE_TOOL:
        return MessageRole::tool;
    default:
        return MessageRole::user;
    }
}

// A status outside the four named cases becomes error. That also makes an otherwise empty
// assistant record visible and gives it a failure.
MessageStatus messageStatusOf(llmpb::ChatMessageStatus status)
{
    switch (readEnum(status)) {
    case llmpb::CHAT_MESSAGE_STATUS_PENDING:
        return MessageStatus::pending;
    case llmpb::CHAT_MESSAGE_STATUS_STREAMING:
        return MessageStatus::streaming;
    case llmpb::CHAT_MESSAGE_STATUS_COMPLETED:
        return MessageStatus::completed;
    case llmpb::CHAT_MESSAGE_STATUS_CANCELLED:
        return MessageStatus::cancelled;
    default:
        return MessageStatus::error;
    }
}

// One template serves both route ids of a remote file. The digest is raw bytes, so it is copied
// with its explicit length and not through fromWire(); a zero byte inside it does not cut it
// short.
template <typename RouteId>
ReferenceRouteId routeIdOf(const RouteId &id)
{
    ReferenceRouteId mapped;
    mapped.algorithmVersion = int(id.algorithm_version());
    mapped.keyEpoch = int(id.key_epoch());
    mapped.digest = QByteArray(id.digest().data(), qsizetype(id.digest().size()));
    return mapped;
}

ReferenceChunk referenceOf(const llmpb::Reference &reference)
{
    ReferenceChunk chunk;
    chunk.referenceId = fromWire(reference.reference_id());
    chunk.content = fromWire(reference.content());
    chunk.knowledgeBaseId = fromWire(reference.knowledge_base_id());
    chunk.documentId = fromWire(reference.document_id());
    chunk.source = fromWire(reference.source());
    chunk.score = reference.score();
    // A reference without a file leaves chunk.file at its default, and a route id is likewise
    // assigned just when the record has one. The file is filled completely before it is copied
    // into the chunk.
    if (reference.has_file()) {
        const llmpb::ReferenceFile &file = reference.file();
        ReferenceFile mapped;
        mapped.spaceId = fromWire(file.space_id());
        if (file.has_remote()) {
            if (file.remote().has_knowledge_base_route_id())
                mapped.knowledgeBaseRouteId = routeIdOf(file.remote().knowledge_base_route_id());
            if (file.remote().has_file_content_route_id())
                mapped.fileContentRouteId = routeIdOf(file.remote().file_content_route_id());
        }
        mapped.fileName = fromWire(file.file_name());
        for (const std::string &peer : file.provider_peer_ids())
            mapped.providerPeerIds.append(fromWire(peer));
        chunk.file = mapped;
    }
    return chunk;
}

// Fallback for a message in error whose record yields no failure details, so that an error message
// still carries a failure.
AgentFailureInfo internalFailure()
{
    AgentFailureInfo failure;
    failure.code = tessaramundelion::client::common::ERROR_CODE_INTERNAL_ERROR;
    failure.origin = AgentFailureOrigin::orchestration;
    failure.recoveryAction = AgentRecoveryAction::contactSupport;
    failure.retryableWithoutChanges = false;
    return failure;
}

} // namespace

// Expects content that has already been through the sanitizer. Raw text that sanitizes to nothing
// would otherwise count as visible and show an empty message.
bool hasVisibleAssistantHistoryPayload(bool hasArtifacts, bool isError, bool hasReferences, const QString &content)
{
    return !content.isEmpty() || hasReferences || hasArtifacts || isError;
}

ArtifactInfo mapStreamArtifact(const llmpb::StreamArtifact &record)
{
    ArtifactInfo artifact;
    artifact.id = fromWire(record.artifact_id());
    artifact.kind = fromWire(record.kind());
    artifact.name = fromWire(record.name());
    artifact.label = fromWire(record.label());
    artifact.sourceLabel = fromWire(record.source_label());
    artifact.mimeType = fromWire(record.mime_type());
    artifact.path = fromWire(record.path());
    // The record names no local copy: the chat resolves one on demand.
    artifact.fallbackPath = fromWire(record.relative_path());
    artifact.accessPath = fromWire(record.uri());
    artifact.sizeBytes = record.size_bytes();
    artifact.exists = record.exists();
    artifact.previewable = record.previewable();
    artifact.textPreview = fromWire(record.text_preview());
    // A storage kind not listed here becomes unspecified; the rest of the artifact is still
    // mapped.
    switch (readEnum(record.storage_kind())) {
    case llmpb::ARTIFACT_STORAGE_KIND_WORKSPACE_FILE:
        artifact.storageKind = ArtifactStorageKind::workspaceFile;
        break;
    case llmpb::ARTIFACT_STORAGE_KIND_NODE_MANAGED_TOOL_OUTPUT:
        artifact.storageKind = ArtifactStorageKind::nodeManagedToolOutput;
        break;
    default:
        artifact.storageKind = ArtifactStorageKind::unspecified;
        break;
    }
    artifact.contentAvailable = record.content_available();
    artifact.readPageMaxBytes = record.read_page_max_bytes();
    artifact.sourceToolCallId = fromWire(record.source_tool_call_id());
    artifact.sourceToolName = fromWire(record.source_tool_name());
    return artifact;
}

SubAgentInfo mapStreamSubAgentInfo(const llmpb::StreamSubAgentInfo &record)
{
    SubAgentInfo info;
    info.id = fromWire(record.sub_agent_id());
    info.order = record.order();
    info.stepCount = record.step_count();
    info.task = fromWire(record.task());
    info.toolCallCount = record.tool_call_count();
    info.tokenCount = record.token_count();
    info.status = fromWire(record.status());
    info.summary = fromWire(record.summary());
    info.success = record.success();
    return info;
}

// Filters first and builds second. Reasoning text, plan and sub-agent traces do not count as
// something to show: a completed assistant record with just reasoning gives an empty list, while
// the same record in error gives one message. An empty user record is kept, because the visibility
// test applies to assistant records.
QList<ChatMessage> mapProjectMessage(const llmpb::Message &record)
{
    const MessageRole role = roleOf(record.role());
    if (role == MessageRole::tool)
        return {};
    const QString content = MessageSanitizer::visibleContent(fromWire(record.content()));
    const MessageStatus status = messageStatusOf(record.status());
    const bool hasReferences = record.references_size() > 0;
    if (role == MessageRole::assistant
        && !hasVisibleAssistantHistoryPayload(record.artifacts_size() > 0, status == MessageStatus::error,
                                              hasReferences, content))
        return {};

    ChatMessage message;
    message.id = fromWire(record.message_id());
    message.role = role;
    message.content = content;
    // Without a creation time the message takes the present moment, so mapping the same record
    // twice can give two timestamps.
    message.timestamp = record.has_created_at() ? dateTimeFromTimestamp(record.created_at()).toLocalTime()
                                                : QDateTime::currentDateTime();
    message.providerId = fromWire(record.provider_id());
    message.promptTokens = record.prompt_tokens();
    message.completionTokens = record.completion_tokens();
    // A zero rating is treated as no rating and leaves the field at its default.
    if (record.rating() != 0)
        message.rating = record.rating();
    if (!record.feedback().empty())
        message.feedback = fromWire(record.feedback());
    if (record.attachments_size() > 0) {
        QStringList names;
        for (const llmpb::Attachment &attachment : record.attachments())
            names.append(fromWire(attachment.name()));
        message.attachments = names;
    }
    // False even when the stored status is streaming; the status field still carries that.
    message.isStreaming = false;
    message.status = status;
    if (status == MessageStatus::error) {
        const std::optional<AgentFailureInfo> failure = mapStreamFailure(record.failure(), record.has_failure());
        message.failure = failure ? *failure : internalFailure();
    }
    if (hasReferences) {
        RAGResultInfo rag;
        for (const llmpb::Reference &reference : record.references())
            rag.references.append(referenceOf(reference));
        message.ragResult = rag;
    }
    for (const llmpb::StreamArtifact &artifact : record.artifacts())
        message.artifacts.append(mapStreamArtifact(artifact));
    for (const llmpb::StreamSubAgentInfo &trace : record.sub_agent_traces())
        message.subAgentTraces.append(mapStreamSubAgentInfo(trace));
    if (record.has_agent_plan())
        message.agentPlan = mapAgentPlan(record.agent_plan());
    // Usage depends on the total alone: prompt 12, completion 0 and total 0 leaves usage unset,
    // although promptTokens above is still 12.
    if (record.total_tokens() >= 1)
        message.usage = UsageInfo{record.prompt_tokens(), record.completion_tokens(), record.total_tokens()};
    message.thinkingContent = fromWire(record.reasoning_content());
    return {message};
}

QList<ChatMessage> adoptStableMessageIdentity(const QList<ChatMessage> &messages, const QString &stableId,
                                              const QString &localId)
{
    // An empty localId would match a message that has no id, and an empty stableId would erase an
    // id, so both must be present.
    if (stableId.isEmpty() || localId.isEmpty() || stableId == localId)
        return messages;
    qsizetype local = -1;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).id == localId) {
            local = i;
            break;
        }
    }
    if (local < 0)
        return messages;
    // The local message keeps its place and content. With stableId S and localId L, the ids [A, S,
    // L] become [A, S], where S is the former L. The index was found beforehand because the old S
    // may stand before or after L.
    QList<ChatMessage> next;
    next.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i == local)
            next.append(messages.at(i).copyWith({.id = stableId}));
        else if (messages.at(i).id != stableId)
            next.append(messages.at(i));
    }
    return next;
}
