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

extern const StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider;

extern const NotifierProvider<ConnectionNotifier> connectionNotifierProvider;

// The stream's value when it has one, else the connector's current status.
extern const Provider<bool> isConnectedProvider;
