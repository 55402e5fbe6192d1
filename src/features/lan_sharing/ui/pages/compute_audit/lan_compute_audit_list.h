#pragma once

#include "features/lan_sharing/domain/models/lan_compute_models.h"
#include "features/lan_sharing/presentation/providers/lan_compute_audit_providers.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QSortFilterProxyModel>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

// The loaded receipts as rows. A list that extends the shown one only
// inserts the new rows, so views keep their position while pages arrive.
class LanComputeAuditRecordModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditRecordModel)

public:
    enum Role {
        ExecutionIdRole = Qt::UserRole + 1,
        // The row's automation key (rows are painted, not widgets).
        AutomationKeyRole,
        SucceededRole,
        SubtitleRole,
        // 0 valid, 1 invalid, 2 not verified (an unset field counts as not verified).
        SignatureRole,
    };

    explicit LanComputeAuditRecordModel(QObject *parent = nullptr);
    ~LanComputeAuditRecordModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(const QList<LanComputeReceiptAuditRecord> &records);
    const LanComputeReceiptAuditRecord &record(int row) const { return m_records.at(row); }

private:
    QList<LanComputeReceiptAuditRecord> m_records;
};

// The receipts that pass the outcome and the text filter, re-filtered per
// keystroke without touching the rows' widgets.
class LanComputeAuditFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditFilterModel)

public:
    explicit LanComputeAuditFilterModel(QObject *parent = nullptr);
    ~LanComputeAuditFilterModel() override;

    void setOutcome(LanComputeAuditOutcome outcome);
    LanComputeAuditOutcome outcome() const { return m_outcome; }
    void setQuery(const QString &query);
    QString query() const { return m_query; }
    const LanComputeReceiptAuditRecord &record(int row) const;
    // The filtered row of an execution id, or -1.
    int rowOf(const QString &executionId) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    LanComputeAuditOutcome m_outcome = LanComputeAuditOutcome::all;
    QString m_query;
};

// Paints a receipt as a three-line card: outcome avatar, model, route and
// sizes, and the signature shield with its tooltip.
class LanComputeAuditTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditTileDelegate)

public:
    using Text = std::function<QString(const char *key, const char *fallback)>;
    LanComputeAuditTileDelegate(Text text, QObject *parent = nullptr);
    ~LanComputeAuditTileDelegate() override;

    void setHighlighted(const QString &executionId) { m_highlighted = executionId; }
    QString highlighted() const { return m_highlighted; }
    // The signature shield's tooltip for a SignatureRole value.
    QString signatureTooltip(int signature) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    Text m_text;
    QString m_highlighted;
};
