#pragma once

#include "core/state/providers.h"
#include "core/telemetry/telemetry_reporter.h"

// The reporter the router and the start-up record through; tests override it.
extern const Provider<TelemetryReporter *> telemetryReporterProvider;
