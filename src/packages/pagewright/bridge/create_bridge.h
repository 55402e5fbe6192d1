#pragma once

#include <memory>

class SharedBridge;

// A bridge over a fresh router on the process's engine, with as many lanes
// as defaultLaneCount gives.
std::shared_ptr<SharedBridge> createBridge();
