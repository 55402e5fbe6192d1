#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/presentation/providers/execution_route_controller.h"

#include <QtWidgets/QFrame>

class QToolButton;

namespace run_workspace {
class ExpandableEntry;
class StatusCard;

// One receipt: a card with one expandable entry (closed at first) and one
// accessibility element carrying the receipt's whole label.
class ExecutionRouteReceiptTile final : public QFrame
{
    Q_OBJECT

public:
    ExecutionRouteReceiptTile(const I18nService &i18n, const ExecutionRouteReceiptView &receipt,
                              QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    QStringList subtitleParts() const { return m_subtitle; }
    QStringList facts() const { return m_facts; }
    ExpandableEntry *entry() const { return m_entry; }

private:
    QString m_icon;
    QStringList m_subtitle;
    QStringList m_facts;
    ExpandableEntry *m_entry = nullptr;
};

// The receipts of the current run's managed routes with the controller's
// read state; the only action is a manual re-read.
class ExecutionRouteSection final : public QFrame
{
    Q_OBJECT

public:
    ExecutionRouteSection(const I18nService &i18n, const ExecutionRouteViewState &state, QWidget *parent = nullptr);

    QList<StatusCard *> statusCards() const;
    QList<ExecutionRouteReceiptTile *> receiptTiles() const;

Q_SIGNALS:
    void reloadRequested();
};

QString routeKindIcon(ExecutionRouteKind kind);

} // namespace run_workspace
