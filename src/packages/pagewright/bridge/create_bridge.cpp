/*
 * Each call wires another router into another bridge, so callers wanting to share one must keep
 * the pointer.
 */
#include "packages/pagewright/bridge/create_bridge.h"

#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/runtime/router.h"

std::shared_ptr<SharedBridge> createBridge()
{
    return std::make_shared<SharedBridge>(Router::create(createLaneHost(), defaultLaneCount()));
}
