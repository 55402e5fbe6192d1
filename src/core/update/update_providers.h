#pragma once

#include "core/state/providers.h"
#include "core/update/client_update_service.h"
#include "core/update/node_agent_supervisor.h"

// The settings page reaches updates and supervision here; tests override them.
inline const Provider<ClientUpdateOperations *> clientUpdateServiceProvider{
    [](Ref &) -> ClientUpdateOperations * { return &ClientUpdateService::instance(); }};

inline const Provider<NodeAgentSupervisor *> nodeAgentSupervisorProvider{
    [](Ref &) { return &NodeAgentSupervisor::instance(); }};
