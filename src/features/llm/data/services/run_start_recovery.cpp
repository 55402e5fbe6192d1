/*
 * Guards the start of a run against an unclear outcome. submit records the start in m_entries
 * before sending it, and after a doubtful transport error hands the entry to reconcile, which
 * searches for the run by request id and thread id. An entry leaves the list once the outcome is
 * known; if it stays, submit refuses that thread until resolve settles it. m_entries is the state
 * all these steps share, and it lives in memory only.
 */
#include "features/llm/data/services/run_start_recovery.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/wire_text.h"

#include <chrono>

namespace {

// Three lookups with a pause before the second and third add at most 400 ms of waiting, plus the
// time of the lookups themselves.
constexpr int kLookupAttempts = 3;
constexpr std::chrono::milliseconds kLookupPause{200};

// After these statuses the start may have reached the node agent.
bool mayHaveStarted(int status)
{
    // In gRPC terms these are UNAVAILABLE, DEADLINE_EXCEEDED, CANCELLED, INTERNAL, UNKNOWN and
    // RESOURCE_EXHAUSTED. Any other status, such as 3 for an invalid argument, counts as a
    // definite refusal, so submit drops the entry and rethrows.
    return status == 14 || status == 4 || status == 1 || status == 13 || status == 2 || status == 8;
}

bool runMatches(const llmpb::Run &run, const PendingRunStart &pending)
{
    // An unset protobuf string reads as empty, so a run without an id is no proof that the start
    // took place.
    return !run.run_id().empty() && fromWire(run.request_id()) == pending.requestId
           && fromWire(run.thread_id()) == pending.threadId;
}

} // namespace

// Carries the failure of status 14, so handlers of RunWatchException treat it as an unavailable
// node agent.
RunStartUnconfirmed::RunStartUnconfirmed()
    : RunWatchException(RunWatchException::fromStatus(14).failure(),
                        QStringLiteral("Run 启动结果尚未确认，请恢复原请求状态"))
{
}

RunStartRecovery::RunStartRecovery(TimerFactory &timers)
    : m_timers(timers)
{
}

RunStartRecovery::Entry RunStartRecovery::find(const QString &threadId) const
{
    // submit refuses a second start per thread, so the first match is the only one.
    for (const Entry &entry : m_entries) {
        if (entry->threadId == threadId)
            return entry;
    }
    return {};
}

// Hands out a copy, which stays valid after the entry is forgotten.
std::optional<PendingRunStart> RunStartRecovery::pending(const QString &threadId) const
{
    if (const Entry entry = find(threadId))
        return *entry;
    return std::nullopt;
}

// removeOne compares the shared pointers, not the contents, and does nothing when the entry is
// already gone.
void RunStartRecovery::forget(const Entry &entry)
{
    // Only this very start: a later one on the same thread stays.
    m_entries.removeOne(entry);
}

QCoro::Task<llmpb::StartRunResponse> RunStartRecovery::submit(PendingRunStart pending, Lookup lookup, StartCall start)
{
    // There is no co_await between this check and the append, so no other coroutine on the same
    // thread can slip in a start for this thread id.
    if (find(pending.threadId))
        throw RunStartUnconfirmed();
    const Entry entry = std::make_shared<const PendingRunStart>(std::move(pending));
    m_entries.append(entry);
    int status = 0;
    try {
        // The call is made inside the try, so an exception thrown before the first suspension also
        // clears the entry.
        auto call = start();
        llmpb::StartRunResponse response = co_await call;
        forget(entry);
        co_return response;
    } catch (const GrpcTransportError &error) {
        status = error.statusCode();
        if (!mayHaveStarted(status)) {
            forget(entry);
            throw;
        }
    } catch (...) {
        // A failure that is not a transport error is not looked up; the thread is free for a new
        // start at once.
        forget(entry);
        throw;
    }
    // C++ forbids co_await inside a catch handler, so the lookup runs after the try block.
    auto found = reconcile(entry, std::move(lookup));
    const llmpb::Run run = co_await found;
    co_return startResponseForFoundRun(run);
}

// Entry and lookup are taken by value so that the coroutine keeps them alive across its pauses.
// When all attempts miss, it throws and leaves the entry in the list, which keeps the thread
// blocked.
QCoro::Task<llmpb::Run> RunStartRecovery::reconcile(Entry entry, Lookup lookup)
{
    for (int attempt = 0; attempt < kLookupAttempts; ++attempt) {
        if (attempt > 0)
            co_await delay(m_timers, kLookupPause);
        std::optional<llmpb::Run> match;
        try {
            auto call = lookup(entry->requestId, entry->threadId);
            const llmpb::GetRunResponse reply = co_await call;
            if (reply.success() && reply.has_run() && runMatches(reply.run(), *entry))
                match = reply.run();
        } catch (...) {
            // A failed lookup is one more miss.
            Log::w(QStringLiteral("[LLM] 运行查询失败"), LogError(std::current_exception()));
        }
        if (match) {
            forget(entry);
            co_return *match;
        }
    }
    throw RunStartUnconfirmed();
}

QCoro::Task<bool> RunStartRecovery::resolve(QString threadId, ResolveCall resolveCall)
{
    const Entry entry = find(threadId);
    if (!entry)
        co_return false;
    llmpb::ResolveRunStartResponse reply;
    try {
        auto call = resolveCall(entry->requestId, entry->threadId);
        reply = co_await call;
    } catch (...) {
        throw RunStartUnconfirmed();
    }
    // The reply must name the same request and thread, or it could settle a different start.
    const bool echoes = fromWire(reply.request_id()) == entry->requestId
                        && fromWire(reply.thread_id()) == entry->threadId;
    // Either the start was prevented or a matching run exists; a reply with neither leaves the
    // entry pending.
    const bool settled = reply.prevented() || (reply.has_run() && runMatches(reply.run(), *entry));
    if (reply.has_error() || !echoes || !settled)
        throw RunStartUnconfirmed();
    forget(entry);
    co_return reply.prevented();
}
