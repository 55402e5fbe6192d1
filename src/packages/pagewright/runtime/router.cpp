/*
 * Spreads requests over a limited set of lanes and hides from callers which lane serves them. A
 * request without a handle goes to a lane chosen by load; one with a handle goes to the lane its
 * pin names, with the engine's id put back in. Handles in replies are swapped for router-wide ids
 * and pinned, and kept sources get resource ids for a later release.
 */
#include "packages/pagewright/runtime/router.h"

#include "base/errors.h"
#include "packages/pagewright/runtime/lane.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "packages/pagewright/types/cancel_hook.h"
#include "packages/pagewright/types/errors.h"

std::shared_ptr<Router> Router::create(std::shared_ptr<LaneHost> host, int maxLanes)
{
    return std::make_shared<Router>(std::move(host), maxLanes);
}

// A limit below 1 counts as 1, so there is always room for a first lane.
Router::Router(std::shared_ptr<LaneHost> host, int maxLanes)
    : m_host(std::move(host))
    , m_maxLanes(std::max(1, maxLanes))
{
}

Router::~Router()
{
    dispose();
}

QList<int> Router::inFlight() const
{
    QList<int> counts;
    for (const auto &slot : m_slots)
        counts.append(slot->inFlight);
    return counts;
}

QCoro::Task<PdfIoMode> Router::ensureInitialized()
{
    if (m_disposed)
        throw StateError(QStringLiteral("Router disposed"));
    co_return PdfIoMode::native;
}

// Adds a lane only when none is idle and the limit allows it, else takes the least busy, the
// earliest on a tie. With a limit of 3, loads {1, 2} start a third lane, {1, 0} pick the second,
// and {2, 1, 1} also pick the second.
std::shared_ptr<Router::Slot> Router::place()
{
    const bool allBusy = std::all_of(m_slots.begin(), m_slots.end(), [](const auto &s) { return s->inFlight > 0; });
    if (m_slots.empty() || (int(m_slots.size()) < m_maxLanes && allBusy)) {
        auto slot = std::make_shared<Slot>();
        slot->lane = m_host->spawn();
        m_slots.push_back(slot);
        return slot;
    }
    std::shared_ptr<Slot> best = m_slots.front();
    for (const auto &slot : m_slots) {
        if (slot->inFlight < best->inFlight)
            best = slot;
    }
    return best;
}

QCoro::Task<RouterResult> Router::execute(QByteArray request, std::shared_ptr<CancelHook> hook,
                                          QList<std::shared_ptr<DataSource>> sources,
                                          QList<std::shared_ptr<DataSink>> sinks, QSet<int> keepSources)
{
    // Keeps the router alive while the coroutine is suspended.
    auto self = shared_from_this();
    if (m_disposed || hook->isCancelled())
        co_return RouterResult{buildCancelledResponse(), {}};
    co_await ensureInitialized();
    if (m_disposed || hook->isCancelled())
        co_return RouterResult{buildCancelledResponse(), {}};

    const auto callerHandle = peekRequestHandleId(request);
    std::shared_ptr<Slot> slot;
    if (callerHandle) {
        // Another lane may hold a different document under the same engine
        // id, so a handle without a pin never reaches the engine.
        auto pin = m_pins.find(*callerHandle);
        if (pin == m_pins.end())
            throw PdfEngineError(QStringLiteral("unknown handle"));
        request = rewriteRequestHandleId(request, pin->second.engineHandle);
        slot = pin->second.slot;
    } else {
        slot = place();
    }

    LaneJob job{m_nextJobId++, request, sources, sinks, keepSources};
    const qint64 jobId = job.jobId;
    // Counted before the submit, so that requests placed during the wait see this load.
    ++slot->inFlight;
    auto pending = slot->lane->submit(std::move(job));
    Lane *lane = slot->lane.get();
    // Capturing the slot keeps the lane behind the raw pointer alive until unbind.
    hook->bind([slot, lane, jobId] {
        if (slot->lane)
            lane->cancelJob(jobId);
    });
    LaneSubmitResult result;
    try {
        result = co_await pending;
    } catch (...) {
        --slot->inFlight;
        hook->unbind();
        throw;
    }
    --slot->inFlight;
    hook->unbind();

    QByteArray reply = result.reply;
    // Two lanes may both answer with engine handle 1; each gets its own id here, so callers can
    // tell them apart.
    if (const auto engineHandle = peekResponseHandleId(reply)) {
        const qint32 id = m_nextHandleId++;
        m_pins[id] = Pin{slot, *engineHandle};
        reply = rewriteResponseHandleId(reply, id);
    }
    // The pin goes only after the lane has answered; if the submit throws, the handle stays
    // usable.
    if (callerHandle) {
        const auto op = peekRequestOp(request);
        if (op == QLatin1String("docDispose") || op == QLatin1String("editorDispose")
            || op == QLatin1String("builderDispose"))
            m_pins.erase(*callerHandle);
    }
    RouterResult out{reply, {}};
    for (auto it = result.held.cbegin(); it != result.held.cend(); ++it) {
        const qint64 resourceId = m_nextResourceId++;
        m_held[resourceId] = Held{slot, it.value()};
        out.resourceIds.insert(it.key(), resourceId);
    }
    co_return out;
}

// An unknown or already released id is ignored.
void Router::releaseSource(qint64 resourceId)
{
    auto it = m_held.find(resourceId);
    if (it == m_held.end())
        return;
    Held held = std::move(it->second);
    m_held.erase(it);
    if (held.slot->lane)
        held.slot->lane->releaseHeld(held.channel);
}

void Router::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Kills settle the waiting requests as cancelled; those still hold their slots after the
    // clear.
    for (const auto &slot : m_slots)
        slot->lane->kill();
    m_slots.clear();
    m_pins.clear();
    m_held.clear();
}
