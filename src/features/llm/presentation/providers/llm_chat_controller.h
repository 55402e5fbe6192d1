#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/diagnostic_export.h"
#include "features/llm/domain/models/chat/chat_message.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

// The chat page's error line: the text of the controller's last failure.
class ErrorNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void set(QString text) { setState(std::move(text)); }
    void clear() { setState(std::nullopt); }
};

extern const NotifierProvider<ErrorNotifier> exportErrorProvider;

enum class ConversationExportActionOutcome { saved, cancelled, failed, noContent };

struct LLMChatControllerState
{
    // Reserved for the chat page; no operation changes it.
    bool busy = false;

    bool operator==(const LLMChatControllerState &) const = default;
};

// The texts of a conversation export, looked up by key.
using ExportTextLookup = std::function<QString(const QString &key)>;

// The conversation as Markdown: title, export time, then each user and
// assistant message of the list with its token count.
QString buildConversationMarkdown(const QString &title, const QList<ChatMessage> &messages, const QDateTime &exportedAt,
                                  const ExportTextLookup &text);

// The chat toolbar's and menus' actions. None throws: failures end in
// exportErrorProvider and, where the action says so, in the feedback.
class LLMChatController final : public Notifier<LLMChatControllerState>
{
public:
    LLMChatControllerState build() override;

    // A new project on the first provider, for the chosen folder when one is given.
    QCoro::Task<> createNewSession(QString workspacePath = {}, QString workspaceName = {});
    QCoro::Task<> switchProvider(QString projectId, QString providerId);
    // "clear" and "export"; any other action does nothing.
    QCoro::Task<> handleMenuAction(QString action);
    QCoro::Task<ConversationExportActionOutcome> exportConversation();
    QCoro::Task<> exportDiagnostic(DiagnosticExportOptions options);

private:
    QCoro::Task<> clearCurrentMessages();
    QString tr(const QString &key, const std::optional<QString> &error = std::nullopt) const;
    void fail(const QString &text, bool notify);
};

extern const NotifierProvider<LLMChatController> llmChatControllerProvider;
