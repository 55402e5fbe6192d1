#pragma once

#include "core/state/providers.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace run_workspace {
class ExpandableEntry;
}

// The connector actions of the current run with their audit trail; a
// prepared or approved action can be started and an unfinished one
// cancelled. One call per action id at a time; other actions stay usable.
class RunWorkspaceConnectorActions final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceConnectorActions)

public:
    RunWorkspaceConnectorActions(ProviderContainer &container, QList<llmpb::ConnectorActionAuditRecord> records,
                                 QWidget *parent = nullptr);
    ~RunWorkspaceConnectorActions() override;

    void setRecords(QList<llmpb::ConnectorActionAuditRecord> records);
    bool isExpanded() const;
    QSet<QString> inFlight() const { return m_inFlight; }

private:
    enum class Operation { start, cancel };
    void rebuild();
    QWidget *buildRecord(const llmpb::ConnectorActionAuditRecord &record, QWidget *parent);
    void buildRecordHead(const llmpb::ConnectorActionAuditRecord &record, QWidget *card, QVBoxLayout *column);
    void buildRecordButtons(const llmpb::ConnectorActionAuditRecord &record, QWidget *card, QVBoxLayout *column);
    void buildRecordEvents(const llmpb::ConnectorActionAuditRecord &record, QWidget *card, QVBoxLayout *column);
    QWidget *eventTile(const llmpb::ConnectorActionAuditEvent &event, QWidget *parent);
    QCoro::Task<> mutate(llmpb::ConnectorAction action, Operation operation);

    ProviderContainer &m_container;
    QList<llmpb::ConnectorActionAuditRecord> m_records;
    QSet<QString> m_inFlight;
    run_workspace::ExpandableEntry *m_section = nullptr;
    // What the reader opened, kept across rebuilds.
    QSet<QString> m_openEvents;
};
