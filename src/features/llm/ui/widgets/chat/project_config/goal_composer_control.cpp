/*
 * Lets the user choose, create and edit a goal of the current project and change its status from
 * one row of widgets. Three watched providers drive refresh(), which redraws the row from provider
 * state, so handlers write to a provider or the gateway and leave the widgets alone. Menu entries
 * enter through handleGoalAction(), and each gateway call passes through runGoalChange(), which
 * admits one change at a time, reloads the list on success and reports the outcome. The control
 * can be destroyed while a dialog or call is awaited, so code that needs it after a wait tests a
 * QPointer first.
 */
#include "features/llm/ui/widgets/chat/project_config/goal_composer_control.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/ui/widgets/chat/goals/goal_completion_dialog.h"
#include "features/llm/ui/widgets/chat/goals/goal_editor_dialog.h"
#include "features/llm/ui/widgets/chat/project_config/project_config_parts.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

using project_config::GoalAction;

// The two functions run after this builder has returned, so they capture the address of the
// container, which must outlive them.
const Provider<GoalDialogs> goalDialogsProvider{[](Ref &ref) {
    ProviderContainer *container = &ref.container();
    GoalDialogs dialogs;
    dialogs.showGoalEditorDialog = [container](QWidget *context, std::optional<GoalRuntime> goal) {
        return showGoalEditorDialog(context, *container, std::move(goal));
    };
    dialogs.showGoalCompletionDialog = [container](QWidget *context, GoalRuntime goal) {
        return showGoalCompletionDialog(context, *container, std::move(goal));
    };
    return dialogs;
}};

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators can point here
// when GoalAction grows. clearSelection breaks out to the final return, which also covers a value
// outside the enum.
QString actionFallback(GoalAction action)
{
    switch (action) {
    case GoalAction::edit:
        return QStringLiteral("编辑目标");
    case GoalAction::pause:
        return QStringLiteral("暂停");
    case GoalAction::resume:
        return QStringLiteral("恢复");
    case GoalAction::complete:
        return QStringLiteral("标记完成");
    case GoalAction::cancel:
        return QStringLiteral("取消目标");
    case GoalAction::clearSelection:
        break;
    }
    return QStringLiteral("清除选择");
}

} // namespace

// The watches come last because refresh() uses the widgets built before them.
GoalComposerControl::GoalComposerControl(ProviderContainer &container, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watch(container, this)
{
    setObjectName(MCPDebugKeys::llmGoalComposerControl());
    setMinimumWidth(compact ? 168 : 220);
    setMaximumWidth(compact ? 220 : 320);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    // The order in which pages are added is a contract with refresh(), which switches by number: 0
    // is the loading bar, 1 the failure flag, 2 the selector field.
    m_selector = new QStackedWidget(this);
    m_loading = new QProgressBar(m_selector);
    m_loading->setObjectName(MCPDebugKeys::llmGoalLoading());
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, since the load has no
    // measurable progress.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(3);
    auto *loadingPage = new QWidget(m_selector);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignVCenter);
    m_selector->addWidget(loadingPage);

    m_failed = new QLabel(m_selector);
    m_failed->setObjectName(MCPDebugKeys::llmGoalFailed());
    m_failed->setPixmap(AppIcons::icon(QStringLiteral("flag"), theme.colorScheme.error, 18).pixmap(18, 18));
    m_selector->addWidget(m_failed);

    auto *field = new QWidget(m_selector);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(4);
    m_flag = new QLabel(field);
    m_flag->setFixedSize(18, 18);
    fieldRow->addWidget(m_flag);
    m_combo = new ElidingComboBox(field);
    m_combo->setObjectName(MCPDebugKeys::llmGoalSelector());
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(4);
    // Ignoring the width hint keeps a long objective from widening the row; the stretch factor
    // below gives the box whatever space is left beside the flag.
    m_combo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fieldRow->addWidget(m_combo, 1);
    m_selector->addWidget(field);
    row->addWidget(m_selector, 1);

    // activated fires only on a user's choice. currentIndexChanged would also fire while refresh()
    // refills the box and would write a selection back in the middle of the redraw. The "no goal"
    // row carries an empty string, which becomes nullopt here.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_combo->itemData(index).toString();
        m_container.notifier(selectedGoalIdProvider).select(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });

    m_create = new QToolButton(this);
    m_create->setObjectName(MCPDebugKeys::llmCreateGoal());
    m_create->setAutoRaise(true);
    m_create->setIcon(AppIcons::icon(QStringLiteral("outlined_flag"), theme.colorScheme.onSurfaceVariant, 18));
    m_create->setToolTip(project_config::text(container, "llm.goal.create", "创建目标"));
    m_create->setAccessibleName(m_create->toolTip());
    connect(m_create, &QToolButton::clicked, this, [this] { fireAndForget(showCreateGoalDialog()); });
    row->addWidget(m_create);

    m_actions = new QToolButton(this);
    m_actions->setObjectName(MCPDebugKeys::llmGoalActions());
    m_actions->setAutoRaise(true);
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setIcon(AppIcons::icon(QStringLiteral("more_vert"), theme.colorScheme.onSurfaceVariant, 18));
    m_actions->setToolTip(project_config::text(container, "llm.goal.actions", "目标操作"));
    m_actions->setAccessibleName(m_actions->toolTip());
    // setMenu() does not take ownership, so the button is made the menu's parent to tie their
    // lifetimes.
    m_menu = new QMenu(m_actions);
    m_menu->setObjectName(MCPDebugKeys::llmGoalActionsMenu());
    m_actions->setMenu(m_menu);
    row->addWidget(m_actions);

    // The callbacks ignore the delivered value: refresh() reads all three providers again, so the
    // row is built from the same inputs whichever of them changed.
    m_watch.watch(currentProjectGoalsProvider, [this](const AsyncValue<QList<GoalRuntime>> &) { refresh(); });
    m_watch.watch(selectedGoalProvider, [this](const std::optional<GoalRuntime> &) { refresh(); });
    m_watch.watch(activeExecutionRunIdProvider, [this](const std::optional<QString> &) { refresh(); });
}

GoalComposerControl::~GoalComposerControl() = default;

void GoalComposerControl::refresh()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const AsyncValue<QList<GoalRuntime>> goals = m_container.read(currentProjectGoalsProvider);
    const std::optional<GoalRuntime> selected = m_container.read(selectedGoalProvider);
    const std::optional<QString> runId = m_container.read(activeExecutionRunIdProvider);
    // An empty run id counts as no run. A run disables the selector and the create button; menu
    // entries follow their own enabled flag instead.
    const bool running = runId.has_value() && !runId->isEmpty();

    // The bar appears only while there is no list at all. A reload that still holds earlier goals
    // keeps the selector on screen, but an error replaces it even then.
    if (goals.isLoading() && !goals.hasValue()) {
        m_selector->setCurrentIndex(0);
    } else if (goals.hasError()) {
        m_failed->setToolTip(publicErrorMessage(goals.error()));
        m_failed->setAccessibleName(m_failed->toolTip());
        m_selector->setCurrentIndex(1);
    } else {
        m_selector->setCurrentIndex(2);
        const QList<GoalRuntime> listed = goals.valueOrNull() ? *goals.valueOrNull() : QList<GoalRuntime>();
        m_combo->clear();
        m_combo->addItem(project_config::text(m_container, "llm.goal.none", "无目标"), QString());
        for (const GoalRuntime &goal : listed)
            m_combo->addItem(goal.objective, goal.id);
        // Row 0 is "no goal", so with two goals listed and the second selected the index is 2.
        // findData() gives -1 for a selected goal that is missing from the list, and max() turns
        // that into row 0.
        m_combo->setCurrentIndex(selected ? std::max(0, m_combo->findData(selected->id)) : 0);
        m_combo->setToolTip(project_config::text(m_container, "llm.goal.title", "目标"));
        m_combo->setAccessibleName(m_combo->toolTip());
        m_combo->setEnabled(!running);
        m_flag->setPixmap(AppIcons::icon(QStringLiteral("flag"),
                                         selected ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 18)
                              .pixmap(18, 18));
    }
    // Set outside the page choice above, so exactly one of the two buttons is offered during
    // loading and failure as well.
    m_create->setVisible(!selected);
    m_create->setEnabled(!running);
    m_actions->setVisible(selected.has_value());
    if (selected)
        rebuildMenu(*selected);
}

// Clearing deletes the old actions, which the menu owns, and their connections with them. Each new
// entry captures its own copy of the goal, so it acts on the goal as it was when the menu was
// built.
void GoalComposerControl::rebuildMenu(const GoalRuntime &goal)
{
    m_menu->clear();
    for (const project_config::GoalActionItem &item : project_config::goalActionItems(goal)) {
        const QString key = project_config::goalActionKey(item.action);
        // The temporary UTF-8 buffers last until the end of this statement, which covers the call
        // that reads them.
        QAction *action = m_menu->addAction(project_config::text(m_container, key.toUtf8().constData(),
                                                                 actionFallback(item.action).toUtf8().constData()));
        // Sections count from 0, so a key of the form "llm.goal.x" yields the suffix "x".
        action->setObjectName(QStringLiteral("llm_goal_action_") + key.section(QLatin1Char('.'), 2));
        action->setEnabled(item.enabled);
        const GoalAction chosen = item.action;
        connect(action, &QAction::triggered, this,
                [this, goal, chosen] { fireAndForget(handleGoalAction(goal, chosen)); });
    }
}

// Goal and action are taken by value because the coroutine may outlive the menu entry that started
// it. Clearing the selection is purely local; the other actions open a dialog or lead to a gateway
// call.
QCoro::Task<> GoalComposerControl::handleGoalAction(GoalRuntime goal, GoalAction action)
{
    QPointer<GoalComposerControl> self(this);
    switch (action) {
    case GoalAction::clearSelection:
        m_container.notifier(selectedGoalIdProvider).select(std::nullopt);
        co_return;
    case GoalAction::edit: {
        auto edit = showEditGoalDialog(goal);
        co_await edit;
        co_return;
    }
    case GoalAction::cancel:
        // Cancelled is final: ask first.
        confirmCancel(goal);
        // The coroutine ends once the question is on screen; the status change starts later from
        // the dialog's callback.
        co_return;
    case GoalAction::complete: {
        const GoalDialogs dialogs = m_container.read(goalDialogsProvider);
        auto ask = dialogs.showGoalCompletionDialog(this, goal);
        const std::optional<GoalCompletion> completion = co_await ask;
        // The control is tested first because setStatus() is called on it. A dismissed dialog
        // changes nothing.
        if (!self || !completion)
            co_return;
        auto change = setStatus(goal, GoalRuntimeStatus::completed, completion);
        co_await change;
        co_return;
    }
    case GoalAction::pause:
    case GoalAction::resume: {
        // The dereference requires statusForGoalAction() to hold a status for both pause and
        // resume.
        auto change = setStatus(goal, *project_config::statusForGoalAction(action), std::nullopt);
        co_await change;
        co_return;
    }
    }
}

void GoalComposerControl::confirmCancel(const GoalRuntime &goal)
{
    QPointer<GoalComposerControl> self(this);
    ResponsiveDialog *dialog = AppDialog::confirmDanger(
        this, project_config::text(m_container, "llm.goal.cancel_confirm_title", "取消目标"),
        project_config::text(m_container, "llm.goal.cancel_confirm_message",
                             "取消后目标无法恢复。确定要取消「{objective}」吗？",
                             {{QStringLiteral("objective"), goal.objective}}),
        [self, goal](std::optional<bool> confirmed) {
            // A dialog closed without an answer counts as a refusal.
            if (self && confirmed.value_or(false))
                fireAndForget(self->setStatus(goal, GoalRuntimeStatus::cancelled, std::nullopt));
        },
        project_config::text(m_container, "llm.goal.cancel_confirm", "取消目标"),
        project_config::text(m_container, "llm.goal.cancel_keep", "保留目标"),
        QStringLiteral("llm_goal_cancel_confirm"), true);
    dialog->setObjectName(MCPDebugKeys::llmGoalCancelDialog());
}

// Only the completed status comes with a completion; the other callers pass nullopt. The lambda
// captures copies and the container's address rather than this, so it can finish after the control
// is gone.
QCoro::Task<> GoalComposerControl::setStatus(GoalRuntime goal, GoalRuntimeStatus status,
                                             std::optional<GoalCompletion> completion)
{
    ProviderContainer *container = &m_container;
    auto change = runGoalChange(
        [container, goal, status, completion](GoalGateway &gateway) -> QCoro::Task<> {
            auto call = gateway.setGoalStatus(completion, goal, status);
            co_await call;
            // Reached only when the gateway call did not throw, so a failed change keeps the goal
            // selected. A terminal status drops the selection, which brings the create button
            // back.
            if (project_config::isTerminalGoalStatus(status))
                container->notifier(selectedGoalIdProvider).select(std::nullopt);
        },
        project_config::text(m_container, "llm.goal.updated", "目标已更新"));
    co_await change;
}

// A lambda coroutine reads its captures from the closure object, not from its own frame. Taking
// the function by value keeps that closure in this coroutine's frame until the call ends; a
// reference would dangle, since callers pass a temporary.
QCoro::Task<> GoalComposerControl::runGoalChange(std::function<QCoro::Task<>(GoalGateway &)> change, QString success)
{
    // A second change is dropped silently, without a notice.
    if (m_busy)
        co_return;
    // Set before the first suspension, so no other change can slip in between test and set.
    m_busy = true;
    QPointer<GoalComposerControl> self(this);
    // Binds to the container itself, so the lines after the wait do not go through this, which may
    // be gone by then.
    ProviderContainer &container = m_container;
    auto call = awaitOutcome(change(*container.read(goalGatewayProvider)), publicFailure);
    const Outcome<void> changed = co_await call;
    if (changed) {
        // The reload and the notice happen even if the control has been destroyed, because the
        // change did take effect.
        container.invalidate(currentProjectGoalsProvider);
        ScaffoldMessengerX::showSuccess(container, success);
    } else {
        ScaffoldMessengerX::showError(container, changed.failure());
    }
    if (self)
        m_busy = false;
}

QCoro::Task<> GoalComposerControl::showCreateGoalDialog()
{
    // Avoids opening an editor whose result would be dropped. The flag is not held while the
    // dialog is open, so runGoalChange() tests it again.
    if (m_busy)
        co_return;
    QPointer<GoalComposerControl> self(this);
    ProviderContainer &container = m_container;
    auto wait = awaitOutcome(run_workspace::awaitCurrentProject(container), {});
    const Outcome<std::optional<ChatProject>> project = co_await wait;
    // A failed wait, a destroyed control and no current project all end quietly. The outcome is
    // tested first because the last test dereferences it.
    if (!project || !self || !*project)
        co_return;
    const GoalDialogs dialogs = container.read(goalDialogsProvider);
    auto ask = dialogs.showGoalEditorDialog(this, std::nullopt);
    const std::optional<GoalEditorResult> result = co_await ask;
    if (!self || !result)
        co_return;
    // The id comes from the project found before the editor opened, so switching projects
    // meanwhile does not redirect the new goal.
    const QString projectId = (*project)->id;
    const GoalDefinition definition = result->goal;
    ProviderContainer *scope = &container;
    auto change = runGoalChange(
        [scope, projectId, definition](GoalGateway &gateway) -> QCoro::Task<> {
            auto call = gateway.createGoal(projectId, definition);
            const QString id = co_await call;
            // Selecting happens before the list reloads, as runGoalChange() invalidates it only
            // after this lambda finishes. An empty id leaves the selection alone.
            if (!id.isEmpty())
                scope->notifier(selectedGoalIdProvider).select(id);
        },
        project_config::text(container, "llm.goal.create_success", "目标已创建"));
    co_await change;
}

// The gateway receives the goal as it was when editing began together with the edited definition.
// The selection stays as it is, so the lambda needs no container.
QCoro::Task<> GoalComposerControl::showEditGoalDialog(GoalRuntime goal)
{
    if (m_busy)
        co_return;
    QPointer<GoalComposerControl> self(this);
    ProviderContainer &container = m_container;
    const GoalDialogs dialogs = container.read(goalDialogsProvider);
    auto ask = dialogs.showGoalEditorDialog(this, goal);
    const std::optional<GoalEditorResult> result = co_await ask;
    if (!self || !result)
        co_return;
    const GoalEditorResult answer = *result;
    auto change = runGoalChange(
        [goal, answer](GoalGateway &gateway) -> QCoro::Task<> {
            auto call = gateway.updateGoal(goal, answer.goal, answer.unattendedContinuationEnabled);
            co_await call;
        },
        project_config::text(container, "llm.goal.updated", "目标已更新"));
    co_await change;
}
