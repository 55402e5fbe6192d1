#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_message.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// An assistant message that is complete, no longer streaming and not blank.
bool isCompletedVisibleAssistantAnswer(const ChatMessage &message);

// The loaded messages of the current project and thread.
struct CurrentMessageSnapshot
{
    QString projectId;
    QString threadId;
    QList<ChatMessage> messages;

    // The chat's save-result button needs one.
    bool hasCompletedAssistantAnswer() const;
    // The user messages and the completed visible answers, in list order.
    QList<ChatMessage> exportableMessages() const;

    bool operator==(const CurrentMessageSnapshot &) const = default;
};

// None while the project or the list loads, failed, or belongs elsewhere.
extern const Provider<std::optional<CurrentMessageSnapshot>> currentMessageSnapshotProvider;
