#pragma once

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

inline QString describe(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { }
    return QStringLiteral("unknown error");
}

template <typename E> const E *errorAs(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return &e; // the exception object lives as long as the pointer
    } catch (...) { }
    return nullptr;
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
