/*
 * Exposes the update service and the supervisor, fetched inside the callbacks.
 */
#include "core/update/update_providers.h"

// The return type converts the service to its interface.
const Provider<ClientUpdateOperations *> clientUpdateServiceProvider{
    [](Ref &) -> ClientUpdateOperations * { return &ClientUpdateService::instance(); }};
const Provider<NodeAgentSupervisor *> nodeAgentSupervisorProvider{
    [](Ref &) { return &NodeAgentSupervisor::instance(); }};
