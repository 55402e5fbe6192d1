/*
 * Lets the user choose a mark picture among four file extensions and passes its path from the
 * picker to a callback.
 */
#include "features/image_tools/ui/pages/image_watermark/single_watermark_actions.h"

#include "core/widgets/tools/tool_pickers.h"

const QStringList &SingleWatermarkActions::markExtensions()
{
    static const QStringList list{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("webp")};
    return list;
}

QCoro::Task<std::optional<QString>> SingleWatermarkActions::pickWatermarkImage()
{
    auto pick = pickImageFile(markExtensions());
    co_return co_await pick;
}

QCoro::Task<> SingleWatermarkActions::pickWatermarkImageFor(QPointer<QObject> page,
                                                            std::function<void(const QString &)> chosen)
{
    auto pick = pickWatermarkImage();
    const std::optional<QString> path = co_await pick;
    // The page can be destroyed while the picker is open; the QPointer then reads null, so the
    // test must come after the co_await.
    if (page && path)
        chosen(*path);
}
