/*
 * Defines the provider constants that the header declares, all through one function template that
 * answers the address of a service's shared instance. Including the header matters for linking: a
 * const at namespace scope is private to its source file unless an extern declaration came first.
 */
#include "features/image_tools/data/services/image_tool_service_providers.h"

namespace {

// The Ref goes unused because the services depend on no other provider. The pointer is borrowed
// from instance(), so whoever reads it must not delete it.
template <typename Service>
Service *theImageService(Ref &)
{
    return &Service::instance();
}

} // namespace

// The service type has to be spelled out, since the function's parameter gives the compiler
// nothing to deduce it from.
const Provider<ImageBarcodeService *> imageBarcodeServiceProvider{theImageService<ImageBarcodeService>};
const Provider<ImageQrcodeRenderService *> imageQrcodeRenderServiceProvider{theImageService<ImageQrcodeRenderService>};
const Provider<ImageCompressService *> imageCompressServiceProvider{theImageService<ImageCompressService>};
const Provider<ImageCropService *> imageCropServiceProvider{theImageService<ImageCropService>};
const Provider<ImageEffectService *> imageEffectServiceProvider{theImageService<ImageEffectService>};
const Provider<ImageMetadataRemoveService *> imageMetadataRemoveServiceProvider{
    theImageService<ImageMetadataRemoveService>};
const Provider<ImageOverlayService *> imageOverlayServiceProvider{theImageService<ImageOverlayService>};
const Provider<ImageResizeService *> imageResizeServiceProvider{theImageService<ImageResizeService>};
const Provider<ImageRotateService *> imageRotateServiceProvider{theImageService<ImageRotateService>};
const Provider<ImageStitchService *> imageStitchServiceProvider{theImageService<ImageStitchService>};
const Provider<ImageWatermarkService *> imageWatermarkServiceProvider{theImageService<ImageWatermarkService>};

const Provider<ImageExifService *> imageExifServiceProvider{theImageService<ImageExifService>};
const Provider<ImageInfoService *> imageInfoServiceProvider{theImageService<ImageInfoService>};
const Provider<ImageColorAnalysisService *> imageColorAnalysisServiceProvider{
    theImageService<ImageColorAnalysisService>};
const Provider<ImageQRCodeService *> imageQRCodeServiceProvider{theImageService<ImageQRCodeService>};
