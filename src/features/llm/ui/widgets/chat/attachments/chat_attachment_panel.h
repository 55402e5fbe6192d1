#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/pending_chat_attachment.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

#include <optional>

class QVBoxLayout;

// The platform pickers of chat attachments; a cancel gives nothing.
QCoro::Task<QList<PendingChatAttachment>> pickChatFiles();
QCoro::Task<QList<PendingChatAttachment>> pickChatImages();
QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder();

// The attachment buttons and one chip per pending attachment. Holds no
// state: the owner keeps the list and rebuilds the panel.
class ChatAttachmentPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatAttachmentPanel)

public:
    ChatAttachmentPanel(ProviderContainer &container, QList<PendingChatAttachment> attachments, bool allowFolders,
                        QWidget *parent = nullptr);
    ~ChatAttachmentPanel() override;

Q_SIGNALS:
    void pickFilesRequested();
    void pickImagesRequested();
    void pickFolderRequested();
    // The owner closes the panel and drops every pending attachment.
    void closeRequested();
    void removeRequested(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildButtons(ProviderContainer &container, bool allowFolders, QVBoxLayout *column);
    void buildChips(const QList<PendingChatAttachment> &attachments, QVBoxLayout *column);
    QList<QWidget *> m_chips;
    QList<int> m_naturalWidths;
};
