/*
 * Collects picture files and strips their metadata in a batch. Picked and dropped paths meet in
 * addFiles(), which examines each one and puts it in m_files and m_selected; startProcessing()
 * then works through a snapshot of the selected paths, one at a time, and writes status and counts
 * back. The coroutines hold a QPointer to the page and test it after a wait before using members
 * again. Items are matched by path, which therefore serves as their key.
 */
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/widgets/tools/batch_output_folder.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_pickers.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_metadata_remove/metadata_remove_parts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

// The files and the run: adding by picker or drop (folders scanned), the
// selection, and the batch one file after another.
namespace metadata_remove {

// What addFiles() needs from a file's content, so that the bytes themselves need not be kept.
struct AddedFile
{
    qint64 size = 0;
    bool hasMetadata = false;
};

// Touches no page object, so it can run in the background whatever happens to the page. A read
// error leaves as an exception, which awaitOutcome() in addFiles() turns into a failed outcome.
AddedFile examineFile(const QString &path)
{
    const QByteArray bytes = readWholeFile(path); // throws FileSystemError
    return {bytes.size(), ImageMetadataRemovePage::fileHasMetadata(bytes)};
}

} // namespace metadata_remove

const QStringList &ImageMetadataRemovePage::extensions()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp")};
    return list;
}

bool ImageMetadataRemovePage::fileHasMetadata(const QByteArray &bytes)
{
    // Read from the file's structure: a huge canvas costs nothing here.
    const std::optional<RasterMetadata> metadata = RasterDecoder::peekMetadata(bytes);
    // An orientation counts even when the EXIF block is empty. Bytes without readable metadata
    // give false, so such a file can still be listed.
    return metadata && (!metadata->exif.isEmpty() || metadata->orientation.has_value());
}

QCoro::Task<> ImageMetadataRemovePage::pickFiles()
{
    QPointer<ImageMetadataRemovePage> self(this);
    auto pick = pickImageFiles(extensions());
    const QStringList paths = co_await pick;
    if (!self || paths.isEmpty())
        co_return;
    auto add = addFiles(paths);
    co_await add;
}

// Keeps the scanning state on until the found files have also been examined, not just until the
// folders are read. Each way out that finds the page alive has to switch it off again, or the
// overlay state would stay stuck.
QCoro::Task<> ImageMetadataRemovePage::handleDrop(QStringList paths)
{
    QPointer<ImageMetadataRemovePage> self(this);
    m_isDragging = false;
    m_isScanning = true;
    layoutOverlays();
    // Works on its own copy of the paths and does not use the page. Files with other extensions,
    // and paths that are neither file nor folder, are passed over silently.
    auto resolving = runInBackground([paths] {
        QStringList found;
        for (const QString &path : paths) {
            if (ImageFolderScanner::isFile(path)) {
                if (ImageFolderScanner::hasExtension(path, extensions()))
                    found << path;
            } else if (ImageFolderScanner::isDirectory(path)) {
                found << ImageFolderScanner::scan(path, extensions());
            }
        }
        return found;
    });
    auto resolve = awaitOutcome(std::move(resolving), imageLoadErrorText);
    const Outcome<QStringList> collected = co_await resolve;
    if (!self)
        co_return;
    if (!collected) {
        m_isScanning = false;
        layoutOverlays();
        m_container.notifier(appFeedbackProvider)
            .localFailure(metadata_remove::Texts{m_container}("image_tools.common.folder_read_failed",
                                                              "无法读取文件夹: {error}",
                                                              {{QStringLiteral("error"), collected.failure()}}));
        co_return;
    }
    // The result may name a file twice, for instance when a folder is dropped together with a
    // picture inside it; addFiles() skips a path it has already listed.
    auto add = addFiles(*collected);
    co_await add;
    if (!self)
        co_return;
    m_isScanning = false;
    layoutOverlays();
}

// Returns true when the whole list was handled, and false when the page is gone or at the first
// file that cannot be read. Files added before that stay: with three paths and an unreadable
// second, the first is listed and the third is not examined.
QCoro::Task<bool> ImageMetadataRemovePage::addFiles(QStringList paths)
{
    QPointer<ImageMetadataRemovePage> self(this);
    for (const QString &path : paths) {
        bool listed = false;
        // Compares the exact path text. As files are appended one by one, this also catches a
        // repetition within the same call.
        for (const MetadataFileItem &item : m_files)
            listed = listed || item.path == path;
        if (listed)
            continue;
        auto examine =
            awaitOutcome(runInBackground([path] { return metadata_remove::examineFile(path); }), imageLoadErrorText);
        const Outcome<metadata_remove::AddedFile> added = co_await examine;
        if (!self)
            co_return false;
        if (!added) {
            reportImageLoadFailure(m_container, added.failure());
            refresh();
            co_return false;
        }
        // A new file starts out selected, so it takes part in the next run unless the user
        // deselects it.
        m_files << MetadataFileItem{path, QFileInfo(path).fileName(), added->size, added->hasMetadata};
        m_selected.insert(path);
    }
    refresh();
    co_return true;
}

QCoro::Task<> ImageMetadataRemovePage::chooseOutputDir()
{
    QPointer<ImageMetadataRemovePage> self(this);
    auto pick = pickOutputFolder(m_customOutputDir);
    const std::optional<QString> folder = co_await pick;
    // Without a chosen folder the earlier one stays in force.
    if (self && folder) {
        m_customOutputDir = *folder;
        refresh();
    }
}

// Only "custom" has a meaning of its own in the run; with any other mode the output goes to the
// folder of each source file.
void ImageMetadataRemovePage::setOutputMode(const QString &mode)
{
    m_outputMode = mode;
    refresh();
}

void ImageMetadataRemovePage::toggleSelection(const QString &path)
{
    if (m_selected.contains(path))
        m_selected.remove(path);
    else
        m_selected.insert(path);
    refresh();
}

void ImageMetadataRemovePage::removeItem(const QString &path)
{
    // Removed from the selection too, since a path left there would keep startProcessing() from
    // seeing the selection as empty. Paths are unique in m_files, so the search can stop at the
    // first match.
    m_selected.remove(path);
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path == path) {
            m_files.removeAt(i);
            break;
        }
    }
    refresh();
}

void ImageMetadataRemovePage::clearAll()
{
    m_files.clear();
    m_selected.clear();
    m_processedCount = 0;
    m_successCount = 0;
    m_failedCount = 0;
    refresh();
}

// Runs the batch in stages: settle the output folder, reset the earlier results, process the files
// in turn, then report. A second call during a run returns at once because of m_isProcessing.
QCoro::Task<> ImageMetadataRemovePage::startProcessing()
{
    QPointer<ImageMetadataRemovePage> self(this);
    if (m_selected.isEmpty() || m_isProcessing)
        co_return;
    if (m_outputMode == QLatin1String("custom") && m_customOutputDir.isEmpty()) {
        auto pick = chooseOutputDir();
        co_await pick;
        // Everything is tested again after the dialog: it may have been left without a folder, or
        // another run may have started while it was open.
        if (!self || m_customOutputDir.isEmpty() || m_isProcessing)
            co_return;
    }
    m_isProcessing = true;
    m_processedCount = 0;
    m_successCount = 0;
    m_failedCount = 0;
    // Resets the unselected files as well, so that results of an earlier run cannot mix with this
    // one, in particular when the first output is looked up at the end.
    for (MetadataFileItem &item : m_files) {
        item.status = MetadataProcessStatus::pending;
        item.outputPath.reset();
        item.error.clear();
    }
    // A copy of the paths in list order. m_files and m_selected can change while the run waits,
    // and iterating over them directly would not survive that.
    QStringList batch;
    for (const MetadataFileItem &item : m_files) {
        if (m_selected.contains(item.path))
            batch << item.path;
    }
    m_batchTotal = int(batch.size());
    refresh();
    // Looks the item up afresh on each use, because adding or removing files during a wait can
    // invalidate a pointer into m_files. Null means the file has been taken off the list.
    auto itemOf = [this](const QString &path) -> MetadataFileItem * {
        for (MetadataFileItem &item : m_files) {
            if (item.path == path)
                return &item;
        }
        return nullptr;
    };
    const bool custom = m_outputMode == QLatin1String("custom") && !m_customOutputDir.isEmpty();
    // Made once: a folder that goes mid-run ends the run, never made again.
    auto starting = BatchOutputFolder::start(custom ? std::optional<QString>(m_customOutputDir) : std::nullopt);
    const BatchOutputFolder runFolder = co_await starting;
    if (!self)
        co_return;
    bool folderGone = false;
    for (const QString &path : batch) {
        if (!self)
            co_return;
        if (folderGone)
            break;
        if (MetadataFileItem *item = itemOf(path))
            item->status = MetadataProcessStatus::processing;
        refreshGrid();
        // Read anew for each file, so a setting changed during the run applies from the next file
        // on.
        const int quality = m_quality;
        const bool keep = m_keepOrientation;
        const QString folder = m_outputMode == QLatin1String("custom") && !m_customOutputDir.isEmpty()
                                   ? m_customOutputDir
                                   : QFileInfo(path).absolutePath();
        const QString suffix = m_suffix;
        const ImageMetadataRemoveService *service = m_container.read(imageMetadataRemoveServiceProvider);
        auto work = service->remove({path, quality, keep, folder, suffix, custom ? runFolder.folder() : nullptr});
        auto ending = image_tool_operation::outcomeOf(std::move(work));
        const auto [result, failure] = co_await ending; // a failure counts as failed below
        if (!self)
            co_return; // the page is gone: the rest of the batch is not started
        // Must be looked up again after the wait. If the item was removed meanwhile, its result
        // still counts in the totals.
        MetadataFileItem *item = itemOf(path);
        if (result) {
            ++m_successCount;
            if (item) {
                item->status = MetadataProcessStatus::success;
                item->outputPath = result->outputPath;
            }
        } else {
            ++m_failedCount;
            if (item) {
                item->status = MetadataProcessStatus::failed;
                // A text for an unreadable picture takes precedence; when there is none, the
                // general cause of the failure is shown.
                item->error = PictureFailure::unreadableText(m_container, failure, item->name)
                                  .value_or(PictureFailure::cause(m_container, failure));
            }
            // The folder is checked only after a failure, so successful files cost no extra look.
            // If it is gone, the loop stops before the next file and the rest remain pending.
            auto looking = runFolder.gone();
            folderGone = co_await looking;
            if (!self)
                co_return;
        }
        ++m_processedCount;
        refresh();
    }
    if (folderGone) {
        // Results that went with the folder are not offered as written.
        auto looking =
            BatchOutputFolder::lostOutputs(m_files, [](const MetadataFileItem &item) { return item.outputPath; });
        const QStringList lost = co_await looking;
        if (!self)
            co_return;
        // Moves lost results from one count to the other, so their sum stays the same: 5 written
        // and 1 failed with 3 lost become 2 and 4.
        for (MetadataFileItem &item : m_files) {
            if (!item.outputPath || !lost.contains(*item.outputPath))
                continue;
            item.outputPath.reset();
            item.status = MetadataProcessStatus::failed;
            item.error = runFolder.goneText(m_container);
            --m_successCount;
            ++m_failedCount;
        }
        m_isProcessing = false;
        refresh();
        m_container.notifier(appFeedbackProvider).localFailure(runFolder.goneText(m_container));
        // Leaves before the summary below, so the missing folder is the one message the user gets.
        co_return;
    }
    m_isProcessing = false;
    refresh();
    // The first in list order that has an output. It stays empty when nothing was written, and the
    // message then gives the counts without a path.
    std::optional<QString> firstOutput;
    for (const MetadataFileItem &item : m_files) {
        if (item.outputPath) {
            firstOutput = item.outputPath;
            break;
        }
    }
    const metadata_remove::Texts t{m_container};
    const QString title = t("image_tools.metadata.complete_title", "元数据清理完成");
    const QString message =
        firstOutput ? t("image_tools.metadata.complete_with_first_output",
                        "成功 {success} 个，失败 {failed} 个；首个输出：{path}",
                        {{QStringLiteral("success"), m_successCount},
                         {QStringLiteral("failed"), m_failedCount},
                         {QStringLiteral("path"), *firstOutput}})
                    : t("image_tools.metadata.complete", "处理完成: 成功 {success}, 失败 {failed}",
                        {{QStringLiteral("success"), m_successCount}, {QStringLiteral("failed"), m_failedCount}});
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    // The severity follows the outcome: a partial batch warns, a batch that wrote nothing is an error.
    if (m_failedCount == 0)
        feedback.success(message, {.title = title});
    else if (m_successCount > 0)
        feedback.warning(message);
    else
        feedback.localFailure(message, {.title = title});
}
