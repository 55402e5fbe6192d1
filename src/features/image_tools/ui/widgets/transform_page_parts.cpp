/*
 * Holds the steps a transform page goes through: pick a picture, load its preview, start a run and
 * report the saved file. The functions keep no state of their own; they work on the page's Picture
 * and flags by reference. Because the page can close during any wait, the QPointer is checked
 * after each co_await that is followed by use of the page's state.
 */
#include "features/image_tools/ui/widgets/transform_page_parts.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

namespace transform_page {

QCoro::Task<PictureLoad> loadPicture(ProviderContainer &container, QPointer<QObject> page, Picture &picture,
                                     QString path, std::function<void()> refresh)
{
    // Each load takes a new number. If A takes 1 and B then takes 2, A's answer finds 1 against 2
    // and is dropped, whichever finishes first.
    const quint64 ticket = ++picture.ticket;
    picture.path = path;
    picture.fileName = lastPathSegment(path);
    picture.preview = QImage();
    refresh();
    auto load = loadImagePreviewInBackground(path);
    const ImagePreviewLoad result = co_await load;
    // `page` is tested first because `picture` belongs to it: once the page is gone, reading
    // picture.ticket would touch freed memory.
    if (!page || ticket != picture.ticket)
        co_return PictureLoad::stale;
    if (!result.preview) {
        // Back to the drop zone with a notice instead of an endless spinner.
        picture.path.clear();
        picture.fileName.clear();
        refresh();
        // `path` is the coroutine's own copy, so it is still filled after picture.path was
        // cleared.
        reportImageLoadFailure(container, result.error, path);
        co_return PictureLoad::failed;
    }
    // Unlike the failure branch, success does not call refresh(); the caller learns from `loaded`
    // that there is a new preview to show.
    picture.preview = result.preview->image;
    picture.width = result.preview->width;
    picture.height = result.preview->height;
    co_return PictureLoad::loaded;
}

QCoro::Task<std::optional<QString>> pickPicture()
{
    auto pick =
        pickImageFile({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")});
    co_return co_await pick;
}

QCoro::Task<> pickAndLoad(QPointer<QObject> page, std::function<QCoro::Task<>(QString)> load)
{
    auto pick = pickPicture();
    const std::optional<QString> path = co_await pick;
    if (!page || !path)
        co_return;
    auto loading = load(*path);
    co_await loading;
}

QCoro::Task<std::optional<RunTarget>> startRun(QPointer<QObject> page, const Picture &picture,
                                               const QString &outputMode, const QString &customFolder, bool &processing,
                                               std::function<QCoro::Task<>()> choose, std::function<void()> refresh)
{
    if (picture.path.isEmpty() || processing)
        co_return std::nullopt;
    if (outputMode == QLatin1String("custom") && customFolder.isEmpty()) {
        auto choosing = choose();
        co_await choosing;
        // customFolder and processing are references, so they show what happened during the wait.
        // The page check has to stay first, as both die with the page.
        if (!page || customFolder.isEmpty() || processing)
            co_return std::nullopt;
    }
    // No wait lies between the last check of the flag and this line, so a second start on the same
    // thread finds it set. Nothing here clears it again.
    processing = true;
    refresh();
    co_return RunTarget{picture.path, outputFolder(outputMode, customFolder, picture.path)};
}

QString outputFolder(const QString &outputMode, const QString &customFolder, const QString &input)
{
    // "custom" without a folder falls back to the input's own: /a/b.png gives /a.
    return outputMode == QLatin1String("custom") && !customFolder.isEmpty() ? customFolder
                                                                            : QFileInfo(input).absolutePath();
}

void reportSaved(ProviderContainer &container, const std::optional<QString> &outputPath, const QString &title)
{
    container.notifier(appFeedbackProvider)
        .success(i18n::tr(&container, QStringLiteral("image_tools.common.saved_to_file"),
                          QStringLiteral("已保存到 {file}"),
                          {{QStringLiteral("file"), lastPathSegment(outputPath.value_or(QString()))}}),
                 {.title = title});
}

} // namespace transform_page
