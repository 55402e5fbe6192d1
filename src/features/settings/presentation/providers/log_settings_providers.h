#pragma once

#include "core/log/app_log_service.h"
#include "core/state/providers.h"

// The log service the log settings page works on; tests give it their own.
extern const Provider<AppLogService *> appLogServiceProvider;
