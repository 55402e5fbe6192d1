/*
 * Hands readers a plain pointer to the one shared detection service.
 */
#include "features/convert/data/services/format_detection_service_provider.h"

const Provider<FormatDetectionService *> formatDetectionServiceProvider{
    [](Ref &) -> FormatDetectionService * { return &FormatDetectionService::instance(); }};
