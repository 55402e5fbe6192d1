#pragma once

#include <memory>

class LaneHost;
class PdfEngineBindings;

// The host over the process's engine library (or the given bindings).
std::shared_ptr<LaneHost> createLaneHost(std::shared_ptr<PdfEngineBindings> bindings = {});
// Half the processors, at least 2.
int defaultLaneCount(int processors);
int defaultLaneCount();
