#pragma once

#include "core/state/providers.h"
#include "features/convert/data/services/format_detection_service.h"

// The format detection page reads the service here once per run and awaits
// its operations.
extern const Provider<FormatDetectionService *> formatDetectionServiceProvider;
