#include "features/image_tools/ui/pages/image_watermark/single_watermark_actions.h"

#include "features/image_tools/ui/widgets/image_folder_scanner.h"
#include "features/image_tools/ui/widgets/image_tool_pickers.h"
#include "features/image_tools/ui/widgets/image_tool_style.h"

const QStringList &SingleWatermarkActions::extensions()
{
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp")};
    return list;
}

const QStringList &SingleWatermarkActions::markExtensions()
{
    static const QStringList list{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("webp")};
    return list;
}

PickedImage SingleWatermarkActions::picked(const QString &path)
{
    return {lastPathSegment(path), path};
}

std::optional<PickedImage> SingleWatermarkActions::resolveDroppedPaths(const QStringList &paths)
{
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

std::optional<PickedImage> SingleWatermarkActions::firstPictureIn(const QString &folder)
{
    if (const std::optional<QString> found = ImageFolderScanner::findFirst(folder, extensions(), false))
        return picked(*found);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> SingleWatermarkActions::pickWatermarkImage()
{
    auto pick = pickImageFile(markExtensions());
    co_return co_await pick;
}
