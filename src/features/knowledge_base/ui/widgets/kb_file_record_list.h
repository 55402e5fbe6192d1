#pragma once

#include "features/knowledge_base/domain/models/kb_file_records.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QSet>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

// The loaded file records as one list model; the view holds the selection
// and pushes it in, so rows need no widget each.
class KBFileRecordListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBFileRecordListModel)

public:
    enum Role { IdRole = Qt::UserRole + 1, SizeRole, ReferenceCountRole };

    explicit KBFileRecordListModel(QObject *parent = nullptr);
    ~KBFileRecordListModel() override;

    void setRecords(const QList<KBFile> &records);
    void setSelection(const QSet<QString> &selected);
    const QList<KBFile> &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<KBFile> m_records;
    QSet<QString> m_selected;
};

// A record row: check box, file name, size and how many knowledge bases
// refer to it (the text comes from the view, so it follows the language).
class KBFileRecordDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBFileRecordDelegate)

public:
    using SubtitleFn = std::function<QString(qint64 sizeBytes, int referenceCount)>;

    KBFileRecordDelegate(SubtitleFn subtitle, QObject *parent = nullptr);
    ~KBFileRecordDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    SubtitleFn m_subtitle;
};
