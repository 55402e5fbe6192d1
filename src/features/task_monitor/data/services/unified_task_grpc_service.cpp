/*
 * Implements the task service with operations that end in a StateError and build no request.
 * Callers get the one shared object through unifiedTaskServiceProvider, typed as the abstract
 * UnifiedTaskService. The subscription throws during the call itself, while the coroutine
 * operations keep the exception in the returned task until it is awaited.
 */
#include "features/task_monitor/data/services/unified_task_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

UnifiedTaskService::~UnifiedTaskService() = default;

UnifiedTaskGrpcService::UnifiedTaskGrpcService()
    : BaseGrpcService(QStringLiteral("UnifiedTaskGrpcService"))
{
}

UnifiedTaskGrpcService &UnifiedTaskGrpcService::instance()
{
    static UnifiedTaskGrpcService service;
    return service;
}

Stream<UnifiedTaskEvent> UnifiedTaskGrpcService::subscribeTaskEvents(const QString &)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
}

QCoro::Task<TaskGraphInfo> UnifiedTaskGrpcService::getTaskGraph(TaskGraphQuery)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    // Unreachable, yet a co_return is what makes this body a coroutine; without it the throw would
    // leave at the call instead of at co_await.
    co_return {};
}

QCoro::Task<int> UnifiedTaskGrpcService::purgeTerminalTasks()
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return 0;
}

QCoro::Task<int> UnifiedTaskGrpcService::cancelTask(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return 0;
}

QCoro::Task<> UnifiedTaskGrpcService::retryTask(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return;
}

QCoro::Task<> UnifiedTaskGrpcService::deleteTask(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return;
}

const Provider<UnifiedTaskService *> unifiedTaskServiceProvider{
    [](Ref &) -> UnifiedTaskService * { return &UnifiedTaskGrpcService::instance(); }};
