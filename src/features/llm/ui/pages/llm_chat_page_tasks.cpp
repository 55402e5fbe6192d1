/*
 * Starts new tasks and workspaces from the chat page and swaps the page for a blocked view when
 * the project list fails with an access error. A new task takes a route worked out from the
 * current project and the project list: straight to a root thread, through a workspace dialog, or
 * into creating a project. Creating a project needs a configured provider and otherwise offers to
 * open the settings. The coroutines hold a guarded pointer to the page and test it after waiting,
 * because the page can be destroyed in the meantime.
 */
#include "core/async/outcome.h"
#include "core/debug/keys/llm.h"
#include "features/llm/ui/pages/llm_chat_page.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/provider_awaiters.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/ui/pages/llm_chat_page_parts.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

namespace {

// Drops the cached project list and finishes once the new read has settled, so the caller can show
// progress for the whole reload. It works on the container alone and needs no page.
QCoro::Task<> reloadProjects(ProviderContainer &container)
{
    container.invalidate(projectListProvider);
    SettledValue<QList<ChatProject>> settled(container, projectListProvider);
    co_await std::move(settled);
}

} // namespace

// Reads the current project and the project list once and acts on that snapshot.
void LLMChatPage::createTask()
{
    const AsyncValue<QList<ChatProject>> projects = m_container.read(projectListProvider);
    const SidebarNewTaskRoute route = resolveSidebarNewTaskRoute(currentProjectOf(m_container), projects);
    switch (route.kind) {
    // This route must carry a project, as it is dereferenced without a test.
    case SidebarNewTaskRouteKind::useCurrent:
        fireAndForget(createRootThread(*route.project));
        break;
    case SidebarNewTaskRouteKind::chooseWorkspace:
        // This route must come from a list that holds a value, for the same reason.
        chooseWorkspace(*projects.valueOrNull());
        break;
    case SidebarNewTaskRouteKind::createWorkspace:
        fireAndForget(createProject());
        break;
    case SidebarNewTaskRouteKind::blocked:
        break;
    }
}

// Builds one button per workspace in a dialog that deletes itself on closing. The method returns
// while the dialog is still open, and the clicked row starts the task.
void LLMChatPage::chooseWorkspace(const QList<ChatProject> &projects)
{
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(MCPDebugKeys::llmChooseWorkspaceDialog());
    dialog->setTitle(llm_chat_page_parts::text(m_container, "llm.sidebar.choose_workspace", "选择工作区"));
    auto *list = new QWidget(dialog);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    const ThemeData &theme = ThemeContextX::of(this);
    for (const ChatProject &project : projects) {
        auto *row = new QToolButton(list);
        row->setObjectName(QStringLiteral("llm_new_task_workspace_") + MCPDebugKeys::slug(project.id));
        row->setAutoRaise(true);
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setMinimumHeight(48);
        row->setIcon(AppIcons::icon(QStringLiteral("folder"), theme.colorScheme.primary, 20));
        // Shortened by hand, as the button does not elide its own text; names wider than 360
        // pixels end in an ellipsis.
        row->setText(row->fontMetrics().elidedText(chat_screens::workspaceDisplayName(project), Qt::ElideRight, 360));
        QPointer<ResponsiveDialog> guard(dialog);
        // The project is captured by value because the list passed in may be gone by the time of
        // the click. With the page as context, the connection ends when the page is destroyed.
        connect(row, &QToolButton::clicked, this, [this, guard, project] {
            if (guard)
                guard->accept();
            fireAndForget(createRootThread(project));
        });
        rows->addWidget(row);
    }
    dialog->setContent(list);
    auto *cancel = new QPushButton(llm_chat_page_parts::text(m_container, "common.cancel", "取消"), dialog);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    // Opens without blocking, so no nested event loop runs here.
    dialog->open();
}

// Creates a thread with the default title in the given project. Success is silent here; a failure
// becomes a notice that carries the public error text.
QCoro::Task<> LLMChatPage::createRootThread(ChatProject project)
{
    QPointer<LLMChatPage> self(this);
    ProviderContainer &container = m_container;
    const QString title = llm_chat_page_parts::text(container, "llm.sidebar.new_task_default", "新任务");
    auto create = awaitOutcome(
        container.notifier(threadBranchControllerProvider).createRootThread(std::move(project), title), publicFailure);
    const auto created = co_await create;
    // A destroyed page also ends here, so its failure is not reported.
    if (created || !self)
        co_return;
    container.notifier(appFeedbackProvider)
        .error(i18n::tr(&container, QStringLiteral("llm.sidebar.new_task_failed"),
                        QStringLiteral("新建任务失败：{error}"), {{QStringLiteral("error"), created.failure()}}));
}

// Shows either the page's content or a blocked view, depending on whether the list's error
// translates into an access block. Errors that do not translate leave the content in place.
void LLMChatPage::updateBlocked()
{
    const AsyncValue<QList<ChatProject>> list = m_container.read(projectListProvider);
    std::optional<AccessBlock> block;
    if (list.hasError())
        block = AccessBlock::fromError(
            list.error(), llm_chat_page_parts::text(m_container, "llm.workspace.feature_name", "AI 工作区"),
            m_container.read(activeSpaceIdProvider));
    if (!block) {
        m_block.reset();
        m_stack->setCurrentWidget(m_content);
        if (m_blocked) {
            // Its reload may still be on the stack.
            m_blocked->deleteLater();
            // Cleared at once, because the deletion happens later and the next block must build a
            // new view.
            m_blocked = nullptr;
        }
        return;
    }
    closeCompactTaskSidebar();
    // An unchanged block keeps its view, so a repeated update does not throw away a reload running
    // in it.
    if (!m_blocked || m_block != block) {
        if (m_blocked)
            m_blocked->deleteLater();
        m_block = block;
        // The reload captures the container and not the page, so it does not depend on the page
        // staying alive.
        m_blocked = new PermissionBlockedView(
            *block, [&container = m_container] { return reloadProjects(container); }, &m_container, this);
        m_stack->addWidget(m_blocked);
    }
    m_stack->setCurrentWidget(m_blocked);
}

// Asks for a folder and opens a session there, provided that the provider list is settled, free of
// errors and not empty. In other cases it asks whether to go to the settings.
QCoro::Task<> LLMChatPage::createProject()
{
    QPointer<LLMChatPage> self(this);
    ProviderContainer &container = m_container;
    const AsyncValue<QList<ProviderDetail>> providers = container.read(llmProviderListProvider);
    const QList<ProviderDetail> *list = providers.valueOrNull();
    if (list && !list->isEmpty() && !providers.isLoading() && !providers.hasError()) {
        FilePicker *picker = Platform::instance().filePicker.get();
        if (!picker)
            co_return;
        // Kept as a local of the coroutine, so the request stays alive while the picker is open.
        FolderPickRequest request(
            llm_chat_page_parts::text(container, "llm.workspace.select_directory", "选择工作目录"));
        auto pick = picker->pickFolder(request);
        const std::optional<QString> picked = co_await pick;
        // A cancelled pick and a blank path both end without a message.
        if (!self || !picked || picked->trimmed().isEmpty())
            co_return;
        const QString path = QDir::cleanPath(picked->trimmed());
        // The last non-empty part of the path names the session: "/home/me/demo/" is cleaned to
        // "/home/me/demo" and gives "demo".
        const QString name = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
        auto create = container.notifier(llmChatControllerProvider).createNewSession(path, name);
        co_await create;
        co_return;
    }
    AppDialog::confirm(
        this, llm_chat_page_parts::text(container, "llm.no_provider", "未配置模型服务"),
        llm_chat_page_parts::text(container, "llm.no_provider.create",
                                  "需要先添加一个模型服务才能开始对话。现在去设置吗？"),
        llm_chat_page_parts::text(container, "llm.no_provider.go_settings", "去设置"),
        [self](std::optional<bool> answer) {
            // A dialog closed without an answer counts as no. The page is tested again, since the
            // answer comes after this coroutine has ended.
            if (answer.value_or(false) && self)
                self->goToModelSettings();
        },
        llm_chat_page_parts::text(container, "common.cancel", "取消"), MCPDebugKeys::llmNoProviderGoSettings(),
        MCPDebugKeys::llmNoProviderCancel());
}
