#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

// The rows of a diff or of a numbered listing. A listing may have more rows
// than lines: the rows past the end show their number alone.
class FileDiffLineModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { kindRole = Qt::UserRole + 1 };
    enum class Mode { unified, numbered };

    FileDiffLineModel(Mode mode, QStringList lines, int rowCount, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Mode m_mode;
    QStringList m_lines;
    int m_rows;
};

// Paints one 18-pixel row: the unified row in its colours, or the number
// column and the line. One line, cut with an ellipsis, never wrapped.
class FileDiffLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct Colours
    {
        QColor text;
        QColor secondary;
        QColor successBackground, successText;
        QColor dangerBackground, dangerText;
        QColor infoBackground, infoText;
    };

    explicit FileDiffLineDelegate(QObject *parent = nullptr);
    void setColours(const Colours &colours) { m_colours = colours; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Colours m_colours;
    QFont m_mono;
    QFont m_number;
};

// A list of uniform rows over the model; only the visible rows are painted.
class FileDiffLineView final : public QListView
{
    Q_OBJECT

public:
    FileDiffLineView(FileDiffLineModel::Mode mode, QStringList lines, int rowCount, QWidget *parent = nullptr);

    FileDiffLineModel *lineModel() const { return m_model; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    FileDiffLineModel *m_model = nullptr;
    FileDiffLineDelegate *m_delegate = nullptr;
};
