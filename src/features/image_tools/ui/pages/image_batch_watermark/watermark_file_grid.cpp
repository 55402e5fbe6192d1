/*
 * Turns a file count into square tiles and keeps widgets just for the rows near the viewport.
 * Changes of count, size and scroll position end in arrange, which works out the visible index
 * range, drops cards outside it and asks the callback for missing ones. Cards are keyed by file
 * index, so they hold good only while the files keep their positions.
 */
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_grid.h"

#include "core/debug/keys/image_tools.h"
#include "core/widgets/cards/deferred_delete.h"

#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 16;

} // namespace

WatermarkFileGrid::WatermarkFileGrid(double maxTileWidth, int spacing, std::function<QWidget *(int)> buildCard,
                                     QWidget *parent)
    : QScrollArea(parent)
    , m_maxTileWidth(maxTileWidth)
    , m_spacing(spacing)
    , m_buildCard(std::move(buildCard))
{
    setObjectName(MCPDebugKeys::watermarkFileGrid());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_content = new QWidget;
    m_content->setObjectName(MCPDebugKeys::watermarkFileGridContent());
    setWidget(m_content);
}

WatermarkFileGrid::~WatermarkFileGrid() = default;

int WatermarkFileGrid::columns() const
{
    const double room = std::max(1, viewport()->width() - 2 * kMargin);
    // Rounding up keeps tiles within the maximum. With 800 px of room, a maximum of 240 and
    // spacing 12, 812 / 252 gives 4 columns and tileSide gives (800 - 36) / 4 = 191.
    return std::max(1, int(std::ceil((room + m_spacing) / (m_maxTileWidth + m_spacing))));
}

double WatermarkFileGrid::tileSide() const
{
    const int cols = columns();
    const double room = std::max(1, viewport()->width() - 2 * kMargin);
    return std::max(1.0, (room - (cols - 1) * m_spacing) / cols);
}

void WatermarkFileGrid::setCount(int count, bool rebuild)
{
    m_count = std::max(0, count);
    if (rebuild)
        refreshAll();
    else
        arrange();
}

void WatermarkFileGrid::dropCard(int index)
{
    // The card leaves the map first, so arrange can build its successor while the old widget still
    // awaits deletion.
    if (QWidget *card = m_cards.take(index))
        deleteWidgetLater(card);
}

void WatermarkFileGrid::refreshCard(int index)
{
    if (!m_cards.contains(index))
        return;
    dropCard(index);
    arrange();
}

void WatermarkFileGrid::refreshAll()
{
    for (int index : m_cards.keys())
        dropCard(index);
    arrange();
}

void WatermarkFileGrid::ensureCardVisible(int index)
{
    const int row = index / columns();
    const double side = tileSide();
    ensureVisible(kMargin, int(kMargin + row * (side + m_spacing) + side / 2), 0, int(side / 2 + kMargin));
    // When the row was already in view nothing scrolls and scrollContentsBy is not called, so the
    // cards are arranged here as well.
    arrange();
}

void WatermarkFileGrid::arrange()
{
    const int cols = columns();
    const double side = tileSide();
    const int rows = (m_count + cols - 1) / cols;
    const int height = rows == 0 ? 0 : int(std::ceil(2 * kMargin + rows * side + (rows - 1) * m_spacing));
    if (m_content->minimumHeight() != height)
        m_content->setMinimumHeight(height);

    const double step = side + m_spacing;
    const int top = verticalScrollBar()->value();
    // One spare row is kept on each side. With 40 files in 4 columns, step 203, top 500 and a
    // viewport 400 high, the rows are 1 to 5, so cards 4 to 23 exist.
    const int firstRow = std::max(0, int((top - kMargin) / step) - 1);
    const int lastRow = std::min(rows - 1, int((top + viewport()->height() - kMargin) / step) + 1);
    const int first = firstRow * cols;
    const int last = rows == 0 ? -1 : std::min(m_count - 1, (lastRow + 1) * cols - 1);
    for (int index : m_cards.keys()) {
        if (index < first || index > last)
            dropCard(index);
    }
    for (int index = first; index <= last; ++index) {
        QWidget *card = m_cards.value(index);
        if (!card) {
            card = m_buildCard(index);
            card->setParent(m_content);
            m_cards.insert(index, card);
            // Changing the parent hides a widget, so it must be shown again.
            card->show();
        }
        const int row = index / cols;
        const int col = index % cols;
        card->setGeometry(int(kMargin + col * step), int(kMargin + row * step), int(side), int(side));
    }
}

void WatermarkFileGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    arrange();
}

void WatermarkFileGrid::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    arrange();
}
