#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/llm/domain/models/goal/goal_models.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/screens/project_config_rules.h"
#include "protocol/llm/goal_requests.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ElidingComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;

// The goal editor and completion dialogs as the goal control reaches them.
// Each answers none when cancelled; tests script them through this provider.
struct GoalDialogs
{
    std::function<QCoro::Task<std::optional<GoalEditorResult>>(QWidget *context, std::optional<GoalRuntime> goal)>
        showGoalEditorDialog;
    std::function<QCoro::Task<std::optional<GoalCompletion>>(QWidget *context, GoalRuntime goal)>
        showGoalCompletionDialog;
};
extern const Provider<GoalDialogs> goalDialogsProvider;

// Beside the composer: the current project's goal selector and either the
// create button or the selected goal's action menu.
class GoalComposerControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GoalComposerControl)

public:
    GoalComposerControl(ProviderContainer &container, bool compact, QWidget *parent = nullptr);
    ~GoalComposerControl() override;

    // Carries out one action on the goal (the menu's entries call it).
    QCoro::Task<> handleGoalAction(GoalRuntime goal, project_config::GoalAction action);

private:
    void refresh();
    void rebuildMenu(const GoalRuntime &goal);
    QCoro::Task<> showCreateGoalDialog();
    QCoro::Task<> showEditGoalDialog(GoalRuntime goal);
    QCoro::Task<> setStatus(GoalRuntime goal, GoalRuntimeStatus status, std::optional<GoalCompletion> completion);
    void confirmCancel(const GoalRuntime &goal);
    // One change at a time: the call, then the list reloads and the notice shows.
    QCoro::Task<> runGoalChange(std::function<QCoro::Task<>(GoalGateway &)> change, QString success);

    ProviderContainer &m_container;
    ProviderWatcher m_watch;
    QStackedWidget *m_selector = nullptr;
    QProgressBar *m_loading = nullptr;
    QLabel *m_failed = nullptr;
    QLabel *m_flag = nullptr;
    ElidingComboBox *m_combo = nullptr;
    QToolButton *m_create = nullptr;
    QToolButton *m_actions = nullptr;
    QMenu *m_menu = nullptr;
    bool m_busy = false;
};
