#include "features/image_tools/data/services/image_tool_service_providers.h"

#include "core/async/background.h"
#include "features/image_tools/data/services/code/image_qrcode_service.h"
#include "features/image_tools/data/services/image_color_analysis_service.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_info_service.h"

namespace {

template <typename Service>
Service *theImageService(Ref &)
{
    return &Service::instance();
}

// A named task each: g++ 12 destroys a temporary inside co_await twice.
QCoro::Task<ExifTagMap> readExifOnWorker(QString path)
{
    const ImageExifService *service = &ImageExifService::instance();
    auto work = runInBackground([service, path] { return service->read(path); });
    co_return co_await work;
}

QCoro::Task<ImageFileInfo> inspectOnWorker(QString path)
{
    const ImageInfoService *service = &ImageInfoService::instance();
    auto work = runInBackground([service, path] { return service->inspect(path); });
    co_return co_await work;
}

QCoro::Task<ImageColorAnalysis> analyzeColorsOnWorker(QString path, int count)
{
    const ImageColorAnalysisService *service = &ImageColorAnalysisService::instance();
    auto work = runInBackground([service, path, count] { return service->analyze(path, count); });
    co_return co_await work;
}

QCoro::Task<ImageQRCodeDecodeResult> decodeQRCodeOnWorker(QString path)
{
    const ImageQRCodeService *service = &ImageQRCodeService::instance();
    auto work = runInBackground([service, path] { return service->decodeFile(path); });
    co_return co_await work;
}

} // namespace

const Provider<ImageBarcodeService *> imageBarcodeServiceProvider{theImageService<ImageBarcodeService>};
const Provider<ImageQrcodeRenderService *> imageQrcodeRenderServiceProvider{theImageService<ImageQrcodeRenderService>};
const Provider<ImageCompressService *> imageCompressServiceProvider{theImageService<ImageCompressService>};
const Provider<ImageCropService *> imageCropServiceProvider{theImageService<ImageCropService>};
const Provider<ImageEffectService *> imageEffectServiceProvider{theImageService<ImageEffectService>};
const Provider<ImageMetadataRemoveService *> imageMetadataRemoveServiceProvider{
    theImageService<ImageMetadataRemoveService>};
const Provider<ImageResizeService *> imageResizeServiceProvider{theImageService<ImageResizeService>};
const Provider<ImageRotateService *> imageRotateServiceProvider{theImageService<ImageRotateService>};
const Provider<ImageStitchService *> imageStitchServiceProvider{theImageService<ImageStitchService>};
const Provider<ImageWatermarkService *> imageWatermarkServiceProvider{theImageService<ImageWatermarkService>};

const Provider<ImageExifReadStep> imageExifServiceProvider{[](Ref &) { return ImageExifReadStep(readExifOnWorker); }};
const Provider<ImageInfoInspectStep> imageInfoServiceProvider{
    [](Ref &) { return ImageInfoInspectStep(inspectOnWorker); }};
const Provider<ImageColorAnalyzeStep> imageColorAnalysisServiceProvider{
    [](Ref &) { return ImageColorAnalyzeStep(analyzeColorsOnWorker); }};
const Provider<ImageQRCodeDecodeStep> imageQRCodeServiceProvider{
    [](Ref &) { return ImageQRCodeDecodeStep(decodeQRCodeOnWorker); }};
