#pragma once

#include "features/environment/data/services/environment_services.h"

#include <type_traits>

// The service a section's fake stands in for: software has its own, the rest share one template.
template <typename Model>
using EnvironmentFactsServiceOf =
    std::conditional_t<std::is_same_v<Model, SoftwareInfo>, SoftwareEnvironmentService, EnvironmentFactsService<Model>>;
