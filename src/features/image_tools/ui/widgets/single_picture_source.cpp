/*
 * Turns what the user dropped or picked into one picture, as a name and a path.
 * resolveDroppedPaths() walks the dropped entries and hands folders to firstPictureIn(), while
 * pick() waits for the file picker. Both ways filter by the same extensions() list, so a kind
 * added there counts for drops and picks alike.
 */
#include "features/image_tools/ui/widgets/single_picture_source.h"

#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"

const QStringList &SinglePictureSource::extensions()
{
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp")};
    return list;
}

PickedImage SinglePictureSource::picked(const QString &path)
{
    return {lastPathSegment(path), path};
}

std::optional<PickedImage> SinglePictureSource::resolveDroppedPaths(const QStringList &paths)
{
    // An entry that gives nothing is passed over and is not an error: of notes.txt, an empty
    // folder and a.png, the last is returned.
    for (const QString &path : paths) {
        if (ImageFolderScanner::isFile(path)) {
            if (ImageFolderScanner::hasExtension(path, extensions()))
                return picked(path);
        } else if (ImageFolderScanner::isDirectory(path)) {
            if (std::optional<PickedImage> found = firstPictureIn(path))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<PickedImage> SinglePictureSource::firstPictureIn(const QString &folder)
{
    if (const std::optional<QString> found = ImageFolderScanner::findFirst(folder, extensions(), false))
        return picked(*found);
    return std::nullopt;
}

QCoro::Task<std::optional<PickedImage>> SinglePictureSource::pick()
{
    auto pick = pickImageFile(extensions());
    const std::optional<QString> path = co_await pick;
    if (!path)
        co_return std::nullopt;
    co_return picked(*path);
}
