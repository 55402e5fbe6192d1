/*
 * Keeps the runs that continue without a chat view and turns each run's gateway watch into a
 * stream. The registry publishes its map by replacing the whole state, and only when an entry
 * really changes. The watcher is built per binding: it queues a first signal, subscribes to the
 * gateway once somebody listens, and forwards signals, failure and end until the listener cancels
 * or the build is disposed.
 */
#include "features/llm/presentation/providers/run_session_registry.h"

#include "core/async/async_result.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <memory>

QMap<QString, BackgroundRunBinding> BackgroundRunRegistry::build()
{
    // The values are not used; watching them makes a change rebuild the notifier, and the rebuild
    // returns an empty map.
    ref().watch(profileIdentityScopeProvider);
    ref().watch(activeSpaceIdProvider);
    return {};
}

void BackgroundRunRegistry::track(const BackgroundRunBinding &binding)
{
    if (binding.projectId.isEmpty() || binding.threadId.isEmpty() || binding.runId.isEmpty())
        return;
    const QMap<QString, BackgroundRunBinding> &current = state();
    const auto found = current.constFind(binding.threadId);
    if (found != current.constEnd() && *found == binding)
        return;
    // Edits a copy so that the published map stays untouched until setState. The insert replaces
    // another run of the same thread.
    QMap<QString, BackgroundRunBinding> next = current;
    next.insert(binding.threadId, binding);
    setState(std::move(next));
}

void BackgroundRunRegistry::remove(const QString &threadId, const QString &runId)
{
    const QMap<QString, BackgroundRunBinding> &current = state();
    const auto found = current.constFind(threadId);
    // A late removal must not hit a successor: if the thread now holds run r2, remove with r1
    // changes nothing.
    if (found == current.constEnd() || found->runId != runId)
        return;
    QMap<QString, BackgroundRunBinding> next = current;
    next.remove(threadId);
    setState(std::move(next));
}

namespace {

// Groups the outgoing stream with the incoming subscription, so one weak pointer is enough to
// reach both.
struct BackgroundWatch
{
    StreamController<RunWatchSignal> controller;
    StreamSubscription watch;
};

} // namespace

const StreamProviderFamily<RunWatchSignal, BackgroundRunBinding> backgroundRunWatcherProvider{
    [](Ref &ref, const BackgroundRunBinding &binding) -> Stream<RunWatchSignal> {
        RunWorkspaceGateway *gateway = ref.watch(runWorkspaceGatewayProvider);
        // The build owns the watch; the stream's callbacks only look it up.
        auto state = std::make_shared<BackgroundWatch>();
        // This callback's strong pointer keeps the watch alive for as long as the build keeps its
        // dispose callbacks.
        ref.onDispose([state] { state->watch.cancel(); });
        // The controller is part of this object and stores the callbacks below; a strong pointer
        // in them would form a cycle that never frees it.
        std::weak_ptr<BackgroundWatch> weak = state;
        state->controller.add(RunWatchSignal{binding.runId, false});
        const QString runId = binding.runId;
        // The watch starts on the next pass, after the first signal reached
        // the listener: a watch that ends at once must not overtake it.
        state->controller.setOnListen([weak, gateway, runId] {
            postToEventLoop([weak, gateway, runId] {
                const std::shared_ptr<BackgroundWatch> owner = weak.lock();
                // Between posting and running, the build may have been disposed or the listener
                // may have left; subscribing then would start a watch nobody reads.
                if (!owner || owner->controller.isClosed() || !owner->controller.hasListener())
                    return;
                owner->watch = gateway->watchRun(runId).subscribe(
                    [weak](const RunWatchSignal &signal) {
                        if (auto s = weak.lock(); s && !s->controller.isClosed())
                            s->controller.add(signal);
                    },
                    [weak](std::exception_ptr error) {
                        // The error goes first, since nothing can be added once the controller is
                        // closed.
                        if (auto s = weak.lock(); s && !s->controller.isClosed()) {
                            s->controller.addError(error);
                            s->controller.close();
                        }
                    },
                    [weak] {
                        if (auto s = weak.lock(); s && !s->controller.isClosed())
                            s->controller.close();
                    });
            });
        });
        state->controller.setOnCancel([weak] {
            if (auto s = weak.lock())
                s->watch.cancel();
        });
        return state->controller.stream();
    }};

const NotifierProvider<BackgroundRunRegistry> backgroundRunRegistryProvider;
