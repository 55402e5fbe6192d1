/*
 * Lists a project's threads under a lifecycle filter and runs the changes offered on each row,
 * from pinning to final removal. The view draws its body in rebuild() from the loading flag, the
 * thread list and the busy thread's id; load(), mutate() and purge() change these and then call
 * it. A sequence number drops the answers of outdated loads, and the busy id admits one change at
 * a time. Rows are not edited locally: a change that went through is followed by a new load. The
 * dialog at the end only frames the view and waits for it to be closed.
 */
#include "features/llm/ui/widgets/chat/toolbar/thread_lifecycle_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/screens/toolbar_screen_rules.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"
#include "features/llm/ui/widgets/project_list/project_list.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

using toolbar_dialogs::uiText;

// The project is kept as a copy, so its id and current thread stay as they were when the view was
// made.
ThreadLifecycleView::ThreadLifecycleView(ProviderContainer &container, ChatProject project, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_project(std::move(project))
{
    setObjectName(MCPDebugKeys::llmThreadLifecycleView());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *chips = new QWidget(this);
    chips->setObjectName(MCPDebugKeys::llmThreadLifecycleFilter());
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (const toolbar_screens::LifecycleFilterChoice &choice : toolbar_screens::lifecycleFilterChoices()) {
        auto *chip = new FilterChip(chips);
        const QString name = QString::fromLatin1(choice.name);
        chip->setObjectName(MCPDebugKeys::llmThreadLifecycleFilterValue(name));
        chip->setText(i18n::tr(&m_container, QStringLiteral("llm.thread_lifecycle.filter.") + name));
        chip->setCheckable(true);
        // Taken from m_filter, which load() also reads, so the marked chip and the first listing
        // agree.
        chip->setChecked(choice.filter == m_filter);
        const llmpb::ThreadLifecycleFilter filter = choice.filter;
        connect(chip, &FilterChip::clicked, this, [this, filter] { setFilter(filter); });
        chipRow->addWidget(chip);
        // The chips are stored in the order of lifecycleFilterChoices(); setFilter() pairs the two
        // by index.
        m_chips.append(chip);
    }
    chipRow->addStretch(1);
    column->addWidget(chips);
    column->addWidget(
        new ThreadLifecycleReconciliationBanner(m_container, QStringLiteral("dialog"), m_project.id, this));
    column->addSpacing(4);

    auto *bodyHolder = new QWidget(this);
    // The pages are told apart by the order they are added in: 0 is the ring, 1 the empty text, 2
    // the list. rebuild() uses these numbers.
    m_body = new QStackedLayout(bodyHolder);
    auto *ringHolder = new QWidget(bodyHolder);
    auto *ringLayout = new QVBoxLayout(ringHolder);
    ringLayout->addWidget(new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 32, 3, ringHolder), 0,
                          Qt::AlignCenter);
    m_body->addWidget(ringHolder);
    m_empty = new QLabel(uiText(m_container, "llm.thread_lifecycle.empty"), bodyHolder);
    m_empty->setObjectName(MCPDebugKeys::llmThreadLifecycleEmpty());
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_body->addWidget(m_empty);
    auto *scroll = new QScrollArea(bodyHolder);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    // The stretch keeps a short list at the top. It must stay the last item, because rebuild()
    // removes items until one is left and inserts the rows before it.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    column->addWidget(bodyHolder, 1);
    rebuild();
    // The first load runs after construction, never inside it.
    QTimer::singleShot(0, this, [this] { fireAndForget(load()); });
}

ThreadLifecycleView::~ThreadLifecycleView() = default;

// Sets each chip explicitly, because a checkable button flips itself when clicked: pressing the
// active filter would otherwise leave none marked. That press also reloads the list.
void ThreadLifecycleView::setFilter(llmpb::ThreadLifecycleFilter filter)
{
    m_filter = filter;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(toolbar_screens::lifecycleFilterChoices()[size_t(i)].filter == filter);
    fireAndForget(load());
}

// Fetches the threads for the current filter. The list is emptied and the ring shown before the
// request goes out, so rows of the previous filter are not left to be pressed.
QCoro::Task<> ThreadLifecycleView::load()
{
    QPointer<ThreadLifecycleView> self(this);
    // Numbers the load. If the first takes 1 and a filter press starts another with 2, the answer
    // to 1 finds 1 != 2 and is dropped, whichever arrives first.
    const int sequence = ++m_loadSequence;
    const llmpb::ThreadLifecycleFilter filter = m_filter;
    ProviderContainer &container = m_container;
    m_loading = true;
    m_threads.clear();
    rebuild();
    auto listing = awaitOutcome(container.read(threadGatewayProvider)->listProjectThreads(m_project.id, filter), {});
    const Outcome<QList<llmpb::Thread>> threads = co_await listing;
    // The view is tested before its counter is read, as it may be gone after the wait. An outdated
    // load leaves m_loading alone, since the newer one will reset it.
    if (!self || sequence != self->m_loadSequence)
        co_return;
    if (threads) {
        m_threads = *threads;
        m_loading = false;
        rebuild();
        co_return;
    }
    // A failed load ends on the empty page; the error message is what sets it apart from a project
    // without threads.
    m_threads.clear();
    m_loading = false;
    rebuild();
    container.notifier(appFeedbackProvider).error(uiText(container, "llm.thread_lifecycle.load_failed"));
}

// Carries out one lifecycle action and reloads. The thread comes by value, since load() clears
// m_threads while this coroutine is still running.
QCoro::Task<> ThreadLifecycleView::mutate(llmpb::Thread thread, llmpb::ThreadLifecycleAction action)
{
    // The limit is for the whole view: other rows keep their buttons during a change, but a press
    // on them ends here.
    if (!m_busyThreadId.isEmpty())
        co_return;
    QPointer<ThreadLifecycleView> self(this);
    ProviderContainer &container = m_container;
    const QString id = fromWire(thread.thread_id());
    // Deletion is the one action here that asks first; the others start at once.
    if (action == llmpb::THREAD_LIFECYCLE_ACTION_DELETE) {
        auto asking = toolbar_dialogs::confirmed([&](AppDialog::Done done) {
            return AppDialog::confirm(this, uiText(container, "llm.thread_lifecycle.delete_confirm_title"),
                                      uiText(container, "llm.thread_lifecycle.delete_confirm_message"),
                                      uiText(container, "llm.thread_lifecycle.delete"), std::move(done),
                                      uiText(container, "common.cancel", "取消"),
                                      MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("delete_confirm")));
        });
        const bool yes = co_await std::move(asking);
        // Tested again because the question was open for a while: the view may have closed, or
        // another change may have begun.
        if (!yes || !self || !m_busyThreadId.isEmpty())
            co_return;
    }
    // Set before the redraw, so that tile() gives this row a ring in place of its buttons.
    m_busyThreadId = id;
    rebuild();
    auto mutation =
        awaitOutcome(container.notifier(threadBranchControllerProvider)
                         .mutateLifecycle(thread, action, uiText(container, "llm.sidebar.new_task_default", "新任务")),
                     {});
    const Outcome<std::optional<ThreadLifecycleMutationResult>> result = co_await mutation;
    // There are three outcomes: a failure shows an error, a result is reported and followed by a
    // reload, and an empty result shows nothing and only frees the row below.
    if (!result && self) {
        container.notifier(appFeedbackProvider).error(uiText(container, "llm.thread_lifecycle.update_failed"));
    } else if (result && *result && self) {
        if ((*result)->reconciliation == ThreadLifecycleReconciliation::pending)
            container.notifier(appFeedbackProvider)
                .warning(uiText(container, "llm.thread_lifecycle.local_reconcile_pending"));
        else
            container.notifier(appFeedbackProvider).success(uiText(container, "llm.thread_lifecycle.updated"));
        // The reload shows its own failure.
        auto reload = load();
        // Awaited while the busy id is still set, so that no other change starts from the view
        // until this load has returned.
        co_await std::move(reload);
    }
    // The reload was another wait, so the view has to be tested once more before its members are
    // touched.
    if (self) {
        m_busyThreadId.clear();
        rebuild();
    }
}

// Asks for a scope, sends the purge and reports its status. Like mutate() it holds the busy id
// from the request until the reload has returned.
QCoro::Task<> ThreadLifecycleView::purge(llmpb::Thread thread)
{
    if (!m_busyThreadId.isEmpty())
        co_return;
    QPointer<ThreadLifecycleView> self(this);
    ProviderContainer &container = m_container;
    // Shared between the dialog's callback and this coroutine, so neither depends on the other
    // still being there. It stays empty when no scope is handed over, and the purge then ends
    // without a message.
    auto answer = std::make_shared<std::optional<llmpb::ThreadPurgeScope>>();
    QPointer<QDialog> scopeDialog = ThreadPurgeDialog::show(
        this, container, thread, [answer](std::optional<llmpb::ThreadPurgeScope> scope) { *answer = scope; });
    auto waiting = awaitDialogFinished(scopeDialog);
    co_await std::move(waiting);
    if (!*answer || !self || !m_busyThreadId.isEmpty())
        co_return;
    const QString id = fromWire(thread.thread_id());
    // One key for each pair of thread and scope: thread "t1" with scope value 2 gives "t1", a line
    // break and "2". Another scope for the same thread is thus a separate request.
    const QString key = id + QLatin1Char('\n') + QString::number(int(**answer));
    // An id left over from a failed attempt is used again, so a retry repeats the same request
    // instead of posing as a new one.
    if (!m_purgeRequestIds.contains(key))
        m_purgeRequestIds.insert(key, freshRequestId());
    const QString requestId = m_purgeRequestIds.value(key);
    m_busyThreadId = id;
    rebuild();
    auto call =
        awaitOutcome(container.read(threadGatewayProvider)->purgeThread(thread.version(), requestId, **answer, id), {});
    const Outcome<llmpb::ThreadPurgeResult> result = co_await call;
    if (!self)
        co_return;
    if (!result) {
        container.notifier(appFeedbackProvider).error(uiText(container, "llm.thread_purge.failed"));
    } else {
        // Any returned result, a blocked or partial one included, settles the request, so the next
        // purge draws a new id. The failure branch above keeps the old one.
        m_purgeRequestIds.remove(key);
        // Only completed and blocked have texts of their own; every other status is reported as
        // partial.
        const auto status = readEnum(result->status());
        AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
        if (status == llmpb::THREAD_PURGE_STATUS_COMPLETED)
            feedback.success(uiText(container, "llm.thread_purge.completed"));
        else if (status == llmpb::THREAD_PURGE_STATUS_BLOCKED)
            feedback.error(uiText(container, "llm.thread_purge.blocked"));
        else
            feedback.error(uiText(container, "llm.thread_purge.partial"));
        // The reload shows its own failure.
        auto reload = load();
        co_await std::move(reload);
    }
    if (self) {
        m_busyThreadId.clear();
        rebuild();
    }
}

// Replaces all rows and picks the page. Loading is tested before emptiness because load() clears
// the list first; the other way round, the empty text would show during each load.
void ThreadLifecycleView::rebuild()
{
    // Rows may hold the button whose press led here: they go later, hidden now.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete the widget it
        // refers to, which is why the row is dealt with separately.
        delete item;
    }
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_threads.isEmpty()) {
        m_body->setCurrentIndex(1);
        return;
    }
    // Inserting at i puts each row behind the ones before it and ahead of the stretch.
    for (int i = 0; i < m_threads.size(); ++i)
        m_rows->insertWidget(i, tile(m_threads[i]));
    m_body->setCurrentIndex(2);
}

// Builds one row from the thread and the busy id as they are now. Nothing updates a row
// afterwards, so a change shows only after rebuild().
QWidget *ThreadLifecycleView::tile(const llmpb::Thread &thread)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const QString id = fromWire(thread.thread_id());
    auto *row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("llm_thread_lifecycle_row_") + MCPDebugKeys::slug(id));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setPixmap(AppIcons::pixmap(toolbar_screens::lifecycleRowIcon(thread), scheme.onSurfaceVariant, 22,
                                     row->devicePixelRatioF()));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString title = fromWire(thread.title());
    if (title.isEmpty())
        title = uiText(m_container, "llm.thread_branch.untitled");
    auto *titleLabel = new ElidingLabel(row);
    titleLabel->setObjectName(MCPDebugKeys::llmThreadLifecycleTitle());
    titleLabel->setFullText(title);
    texts->addWidget(titleLabel);
    // The project's own thread is marked as current in place of its message count.
    const QString subtitle = id == m_project.threadId ? uiText(m_container, "llm.thread_lifecycle.current")
                                                      : uiText(m_container, "llm.thread_branch.message_count", "",
                                                               {{QStringLiteral("count"), thread.message_count()}});
    auto *subtitleLabel = new ElidingLabel(row);
    subtitleLabel->setObjectName(MCPDebugKeys::llmThreadLifecycleSubtitle());
    subtitleLabel->setFullText(subtitle);
    subtitleLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant));
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    // The busy row ends here with a ring and no buttons.
    if (id == m_busyThreadId) {
        layout->addWidget(new ProgressRing(scheme.primary, 24, 2, row));
        return row;
    }
    for (const toolbar_screens::LifecycleRowAction &action : toolbar_screens::lifecycleRowActions(thread)) {
        // Built once and keyed by the action's name, which also ends the translation key and goes
        // into the button's debug name. A new action needs an entry here, or its icon name comes
        // out empty.
        static const QHash<QString, QString> icons{
            {QStringLiteral("pin"), QStringLiteral("push_pin")},
            {QStringLiteral("unpin"), QStringLiteral("keep_off")},
            {QStringLiteral("archive"), QStringLiteral("archive")},
            {QStringLiteral("unarchive"), QStringLiteral("unarchive")},
            {QStringLiteral("delete"), QStringLiteral("delete_outline")},
            {QStringLiteral("restore"), QStringLiteral("restore_from_trash")},
            {QStringLiteral("purge"), QStringLiteral("delete_forever")},
        };
        // Purging has its own text and its own method; the lifecycle value of that entry is not
        // used.
        const bool purge = action.name == QStringLiteral("purge");
        const QString tip = purge ? uiText(m_container, "llm.thread_purge.action")
                                  : i18n::tr(&m_container, QStringLiteral("llm.thread_lifecycle.") + action.name);
        QToolButton *button =
            iconToolButton(row, MCPDebugKeys::llmThreadLifecycleAction(id, action.name), icons.value(action.name), tip);
        // The parameter refers into m_threads, which load() clears, so the click handler needs a
        // thread of its own.
        const llmpb::Thread copy = thread;
        const llmpb::ThreadLifecycleAction lifecycle = action.action;
        connect(button, &QToolButton::clicked, this,
                [this, copy, lifecycle, purge] { fireAndForget(purge ? this->purge(copy) : mutate(copy, lifecycle)); });
        layout->addWidget(button);
    }
    return row;
}

// Opens the view in a dialog and returns when that is finished. Closing is possible while a change
// runs, which is why the view's coroutines test for their own view after each wait.
QCoro::Task<> ThreadLifecycleDialog::show(QWidget *parent, ProviderContainer &container, ChatProject project)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(MCPDebugKeys::llmThreadLifecycle());
    dialog->setTitle(uiText(container, "llm.thread_lifecycle.title"));
    auto *view = new ThreadLifecycleView(container, std::move(project));
    // A fixed height keeps the dialog from resizing as the pages change and lists differ in
    // length; longer lists scroll.
    view->setFixedHeight(440);
    dialog->setContent(view);
    QPushButton *close = toolbar_dialogs::dialogButton(dialog, uiText(container, "common.close", "关闭"), false,
                                                       QStringLiteral("llm_thread_lifecycle_close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    // Does not block; the coroutine is held by the wait below.
    dialog->open();
    auto waiting = awaitDialogFinished(dialog.data());
    co_await std::move(waiting);
}
