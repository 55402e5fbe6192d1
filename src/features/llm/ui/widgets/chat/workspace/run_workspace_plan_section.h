#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

class QLabel;
class QToolButton;
class QVBoxLayout;

// The current run's plan: revision and source, the reconciliation and plan
// notes, one row per step with its latest attempt, and the history and
// correction actions. The group's open state survives a new revision.
class RunWorkspacePlanSection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspacePlanSection)

public:
    RunWorkspacePlanSection(ProviderContainer &container, RunPlan plan, QWidget *parent = nullptr);
    ~RunWorkspacePlanSection() override;

    void setPlan(RunPlan plan);
    const RunPlan &plan() const { return m_plan; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    void rebuild();

    ProviderContainer &m_container;
    RunPlan m_plan;
    bool m_expanded = true;
    QToolButton *m_header = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// The plan's revision history for a run; completes when the dialog closes.
QCoro::Task<> showRunPlanRevisionDialog(QWidget *context, ProviderContainer &container, QString runId);
