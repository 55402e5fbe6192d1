/*
 * Defines a provider that hands out the process-wide reporter's address.
 */
#include "core/telemetry/telemetry_providers.h"

const Provider<TelemetryReporter *> telemetryReporterProvider{[](Ref &) { return &TelemetryReporter::instance(); }};
