/*
 * Shows the pages of a PDF as a grid of numbered tiles and decodes their PNG thumbnails only as
 * they are painted. The delegate asks the model for a page's picture; if it is not decoded yet,
 * the model queues the page and a timer decodes the queue in short steps. Each decoded page is
 * reported as changed, so the view paints it again and now finds the picture in the cache. Clicks
 * and keys go out as page numbers, while the selection comes in from outside as a set held by the
 * model. Pages count from 1 and rows from 0.
 */
#include "features/document_tools/ui/widgets/pdf_page_grid.h"

#include "core/debug/keys/document_tools.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/focus/tile_focus_ring.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>

namespace {

// Decoded tiles kept at once, in KiB: about two hundred 150 px pages.
constexpr int kDecodedBudgetKiB = 24 * 1024;
// How long one decoding step may run: with the paint of what it decoded it
// stays well inside a frame.
constexpr qint64 kDecodeStepNs = 5'000'000;
// Pages waiting at most: a few screens; older ones scrolled out of view.
constexpr qsizetype kMaxWaiting = 128;

} // namespace

PdfPageGridModel::PdfPageGridModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_step(new QTimer(this))
{
    // The limit is in KiB, so the cost given at insert in image() has to be in KiB too.
    m_decoded.setMaxCost(kDecodedBudgetKiB);
    // Single shot with no delay: a step runs once the event loop gets to it, and decodeStep starts
    // the timer again while pages remain.
    m_step->setSingleShot(true);
    m_step->setInterval(0);
    connect(m_step, &QTimer::timeout, this, &PdfPageGridModel::decodeStep);
}

PdfPageGridModel::~PdfPageGridModel() = default;

// A negative count becomes 0, and an unchanged one causes no reset. The reset also makes the view
// place its tiles and check its spinner again.
void PdfPageGridModel::setPageCount(int count)
{
    count = std::max(count, 0);
    if (count == m_pageCount)
        return;
    beginResetModel();
    m_pageCount = count;
    // Queued numbers may lie beyond the new count. Decoded pictures stay, as they belong to the
    // thumbnails and not to the count.
    m_waiting.clear();
    endResetModel();
}

// Drops what was derived from the thumbnails but not the thumbnails themselves. The failure marks
// go too, so that new data under the same page number is tried afresh.
void PdfPageGridModel::forgetDecoded()
{
    m_decoded.clear();
    m_waiting.clear();
    m_undecodable.clear();
    m_step->stop();
}

// Lists are compared by size and storage address, not by content: an equal list in storage of its
// own counts as new and empties the cache.
void PdfPageGridModel::setThumbnails(QList<std::optional<QByteArray>> thumbnails)
{
    // The page hands the same shared list again on every refresh.
    if (thumbnails.size() == m_thumbnails.size() && thumbnails.constData() == m_thumbnails.constData())
        return;
    m_thumbnails = std::move(thumbnails);
    // Before the change is announced, or the repaint would take old pictures from the cache.
    forgetDecoded();
    if (m_pageCount > 0)
        Q_EMIT dataChanged(index(0), index(m_pageCount - 1));
}

void PdfPageGridModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (m_pageCount > 0)
        Q_EMIT dataChanged(index(0), index(m_pageCount - 1), {LoadingRole});
    // Sent even when there are no pages; the view starts or stops its spinner timer on it.
    Q_EMIT loadingChanged();
}

// No set at all means that all pages are selected, whereas an empty set means none.
void PdfPageGridModel::setSelectedPages(std::optional<std::set<int>> pages)
{
    if (pages == m_selected)
        return;
    m_selected = std::move(pages);
    if (m_pageCount > 0)
        Q_EMIT dataChanged(index(0), index(m_pageCount - 1), {SelectedRole});
}

bool PdfPageGridModel::isSelected(int page) const
{
    return !m_selected || m_selected->count(page) > 0;
}

// Decodes at once if needed and keeps the result, or keeps the failure. A null image stands for a
// page out of range, one without a thumbnail and one whose data does not decode.
QImage PdfPageGridModel::image(int page) const
{
    const int row = page - 1;
    if (row < 0 || row >= m_thumbnails.size() || !m_thumbnails.at(row))
        return {};
    if (const QImage *cached = m_decoded.object(page))
        return *cached;
    if (m_undecodable.count(page) > 0)
        return {};
    auto *decoded = new QImage(QImage::fromData(*m_thumbnails.at(row), "PNG"));
    if (decoded->isNull()) {
        delete decoded;
        // Remembered so that a broken thumbnail is not decoded again at each paint.
        m_undecodable.insert(page);
        return {};
    }
    // Copied before the insert because the cache then owns the object and may delete it at once if
    // it is over the limit. The copy shares the pixels, so it costs little.
    const QImage copy = *decoded;
    // The cost in KiB, at least 1 so that tiny pictures count as well. A page of 150 by 200 pixels
    // at 4 bytes each is 120000 bytes and costs 117.
    m_decoded.insert(page, decoded, std::max<int>(1, int(decoded->sizeInBytes() / 1024)));
    return copy;
}

// The painting side's way to a picture: it does not decode, it returns what the cache holds or
// queues the page and returns a null image. A picture the cache has pushed out is queued again
// this way the next time its tile is painted.
QImage PdfPageGridModel::shownImage(int page) const
{
    if (const QImage *cached = m_decoded.object(page))
        return *cached;
    const int row = page - 1;
    // Pages without a usable thumbnail are not queued, as no step could produce a picture for
    // them.
    if (row < 0 || row >= m_thumbnails.size() || !m_thumbnails.at(row) || m_undecodable.count(page) > 0)
        return {};
    // A page painted again moves behind the others: it is still in view.
    m_waiting.removeOne(page);
    m_waiting.append(page);
    // The 129th page pushes out the one that has waited longest. That page is not lost: painting
    // it again queues it again.
    if (m_waiting.size() > kMaxWaiting)
        m_waiting.removeFirst();
    if (!m_step->isActive())
        m_step->start();
    return {};
}

// Lets the delegate tell a picture still to come (ring) from a page without one (document icon).
bool PdfPageGridModel::isWaiting(int page) const
{
    return m_waiting.contains(page);
}

// Works through the queue from the front until the time is used up. The clock is checked before
// each page and not during one, so a single large picture can run over.
void PdfPageGridModel::decodeStep()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_waiting.isEmpty() && clock.nsecsElapsed() < kDecodeStepNs) {
        const int page = m_waiting.takeFirst();
        // Drawn anew: with its picture, or as a page without one.
        image(page);
        // A page beyond the current count gives an invalid index and is not announced.
        const QModelIndex at = index(page - 1);
        if (at.isValid())
            Q_EMIT dataChanged(at, at, {HasImageRole});
    }
    // The rest waits for the next turn of the event loop, which leaves room for input and painting
    // in between.
    if (!m_waiting.isEmpty())
        m_step->start();
}

int PdfPageGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, items have no children.
    return parent.isValid() ? 0 : m_pageCount;
}

QVariant PdfPageGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pageCount)
        return {};
    const int page = index.row() + 1;
    switch (role) {
    case PageNumberRole:
    case Qt::DisplayRole:
        return page;
    case SelectedRole:
        return isSelected(page);
    case HasImageRole:
        // Says that thumbnail data is there, not that it is decoded or can be. The list may be
        // shorter than the page count, hence the check.
        return index.row() < m_thumbnails.size() && m_thumbnails.at(index.row()).has_value();
    case LoadingRole:
        return m_loading;
    default:
        return {};
    }
}

PdfPageTileDelegate::PdfPageTileDelegate(const ThemeData &theme, const QColor &accent, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_theme(theme)
    , m_accent(accent)
{
    // The icons are drawn in theme colours: a live switch draws them again.
    const auto drawIcons = [this] {
        m_documentIcon = AppIcons::pixmap(QStringLiteral("description"), m_theme.colorScheme.onSurfaceVariant, 28);
        m_checkIcon = AppIcons::pixmap(QStringLiteral("check"), m_theme.colorScheme.onPrimary, 12);
    };
    drawIcons();
    // Following the theme needs a widget to hang on. With another parent, or none, the icons and
    // the accent keep the colours they were made with.
    if (auto *owner = qobject_cast<QWidget *>(parent)) {
        keepThemeCurrent(owner, m_theme, drawIcons);
        keepColorsCurrent(owner, {&m_accent});
    }
}

PdfPageTileDelegate::~PdfPageTileDelegate() = default;

// Has no size of its own to offer; the cells are sized by the grid size that placeTiles sets.
QSize PdfPageTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    return option.rect.size();
}

void PdfPageTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = m_theme.colorScheme;
    // Null when the index comes from another kind of model, such as a proxy; the tile is then
    // drawn without a picture.
    const auto *model = qobject_cast<const PdfPageGridModel *>(index.model());
    const int page = index.data(PdfPageGridModel::PageNumberRole).toInt();
    const bool selected = index.data(PdfPageGridModel::SelectedRole).toBool();
    // The cell holds half the spacing on each side.
    const QRectF tile = QRectF(option.rect)
                            .adjusted(PdfPageGridView::kSpacing / 2.0, PdfPageGridView::kSpacing / 2.0,
                                      -PdfPageGridView::kSpacing / 2.0, -PdfPageGridView::kSpacing / 2.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(tile, 8, 8);
    painter->fillPath(shape, scheme.surface);

    // The clip to the rounded shape holds for the picture and the number strip only; the matching
    // restore lifts it before the border, badge and focus ring.
    painter->save();
    painter->setClipPath(shape);
    const QImage picture = model ? model->shownImage(page) : QImage();
    if (!picture.isNull()) {
        // Cover: scale to fill the tile and cut what stands over.
        const double scale = std::max(tile.width() / picture.width(), tile.height() / picture.height());
        // The larger of the two ratios was taken: a 100 by 100 picture in a 150 by 200 tile gets
        // scale 2, is drawn 200 by 200, and loses 25 pixels on the left and right to the clip.
        const QSizeF drawn(picture.width() * scale, picture.height() * scale);
        const QRectF target(tile.center().x() - drawn.width() / 2, tile.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter->drawImage(target, picture);
    } else if (index.data(PdfPageGridModel::LoadingRole).toBool() || (model && model->isWaiting(page))) {
        painter->setPen(QPen(m_accent, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(tile.center().x() - 8, tile.center().y() - 14, 16, 16);
        // Angles are in sixteenths of a degree and positive ones run anticlockwise, so the minus
        // turns the ring clockwise. The span of 270 degrees leaves a quarter open.
        painter->drawArc(ring, -m_angle * 16, 270 * 16);
    } else {
        // Centred 10 pixels above the tile's middle, because the number strip covers the bottom.
        const QPointF at(tile.center().x() - m_documentIcon.width() / 2.0,
                         tile.center().y() - 10 - m_documentIcon.height() / 2.0);
        painter->drawPixmap(at, m_documentIcon);
    }
    const QRectF strip(tile.left(), tile.bottom() - 22, tile.width(), 22);
    painter->fillRect(strip, selected ? m_accent : withOpacity(scheme.surfaceContainerHighest, 0.92));
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(selected ? scheme.onPrimary : scheme.onSurfaceVariant);
    painter->drawText(strip, Qt::AlignCenter, QString::number(page));
    painter->restore();

    const double border = selected ? 2 : 1;
    painter->setPen(QPen(selected ? m_accent : scheme.outlineVariant, border));
    painter->setBrush(Qt::NoBrush);
    // Moved in by half the pen width so the whole stroke lies inside the tile: 1 pixel for the
    // selected border of 2, half a pixel for the plain one.
    painter->drawRoundedRect(tile.adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
    if (selected) {
        // A circle of 18 pixels, 6 in from the tile's top and right edges.
        const QRectF badge(tile.right() - 24, tile.top() + 6, 18, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_accent);
        painter->drawEllipse(badge);
        painter->drawPixmap(
            QPointF(badge.center().x() - m_checkIcon.width() / 2.0, badge.center().y() - m_checkIcon.height() / 2.0),
            m_checkIcon);
    }
    if (option.state & QStyle::State_HasFocus)
        paintTileFocusRing(painter, m_theme, tile, 8);
    painter->restore();
}

PdfPageGridView::PdfPageGridView(const ThemeData &theme, const QColor &accent, QWidget *parent)
    : QListView(parent)
{
    setObjectName(MCPDebugKeys::pdfPageGrid());
    m_model = new PdfPageGridModel(this);
    m_delegate = new PdfPageTileDelegate(theme, accent, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    // Qt's own selection is off because the model's page set decides what looks selected. The
    // current index still moves with the arrow keys and marks the keyboard's tile.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // The gaps are part of the cells, and the delegate leaves them free when it paints.
    setSpacing(0);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The cells already bring half the spacing at the edge, so only the rest is added to make the
    // outer distance kMargin.
    const int inset = kMargin - kSpacing / 2;
    setViewportMargins(inset, inset, inset, inset);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT pageClicked(index.row() + 1);
    });
    // Spinners turn only while pages are still rendering.
    m_spin = new QTimer(this);
    m_spin->setInterval(90);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // Steps of 30 degrees every 90 ms make a full turn in 12 steps, a little over a second.
        m_angle = (m_angle + 30) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        viewport()->update();
    });
    auto spinWhileLoading = [this] {
        if (m_model->isLoading() && m_model->pageCount() > 0)
            m_spin->start();
        else
            m_spin->stop();
    };
    connect(m_model, &PdfPageGridModel::loadingChanged, this, spinWhileLoading);
    // A new page count can change whether there is anything to spin for, without loadingChanged
    // being sent, so the spinner is checked here as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, spinWhileLoading] {
        placeTiles();
        spinWhileLoading();
    });
    placeTiles();
}

PdfPageGridView::~PdfPageGridView() = default;

bool PdfPageGridView::isSpinning() const
{
    return m_spin->isActive();
}

// The whole cell in viewport coordinates, half spacing included, so it shifts with scrolling. A
// page out of range gives an empty rectangle.
QRect PdfPageGridView::tileRect(int page) const
{
    return visualRect(m_model->index(page - 1));
}

void PdfPageGridView::keyPressEvent(QKeyEvent *event)
{
    // Space or Enter on the keyboard's tile acts as a click on it.
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier, which is therefore ignored; with Ctrl, Shift
    // or Alt held the key goes to the list view instead.
    if (press && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        Q_EMIT pageClicked(currentIndex().row() + 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

QSize PdfPageGridView::minimumSizeHint() const
{
    // Tiles are at most this high: the widest tile's row fits, whatever the
    // width, so the hint never changes with it.
    const int tileHeight = int(std::round(kMaxTileWidth / 0.75));
    // One cell is the tile plus kSpacing, and the insets above and below add kMargin less half of
    // it each, which comes to the tile plus two margins.
    return {QListView::minimumSizeHint().width(), tileHeight + 2 * kMargin};
}

void PdfPageGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // After the base class, since the columns follow from the viewport's width.
    placeTiles();
}

void PdfPageGridView::placeTiles()
{
    // As many columns as tiles of at most the maximum width need; the cells
    // share the width exactly, each holding half the spacing on each side.
    // The width is taken as if the scroll bar showed, so its coming and
    // going never changes the columns.
    const QScrollBar *bar = verticalScrollBar();
    // A visible bar has already narrowed the viewport, so nothing more is taken off; a hidden one
    // has its width subtracted.
    const int reserve =
        bar->isVisibleTo(this)
            ? 0
            : std::max(bar->sizeHint().width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
    // Never less than one widest cell, so a view that is still tiny before its first layout does
    // not yield a zero or negative tile size.
    const int available = std::max(viewport()->width() - reserve, kMaxTileWidth + kSpacing);
    // Rounded up so that no tile exceeds the maximum: if the widest cell were 160 and 500 were
    // available, 3.125 becomes 4 columns with cells of (500 - 1) / 4 = 124.
    const int columns = std::max(1, int(std::ceil(double(available) / (kMaxTileWidth + kSpacing))));
    // The list wraps a row that reaches its last pixel.
    const int cellWidth = (available - 1) / columns;
    const int tileWidth = cellWidth - kSpacing;
    // Tiles are three wide to four high: 150 wide gives 200 high.
    const int tileHeight = int(std::round(tileWidth / 0.75));
    const QSize cell(cellWidth, tileHeight + kSpacing);
    m_tile = QSize(tileWidth, tileHeight);
    // Setting the grid size lays the list out again, so it is skipped when the cell is unchanged;
    // a resize that ends in the same cell costs nothing more.
    if (gridSize() != cell)
        setGridSize(cell);
}
