/*
 * Places items from left to right at their preferred sizes and starts a new row when the next one
 * doesn't fit. One routine both measures and places: heightForWidth runs it without moving
 * anything and setGeometry runs it for real, so the two agree on the row breaks.
 */
#include "core/widgets/cards/wrap_layout.h"

#include <QtWidgets/QWidget>

#include <algorithm>

WrapLayout::WrapLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items. Deleting a widget's item leaves the widget itself alive.
    for (QLayoutItem *item : m_items)
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
}

int WrapLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem *WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership of the item passes to the caller, and later items move down by one index.
    QLayoutItem *item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}

bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    // A height of 0 will do, because arranging never reads the bottom of the rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    // Rows can shrink to one item each, so the largest single item sets the minimum.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const
{
    return minimumSize();
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed
    {
        QLayoutItem *item;
        QSize size;
    };
    // Runs first, so each can be shifted to the end and centred as a whole.
    std::vector<std::vector<Placed>> runs(1);
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        // An item whose widget is hidden is empty and leaves no gap.
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        // A word-wrapped child's own hint guesses a width; ask for the real one.
        if (item->hasHeightForWidth())
            hint.setHeight(item->heightForWidth(hint.width()));
        // The first item of a row is accepted even when too wide, so no row stays empty before it.
        // The + 1 is there because right() is the last pixel inside. At width 380, cards of 180
        // spaced 16 apart start at 0 and 196; the third would start at 392 and wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            runs.emplace_back();
        }
        runs.back().push_back({item, hint});
        x += hint.width() + m_horizontal;
    }
    int y = area.y();
    int rowHeight = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::vector<Placed> &run = runs[r];
        if (r > 0 && !run.empty())
            y += rowHeight + m_vertical;
        rowHeight = 0;
        // Starts one gap below zero, so n items count n - 1 gaps: -16 + 196 + 196 = 376 for two
        // cards of 180.
        int runWidth = -m_horizontal;
        for (const Placed &placed : run) {
            rowHeight = std::max(rowHeight, placed.size.height());
            runWidth += placed.size.width() + m_horizontal;
        }
        if (!apply)
            continue;
        int left = area.x();
        if (m_alignment & Qt::AlignRight)
            left = std::max(area.x(), area.right() + 1 - runWidth);
        for (const Placed &placed : run) {
            const int top = (m_alignment & Qt::AlignVCenter) ? y + (rowHeight - placed.size.height()) / 2 : y;
            placed.item->setGeometry(QRect(QPoint(left, top), placed.size));
            left += placed.size.width() + m_horizontal;
        }
    }
    // Counted from the rectangle's top, so the top margin is included as well.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}
