#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QList>
#include <QtCore/QString>

// Persisted thread messages as the chat shows them. Pure.

// Zero or one message: tool records and assistant records with nothing to
// show give none.
QList<ChatMessage> mapProjectMessage(const llmpb::Message &record);
ArtifactInfo mapStreamArtifact(const llmpb::StreamArtifact &record);
SubAgentInfo mapStreamSubAgentInfo(const llmpb::StreamSubAgentInfo &record);

// An assistant record is shown when it has content, references or artifacts,
// or is an error.
bool hasVisibleAssistantHistoryPayload(bool hasArtifacts, bool isError, bool hasReferences, const QString &content);

// The first message with localId takes stableId; an older message that already
// had stableId goes. The same list when nothing changes.
QList<ChatMessage> adoptStableMessageIdentity(const QList<ChatMessage> &messages, const QString &stableId,
                                              const QString &localId);
