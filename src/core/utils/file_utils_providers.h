#pragma once

#include "core/state/providers.h"
#include "core/utils/file_utils_service.h"
#include "core/utils/macos_bookmark_service.h"

// Screens reach the shared file services here, so tests can put fakes behind them.
extern const Provider<FileUtilsService *> fileUtilsServiceProvider;

extern const Provider<MacosBookmarkService *> macosBookmarkServiceProvider;
