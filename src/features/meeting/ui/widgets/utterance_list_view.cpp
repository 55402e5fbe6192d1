/*
 * Lays out, scrolls and paints transcript rows of differing heights. Each row starts with an
 * estimated height; measureOnScreen replaces it with the delegate's size hint for rows in view,
 * and a refine timer does the rest in short slices from the end up. Heights keeps the sums that
 * turn rows into pixels and back. m_offset is the scroll position that painting uses:
 * placeScrollBar carries it to the scroll bar, and scrollContentsBy takes it back when the bar is
 * moved. m_unmeasured has to match the number of zeros in m_measured, which has one entry per
 * height.
 */
#include "features/meeting/ui/widgets/utterance_list_view.h"

#include "core/debug/keys/meeting.h"
#include "features/meeting/ui/widgets/utterance_delegate.h"
#include "features/meeting/ui/widgets/utterance_list_model.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimerEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace {

// What one pass of the event loop may spend on rows off screen.
constexpr qint64 kRefineSliceNs = 4'000'000;
// Stands in when the model or the delegate is not of the type an estimate needs.
constexpr int kFallbackRowHeight = 53;

} // namespace

// Builds a Fenwick tree in one pass, each node handing its sum to its parent. Heights 10, 20, 30,
// 40 give nodes 1 to 4 the sums 10, 30, 30, 100.
void UtteranceListView::Heights::assign(std::vector<int> heights)
{
    m_heights = std::move(heights);
    const std::size_t n = m_heights.size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        m_total += m_heights[i - 1];
        // i & (~i + 1) is the lowest set bit of i, the number of rows node i covers. Node 0 is
        // unused.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

// Adds the difference to the nodes that cover the row, so one change costs logarithmic time. In a
// list of four, row 0 touches nodes 1, 2 and 4.
void UtteranceListView::Heights::set(int row, int height)
{
    const qint64 delta = height - m_heights[std::size_t(row)];
    if (delta == 0)
        return;
    m_heights[std::size_t(row)] = height;
    m_total += delta;
    for (std::size_t i = std::size_t(row) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

// Sums the heights above the row. For heights 10, 20, 30, 40, row 3 adds nodes 3 and 2, 30 + 30 =
// 60. The row count itself gives the total.
qint64 UtteranceListView::Heights::top(int row) const
{
    qint64 sum = 0;
    for (std::size_t i = std::size_t(std::clamp(row, 0, count())); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

// Finds the row that covers y, -1 above the content and the row count at or below its end.
int UtteranceListView::Heights::rowAt(qint64 y) const
{
    if (y < 0)
        return -1;
    if (y >= m_total)
        return count();
    std::size_t position = 0;
    std::size_t step = 1;
    while (step * 2 < m_tree.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        // With heights 10, 20, 30, 40 and y 35, step 4 is too far (100), step 2 fits (30, leaving
        // 5) and step 1 does not (30), so the row is 2. An exact border belongs to the lower row.
        if (position + step < m_tree.size() && m_tree[position + step] <= y) {
            position += step;
            y -= m_tree[position];
        }
    }
    return int(position);
}

UtteranceListView::UtteranceListView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setObjectName(MCPDebugKeys::meetingUtteranceView());
    setFrameShape(QFrame::NoFrame);
    // Scroll bar values are pixels, the same unit as m_offset.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(false);
}

UtteranceListView::~UtteranceListView() = default;

void UtteranceListView::setModel(QAbstractItemModel *model)
{
    QAbstractItemView::setModel(model);
    reset();
}

UtteranceDelegate *UtteranceListView::utteranceDelegate() const
{
    return qobject_cast<UtteranceDelegate *>(itemDelegate());
}

QStyleOptionViewItem UtteranceListView::rowOption() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The height stays 0 because it is what measuring has to find; paintEvent sets the full rect
    // for each row.
    option.rect = QRect(0, 0, viewport()->width(), 0);
    return option;
}

// Both ends are included, and last before first gives an empty list.
std::vector<int> UtteranceListView::estimates(int first, int last) const
{
    std::vector<int> heights;
    heights.reserve(std::size_t(std::max(0, last - first + 1)));
    const auto *rows = qobject_cast<const UtteranceListModel *>(model());
    const UtteranceDelegate *delegate = utteranceDelegate();
    const int width = viewport()->width();
    for (int row = first; row <= last; ++row) {
        if (!rows || !delegate) {
            heights.push_back(kFallbackRowHeight);
            continue;
        }
        heights.push_back(delegate->estimate(width, font(), this, rows->item(row), rows->rowView(row)));
    }
    return heights;
}

void UtteranceListView::reset()
{
    QAbstractItemView::reset();
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    m_measuredWidth = viewport()->width();
    m_heights.assign(count > 0 ? estimates(0, count - 1) : std::vector<int>());
    m_measured.assign(std::size_t(count), 0);
    m_unmeasured = count;
    // Refining goes from the last row towards the first.
    m_refineCursor = count - 1;
    m_offset = 0;
    placeScrollBar();
    scheduleLayout();
    startRefining();
    updateEditorGeometries();
    viewport()->update();
}

// The offset is kept, so rows put in above the view push what it shows down until the scroll bar
// is moved.
void UtteranceListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    std::vector<int> heights = m_heights.values();
    // Sums can't be spliced into the tree, so the heights are taken out, extended and summed anew,
    // once per inserted range.
    const std::vector<int> added = estimates(start, end);
    heights.insert(heights.begin() + start, added.begin(), added.end());
    m_heights.assign(std::move(heights));
    m_measured.insert(m_measured.begin() + start, std::size_t(end - start + 1), 0);
    m_unmeasured += end - start + 1;
    m_refineCursor = m_heights.count() - 1;
    placeScrollBar();
    scheduleLayout();
    startRefining();
    updateEditorGeometries();
    viewport()->update();
}

void UtteranceListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent != rootIndex())
        return;
    std::vector<int> heights = m_heights.values();
    heights.erase(heights.begin() + start, heights.begin() + end + 1);
    // Counted before the flags are erased, so rows removed unmeasured no longer keep the refine
    // timer busy.
    m_unmeasured -= int(std::count(m_measured.begin() + start, m_measured.begin() + end + 1, 0));
    m_measured.erase(m_measured.begin() + start, m_measured.begin() + end + 1);
    m_heights.assign(std::move(heights));
    m_refineCursor = std::min(m_refineCursor, m_heights.count() - 1);
    placeScrollBar();
    scheduleLayout();
    updateEditorGeometries();
    viewport()->update();
}

// The old heights stay in use as estimates until the rows are measured again.
void UtteranceListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    const int last = std::min(bottomRight.row(), m_heights.count() - 1);
    for (int row = std::max(0, topLeft.row()); row <= last; ++row) {
        // A row already waiting must not be counted twice, or m_unmeasured would not come back to
        // 0.
        if (m_measured[std::size_t(row)]) {
            m_measured[std::size_t(row)] = 0;
            ++m_unmeasured;
        }
    }
    m_refineCursor = m_heights.count() - 1;
    scheduleLayout();
    startRefining();
}

// Marks every row for measuring but keeps the present heights, so the scroll range does not jump
// to fresh estimates.
void UtteranceListView::relayout()
{
    std::fill(m_measured.begin(), m_measured.end(), 0);
    m_unmeasured = m_heights.count();
    m_refineCursor = m_heights.count() - 1;
    scheduleLayout();
    startRefining();
    viewport()->update();
}

void UtteranceListView::doItemsLayout()
{
    measureOnScreen();
}

// Runs a layout the base class has put off and then measures at once, for callers that need row
// positions now and not after the timer.
void UtteranceListView::settleLayout()
{
    executeDelayedItemsLayout();
    measureOnScreen();
}

void UtteranceListView::scheduleLayout()
{
    // The zero timer gathers several changes in one event-loop pass into a single layout.
    if (!m_layoutTimer.isActive())
        m_layoutTimer.start(0, this);
}

void UtteranceListView::startRefining()
{
    if (m_unmeasured > 0 && !m_refineTimer.isActive())
        m_refineTimer.start(0, this);
}

bool UtteranceListView::atEnd() const
{
    const qint64 maximum = std::max<qint64>(0, m_heights.total() - viewport()->height());
    // Content that fits the view has a maximum of 0 and does not count as being at the end.
    return maximum > 0 && m_offset >= maximum;
}

// May move m_offset without touching the scroll bar, so callers follow up with placeScrollBar.
void UtteranceListView::measure(int row, const QStyleOptionViewItem &option)
{
    if (m_measured[std::size_t(row)])
        return;
    // Marked even if there is nothing to measure with, so that refining comes to an end.
    m_measured[std::size_t(row)] = 1;
    --m_unmeasured;
    const auto *rows = qobject_cast<const UtteranceListModel *>(model());
    QAbstractItemDelegate *delegate = itemDelegate();
    if (!rows || !delegate)
        return;
    const int before = m_heights.at(row);
    // Taken with the old height, since m_offset still refers to the old heights.
    const qint64 bottom = m_heights.top(row) + before;
    const int height = std::max(1, delegate->sizeHint(option, model()->index(row, 0, rootIndex())).height());
    if (height == before)
        return;
    // With the offset at 500, a row that ends at 400 and grows from 53 to 80 moves the offset to
    // 527. A row that reaches below the offset leaves it alone and pushes the rows after it.
    m_heights.set(row, height);
    // What the user reads stays where it is.
    if (bottom <= m_offset)
        m_offset += height - before;
}

void UtteranceListView::measureOnScreen()
{
    m_layoutTimer.stop();
    // A nested call just places the bar and leaves the measuring to the outer pass.
    if (m_inLayout || m_heights.count() == 0) {
        placeScrollBar();
        return;
    }
    m_inLayout = true;
    const int width = viewport()->width();
    if (width != m_measuredWidth) {
        // The old heights are the estimates for the new width.
        m_measuredWidth = width;
        std::fill(m_measured.begin(), m_measured.end(), 0);
        m_unmeasured = m_heights.count();
        m_refineCursor = m_heights.count() - 1;
    }
    const qint64 height = viewport()->height();
    // Read before measuring, because new heights change the total that atEnd compares with.
    const bool end = atEnd();
    const qint64 before = m_heights.total();
    const QStyleOptionViewItem option = rowOption();
    if (end) {
        // From the last row up, so the view stays at the end.
        qint64 covered = 0;
        // The sum uses measured heights: in a view of 600, rows of 80 stop the walk after 8 rows,
        // at 640.
        for (int row = m_heights.count() - 1; row >= 0 && covered < height; --row) {
            measure(row, option);
            covered += m_heights.at(row);
        }
        m_offset = std::max<qint64>(0, m_heights.total() - height);
    } else {
        // If the content has shrunk above the offset, rowAt gives the row count, the loop does
        // nothing and placeScrollBar pulls the offset back.
        const int first = std::max(0, m_heights.rowAt(m_offset));
        qint64 y = m_heights.top(first);
        for (int row = first; row < m_heights.count() && y < m_offset + height; ++row) {
            measure(row, option);
            y += m_heights.at(row);
        }
    }
    m_inLayout = false;
    const bool moved = m_heights.total() != before;
    placeScrollBar();
    if (moved) {
        updateEditorGeometries();
        viewport()->update();
    }
    startRefining();
}

void UtteranceListView::placeScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    const int maximum = int(std::max<qint64>(0, m_heights.total() - height));
    const qint64 wanted = m_offset;
    // With a total of 5300 and a view of 600 the offset can be at most 4700.
    m_offset = std::clamp<qint64>(m_offset, 0, maximum);
    if (m_offset != wanted)
        viewport()->update(); // the end came up: what is shown moved
    const bool was = m_settingOffset;
    // Changing the range or value can call scrollContentsBy, which must not take this for
    // scrolling by the user. The former flag is put back below so that nested calls work.
    m_settingOffset = true;
    bar->setPageStep(std::max(1, height));
    // The range goes first, because setValue clamps to the range in force.
    bar->setRange(0, maximum);
    bar->setValue(int(m_offset));
    m_settingOffset = was;
}

void UtteranceListView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_layoutTimer.timerId()) {
        measureOnScreen();
        return;
    }
    // Timers of the base class arrive here too and have to be passed on.
    if (event->timerId() != m_refineTimer.timerId()) {
        QAbstractItemView::timerEvent(event);
        return;
    }
    if (m_unmeasured <= 0 || m_heights.count() == 0) {
        m_refineTimer.stop();
        return;
    }
    // Newest rows first; rows that changed behind the cursor are found on
    // the next round.
    QElapsedTimer clock;
    clock.start();
    const qint64 total = m_heights.total();
    bool wrapped = false;
    int done = 0;
    const QStyleOptionViewItem option = rowOption();
    while (m_unmeasured > 0) {
        // The cursor may start in the middle, so it wraps once to reach the rows after it. A
        // second wrap ends the pass, as every row has been visited by then.
        if (m_refineCursor < 0) {
            if (wrapped)
                break;
            wrapped = true;
            m_refineCursor = m_heights.count() - 1;
        }
        const int row = m_refineCursor--;
        if (m_measured[std::size_t(row)])
            continue;
        measure(row, option);
        // The clock is read after every eighth measured row, so a slice can run somewhat over its
        // 4 ms.
        if (++done % 8 == 0 && clock.nsecsElapsed() > kRefineSliceNs)
            break;
    }
    // Rows above the view that changed height have moved m_offset, and the bar has to follow.
    if (m_heights.total() != total) {
        placeScrollBar();
        updateEditorGeometries();
    }
    if (m_unmeasured <= 0)
        m_refineTimer.stop();
}

void UtteranceListView::resizeEvent(QResizeEvent *event)
{
    const bool end = atEnd();
    QAbstractItemView::resizeEvent(event);
    if (end)
        m_offset = std::max<qint64>(0, m_heights.total() - viewport()->height());
    // Measured at once and not by the timer, so a new width takes effect before the next paint.
    measureOnScreen();
}

void UtteranceListView::updateGeometries()
{
    // The offset is clamped first because the base class places editors by visualRect, which reads
    // it.
    placeScrollBar();
    QAbstractItemView::updateGeometries();
}

void UtteranceListView::scrollContentsBy(int dx, int dy)
{
    if (m_settingOffset)
        return; // the offset followed rows that changed above the view
    m_offset = verticalScrollBar()->value();
    // Moves the pixels and the child widgets already there; rows that come into view are measured
    // next, against the offset set above.
    viewport()->scroll(dx, dy);
    measureOnScreen();
}

int UtteranceListView::verticalOffset() const
{
    return int(m_offset);
}

QRect UtteranceListView::visualRect(const QModelIndex &index) const
{
    // While rows are being inserted or removed the model and the heights can differ in length, so
    // the row is checked against the heights.
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= m_heights.count())
        return {};
    return QRect(0, int(m_heights.top(index.row()) - m_offset), viewport()->width(), m_heights.at(index.row()));
}

QModelIndex UtteranceListView::indexAt(const QPoint &point) const
{
    if (!model() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = m_heights.rowAt(m_offset + point.y());
    if (row < 0 || row >= m_heights.count())
        return {};
    return model()->index(row, 0, rootIndex());
}

// Rows not yet measured count with their estimates, so a far target may shift slightly once its
// surroundings are measured.
void UtteranceListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= m_heights.count())
        return;
    const qint64 top = m_heights.top(index.row());
    const qint64 bottom = top + m_heights.at(index.row());
    const qint64 height = viewport()->height();
    qint64 offset = m_offset;
    switch (hint) {
    case PositionAtTop:
        offset = top;
        break;
    case PositionAtBottom:
        offset = bottom - height;
        break;
    case PositionAtCenter:
        // A row from 1000 to 1100 in a view of 600 gives 750, which puts its middle, 1050, at 300.
        offset = (top + bottom - height) / 2;
        break;
    case EnsureVisible:
        if (top < m_offset)
            offset = top;
        else if (bottom > m_offset + height)
            offset = bottom - height;
        break;
    }
    // Goes through the scroll bar, so that scrollContentsBy sets m_offset and measures the rows
    // that appear.
    verticalScrollBar()->setValue(int(std::clamp<qint64>(offset, 0, verticalScrollBar()->maximum())));
}

QModelIndex UtteranceListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (!model() || m_heights.count() == 0)
        return {};
    // Without a current row, movement starts from row 0. The result is clamped, so moving past
    // either end stays on the last row reached.
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = m_heights.count() - 1;
        break;
    default:
        break;
    }
    return model()->index(std::clamp(row, 0, m_heights.count() - 1), 0, rootIndex());
}

void UtteranceListView::paintEvent(QPaintEvent *event)
{
    // A layout still waiting is done now, before the painter opens, so that rows are not drawn at
    // outdated heights.
    if (m_layoutTimer.isActive())
        measureOnScreen();
    QAbstractItemDelegate *delegate = itemDelegate();
    if (!model() || !delegate || m_heights.count() == 0)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    QStyleOptionViewItem option = rowOption();
    // Starts at the row under the top of the damaged area and ends past its bottom, so the cost
    // depends on the area and hardly on the length of the list.
    const int first = std::max(0, m_heights.rowAt(m_offset + area.top()));
    qint64 y = m_heights.top(first) - m_offset;
    for (int row = first; row < m_heights.count() && y <= area.bottom(); ++row) {
        const int height = m_heights.at(row);
        option.rect = QRect(0, int(y), viewport()->width(), height);
        delegate->paint(&painter, option, model()->index(row, 0, rootIndex()));
        y += height;
    }
}
