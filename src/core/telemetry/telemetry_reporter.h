#pragma once

#include "tessaramundelion/common/common.pb.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class SharedPreferencesTelemetryStore;
class TelemetryTransport;
class Timer;
class TimerFactory;

// One recorded operation (the application start-up), from start to its end.
struct TelemetryOperation
{
    QByteArray id; // 16 random bytes
    tessaramundelion::common::TelemetryCapabilityId capability =
        tessaramundelion::common::TELEMETRY_CAPABILITY_ID_UNSPECIFIED;
    QDateTime startedAt; // UTC

    bool operator==(const TelemetryOperation &) const = default;
};

// The bucket of a duration, on its whole milliseconds.
tessaramundelion::common::TelemetryDurationBucket durationBucket(std::chrono::microseconds duration);

// Anonymous usage events: queued in memory and in the preference store,
// bounded by age and size, sent in batches; an event leaves the queue only
// when the server has accounted for its whole batch. Nothing here ever fails
// towards the caller: every failure is logged and the queue waits.
//
// The store answers synchronously on the UI thread, so every queue change
// (append with prune and save, snapshot, removal with save) runs as one
// uninterrupted step in call order; only the submission awaits.
class TelemetryReporter final
{
public:
    static constexpr std::size_t batchSize = 100;
    static constexpr std::size_t immediateFlushCount = 10;
    static constexpr std::size_t maxQueueBytes = 2'097'152;
    static constexpr std::chrono::seconds maxEventAge{7 * 24 * 3600};
    static constexpr std::chrono::seconds flushDelay{15};

    static TelemetryReporter &instance();
    // The preference store's queue, the routing transport on this build's
    // endpoint, the system clock and timers.
    static std::unique_ptr<TelemetryReporter> production();

    TelemetryReporter(std::unique_ptr<SharedPreferencesTelemetryStore> store,
                      std::unique_ptr<TelemetryTransport> transport, Clock &clock, TimerFactory &timers);
    ~TelemetryReporter();
    Q_DISABLE_COPY_MOVE(TelemetryReporter)

    QCoro::Task<> initialize();
    QCoro::Task<std::optional<TelemetryOperation>> start();
    QCoro::Task<> complete(std::optional<TelemetryOperation> operation);
    QCoro::Task<> fail(std::optional<TelemetryOperation> operation);
    QCoro::Task<> visitRoute(tessaramundelion::common::TelemetryRouteId routeId);
    // Sends one batch now, or joins the flush in progress.
    QCoro::Task<> flush();

    bool isEnabled() const noexcept { return m_enabled; }
    std::size_t queuedCount() const noexcept { return m_queue.size(); }
    const std::vector<tessaramundelion::common::TelemetryEvent> &queue() const noexcept { return m_queue; }
    bool hasPendingFlushTimer() const;

private:
    class Completion;

    void initializeOnce();
    void finish(const std::optional<TelemetryOperation> &operation, tessaramundelion::common::TelemetryEventType type,
                tessaramundelion::common::TelemetryErrorCode errorCode);
    void appendEvent(tessaramundelion::common::TelemetryEvent event);
    void prune();
    void scheduleFlush();
    QCoro::Task<> runFlush(std::shared_ptr<Completion> completion);
    QCoro::Task<> flushOnce();
    void removeSnapshot(const std::vector<tessaramundelion::common::TelemetryEvent> &snapshot);
    QDateTime nowUtc() const;

    std::unique_ptr<SharedPreferencesTelemetryStore> m_store;
    std::unique_ptr<TelemetryTransport> m_transport;
    Clock &m_clock;
    TimerFactory &m_timers;
    std::vector<tessaramundelion::common::TelemetryEvent> m_queue;
    bool m_initialized = false;
    std::shared_ptr<Completion> m_inFlightFlush;
    std::unique_ptr<Timer> m_flushTimer;
    std::optional<QByteArray> m_installationHash;
    bool m_enabled = true;
    // Why sending waits, as last logged: the line is written again only
    // when the reason changes, not on every retry.
    std::optional<QString> m_waitingReason;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
