/*
 * Provides a shared logger, turns a caught exception into readable text, and builds the empty
 * assistant message that a streamed reply starts from. The logger is the one object kept between
 * calls, created on first use.
 */
#pragma once

#include "base/errors.h"
#include "core/log/log.h"
#include "features/llm/domain/models/chat/chat_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <exception>

// What the message list's loading, sending and resuming share.
namespace message_list {

inline const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("LLM-Messages"));
    return log;
}

// Reads what() as UTF-8. An exception outside the std::exception family has no text to read and
// gives the fixed wording.
inline QString describe(const std::exception_ptr &error)
{
    if (const auto *e = exceptionAs<std::exception>(error))
        return QString::fromUtf8(e->what());
    return QStringLiteral("unknown error");
}

inline ChatMessage streamingAssistant(const QString &id, const QDateTime &timestamp)
{
    ChatMessage message;
    message.id = id;
    message.role = MessageRole::assistant;
    message.timestamp = timestamp;
    message.isStreaming = true;
    message.status = MessageStatus::streaming;
    message.currentPhase = StreamPhase::init;
    return message;
}

} // namespace message_list
