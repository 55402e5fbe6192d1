#pragma once

#include "core/state/providers.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QHash>
#include <QtWidgets/QFrame>

#include <any>
#include <optional>

class ProjectMemoryReviewSection;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RunWorkspaceApprovalTile;
class RunWorkspaceConnectorActions;
class RunWorkspaceCostSection;
class RunWorkspacePlanSection;
class RunWorkspaceSubAgentTile;

struct RunWorkspaceContentInputs
{
    run_workspace::PanelSources sources;
    QList<llmpb::ConnectorActionAuditRecord> connectorRecords;
    std::optional<QString> connectorError;
    // A current route authority: the route section offers a re-read.
    bool routeReloadable = false;
    bool collapsed = false;
};

// The panel body: header with status dot and collapse button, and while
// expanded the sections in their fixed order. Sections with a state of their
// own (plan, memory review, sub-agent tiles by id) are kept across updates.
class RunWorkspaceContent final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceContent)

public:
    explicit RunWorkspaceContent(ProviderContainer &container, QWidget *parent = nullptr);
    ~RunWorkspaceContent() override;

    void setInputs(RunWorkspaceContentInputs inputs);
    // The divider faces the chat: left beside it, top when stacked below.
    void setStacked(bool stacked);

    // The shown entries, in order.
    QList<run_workspace::ContentEntry> shownEntries() const { return m_shown; }
    RunWorkspaceSubAgentTile *subAgentTile(const QString &id) const { return m_subAgentTiles.value(id); }
    QList<RunWorkspaceApprovalTile *> approvalTiles() const { return m_approvalTiles; }
    RunWorkspaceConnectorActions *connectorActions() const { return m_connectorActions; }

Q_SIGNALS:
    void collapseToggleRequested();
    void routeReloadRequested();

private:
    QWidget *slot(run_workspace::ContentEntry entry) const;
    void applyHeader();
    void rebuildMetrics();
    void rebuildConnectorFailure();
    void updateSubAgents();
    void updateApprovals();
    void updateConnectorActions();
    void placeSections();

    ProviderContainer &m_container;
    RunWorkspaceContentInputs m_inputs;
    bool m_stacked = false;
    QList<run_workspace::ContentEntry> m_shown;
    QLabel *m_dot = nullptr;
    QToolButton *m_collapse = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHash<int, QWidget *> m_slots;
    QWidget *m_metrics = nullptr;
    RunWorkspacePlanSection *m_plan = nullptr;
    ProjectMemoryReviewSection *m_memories = nullptr;
    RunWorkspaceCostSection *m_cost = nullptr;
    QWidget *m_connectorFailure = nullptr;
    QWidget *m_subAgents = nullptr;
    QVBoxLayout *m_subAgentList = nullptr;
    QHash<QString, RunWorkspaceSubAgentTile *> m_subAgentTiles;
    QWidget *m_approvals = nullptr;
    QVBoxLayout *m_approvalList = nullptr;
    // By place: an approval shown where another stood reuses its tile.
    QList<RunWorkspaceApprovalTile *> m_approvalTiles;
    RunWorkspaceConnectorActions *m_connectorActions = nullptr;
    // The data each read-only section was last built from, by entry.
    QHash<int, std::any> m_placed;
};

// The panel's error view: the message in the error colour and a retry.
class RunWorkspaceError final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceError)

public:
    explicit RunWorkspaceError(ProviderContainer &container, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_message = nullptr;
};
