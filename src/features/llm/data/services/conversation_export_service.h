#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

enum class ConversationSaveOutcome { saved, cancelled };

// Saves an export as a Markdown file the user picks.
class ConversationExportService
{
public:
    virtual ~ConversationExportService();
    // A write failure propagates.
    virtual QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString markdown, QString dialogTitle,
                                                              QString suggestedFileName) = 0;
};

// The save dialog (title, suggested name; the chosen path or none) and the
// whole-file write, both replaceable.
class FileConversationExportService final : public ConversationExportService
{
public:
    using PickPath = std::function<QCoro::Task<std::optional<QString>>(QString dialogTitle, QString suggestedFileName)>;
    using WriteText = std::function<void(const QString &path, const QString &text)>;

    FileConversationExportService(PickPath pickPath = pickWithPlatformDialog, WriteText writeText = writeWholeFile);

    QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString markdown, QString dialogTitle,
                                                      QString suggestedFileName) override;

    // The platform's save dialog, restricted to "md"; none without a picker.
    static QCoro::Task<std::optional<QString>> pickWithPlatformDialog(QString dialogTitle, QString suggestedFileName);
    // Replaces the file as a whole: a failed write leaves an existing file
    // untouched. Throws FileSystemError with the system's message.
    static void writeWholeFile(const QString &path, const QString &text);

private:
    PickPath m_pickPath;
    WriteText m_writeText;
};

extern const Provider<std::shared_ptr<ConversationExportService>> conversationExportServiceProvider;
