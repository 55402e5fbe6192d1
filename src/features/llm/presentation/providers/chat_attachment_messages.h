#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/pending_chat_attachment.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

// Uploads one file as a run attachment and gives its message
// (LLMRunService.uploadRunAttachment); tests override the provider.
using RunAttachmentUpload = std::function<QCoro::Task<llmpb::Attachment>(
    llmpb::AttachmentKind kind, QString mimeType, QString name, QString path, QString projectId, qint64 size)>;
extern const Provider<RunAttachmentUpload> runAttachmentUploadProvider;

// Whether the node agent runs on this machine; false in this edition.
using SameMachineCheck = std::function<QCoro::Task<bool>()>;
extern const Provider<SameMachineCheck> sameMachineCheckProvider;

// One message per pending attachment, in order: on the same machine the local
// path goes into url; otherwise a folder fails ("Remote folder attachments are
// not supported") and files and images are uploaded for the project.
QCoro::Task<QList<llmpb::Attachment>> buildAttachmentMessages(QList<PendingChatAttachment> pending, bool sameMachine,
                                                              QString projectId, RunAttachmentUpload upload);
