#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

class Ref;

// The user message a thread is named from: the nearest user message before
// the last completed assistant answer.
std::optional<ChatMessage> completedTitleSource(const QList<ChatMessage> &messages);

// A local title of at most 30 code points; "" when nothing usable remains.
QString buildLocalTaskTitle(const QString &text);

// Only an active root user thread of that project that still has a default title.
bool canAutoNameThread(const llmpb::Thread &thread, const QString &projectId, const QString &threadId);

// Names threads and projects from their messages, one operation at a time.
// One generator belongs to one build of the message list, which disposes it:
// an operation still in flight then stops at its next token check.
class TitleGenerator final
{
    Q_DISABLE_COPY_MOVE(TitleGenerator)

public:
    // ref: the message list's build, to reach the gateways, the project list
    // and the thread views.
    explicit TitleGenerator(std::shared_ptr<Ref> ref);
    ~TitleGenerator();

    // After a send completed and after each load of a thread; never in a
    // voice-interaction project.
    void scheduleThreadAutoTitle(const QString &projectId, const QString &threadId, const QList<ChatMessage> &messages);
    // Never raises: a failure is logged and the next load tries again.
    void autoGenerateThreadTitle(const QList<ChatMessage> &messages, const QString &projectId, const QString &threadId);
    // Raises the project list's failure.
    QCoro::Task<> generateTitleForProject(ChatProject project, QList<ChatMessage> messages);
    void dispose();

    bool isBusy() const;

private:
    struct State;
    static QCoro::Task<> persistThreadTitle(std::shared_ptr<State> state, quint64 token, QString projectId,
                                            QString threadId, QString title);
    static QCoro::Task<> autoTitle(std::shared_ptr<State> state, quint64 token, QString projectId, QString threadId,
                                   QString title);

    std::shared_ptr<State> m_state;
};
