/*
 * Opens the platform's file and folder pickers as coroutines, reports image load failures as
 * notices, and wraps content in a margin. Each picker call looks up the platform's picker anew and
 * gives an empty result when there is none, so callers see the same as when nothing was picked.
 */
#include "core/widgets/tools/tool_pickers.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

QCoro::Task<QStringList> pickImageFiles(QStringList extensions)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return QStringList();
    // request and pick are named locals, so both live in the coroutine's frame until the awaited
    // pick has finished.
    FilePickRequest request(extensions);
    auto pick = picker->pickFiles(request);
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    FilePickRequest request(extensions);
    auto pick = picker->pickFile(request);
    co_return co_await pick;
}

QCoro::Task<std::optional<QString>> pickOutputFolder(QString initialDirectory)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    FolderPickRequest request({}, initialDirectory);
    auto pick = picker->pickFolder(request);
    co_return co_await pick;
}

QCoro::Task<> pickOutputFolderFor(QPointer<QObject> page, QString initialDirectory,
                                  std::function<void(const QString &)> chosen)
{
    auto pick = pickOutputFolder(initialDirectory);
    const std::optional<QString> folder = co_await pick;
    // The page may be destroyed while the picker is open; the QPointer is then null and chosen,
    // which may use the page, is not called.
    if (page && folder)
        chosen(*folder);
}

void reportImageLoadFailure(ProviderContainer &container, const QString &error, const QString &path)
{
    // The caller's error text wins. With none, a path such as "/a/b.png" gives the sentence that
    // names b.png, and without a path the general text is used. The result becomes {error} in the
    // notice below.
    const QString reason = !error.isEmpty() ? error
                           : path.isEmpty() ? i18n::tr(&container, QStringLiteral("image_tools.common.decode_failed"),
                                                       QStringLiteral("无法解析图片"))
                                            : PictureFailure::unreadableFileText(container, path);
    container.notifier(appFeedbackProvider)
        .localFailure(i18n::tr(&container, QStringLiteral("image_tools.common.load_image_failed"),
                               QStringLiteral("无法加载图片: {error}"), {{QStringLiteral("error"), reason}}));
}

QWidget *withPageMargin(QWidget *content, int margin)
{
    // The holder has no parent, so the caller must place it in a layout or delete it. addWidget
    // makes content its child, and the two are then destroyed together.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return holder;
}
