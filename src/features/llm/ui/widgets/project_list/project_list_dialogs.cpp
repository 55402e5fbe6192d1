/*
 * Builds the modal dialogs for purging a task, deleting a project and reporting a purge, and runs
 * the coroutines that change or rename a task. Each removal dialog keeps its pending answer in a
 * shared slot: the confirming button fills it and then accepts, and the dialog's finished signal
 * hands whatever the slot holds to the caller's callback. Closing by another route therefore
 * reports the slot's initial value. The two coroutines turn such a callback into something they
 * can await, then call the thread branch controller and report through the feedback notifier.
 * Since widgets may die while a coroutine is suspended, the context widget is tracked and checked
 * again after the question is answered.
 */
#include "core/async/outcome.h"
#include "core/debug/keys/llm.h"
#include "features/llm/ui/widgets/project_list/project_list.h"

#include "core/async/async_result.h"
#include "core/async/next_pass.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "features/llm/presentation/providers/run_session_registry.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/presentation/screens/task_sidebar_rules.h"
#include "features/llm/ui/widgets/project_list/project_list_parts.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using project_list_parts::i18nOf;

// ---- dialogs

ResponsiveDialog *ThreadPurgeDialog::show(QWidget *parent, ProviderContainer &container, const llmpb::Thread &thread,
                                          std::function<void(std::optional<llmpb::ThreadPurgeScope>)> done)
{
    // Copied out of the message because the lambdas below outlive this call; none of them touches
    // the thread reference itself.
    const QString id = QString::fromStdString(thread.thread_id());
    auto *dialog = new ResponsiveDialog(parent, true);
    // The dialog frees itself once closed, so a caller that keeps the returned pointer must not
    // use it after the answer has arrived.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(project_list_parts::text(container, "llm.thread_purge.title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        project_list_parts::wrapped(project_list_parts::text(container, "llm.thread_purge.message"), content));
    auto *current = new QRadioButton(project_list_parts::text(container, "llm.thread_purge.current_only"), content);
    current->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_current")));
    // The narrower scope is preselected, matching the confirm button's initial label; widening the
    // purge takes a deliberate choice.
    current->setChecked(true);
    auto *subtree = new QRadioButton(project_list_parts::text(container, "llm.thread_purge.subtree"), content);
    subtree->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_subtree")));
    column->addWidget(current);
    column->addWidget(subtree);
    auto *warning =
        project_list_parts::wrapped(project_list_parts::text(container, "llm.thread_purge.subtree_warning"), content);
    // Indented so that the warning reads as belonging to the subtree option above it.
    warning->setContentsMargins(24, 0, 0, 0);
    column->addWidget(warning);
    dialog->setContent(content);
    QPushButton *cancel =
        project_list_parts::dialogButton(dialog, project_list_parts::text(container, "common.cancel", "取消"), false);
    QPushButton *confirm = project_list_parts::dialogButton(
        dialog, project_list_parts::text(container, "llm.thread_purge.confirm_current"), true,
        MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_confirm")));
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    // One connection covers both directions: the two radio buttons share a parent and are
    // auto-exclusive, so picking the other one also toggles this one off. The container is
    // captured by reference and has to outlive the dialog.
    QObject::connect(subtree, &QRadioButton::toggled, confirm, [confirm, subtree, &container] {
        confirm->setText(subtree->isChecked()
                             ? project_list_parts::text(container, "llm.thread_purge.confirm_subtree")
                             : project_list_parts::text(container, "llm.thread_purge.confirm_current"));
    });
    // Starts without a value, which is what the callback receives unless confirm is clicked. It is
    // shared because the click and finished handlers both need it after this function has
    // returned.
    auto answer = std::make_shared<std::optional<llmpb::ThreadPurgeScope>>();
    // The slot must be filled before accept(), since accepting emits finished and the handler
    // below reads the slot right then.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, answer, subtree] {
        *answer = subtree->isChecked() ? llmpb::THREAD_PURGE_SCOPE_SUBTREE : llmpb::THREAD_PURGE_SCOPE_CURRENT_ONLY;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Connecting to finished rather than to the buttons puts accept, the cancel button and the
    // Escape key on one path to the callback.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
    // open() shows the dialog and returns without waiting, so the caller gets the pointer while
    // the question is still on screen.
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProjectDeletionDispositionDialog::show(
    QWidget *parent, ProviderContainer &container, const ChatProject &project,
    std::function<void(std::optional<llmpb::ProjectWorkspaceDisposition>)> done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(project_list_parts::text(container, "project.delete.files_title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        project_list_parts::wrapped(project_list_parts::text(container, "project.delete.files_message"), content));
    auto *keep = new QRadioButton(project_list_parts::text(container, "project.delete.keep_files"), content);
    keep->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("keep")));
    // Keeping the files is the default, so confirming without touching the options deletes nothing
    // from the workspace.
    keep->setChecked(true);
    column->addWidget(keep);
    // Stays null when the workspace is not a managed one; the handlers below use that to tell
    // whether deletion was offered at all.
    QRadioButton *managed = nullptr;
    // Only a managed workspace gets the option to delete its files. For other ownership, a note
    // takes its place, leaving keep as the sole choice.
    if (project.workspace.ownership == WorkspaceOwnership::managed) {
        managed = new QRadioButton(project_list_parts::text(container, "project.delete.delete_managed_files"), content);
        managed->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("delete_managed")));
        column->addWidget(managed);
        auto *explanation = project_list_parts::wrapped(
            project_list_parts::text(container, "project.delete.managed_files_explanation"), content);
        explanation->setContentsMargins(24, 0, 0, 0);
        column->addWidget(explanation);
    } else {
        auto *retained = project_list_parts::wrapped(
            project_list_parts::text(container, "project.delete.user_workspace_retained"), content);
        retained->setObjectName(MCPDebugKeys::llmProjectDeleteRetained());
        QFont small = retained->font();
        // Scaled from the label's own font, so it follows the application's text size: 10 pt
        // becomes 9 pt.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        retained->setFont(small);
        column->addWidget(retained);
    }
    dialog->setContent(content);
    QPushButton *cancel =
        project_list_parts::dialogButton(dialog, project_list_parts::text(container, "common.cancel", "取消"), false);
    QPushButton *execute =
        project_list_parts::dialogButton(dialog, project_list_parts::text(container, "project.delete.execute_keep"),
                                         true, MCPDebugKeys::llmProjectDeleteExecute(project.id));
    dialog->addAction(cancel);
    dialog->addAction(execute);
    // Without the second option the label can never change, and there is no sender to connect to.
    if (managed)
        QObject::connect(managed, &QRadioButton::toggled, execute, [execute, managed, &container] {
            execute->setText(managed->isChecked()
                                 ? project_list_parts::text(container, "project.delete.execute_managed")
                                 : project_list_parts::text(container, "project.delete.execute_keep"));
        });
    auto answer = std::make_shared<std::optional<llmpb::ProjectWorkspaceDisposition>>();
    // The null test comes first, so a project without the managed option always answers KEEP. With
    // the option present, the answer is DELETE_MANAGED only while that button is checked.
    QObject::connect(execute, &QPushButton::clicked, dialog, [dialog, answer, managed] {
        *answer = managed && managed->isChecked() ? llmpb::PROJECT_WORKSPACE_DISPOSITION_DELETE_MANAGED
                                                  : llmpb::PROJECT_WORKSPACE_DISPOSITION_KEEP;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProjectPurgeResultDialog::show(QWidget *parent, ProviderContainer &container,
                                                 const llmpb::ProjectPurgeReport &report,
                                                 std::function<void(bool)> done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(project_list_parts::text(container, "project.delete.incomplete_title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const I18nService i18n = i18nOf(container);
    column->addWidget(project_list_parts::wrapped(task_sidebar::purgeStatusLine(i18n, report), content));
    column->addSpacing(12);
    // The lines all carry the same object name, so a lookup by that name matches several labels
    // when the report has several lines.
    for (const QString &line : task_sidebar::purgeReportLines(i18n, report)) {
        auto *label = project_list_parts::wrapped(line, content);
        label->setObjectName(MCPDebugKeys::llmProjectPurgeLine());
        column->addWidget(label);
    }
    dialog->setContent(content);
    // A plain bool is enough here: closing and dismissing both mean no retry, so no separate state
    // for a missing answer is needed.
    auto retry = std::make_shared<bool>(false);
    QPushButton *close = project_list_parts::dialogButton(dialog,
                                                          project_list_parts::text(container, "common.close", "关闭"),
                                                          false, MCPDebugKeys::llmProjectPurgeClose());
    dialog->addAction(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // When the report rules out a retry, close is the only button and the callback can only
    // receive false.
    if (report.retry_allowed()) {
        QPushButton *again =
            project_list_parts::dialogButton(dialog, project_list_parts::text(container, "common.retry", "重试"), true,
                                             MCPDebugKeys::llmProjectPurgeRetry());
        dialog->addAction(again);
        // Sets the flag before accepting, because the finished handler reads it during accept().
        QObject::connect(again, &QPushButton::clicked, dialog, [dialog, retry] {
            *retry = true;
            dialog->accept();
        });
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [retry, done = std::move(done)](int) { done(*retry); });
    dialog->open();
    return dialog;
}

// ---- task actions

QCoro::Task<> mutateSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread,
                                llmpb::ThreadLifecycleAction action)
{
    // The widget can be destroyed while the coroutine is suspended; this pointer then turns null,
    // whereas context would dangle. The thread is taken by value for the same reason, as the
    // caller's copy may be gone by then.
    QPointer<QWidget> screen(context);
    // Other actions skip the question and go straight to the controller.
    if (action == llmpb::THREAD_LIFECYCLE_ACTION_DELETE) {
        const QString id = QString::fromStdString(thread.thread_id());
        auto confirmed =
            co_await project_list_parts::awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
                AppDialog::confirmDanger(
                    context, project_list_parts::text(container, "llm.sidebar.delete_title", "删除任务？"),
                    project_list_parts::text(container, "llm.sidebar.delete_message",
                                             "任务将移入最近删除，并可在任务管理中恢复。"),
                    std::move(done), project_list_parts::text(container, "llm.thread_lifecycle.delete"),
                    project_list_parts::text(container, "common.cancel", "取消"),
                    MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("delete_confirm")));
            });
        // Stops on a dismissed dialog (no value), on an explicit no, and when the widget went away
        // while the question was open.
        if (!screen || confirmed.value_or(false) == false)
            co_return;
    }
    // Notices go through the container rather than the widget, so the outcome is still reported if
    // the sidebar is gone when the change completes; hence no second check of screen below.
    auto &notices = container.notifier(appFeedbackProvider);
    auto run = awaitOutcome(
        container.notifier(threadBranchControllerProvider)
            .mutateLifecycle(thread, action,
                             project_list_parts::text(container, "llm.sidebar.new_task_default", "新任务")),
        {});
    const auto result = co_await run;
    // The result has two layers. This outer test catches a failed call, and the user sees a
    // general message instead of the failure's details.
    if (!result) {
        notices.error(project_list_parts::text(container, "llm.thread_lifecycle.update_failed"));
        co_return;
    }
    // The call succeeded but yielded no mutation result, so there is nothing to announce and the
    // coroutine ends silently.
    if (!*result)
        co_return;
    // Pending means the remote change went through but the local follow-up did not finish, so it
    // earns a warning rather than a failure or a plain success.
    if ((*result)->reconciliation == ThreadLifecycleReconciliation::pending)
        notices.warning(project_list_parts::text(container, "llm.thread_lifecycle.local_reconcile_pending",
                                                 "远端任务已更新，本机列表仍需同步。"));
    else
        notices.success(project_list_parts::text(container, "llm.thread_lifecycle.updated"));
}

QCoro::Task<> renameSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread)
{
    // Checked after the dialog closes, since the widget may be destroyed while the user is typing.
    QPointer<QWidget> screen(context);
    auto answer =
        co_await project_list_parts::awaitAnswer<QString>([&](std::function<void(std::optional<QString>)> done) {
            auto *dialog = new ResponsiveDialog(context, true);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setObjectName(MCPDebugKeys::llmThreadRenameDialog());
            dialog->setTitle(project_list_parts::text(container, "llm.thread_tree.rename", "重命名任务"));
            auto *content = new QWidget(dialog);
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new QLabel(project_list_parts::text(container, "common.name", "名称"), content));
            auto *field = new QLineEdit(QString::fromStdString(thread.title()), content);
            field->setObjectName(MCPDebugKeys::llmThreadRenameField());
            // Also applies to the title already in the field: one of 150 characters is cut to its
            // first 120 when the dialog opens.
            field->setMaxLength(120);
            column->addWidget(field);
            dialog->setContent(content);
            QPushButton *cancel = project_list_parts::dialogButton(
                dialog, project_list_parts::text(container, "common.cancel", "取消"), false);
            QPushButton *save =
                project_list_parts::dialogButton(dialog, project_list_parts::text(container, "common.save", "保存"),
                                                 true, QStringLiteral("llm_thread_rename_save"));
            // Push buttons in a dialog are auto-default unless told otherwise, which would let
            // Enter in the name field click one of them.
            save->setAutoDefault(false);
            cancel->setAutoDefault(false);
            dialog->addAction(cancel);
            dialog->addAction(save);
            auto result = std::make_shared<std::optional<QString>>();
            // Takes the text exactly as typed. An empty field still counts as an answer, unlike
            // cancelling, which leaves the slot without a value.
            QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, result] {
                *result = field->text();
                dialog->accept();
            });
            QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
            QObject::connect(dialog, &QDialog::finished, dialog,
                             [result, done = std::move(done)](int) { done(*result); });
            dialog->open();
            // Done after open() so that the dialog's own choice of initial focus does not override
            // it, and typing goes to the name at once.
            field->setFocus();
        });
    // No answer means the dialog was cancelled or dismissed; a destroyed widget drops the rename
    // even if a name was given.
    if (!answer || !screen)
        co_return;
    // publicFailure supplies the failure text shown below, unlike the lifecycle change above,
    // which uses one fixed message. A successful rename gives no notice.
    auto rename =
        awaitOutcome(container.notifier(threadBranchControllerProvider).renameThread(thread, *answer), publicFailure);
    const auto renamed = co_await rename;
    // A failed rename says why instead of vanishing into the log.
    if (!renamed)
        container.notifier(appFeedbackProvider).error(renamed.failure());
}
