/*
 * Defines both providers; the headers' extern declarations must come first, since they give these
 * const objects external linkage.
 */
#include "core/services/service_providers.h"

#include "core/services/plugin_grpc_service.h"
#include "core/services/storage_setup_providers.h"

const StreamProvider<SystemInfo> systemInfoStreamProvider{
    [](Ref &) { return SystemInfoGrpcService::instance().systemInfoStream(); }};

const FutureProvider<bool> storageSetupReadyProvider{[](Ref &) -> QCoro::Task<bool> { co_return true; }};
