#include "core/connection/connection_provider.h"

NodeAgentConnectionState ConnectionNotifier::build()
{
    // One subscription per build; the old one ends with the old build.
    auto subscription = std::make_shared<StreamSubscription>(NodeAgentConnector::instance().connectionStateStream().subscribe(
        [this](const NodeAgentConnectionState &state) { setState(state); }));
    ref().onDispose([subscription] { subscription->cancel(); });
    return NodeAgentConnector::instance().state();
}
