#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class QBoxLayout;
class QToolButton;

// One sub-agent of the current run: title, what it does or reported, status,
// and while active the guide and interrupt actions. The content keys tiles by
// sub-agent id, so the request ids and busy flags belong to one sub-agent.
class RunWorkspaceSubAgentTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceSubAgentTile)

public:
    RunWorkspaceSubAgentTile(ProviderContainer &container, RunSubAgent agent, qint64 runVersion,
                             QWidget *parent = nullptr);
    ~RunWorkspaceSubAgentTile() override;

    void setSubAgent(RunSubAgent agent, qint64 runVersion);
    const RunSubAgent &subAgent() const { return m_agent; }
    QString interruptRequestId() const { return m_interruptRequestId; }
    QString guidanceRequestId() const { return m_guidanceRequestId; }

private:
    void rebuild();
    QCoro::Task<> interrupt();
    QCoro::Task<> guide();

    ProviderContainer &m_container;
    RunSubAgent m_agent;
    qint64 m_runVersion = 0;
    QString m_interruptRequestId;
    QString m_guidanceRequestId;
    bool m_interrupting = false;
    bool m_guiding = false;
    QBoxLayout *m_layout = nullptr;
};

// Asks for guidance of a sub-agent: the trimmed text, or none when cancelled
// or blank.
QCoro::Task<std::optional<QString>> showRunSubAgentGuidanceDialog(QWidget *context, ProviderContainer &container);
