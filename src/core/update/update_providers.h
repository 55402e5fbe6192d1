#pragma once

#include "core/state/providers.h"
#include "core/update/client_update_service.h"
#include "core/update/node_agent_supervisor.h"

// The settings page reaches updates and supervision here; tests override them.
extern const Provider<ClientUpdateOperations *> clientUpdateServiceProvider;

extern const Provider<NodeAgentSupervisor *> nodeAgentSupervisorProvider;
