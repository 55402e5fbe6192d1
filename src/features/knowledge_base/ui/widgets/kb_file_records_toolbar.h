#pragma once

#include <QtWidgets/QWidget>

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class SegmentedButton;

// The file pool's controls: search field with its clear action, the
// reference filter, select-all, the count, refresh and delete. One row from
// the medium width on, else stacked with the rows scrolling sideways. The
// view owns the state and wires the controls.
class KBFileRecordsToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBFileRecordsToolbar)

public:
    explicit KBFileRecordsToolbar(QWidget *parent = nullptr);
    ~KBFileRecordsToolbar() override;

    QLineEdit *search() const { return m_search; }
    QAction *clearAction() const { return m_clearAction; }
    SegmentedButton *filter() const { return m_filter; }
    QCheckBox *selectAll() const { return m_selectAll; }
    QLabel *count() const { return m_count; }
    QToolButton *refresh() const { return m_refresh; }
    QPushButton *deleteButton() const { return m_delete; }

    void setMediumLayout(bool medium);
    // The delete button's spinner in place of its icon.
    void setDeleting(bool deleting);
    // Lays the rows out now: labels changed while hidden would otherwise
    // wait for a layout request that never comes.
    void relayout();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyLayout();
    void applyTheme();

    bool m_medium = true;
    bool m_deleting = false;
    QBoxLayout *m_layout = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clearAction = nullptr;
    QWidget *m_filterRow = nullptr;
    SegmentedButton *m_filter = nullptr;
    QWidget *m_actionsRow = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_delete = nullptr;
    QScrollArea *m_filterScroll = nullptr;
    QScrollArea *m_actionsScroll = nullptr;
};
