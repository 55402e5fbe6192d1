/*
 * Hands readers a const pointer to the coordinator that the whole process shares.
 */
#include "features/convert/data/services/image_convert_coordinator_provider.h"

const Provider<const ImageConvertCoordinator *> imageConvertCoordinatorProvider{
    [](Ref &) -> const ImageConvertCoordinator * { return &ImageConvertCoordinator::instance(); }};
