#pragma once

#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/run_records.h"

#include <optional>

namespace tessaramundelion::facade::llm {
class AgentFailure;
class AgentPlan;
class Run;
class RunCancellation;
class RunInterruption;
} // namespace tessaramundelion::facade::llm

// Pure mappings from the node agent's run records to the domain values.
RunInfo mapRunInfo(const tessaramundelion::facade::llm::Run &run);
AgentPlan mapAgentPlan(const tessaramundelion::facade::llm::AgentPlan &plan);
RunCancellation mapRunCancellation(const tessaramundelion::facade::llm::RunCancellation &cancellation);
RunInterruption mapRunInterruption(const tessaramundelion::facade::llm::RunInterruption &interruption);
// None when present is false.
std::optional<AgentFailureInfo> mapStreamFailure(const tessaramundelion::facade::llm::AgentFailure &failure,
                                                 bool present);
