/*
 * Declares the widgets that show a chat thread. ChatMessageList turns the AsyncValue of the
 * message list into one of four states and holds the skeleton, the failure and empty panels and a
 * ChatMessageScrollView. The scroll view takes the messages through setMessages() and reports
 * movement through its signals, so the code that decides about following an answer can stay in the
 * list. Both keep a reference to a ProviderContainer they do not own, which therefore has to
 * outlive them.
 */
#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/presentation/providers/llm_providers.h"

#include <QtCore/QHash>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class ChatMessageBubble;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

// The scrolling messages. Rows exist only for messages in or near the view
// (600 pixels above and below); the rest have a measured or estimated height.
class ChatMessageScrollView final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatMessageScrollView)

public:
    // The storage is a plain pointer that the view does not own, so the hash must live as long as
    // the view uses it.
    ChatMessageScrollView(ProviderContainer &container, QHash<QString, bool> *storage, QWidget *parent = nullptr);
    ~ChatMessageScrollView() override;

    void setMessages(const QList<ChatMessage> &messages);
    void setGenerating(bool generating);
    int messageCount() const { return int(m_messages.size()); }
    // Counts widgets, not messages: in a long thread it stays well below messageCount().
    int builtRowCount() const { return int(m_rows.size()); }
    ChatMessageBubble *builtRow(int index) const;
    // Lays out now whatever is pending.
    void layoutNow();
    double offset() const;
    double maxExtent() const;
    void jumpTo(double offset);

Q_SIGNALS:
    void scrollStarted(bool drag);
    void scrollUpdated();
    void scrollEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    double estimateHeight(const ChatMessage &message, int width) const;
    void scheduleLayout();
    void relayout();
    ChatMessageBubble *takeRow();

    static constexpr int kPadding = 8;
    // With the view 900 pixels high and scrolled to 2000, rows are wanted from 1400 to 3500.
    static constexpr int kBuildMargin = 600;

    ProviderContainer &m_container;
    QHash<QString, bool> *m_storage;
    QList<ChatMessage> m_messages;
    std::vector<double> m_heights;
    std::vector<bool> m_measured;
    // Keyed by message index, and std::map keeps its keys sorted, so walking it goes through the
    // rows from top to bottom.
    std::map<int, ChatMessageBubble *> m_rows;
    std::vector<ChatMessageBubble *> m_pool;
    bool m_generating = false;
    bool m_inLayout = false;
    bool m_layoutPending = false;
    // No widget has a width of -1, so the start value cannot be mistaken for a width already
    // measured.
    int m_measuredWidth = -1;
};

// The skeleton while the messages load: one to three placeholders by height
// and a turning ring.
class ChatMessageSkeleton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatMessageSkeleton)

public:
    explicit ChatMessageSkeleton(QWidget *parent = nullptr);
    ~ChatMessageSkeleton() override;
    int placeholderCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_ring = nullptr;
};

// The messages of the current thread: loading, failure, empty start panel or
// the scrolling list that follows a streaming answer.
class ChatMessageList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatMessageList)

public:
    enum class State { loading, failure, empty, data };

    explicit ChatMessageList(ProviderContainer &container, QWidget *parent = nullptr);
    ~ChatMessageList() override;

    State state() const { return m_state; }
    bool following() const { return m_follow; }
    bool streaming() const { return m_streaming; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFailurePanel();
    void buildStartPanel();
    QWidget *buildQuickPrompts(QWidget *column, bool isCompact);
    void applyTexts();
    void showValue(const AsyncValue<QList<ChatMessage>> &value);
    void handleMessageListChanged(const AsyncValue<QList<ChatMessage>> &next);
    void setAutoScroll(bool follow);
    void updateStreamingState(bool streaming);
    void updateJumpButton();
    bool hasScrollPosition() const;
    bool isNearBottom() const;
    double distanceToBottom() const;
    void scrollToBottom(bool repeat, bool animate = false);
    void scrollFrame(int remaining, bool animate);
    void afterNextFrame(std::function<void()> callback);
    void runFrameCallbacks();
    void jumpToBottomAndFollow();
    void sendQuickPrompt(const QString &label);
    void placeJumpButton();
    // A width of 599 is compact and 600 is not; ChatInput switches its margins at the same width.
    bool compact() const { return width() < 600; }

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    // QWidget deletes the remaining children after the members of this class are gone, so a child
    // that points at this hash must not read it in its own destructor.
    QHash<QString, bool> m_storage;
    State m_state = State::loading;
    bool m_follow = true;
    bool m_drag = false;
    bool m_streaming = false;
    // Unset means no list so far, which differs from a list that is present but empty.
    std::optional<QList<ChatMessage>> m_lastList;
    std::optional<MessageListScope> m_shownScope;
    double m_storedOffset = 0;
    // Unset differs from both true and false, so the first comparison with compact() cannot pass
    // for an unchanged layout.
    std::optional<bool> m_builtCompact;
    std::vector<std::function<void()>> m_afterFrame;
    bool m_frameRunQueued = false;

    QStackedWidget *m_stack = nullptr;
    ChatMessageSkeleton *m_skeleton = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureTitle = nullptr;
    QLabel *m_failureText = nullptr;
    QToolButton *m_retry = nullptr;
    QWidget *m_empty = nullptr;
    ChatMessageScrollView *m_view = nullptr;
    QToolButton *m_jump = nullptr;
    QVariantAnimation *m_animation = nullptr;
};
