/*
 * Chooses which page of a stacked layout the workspace panel shows and gathers the data for the
 * content page. Provider changes lead to one refresh, which reads the current values again,
 * decides on a view and passes the inputs on. Buttons on the pages do not change the view
 * directly: they alter or reload providers, and the result comes back through the watches. The run
 * id remembered from the last settled refresh tells a new run from a reload of the same one.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_panel.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "features/llm/presentation/providers/execution_route_controller.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_content.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStackedLayout>

namespace {

// The value, else the last one delivered, else the default.
template <typename T>
T valueOr(const AsyncValue<T> &value)
{
    // A null pointer means no value was ever held, and T{} stands in: a cost read that has
    // delivered nothing becomes a default summary.
    const T *held = value.valueOrNull();
    return held ? *held : T{};
}

} // namespace

RunWorkspacePanel::RunWorkspacePanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmRunWorkspacePanel());
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_loading = new QWidget(this);
    m_loading->setObjectName(MCPDebugKeys::llmRunWorkspaceLoading());
    auto *centre = new QVBoxLayout(m_loading);
    centre->addWidget(new ProgressRing(ThemeContextX::of(parent).colorScheme.primary, 28, 3, m_loading), 0,
                      Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_error = new RunWorkspaceError(container, this);
    connect(m_error, &RunWorkspaceError::retryRequested, this, [this] { refreshRunWorkspace(m_container); });
    m_stack->addWidget(m_error);
    m_content = new RunWorkspaceContent(container, this);
    connect(m_content, &RunWorkspaceContent::collapseToggleRequested, this, [this] {
        // The write alone is enough, since this provider is watched below and refresh() hands the
        // new flag to the content.
        m_container.notifier(runWorkspaceCollapsedProvider).set(!m_container.read(runWorkspaceCollapsedProvider));
    });
    connect(m_content, &RunWorkspaceContent::routeReloadRequested, this, [this] {
        // The authority is read at the moment of the click, so the reload goes to the current one;
        // with none present the request does nothing.
        if (const std::optional<ExecutionRouteAuthority> authority =
                m_container.read(currentExecutionRouteAuthorityProvider))
            m_container.notifier(executionRouteControllerProvider(*authority)).reload();
    });
    m_stack->addWidget(m_content);

    // The delivered value is ignored because refresh() reads what it needs itself, which lets one
    // generic lambda serve providers of different types.
    const auto changed = [this](const auto &) { refresh(); };
    // Callbacks that arrive while the watches are being registered return early, so the panel is
    // evaluated once, after the last registration.
    m_refreshing = true;
    // Kept open only so the current run's watch stream runs while the panel shows.
    m_watcher.watch(currentRunWatcherProvider, changed);
    m_watcher.watch(currentRunWorkspaceProvider, changed);
    m_watcher.watch(currentProjectConceptGraphProvider, changed);
    m_watcher.watch(currentRunCostSummaryProvider, changed);
    m_watcher.watch(currentProjectRuntimeMetricsProvider, changed);
    m_watcher.watch(currentProjectMemoryCandidatesProvider, changed);
    m_watcher.watch(runWorkspaceCollapsedProvider, changed);
    m_watcher.watch(currentRunPlanProvider, changed);
    m_watcher.watch(currentConnectorActionsProvider, changed);
    m_watcher.watch(currentExecutionRouteAuthorityProvider, changed);
    m_watcher.watch(currentExecutionRouteStateProvider, changed);
    m_watcher.watch(currentRunIdProvider, changed);
    m_refreshing = false;
    // The member starts as loading, which counts as present. Setting it to nothing, together with
    // hide(), makes the first refresh that has something to show a real change that turns the
    // panel visible.
    m_view = View::nothing;
    hide();
    refresh();
}

RunWorkspacePanel::~RunWorkspacePanel() = default;

void RunWorkspacePanel::setStacked(bool stacked)
{
    m_content->setStacked(stacked);
}

void RunWorkspacePanel::refresh()
{
    if (m_refreshing)
        return;
    const AsyncValue<RunWorkspace> workspace = m_container.read(currentRunWorkspaceProvider);
    const std::optional<QString> runId = m_container.read(currentRunIdProvider);
    // A new run shows loading while its workspace loads; a retry of the same
    // run keeps the failure until the result arrives.
    const bool sameRun = m_settledRunId && *m_settledRunId == runId;
    // Run "b" loading after "a" has settled shows loading even if a value of "a" is still held. A
    // reload of "a" with a held value or error falls through and keeps its page.
    if (workspace.isLoading() && (!sameRun || (!workspace.hasValue() && !workspace.hasError()))) {
        show(View::loading);
        return;
    }
    // Recorded only past the loading check and before the error check, so a failed run counts as
    // settled and its retry does not flash the loading page.
    m_settledRunId = runId;
    if (workspace.hasError()) {
        m_error->setMessage(publicErrorMessage(workspace.error()));
        show(View::error);
        return;
    }
    RunWorkspaceContentInputs inputs;
    run_workspace::PanelSources &s = inputs.sources;
    s.workspace = valueOr(workspace);
    s.conceptGraph = valueOr(m_container.read(currentProjectConceptGraphProvider));
    s.cost = valueOr(m_container.read(currentRunCostSummaryProvider));
    s.metrics = valueOr(m_container.read(currentProjectRuntimeMetricsProvider));
    s.memories = valueOr(m_container.read(currentProjectMemoryCandidatesProvider));
    s.plan = valueOr(m_container.read(currentRunPlanProvider));
    const AsyncValue<QList<llmpb::ConnectorActionAuditRecord>> connector =
        m_container.read(currentConnectorActionsProvider);
    // Unlike the sources read through valueOr, whose errors are dropped here, a connector error is
    // kept as a message. The record list then stays empty, so the count is 0 and the failed flag
    // is set.
    if (!connector.hasError())
        inputs.connectorRecords = valueOr(connector);
    else
        inputs.connectorError = publicErrorMessage(connector.error());
    s.connectorRecordCount = int(inputs.connectorRecords.size());
    s.connectorFailed = inputs.connectorError.has_value();
    s.routeState = m_container.read(currentExecutionRouteStateProvider).has_value();
    inputs.routeReloadable = m_container.read(currentExecutionRouteAuthorityProvider).has_value();
    // Decided before the content is touched, so a hidden panel keeps the inputs it had last.
    if (run_workspace::panelShowsNothing(s)) {
        show(View::nothing);
        return;
    }
    const bool collapsed = m_container.read(runWorkspaceCollapsedProvider);
    inputs.collapsed = collapsed;
    // s refers into inputs and must not be used after this move. The content is filled before its
    // page is brought to the front.
    m_content->setInputs(std::move(inputs));
    show(View::content);
}

// This overload hides QWidget::show() for callers holding the panel type, so visibility is changed
// through setVisible().
void RunWorkspacePanel::show(View view)
{
    const bool wasPresent = m_view != View::nothing;
    m_view = view;
    switch (view) {
    case View::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case View::error:
        m_stack->setCurrentWidget(m_error);
        break;
    case View::content:
        m_stack->setCurrentWidget(m_content);
        break;
    case View::nothing:
        break;
    }
    // Going from loading to content is present on both sides: the page switches, but visibility
    // and signal are left alone. Nothing after content hides the panel and emits false.
    const bool present = view != View::nothing;
    // Nothing to show takes no space at all; an owner may hide a present panel.
    if (present != wasPresent || (!present && isVisible())) {
        setVisible(present);
        Q_EMIT presenceChanged(present);
    }
}

const NotifierProvider<RunWorkspaceCollapsedNotifier> runWorkspaceCollapsedProvider{{.autoDispose = true}};
