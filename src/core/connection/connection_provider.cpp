/*
 * Exposes the connector to the provider layer: a notifier starts from the current state and then
 * follows the state stream, while a bool is derived from the status stream.
 */
#include "core/connection/connection_provider.h"

NodeAgentConnectionState ConnectionNotifier::build()
{
    // One subscription per build; the old one ends with the old build.
    auto subscription =
        std::make_shared<StreamSubscription>(NodeAgentConnector::instance().connectionStateStream().subscribe(
            [this](const NodeAgentConnectionState &state) { setState(state); }));
    // The captured shared_ptr keeps the move-only subscription alive; without it the handle would
    // be destroyed, and so cancelled, when build() returns.
    ref().onDispose([subscription] { subscription->cancel(); });
    return NodeAgentConnector::instance().state();
}

const StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider{
    [](Ref &) { return NodeAgentConnector::instance().connectionStatusStream(); }};
const NotifierProvider<ConnectionNotifier> connectionNotifierProvider;
const Provider<bool> isConnectedProvider{[](Ref &ref) {
    const AsyncValue<NodeAgentConnectionStatus> status = ref.watch(connectionStatusProvider);
    // A value that comes with an error is ignored, and the connector's state decides instead.
    if (const NodeAgentConnectionStatus *value = status.valueOrNull(); value && !status.hasError())
        return *value == NodeAgentConnectionStatus::connected;
    return NodeAgentConnector::instance().state().status == NodeAgentConnectionStatus::connected;
}};
