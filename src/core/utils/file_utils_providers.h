#pragma once

#include "core/state/providers.h"
#include "core/utils/file_utils_service.h"
#include "core/utils/macos_bookmark_service.h"

// Screens reach the shared file services here, so tests can put fakes behind them.
inline const Provider<FileUtilsService *> fileUtilsServiceProvider{
    [](Ref &) { return &FileUtilsService::instance(); }};

inline const Provider<MacosBookmarkService *> macosBookmarkServiceProvider{
    [](Ref &) { return &MacosBookmarkService::instance(); }};
