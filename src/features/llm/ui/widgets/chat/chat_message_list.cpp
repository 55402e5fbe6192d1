/*
 * Shows a chat's messages in a scroll area that builds bubbles only for rows in or near the view,
 * inside a widget that switches between skeleton, failure, start and message pages. A new list
 * goes first through handleMessageListChanged, which decides about following the newest text, and
 * then through showValue, which picks the page and hands the messages to the view. relayout is
 * where the view measures, places and recycles its rows. Scrolling to the bottom waits for a paint
 * of the viewport, so that it works from an up to date layout.
 */
#include "features/llm/ui/widgets/chat/chat_message_list.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/messages/first_visible_ai_answer_sender.h"
#include "features/llm/presentation/screens/message_view_rules.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

QString messageListText(ProviderContainer &container, const char *key, const char *fallback = "")
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

struct QuickPrompt
{
    const char *key;
    const char *fallback;
};

constexpr QuickPrompt kQuickPrompts[] = {
    {"llm.messages.prompt.explain_code", "研究并解释一个问题"},
    {"llm.messages.prompt.write_function", "帮我制定执行计划"},
    {"llm.messages.prompt.summarize_document", "总结这份文档"},
};

// The text and the project id are taken by value because the coroutine can outlive the caller's
// strings. The container is a plain pointer and must stay alive until the send has ended.
QCoro::Task<> sendShowingFailure(ProviderContainer *container, QString text, QString projectId)
{
    // The shared pointer lives in the coroutine frame and keeps the sender alive across the wait.
    std::shared_ptr<FirstVisibleAiAnswerSender> sender = container->read(firstVisibleAiAnswerSenderProvider);
    auto task = awaitOutcome(sender->send(text, projectId), publicFailure);
    const Outcome<MessageSendOutcome> sent = co_await task;
    if (!sent) {
        // The raw error goes to the error report, while the user sees the failure that
        // publicFailure made from it.
        reportUncaughtAsyncError(sent.error());
        container->notifier(appFeedbackProvider).error(sent.failure());
    }
}

} // namespace

// ---------------------------------------------------------------------------

ChatMessageScrollView::ChatMessageScrollView(ProviderContainer &container, QHash<QString, bool> *storage,
                                             QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_container(container)
    , m_storage(storage)
{
    setObjectName(MCPDebugKeys::llmChatMessageList());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(40);
    // The argument tells a drag from other scrolling. The list stops following during a drag only,
    // so the wheel, the keys and track clicks send false.
    connect(bar, &QScrollBar::sliderPressed, this, [this] { Q_EMIT scrollStarted(true); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { Q_EMIT scrollEnded(); });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (bar->isSliderDown())
            Q_EMIT scrollUpdated();
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Slider moves are left to the pressed, changed and released signals above.
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
            return;
        // A click on the track or an arrow: a scroll without a drag.
        QTimer::singleShot(0, this, [this] {
            // Qt emits actionTriggered before the bar takes its new value. Waiting one turn of the
            // event loop lets the listener measure the distance to the bottom from the new
            // position.
            Q_EMIT scrollStarted(false);
            Q_EMIT scrollEnded();
        });
    });
}

ChatMessageScrollView::~ChatMessageScrollView() = default;

// Null is a normal answer: rows far from the view have a height but no widget.
ChatMessageBubble *ChatMessageScrollView::builtRow(int index) const
{
    const auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second;
}

// A cheap guess that gives unbuilt rows a place in the scroll range until relayout measures them.
// It counts 8 pixels per character and 22 per line, plus fixed room around the text. A user
// message of 100 characters at width 800 has 800 * 0.78 - 24 = 600 pixels for text, so 800 / 600
// rounds up to 2 lines and the guess is 72 + 44 = 116. Empty text still counts as one line.
double ChatMessageScrollView::estimateHeight(const ChatMessage &message, int width) const
{
    const bool user = message.role == MessageRole::user;
    const double textWidth = std::max(120.0, (user ? width * 0.78 - 24 : width - 32.0));
    const int length = int(message.content.size());
    const int lines = int(std::ceil(length * 8.0 / textWidth)) + int(message.content.count(u'\n'));
    return (user ? 16 + 24 + 32 : 32 + 40) + std::max(1, lines) * 22.0;
}

// Carries over what is known about rows that kept both index and id, recycles the other built
// rows, then lays out. Rows are matched by position, so a message inserted at the front makes the
// rows behind it start again from estimates.
void ChatMessageScrollView::setMessages(const QList<ChatMessage> &messages)
{
    const int width = viewport()->width();
    std::vector<double> heights(messages.size());
    std::vector<bool> measured(messages.size(), false);
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i < m_messages.size() && m_messages[i].id == messages[i].id) {
            // The old height is kept even if the text has changed, as in a growing answer. It is
            // closer than a new estimate and keeps the scroll range from jumping before the row is
            // measured.
            heights[i] = m_heights[i];
            measured[i] = m_measured[i] && m_messages[i] == messages[i];
        } else {
            heights[i] = estimateHeight(messages[i], width);
        }
    }
    // Rows whose message moved to another index are rebuilt there.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        // The ids are compared with the old m_messages, so this loop must run before the
        // assignment below. The size test comes first because a shorter list has no entry at the
        // old index.
        if (it->first >= messages.size() || messages[it->first].id != m_messages[it->first].id) {
            it->second->hide();
            m_pool.push_back(it->second);
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    m_messages = messages;
    m_heights = std::move(heights);
    m_measured = std::move(measured);
    relayout();
}

void ChatMessageScrollView::setGenerating(bool generating)
{
    m_generating = generating;
    // Pooled rows are not told here; relayout gives a row the current flag when it takes it back
    // into use.
    for (auto &[index, row] : m_rows)
        row->setGenerating(generating);
    scheduleLayout();
}

// A pooled row still carries its former message and is hidden, so the caller must set the message
// and show it. New rows are children of the viewport, which owns them.
ChatMessageBubble *ChatMessageScrollView::takeRow()
{
    if (!m_pool.empty()) {
        ChatMessageBubble *row = m_pool.back();
        m_pool.pop_back();
        return row;
    }
    auto *row = new ChatMessageBubble(m_container, m_storage, viewport());
    connect(row, &ChatMessageBubble::contentResized, this, [this] {
        // Giving a row its message or its geometry can resize its content. Without this test each
        // layout pass could ask for the next one.
        if (!m_inLayout)
            scheduleLayout();
    });
    return row;
}

// Joins many requests into one pass on the next turn of the event loop. If relayout runs earlier
// for another reason it clears the flag, and the timer then finds nothing to do.
void ChatMessageScrollView::scheduleLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_layoutPending)
            relayout();
    });
}

void ChatMessageScrollView::layoutNow()
{
    relayout();
}

// Works in two passes. The first walks the rows from the top, adds up their heights, builds and
// measures those near the view and corrects the offset; the second places the built rows once the
// bar has its final value. Positions cannot be set in the first pass, because a later step may
// still change the offset.
void ChatMessageScrollView::relayout()
{
    m_layoutPending = false;
    // Setting the range or the value of the bar below leads back here through scrollContentsBy,
    // and this stops the nested pass.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = viewport()->width();
    const int viewHeight = viewport()->height();
    // Text wraps differently at another width, so measurements made at the old one no longer
    // count.
    if (width != m_measuredWidth) {
        std::fill(m_measured.begin(), m_measured.end(), false);
        m_measuredWidth = width;
    }
    QScrollBar *bar = verticalScrollBar();
    double offset = bar->value();
    // Measure the rows in or near the view; a row above the top that changes
    // height moves the offset with it, so what the user reads stays put.
    std::map<int, ChatMessageBubble *> keep;
    double y = kPadding;
    for (int i = 0; i < int(m_messages.size()); ++i) {
        const double top = y;
        double height = m_heights[i];
        // The test uses the height known so far, often an estimate, and the offset as already
        // corrected by the rows above. The margin builds rows a little before they scroll into
        // sight.
        const bool near = top + height >= offset - kBuildMargin && top <= offset + viewHeight + kBuildMargin;
        if (near) {
            ChatMessageBubble *row = nullptr;
            const auto found = m_rows.find(i);
            if (found != m_rows.end()) {
                row = found->second;
                // Taking the row out leaves in m_rows just those that are no longer near the view,
                // and these go to the pool after the loop.
                m_rows.erase(found);
            } else {
                row = takeRow();
            }
            row->setGenerating(m_generating);
            // The message must be set before heightForWidth, as a recycled row would otherwise be
            // measured with its former text.
            row->setMessage(m_messages[i]);
            keep[i] = row;
            const double measured = row->heightForWidth(width);
            if (measured != height) {
                // Only a row that ends at or above the top edge shifts the offset. With the offset
                // at 300, a row from 100 to 216 that measures 150 instead of 116 moves it to 334,
                // and the text in view stays still. A row that crosses the edge grows downwards
                // instead.
                if (top + height <= offset)
                    offset += measured - height;
                height = measured;
                m_heights[i] = measured;
            }
            m_measured[i] = true;
        }
        y += height;
    }
    for (auto &[index, row] : m_rows) {
        row->hide();
        m_pool.push_back(row);
    }
    m_rows = std::move(keep);
    const double total = y + kPadding;
    // Content shorter than the view gives 0, so there is nothing to scroll.
    const int maximum = std::max(0, int(std::ceil(total - viewHeight)));
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, viewHeight));
    bar->setValue(int(std::lround(std::min<double>(offset, maximum))));
    // Read back from the bar, because the value has been rounded and limited to the range. Placing
    // rows by the unrounded offset could leave them a pixel away from what the bar says.
    const int shownOffset = bar->value();
    double top = kPadding;
    for (int i = 0; i < int(m_messages.size()); ++i) {
        if (ChatMessageBubble *row = builtRow(i)) {
            row->setGeometry(0, int(std::lround(top)) - shownOffset, width, int(std::ceil(m_heights[i])));
            row->show();
        }
        top += m_heights[i];
    }
    m_inLayout = false;
}

double ChatMessageScrollView::offset() const
{
    return verticalScrollBar()->value();
}

double ChatMessageScrollView::maxExtent() const
{
    return verticalScrollBar()->maximum();
}

// The bar limits the value to its current range, so call layoutNow first when the content has just
// changed.
void ChatMessageScrollView::jumpTo(double offset)
{
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

void ChatMessageScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The base class leaves moving the content to this override. Rows are placed from the offset and
// not shifted by the delta, since a scroll can also bring in rows that have to be built.
void ChatMessageScrollView::scrollContentsBy(int, int)
{
    if (!m_inLayout)
        relayout();
}

void ChatMessageScrollView::wheelEvent(QWheelEvent *event)
{
    Q_EMIT scrollStarted(false);
    // The base class moves the bar between the two signals, so the listener sees the new offset at
    // scrollEnded.
    QAbstractScrollArea::wheelEvent(event);
    Q_EMIT scrollEnded();
}

void ChatMessageScrollView::keyPressEvent(QKeyEvent *event)
{
    // Sent for any key that arrives here, even one that does not scroll. The listener then merely
    // checks the distance to the bottom again.
    Q_EMIT scrollStarted(false);
    QAbstractScrollArea::keyPressEvent(event);
    Q_EMIT scrollEnded();
}

bool ChatMessageScrollView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------------

ChatMessageSkeleton::ChatMessageSkeleton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::llmMessageSkeleton());
    m_ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 24, 2, this);
    m_ring->setObjectName(MCPDebugKeys::llmMessageSkeletonProgress());
}

ChatMessageSkeleton::~ChatMessageSkeleton() = default;

int ChatMessageSkeleton::placeholderCount() const
{
    return chat_screens::skeletonPlaceholderCount(height());
}

namespace {

struct Placeholder
{
    bool user;
    int width;
};

constexpr Placeholder kPlaceholders[] = {{true, 160}, {false, 280}, {true, 200}};

// The panel's column, centred across and down its page.
void centreInPanel(QVBoxLayout *outer, QWidget *column)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

} // namespace

void ChatMessageSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int count = placeholderCount();
    const int gap = height() < 260 ? 8 : 16;
    // Puts the ring under the last placeholder. The numbers must match paintEvent: with 3
    // placeholders and a gap of 16 the ring starts at 16 + 3 * 64 = 208.
    const int top = 16 + count * (48 + gap);
    m_ring->move((width() - 24) / 2, top);
}

void ChatMessageSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor fill = theme.colorScheme.surfaceContainerHighest;
    const int count = placeholderCount();
    const int gap = height() < 260 ? 8 : 16;
    int y = 16;
    for (int i = 0; i < count; ++i) {
        const Placeholder &p = kPlaceholders[i];
        // Narrow widgets shrink the bar to leave 16 pixels on each side. At width 150 a bar of 160
        // becomes 118 and starts at 16 on either speaker's side.
        const int w = std::min(p.width, width() - 32);
        const QRectF r(p.user ? width() - 16 - w : 16, y, w, 48);
        // The corner nearest the speaker's side at the bottom is less rounded.
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        QPainterPath corner;
        const QRectF square = p.user ? QRectF(r.right() - 12, r.bottom() - 12, 12, 12)
                                     : QRectF(r.left(), r.bottom() - 12, 12, 12);
        corner.addRoundedRect(square, 4, 4);
        QPainterPath cornerBox;
        cornerBox.addRect(square);
        // The 12 pixel square is cut out first, because uniting alone could not take away anything
        // of the larger curve.
        path = path.subtracted(cornerBox).united(corner);
        painter.fillPath(path, fill);
        y += 48 + gap;
    }
}

// ---------------------------------------------------------------------------

ChatMessageList::ChatMessageList(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmChatMessageListKey());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_skeleton = new ChatMessageSkeleton(m_stack);
    m_stack->addWidget(m_skeleton);
    buildFailurePanel();
    m_empty = new QScrollArea(m_stack);
    m_empty->setObjectName(MCPDebugKeys::llmMessagesEmpty());
    m_empty->setFocusPolicy(Qt::NoFocus);
    static_cast<QScrollArea *>(m_empty)->setFrameShape(QFrame::NoFrame);
    static_cast<QScrollArea *>(m_empty)->setWidgetResizable(true);
    m_stack->addWidget(m_empty);
    // The view and its bubbles share m_storage through this pointer, so what is stored there does
    // not depend on which bubble shows a message.
    m_view = new ChatMessageScrollView(container, &m_storage, m_stack);
    m_stack->addWidget(m_view);
    // Paints of the viewport drive the callbacks queued by afterNextFrame.
    m_view->viewport()->installEventFilter(this);
    // The list takes whatever height the page gives it.
    for (QWidget *page : {static_cast<QWidget *>(m_skeleton), m_failure, m_empty, static_cast<QWidget *>(m_view)})
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    connect(m_view, &ChatMessageScrollView::scrollStarted, this, [this](bool drag) {
        if (drag)
            m_drag = true;
    });
    connect(m_view, &ChatMessageScrollView::scrollUpdated, this, [this] {
        // Dragging away from the bottom stops the following, and dragging back near it starts it
        // again before the button is released.
        if (m_drag)
            setAutoScroll(distanceToBottom() <= chat_screens::kNearBottomDistance);
    });
    connect(m_view, &ChatMessageScrollView::scrollEnded, this, [this] {
        m_drag = false;
        // The end of a scroll can only turn following on, so a wheel step that ends near the
        // bottom resumes it.
        if (distanceToBottom() < chat_screens::kNearBottomDistance)
            setAutoScroll(true);
    });
    m_jump = new QToolButton(this);
    m_jump->setObjectName(MCPDebugKeys::llmScrollToBottom());
    m_jump->setFixedSize(36, 36);
    m_jump->setIconSize(QSize(20, 20));
    m_jump->hide();
    connect(m_jump, &QToolButton::clicked, this, &ChatMessageList::jumpToBottomAndFollow);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(140);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_view->jumpTo(value.toDouble()); });

    m_watcher.watch(messageListProvider, [this](const AsyncValue<QList<ChatMessage>> &value) {
        // This has to come before showValue, which gives the view the new messages and so changes
        // the distance to the bottom that is measured here.
        handleMessageListChanged(value);
        showValue(value);
    });
    m_watcher.watch(isGeneratingProvider, [this](bool generating) { m_view->setGenerating(generating); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
    // Colours are copied into style sheets: a theme switch rebuilds them.
    new ThemeFollower(this, [this] { applyTexts(); });
}

ChatMessageList::~ChatMessageList() = default;

void ChatMessageList::buildFailurePanel()
{
    m_failure = new QWidget(m_stack);
    m_failure->setObjectName(MCPDebugKeys::llmMessagesFailure());
    auto *outer = new QVBoxLayout(m_failure);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    auto *column = new QWidget(m_failure);
    column->setObjectName(MCPDebugKeys::llmMessagesFailurePanel());
    auto *inner = new QVBoxLayout(column);
    inner->setSpacing(10);
    inner->setContentsMargins(0, 0, 0, 0);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *icon = new QLabel(column);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 48, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    inner->addWidget(icon);
    m_failureTitle = new QLabel(column);
    m_failureTitle->setObjectName(MCPDebugKeys::llmMessagesFailureTitle());
    m_failureTitle->setAlignment(Qt::AlignCenter);
    QFont bold = m_failureTitle->font();
    bold.setBold(true);
    m_failureTitle->setFont(bold);
    inner->addWidget(m_failureTitle);
    m_failureText = new QLabel(column);
    m_failureText->setObjectName(MCPDebugKeys::llmMessagesFailureText());
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    // An error text can contain angle brackets, and a label left to detect the format might show
    // them as rich text.
    m_failureText->setTextFormat(Qt::PlainText);
    inner->addWidget(m_failureText);
    m_retry = new QToolButton(column);
    m_retry->setObjectName(MCPDebugKeys::llmMessagesRetry());
    m_retry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    m_retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), c.onPrimary, 18));
    m_retry->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 18px; padding: 8px 18px; }")
            .arg(c.primary.name(), c.onPrimary.name()));
    inner->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QToolButton::clicked, this, [this] { m_container.invalidate(messageListProvider); });
    centreInPanel(outer, column);
    m_stack->addWidget(m_failure);
}

// Builds the whole page anew, with the texts, colours and width of the moment. It is called when
// the empty state is entered and again when a language, theme or size change makes the page stale.
void ChatMessageList::buildStartPanel()
{
    const bool isCompact = compact();
    m_builtCompact = isCompact;
    auto *area = static_cast<QScrollArea *>(m_empty);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    auto *column = new QWidget(page);
    column->setObjectName(MCPDebugKeys::llmMessagesStart());
    column->setMaximumWidth(std::clamp(width(), 200, 560));
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    AiCoreWidget::Options options;
    options.state = AiCoreState::unavailable;
    options.size = isCompact ? 44 : 56;
    options.animated = false;
    options.brandSource = AiCoreBrandSource::raster;
    options.container = &m_container;
    auto *mark = new AiCoreWidget(options, column);
    inner->addWidget(mark, 0, Qt::AlignHCenter);
    auto *title = new QLabel(messageListText(m_container, "llm.messages.empty.title", "准备开始"), column);
    title->setObjectName(MCPDebugKeys::llmMessagesEmptyTitle());
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    title->setFont(bold);
    inner->addWidget(title);
    auto *desc = new QLabel(
        messageListText(m_container, "llm.messages.empty.desc", "选择一个建议，或者直接输入你的问题"), column);
    desc->setObjectName(MCPDebugKeys::llmMessagesEmptyDesc());
    desc->setAlignment(Qt::AlignCenter);
    desc->setWordWrap(true);
    // Limits the text to whole lines: with a line spacing of 16 it gets 34 pixels, or 50 in the
    // compact form.
    desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * (isCompact ? 3 : 2) + 2);
    desc->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::of(this).colorScheme.onSurfaceVariant.name()));
    inner->addWidget(desc);
    inner->addWidget(buildQuickPrompts(column, isCompact), 0, Qt::AlignHCenter);
    centreInPanel(outer, column);
    // The scroll area takes ownership of the page and deletes the one it held before.
    area->setWidget(page);
}

// The quick prompt chips under the start panel's texts.
QWidget *ChatMessageList::buildQuickPrompts(QWidget *column, bool isCompact)
{
    auto *chips = new QWidget(column);
    // Three chips, each as wide as its text: a row when they fit, one under
    // another otherwise; a chip wider than the column ends at a word.
    const int rowWidth = std::clamp(width(), 200, 560) - 32;
    // As wide as the room the chips are measured in, whatever they take.
    column->setMinimumWidth(rowWidth);
    const int spacing = isCompact ? 6 : 10;
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    QList<QToolButton *> made;
    QList<int> widths;
    int index = 0;
    for (const QuickPrompt &prompt : kQuickPrompts) {
        const QString label = messageListText(m_container, prompt.key, prompt.fallback);
        auto *chip = new QToolButton(chips);
        chip->setObjectName(QStringLiteral("llm_messages_quick_prompt_%1").arg(++index));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setIcon(AppIcons::icon(QStringLiteral("north_east"), c.primary, 16));
        chip->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 16px; padding: 6px 12px; }"
                           // The sheet hides the style's ring: the chip rings itself.
                           "QToolButton:focus { border: 2px solid %2; padding: 5px 11px; }")
                .arg(c.outlineVariant.name(), c.primary.name()));
        chip->setText(label);
        chip->setToolTip(label);
        // The style sheet's padding and border must be applied before the size hint is read, or
        // the frame below would come out wrong.
        chip->ensurePolished();
        // What the chip needs besides its text: icon, padding and border. If the hint is 180 and
        // the label measures 130, the frame is 50 and the text may use the row width less 50.
        const int frame = chip->sizeHint().width() - chip->fontMetrics().horizontalAdvance(label);
        chip->setText(chat_screens::elidedAtLineBreak(label, [chip, frame, rowWidth](const QString &shown) {
            return frame + chip->fontMetrics().horizontalAdvance(shown) <= rowWidth;
        }));
        // Fixed after the text has been shortened, so the layout can neither stretch nor squeeze
        // the chip.
        chip->setFixedWidth(chip->sizeHint().width());
        // The full label is captured, so a shortened chip still sends the whole prompt.
        connect(chip, &QToolButton::clicked, this, [this, label] { sendQuickPrompt(label); });
        made << chip;
        widths << chip->sizeHint().width();
    }
    QBoxLayout *chipRow = chat_screens::quickPromptsInARow(widths, spacing, rowWidth)
                              ? static_cast<QBoxLayout *>(new QHBoxLayout(chips))
                              : static_cast<QBoxLayout *>(new QVBoxLayout(chips));
    chipRow->setContentsMargins(0, 6, 0, 0);
    chipRow->setSpacing(spacing);
    for (QToolButton *chip : made)
        chipRow->addWidget(chip, 0, Qt::AlignHCenter);
    return chips;
}

// Serves both language and theme changes. The start page is rebuilt only while it is shown, since
// entering the empty state builds a new one.
void ChatMessageList::applyTexts()
{
    m_failureTitle->setText(messageListText(m_container, "llm.messages.load_failed"));
    m_retry->setText(messageListText(m_container, "common.retry"));
    m_jump->setToolTip(messageListText(m_container, "chat.action.scroll_to_bottom", "回到底部"));
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    m_jump->setIcon(AppIcons::icon(QStringLiteral("arrow_downward"), c.onSecondaryContainer, 20));
    m_jump->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; border: none; }")
                              .arg(c.secondaryContainer.name()));
    if (m_state == State::empty)
        buildStartPanel();
}

// Picks the page for a provider value. The error is tested before the value, so a failed load that
// still carries old messages shows the failure. A value that fits no branch leaves the state at
// loading.
void ChatMessageList::showValue(const AsyncValue<QList<ChatMessage>> &value)
{
    State next = State::loading;
    // A rebuild for another thread shows the skeleton; a refresh of the same
    // thread (the retry) keeps what is shown until its result arrives.
    const std::optional<MessageListScope> scope = m_container.read(messageListScopeProvider);
    if (value.isLoading() && scope != m_shownScope) {
        next = State::loading;
    } else if (value.hasError()) {
        next = State::failure;
        m_failureText->setText(chat_screens::shortErrorText(publicErrorMessage(value.error())));
        m_failureText->setMaximumHeight(m_failureText->fontMetrics().lineSpacing() * (compact() ? 4 : 3) + 6);
        m_failure->findChild<QWidget *>(MCPDebugKeys::llmMessagesFailurePanel())
            ->setFixedWidth(std::clamp(width() - 32, 180, 420));
    } else if (const QList<ChatMessage> *messages = value.valueOrNull()) {
        next = messages->isEmpty() ? State::empty : State::data;
        if (!messages->isEmpty())
            m_view->setMessages(*messages);
    }
    // Stored only once a result or an error is there, so the skeleton of a new thread stays up
    // through all its loading updates.
    if (!value.isLoading())
        m_shownScope = scope;
    // Saved before the page changes, so that a return to the messages can restore the position.
    if (m_state == State::data && next != State::data)
        m_storedOffset = m_view->offset();
    const bool entering = next != m_state;
    m_state = next;
    switch (next) {
    case State::loading:
        m_stack->setCurrentWidget(m_skeleton);
        break;
    case State::failure:
        m_stack->setCurrentWidget(m_failure);
        break;
    case State::empty:
        if (entering || !m_builtCompact)
            buildStartPanel();
        m_stack->setCurrentWidget(m_empty);
        break;
    case State::data:
        m_stack->setCurrentWidget(m_view);
        if (entering) {
            // maxExtent is only as fresh as the last layout, so the rows are laid out before the
            // stored offset is compared with it. A stored 900 with a new maximum of 640 becomes
            // 640.
            m_view->layoutNow();
            m_view->jumpTo(std::min(m_storedOffset, m_view->maxExtent()));
        }
        break;
    }
    updateJumpButton();
}

bool ChatMessageList::hasScrollPosition() const
{
    // While another page is up the view's offset says nothing about what the user sees, so the
    // callers treat it as no position.
    return m_state == State::data && m_view->isVisible();
}

double ChatMessageList::distanceToBottom() const
{
    return chat_screens::distanceToBottom(m_view->offset(), m_view->maxExtent());
}

bool ChatMessageList::isNearBottom() const
{
    // Without a position, or with everything fitting in the view, the list counts as being at the
    // bottom.
    if (!hasScrollPosition() || m_view->maxExtent() <= 0)
        return true;
    return distanceToBottom() < chat_screens::kNearBottomDistance;
}

// Decides whether the list should scroll after a change. It compares the new streaming flag with
// the stored one, so updateStreamingState must come after both comparisons.
void ChatMessageList::handleMessageListChanged(const AsyncValue<QList<ChatMessage>> &next)
{
    const QList<ChatMessage> *messages = next.hasError() ? nullptr : next.valueOrNull();
    if (!messages)
        return;
    // Updates that carry the same list are skipped. m_lastList holds a reference to the shared
    // data, so a writer has to detach first, and data that is still shared is therefore unchanged.
    if (m_lastList && m_lastList->isSharedWith(*messages))
        return;
    m_lastList = *messages;
    const bool streaming = !messages->isEmpty() && messages->last().isStreaming;
    // The scroll position is the one from before this change.
    const bool hadPosition = hasScrollPosition();
    // The start of an answer settles following anew: a user near the bottom is taken along, one
    // reading further up is left in place.
    if (streaming && !m_streaming && hadPosition)
        setAutoScroll(isNearBottom());
    // The last update of an answer can still change its height, so a following list gets one more
    // series of jumps.
    if (!streaming && m_streaming && m_follow)
        scrollToBottom(true, false);
    updateStreamingState(streaming);
    if (streaming)
        scrollToBottom(true, false);
    else
        scrollToBottom(false, true);
}

void ChatMessageList::setAutoScroll(bool follow)
{
    if (follow == m_follow)
        return;
    m_follow = follow;
    updateJumpButton();
}

void ChatMessageList::updateStreamingState(bool streaming)
{
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    updateJumpButton();
}

// The button is of use only while an answer grows and the list does not follow it, so a change of
// page, following or streaming ends here.
void ChatMessageList::updateJumpButton()
{
    const bool shown = m_state == State::data && !m_follow && m_streaming;
    m_jump->setVisible(shown);
    if (shown) {
        placeJumpButton();
        // The page stack is a sibling that fills the same area and could otherwise cover the
        // button.
        m_jump->raise();
    }
}

void ChatMessageList::placeJumpButton()
{
    m_jump->move(width() - 16 - m_jump->width(), height() - 16 - m_jump->height());
}

// Asks for a scroll in the next frame if the list is following. One pass may fall short, because
// jumping builds rows whose measured heights replace estimates and so move the bottom; repeat runs
// several passes to catch up.
void ChatMessageList::scrollToBottom(bool repeat, bool animate)
{
    if (!hasScrollPosition() || !m_follow)
        return;
    scrollFrame(repeat ? chat_screens::kFollowRepetitions : 1, animate);
}

void ChatMessageList::scrollFrame(int remaining, bool animate)
{
    // The callback runs later and may find the list deleted; the guarded pointer is then null.
    QPointer<ChatMessageList> self(this);
    afterNextFrame([self, remaining, animate] {
        // Checked again because the user may have dragged away, or the page may have changed,
        // since the request was made.
        if (!self || !self->isVisible() || !self->hasScrollPosition() || !self->m_follow)
            return;
        // Brings the extent up to date, so the target is the present bottom and not the one from
        // before the change.
        self->m_view->layoutNow();
        const double target = self->m_view->maxExtent();
        if (animate) {
            self->m_animation->stop();
            self->m_animation->setStartValue(self->m_view->offset());
            self->m_animation->setEndValue(target);
            self->m_animation->start();
        } else {
            // A running animation would go on setting its own offsets and undo the jump.
            self->m_animation->stop();
            self->m_view->jumpTo(target);
        }
        // Each pass waits for a frame of its own, and passes after the first do not animate.
        if (remaining > 1)
            self->scrollFrame(remaining - 1, false);
    });
}

void ChatMessageList::afterNextFrame(std::function<void()> callback)
{
    m_afterFrame.push_back(std::move(callback));
    // Asks for a paint even when nothing has changed, as the callback would otherwise wait for
    // some later repaint.
    m_view->viewport()->update();
}

bool ChatMessageList::eventFilter(QObject *watched, QEvent *event)
{
    // One run takes all waiting callbacks, so the flag keeps several paints in a row from queueing
    // several runs.
    if (watched == m_view->viewport() && event->type() == QEvent::Paint && !m_afterFrame.empty() && !m_frameRunQueued) {
        // The turn of the event loop after this paint.
        m_frameRunQueued = true;
        QMetaObject::invokeMethod(this, &ChatMessageList::runFrameCallbacks, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ChatMessageList::runFrameCallbacks()
{
    m_frameRunQueued = false;
    // Moved out before the loop, since a callback may call afterNextFrame and add to m_afterFrame.
    // What it adds waits for the next paint.
    std::vector<std::function<void()>> callbacks = std::move(m_afterFrame);
    m_afterFrame.clear();
    for (const auto &callback : callbacks)
        callback();
}

// Following must be on first, because scrollToBottom returns at once without it.
void ChatMessageList::jumpToBottomAndFollow()
{
    setAutoScroll(true);
    scrollToBottom(true, false);
}

void ChatMessageList::sendQuickPrompt(const QString &label)
{
    const AsyncValue<std::optional<ChatProject>> value = m_container.read(currentProjectProvider);
    // There are two levels here: a null pointer means the provider has no value yet, and an empty
    // optional means that no project is selected. Both lead to the same warning.
    const std::optional<ChatProject> *project = value.valueOrNull();
    if (!project || !project->has_value()) {
        m_container.notifier(appFeedbackProvider)
            .warning(messageListText(m_container, "llm.feedback.project_required", "请先创建或选择一个项目"));
        return;
    }
    // Nothing waits for this task; sendShowingFailure reports a failed send itself.
    fireAndForget(sendShowingFailure(&m_container, label, (*project)->id));
}

void ChatMessageList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeJumpButton();
    // Crossing the compact limit changes the mark size, the spacing and the line limits, all of
    // which are fixed when the page is built.
    if (m_state == State::empty && m_builtCompact != compact())
        buildStartPanel();
    if (QWidget *panel = m_failure->findChild<QWidget *>(MCPDebugKeys::llmMessagesFailurePanel()))
        panel->setFixedWidth(std::clamp(width() - 32, 180, 420));
}
