#pragma once

#include "features/knowledge_base/domain/models/kb_import_models.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QListView;
class QToolButton;

// The dialog's pending files as one model, so a drop of thousands of files
// costs one view and no widget per row.
class ImportFileListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFileListModel)

public:
    enum Role { SizeTextRole = Qt::UserRole + 1, ExtensionRole, IconRole, ErrorRole };

    explicit ImportFileListModel(QObject *parent = nullptr);
    ~ImportFileListModel() override;

    void setFiles(const QList<PendingFile> &files, const QHash<QString, QString> &errors);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<PendingFile> m_files;
    QHash<QString, QString> m_errors;
};

// A row: check box, kind icon, name (struck through with the message under
// it when the file has an error), size and the extension badge.
class ImportFileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFileDelegate)

public:
    explicit ImportFileDelegate(QObject *parent = nullptr);
    ~ImportFileDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list with its toolbar. The dialog owns the files: the list reports
// what the user asks for and shows what it is given.
class ImportFileList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFileList)

public:
    explicit ImportFileList(QWidget *parent = nullptr);
    ~ImportFileList() override;

    // summary is the translated "selected / total" line.
    void setFiles(const QList<PendingFile> &files, const QHash<QString, QString> &errors, const QString &summary);
    void setTexts(const QString &removeSelected, const QString &clearList);
    QCheckBox *selectAllBox() const { return m_selectAll; }

    // The three-state box's value: all selected, none, or some (no value).
    static std::optional<bool> selectionState(const QList<PendingFile> &files);

Q_SIGNALS:
    // The box's new value: true selects every file, false (or none) clears.
    void selectAllRequested(std::optional<bool> value);
    void removeSelectedRequested();
    void clearRequested();
    void toggled(int row);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QCheckBox *m_selectAll = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_clear = nullptr;
    QListView *m_view = nullptr;
    ImportFileListModel *m_model = nullptr;
    std::optional<bool> m_state = false;
};
