/*
 * Offers the shared AppLogService instance as a provider value callers don't own.
 */
#include "features/settings/presentation/providers/log_settings_providers.h"

const Provider<AppLogService *> appLogServiceProvider{[](Ref &) { return &AppLogService::instance(); }};
