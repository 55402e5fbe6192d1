/*
 * Shows a thread's collaboration messages in a collapsible, filterable list that keeps itself
 * current while open. Handlers change a little state, then either reload the first page through
 * refresh() or redraw through render(), which rebuilds the list from that state. A reload can be
 * started by the user, by a one-shot poll while a listed message has an active execution, or by a
 * watch stream that reports newer activity. Replies arrive asynchronously, so each coroutine
 * checks that the widget still exists, and a load sequence and a watch generation discard replies
 * that have been overtaken.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_activity.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <chrono>

namespace {

// The wait runs from the arrival of one page to the next request, so the real period is two
// seconds plus the load time.
constexpr std::chrono::milliseconds kPollInterval{2000};

} // namespace

// Sends no request: the first page is loaded by the first expansion or by the refresh button.
ThreadCollaborationActivity::ThreadCollaborationActivity(ProviderContainer &container, QString projectId,
                                                         QString threadId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_projectId(std::move(projectId))
    , m_threadId(std::move(threadId))
{
    setObjectName(MCPDebugKeys::llmThreadCollaborationActivity());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    buildHeader(column);
    buildContent(column);
    Q_UNUSED(theme);
    // Must come after both build steps, because render() uses m_toggle, m_content and m_pageLayout
    // without null checks.
    render();
}

// The refresh button sits outside m_content, so it also works while the panel is collapsed. The
// page is then loaded and stored, but neither the poll nor the watch starts.
void ThreadCollaborationActivity::buildHeader(QVBoxLayout *column)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(MCPDebugKeys::llmThreadCollaborationActivityToggle());
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setText(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.activity")));
    QFont bold = m_toggle->font();
    bold.setBold(true);
    m_toggle->setFont(bold);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    head->addWidget(m_toggle);
    head->addStretch();
    QToolButton *refreshButton = thread_dialogs::iconButton(
        this, QStringLiteral("refresh"),
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.activity_refresh")),
        QStringLiteral("llm_thread_collaboration_refresh"));
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    head->addWidget(refreshButton);
    column->addLayout(head);
}

// Each filter writes straight into the member that fetch() reads and then calls refresh() in the
// same handler, so a shown page and its token always belong to the current filters.
void ThreadCollaborationActivity::buildContent(QVBoxLayout *column)
{
    m_content = new QWidget(this);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(8, 0, 0, 0);
    contentColumn->setSpacing(8);
    auto *filters = new QWidget(m_content);
    auto *wrap = new WrapLayout(filters, 8, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_directionBox = new QComboBox(filters);
    m_directionBox->setObjectName(MCPDebugKeys::llmThreadCollaborationDirection());
    m_directionBox->setFixedWidth(220);
    m_directionBox->addItem(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.filter.all")),
                            int(llmpb::AGENT_MESSAGE_DIRECTION_ALL));
    m_directionBox->addItem(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.filter.incoming")),
                            int(llmpb::AGENT_MESSAGE_DIRECTION_INCOMING));
    m_directionBox->addItem(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.filter.outgoing")),
                            int(llmpb::AGENT_MESSAGE_DIRECTION_OUTGOING));
    // activated fires for user choices only, and also when the current entry is picked again,
    // which then acts as a reload.
    connect(m_directionBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_direction = llmpb::AgentMessageDirection(m_directionBox->itemData(index).toInt());
        refresh();
    });
    wrap->addWidget(m_directionBox);
    // The flag pointer is copied into the click handler and outlives this function, so it must
    // point to a member of this widget and not to a local.
    const auto filterChip = [&](const QString &key, const QString &fallback, const QString &name, bool *flag) {
        auto *chipButton = new FilterChip(filters);
        chipButton->setObjectName(name);
        chipButton->setText(thread_dialogs::localized(m_container, key, fallback));
        chipButton->setCheckable(true);
        // The member flag is the truth and the chip is set to match it, so the chip's look cannot
        // drift from what fetch() sends.
        connect(chipButton, &FilterChip::clicked, this, [this, chipButton, flag] {
            *flag = !*flag;
            chipButton->setChecked(*flag);
            refresh();
        });
        wrap->addWidget(chipButton);
    };
    filterChip(QStringLiteral("llm.collaboration.filter.attention"), QStringLiteral("需要处理"),
               QStringLiteral("llm_thread_collaboration_attention"), &m_attentionOnly);
    filterChip(QStringLiteral("llm.collaboration.filter.unread"), QStringLiteral("未读"),
               QStringLiteral("llm_thread_collaboration_unread"), &m_unreadOnly);
    contentColumn->addWidget(filters);
    // Rows get a box of their own because render() empties m_pageLayout completely; the filters
    // stay outside it and keep their state.
    auto *pageBox = new QWidget(m_content);
    m_pageLayout = new QVBoxLayout(pageBox);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(2);
    contentColumn->addWidget(pageBox);
    column->addWidget(m_content);
}

// The poll and watch callbacks hold a bare this, so both are dropped here before the members they
// use are destroyed.
ThreadCollaborationActivity::~ThreadCollaborationActivity()
{
    m_poll.reset();
    stopWatch();
}

// A null timer counts as not pending; that is the state after a collapse or after a page without
// active executions.
bool ThreadCollaborationActivity::hasPollPending() const
{
    return m_poll && m_poll->isActive();
}

// Collapsing keeps the page and the cursor, so expanding again shows the old rows at once and only
// reopens the watch from where it stopped.
void ThreadCollaborationActivity::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_toggle->setAccessibleDescription(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    if (expanded) {
        // Only a null state, meaning no load was ever begun, triggers a load here. A failed or
        // pending state counts as loaded once and just starts the watch.
        if (!m_pageState)
            refresh();
        else
            fireAndForget(startWatch());
    } else {
        // A first page still in flight is not cancelled. It is stored when it arrives, but the
        // m_expanded checks in schedulePollIfActive() and startWatch() keep the collapsed panel
        // quiet.
        m_poll.reset();
        stopWatch();
    }
    render();
}

// Restarts from the first page and drops any pages appended by loadMore(). Raising the sequence
// makes older requests stale: after two quick filter clicks numbered 5 and 6, the reply to 5 finds
// 6 in m_loadSequence and is ignored.
void ThreadCollaborationActivity::refresh()
{
    const quint64 sequence = ++m_loadSequence;
    m_pageState = PageState::pending;
    render();
    fireAndForget(loadFirstPage(sequence));
}

// An empty token asks for the first page. Filters are read at the moment of the call, so a token
// may only be passed while the filters that produced it are still set; loadMore() ensures this by
// requiring the ready state.
QCoro::Task<ThreadCollaborationPage> ThreadCollaborationActivity::fetch(QString pageToken)
{
    ThreadCollaborationGateway *gateway = m_container.read(threadCollaborationGatewayProvider);
    return gateway->listThreadCollaboration(m_direction, m_attentionOnly, pageToken, m_threadId, m_unreadOnly);
}

QCoro::Task<> ThreadCollaborationActivity::loadFirstPage(quint64 sequence)
{
    // The widget can be destroyed during the await, so no member may be touched afterwards until
    // this pointer has been checked.
    QPointer<ThreadCollaborationActivity> self(this);
    auto call = awaitOutcome(fetch(QString()), {});
    Outcome<ThreadCollaborationPage> page = co_await call;
    // The page view follows the newest request only.
    if (!self || sequence != m_loadSequence)
        co_return;
    // m_page keeps its former content, but render() shows only the error. No new poll is scheduled
    // on this path, so a failure ends the polling loop until another load succeeds.
    if (!page) {
        m_pageState = PageState::failed;
        render();
        co_return;
    }
    m_page = std::move(*page);
    m_pageState = PageState::ready;
    // The cursor is updated before startWatch() so that a new watch opens from the activity this
    // page already covers.
    updateActivityCursor(m_page.messages);
    schedulePollIfActive(m_page.messages);
    fireAndForget(startWatch());
    render();
}

// Appends the next page to the rows on screen. It does not raise m_loadSequence, so it never
// invalidates a first page, while a refresh does invalidate it.
QCoro::Task<> ThreadCollaborationActivity::loadMore()
{
    // The busy flag allows one request at a time; a second one would use the same token and append
    // the same page again.
    if (m_loadingMore || m_pageState != PageState::ready || m_page.nextPageToken.isEmpty())
        co_return;
    QPointer<ThreadCollaborationActivity> self(this);
    const quint64 sequence = m_loadSequence;
    const ThreadCollaborationPage shown = m_page;
    m_loadingMore = true;
    render();
    auto call = awaitOutcome(fetch(shown.nextPageToken), {});
    const Outcome<ThreadCollaborationPage> next = co_await call;
    // The token is left in place, so the button becomes usable again and retries the same page.
    // The error is reported even if the widget is gone.
    if (!next) {
        if (self) {
            m_loadingMore = false;
            render();
        }
        reportUncaughtAsyncError(next.error());
        co_return;
    }
    if (!self)
        co_return;
    // Cleared for stale replies too; otherwise the guard at the top would block every later call.
    m_loadingMore = false;
    // A refresh or filter change since then replaced the page: append nothing.
    if (sequence == m_loadSequence) {
        // Rows from the snapshot come first, so 20 shown and 20 fetched give 40 in order. An empty
        // new token removes the button on the next render.
        m_page.messages = shown.messages + next->messages;
        m_page.nextPageToken = next->nextPageToken;
        m_page.count = next->count;
    }
    render();
}

void ThreadCollaborationActivity::updateActivityCursor(const QList<llmpb::AgentMessage> &messages)
{
    m_cursor = thread_dialogs::raisedActivityCursor(m_cursor, messages);
}

// Forms a loop with loadFirstPage(): the timer refreshes, and the new page decides whether to arm
// another. It stops at the first page without an active execution, or on collapse.
void ThreadCollaborationActivity::schedulePollIfActive(const QList<llmpb::AgentMessage> &messages)
{
    // Dropping the old timer first keeps at most one pending, even when a manual refresh lands
    // between two polls.
    m_poll.reset();
    if (!m_expanded || !thread_dialogs::hasActiveExecution(messages))
        return;
    TimerFactory *timers = m_container.read(timerFactoryProvider);
    m_poll = timers->singleShot(kPollInterval, [this] { refresh(); });
}

// Opens the stream unless the panel is collapsed or a watch is already open or opening, so callers
// may invoke it after every load.
QCoro::Task<> ThreadCollaborationActivity::startWatch()
{
    if (!m_expanded || m_watchRequested)
        co_return;
    QPointer<ThreadCollaborationActivity> self(this);
    // Set before the await so that a second call made while the stream is still opening returns
    // early.
    m_watchRequested = true;
    // Ties this attempt to its own number. Expanding as 3, collapsing (4) and expanding again (5)
    // leaves the first reply with 3 against 5, so it neither subscribes nor clears the flag that
    // now belongs to attempt 5.
    const quint64 generation = ++m_watchGeneration;
    ThreadCollaborationGateway *gateway = m_container.read(threadCollaborationGatewayProvider);
    auto open = awaitOutcome(gateway->watchThreadCollaboration(m_cursor, m_threadId), {});
    Outcome<Stream<llmpb::AgentMessage>> stream = co_await open;
    if (!stream) {
        if (self && generation == m_watchGeneration)
            m_watchRequested = false;
        co_return;
    }
    if (!self || generation != m_watchGeneration)
        co_return;
    // A failed or ended watch is forgotten; a later first page or expansion starts another.
    const auto ended = [this, generation] {
        // A late end or error from an old stream must not cancel the newer watch.
        if (generation != m_watchGeneration)
            return;
        stopWatch();
    };
    // These callbacks capture this without a QPointer and rely on stopWatch() in the destructor to
    // cancel the subscription.
    m_watch = stream->subscribe(
        [this](const llmpb::AgentMessage &message) {
            // Skips activity already covered: with the cursor at 41, message 41 is ignored, while
            // 42 raises the cursor and reloads. The message is not inserted directly, because the
            // watch takes no filters and the reload applies them.
            if (message.activity_sequence() <= m_cursor)
                return;
            m_cursor = message.activity_sequence();
            refresh();
        },
        [ended](std::exception_ptr) { ended(); }, [ended] { ended(); });
}

// The generation is raised before cancelling, so an end callback triggered by the cancel would see
// a mismatch and not re-enter. It also invalidates a watch that is still opening.
void ThreadCollaborationActivity::stopWatch()
{
    ++m_watchGeneration;
    m_watchRequested = false;
    m_watch.cancel();
}

// Takes the message by value because render() and later reloads replace the row and the list entry
// it came from.
QCoro::Task<> ThreadCollaborationActivity::markRead(llmpb::AgentMessage message)
{
    const QString id = fromWire(message.message_id());
    if (m_marking.contains(id))
        co_return;
    QPointer<ThreadCollaborationActivity> self(this);
    ProviderContainer &container = m_container;
    // The id marks the row as busy across rebuilds and rejects a second request for the same
    // message.
    m_marking.insert(id);
    render();
    ThreadCollaborationGateway *gateway = container.read(threadCollaborationGatewayProvider);
    auto call = awaitOutcome(gateway->markAgentMessagesRead({id}, m_threadId), {});
    const auto marked = co_await call;
    // Success reloads the page instead of editing the row, so the unread filter and the icons
    // follow the stored state.
    if (marked && self)
        refresh();
    else if (self)
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.collaboration.mark_read_failed"),
                                             QStringLiteral("无法更新消息已读状态")));
    // Runs after success and failure alike; after a failure the button is enabled again for
    // another try.
    if (self) {
        m_marking.remove(id);
        render();
    }
}

// A row knows only the other thread's id, while selectThread() takes the full record, so the
// project's threads are listed and searched. If no id matches, the selection stays as it is and no
// signal is sent.
QCoro::Task<> ThreadCollaborationActivity::openThread(QString threadId)
{
    QPointer<ThreadCollaborationActivity> self(this);
    ProviderContainer &container = m_container;
    const QString projectId = m_projectId;
    ThreadGateway *threads = container.read(threadGatewayProvider);
    auto listing = awaitOutcome(threads->listProjectThreads(projectId, llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED), {});
    const Outcome<QList<llmpb::Thread>> all = co_await listing;
    if (!all) {
        reportUncaughtAsyncError(all.error());
        co_return;
    }
    if (!self)
        co_return;
    for (const llmpb::Thread &thread : *all) {
        if (fromWire(thread.thread_id()) == threadId) {
            container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
            // Checked again because changing the selection may destroy this widget before the
            // signal is emitted.
            if (self)
                Q_EMIT threadOpened();
            co_return;
        }
    }
}

// Rebuilds everything below the filters from the current state, so it can be called after any
// change. Pointers to rows must not be kept, since each call replaces them.
void ThreadCollaborationActivity::render()
{
    m_toggle->setIcon(AppIcons::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     ThemeContextX::of(this).colorScheme.onSurfaceVariant, 20));
    m_content->setVisible(m_expanded);
    clearLayout(m_pageLayout);
    if (!m_pageState)
        return;
    QWidget *box = m_pageLayout->parentWidget();
    const ThemeData &theme = ThemeContextX::of(this);
    switch (*m_pageState) {
    case PageState::pending: {
        auto *ring = new ProgressRing(theme.colorScheme.primary, 24, 3, box);
        ring->setObjectName(MCPDebugKeys::llmThreadCollaborationLoading());
        m_pageLayout->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    case PageState::failed: {
        QLabel *failed = run_workspace::smallLabel(
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.activity_failed")),
            theme.colorScheme.error, box);
        failed->setObjectName(MCPDebugKeys::llmThreadCollaborationFailed());
        m_pageLayout->addWidget(failed);
        return;
    }
    case PageState::ready:
        break;
    }
    // Both conditions are needed: a page without messages can still carry a token, and then the
    // load button must appear instead of the empty notice.
    if (m_page.messages.isEmpty() && m_page.nextPageToken.isEmpty()) {
        QLabel *empty = run_workspace::smallLabel(
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.activity_empty")),
            theme.colorScheme.onSurfaceVariant, box);
        empty->setObjectName(MCPDebugKeys::llmThreadCollaborationEmpty());
        m_pageLayout->addWidget(empty);
        return;
    }
    for (const llmpb::AgentMessage &message : std::as_const(m_page.messages))
        m_pageLayout->addWidget(row(message));
    if (!m_page.nextPageToken.isEmpty()) {
        QToolButton *more = thread_dialogs::textButton(
            box,
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.load_more"),
                                      QStringLiteral("加载更多")),
            QStringLiteral("expand_more"), QStringLiteral("llm_thread_collaboration_load_more"));
        if (m_loadingMore)
            more->setIcon(busyRingIcon(theme.colorScheme.primary, 16));
        more->setEnabled(!m_loadingMore);
        connect(more, &QToolButton::clicked, this, [this] { fireAndForget(loadMore()); });
        m_pageLayout->addWidget(more, 0, Qt::AlignLeft);
    }
}

// Builds one entry from the message and m_marking, parented to the page box. A message counts as
// outgoing only if its source is this thread; everything else is treated as incoming.
QWidget *ThreadCollaborationActivity::row(const llmpb::AgentMessage &message)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const bool outgoing = fromWire(message.source_thread_id()) == m_threadId;
    const QString id = fromWire(message.message_id());
    auto *item = new QWidget(m_pageLayout->parentWidget());
    item->setObjectName(MCPDebugKeys::llmThreadCollaborationItem());
    auto *line = new QHBoxLayout(item);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    const thread_dialogs::ActivityIcon iconKind = thread_dialogs::activityIconFor(message, outgoing);
    // The direction arrow is the default, replaced by the attention or unread icon when
    // activityIconFor() selects one. Only attention also changes the colour.
    QString iconName = outgoing ? QStringLiteral("call_made") : QStringLiteral("call_received");
    if (iconKind == thread_dialogs::ActivityIcon::attention)
        iconName = QStringLiteral("warning");
    else if (iconKind == thread_dialogs::ActivityIcon::unread)
        iconName = QStringLiteral("mark_email_unread");
    const QColor iconColor = iconKind == thread_dialogs::ActivityIcon::attention ? theme.colorScheme.error
                                                                                 : theme.colorScheme.onSurface;
    auto *icon = new QLabel(item);
    icon->setObjectName(MCPDebugKeys::llmThreadCollaborationIcon());
    // A pixmap tells neither its name nor its colour, so both are kept as readable properties.
    icon->setProperty("iconName", iconName);
    icon->setProperty("iconColor", iconColor);
    icon->setPixmap(AppIcons::pixmap(iconName, iconColor, 18, devicePixelRatioF()));
    icon->setFixedSize(18, 18);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title =
        new QLabel(thread_dialogs::activityTitle(run_workspace::i18nOf(m_container), message, outgoing), item);
    title->setObjectName(MCPDebugKeys::llmThreadCollaborationTitle());
    title->setWordWrap(true);
    texts->addWidget(title);
    const QString counterpart = thread_dialogs::counterpartThreadId(message, outgoing);
    auto *thread = new QLabel(item);
    thread->setObjectName(MCPDebugKeys::llmThreadCollaborationCounterpart());
    // Elided to 320 pixels with the label's own font; the tooltip keeps the full id.
    thread->setText(thread->fontMetrics().elidedText(counterpart, Qt::ElideRight, 320));
    thread->setToolTip(counterpart);
    thread->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
    texts->addWidget(thread);
    auto *content = new QLabel(fromWire(message.content()), item);
    content->setObjectName(MCPDebugKeys::llmThreadCollaborationContent());
    content->setWordWrap(true);
    // Caps the text at three lines plus 2 pixels: a line spacing of 16 gives 50. Longer content is
    // cut off there.
    content->setMaximumHeight(content->fontMetrics().lineSpacing() * 3 + 2);
    texts->addSpacing(2);
    texts->addWidget(content);
    line->addLayout(texts, 1);
    // Only incoming messages can be marked as read here, even if an outgoing one is reported as
    // unread.
    if (!outgoing && thread_dialogs::activityIsUnread(message)) {
        const bool busy = m_marking.contains(id);
        QToolButton *mark = thread_dialogs::iconButton(
            item, QStringLiteral("mark_email_read"),
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.mark_read"),
                                      QStringLiteral("标记为已读")),
            MCPDebugKeys::llmThreadCollaborationMarkRead(id));
        if (busy)
            mark->setIcon(busyRingIcon(theme.colorScheme.primary, 16));
        mark->setEnabled(!busy);
        // Captures a copy, because the reference points into m_page, which a reload can replace
        // before the click.
        connect(mark, &QToolButton::clicked, this, [this, message] { fireAndForget(markRead(message)); });
        line->addWidget(mark, 0, Qt::AlignTop);
    }
    QToolButton *open = thread_dialogs::iconButton(
        item, QStringLiteral("open_in_new"),
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.open_thread"),
                                  QStringLiteral("打开会话")),
        MCPDebugKeys::llmThreadCollaborationOpen(counterpart));
    // Without a counterpart id there is nothing for openThread() to look up, so the button stays
    // visible but disabled.
    open->setEnabled(!counterpart.isEmpty());
    connect(open, &QToolButton::clicked, this, [this, counterpart] { fireAndForget(openThread(counterpart)); });
    line->addWidget(open, 0, Qt::AlignTop);
    return item;
}
