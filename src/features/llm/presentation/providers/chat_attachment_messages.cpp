/*
 * Turns the attachments waiting in a chat into messages for a run, and provides the upload and
 * same-machine check as replaceable functions. The caller passes the machine answer and the upload
 * function into the builder, which reaches for neither provider itself.
 */
#include "features/llm/presentation/providers/chat_attachment_messages.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "protocol/llm/wire_text.h"

// The service instance is looked up at each upload, not when the provider is built.
const Provider<RunAttachmentUpload> runAttachmentUploadProvider{[](Ref &) -> RunAttachmentUpload {
    return
        [](llmpb::AttachmentKind kind, QString mimeType, QString name, QString path, QString projectId, qint64 size) {
            return LLMGrpcService::instance().uploadRunAttachment(kind, mimeType, name, path, projectId, size);
        };
}};

const Provider<SameMachineCheck> sameMachineCheckProvider{
    [](Ref &) -> SameMachineCheck { return [] { return NodeAgentConnector::instance().isSameMachine(); }; }};

// Parameters are taken by value so they live in the coroutine while it is suspended; item below
// refers into that copy of pending.
QCoro::Task<QList<llmpb::Attachment>> buildAttachmentMessages(QList<PendingChatAttachment> pending, bool sameMachine,
                                                              QString projectId, RunAttachmentUpload upload)
{
    QList<llmpb::Attachment> messages;
    for (const PendingChatAttachment &item : pending) {
        // Folder is tested first, so an item with both flags set is sent as a folder.
        const llmpb::AttachmentKind kind = item.isFolder  ? llmpb::ATTACHMENT_KIND_FOLDER
                                           : item.isImage ? llmpb::ATTACHMENT_KIND_IMAGE
                                                          : llmpb::ATTACHMENT_KIND_FILE;
        if (sameMachine) {
            llmpb::Attachment message;
            message.set_kind(kind);
            message.set_name(toWire(item.name));
            message.set_mime_type(toWire(item.mimeType));
            message.set_size(item.size);
            message.set_url(toWire(item.path));
            messages.append(message);
            continue;
        }
        // Thrown when the loop reaches the folder, so files before it have already been uploaded
        // and their messages are lost with the result.
        if (item.isFolder)
            throw StateError(QStringLiteral("Remote folder attachments are not supported"));
        auto call = upload(kind, item.mimeType, item.name, item.path, projectId, item.size);
        // Each upload finishes before the next starts, which keeps the messages in the order of
        // pending.
        llmpb::Attachment uploaded = co_await call;
        messages.append(uploaded);
    }
    co_return messages;
}
