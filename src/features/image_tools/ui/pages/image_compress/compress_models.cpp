/*
 * Turns picked or dropped paths into list records, and a listed path into a compression request.
 * Dropped folders are expanded to picture files, paths already listed are skipped, and the
 * remaining ones become pending records. A request then combines an input path with the settings
 * and an optional target path. One extension list serves the file picker, the folder scan and the
 * drop filter, so a format added there reaches all three.
 */
#include "features/image_tools/ui/pages/image_compress/compress_models.h"

#include "core/file/lite_output_file_target.h"
#include "core/log/log.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "platform/file_picker.h"
#include "platform/platform.h"
#include "platform/system_opener.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

CompressFile CompressFile::copyWith(const CompressFileChanges &changes) const
{
    CompressFile next = *this;
    // Status and progress are overwritten even when the caller left them out: changes that hold
    // only an error also set pending and 0. The optional fields are taken only when set, so an old
    // result cannot be cleared here; fresh() does that.
    next.status = changes.status;
    next.progress = changes.progress;
    if (changes.compressedSize)
        next.compressedSize = changes.compressedSize;
    if (changes.outputPath)
        next.outputPath = changes.outputPath;
    if (changes.error)
        next.error = changes.error;
    return next;
}

CompressFile CompressFile::fresh() const
{
    // The values are positional and must follow the member order of CompressFile; the first
    // nullopt is compressedSize.
    return CompressFile{name, path,         size,        extension, std::nullopt, CompressStatus::pending,
                        0,    std::nullopt, std::nullopt};
}

const QStringList &CompressActions::extensions()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("gif")};
    return list;
}

QCoro::Task<QStringList> CompressActions::pickFiles()
{
    auto pick = pickImageFiles(extensions());
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> CompressActions::pickFolder()
{
    auto pick = pickOutputFolder();
    co_return co_await pick;
}

QStringList CompressActions::scanFolder(const QString &folder)
{
    return ImageFolderScanner::scan(folder, extensions());
}

QStringList CompressActions::resolveDroppedPaths(const QStringList &paths)
{
    QStringList collected;
    for (const QString &path : paths) {
        // Files are filtered by extension here, folders by the scan; a path that is neither is
        // dropped silently.
        if (ImageFolderScanner::isFile(path)) {
            if (ImageFolderScanner::hasExtension(path, extensions()))
                collected << path;
        } else if (ImageFolderScanner::isDirectory(path)) {
            collected << scanFolder(path);
        }
    }
    return collected;
}

QList<CompressFile> CompressActions::buildFileList(const QStringList &paths, const QSet<QString> &existing)
{
    QList<CompressFile> records;
    for (const QString &path : paths) {
        if (existing.contains(path))
            continue;
        const QFileInfo info(path);
        // A path that has vanished or names a folder is skipped, so the result can be shorter than
        // the input.
        if (!info.isFile())
            continue;
        const QString name = lastPathSegment(path);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "Photo.JPG" gives "jpg"; a name without a dot gives the whole name in lower case.
        const QString extension = dot < 0 ? name.toLower() : name.mid(dot + 1).toLower();
        records << CompressFile{name, path, info.size(), extension};
    }
    return records;
}

ImageCompressRequest CompressActions::compressRequest(const QString &inputPath, int quality,
                                                      std::optional<int> maxWidth, std::optional<int> maxHeight,
                                                      const std::optional<QString> &outputDir, const QString &suffix)
{
    return {inputPath, suffix, quality, maxWidth, maxHeight, buildOutputPath(inputPath, outputDir, suffix)};
}

std::optional<QString> CompressActions::buildOutputPath(const QString &inputPath,
                                                        const std::optional<QString> &outputDir, const QString &suffix)
{
    // An empty folder string counts as no folder.
    if (!outputDir || outputDir->isEmpty())
        return std::nullopt;
    const QString fileName = QFileInfo(inputPath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Above 0, not from 0 on, so a name such as ".png" has no extension here. "Photo.PNG" gives
    // ".png", while "a.webp" and a name without a dot both end up as ".jpg".
    QString extension = dot > 0 ? fileName.mid(dot).toLower() : QString();
    if (extension.isEmpty() || extension == QLatin1String(".webp"))
        extension = QStringLiteral(".jpg");
    return QDir(*outputDir).filePath(LiteOutputFileTarget::fileNameFromInput(extension, inputPath, suffix));
}

QCoro::Task<bool> CompressActions::revealInExplorer(QString path)
{
    Log::i(QStringLiteral("revealInExplorer: ") + path);
    SystemOpener *opener = Platform::instance().opener.get();
    // Without a system opener the result is false, and nothing is thrown.
    if (!opener)
        co_return false;
    auto reveal = opener->revealInFileManager(path);
    co_return co_await reveal;
}
