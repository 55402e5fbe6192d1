/*
 * Forwards thread collaboration calls to the thread client of LLMGrpcService. Each method first
 * awaits ensureInitialized and only then asks for threadClient(), so an initialisation failure
 * reaches the caller before a request is made. The gateway holds just a reference to the service,
 * which must outlive it and its pending calls.
 */
#include "features/llm/data/services/thread_collaboration_gateway.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "protocol/llm/thread_requests.h"
#include "protocol/llm/wire_text.h"

ThreadCollaborationGateway::ThreadCollaborationGateway(LLMGrpcService &service)
    : m_service(service)
{
}

// Awaiting the task yields the stream, whose messages are then read separately. An initialisation
// failure therefore appears on the await, before there is a stream.
QCoro::Task<Stream<llmpb::AgentMessage>> ThreadCollaborationGateway::watchThreadCollaboration(
    qint64 afterActivitySequence, QString threadId)
{
    auto init = m_service.ensureInitialized();
    co_await init;
    co_return m_service.threadClient().watchThreadCollaboration(
        buildWatchThreadCollaborationRequest(threadId, afterActivitySequence));
}

QCoro::Task<ThreadCollaborationPage> ThreadCollaborationGateway::listThreadCollaboration(
    llmpb::AgentMessageDirection direction, bool needsAttentionOnly, QString pageToken, QString threadId,
    bool unreadOnly)
{
    auto init = m_service.ensureInitialized();
    co_await init;
    auto call = m_service.threadClient().listThreadCollaboration(
        buildListThreadCollaborationRequest(threadId, direction, pageToken, unreadOnly, needsAttentionOnly));
    // The page comes back as the client delivers it; for the next one the caller passes a new
    // pageToken.
    co_return co_await call;
}

QCoro::Task<int> ThreadCollaborationGateway::markAgentMessagesRead(QStringList messageIds, QString threadId)
{
    auto init = m_service.ensureInitialized();
    co_await init;
    auto call = m_service.threadClient().markAgentMessagesRead(buildMarkAgentMessagesReadRequest(threadId, messageIds));
    co_return co_await call;
}

// Input is checked after initialisation, so with an unavailable service even bad input fails with
// the initialisation error.
QCoro::Task<> ThreadCollaborationGateway::sendThreadMessage(QString content, QString correlationId,
                                                            llmpb::AgentMessageKind kind, QString projectId,
                                                            QString requestId, QString sourceThreadId,
                                                            QString targetThreadId, bool triggerTurn)
{
    Q_UNUSED(correlationId);
    Q_UNUSED(triggerTurn);
    auto init = m_service.ensureInitialized();
    co_await init;
    // The ids are compared trimmed, so " t1 " and "t1" count as the same thread and are refused: a
    // thread cannot message itself. Blank text and an unspecified kind are refused too.
    requireArgument(!isBlank(requestId) && !isBlank(projectId) && !isBlank(sourceThreadId) && !isBlank(targetThreadId)
                        && targetThreadId.trimmed() != sourceThreadId.trimmed() && !isBlank(content)
                        && kind != llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED,
                    "invalid thread collaboration input");
    llmpb::GetThreadRequest request;
    request.set_thread_id(toWire(targetThreadId.trimmed()));
    // The thread itself is not used; the read makes an error about the target surface before the
    // final exception.
    auto read = m_service.threadClient().getThread(std::move(request));
    co_await read;
    // The send request is not part of this edition: returning here would
    // report a message as sent that never left.
    throw StateError(kNodeAgentUnavailableText);
}
