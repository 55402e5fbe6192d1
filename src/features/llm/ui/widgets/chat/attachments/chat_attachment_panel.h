#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/pending_chat_attachment.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

// The platform pickers of chat attachments; a cancel gives nothing.
QCoro::Task<QList<PendingChatAttachment>> pickChatFiles();
QCoro::Task<QList<PendingChatAttachment>> pickChatImages();
QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder();

struct ChatAttachmentPanelActions
{
    std::function<void()> pickFiles;
    std::function<void()> pickImages;
    std::function<void()> pickFolder;
    // The owner closes the panel and drops every pending attachment.
    std::function<void()> close;
    std::function<void(int index)> remove;
};

// The attachment buttons and one chip per pending attachment. Holds no
// state: the owner keeps the list and rebuilds the panel.
class ChatAttachmentPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatAttachmentPanel)

public:
    ChatAttachmentPanel(ProviderContainer &container, QList<PendingChatAttachment> attachments, bool allowFolders,
                        ChatAttachmentPanelActions actions, QWidget *parent = nullptr);
    ~ChatAttachmentPanel() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_chips;
    QList<int> m_naturalWidths;
};
