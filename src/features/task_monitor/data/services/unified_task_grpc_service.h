#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "core/state/providers.h"
#include "features/task_monitor/domain/models/task_snapshot.h"

#include <QCoro/QCoroTask>

// What the task monitor asks of the node agent's task service. Tests put a
// fake behind unifiedTaskServiceProvider.
class UnifiedTaskService
{
public:
    virtual ~UnifiedTaskService();
    // The task events of a space; may throw before returning.
    virtual Stream<UnifiedTaskEvent> subscribeTaskEvents(const QString &spaceId) = 0;
    virtual QCoro::Task<TaskGraphInfo> getTaskGraph(TaskGraphQuery query) = 0;
    // The number of purged terminal task records.
    virtual QCoro::Task<int> purgeTerminalTasks() = 0;
    virtual QCoro::Task<int> cancelTask(QString taskId) = 0;
    virtual QCoro::Task<> retryTask(QString taskId) = 0;
    virtual QCoro::Task<> deleteTask(QString taskId) = 0;
};

// The node agent's unified task service. This edition has no channel: every
// operation throws "gRPC service unavailable" before a request exists.
class UnifiedTaskGrpcService final : public UnifiedTaskService, public BaseGrpcService
{
public:
    static UnifiedTaskGrpcService &instance();

    Stream<UnifiedTaskEvent> subscribeTaskEvents(const QString &spaceId) override;
    QCoro::Task<TaskGraphInfo> getTaskGraph(TaskGraphQuery query) override;
    QCoro::Task<int> purgeTerminalTasks() override;
    QCoro::Task<int> cancelTask(QString taskId) override;
    QCoro::Task<> retryTask(QString taskId) override;
    QCoro::Task<> deleteTask(QString taskId) override;

private:
    UnifiedTaskGrpcService();
};

extern const Provider<UnifiedTaskService *> unifiedTaskServiceProvider;
