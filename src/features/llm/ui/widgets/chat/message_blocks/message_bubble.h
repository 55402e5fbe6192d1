#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/screens/composer_rules.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ChatMarkdownLayout;
class ChatMarkdownView;
class QVBoxLayout;

// Opens the skill secret dialog for the requirements above the given widget;
// none abandons. The answer's values live as long as its holder.
using SkillSecretDialogFn = std::function<QCoro::Task<std::optional<SkillSecretAnswer>>(
    QWidget *parent, QList<SkillSecretInputRequirement> requirements)>;
extern const Provider<SkillSecretDialogFn> skillSecretInputDialogProvider;

// The collector a regeneration asks for secrets: the dialog while the widget
// is shown, none once it is gone.
RegenerationSecretPrompt regenerationSecretCollector(ProviderContainer &container, QWidget *owner);
// Regenerates without waiting; a failure is reported and shown as an error notice.
void regenerateFromView(ProviderContainer &container, QWidget *owner, const QString &messageId);

// Puts the text on the clipboard and says so.
void copyMessageToClipboard(ProviderContainer &container, const QString &text);

// A 16-pixel icon button of at least 32 by 32 with its label as tooltip.
class MessageActionButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageActionButton)

public:
    MessageActionButton(const QString &icon, const QString &label, const QColor &color, QWidget *parent = nullptr);
    ~MessageActionButton() override;
};

// One message of the list: the user's bubble on the right, or an answer with
// its blocks, text and actions. Rebuilt from each new message object; the
// laid-out text is kept by message id.
class ChatMessageBubble final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatMessageBubble)

public:
    // storage keeps view state (expanded blocks) across rebuilds of the list.
    ChatMessageBubble(ProviderContainer &container, QHash<QString, bool> *storage, QWidget *parent = nullptr);
    ~ChatMessageBubble() override;

    void setMessage(const ChatMessage &message);
    const ChatMessage &message() const { return m_message; }
    void setGenerating(bool generating);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The height for the current width may have changed.
    void contentResized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Shape;
    void rebuildBlocks();
    void rebuildActions();
    void placeBody();
    int bodyWidthFor(int rowWidth) const;
    QMargins marginsFor(int rowWidth) const;
    bool isUser() const { return m_message.role == MessageRole::user; }

    ProviderContainer &m_container;
    QHash<QString, bool> *m_storage;
    ChatMessage m_message;
    std::unique_ptr<Shape> m_shape;
    bool m_generating = false;
    bool m_hasMessage = false;
    bool m_restylePending = false;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_blocks = nullptr;
    ChatMarkdownView *m_text = nullptr;
    QWidget *m_actions = nullptr;
    std::shared_ptr<ChatMarkdownLayout> m_layout;
    // The visible part of the message's text, carried forward while the text
    // only grows (a streamed answer), and the raw text it was made from.
    GrowingVisibleContent m_visible;
    QString m_visibleRaw;
};

// The error block of an answer that failed or lost its run.
QWidget *buildStreamErrorBlock(ProviderContainer &container, const ChatMessage &message, QWidget *parent);
// The cancellation block of a cancelled answer with a record.
QWidget *buildCancellationBlock(ProviderContainer &container, RunCancellationReason reason, QWidget *parent);
