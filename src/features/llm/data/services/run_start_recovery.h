#pragma once

#include "core/async/clock.h"
#include "features/llm/data/services/run_event_watcher.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

// One start in flight, shown by the chat until its outcome is known.
struct PendingRunStart
{
    QString requestId;
    QString threadId;
    QString userMessage;

    bool operator==(const PendingRunStart &) const = default;
};

// A start whose outcome the node agent could not confirm.
class RunStartUnconfirmed final : public RunWatchException
{
public:
    RunStartUnconfirmed();
};

// At most one pending start per thread. A start that may have reached the
// node agent is looked up by its request id before it counts as failed, and
// while it stays unconfirmed no other start on that thread is sent.
class RunStartRecovery final
{
public:
    using Lookup = std::function<QCoro::Task<llmpb::GetRunResponse>(QString requestId, QString threadId)>;
    using StartCall = std::function<QCoro::Task<llmpb::StartRunResponse>()>;
    using ResolveCall = std::function<QCoro::Task<llmpb::ResolveRunStartResponse>(QString requestId, QString threadId)>;

    explicit RunStartRecovery(TimerFactory &timers = systemTimers());

    QCoro::Task<llmpb::StartRunResponse> submit(PendingRunStart pending, Lookup lookup, StartCall start);
    // True when the node agent reports the start was prevented, false when the
    // run exists or nothing is pending; RunStartUnconfirmed otherwise.
    QCoro::Task<bool> resolve(QString threadId, ResolveCall resolveCall);
    std::optional<PendingRunStart> pending(const QString &threadId) const;

private:
    using Entry = std::shared_ptr<const PendingRunStart>;

    Entry find(const QString &threadId) const;
    void forget(const Entry &entry);
    QCoro::Task<llmpb::Run> reconcile(Entry entry, Lookup lookup);

    TimerFactory &m_timers;
    QList<Entry> m_entries; // insertion order
};
