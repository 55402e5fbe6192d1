#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtWidgets/QWidget>

class QVBoxLayout;

// What the current run has cost as metered by the node agent: the run's
// settlement and one box per metered feature. Display only.
class RunWorkspaceCostSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceCostSection)

public:
    RunWorkspaceCostSection(ProviderContainer &container, RunCostSummary summary, QWidget *parent = nullptr);
    ~RunWorkspaceCostSection() override;

    void setSummary(RunCostSummary summary);

private:
    void rebuild();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    RunCostSummary m_summary;
    QVBoxLayout *m_layout = nullptr;
};
