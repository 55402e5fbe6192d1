/*
 * Streams the progress of a knowledge base's ingest batch and reconnects when the source fails.
 * Each provider build creates a follower, which subscribes to the watcher once its own stream has
 * a listener and forwards the snapshots. A failure, or an end before a terminal snapshot, reaches
 * the listener as an error and leads to a new attempt after a growing delay. A terminal snapshot
 * closes the stream and invalidates the file list.
 */
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"

#include "base/errors.h"
#include "core/connection/connection_provider.h"
#include "core/state/timer_factory_provider.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr std::chrono::milliseconds kFirstDelay = std::chrono::seconds(1);
constexpr std::chrono::milliseconds kLongestDelay = std::chrono::seconds(30);

// One build's following of a batch. The controller's stream is what the
// provider holds; the follower lives until the build is disposed.
class IngestProgressFollower final : public std::enable_shared_from_this<IngestProgressFollower>
{
public:
    IngestProgressFollower(QString knowledgeBaseId, std::optional<QString> batchId, KBIngestProgressWatcher watcher,
                           TimerFactory *timers, std::function<void()> onTerminal)
        : m_knowledgeBaseId(std::move(knowledgeBaseId))
        , m_batchId(std::move(batchId))
        , m_watcher(std::move(watcher))
        , m_timers(timers)
        , m_onTerminal(std::move(onTerminal))
    {
    }

    Stream<IngestBatchProgress> start()
    {
        // The controller is a member, so a callback that owned the follower would keep it alive in
        // a cycle. weak_from_this also requires that a shared_ptr already owns the follower.
        std::weak_ptr<IngestProgressFollower> weak = weak_from_this();
        m_controller.setOnListen([weak] {
            if (auto self = weak.lock())
                self->subscribe();
        });
        return m_controller.stream();
    }

    void dispose()
    {
        // Set first, so that a timer or stream callback arriving late finds the follower closed
        // and does nothing.
        m_closed = true;
        m_timer.reset();
        m_subscription.cancel();
        m_controller.close();
    }

private:
    // Which subscription an event belongs to: events of an attempt that
    // already failed or completed change nothing.
    struct Attempt
    {
        bool completed = false;
        bool failed = false;
    };

    void subscribe()
    {
        if (m_closed)
            return;
        // Shared with the callbacks so that each event is judged by its own attempt, even after a
        // later subscribe has replaced the subscription.
        auto attempt = std::make_shared<Attempt>();
        std::weak_ptr<IngestProgressFollower> weak = weak_from_this();
        try {
            Stream<IngestBatchProgress> progress = m_watcher(m_knowledgeBaseId, m_batchId);
            m_subscription = progress.subscribe(
                [weak, attempt](const IngestBatchProgress &snapshot) {
                    if (auto self = weak.lock())
                        self->onSnapshot(*attempt, snapshot);
                },
                [weak, attempt](std::exception_ptr error) {
                    if (auto self = weak.lock())
                        self->retry(*attempt, std::move(error));
                },
                [weak, attempt] {
                    // An end without a terminal snapshot counts as a failure; after a terminal
                    // one, retry ignores it.
                    if (auto self = weak.lock())
                        self->retry(*attempt, std::make_exception_ptr(StateError(kIngestStreamEndedText)));
                });
        } catch (...) {
            // A watcher that throws instead of returning a stream takes the same retry path.
            retry(*attempt, std::current_exception());
        }
    }

    void onSnapshot(Attempt &attempt, const IngestBatchProgress &snapshot)
    {
        if (m_closed || attempt.failed)
            return;
        // A snapshot shows that the source is answering, so the next failure waits only one second
        // again.
        m_delay = kFirstDelay;
        m_controller.add(snapshot);
        if (!snapshot.isTerminal())
            return;
        attempt.completed = true;
        // Closed before the callback runs, so nothing the invalidation triggers can start another
        // attempt.
        m_closed = true;
        m_onTerminal();
        m_subscription.cancel();
        m_controller.close();
    }

    void retry(Attempt &attempt, std::exception_ptr error)
    {
        if (m_closed || attempt.failed || attempt.completed)
            return;
        // Marked before the error goes out, so an error followed by the end of the same stream
        // schedules a single retry.
        attempt.failed = true;
        m_controller.addError(std::move(error));
        m_subscription.cancel();
        std::weak_ptr<IngestProgressFollower> weak = weak_from_this();
        // Replacing the member cancels any earlier timer: one at most.
        m_timer = m_timers->singleShot(m_delay, [weak] {
            if (auto self = weak.lock())
                self->subscribe();
        });
        // The timer above took the old delay; the doubled one is for the next failure. Repeated
        // failures wait 1, 2, 4, 8 and 16 seconds, then 30, because 32 is cut to the limit.
        m_delay = std::clamp(m_delay * 2, kFirstDelay, kLongestDelay);
    }

    QString m_knowledgeBaseId;
    std::optional<QString> m_batchId;
    KBIngestProgressWatcher m_watcher;
    TimerFactory *m_timers;
    std::function<void()> m_onTerminal;
    StreamController<IngestBatchProgress> m_controller{StreamKind::single};
    StreamSubscription m_subscription;
    std::unique_ptr<Timer> m_timer;
    bool m_closed = false;
    std::chrono::milliseconds m_delay = kFirstDelay;
};

} // namespace

Stream<IngestBatchProgress> followIngestProgress(Ref &ref, const QString &knowledgeBaseId)
{
    const std::optional<QString> batchId = ref.watch(activeIngestBatchIdProvider(knowledgeBaseId));
    // The status value itself is not used; watching it makes a connection change rebuild the
    // provider, which starts a fresh follower at the shortest delay.
    ref.watch(connectionStatusProvider);
    KBIngestProgressWatcher watcher = ref.read(kbIngestProgressWatcherProvider);
    TimerFactory *timers = ref.read(timerFactoryProvider);
    // The terminal callback keeps this raw pointer, so the container must outlive the follower.
    ProviderContainer *container = &ref.container();
    auto follower = std::make_shared<IngestProgressFollower>(
        knowledgeBaseId, batchId, std::move(watcher), timers,
        [container, knowledgeBaseId] { container->invalidate(kbFileListProvider(knowledgeBaseId)); });
    // This callback holds the lasting ownership of the follower, since its own callbacks capture
    // it weakly; without it the follower would be destroyed on return.
    ref.onDispose([follower] { follower->dispose(); });
    return follower->start();
}

const Provider<KBIngestProgressWatcher> kbIngestProgressWatcherProvider{[](Ref &) {
    return KBIngestProgressWatcher([](const QString &knowledgeBaseId, const std::optional<QString> &batchId) {
        // The service instance is looked up at each call, not when the provider is built.
        return KBIngestGrpcService::instance().watchIngestProgress(knowledgeBaseId, batchId);
    });
}};
const Provider<KBIngestBatchCanceller> kbIngestBatchCancellerProvider{[](Ref &) {
    return KBIngestBatchCanceller([](QString knowledgeBaseId, QString batchId) {
        return KBIngestGrpcService::instance().cancelIngestBatch(std::move(knowledgeBaseId), std::move(batchId));
    });
}};
const NotifierProviderFamily<ActiveIngestBatchIdNotifier, QString> activeIngestBatchIdProvider;
const StreamProviderFamily<IngestBatchProgress, QString> ingestProgressProvider{&followIngestProgress};
