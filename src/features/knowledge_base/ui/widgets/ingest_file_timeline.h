#pragma once

#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

class SpinClock;

// The files of a batch as one list model, so thousands of files cost one
// view. Texts come through the view's translator.
class IngestFileTimelineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestFileTimelineModel)

public:
    // key, fallback → text
    using Translate = std::function<QString(const QString &, const QString &)>;
    enum Role {
        StatusRole = Qt::UserRole + 1,
        StatusTextRole,
        // The failure line beside the chip; empty for none.
        FailureTextRole,
        ProgressRole,
    };

    explicit IngestFileTimelineModel(Translate translate, QObject *parent = nullptr);
    ~IngestFileTimelineModel() override;

    void setFiles(const QList<IngestFileProgress> &files);
    const QList<IngestFileProgress> &files() const { return m_files; }
    bool hasActiveFile() const;
    // Texts changed (language): repaint every row.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::ToolTipRole: the raw error text when a reason was translated.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString failureText(const IngestFileProgress &file) const;

    Translate m_translate;
    QList<IngestFileProgress> m_files;
};

// The connected vertical timeline of the files: indicator and line, name,
// status chip, failure text and, for active files, a thin progress bar.
class IngestFileTimelineView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestFileTimelineView)

public:
    explicit IngestFileTimelineView(QWidget *parent = nullptr);
    ~IngestFileTimelineView() override;

    void setTimelineModel(IngestFileTimelineModel *model);
    int spinAngle() const;
    QSize sizeHint() const override;

private:
    IngestFileTimelineModel *m_model = nullptr;
    SpinClock *m_spin = nullptr;
};

class IngestFileTimelineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestFileTimelineDelegate)

public:
    explicit IngestFileTimelineDelegate(QObject *parent = nullptr);
    ~IngestFileTimelineDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the failure text of a row is painted.
    static QRect failureRect(const QStyleOptionViewItem &option, const QModelIndex &index);
};
