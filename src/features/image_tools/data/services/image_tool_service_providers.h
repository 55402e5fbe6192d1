/*
 * Declares one provider constant for each image tool service, so that a page can ask for a service
 * by its provider instead of calling instance() itself. The values are plain pointers to shared
 * objects and carry no ownership. A new service needs its include and extern declaration here and
 * a matching definition in the source file.
 */
#pragma once

#include "core/state/providers.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/code/image_qrcode_service.h"
#include "features/image_tools/data/services/image_color_analysis_service.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_effect_service.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_info_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/data/services/overlay/image_overlay_service.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"

// The image tool pages reach their services only here. A page reads the
// pointer once per run and awaits its operation; tests override these with
// fakes (the reading services' operations are virtual for that).
extern const Provider<ImageBarcodeService *> imageBarcodeServiceProvider;
// Not to be confused with imageQRCodeServiceProvider below: the two differ in capitals and in the
// word Render, and lead to separate classes.
extern const Provider<ImageQrcodeRenderService *> imageQrcodeRenderServiceProvider;
extern const Provider<ImageCompressService *> imageCompressServiceProvider;
extern const Provider<ImageCropService *> imageCropServiceProvider;
extern const Provider<ImageEffectService *> imageEffectServiceProvider;
extern const Provider<ImageMetadataRemoveService *> imageMetadataRemoveServiceProvider;
extern const Provider<ImageOverlayService *> imageOverlayServiceProvider;
// ImageResizeService is final, with a private constructor and no virtual operations, so this
// pointer cannot lead to a subclass that behaves differently.
extern const Provider<ImageResizeService *> imageResizeServiceProvider;
extern const Provider<ImageRotateService *> imageRotateServiceProvider;
// The same holds for ImageStitchService: it is final and can be built only by its own instance().
extern const Provider<ImageStitchService *> imageStitchServiceProvider;
extern const Provider<ImageWatermarkService *> imageWatermarkServiceProvider;

extern const Provider<ImageExifService *> imageExifServiceProvider;
extern const Provider<ImageInfoService *> imageInfoServiceProvider;
extern const Provider<ImageColorAnalysisService *> imageColorAnalysisServiceProvider;
extern const Provider<ImageQRCodeService *> imageQRCodeServiceProvider;
