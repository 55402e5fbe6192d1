/*
 * Runs two user flows on the threads of the current project as coroutines: forking the thread at a
 * message after a confirmation, and switching to another thread through a picker. Each flow checks
 * its preconditions, waits for a dialog without blocking the event loop, then hands the decision
 * to the notifier of threadBranchControllerProvider and reports trouble through app feedback.
 * Dialogs can vanish during a wait, so they are held in QPointer, and their answers sit in shared
 * state owned by callback and coroutine alike.
 */
#include "features/llm/ui/widgets/chat/thread_branch_actions.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "protocol/llm/wire_text.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

namespace {

QString branchActionText(ProviderContainer &container, const char *key, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString(), args);
}

// Returns a copy, so the result does not depend on the AsyncValue read here. No value yet and a
// value without a project both come back as nullopt, and callers need only one check.
std::optional<ChatProject> branchCurrentProject(ProviderContainer &container)
{
    const AsyncValue<std::optional<ChatProject>> value = container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = value.valueOrNull();
    return project ? *project : std::nullopt;
}

// Modal confirmation; true only for an explicit confirm.
QCoro::Task<bool> confirmFork(QWidget *view, ProviderContainer *container)
{
    // Three states: nullopt until the callback runs, then whatever it was given. Shared ownership
    // lets the callback write even if it outlives this coroutine.
    auto answer = std::make_shared<std::optional<bool>>();
    QPointer<ResponsiveDialog> dialog = AppDialog::confirm(
        view, branchActionText(*container, "llm.thread_branch.confirm_title"),
        branchActionText(*container, "llm.thread_branch.confirm_message"),
        branchActionText(*container, "llm.thread_branch.confirm_action"),
        [answer](std::optional<bool> value) { *answer = value; }, branchActionText(*container, "common.cancel"),
        MCPDebugKeys::llmThreadBranchConfirm(), MCPDebugKeys::llmThreadBranchCancel());
    // Waits only while the dialog is showing. For one that has already closed, finished would not
    // come again and the await would never resume.
    if (dialog && dialog->isVisible()) {
        // Kept until the wait has seen the end; deleted below.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();
    }
    // Cancelling, dismissing and never answering all end as false: both nullopt and false map to
    // false, and only a stored true confirms.
    co_return answer->value_or(false);
}

// The picker: one radio row per thread; choosing closes it. Dismissed: none.
QCoro::Task<std::optional<llmpb::Thread>> pickThread(QWidget *view, ProviderContainer *container,
                                                     QList<llmpb::Thread> threads, QString currentThreadId)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(view, true);
    dialog->setObjectName(MCPDebugKeys::llmThreadBranchPicker());
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setTitle(branchActionText(*container, "llm.thread_branch.picker_title"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto chosen = std::make_shared<std::optional<llmpb::Thread>>();
    for (const llmpb::Thread &thread : threads) {
        const QString id = fromWire(thread.thread_id());
        QString title = fromWire(thread.title());
        if (title.isEmpty())
            title = branchActionText(*container, "llm.thread_branch.untitled");
        auto *row = new QWidget(content);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        // Each radio has its own row as parent, so Qt's exclusivity among siblings does not link
        // the rows. The check mark only shows the current thread; a click closes the dialog
        // anyway.
        auto *radio = new QRadioButton(row);
        radio->setObjectName(MCPDebugKeys::llmThreadBranch(id));
        radio->setText(radio->fontMetrics().elidedText(title, Qt::ElideRight, 360));
        radio->setToolTip(title);
        radio->setChecked(id == currentThreadId);
        rowLayout->addWidget(radio);
        auto *count = new QLabel(branchActionText(*container, "llm.thread_branch.message_count",
                                                  {{QStringLiteral("count"), thread.message_count()}}),
                                 row);
        count->setContentsMargins(24, 0, 0, 0);
        rowLayout->addWidget(count);
        column->addWidget(row);
        // Uses clicked rather than toggled, so picking the thread that is already checked counts
        // as a choice too. The choice is stored before accept(), because accept() emits finished,
        // which the coroutine below waits for before it reads chosen.
        QObject::connect(radio, &QRadioButton::clicked, dialog, [dialog, chosen, thread] {
            *chosen = thread;
            dialog->accept();
        });
    }
    dialog->setContent(content);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return *chosen;
}

} // namespace

// The message id is taken by value because the coroutine outlives the caller's string. The fork
// has three endings: a failure gives the error notice, a returned project the success notice, and
// success without a project stays silent.
QCoro::Task<> ThreadBranchActions::forkFromMessageAsync(QWidget *view, ProviderContainer *container, QString messageId)
{
    if (container->read(isGeneratingProvider))
        co_return;
    QPointer<QWidget> guard(view);
    auto confirmation = confirmFork(view, container);
    const bool confirmed = co_await std::move(confirmation);
    if (!confirmed)
        co_return;
    auto task =
        awaitOutcome(container->notifier(threadBranchControllerProvider).forkCurrentThreadAtMessage(messageId), {});
    const Outcome<std::optional<ChatProject>> fork = co_await task;
    if (!fork)
        container->notifier(appFeedbackProvider).error(branchActionText(*container, "llm.thread_branch.failed"));
    else if (*fork)
        container->notifier(appFeedbackProvider).success(branchActionText(*container, "llm.thread_branch.created"));
}

// Keeps the project copied at the start for both the listing and the selection, so a change of
// current project meanwhile cannot mix the two ids. An exception from listing, picking or
// selecting ends in the same load_failed notice.
QCoro::Task<> ThreadBranchActions::showThreadPickerAsync(QWidget *view, ProviderContainer *container)
{
    const std::optional<ChatProject> project = branchCurrentProject(*container);
    if (!project || project->threadId.isEmpty())
        co_return;
    QPointer<QWidget> guard(view);
    try {
        ThreadGateway *gateway = container->read(threadGatewayProvider);
        auto listing = gateway->listUserThreads(project->id);
        const QList<llmpb::Thread> threads = co_await std::move(listing);
        // The listing may return after the view was closed or hidden; then no picker may pop up.
        // An empty list also ends here without a notice.
        if (!guard || !guard->isVisible() || threads.isEmpty())
            co_return;
        auto picking = pickThread(guard.data(), container, threads, project->threadId);
        const std::optional<llmpb::Thread> chosen = co_await std::move(picking);
        if (!chosen)
            co_return;
        container->notifier(threadBranchControllerProvider).selectThread(project->id, *chosen);
    } catch (...) {
        container->notifier(appFeedbackProvider).error(branchActionText(*container, "llm.thread_branch.load_failed"));
    }
}

// Only the address of the container travels into the coroutine, so the container must outlive the
// whole flow, dialog included.
void ThreadBranchActions::forkFromMessage(QWidget *view, ProviderContainer &container, const QString &messageId)
{
    fireAndForget(forkFromMessageAsync(view, &container, messageId));
}

void ThreadBranchActions::showThreadPicker(QWidget *view, ProviderContainer &container)
{
    fireAndForget(showThreadPickerAsync(view, &container));
}
