#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/diff_result.h"

#include <QtCore/QAbstractListModel>
#include <QtGui/QFont>
#include <QtWidgets/QStyledItemDelegate>

// The colour of a block type: added success, removed danger, modified
// warning, same the normal text colour.
QColor diffTypeColor(const ThemeData &theme, DiffType type);
// The icon before a changed line ("add", "remove", "edit"); none for same.
QString diffTypeIcon(DiffType type);

// One row per line of one side's blocks, so long results scroll as a list.
class DiffLineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffLineModel)

public:
    enum Role {
        TypeRole = Qt::UserRole + 1, // int(DiffType)
        LineNumberRole,
        BlockFirstRole, // the block's first line
        BlockLastRole,  // the block's last line
        IconNameRole,
    };

    explicit DiffLineModel(QObject *parent = nullptr);
    ~DiffLineModel() override;

    // The rows point into the blocks' contents, kept with the list; text is
    // the text those contents point into (a DiffResult's side), kept too.
    void setBlocks(const QList<DiffBlock> &blocks, const QString &text = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // One line, where it lies in its block's content.
    struct Row
    {
        const QChar *text = nullptr;
        int length = 0;
        int lineNumber = 0;
        DiffType type = DiffType::same;
        bool first = false;
        bool last = false;
    };

    QList<DiffBlock> m_blocks;
    QString m_text;
    QList<Row> m_rows;
};

// Paints a line row: the block's tint with rounded ends, the line number in a
// 40-pixel column, the type's icon and the line in the type's colour.
class DiffLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffLineDelegate)

public:
    DiffLineDelegate(const ThemeData &theme, QObject *parent = nullptr);
    ~DiffLineDelegate() override;

    static constexpr int blockGap = 2;
    int lineHeight() const { return m_lineHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ThemeData m_theme;
    QFont m_textFont;
    QFont m_numberFont;
    int m_lineHeight = 20;
};
