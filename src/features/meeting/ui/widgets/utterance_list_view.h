#pragma once

#include <QtCore/QBasicTimer>
#include <QtWidgets/QAbstractItemView>

#include <vector>

class UtteranceDelegate;

// The transcript's item view. A row's height is an estimate until the row is
// measured: rows on screen are measured before they are painted, the rest in
// slices of a few milliseconds between event-loop passes, so a long meeting
// never holds the UI thread. A row above the view that changes height moves
// the offset with it, and a view at the end stays at the end.
class UtteranceListView final : public QAbstractItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceListView)

public:
    explicit UtteranceListView(QWidget *parent = nullptr);
    ~UtteranceListView() override;

    void setModel(QAbstractItemModel *model) override;
    // Measures what is on screen and sets the scroll range now.
    void settleLayout();
    // Every row is measured again (font or theme), those on screen first.
    void relayout();
    // No row is left at its estimate.
    bool isFullyMeasured() const { return m_unmeasured == 0; }
    // The scroll range or offset is being moved by the view itself, to keep
    // what is on screen where it is: no scroll of the user's.
    bool isAdjusting() const { return m_settingOffset; }

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    // Row heights with prefix sums (a Fenwick tree): the top of a row and the
    // row at a height in logarithmic time.
    class Heights
    {
    public:
        void assign(std::vector<int> heights);
        int count() const { return int(m_heights.size()); }
        int at(int row) const { return m_heights[std::size_t(row)]; }
        void set(int row, int height);
        qint64 top(int row) const; // sum of the rows before it
        qint64 total() const { return m_total; }
        int rowAt(qint64 y) const; // -1 above, count() below
        const std::vector<int> &values() const { return m_heights; }

    private:
        std::vector<int> m_heights;
        std::vector<qint64> m_tree;
        qint64 m_total = 0;
    };

    std::vector<int> estimates(int first, int last) const;
    // Measures the row; a row wholly above the view moves the offset.
    void measure(int row, const QStyleOptionViewItem &option);
    void measureOnScreen();
    void scheduleLayout();
    void startRefining();
    void placeScrollBar();
    bool atEnd() const;
    QStyleOptionViewItem rowOption() const;

    UtteranceDelegate *utteranceDelegate() const;

    Heights m_heights;
    std::vector<char> m_measured;
    int m_unmeasured = 0;
    int m_refineCursor = -1;
    int m_measuredWidth = -1;
    qint64 m_offset = 0;
    bool m_settingOffset = false;
    bool m_inLayout = false;
    QBasicTimer m_layoutTimer;
    QBasicTimer m_refineTimer;
};
