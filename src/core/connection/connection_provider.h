#pragma once

#include "core/connection/node_agent_connection.h"
#include "core/state/providers.h"

// The connection state as screens watch it. Not final: tests override the
// provider with a notifier they set by hand, since this edition never
// publishes a state.
class ConnectionNotifier : public Notifier<NodeAgentConnectionState>
{
public:
    NodeAgentConnectionState build() override;
};

inline const StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider{
    [](Ref &) { return NodeAgentConnector::instance().connectionStatusStream(); }};

inline const NotifierProvider<ConnectionNotifier> connectionNotifierProvider;

// The stream's value when it has one, else the connector's current status.
inline const Provider<bool> isConnectedProvider{[](Ref &ref) {
    const AsyncValue<NodeAgentConnectionStatus> status = ref.watch(connectionStatusProvider);
    if (const NodeAgentConnectionStatus *value = status.valueOrNull(); value && !status.hasError())
        return *value == NodeAgentConnectionStatus::connected;
    return NodeAgentConnector::instance().state().status == NodeAgentConnectionStatus::connected;
}};
