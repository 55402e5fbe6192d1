#pragma once

#include "core/async/stream.h"
#include "features/llm/data/services/llm_service_clients.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>
#include <QtCore/QStringList>

class LLMGrpcService;

// The messages threads exchange, over the gateway's thread client.
class ThreadCollaborationGateway final
{
    Q_DISABLE_COPY_MOVE(ThreadCollaborationGateway)

public:
    explicit ThreadCollaborationGateway(LLMGrpcService &service);

    // Fails when listened to if the gateway cannot be initialised.
    QCoro::Task<Stream<llmpb::AgentMessage>> watchThreadCollaboration(qint64 afterActivitySequence, QString threadId);
    // One page of 20.
    QCoro::Task<ThreadCollaborationPage> listThreadCollaboration(llmpb::AgentMessageDirection direction,
                                                                 bool needsAttentionOnly, QString pageToken,
                                                                 QString threadId, bool unreadOnly);
    QCoro::Task<int> markAgentMessagesRead(QStringList messageIds, QString threadId);
    // Checks the input and reads the target thread first.
    QCoro::Task<> sendThreadMessage(QString content, QString correlationId, llmpb::AgentMessageKind kind,
                                    QString projectId, QString requestId, QString sourceThreadId,
                                    QString targetThreadId, bool triggerTurn);

private:
    LLMGrpcService &m_service;
};
