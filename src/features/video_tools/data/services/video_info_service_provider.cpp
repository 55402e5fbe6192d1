/*
 * Hands out the one shared VideoInfoService through the provider container.
 */
#include "features/video_tools/data/services/video_info_service_provider.h"

const Provider<const VideoInfoService *> videoInfoServiceProvider{
    [](Ref &) -> const VideoInfoService * { return &VideoInfoService::instance(); }};
