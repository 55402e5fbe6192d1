/*
 * Backs each provider with its service's shared instance, fetched inside the callback.
 */
#include "core/utils/file_utils_providers.h"

const Provider<FileUtilsService *> fileUtilsServiceProvider{[](Ref &) { return &FileUtilsService::instance(); }};
const Provider<MacosBookmarkService *> macosBookmarkServiceProvider{
    [](Ref &) { return &MacosBookmarkService::instance(); }};
