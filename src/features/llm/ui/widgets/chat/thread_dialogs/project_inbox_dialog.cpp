/*
 * Shows a modal inbox for one project, with kind and unread filters, paging, marking items read
 * and jumping to an item's thread. The view keeps its whole state in members, and render()
 * rebuilds the list from them; actions change members first and then render. Loads are coroutines
 * that can overlap, so a sequence number decides whose answer counts, and a QPointer to the view
 * is checked after each wait on a gateway before members are touched. Marking an item ends in a
 * reload, while opening one selects its thread and accepts the dialog.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/project_inbox_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <optional>

namespace {

// One filter chip: nullopt as kind means no kind filter, key is looked up for the label, and name
// becomes the widget's object name.
struct KindChip
{
    std::optional<llmpb::ProjectInboxItemKind> kind;
    const char *key;
    const char *name;
};

const KindChip kKindChips[] = {
    {std::nullopt, "llm.project_inbox.filter.all", "llm_project_inbox_filter_all"},
    {llmpb::PROJECT_INBOX_ITEM_KIND_GOAL, "llm.project_inbox.kind.goal", "llm_project_inbox_filter_goal"},
    {llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT, "llm.project_inbox.kind.sub_agent",
     "llm_project_inbox_filter_sub_agent"},
    {llmpb::PROJECT_INBOX_ITEM_KIND_COLLABORATION, "llm.project_inbox.kind.collaboration",
     "llm_project_inbox_filter_collaboration"},
};

// Body of the dialog, which also builds the dialog's title row. It keeps references and pointers
// to the container and title widgets, so both must stay alive as long as the view renders.
class InboxView final : public QWidget
{
public:
    InboxView(ProviderContainer &container, ChatProject project, ResponsiveDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_project(std::move(project))
        , m_dialog(dialog)
    {
        setObjectName(MCPDebugKeys::llmProjectInboxBody());
        // Must come before render(), which writes to the badge and the refresh button created
        // there.
        buildTitle();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *chips = new QWidget(this);
        auto *wrap = new WrapLayout(chips, 8, 6);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const KindChip &entry : kKindChips) {
            auto *button = new FilterChip(chips);
            button->setObjectName(QString::fromLatin1(entry.name));
            button->setText(thread_dialogs::localized(m_container, QString::fromLatin1(entry.key)));
            button->setCheckable(true);
            // Copied so the click handler holds its own value. The handler only sets m_kind; the
            // chip's look follows when load() calls render().
            const std::optional<llmpb::ProjectInboxItemKind> kind = entry.kind;
            connect(button, &FilterChip::clicked, this, [this, kind] {
                m_kind = kind;
                fireAndForget(load(false));
            });
            m_kindButtons.append({kind, button});
            wrap->addWidget(button);
        }
        m_unreadChip = new FilterChip(chips);
        m_unreadChip->setObjectName(MCPDebugKeys::llmProjectInboxUnread());
        m_unreadChip->setText(
            thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.filter.unread")));
        m_unreadChip->setCheckable(true);
        connect(m_unreadChip, &FilterChip::clicked, this, [this] {
            // Flips the member instead of reading the chip, so m_unreadOnly stays the one source
            // of truth and render() writes it back to the chip.
            m_unreadOnly = !m_unreadOnly;
            fireAndForget(load(false));
        });
        wrap->addWidget(m_unreadChip);
        column->addWidget(chips);
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(m_scroll);
        m_body = new QVBoxLayout(list);
        m_body->setContentsMargins(0, 0, 4, 0);
        m_body->setSpacing(4);
        m_scroll->setWidget(list);
        column->addWidget(m_scroll, 1);
        // m_loading starts as true, so this first pass already shows the loading ring, before
        // show() starts the first load.
        render();
    }

    QCoro::Task<> load(bool append);

private:
    ProjectInboxGateway &inbox() { return *m_container.read(projectInboxGatewayProvider); }
    void buildTitle();
    void render();
    QWidget *tile(const llmpb::ProjectInboxItem &item);
    QCoro::Task<> markRead(llmpb::ProjectInboxItem item);
    QCoro::Task<> open(llmpb::ProjectInboxItem item);

    ProviderContainer &m_container;
    // Copy taken when the dialog opens; its id scopes each request, and its threadId is the thread
    // that open() compares items against.
    ChatProject m_project;
    QPointer<ResponsiveDialog> m_dialog;
    QList<llmpb::ProjectInboxItem> m_items;
    // Token for the page after the items held now; empty means there is no further page, which
    // hides the load-more button and stops load(true).
    QString m_nextPageToken;
    int m_unreadCount = 0;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_unreadOnly = false;
    std::optional<llmpb::ProjectInboxItemKind> m_kind;
    // Id of the item being marked read, empty when idle. It doubles as the lock that lets one mark
    // run at a time.
    QString m_marking;
    // Raised by each reload and only read by a load-more, so a reload overtakes everything started
    // before it.
    quint64 m_loadSequence = 0;

    QList<std::pair<std::optional<llmpb::ProjectInboxItemKind>, FilterChip *>> m_kindButtons;
    FilterChip *m_unreadChip = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_body = nullptr;
};

// The title row belongs to the dialog, not to this view, yet m_badge and m_refresh point into it,
// so replacing the dialog's title widget would leave render() with dangling pointers.
void InboxView::buildTitle()
{
    const ThemeData &theme = ThemeContextX::of(this);
    auto *title = new QWidget(m_dialog);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *text = new QLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.title")), title);
    text->setObjectName(MCPDebugKeys::dialogTitle());
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    text->setFont(font);
    row->addWidget(text);
    auto *icon = new QLabel(title);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("inbox"), theme.colorScheme.onSurfaceVariant, 20, devicePixelRatioF()));
    row->addWidget(icon);
    m_badge = new QLabel(title);
    m_badge->setObjectName(MCPDebugKeys::llmProjectInboxUnreadCount());
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(20);
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 0 6px;")
                               .arg(theme.colorScheme.error.name(), theme.colorScheme.onError.name()));
    row->addWidget(m_badge);
    row->addStretch();
    m_refresh = thread_dialogs::iconButton(
        title, QStringLiteral("refresh"),
        thread_dialogs::localized(m_container, QStringLiteral("common.refresh"), QStringLiteral("刷新")),
        QStringLiteral("llm_project_inbox_refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    row->addWidget(m_refresh);
    m_dialog->setTitleWidget(title);
}

// Rebuilds the list from the members and can be called at any point after construction. It also
// runs inside clicks on buttons within m_body, since load(true) and markRead() render before their
// first wait, so clearLayout must not destroy the sender on the spot.
void InboxView::render()
{
    m_badge->setText(QString::number(m_unreadCount));
    m_badge->setVisible(m_unreadCount > 0);
    m_refresh->setEnabled(!m_loading);
    // A click may have toggled a checkable chip by itself. Writing each state from m_kind keeps
    // exactly one kind chip checked, even after a click on the selected one; nullopt equals
    // nullopt, which checks the chip for all kinds.
    for (const auto &[kind, button] : std::as_const(m_kindButtons))
        button->setChecked(kind == m_kind);
    m_unreadChip->setChecked(m_unreadOnly);
    clearLayout(m_body);
    QWidget *list = m_body->parentWidget();
    // A reload hides the old items behind the ring. A load-more leaves m_loading alone, so the
    // list stays visible and only its button is disabled.
    if (m_loading) {
        thread_dialogs::placeLoadingRing(m_body, QStringLiteral("llm_project_inbox_loading"));
        return;
    }
    if (m_items.isEmpty()) {
        thread_dialogs::placeCentredNote(
            m_body, thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.empty")),
            QStringLiteral("llm_project_inbox_empty"));
        return;
    }
    for (const llmpb::ProjectInboxItem &item : std::as_const(m_items))
        m_body->addWidget(tile(item));
    if (!m_nextPageToken.isEmpty()) {
        auto *more = new QPushButton(
            thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.load_more")), list);
        more->setObjectName(MCPDebugKeys::llmProjectInboxLoadMore());
        more->setFlat(true);
        more->setEnabled(!m_loadingMore);
        connect(more, &QPushButton::clicked, this, [this] { fireAndForget(load(true)); });
        m_body->addWidget(more, 0, Qt::AlignHCenter);
    }
    m_body->addStretch();
}

// Builds one row from an item. Rows live until the next render(), so nothing may keep a pointer to
// one.
QWidget *InboxView::tile(const llmpb::ProjectInboxItem &item)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QString id = fromWire(item.item_id());
    auto *row = new QFrame(m_body->parentWidget());
    row->setObjectName(MCPDebugKeys::llmProjectInboxItem());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    line->setSpacing(10);
    // The starting value covers collaboration items and any kind not handled below.
    QString iconName = QStringLiteral("forum");
    switch (readEnum(item.kind())) {
    case llmpb::PROJECT_INBOX_ITEM_KIND_GOAL:
        iconName = QStringLiteral("flag");
        break;
    case llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT:
        iconName = QStringLiteral("smart_toy");
        break;
    default:
        break;
    }
    auto *icon = new QLabel(row);
    icon->setObjectName(MCPDebugKeys::llmProjectInboxKindIcon());
    // The icon name cannot be read back from a pixmap, so it is kept as a property as well.
    icon->setProperty("iconName", iconName);
    icon->setPixmap(AppIcons::pixmap(iconName, theme.colorScheme.onSurfaceVariant, 22, devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(
        thread_dialogs::localized(m_container, thread_dialogs::inboxAttentionKey(item.attention_kind())), row);
    title->setObjectName(MCPDebugKeys::llmProjectInboxItemTitle());
    title->setWordWrap(true);
    texts->addWidget(title);
    const QString display = fromWire(item.display_text());
    if (!display.isEmpty()) {
        QLabel *subtitle = run_workspace::smallLabel(display, theme.colorScheme.onSurfaceVariant, row);
        subtitle->setObjectName(MCPDebugKeys::llmProjectInboxItemText());
        // Caps the text at two lines plus 2 pixels of slack: with a line spacing of 16 the limit
        // is 34 pixels, and longer text is cut off there.
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    if (thread_dialogs::inboxOffersMarkRead(item)) {
        // Without the emptiness test, an item with an empty id would match the idle state and show
        // as busy.
        const bool busy = !m_marking.isEmpty() && m_marking == id;
        QToolButton *mark = thread_dialogs::iconButton(
            row, QStringLiteral("mark_email_read"),
            thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.mark_read")),
            MCPDebugKeys::llmProjectInboxMarkRead(id));
        if (busy)
            mark->setIcon(busyRingIcon(theme.colorScheme.primary, 16));
        mark->setEnabled(!busy);
        // The item is captured by value because a load can replace m_items while this handler
        // still exists.
        connect(mark, &QToolButton::clicked, this, [this, item] { fireAndForget(markRead(item)); });
        line->addWidget(mark, 0, Qt::AlignTop);
    }
    if (thread_dialogs::inboxOffersOpen(item)) {
        QToolButton *openButton =
            thread_dialogs::iconButton(row, QStringLiteral("open_in_new"),
                                       thread_dialogs::localized(m_container, QStringLiteral("llm.project_inbox.open")),
                                       MCPDebugKeys::llmProjectInboxOpen(id));
        connect(openButton, &QToolButton::clicked, this, [this, item] { fireAndForget(open(item)); });
        line->addWidget(openButton, 0, Qt::AlignTop);
    }
    return row;
}

// Fetches the first page (append false) or the next one (append true) with the current filters.
// Example: a load-more starts at sequence 3, then a filter click raises it to 4; the late page
// still carries 3 and is dropped, so items from two filters never mix.
QCoro::Task<> InboxView::load(bool append)
{
    QPointer<InboxView> self(this);
    ProviderContainer &container = m_container;
    quint64 sequence = m_loadSequence;
    if (append) {
        // One load-more at a time: a second would send the same token and append the same page
        // twice.
        if (m_loadingMore || m_nextPageToken.isEmpty())
            co_return;
        m_loadingMore = true;
    } else {
        sequence = ++m_loadSequence;
        m_loading = true;
    }
    render();
    QList<llmpb::ProjectInboxItemKind> kinds;
    // An empty list of kinds is what the chip for all kinds sends.
    if (m_kind)
        kinds.append(*m_kind);
    auto call = awaitOutcome(
        inbox().listProjectInbox(kinds, append ? m_nextPageToken : QString(), m_project.id, m_unreadOnly), {});
    const Outcome<ProjectInboxPage> page = co_await call;
    // Only the newest load applies; a load-more overtaken by a reload appends nothing.
    if (self && sequence == m_loadSequence) {
        // A failure leaves items, token and count as they were, so the load-more button still has
        // its token for another try.
        if (page) {
            m_items = append ? m_items + page->items : page->items;
            m_nextPageToken = page->nextPageToken;
            m_unreadCount = page->unreadCount;
        } else {
            container.notifier(appFeedbackProvider)
                .error(thread_dialogs::localized(container, QStringLiteral("llm.project_inbox.load_failed")));
        }
    }
    if (!self)
        co_return;
    // The single running load-more clears its own flag even when overtaken, or the button would
    // stay disabled. m_loading is cleared only by the newest reload: if reload 4 ends while 5 is
    // running, the ring must stay.
    if (append)
        m_loadingMore = false;
    else if (sequence == m_loadSequence)
        m_loading = false;
    render();
}

// Marks one item, then reloads, so the list again matches the filters. With the unread filter on,
// a local change to the item would not be enough to drop it from the list.
QCoro::Task<> InboxView::markRead(llmpb::ProjectInboxItem item)
{
    // The buttons of other rows stay enabled during a mark; a click on them ends here.
    if (!m_marking.isEmpty() || !thread_dialogs::inboxOffersMarkRead(item))
        co_return;
    QPointer<InboxView> self(this);
    ProviderContainer &container = m_container;
    // Set before render(), so this row at once shows the ring in place of its icon and its button
    // is disabled.
    m_marking = fromWire(item.item_id());
    render();
    auto call = awaitOutcome(inbox().markProjectInboxItemsRead({m_marking}, m_project.id), {});
    const Outcome<int> unread = co_await call;
    if (!unread && self) {
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.project_inbox.mark_failed")));
    } else if (self) {
        // Stored before the reload, whose first render() then shows the new count in the badge
        // without waiting for the list.
        m_unreadCount = *unread;
        // The reload shows its own failure.
        auto reload = load(false);
        co_await reload;
    }
    if (self) {
        // Cleared only after the reload, which keeps further marks out until the fresh list is
        // there. The extra render() enables the button again if the item is still offered for
        // marking, for instance after a failure.
        m_marking.clear();
        render();
    }
}

// Items carry only a thread id, while selectThread needs the full thread, so the active threads of
// the project are listed and searched for that id. An item without a target ends before any
// request.
QCoro::Task<> InboxView::open(llmpb::ProjectInboxItem item)
{
    const QString target = thread_dialogs::inboxOpenTarget(item, m_project.threadId);
    if (target.isEmpty())
        co_return;
    QPointer<InboxView> self(this);
    ProviderContainer &container = m_container;
    const QString projectId = m_project.id;
    ThreadGateway *threads = container.read(threadGatewayProvider);
    auto listing = awaitOutcome(threads->listProjectThreads(projectId, llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE), {});
    const Outcome<QList<llmpb::Thread>> active = co_await listing;
    if (!self)
        co_return;
    if (!active) {
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.project_inbox.open_failed")));
        co_return;
    }
    for (const llmpb::Thread &thread : *active) {
        if (fromWire(thread.thread_id()) == target) {
            // Selects first and closes afterwards. The dialog closes only on a match; a target
            // outside the active list leaves it open.
            container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
            if (m_dialog)
                m_dialog->accept();
            co_return;
        }
    }
}

} // namespace

// The container is held by reference across the whole run, in this coroutine and in the view, so
// it must outlive the dialog. The project is taken by value and moved into the view.
QCoro::Task<> ProjectInboxDialog::show(QWidget *context, ProviderContainer &container, ChatProject project)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmProjectInbox());
    auto *view = new InboxView(container, std::move(project), dialog);
    dialog->setContent(view);
    // Caps the width at 680 and keeps a narrower one: 900 becomes 680, 500 stays 500. It reads the
    // width after setContent(), so the order matters.
    view->setFixedSize(std::min(680, view->width()), 500);
    auto *close = new QPushButton(
        thread_dialogs::localized(container, QStringLiteral("common.close"), QStringLiteral("关闭")), dialog);
    close->setObjectName(MCPDebugKeys::llmProjectInboxClose());
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    // Started before the dialog runs and not awaited, so the window appears with its ring while
    // the first page is still on its way.
    fireAndForget(view->load(false));
    auto run = thread_dialogs::runDialog(dialog);
    co_await run;
}
