/*
 * Asks for a target path, then writes the Markdown text to it on a background worker. saveMarkdown
 * drives both steps through the two callables given to the constructor, so dialog and disk access
 * can be swapped separately. No path, or a blank one, ends in cancelled before any write starts.
 * The provider at the end hands out one shared service.
 */
#include "features/llm/data/services/conversation_export_service.h"

#include "core/async/background.h"
#include "core/file/text_file_io.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

ConversationExportService::~ConversationExportService() = default;

FileConversationExportService::FileConversationExportService(PickPath pickPath, WriteText writeText)
    : m_pickPath(std::move(pickPath))
    , m_writeText(std::move(writeText))
{
}

QCoro::Task<ConversationSaveOutcome> FileConversationExportService::saveMarkdown(QString markdown, QString dialogTitle,
                                                                                 QString suggestedFileName)
{
    auto pick = m_pickPath(std::move(dialogTitle), std::move(suggestedFileName));
    const std::optional<QString> path = co_await pick;
    // Trimming serves only this blank test; the write below gets the path exactly as picked, outer
    // spaces included.
    if (!path || path->trimmed().isEmpty())
        co_return ConversationSaveOutcome::cancelled;
    // The write blocks on the disk: a worker does it.
    const QString target = *path;
    // The worker gets copies of the callable, path and text, so it never touches this object. The
    // service itself must still be alive when the dialog closes, because m_writeText is read here.
    WriteText write = m_writeText;
    auto written = runInBackground([write, target, markdown] { write(target, markdown); });
    // saved is reported only after the write has finished.
    co_await written;
    co_return ConversationSaveOutcome::saved;
}

QCoro::Task<std::optional<QString>> FileConversationExportService::pickWithPlatformDialog(QString dialogTitle,
                                                                                          QString suggestedFileName)
{
    FilePicker *picker = Platform::instance().filePicker.get();
    // Without a picker saveMarkdown sees no path and reports cancelled, not an error.
    if (!picker)
        co_return std::nullopt;
    const SavePathRequest request(suggestedFileName, {QStringLiteral("md")}, dialogTitle);
    auto pick = picker->pickSavePath(request);
    co_return co_await pick;
}

void FileConversationExportService::writeWholeFile(const QString &path, const QString &text)
{
    TextFileIo::replaceUtf8(path, text);
}

const Provider<std::shared_ptr<ConversationExportService>> conversationExportServiceProvider{
    [](Ref &) -> std::shared_ptr<ConversationExportService> {
        // Built on first read and then shared by every later one.
        static const auto service = std::make_shared<FileConversationExportService>();
        return service;
    }};
