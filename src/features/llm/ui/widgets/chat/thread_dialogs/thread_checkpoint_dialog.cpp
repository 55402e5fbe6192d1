/*
 * Shows the checkpoints of a project's current thread and lets the user compact the thread, retry
 * a checkpoint, or preview and restore one. load() fetches the thread with its checkpoints and
 * render() rebuilds the cards from that state; compacting, retrying and restoring call the gateway
 * and load again after a success. m_busy keeps compact(), retry() and preview() from overlapping,
 * while m_loadSequence discards the answers of outdated loads. Request ids are kept until their
 * action succeeds, so another try sends the same one. The coroutines test a guarded pointer after
 * waiting, because the dialog may have closed.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_checkpoint_dialog.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/request_ids.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <optional>

namespace {

// The value of m_busy while compact() runs, since a compaction belongs to no checkpoint and has no
// id to put there.
const QString kManual = QStringLiteral("manual");

// Plain digits without group separators, whatever the locale: 12345 becomes "12345".
QString number(qint64 value)
{
    return QString::number(value);
}

// The dialog's state and body. It lives as long as the dialog.
class CheckpointView final : public QWidget
{
public:
    CheckpointView(ProviderContainer &container, ChatProject project, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_project(std::move(project))
    {
        setObjectName(MCPDebugKeys::llmCheckpointBody());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        QLabel *notice = run_workspace::smallLabel(
            thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.untrusted_notice")),
            ThemeContextX::of(this).colorScheme.onSurfaceVariant, this);
        column->addWidget(notice);
        auto *row = new QHBoxLayout;
        m_compact = thread_dialogs::textButton(
            this, thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.compact")),
            QStringLiteral("compress"), QStringLiteral("llm_checkpoint_compact"));
        connect(m_compact, &QToolButton::clicked, this, [this] { fireAndForget(compact()); });
        row->addWidget(m_compact);
        row->addStretch();
        m_refresh = thread_dialogs::iconButton(
            this, QStringLiteral("refresh"),
            thread_dialogs::localized(m_container, QStringLiteral("common.refresh"), QStringLiteral("刷新")),
            QStringLiteral("llm_checkpoint_refresh"));
        connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
        row->addWidget(m_refresh);
        column->addLayout(row);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list takes the width of the viewport, so long text wraps and no sideways scrolling
        // is needed.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        m_body = new QVBoxLayout(list);
        m_body->setContentsMargins(0, 0, 4, 0);
        m_body->setSpacing(8);
        scroll->setWidget(list);
        // The stretch of 1 gives the list all the height that the notice and the button row leave.
        column->addWidget(scroll, 1);
        // Must come last, as it uses both buttons and m_body. It draws the loading ring, because
        // m_loading starts as true, and disables compacting, because there is no thread yet.
        render();
    }

    QCoro::Task<> load();

private:
    ThreadGateway &gateway() { return *m_container.read(threadGatewayProvider); }
    void render();
    QWidget *card(const llmpb::ThreadCheckpoint &checkpoint);
    QCoro::Task<> preview(llmpb::ThreadCheckpoint checkpoint);
    QCoro::Task<> restore(QPointer<ResponsiveDialog> previewDialog, llmpb::ThreadCheckpointRestorePreview preview);
    QCoro::Task<> retry(llmpb::ThreadCheckpoint checkpoint);
    QCoro::Task<> compact();
    QCoro::Task<int> showPreview(const llmpb::ThreadCheckpointRestorePreview &preview);
    // Returns the id stored under key, or makes and stores a new one. The first try for a
    // checkpoint creates an id, a second try after a failure finds it again, and once the caller
    // has removed it on success the next request gets a fresh one.
    static QString requestIdFor(QHash<QString, QString> &ids, const QString &key)
    {
        auto it = ids.find(key);
        if (it == ids.end())
            it = ids.insert(key, newRequestId());
        return *it;
    }

    ProviderContainer &m_container;
    ChatProject m_project;
    // The thread from the last successful load, empty before that. compact() and retry() send its
    // version, so they can't run without it.
    std::optional<llmpb::Thread> m_thread;
    QList<llmpb::ThreadCheckpoint> m_checkpoints;
    bool m_loading = true;
    // The number of the newest load, by which an older one sees that it has been overtaken.
    quint64 m_loadSequence = 0;
    // Empty when idle, otherwise the id of the checkpoint being worked on, or kManual during a
    // compaction.
    QString m_busy;
    // One value is enough here, because the dialog deals with a single thread.
    std::optional<QString> m_compactionRequestId;
    // Separate from the retry ids, so that restoring and retrying the same checkpoint never share
    // an id.
    QHash<QString, QString> m_restoreRequestIds;
    QHash<QString, QString> m_retryRequestIds;
    QToolButton *m_compact = nullptr;
    QToolButton *m_refresh = nullptr;
    QVBoxLayout *m_body = nullptr;
};

// Rebuilds the body from the members, so it has to be called after each change to them. It also
// sets the two upper buttons: compacting needs a loaded thread and no running action, refreshing
// only the latter.
void CheckpointView::render()
{
    m_compact->setEnabled(m_thread.has_value() && m_busy.isEmpty());
    m_refresh->setEnabled(m_busy.isEmpty());
    clearLayout(m_body);
    // Tested before the empty list, or the first load would show the empty note while still
    // waiting. During a reload the ring replaces the old cards.
    if (m_loading) {
        thread_dialogs::placeLoadingRing(m_body, QStringLiteral("llm_checkpoint_loading"));
        return;
    }
    // Also the result when the first load fails: the list is still empty, and load() adds an error
    // message.
    if (m_checkpoints.isEmpty()) {
        thread_dialogs::placeCentredNote(m_body,
                                         thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.empty")),
                                         QStringLiteral("llm_checkpoint_empty"));
        return;
    }
    for (const llmpb::ThreadCheckpoint &checkpoint : std::as_const(m_checkpoints))
        m_body->addWidget(card(checkpoint));
    m_body->addStretch();
}

QWidget *CheckpointView::card(const llmpb::ThreadCheckpoint &checkpoint)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QString id = fromWire(checkpoint.checkpoint_id());
    // The test for an empty id matters. An unset protobuf string reads as empty, so a checkpoint
    // without an id would otherwise match a thread that has no active checkpoint.
    const bool active = m_thread && !id.isEmpty() && fromWire(m_thread->active_checkpoint_id()) == id;
    // True only for the card whose own checkpoint is being worked on. During a compaction m_busy
    // holds kManual, and the cards are not marked.
    const bool busy = !m_busy.isEmpty() && m_busy == id;
    auto *frame = new QFrame(m_body->parentWidget());
    frame->setObjectName(MCPDebugKeys::llmCheckpointItem(id));
    // Selecting by object name keeps the border off the labels inside the card.
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(frame->objectName(), theme.colorScheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *head = new QWidget(frame);
    auto *wrap = new WrapLayout(head, 6, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *status = new QLabel(
        thread_dialogs::localized(m_container, thread_dialogs::checkpointStatusKey(checkpoint.status())), head);
    status->setObjectName(MCPDebugKeys::llmCheckpointStatus());
    QFont bold = status->font();
    bold.setBold(true);
    status->setFont(bold);
    wrap->addWidget(status);
    wrap->addWidget(thread_dialogs::chip(
        thread_dialogs::localized(m_container, thread_dialogs::checkpointTriggerKey(checkpoint.trigger())), head));
    if (active) {
        QWidget *activeChip =
            thread_dialogs::chip(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.active")), head,
                                 ThemeContextX::statusVisual(this).success);
        activeChip->setObjectName(MCPDebugKeys::llmCheckpointActiveChip());
        wrap->addWidget(activeChip);
    }
    column->addWidget(head);
    const QColor muted = theme.colorScheme.onSurfaceVariant;
    column->addWidget(run_workspace::smallLabel(
        thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.source_range"), {},
                                  {{QStringLiteral("start"), number(checkpoint.source_start_offset())},
                                   {QStringLiteral("end"), number(checkpoint.source_end_offset())},
                                   {QStringLiteral("revision"), number(checkpoint.revision())}}),
        muted, frame));
    // A checkpoint without a parent simply gets no such line.
    if (!checkpoint.parent_checkpoint_id().empty())
        column->addWidget(run_workspace::smallLabel(
            thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.parent"), {},
                                      {{QStringLiteral("id"), fromWire(checkpoint.parent_checkpoint_id())}}),
            muted, frame));
    column->addWidget(run_workspace::smallLabel(
        thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.tokens"), {},
                                  {{QStringLiteral("input"), number(checkpoint.input_tokens())},
                                   {QStringLiteral("output"), number(checkpoint.output_tokens())}}),
        muted, frame));
    // Reading an unset summary is allowed in protobuf and gives a default one, so a checkpoint
    // without a summary has an empty context and gets no label.
    const QString context = fromWire(checkpoint.summary().task_context());
    if (!context.isEmpty()) {
        auto *summary = new QLabel(context, frame);
        summary->setObjectName(MCPDebugKeys::llmCheckpointSummary());
        summary->setWordWrap(true);
        // Shows at most three lines: a line spacing of 16 gives 50 pixels. The preview dialog
        // shows the same text without this limit.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 3 + 2);
        column->addWidget(summary);
    }
    if (checkpoint.has_failure()) {
        // Only the numeric code of the failure is shown.
        QLabel *failure = run_workspace::smallLabel(
            thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.failure_code"), {},
                                      {{QStringLiteral("code"), number(int(checkpoint.failure().code()))}}),
            theme.colorScheme.error, frame);
        failure->setObjectName(MCPDebugKeys::llmCheckpointFailure());
        column->addWidget(failure);
    }
    // The status and whether the checkpoint is active decide together between retry, preview and
    // no button at all.
    const thread_dialogs::CheckpointAction action = thread_dialogs::checkpointActionFor(checkpoint.status(), active);
    if (action != thread_dialogs::CheckpointAction::none) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        QToolButton *button = nullptr;
        if (action == thread_dialogs::CheckpointAction::retry) {
            button = thread_dialogs::textButton(
                frame, thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.retry")),
                QStringLiteral("refresh"), MCPDebugKeys::llmCheckpointRetry(id));
            // The checkpoint is captured by value, because a reload replaces m_checkpoints while
            // the click may still come.
            connect(button, &QToolButton::clicked, this, [this, checkpoint] { fireAndForget(retry(checkpoint)); });
        } else {
            button = thread_dialogs::textButton(
                frame, thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.preview")),
                QStringLiteral("preview"), MCPDebugKeys::llmCheckpointPreview(id));
            connect(button, &QToolButton::clicked, this, [this, checkpoint] { fireAndForget(preview(checkpoint)); });
        }
        // Buttons on the other cards stay enabled; a click there during an action ends at the
        // m_busy test in preview() or retry().
        button->setEnabled(!busy);
        row->addWidget(button);
        column->addLayout(row);
    }
    return frame;
}

// Carries both results together, so load() can replace the thread and its checkpoints in one step,
// and a failure of either request changes neither.
struct CheckpointListing
{
    llmpb::Thread thread;
    QList<llmpb::ThreadCheckpoint> checkpoints;
};

// The project's current thread and its checkpoints.
QCoro::Task<CheckpointListing> listCurrentThreadCheckpoints(ThreadGateway &threads, QString projectId, QString threadId)
{
    // The thread itself is looked up in the project's list, because the view needs its version and
    // its active checkpoint as well as the id.
    auto listing = threads.listUserThreads(projectId);
    const QList<llmpb::Thread> userThreads = co_await listing;
    std::optional<llmpb::Thread> current;
    for (const llmpb::Thread &thread : userThreads) {
        if (fromWire(thread.thread_id()) == threadId) {
            current = thread;
            break;
        }
    }
    // Without this thread the checkpoints are not requested. The exception becomes a failed
    // outcome in load(), which reports it like a failed request.
    if (!current)
        throw StateError(QStringLiteral("current Thread is unavailable"));
    auto checkpointsCall = threads.listThreadCheckpoints(threadId);
    QList<llmpb::ThreadCheckpoint> checkpoints = co_await checkpointsCall;
    co_return CheckpointListing{*current, std::move(checkpoints)};
}

// Loads may overlap, since a running one doesn't block the next. If load 1 is waiting when load 2
// starts, m_loadSequence is 2, so the answer to load 1 is dropped. It leaves m_loading alone, and
// the ring stays until load 2 is done. The guarded pointer must be tested before the sequence,
// which is a member.
QCoro::Task<> CheckpointView::load()
{
    QPointer<CheckpointView> self(this);
    const quint64 sequence = ++m_loadSequence;
    m_loading = true;
    render();
    ThreadGateway &threads = gateway();
    const QString projectId = m_project.id;
    const QString threadId = m_project.threadId;
    // Turns an exception into a failed outcome, so the code below always gets to end the loading
    // state while the view exists.
    auto listing = awaitOutcome(listCurrentThreadCheckpoints(threads, projectId, threadId), {});
    Outcome<CheckpointListing> listed = co_await listing;
    // Only the newest load is applied; an older one ends silently.
    if (!self || sequence != m_loadSequence)
        co_return;
    m_loading = false;
    // After a failure the earlier thread and checkpoints are kept, so a failed refresh brings the
    // old cards back.
    if (listed) {
        m_thread = listed->thread;
        m_checkpoints = std::move(listed->checkpoints);
    }
    render();
    if (!listed)
        m_container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.load_failed")));
}

// Fetches what a restore would mean and shows it. m_busy stays set until the preview dialog
// closes, not just until the reply arrives, so neither a compaction nor a retry can start behind
// it.
QCoro::Task<> CheckpointView::preview(llmpb::ThreadCheckpoint checkpoint)
{
    if (!m_busy.isEmpty())
        co_return;
    QPointer<CheckpointView> self(this);
    ProviderContainer &container = m_container;
    m_busy = fromWire(checkpoint.checkpoint_id());
    render();
    try {
        auto call = gateway().previewThreadCheckpointRestore(fromWire(checkpoint.checkpoint_id()),
                                                             fromWire(checkpoint.thread_id()));
        const llmpb::ThreadCheckpointRestorePreview reply = co_await call;
        if (!self)
            co_return;
        // The dialog's result isn't needed, because its restore button starts restore() directly.
        auto shown = showPreview(reply);
        co_await shown;
    } catch (const std::exception &) {
        if (self)
            container.notifier(appFeedbackProvider)
                .error(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.preview_failed")));
    }
    // Reached after a closed preview and after an error alike, so the view doesn't stay busy.
    if (self) {
        m_busy.clear();
        render();
    }
}

// Not a coroutine: the dialog is built during the call and only the closing is awaited through the
// returned task. The references to the reply are therefore used only while the caller still holds
// it.
QCoro::Task<int> CheckpointView::showPreview(const llmpb::ThreadCheckpointRestorePreview &preview)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Has the view as parent, so it can't outlive it.
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(this, false);
    dialog->setObjectName(MCPDebugKeys::llmCheckpointPreviewDialog());
    dialog->setTitle(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.preview_title")));
    const llmpb::ThreadCheckpoint &checkpoint = preview.checkpoint();
    auto *scroll = responsiveDialogScrollArea(this, 520);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(6);
    // Adds one wrapped label below the previous one, so the order of the calls is the order on
    // screen. Without a colour the default QColor is invalid and the theme's own text colour
    // stays.
    const auto line = [&](const QString &text, const QString &name, const QColor &color = {}) {
        auto *label = new QLabel(text, body);
        label->setObjectName(name);
        label->setWordWrap(true);
        if (color.isValid())
            label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        column->addWidget(label);
    };
    line(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.preview_messages"), {},
                                   {{QStringLiteral("source"), number(checkpoint.source_end_offset())},
                                    {QStringLiteral("after"), number(preview.messages_after_checkpoint())},
                                    {QStringLiteral("total"), number(preview.total_message_count())}}),
         QStringLiteral("llm_checkpoint_preview_messages"));
    line(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.preview_window"), {},
                                   {{QStringLiteral("window"), number(preview.context_window_tokens())},
                                    {QStringLiteral("prepared"), number(preview.prepared_context_tokens())},
                                    {QStringLiteral("recent"), number(preview.recent_context_tokens())}}),
         QStringLiteral("llm_checkpoint_preview_window"));
    line(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.preview_model"), {},
                                   {{QStringLiteral("provider"), fromWire(preview.current_provider_id())},
                                    {QStringLiteral("model"), fromWire(preview.current_model_name())}}),
         QStringLiteral("llm_checkpoint_preview_model"));
    if (preview.model_changed())
        line(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.model_changed")),
             QStringLiteral("llm_checkpoint_model_changed"));
    line(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.permission_retained"), {},
                                   {{QStringLiteral("profile"),
                                     thread_dialogs::permissionProfileLabel(preview.current_permission_profile())}}),
         MCPDebugKeys::llmCheckpointPreviewPermission());
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.outlineVariant.name()));
    column->addWidget(divider);
    line(fromWire(checkpoint.summary().task_context()), QStringLiteral("llm_checkpoint_preview_context"));
    // Decides two things that belong together: blockers are listed only when restoring isn't
    // possible, and the restore button exists only when it is.
    const bool eligible = thread_dialogs::restoreEligible(preview);
    if (!eligible) {
        for (int i = 0; i < preview.blockers_size(); ++i)
            line(
                QStringLiteral("• ")
                    + thread_dialogs::localized(m_container, thread_dialogs::checkpointBlockerKey(preview.blockers(i))),
                MCPDebugKeys::llmCheckpointBlocker(), theme.colorScheme.error);
    }
    column->addStretch();
    scroll->setWidget(body);
    dialog->setContent(scroll);
    auto *cancel = new QPushButton(
        thread_dialogs::localized(m_container, QStringLiteral("common.cancel"), QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::llmCheckpointPreviewCancel());
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    if (eligible) {
        auto *restoreButton =
            new QPushButton(thread_dialogs::localized(m_container, QStringLiteral("llm.checkpoint.restore")), dialog);
        restoreButton->setObjectName(MCPDebugKeys::llmCheckpointRestore(fromWire(checkpoint.checkpoint_id())));
        // Makes Enter trigger the restore.
        restoreButton->setDefault(true);
        restoreButton->setProperty("variant", QStringLiteral("filled"));
        // The click doesn't close the dialog; restore() does that after a success. The dialog is
        // captured as a guarded pointer because the user can close it during the call, and the
        // reply is copied so that restore() has its own.
        connect(restoreButton, &QPushButton::clicked, this,
                [this, dialog, preview] { fireAndForget(restore(dialog, preview)); });
        dialog->addAction(restoreButton);
    }
    return thread_dialogs::runDialog(dialog);
}

// Runs while the preview dialog is still open. After a failure the dialog stays, so the user can
// try again from there. Closing it early doesn't stop a restore that has begun.
QCoro::Task<> CheckpointView::restore(QPointer<ResponsiveDialog> previewDialog,
                                      llmpb::ThreadCheckpointRestorePreview preview)
{
    QPointer<CheckpointView> self(this);
    ProviderContainer &container = m_container;
    const QString checkpointId = fromWire(preview.checkpoint().checkpoint_id());
    const QString requestId = requestIdFor(m_restoreRequestIds, checkpointId);
    // The history revision and the thread version come from the preview and not from m_thread, so
    // the request refers to the state the user was shown.
    auto call = awaitOutcome(gateway().restoreThreadCheckpoint(checkpointId, preview.history_revision(),
                                                               preview.thread_version(), requestId,
                                                               fromWire(preview.checkpoint().thread_id())),
                             {});
    const auto restored = co_await call;
    // The request id stays stored here, and the next try for this checkpoint sends it again.
    if (!restored) {
        if (self)
            container.notifier(appFeedbackProvider)
                .error(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.restore_failed")));
        co_return;
    }
    if (!self)
        co_return;
    // The request is finished, so a later restore of the same checkpoint must start with a new id.
    m_restoreRequestIds.remove(checkpointId);
    // Null if the user has already closed the preview.
    if (previewDialog)
        previewDialog->accept();
    container.notifier(appFeedbackProvider)
        .success(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.restore_success")));
    // Fetches the thread again, as the restore may have changed which checkpoint is active.
    auto reload = load();
    co_await reload;
}

// Needs a loaded thread, whose version goes with the request. The checkpoint is passed by value,
// since it must last beyond the click that started this.
QCoro::Task<> CheckpointView::retry(llmpb::ThreadCheckpoint checkpoint)
{
    if (!m_thread || !m_busy.isEmpty())
        co_return;
    QPointer<CheckpointView> self(this);
    ProviderContainer &container = m_container;
    const QString checkpointId = fromWire(checkpoint.checkpoint_id());
    const QString requestId = requestIdFor(m_retryRequestIds, checkpointId);
    const llmpb::Thread thread = *m_thread;
    // Set before the first wait, so a second click is turned away by the test above.
    m_busy = checkpointId;
    render();
    auto call = awaitOutcome(
        gateway().retryThreadCheckpoint(thread.version(), checkpointId, requestId, fromWire(thread.thread_id())), {});
    const auto retried = co_await call;
    // If the view is gone neither branch runs, and the result isn't announced.
    if (!retried && self) {
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.retry_failed")));
    } else if (self) {
        m_retryRequestIds.remove(checkpointId);
        container.notifier(appFeedbackProvider)
            .success(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.retry_success")));
        // The reload shows its own failure.
        auto reload = load();
        co_await reload;
    }
    // Tested again because the reload was another wait. m_busy is held until that reload ends, so
    // the next action doesn't start with the old thread version.
    if (self) {
        m_busy.clear();
        render();
    }
}

// Follows the same course as retry(), but for the whole thread: one request id instead of one per
// checkpoint, and kManual as the busy mark.
QCoro::Task<> CheckpointView::compact()
{
    if (!m_thread || !m_busy.isEmpty())
        co_return;
    QPointer<CheckpointView> self(this);
    ProviderContainer &container = m_container;
    // A new id is made only if no earlier attempt has left one. A failure keeps it; the success
    // branch below clears it.
    if (!m_compactionRequestId)
        m_compactionRequestId = newRequestId();
    const QString requestId = *m_compactionRequestId;
    const llmpb::Thread thread = *m_thread;
    m_busy = kManual;
    render();
    auto call = awaitOutcome(gateway().compactThread(thread.version(), fromWire(thread.thread_id()), requestId), {});
    const auto compacted = co_await call;
    if (!compacted && self) {
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.compact_failed")));
    } else if (self) {
        m_compactionRequestId.reset();
        container.notifier(appFeedbackProvider)
            .success(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.compact_success")));
        // The reload shows its own failure.
        auto reload = load();
        co_await reload;
    }
    // Also runs after a failure, which enables the two upper buttons again.
    if (self) {
        m_busy.clear();
        render();
    }
}

} // namespace

// Builds the dialog around the view, starts the first load and ends when the dialog closes. The
// view is a child of the dialog, so a load still waiting at that time finds its guarded pointer
// empty once they are destroyed.
QCoro::Task<> ThreadCheckpointDialog::show(QWidget *context, ProviderContainer &container, ChatProject project)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmCheckpointHistory());
    dialog->setTitle(thread_dialogs::localized(container, QStringLiteral("llm.checkpoint.title")));
    auto *view = new CheckpointView(container, std::move(project), dialog);
    dialog->setContent(view);
    const QScreen *screen = context && context->screen() ? context->screen() : QGuiApplication::primaryScreen();
    const QWidget *window = context ? context->window() : nullptr;
    // With a context the height is that of its window. The screen counts only without a context,
    // and 850 only if there is no screen either.
    const int height = window ? window->height() : (screen ? screen->availableGeometry().height() : 850);
    // Takes 72 percent of that height, but at least 240: a window of 1000 gives 720, the fallback
    // of 850 gives 612, and a window of 300 would give 216 and is raised to 240.
    view->setFixedHeight(std::max(240, int(height * 0.72)));
    auto *close = new QPushButton(
        thread_dialogs::localized(container, QStringLiteral("common.close"), QStringLiteral("关闭")), dialog);
    close->setObjectName(MCPDebugKeys::llmCheckpointClose());
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    // The first load starts at once, before the next event is handled.
    fireAndForget(view->load());
    auto run = thread_dialogs::runDialog(dialog);
    co_await run;
}
