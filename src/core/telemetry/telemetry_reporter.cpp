/*
 * Records anonymous usage events and sends them in batches. start(), finish() and visitRoute()
 * build an event and pass it to appendEvent(), which prunes and saves the queue, then arms the
 * flush timer or flushes at once. Callers of flush() share one runFlush(), whose flushOnce()
 * submits a snapshot and removes it from the queue once the response accounts for it. Recording
 * and sending both go through initializeOnce() first, and code that resumes after a submission
 * checks the alive flag before it touches members.
 */
#include "core/telemetry/telemetry_reporter.h"

#include "core/async/clock.h"
#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/telemetry/telemetry_store.h"
#include "core/telemetry/telemetry_transport.h"
#include "protocol/common/telemetry_messages.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

#include <QtCore/QUuid>

#include <algorithm>
#include <coroutine>
#include <set>
#include <string>

namespace commonpb = tessaramundelion::common;

// A future several callers may await: the flush in progress.
class TelemetryReporter::Completion final
{
public:
    void complete()
    {
        // Set before anyone is resumed, and the waiters are moved out first: a waiter that awaits
        // again then continues at once instead of growing the list being walked.
        m_done = true;
        auto waiters = std::move(m_waiters);
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    auto operator co_await() noexcept
    {
        struct Awaiter
        {
            Completion &completion;
            bool await_ready() const noexcept { return completion.m_done; }
            void await_suspend(std::coroutine_handle<> handle) { completion.m_waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

namespace {

QByteArray randomId()
{
    return QUuid::createUuid().toRfc4122();
}

qint64 toMicros(const QDateTime &time)
{
    // Times have millisecond precision: 1,234 ms becomes 1,234,000 µs.
    return time.toMSecsSinceEpoch() * 1000;
}

qint64 occurredMicros(const commonpb::TelemetryEvent &event)
{
    // For example, 2 s and 500,000 ns give 2,000,500 µs; a remainder below one microsecond is
    // dropped.
    return event.occurred_at().seconds() * 1'000'000 + event.occurred_at().nanos() / 1000;
}

std::size_t serializedSize(const std::vector<commonpb::TelemetryEvent> &events)
{
    std::size_t total = 0;
    for (const commonpb::TelemetryEvent &event : events)
        total += event.ByteSizeLong();
    return total;
}

} // namespace

commonpb::TelemetryDurationBucket durationBucket(std::chrono::microseconds duration)
{
    // Upper bounds are exclusive: 99,999 µs counts as 99 ms and falls in the first bucket, 100,000
    // µs in the second. A negative duration, as when the clock was set back, also lands in the
    // first.
    const qint64 ms = duration.count() / 1000;
    if (ms < 100)
        return commonpb::TELEMETRY_DURATION_BUCKET_UNDER_100_MS;
    if (ms < 500)
        return commonpb::TELEMETRY_DURATION_BUCKET_100_TO_500_MS;
    if (ms < 1000)
        return commonpb::TELEMETRY_DURATION_BUCKET_500_MS_TO_1_S;
    if (ms < 3000)
        return commonpb::TELEMETRY_DURATION_BUCKET_1_TO_3_S;
    if (ms < 10'000)
        return commonpb::TELEMETRY_DURATION_BUCKET_3_TO_10_S;
    if (ms < 30'000)
        return commonpb::TELEMETRY_DURATION_BUCKET_10_TO_30_S;
    if (ms < 120'000)
        return commonpb::TELEMETRY_DURATION_BUCKET_30_S_TO_2_MIN;
    if (ms < 600'000)
        return commonpb::TELEMETRY_DURATION_BUCKET_2_TO_10_MIN;
    return commonpb::TELEMETRY_DURATION_BUCKET_OVER_10_MIN;
}

TelemetryReporter &TelemetryReporter::instance()
{
    // Lives for the process; never destroyed after the application object.
    static TelemetryReporter *const reporter = production().release();
    return *reporter;
}

std::unique_ptr<TelemetryReporter> TelemetryReporter::production()
{
    return std::make_unique<TelemetryReporter>(
        std::make_unique<SharedPreferencesTelemetryStore>(),
        std::make_unique<RoutingTelemetryTransport>(HttpTelemetryTransport::productionEndpoint()), systemClock(),
        systemTimers());
}

TelemetryReporter::TelemetryReporter(std::unique_ptr<SharedPreferencesTelemetryStore> store,
                                     std::unique_ptr<TelemetryTransport> transport, Clock &clock, TimerFactory &timers)
    : m_store(std::move(store))
    , m_transport(std::move(transport))
    , m_clock(clock)
    , m_timers(timers)
{
}

TelemetryReporter::~TelemetryReporter()
{
    *m_alive = false;
}

QDateTime TelemetryReporter::nowUtc() const
{
    return m_clock.now().toUTC();
}

bool TelemetryReporter::hasPendingFlushTimer() const
{
    return m_flushTimer && m_flushTimer->isActive();
}

QCoro::Task<> TelemetryReporter::initialize()
{
    initializeOnce();
    co_return;
}

void TelemetryReporter::initializeOnce()
{
    if (m_initialized)
        return;
    // Set before the work, so a failed attempt is not repeated: after a caught error m_enabled
    // stays false for the life of this object.
    m_initialized = true;
    try {
        m_enabled = m_store->isEnabled();
        m_installationHash = m_store->loadOrCreateInstallationHash();
        const qint64 cutoff = toMicros(nowUtc()) - std::chrono::microseconds(maxEventAge).count();
        std::vector<commonpb::TelemetryEvent> loaded = m_store->loadEvents();
        std::erase_if(loaded,
                      [cutoff](const commonpb::TelemetryEvent &event) { return occurredMicros(event) <= cutoff; });
        m_queue = std::move(loaded);
        // When reporting is off, events left from earlier runs are deleted from the store too, not
        // just ignored.
        if (!m_enabled && !m_queue.empty()) {
            m_queue.clear();
            m_store->saveEvents(m_queue);
        } else if (m_enabled && !m_queue.empty()) {
            scheduleFlush();
        }
    } catch (const std::exception &error) {
        m_enabled = false;
        Log::e(QStringLiteral("匿名使用统计初始化失败，本次启动保持关闭"), LogError(error, true));
    }
}

QCoro::Task<std::optional<TelemetryOperation>> TelemetryReporter::start()
{
    initializeOnce();
    if (!m_enabled)
        co_return std::nullopt;
    try {
        TelemetryOperation operation{randomId(), commonpb::TELEMETRY_CAPABILITY_ID_APP_STARTUP, nowUtc()};
        // The first ID is new for each event; the second belongs to the operation and is repeated
        // by finish(), so the two events can be matched.
        appendEvent(operationEvent({randomId(), operation.id}, timestampFromMicros(toMicros(operation.startedAt)),
                                   operation.capability, commonpb::TELEMETRY_EVENT_TYPE_STARTED,
                                   commonpb::TELEMETRY_DURATION_BUCKET_UNSPECIFIED,
                                   commonpb::TELEMETRY_ERROR_CODE_NONE));
        co_return operation;
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("匿名使用统计写入失败，不影响当前业务"), LogError(error, true));
    }
    // finish() ignores an empty operation, so a start reported as failed here gets no end event
    // either.
    co_return std::nullopt;
}

QCoro::Task<> TelemetryReporter::complete(std::optional<TelemetryOperation> operation)
{
    finish(operation, commonpb::TELEMETRY_EVENT_TYPE_COMPLETED, commonpb::TELEMETRY_ERROR_CODE_NONE);
    co_return;
}

QCoro::Task<> TelemetryReporter::fail(std::optional<TelemetryOperation> operation)
{
    finish(operation, commonpb::TELEMETRY_EVENT_TYPE_FAILED, commonpb::TELEMETRY_ERROR_CODE_INTERNAL);
    co_return;
}

void TelemetryReporter::finish(const std::optional<TelemetryOperation> &operation, commonpb::TelemetryEventType type,
                               commonpb::TelemetryErrorCode errorCode)
{
    initializeOnce();
    if (!operation || !m_enabled)
        return;
    try {
        const QDateTime now = nowUtc();
        const auto elapsed = std::chrono::microseconds(toMicros(now) - toMicros(operation->startedAt));
        appendEvent(operationEvent({randomId(), operation->id}, timestampFromMicros(toMicros(now)),
                                   operation->capability, type, durationBucket(elapsed), errorCode));
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("匿名使用统计终态写入失败，不影响当前业务"), LogError(error, true));
    }
}

QCoro::Task<> TelemetryReporter::visitRoute(commonpb::TelemetryRouteId routeId)
{
    initializeOnce();
    if (!m_enabled || routeId == commonpb::TELEMETRY_ROUTE_ID_UNSPECIFIED)
        co_return;
    try {
        appendEvent(pageViewEvent({randomId(), randomId()}, timestampFromMicros(toMicros(nowUtc())), routeId));
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("匿名页面统计写入失败，不影响页面访问"), LogError(error, true));
    }
}

void TelemetryReporter::appendEvent(commonpb::TelemetryEvent event)
{
    m_queue.push_back(std::move(event));
    prune();
    // Pruning comes after the push, so the new event counts towards the size limit; saving comes
    // before any sending, so the store holds the event while it is in flight.
    m_store->saveEvents(m_queue);
    // The count is taken after pruning. With immediateFlushCount at 10, a ninth queued event waits
    // for the timer and a tenth starts a flush.
    if (m_queue.size() < immediateFlushCount)
        scheduleFlush();
    else
        fireAndForget(flush());
}

void TelemetryReporter::prune()
{
    const qint64 cutoff = toMicros(nowUtc()) - std::chrono::microseconds(maxEventAge).count();
    std::erase_if(m_queue, [cutoff](const commonpb::TelemetryEvent &event) { return occurredMicros(event) <= cutoff; });
    std::size_t total = serializedSize(m_queue);
    std::size_t dropped = 0;
    // The front is dropped first, and new events join at the back. Events of 1,000,000, 700,000
    // and 600,000 bytes total 2,300,000, above the limit of 2,097,152, so the first goes and
    // 1,300,000 bytes remain. A newest event that alone exceeds the limit empties the queue.
    while (dropped < m_queue.size() && total > maxQueueBytes) {
        total -= m_queue[dropped].ByteSizeLong();
        ++dropped;
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void TelemetryReporter::scheduleFlush()
{
    // A pending timer is never restarted: a stream of events goes 15 s after the first.
    if (hasPendingFlushTimer() || !m_enabled || m_queue.empty())
        return;
    // The lambda shares ownership of the flag, so a callback that runs after the destructor can
    // still read it and stop before touching this.
    m_flushTimer = m_timers.singleShot(flushDelay, [this, alive = m_alive] {
        if (!*alive)
            return;
        m_flushTimer.reset();
        fireAndForget(flush());
    });
}

QCoro::Task<> TelemetryReporter::flush()
{
    std::shared_ptr<Completion> completion = m_inFlightFlush;
    if (!completion) {
        completion = std::make_shared<Completion>();
        // Published before runFlush() starts, so that a run which finishes without suspending can
        // clear it again. Set afterwards, it would stay behind already completed, and later calls
        // would return without sending.
        m_inFlightFlush = completion;
        fireAndForget(runFlush(completion));
    }
    co_await *completion;
}

QCoro::Task<> TelemetryReporter::runFlush(std::shared_ptr<Completion> completion)
{
    auto alive = m_alive;
    auto once = flushOnce();
    co_await once;
    // Cleared before the waiters resume, so that one calling flush() again starts a new run.
    // complete() is called even when the reporter is gone, or the waiters would stay suspended.
    if (*alive && m_inFlightFlush == completion)
        m_inFlightFlush.reset();
    completion->complete();
}

QCoro::Task<> TelemetryReporter::flushOnce()
{
    initializeOnce();
    if (!m_enabled || m_queue.empty() || !m_installationHash)
        co_return;
    m_flushTimer.reset();
    const std::size_t count = std::min(batchSize, m_queue.size());
    // A copy, because the queue may grow or be pruned while the submission is awaited. With 130
    // events queued, the first 100 go now and 30 wait.
    const std::vector<commonpb::TelemetryEvent> snapshot(m_queue.begin(),
                                                         m_queue.begin() + static_cast<std::ptrdiff_t>(count));
    if (snapshot.empty())
        co_return;

    auto alive = m_alive;
    try {
        auto request = telemetryBatchRequest(
            randomId(), telemetryClientContext(commonpb::TELEMETRY_DISTRIBUTION_CHANNEL_MAC_APP_STORE), snapshot,
            m_installationHash);
        auto submission = m_transport->submit(std::move(request));
        const commonpb::SubmitTelemetryBatchResponse response = co_await submission;
        if (!*alive)
            co_return;
        const commonpb::TelemetryBatchDisposition disposition = readEnum(response.disposition());
        // Duplicates and rejections count as dealt with: for 100 events sent, 90 accepted, 6
        // duplicate and 4 rejected settle the batch. The first term is widened, so the additions
        // are done in 64 bits.
        const quint64 accounted =
            quint64(response.accepted_count()) + response.duplicate_count() + response.rejected_count();
        const bool settled = disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED
                             || disposition == commonpb::TELEMETRY_BATCH_DISPOSITION_REJECTED;
        m_waitingReason.reset();
        // Otherwise the whole snapshot stays queued; a later request gets a new random ID, while
        // the events keep theirs.
        if (settled && accounted >= snapshot.size())
            removeSnapshot(snapshot);
    } catch (const TelemetryTransportException &error) {
        if (!*alive)
            co_return;
        if (m_waitingReason != error.code()) {
            m_waitingReason = error.code();
            Log::i(QStringLiteral("匿名使用统计等待本地服务就绪，已保留有界队列: ") + error.code());
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        Log::w(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试"), LogError(error, true));
    }
    // Reached after caught failures as well as answers, so whatever is left is tried again after
    // flushDelay.
    if (!m_queue.empty())
        scheduleFlush();
}

void TelemetryReporter::removeSnapshot(const std::vector<commonpb::TelemetryEvent> &snapshot)
{
    // Matched by ID, not by position, since prune() may have removed events from the front during
    // the submission.
    std::set<std::string> sent;
    for (const commonpb::TelemetryEvent &event : snapshot)
        sent.insert(event.event_id());
    // Events appended while the batch was in flight stay queued.
    std::erase_if(m_queue, [&sent](const commonpb::TelemetryEvent &event) { return sent.count(event.event_id()) > 0; });
    m_store->saveEvents(m_queue);
}
