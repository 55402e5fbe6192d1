#pragma once

#include "core/state/providers.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_effect_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "features/image_tools/domain/models/exif_tag.h"
#include "features/image_tools/domain/models/image_code_models.h"
#include "features/image_tools/domain/models/image_color_analysis.h"
#include "features/image_tools/domain/models/image_file_info.h"

#include <QCoro/QCoroTask>

#include <functional>

// The image tool pages reach their services only here. A page reads the
// pointer, then hands it (never the container) to runInBackground.
extern const Provider<ImageBarcodeService *> imageBarcodeServiceProvider;
extern const Provider<ImageQrcodeRenderService *> imageQrcodeRenderServiceProvider;
extern const Provider<ImageCompressService *> imageCompressServiceProvider;
extern const Provider<ImageCropService *> imageCropServiceProvider;
extern const Provider<ImageEffectService *> imageEffectServiceProvider;
extern const Provider<ImageMetadataRemoveService *> imageMetadataRemoveServiceProvider;
extern const Provider<ImageResizeService *> imageResizeServiceProvider;
extern const Provider<ImageRotateService *> imageRotateServiceProvider;
extern const Provider<ImageStitchService *> imageStitchServiceProvider;
extern const Provider<ImageWatermarkService *> imageWatermarkServiceProvider;

// The four reading pages take one call of their service each, as an awaited
// step: the default runs the service on a worker; a test puts a coroutine
// here that can wait on a FakeClock, which a blocking fake service could not.
// Each step throws the service's failures.
using ImageExifReadStep = std::function<QCoro::Task<ExifTagMap>(QString path)>;
using ImageInfoInspectStep = std::function<QCoro::Task<ImageFileInfo>(QString path)>;
using ImageColorAnalyzeStep = std::function<QCoro::Task<ImageColorAnalysis>(QString path, int count)>;
using ImageQRCodeDecodeStep = std::function<QCoro::Task<ImageQRCodeDecodeResult>(QString path)>;
extern const Provider<ImageExifReadStep> imageExifServiceProvider;
extern const Provider<ImageInfoInspectStep> imageInfoServiceProvider;
extern const Provider<ImageColorAnalyzeStep> imageColorAnalysisServiceProvider;
extern const Provider<ImageQRCodeDecodeStep> imageQRCodeServiceProvider;
