/*
 * Finds, checks and describes the pictures for a stitch. A picker, a folder scan or a drop yields
 * a list of paths, which StitchImageAdds passes to the page's addImageFiles(); loadImageItem()
 * turns a path into a list entry, and stitchRequest() turns entries and settings into the
 * service's input. Scans run in the background, and each coroutine checks a QPointer to the page
 * after waiting, before it touches a member again.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <algorithm>

namespace {

// Enough to prove the file decodes without holding the whole picture.
constexpr int kProbeSide = 64;

} // namespace

// Built on first use and then shared by reference. C++ makes that first initialisation
// thread-safe, which matters because background scans read the list too.
const QStringList &StitchActions::acceptedExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp"), QStringLiteral("bmp")};
    return extensions;
}

// Names for display, one per format: JPG stands for both jpg and jpeg, so 4 names cover 5
// extensions.
const QStringList &StitchActions::supportedFormats()
{
    static const QStringList formats{QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                     QStringLiteral("BMP")};
    return formats;
}

// Judged from the path alone; whether the content is a picture is settled later by
// loadImageItem().
bool StitchActions::isAcceptedPath(const QString &path)
{
    return ImageFolderScanner::hasExtension(path, acceptedExtensions());
}

QCoro::Task<QStringList> StitchActions::pickImageFiles()
{
    // The leading :: selects the free function. Without it the name would find this member, which
    // takes no arguments, and the call would not compile.
    auto pick = ::pickImageFiles(acceptedExtensions());
    co_return co_await pick;
}

StitchImageAdds::StitchImageAdds(ProviderContainer &container, QObject *page)
    : m_addContainer(container)
    , m_addPage(page)
{
}

StitchImageAdds::~StitchImageAdds() = default;

// Each add reads its members only while the page (and so this) is alive.
QCoro::Task<> StitchImageAdds::addImages()
{
    // A local pointer, because `this` is part of the page: once the page is destroyed even
    // m_addPage may not be read, while the local turns null.
    const QPointer<QObject> page(m_addPage);
    auto pick = StitchActions::pickImageFiles();
    const QStringList paths = co_await pick;
    if (!page || paths.isEmpty())
        co_return;
    auto adding = addImageFiles(paths);
    co_await adding;
}

QCoro::Task<> StitchImageAdds::addImagesFromFolder()
{
    const QPointer<QObject> page(m_addPage);
    auto pick = pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (!page || !folder)
        co_return;
    // A copy of its own for the background lambda, which may still be running after the page has
    // closed.
    const QString chosen = *folder;
    auto scan = awaitOutcome(runInBackground([chosen] { return StitchActions::scanFolderForImages(chosen); }),
                             imageLoadErrorText);
    const Outcome<QStringList> found = co_await scan;
    if (!page)
        co_return;
    // A failed scan is kept apart from a folder without pictures: the first is reported as a load
    // failure, the second gets a warning.
    if (!found) {
        // The pictures added before stay.
        reportImageLoadFailure(m_addContainer, found.failure());
        co_return;
    }
    if (found->isEmpty()) {
        m_addContainer.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_addContainer, QStringLiteral("image_tools.common.folder_no_images"),
                              QStringLiteral("文件夹中没有找到支持的图片文件")));
        co_return;
    }
    auto adding = addImageFiles(*found);
    co_await adding;
}

QCoro::Task<> StitchImageAdds::handleDroppedFiles(QStringList paths)
{
    if (paths.isEmpty())
        co_return;
    const QPointer<QObject> page(m_addPage);
    auto resolve = awaitOutcome(runInBackground([paths] { return StitchActions::resolveDroppedPaths(paths); }),
                                imageLoadErrorText);
    const Outcome<QStringList> found = co_await resolve;
    if (!page)
        co_return;
    if (!found) {
        reportImageLoadFailure(m_addContainer, found.failure());
        co_return;
    }
    // Unlike an empty folder, a drop without accepted files ends without a message.
    if (found->isEmpty())
        co_return;
    auto adding = addImageFiles(*found);
    co_await adding;
}

// The page is the context object of these connections, so Qt ends them when it is destroyed and
// the lambdas cannot run with a dangling `this`. StitchImageAdds is no QObject and could not serve
// as the context itself.
void StitchImageAdds::addFromDropZone(ImageDropZone *zone)
{
    QObject::connect(zone, &ImageDropZone::selectImageRequested, m_addPage, [this] { fireAndForget(addImages()); });
    QObject::connect(zone, &ImageDropZone::selectFolderRequested, m_addPage,
                     [this] { fireAndForget(addImagesFromFolder()); });
    QObject::connect(zone, &ImageDropZone::filesDropped, m_addPage,
                     [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
}

// Side by side, the two minimum widths and the zero gap add up to 560 + 300 + 0 = 860. Stacked,
// 420 for the pictures and at most 380 for the panel make 800 in height.
AdaptiveSidePanelOptions StitchActions::sidePanelOptions()
{
    return {.primaryFlex = 2,
            .sidePanelFlex = 1,
            .minPrimaryWidth = 560,
            .minSidePanelWidth = 300,
            .maxSidePanelWidth = 380,
            .sidePanelWidthFactor = 0.3,
            .gap = 0,
            .stackedSidePanelMaxHeight = 380,
            // The toolbar, a row of pictures or layers and the preview.
            .stackedPrimaryMinHeight = 420};
}

QWidget *StitchActions::sidePanelBody(QWidget *workingArea, QWidget *panel, QWidget *parent)
{
    return toolScrollArea(new AdaptiveSidePanelLayout(workingArea, panel, sidePanelOptions()), parent);
}

QStringList StitchActions::scanFolderForImages(const QString &folder)
{
    QStringList found = ImageFolderScanner::scan(folder, acceptedExtensions(), true);
    // Makes the order independent of how the folder was listed. By code units B.png comes before
    // a.png, and img10.png before img2.png.
    std::sort(found.begin(), found.end()); // QString compares code units
    return found;
}

// The set answers whether a path was seen, the list keeps the order. Dropping /p/b.png and then
// /p, which holds a.png and b.png, gives /p/b.png, /p/a.png. An exception from a folder scan
// leaves this function, so the drop then yields no paths at all.
QStringList StitchActions::resolveDroppedPaths(const QStringList &paths)
{
    QStringList resolved;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            resolved << path;
        }
    };
    for (const QString &path : paths) {
        // Directories are tested first, so a folder named x.png is scanned and not taken for a
        // picture.
        if (ImageFolderScanner::isDirectory(path)) {
            for (const QString &found : scanFolderForImages(path))
                add(found);
        } else if (ImageFolderScanner::isFile(path) && isAcceptedPath(path)) {
            add(path);
        }
    }
    return resolved;
}

std::optional<StitchImageItem> StitchActions::loadImageItem(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        // The size comes from the file's own data, while the small decode below proves that the
        // pixels can be read and shows which way up the picture ends.
        const std::optional<QSize> stored = RasterDecoder::peekSize(readWholeFile(path));
        const std::optional<QImage> probe = ImageThumbnailCache::decodeScaled(path, kProbeSide);
        // Thrown inside the try so that an unreadable picture takes the same route as a decoder
        // error: logged, then no item.
        if (!stored || !probe || stored->isEmpty())
            throw std::runtime_error("not a picture");
        // Stored 4000x3000 with a 48x64 probe means the picture is turned, so the size becomes
        // 3000x4000. A square probe shows no direction, as when 1000x999 shrinks to 64x64, and the
        // stored size is kept.
        QSize size = *stored;
        // The stored size is before orientation; an upright JPEG turns it.
        if (size.width() != size.height() && (size.width() > size.height()) != (probe->width() > probe->height())
            && probe->width() != probe->height())
            size.transpose();
        return StitchImageItem{path, lastPathSegment(path), size.width(), size.height(), true};
    } catch (const std::exception &error) {
        Log::d(QStringLiteral("无法解析图片: ") + path + QStringLiteral(", 错误: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// The caller chooses the pictures: whatever is passed in goes into the request, in the same order,
// without a look at its selection flag.
ImageStitchRequest StitchActions::stitchRequest(const QList<StitchImageItem> &images, const StitchSettings &settings,
                                                const QString &suffix)
{
    QList<StitchImage> pictures;
    for (const StitchImageItem &item : images)
        pictures << StitchImage{item.path, item.name};
    // The direction code is converted to the service's own type here, while the width and height
    // modes are passed on as stored. The suffix comes separately because it is not a field of the
    // settings.
    return {.images = pictures,
            .direction = stitchDirectionFromSetting(settings.direction),
            .columns = settings.columns,
            .spacing = settings.spacing,
            .backgroundColor = settings.backgroundColor,
            .unifiedWidth = settings.widthMode,
            .unifiedHeight = settings.heightMode,
            .outputDir = settings.outputDir,
            .outputFormat = settings.outputFormat,
            .quality = settings.quality,
            .suffix = suffix};
}
