/*
 * Finds the pictures for a batch and turns each path into a list entry holding its pixel size.
 * Picked, scanned and dropped paths are filtered by one extension list. Loading decodes a
 * thumbnail first, then compares its orientation with the size read from the file. A picture that
 * fails on the way becomes an empty result and a debug line, so a caller can go on with the next
 * path.
 */
#include "features/image_tools/ui/pages/image_batch_watermark/batch_watermark_models.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/file/file_read_budget.h"
#include "core/log/log.h"
#include "core/raster/raster_decoder.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QFile>

namespace {

// Headers sit near the start; a picture whose size lies further in is read whole.
constexpr qint64 kHeaderBytes = 512 * 1024;

// Example: a 100 KB file comes back whole in the first read, so a failed peek is final. A file of
// 512 KB or more fills the head and gets a second, full read before it is given up.
std::optional<QSize> peekFileSize(const QString &path)
{
    const QByteArray head = FileReadBudget::readHead(path, kHeaderBytes);
    if (std::optional<QSize> size = RasterDecoder::peekSize(head))
        return size;
    if (head.size() < kHeaderBytes)
        return std::nullopt;
    return RasterDecoder::peekSize(readWholeFile(path));
}

} // namespace

const QStringList &WatermarkActions::extensions()
{
    // Built on the first call and shared afterwards; that initialisation is thread-safe, which
    // matters because the scans use the list from workers.
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp")};
    return list;
}

QCoro::Task<QStringList> WatermarkActions::pickFiles()
{
    auto pick = pickImageFiles(extensions());
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> WatermarkActions::pickFolder()
{
    auto pick = pickOutputFolder();
    co_return co_await pick;
}

QStringList WatermarkActions::scanDirectoryForImages(const QString &folder)
{
    return ImageFolderScanner::scanKeepingFound(folder, extensions());
}

QStringList WatermarkActions::resolveDroppedPaths(const QStringList &paths)
{
    // Duplicates stay in: a file dropped together with its own folder appears twice here, and
    // addFiles on the page drops the repeat. Unsupported files and paths that are neither file nor
    // folder are passed over silently.
    QStringList found;
    for (const QString &path : paths) {
        if (ImageFolderScanner::isFile(path)) {
            if (ImageFolderScanner::hasExtension(path, extensions()))
                found << path;
        } else if (ImageFolderScanner::isDirectory(path)) {
            found << scanDirectoryForImages(path);
        }
    }
    return found;
}

QSize WatermarkActions::readImageSize(const QString &path, const std::optional<QSize> &uprightThumbnail)
{
    const std::optional<QSize> stored = peekFileSize(path);
    if (!stored || stored->isEmpty())
        throw FormatError(QStringLiteral("无法识别图片尺寸"));
    if (!uprightThumbnail)
        return *stored;
    // A JPEG turned by its orientation is written turned: the batch compares that size.
    const bool storedWide = stored->width() > stored->height();
    const bool storedTall = stored->width() < stored->height();
    const bool shownWide = uprightThumbnail->width() > uprightThumbnail->height();
    const bool shownTall = uprightThumbnail->width() < uprightThumbnail->height();
    return (storedWide && shownTall) || (storedTall && shownWide) ? stored->transposed() : *stored;
}

namespace {

// The picture's entry; throws when it cannot be read.
QCoro::Task<BatchWatermarkFile> readImageFile(QString path)
{
    auto thumbnail = ImageThumbnailCache::load(path);
    const std::optional<QImage> image = co_await thumbnail;
    if (!image)
        throw FormatError(QStringLiteral("Cannot parse image file"));
    // The lambda copies the path and size, so the worker does not reach into this coroutine's
    // frame.
    const QSize upright = image->size();
    auto sizing = runInBackground([path, upright] { return WatermarkActions::readImageSize(path, upright); });
    const QSize size = co_await sizing;
    co_return BatchWatermarkFile{
        path, lastPathSegment(path), size.width(), size.height(), BatchWatermarkFile::Status::pending, std::nullopt};
}

} // namespace

QCoro::Task<std::optional<BatchWatermarkFile>> WatermarkActions::loadImageFile(QString path)
{
    auto read = awaitOutcome(readImageFile(path), imageLoadErrorText);
    Outcome<BatchWatermarkFile> file = co_await read;
    if (file)
        co_return std::move(*file);
    Log::d(QStringLiteral("无法解析图片: ") + path + QStringLiteral(", 错误: ") + file.failure());
    co_return std::nullopt;
}
