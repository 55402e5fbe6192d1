/*
 * Keeps one watch on the compute status and turns its events into the notifier's state. The first
 * event of each watch is returned through init() to build() or reconnect(); later ones are
 * published directly. When a watch fails or ends, a timer starts the next attempt, and the status
 * already shown stays until that attempt finishes.
 */
#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/state/timer_factory_provider.h"

#include <algorithm>

ComputeStatusNotifier::~ComputeStatusNotifier() = default;

QCoro::Task<ComputeStatus> ComputeStatusNotifier::build()
{
    ref().onDispose([this] { dispose(); });
    auto first = init();
    co_return co_await first;
}

void ComputeStatusNotifier::dispose()
{
    // The stream and timer callbacks hold a plain this, so both must be stopped here.
    m_subscription.cancel();
    m_reconnectTimer.reset();
}

QCoro::Task<ComputeStatus> ComputeStatusNotifier::init()
{
    auto self = retain();
    m_subscription.cancel();
    AsyncResult<ComputeStatus> first;
    try {
        const Stream<ComputeStatus> stream = ref().read(lanComputeServiceProvider)->watchComputeStatus();
        m_subscription = stream.subscribe(
            [this, first](const ComputeStatus &status) mutable {
                // The first status goes to the waiting init(), whose caller publishes it; setting
                // it here too would publish it twice.
                if (first.isDone())
                    setState(AsyncValue<ComputeStatus>::data(status));
                else
                    first.resolve(status);
            },
            [this, first](std::exception_ptr) mutable {
                scheduleReconnect();
                first.resolve(ComputeStatus::defaultStatus());
            },
            [this, first]() mutable {
                scheduleReconnect();
                first.resolve(ComputeStatus::defaultStatus());
            });
    } catch (...) {
        scheduleReconnect();
        co_return ComputeStatus::defaultStatus();
    }
    const ComputeStatus status = co_await first;
    co_return status;
}

void ComputeStatusNotifier::scheduleReconnect()
{
    if (!mounted())
        return;
    TimerFactory *timers = ref().read(timerFactoryProvider);
    m_reconnectTimer.reset();
    m_reconnectTimer = timers->singleShot(m_reconnectDelay, [this] { fireAndForget(reconnect()); });
    // The timer above already took the old value; this changes just the next wait. Repeated
    // doubling gives 5, 10, 20, 40 and then 60 s, as 80 is cut to the limit.
    m_reconnectDelay = std::clamp(m_reconnectDelay * 2, std::chrono::milliseconds(0), kMaxDelay);
}

QCoro::Task<> ComputeStatusNotifier::reconnect()
{
    auto self = retain();
    if (!mounted() || state().isLoading())
        co_return;
    auto next = init();
    const ComputeStatus status = co_await next;
    if (!mounted())
        co_return;
    // If this attempt failed, init() has already armed the next timer with the longer delay, so
    // the reset counts from the timer after that one.
    m_reconnectDelay = kInitialDelay;
    setState(AsyncValue<ComputeStatus>::data(status));
}

const Provider<LanComputeGrpcService *> lanComputeServiceProvider{
    [](Ref &) { return &LanComputeGrpcService::instance(); }};
const AsyncNotifierProvider<ComputeStatusNotifier> computeStatusProvider;
