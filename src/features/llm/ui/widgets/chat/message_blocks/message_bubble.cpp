/*
 * Builds one chat message row from three stacked parts: a column of cards, the Markdown text and a
 * line of action buttons. setMessage is the entry: it feeds the displayed text to the layout, then
 * compares a snapshot of everything the cards and buttons depend on with the previous one and
 * rebuilds them only if it differs. The row is placed by hand, so the height it reports and the
 * geometry it applies come from the same margin and width helpers and must stay in step.
 * Regeneration and resuming run as coroutines that can end after the widget is gone, so they hold
 * it through QPointer.
 */
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/message_view_rules.h"
#include "features/llm/ui/widgets/chat/composer/skill_secret_input_dialog.h"
#include "features/llm/ui/widgets/chat/file_changes/file_changes_section.h"
#include "features/llm/ui/widgets/chat/message_blocks/chat_markdown.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"
#include "features/llm/ui/widgets/chat/thread_branch_actions.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

// The dialog is reached through a provider, so the collector below depends only on the function's
// signature. The returned function keeps the container's address, so the container must outlive
// it.
const Provider<SkillSecretDialogFn> skillSecretInputDialogProvider{[](Ref &ref) -> SkillSecretDialogFn {
    ProviderContainer *container = &ref.container();
    return [container](QWidget *parent, QList<SkillSecretInputRequirement> requirements) {
        return showSkillSecretInputDialog(parent, *container, std::move(requirements));
    };
}};

namespace {

// The file-changes card needs a project to resolve its decision in.
QString currentProjectId(ProviderContainer &container)
{
    // Two kinds of absence give the same empty id: no value available, and a value that says no
    // project is selected. rebuildBlocks takes the empty id as the sign to leave the file-changes
    // card out.
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    return project && *project ? (*project)->id : QString();
}

QString bubbleText(ProviderContainer &container, const char *key, const char *fallback = "")
{
    // Both strings are decoded as UTF-8 because the fallbacks here are Chinese literals; a Latin-1
    // conversion would garble them.
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

QColor faded(QColor colour, double opacity)
{
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 faded by
    // 0.5 ends at 0.25. The parameter is a copy, so the caller's colour stays as it was.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The owner and the id are taken by value because the coroutine's frame lives past the call that
// started it; a reference would dangle after the first suspension. The container is a plain
// pointer and must outlive the task.
QCoro::Task<> regenerateShowingFailure(ProviderContainer *container, QPointer<QWidget> owner, QString messageId)
{
    RegenerationSecretPrompt collector = regenerationSecretCollector(*container, owner.data());
    auto task = awaitOutcome(
        container->notifier(messageListProvider).regenerateMessage(messageId, std::move(collector)), publicFailure);
    // A failed regeneration arrives here as an Outcome value, so the code after the wait runs for
    // failure as well as success.
    const Outcome<void> regenerated = co_await task;
    if (!regenerated) {
        // The error is reported whether or not the view still exists; the message to the user is
        // shown only while the owner is alive.
        reportUncaughtAsyncError(regenerated.error());
        if (owner)
            container->notifier(appFeedbackProvider).error(regenerated.failure());
    }
}

// A short notice at the page itself, gone after four seconds.
void showPageNotice(QWidget *near, const QString &message)
{
    // The label belongs to the top-level window, not to the widget that asked for it. It can then
    // be placed in window coordinates, is not clipped to a row, and outlives a rebuild of that
    // row's cards.
    QWidget *window = near->window();
    auto *notice = new QLabel(message, window);
    notice->setObjectName(MCPDebugKeys::llmPageNotice());
    const ThemeData &theme = ThemeContextX::of(near);
    notice->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 8px 12px;")
                              .arg(theme.colorScheme.inverseSurface.name(), theme.colorScheme.onInverseSurface.name()));
    notice->setWordWrap(true);
    // The width limit must be set before adjustSize, which wraps the text within it, and the move
    // needs the resulting size. A window 1000 wide allows 952, which leaves 24 at each side; a
    // very narrow one still gets 200.
    notice->setMaximumWidth(std::max(200, window->width() - 48));
    notice->adjustSize();
    notice->move((window->width() - notice->width()) / 2, window->height() - notice->height() - 24);
    // A child added to a window that is already visible stays hidden until it is shown, and raise
    // puts it above its siblings.
    notice->show();
    notice->raise();
    // The label is the timer's context object, so if the window goes first and takes the label
    // along, the call is dropped.
    QTimer::singleShot(4000, notice, &QObject::deleteLater);
}

// The notice appears only when the call answers true and the clicked card still exists. The
// message may change during the wait and have its cards rebuilt, so the pointer is tested again
// after the suspension.
QCoro::Task<> resumeWatch(ProviderContainer *container, QPointer<QWidget> block)
{
    auto task = container->notifier(messageListProvider).retryRunObservation();
    const bool prevented = co_await std::move(task);
    if (!prevented || !block)
        co_return;
    showPageNotice(
        block, bubbleText(*container, "stream.start_prevented", "原请求未启动，已阻止迟到执行。现在可以重新发送。"));
}

// Children added to a shown widget appear only on a later pass; the height
// of the row must count them now.
void showNewChildren(QWidget *container)
{
    // The attribute is set once a widget has been shown or hidden explicitly, so a child that was
    // hidden on purpose stays hidden. Direct children are enough, because showing a widget also
    // shows its descendants that are not explicitly hidden.
    for (QWidget *child : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
}

} // namespace

RegenerationSecretPrompt regenerationSecretCollector(ProviderContainer &container, QWidget *owner)
{
    // The owner can be destroyed between building the collector and its call, so it is held by a
    // guarded pointer.
    QPointer<QWidget> guard(owner);
    ProviderContainer *scope = &container;
    // The regeneration holds the collector until it ends, and with it the
    // arrays its inputs point into; they are zeroed when it goes.
    auto kept = std::make_shared<QList<std::shared_ptr<SkillSecretValues>>>();
    // The captures live in the lambda object and not in the coroutine's frame, so the collector
    // must stay alive until the task it returned has finished. Copies of the collector share one
    // list through the shared pointer.
    return [guard, scope, kept](QList<SkillSecretInputRequirement> requirements)
               -> QCoro::Task<std::optional<QList<SkillSecretInputFields>>> {
        // With no visible owner there is nothing to put the dialog over, so the answer is the same
        // as for a dialog closed without input: no value.
        if (!guard || !guard->isVisible())
            co_return std::nullopt;
        const SkillSecretDialogFn dialog = scope->read(skillSecretInputDialogProvider);
        auto task = dialog(guard.data(), std::move(requirements));
        std::optional<SkillSecretAnswer> answer = co_await std::move(task);
        if (!answer)
            co_return std::nullopt;
        // The values are stored before the inputs are handed out, since the answer is a local that
        // ends with this coroutine. Each further call appends, so the arrays of earlier answers
        // stay valid too.
        kept->append(answer->values);
        const QList<SkillSecretInputFields> inputs = answer->inputs;
        co_return inputs;
    };
}

// Starts the regeneration and returns at once. The owner is wrapped in a QPointer here, so callers
// may pass a widget that is deleted before the task ends.
void regenerateFromView(ProviderContainer &container, QWidget *owner, const QString &messageId)
{
    fireAndForget(regenerateShowingFailure(&container, QPointer<QWidget>(owner), messageId));
}

void copyMessageToClipboard(ProviderContainer &container, const QString &value)
{
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(value);
    container.notifier(appFeedbackProvider)
        .info(bubbleText(container, "llm.feedback.copied_clipboard", "已复制到剪贴板"));
}

MessageActionButton::MessageActionButton(const QString &icon, const QString &label, const QColor &color,
                                         QWidget *parent)
    : QToolButton(parent)
{
    setIcon(AppIcons::icon(icon, color, 16));
    setIconSize(QSize(16, 16));
    setToolTip(label);
    // The button shows only an icon, so the label serves as tooltip and as the name a screen
    // reader speaks.
    setAccessibleName(label);
    setAutoRaise(true);
    // The click area is 32 by 32 although the icon takes only 16 by 16.
    setMinimumSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
}

MessageActionButton::~MessageActionButton() = default;

// The parent supplies the theme and owns the returned card. A retryable failure and an interrupted
// connection are tested separately, so one card can carry both buttons.
QWidget *buildStreamErrorBlock(ProviderContainer &container, const ChatMessage &message, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::llmStreamErrorBlock());
    // The id selector keeps the background on the frame itself; a rule without a selector would
    // also apply to the label and buttons inside. It matches only while the object name set above
    // is the same string, so the two must change together.
    box->setStyleSheet(QStringLiteral("#llm_stream_error_block { background: %1; border-radius: 6px; }")
                           .arg(ThemeContextX::cssColor(status.errorContainer)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(messageIconLabel(QStringLiteral("error"), status.error, 14, box), 0, Qt::AlignTop);
    // An interrupted connection says nothing about how the run ended, so it gets its own text and
    // a button to resume watching instead of a failure message.
    const bool interrupted = message.status == MessageStatus::connectionInterrupted;
    const QString body = interrupted
                             ? bubbleText(container, "stream.watch_stopped",
                                          "监听已停止，执行状态尚未确认。请检查连接或登录状态后恢复监听。")
                             : chat_screens::localizedStreamFailureMessage(chatI18n(container), message.failure);
    auto *label = new QLabel(body, box);
    label->setObjectName(MCPDebugKeys::llmStreamFailureMessage());
    label->setWordWrap(true);
    // QLabel would otherwise detect markup by itself and render a failure text that contains tags
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(status.onErrorContainer.name()));
    row->addWidget(label, 1);
    ProviderContainer *scope = &container;
    if (interrupted) {
        // The coroutine started by the click gets a guarded pointer to the card. The connection
        // ends with the button, but a task already running does not.
        QPointer<QWidget> guard(box);
        auto *resume = new MessageActionButton(
            QStringLiteral("sync"), bubbleText(container, "stream.resume_watch", "恢复监听"), status.error, box);
        QObject::connect(resume, &QToolButton::clicked, resume,
                         [scope, guard] { fireAndForget(resumeWatch(scope, guard)); });
        resume->setObjectName(MCPDebugKeys::llmResumeWatch());
        row->addWidget(resume, 0, Qt::AlignTop);
    }
    if (message.failure && message.failure->retryableWithoutChanges) {
        row->addSpacing(8);
        // The id is copied because the message is only a reference and may be gone by the time of
        // the click.
        const QString id = message.id;
        auto *retry = new QToolButton(box);
        retry->setObjectName(MCPDebugKeys::llmStreamRetry());
        retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), status.error, 16));
        retry->setIconSize(QSize(16, 16));
        retry->setFixedSize(24, 24);
        retry->setAutoRaise(true);
        retry->setToolTip(bubbleText(container, "common.retry", "重试"));
        // Capturing the card as a raw pointer works because it is also the connection's context:
        // once it is destroyed the handler can no longer run.
        QObject::connect(retry, &QToolButton::clicked, box, [scope, box, id] { regenerateFromView(*scope, box, id); });
        row->addWidget(retry, 0, Qt::AlignTop);
    }
    return box;
}

QWidget *buildCancellationBlock(ProviderContainer &container, RunCancellationReason reason, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::llmRunCancelledBlock());
    // Fill and border are the same neutral colour at 8 and 24 percent opacity. As with the error
    // card, the selector depends on the object name set just above.
    box->setStyleSheet(
        QStringLiteral("#llm_run_cancelled_block { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(status.neutral, 0.08), ThemeContextX::cssColor(status.neutral, 0.24)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(messageIconLabel(QStringLiteral("cancel"), status.neutral, 16, box), 0, Qt::AlignTop);
    auto *label = new QLabel(chat_screens::cancellationText(chatI18n(container), reason), box);
    label->setObjectName(MCPDebugKeys::llmRunCancelledText());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(status.neutral.name()));
    row->addWidget(label, 1);
    return box;
}

// What the blocks and action rows are made from; the text is apart.
struct ChatMessageBubble::Shape
{
    QString id;
    MessageRole role = MessageRole::user;
    MessageStatus status = MessageStatus::completed;
    std::optional<AgentFailureInfo> failure;
    std::optional<RunCancellation> cancellation;
    std::optional<RAGResultInfo> rag;
    std::optional<WebSearchResult> web;
    std::optional<FileChangeset> changes;
    // Not part of the message, but the file-changes card needs it. Keeping it here makes a changed
    // project count as a changed shape the next time a message is applied.
    QString projectId;
    qint64 tokens = 0;
    std::optional<int> rating;
    // Only whether there is content, not the content: with the text itself here, every streamed
    // chunk would rebuild the cards and buttons.
    bool contentEmpty = true;
    chat_screens::LLMMessageViewState view;

    // The comparison covers each member, so anything new that the cards or buttons read has to be
    // added to this struct, or a change in it will not trigger a rebuild.
    bool operator==(const Shape &) const = default;
};

ChatMessageBubble::ChatMessageBubble(ProviderContainer &container, QHash<QString, bool> *storage, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_storage(storage)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth, since wrapped text makes the height depend on
    // the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The bubble itself has no layout: placeBody sets this widget's geometry, and only the
    // contents of the body are arranged by a layout.
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(8);
    m_blocks = new QWidget(m_body);
    auto *blocks = new QVBoxLayout(m_blocks);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(8);
    m_text = new ChatMarkdownView(m_body);
    m_text->setObjectName(MCPDebugKeys::llmMessageText());
    m_actions = new QWidget(m_body);
    m_bodyLayout->addWidget(m_blocks);
    m_bodyLayout->addWidget(m_text);
    m_bodyLayout->addWidget(m_actions);
}

// Defined here because Shape is a complete type only in this source, which destroying one
// requires.
ChatMessageBubble::~ChatMessageBubble() = default;

void ChatMessageBubble::setMessage(const ChatMessage &message)
{
    if (m_hasMessage && message == m_message)
        return;
    // The role counts as identity because the style sheet differs between user bubbles and the
    // rest, so the same id with another role needs another layout.
    const bool newIdentity = !m_hasMessage || message.id != m_message.id || message.role != m_message.role;
    m_message = message;
    m_hasMessage = true;
    setObjectName(QStringLiteral("llm_message_") + MCPDebugKeys::slug(message.id));
    // What displayedText gives, at the cost of what the text added since the
    // last update while it only grows.
    if (newIdentity || message.content.isEmpty() || !message.content.startsWith(m_visibleRaw))
        m_visible.reset();
    // update takes the whole text, not the added piece. Going from "Hel" to "Hello" keeps the
    // running state, while going from "Hello" to "Help" is no extension and has reset it just
    // above.
    const QString shown = message.content.isEmpty() ? message.content : m_visible.update(message.content);
    m_visibleRaw = message.content;
    // The view state is derived from the displayed text instead of the raw content, so its
    // visibility flags agree with what the row actually shows.
    ChatMessage cleaned = message;
    cleaned.content = shown;
    auto shape = std::make_unique<Shape>();
    shape->id = message.id;
    shape->role = message.role;
    shape->status = message.status;
    shape->failure = message.failure;
    shape->cancellation = message.cancellation;
    shape->rag = message.ragResult;
    shape->web = message.webSearchResult;
    shape->changes = message.fileChangeset;
    shape->projectId = currentProjectId(m_container);
    shape->tokens = chat_screens::messageTokenCount(message);
    shape->rating = message.rating;
    shape->contentEmpty = message.content.isEmpty();
    shape->view = chat_screens::LLMMessageViewState::fromMessage(cleaned);

    if (newIdentity || !m_layout) {
        const ChatMarkdownStyleSheet sheet = buildChatMarkdownStyleSheet(ThemeContextX::of(this), isUser());
        // A message without an id has a layout of its own: a shared one would
        // be rewritten by every other such message.
        m_layout = message.id.isEmpty() ? std::make_shared<ChatMarkdownLayout>(sheet)
                                        : ChatMarkdownCache::instance().layoutFor(message.id, sheet);
        m_text->setLayoutSource(m_layout);
    }
    // Compared before setText, which overwrites the old text. A shared layout may already hold
    // this text and then needs no refresh. setText runs even for equal text, because the end of
    // streaming changes its second argument.
    const bool textChanged = m_layout->text() != shown;
    m_layout->setText(shown, !message.isStreaming);
    m_text->setVisible(shape->view.hasVisibleContent);
    if (textChanged)
        m_text->refresh();

    const bool shapeChanged = !m_shape || !(*shape == *m_shape);
    // Stored before the rebuilds, which read the project id, the token count and the action flag
    // from it.
    m_shape = std::move(shape);
    if (shapeChanged) {
        rebuildBlocks();
        rebuildActions();
    }
    // Needed without a shape change too, since the text alone can alter the height and, in a user
    // bubble, the width.
    placeBody();
    update();
    Q_EMIT contentResized();
}

void ChatMessageBubble::setGenerating(bool generating)
{
    // Of all the row's parts only the fork button depends on this flag, so the cards are left
    // alone. Before the first message the flag is just stored; setMessage builds the buttons from
    // it later.
    if (generating == m_generating)
        return;
    m_generating = generating;
    if (m_hasMessage) {
        rebuildActions();
        placeBody();
        Q_EMIT contentResized();
    }
}

void ChatMessageBubble::rebuildBlocks()
{
    QLayout *layout = m_blocks->layout();
    clearLayout(layout);
    if (!isUser()) {
        if (m_message.hasReferences())
            layout->addWidget(new RAGReferencesWidget(m_container, m_message, m_blocks));
        if (m_message.hasWebSearchResults())
            layout->addWidget(
                new WebSearchResultsSection(m_container, *m_message.webSearchResult, m_storage, m_blocks));
        if (m_message.hasFileChanges()) {
            // Without a project id the changes card is skipped, even though the message has
            // changes.
            const QString projectId = m_shape ? m_shape->projectId : QString();
            if (!projectId.isEmpty())
                layout->addWidget(
                    new FileChangesSection(m_container, *m_message.fileChangeset, projectId, m_storage, m_blocks));
        }
        if (m_message.status == MessageStatus::error || m_message.status == MessageStatus::connectionInterrupted)
            layout->addWidget(buildStreamErrorBlock(m_container, m_message, m_blocks));
        if (m_message.status == MessageStatus::cancelled && m_message.cancellation)
            layout->addWidget(buildCancellationBlock(m_container, m_message.cancellation->reason, m_blocks));
    }
    showNewChildren(m_blocks);
    // A hidden widget takes neither height nor spacing in a box layout, so a message without cards
    // does not start with an 8-pixel gap.
    m_blocks->setVisible(layout->count() > 0);
}

void ChatMessageBubble::rebuildActions()
{
    // A widget accepts a new layout only once the old one is gone, and deleting a layout leaves
    // its widgets alive, so the buttons are deleted separately.
    delete m_actions->layout();
    qDeleteAll(m_actions->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const QString id = m_message.id;
    ProviderContainer *scope = &m_container;
    // The copy buttons get the displayed text from the layout, not the raw message content.
    const QString shown = m_layout ? m_layout->text() : QString();
    const bool branch = !m_generating && !id.isEmpty();
    // Captures locals by reference, so it may be called only within this function. The click
    // handler inside takes its own copies of the id and the container pointer, because it runs
    // later.
    const auto forkButton = [&](const QColor &colour) {
        auto *fork = new MessageActionButton(QStringLiteral("call_split"),
                                             bubbleText(m_container, "llm.thread_branch.action"), colour, m_actions);
        connect(fork, &QToolButton::clicked, fork,
                [scope, id, this] { ThreadBranchActions::forkFromMessage(this, *scope, id); });
        fork->setObjectName(MCPDebugKeys::llmForkFromMessage(id));
        return fork;
    };
    if (isUser()) {
        row->setSpacing(4);
        // The leading stretch pushes a user's buttons to the right edge; for other roles the
        // stretch comes last and keeps them at the left.
        row->addStretch(1);
        if (!m_message.content.isEmpty()) {
            auto *copy = new MessageActionButton(
                QStringLiteral("content_copy"), bubbleText(m_container, "common.copy", "复制"), c.onPrimary, m_actions);
            connect(copy, &QToolButton::clicked, copy, [scope, shown] { copyMessageToClipboard(*scope, shown); });
            copy->setObjectName(MCPDebugKeys::llmMessageCopy());
            row->addWidget(copy);
            if (branch)
                row->addWidget(forkButton(c.onPrimary));
        }
        showNewChildren(m_actions);
        m_actions->setVisible(!m_message.content.isEmpty());
        return;
    }
    if (!m_shape || !m_shape->view.showActions) {
        m_actions->setVisible(false);
        return;
    }
    row->setSpacing(8);
    // A theme may leave the variant colour unset, and the normal surface text colour then takes
    // its place.
    const QColor muted = c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
    if (m_shape->tokens >= 1) {
        auto *tokens = new QLabel(QString::number(m_shape->tokens) + QStringLiteral(" tokens"), m_actions);
        tokens->setObjectName(MCPDebugKeys::llmMessageTokens());
        QFont small = tokens->font();
        small.setPixelSize(12);
        tokens->setFont(small);
        tokens->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
        row->addWidget(tokens);
    }
    auto *copy = new MessageActionButton(QStringLiteral("content_copy"), bubbleText(m_container, "common.copy", "复制"),
                                         muted, m_actions);
    connect(copy, &QToolButton::clicked, copy, [scope, shown] { copyMessageToClipboard(*scope, shown); });
    copy->setObjectName(MCPDebugKeys::llmMessageCopy());
    row->addWidget(copy);
    auto *regenerate = new MessageActionButton(
        QStringLiteral("refresh"), bubbleText(m_container, "chat.action.regenerate", "重新生成"), muted, m_actions);
    connect(regenerate, &QToolButton::clicked, regenerate, [scope, id, this] { regenerateFromView(*scope, this, id); });
    regenerate->setObjectName(MCPDebugKeys::llmMessageRegenerate());
    row->addWidget(regenerate);
    if (branch)
        row->addWidget(forkButton(muted));
    row->addSpacing(8);
    // 1 means liked, -1 disliked, and no value unrated. The handlers compute the new rating from
    // the one shown; the rating is part of the shape, so a changed one builds new buttons that
    // hold the new value.
    const std::optional<int> rating = m_message.rating;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *like = new MessageActionButton(rating == 1 ? QStringLiteral("thumb_up") : QStringLiteral("thumb_up_off_alt"),
                                         bubbleText(m_container, "chat.action.like", "点赞"),
                                         rating == 1 ? c.primary : muted, m_actions);
    connect(like, &QToolButton::clicked, like, [scope, id, rating] {
        fireAndForget(scope->notifier(messageListProvider).rateMessage(id, chat_screens::likePressRating(rating)));
    });
    like->setObjectName(MCPDebugKeys::llmMessageLike());
    row->addWidget(like);
    auto *dislike = new MessageActionButton(
        rating == -1 ? QStringLiteral("thumb_down") : QStringLiteral("thumb_down_off_alt"),
        bubbleText(m_container, "chat.action.dislike", "点踩"), rating == -1 ? status.error : muted, m_actions);
    connect(dislike, &QToolButton::clicked, dislike, [scope, id, rating] {
        fireAndForget(scope->notifier(messageListProvider).rateMessage(id, chat_screens::dislikePressRating(rating)));
    });
    dislike->setObjectName(MCPDebugKeys::llmMessageDislike());
    row->addWidget(dislike);
    row->addStretch(1);
    showNewChildren(m_actions);
    m_actions->setVisible(true);
}

QMargins ChatMessageBubble::marginsFor(int rowWidth) const
{
    const int horizontal = rowWidth >= 1200 ? 24 : 16;
    const int vertical = isUser() ? 8 : 16;
    return QMargins(horizontal, vertical, horizontal, vertical);
}

int ChatMessageBubble::bodyWidthFor(int rowWidth) const
{
    const QMargins margins = marginsFor(rowWidth);
    const int available = std::max(40, rowWidth - margins.left() - margins.right());
    // Other roles use the full width up to a cap: a row of 800 gives 800 - 32 = 768, while one of
    // 1400 has 1352 available and stops at 920.
    if (!isUser())
        return rowWidth >= 1200 ? std::min(920, available) : available;
    // A user bubble may take 92 percent of a narrow row and 78 percent of a wider one: 460 of 500,
    // but 780 of 1000.
    const int maximum = int(rowWidth * (rowWidth < 600 ? 0.92 : 0.78));
    // The bubble hugs a short text.
    int content = m_actions->isVisible() ? m_actions->sizeHint().width() : 0;
    if (m_layout && m_text->isVisible()) {
        const double inner = std::max(20, maximum - 24);
        // Called for its effect: idealWidth reports the widest line of the layout made at this
        // width. The 24 removed above is the bubble's padding of 12 at each side. Rounding up and
        // adding one pixel keeps the text from wrapping again at the hugging width, so an ideal
        // width of 100.3 gives 102 and a bubble of 126.
        m_layout->heightForWidth(inner);
        content = std::max(content, int(std::ceil(m_layout->idealWidth(inner))) + 1);
    }
    // The upper bound is raised to at least 48 because std::clamp is undefined when it lies below
    // the lower one. In a row of 40 the maximum is 36, so the bubble becomes 48 wide.
    return std::clamp(content + 24, 48, std::max(48, std::min(maximum, available)));
}

// Must mirror placeBody: same margins, same body width, and for a user bubble the same 24 off the
// width and onto the height. If the two differ, the row is cut off or leaves a gap.
int ChatMessageBubble::heightForWidth(int width) const
{
    const QMargins margins = marginsFor(width);
    const int body = bodyWidthFor(width);
    const int inner = isUser() ? body - 24 : body;
    const int padding = isUser() ? 24 : 0;
    return margins.top() + margins.bottom() + padding + m_bodyLayout->totalHeightForWidth(inner);
}

QSize ChatMessageBubble::sizeHint() const
{
    // Uses the current width so the hint matches the row as placed, and 600 when there is no width
    // yet.
    const int width = this->width() > 0 ? this->width() : 600;
    return QSize(width, heightForWidth(width));
}

void ChatMessageBubble::placeBody()
{
    const int rowWidth = width();
    if (rowWidth <= 0)
        return;
    const QMargins margins = marginsFor(rowWidth);
    const int body = bodyWidthFor(rowWidth);
    const int padding = isUser() ? 12 : 0;
    const int inner = body - 2 * padding;
    const int height = m_bodyLayout->totalHeightForWidth(inner);
    // A user bubble is anchored at the right margin. In a row of 1000 with a body of 126, x is
    // 1000 - 16 - 126 = 858, and the contents start at 870 with a width of 102.
    const int x = isUser() ? rowWidth - margins.right() - body : margins.left();
    m_body->setGeometry(x + padding, margins.top() + padding, inner, height);
}

void ChatMessageBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

bool ChatMessageBubble::event(QEvent *event)
{
    // One theme switch can send several change events; the pending flag folds them into a single
    // restyle.
    if (ThemeContextX::isThemeChange(event) && m_hasMessage && !m_restylePending) {
        // The text takes the new look's layout and the blocks are built again,
        // on a later pass: the style is still being applied to every widget.
        m_restylePending = true;
        QTimer::singleShot(0, this, [this] {
            m_restylePending = false;
            // The copy is needed because setMessage takes a reference and assigns to m_message.
            // Clearing m_hasMessage gets past its equality test and makes the message count as
            // new, so a layout with the new style sheet is fetched.
            const ChatMessage current = m_message;
            m_layout.reset();
            m_shape.reset();
            m_hasMessage = false;
            setMessage(current);
        });
    }
    // Posted when something inside asks for a new size. No parent layout manages the body, so it
    // has to be placed again here and the new height announced.
    if (event->type() == QEvent::LayoutRequest) {
        placeBody();
        Q_EMIT contentResized();
    }
    return QWidget::event(event);
}

void ChatMessageBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = ThemeContextX::of(this);
    if (isUser()) {
        // The body's geometry leaves out the padding, so the bubble is drawn 12 wider on each
        // side, matching the offset in placeBody.
        const QRectF bubble = QRectF(m_body->geometry()).adjusted(-12, -12, 12, 12);
        QPainterPath path;
        // Three corners are rounded by 12 and the bottom right one by only 3, which gives the
        // bubble its pointed side. The path runs clockwise from the top left.
        const double r = 12, small = 3;
        path.moveTo(bubble.left() + r, bubble.top());
        path.lineTo(bubble.right() - r, bubble.top());
        path.quadTo(bubble.right(), bubble.top(), bubble.right(), bubble.top() + r);
        path.lineTo(bubble.right(), bubble.bottom() - small);
        path.quadTo(bubble.right(), bubble.bottom(), bubble.right() - small, bubble.bottom());
        path.lineTo(bubble.left() + r, bubble.bottom());
        path.quadTo(bubble.left(), bubble.bottom(), bubble.left(), bubble.bottom() - r);
        path.lineTo(bubble.left(), bubble.top() + r);
        path.quadTo(bubble.left(), bubble.top(), bubble.left() + r, bubble.top());
        painter.fillPath(path, theme.colorScheme.primary);
        return;
    }
    const SemanticColors semantic = ThemeContextX::semantic(this);
    painter.setPen(QPen(faded(semantic.divider, 0.5), 1));
    // Half a pixel above the bottom centres the one-pixel pen on the last pixel row: at a height
    // of 100 the line covers 99 to 100 and stays sharp under antialiasing.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
