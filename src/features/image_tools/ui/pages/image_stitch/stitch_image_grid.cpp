/*
 * Shows the stitch images as square tiles that can be toggled, removed and dragged onto one
 * another. setImages() throws the old tiles away and builds new ones, each holding its index in
 * the full list. Tiles change nothing in the list themselves: they emit signals with their index,
 * the grid passes these on, and the result appears with the next setImages(). A drag carries the
 * source index as text, and the tile it is dropped on reports the move. Handlers may rebuild the
 * grid while a tile is still running its own event code, which shapes the order of steps and the
 * deferred deletion below.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_image_grid.h"

#include "core/debug/keys/image_tools.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Used between columns and between rows, by heightForWidth() as well as by arrange().
constexpr int kGap = 12;
constexpr int kRadius = 10;
constexpr int kDragSide = 80;

// Gives nothing for null data, for a foreign format and for text that is not a number. The ok flag
// is what tells a real index 0 from a failed conversion, which also returns 0.
std::optional<int> draggedIndex(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(StitchImageTile::mimeType()))
        return std::nullopt;
    bool ok = false;
    const int index = mime->data(StitchImageTile::mimeType()).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

} // namespace

const QString &StitchImageTile::mimeType()
{
    static const QString type = QStringLiteral("application/x-orvane-stitch-tile-index");
    return type;
}

// Index, selection and badge are fixed for the tile's life; a changed list gets new tiles.
StitchImageTile::StitchImageTile(const ThemeData &theme, const StitchImageItem &item, int index,
                                 std::optional<int> badge, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
    , m_path(item.path)
    , m_index(index)
    , m_selected(item.isSelected)
    , m_badge(badge)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchTile());
    // Without this the tile would receive none of the drag and drop events handled below.
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    m_picture = new StitchPictureView(item.path, StitchPictureView::Fit::cover, 240, this);
    // The picture sits 2 pixels inside the tile, so its radius is 2 smaller to run parallel to the
    // outer corner.
    m_picture->setCornerRadius(kRadius - 2);
    // Child widgets stack in order of creation: the veil dims the picture, while the badge, the
    // size and the remove button, created later, stay clear above it. Mouse events pass through
    // it.
    m_veil = new QWidget(this);
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 128); border-radius: %1px;").arg(kRadius - 2));
    m_veil->setVisible(!m_selected);

    const QColor accent = stitchTertiary(theme);
    m_badgeLabel = new QLabel(badge ? QString::number(*badge) : QString(), this);
    m_badgeLabel->setObjectName(MCPDebugKeys::stitchTileBadge());
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    m_badgeLabel->setMinimumSize(24, 24);
    // The minimum side of 24 with a radius of 12 draws a short number as a circle; a longer one
    // widens into a pill.
    m_badgeLabel->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; "
                       "font-weight: bold; padding: 0 6px; }")
            .arg(cssColor(accent),
                 cssColor(theme.colorScheme.onTertiary.isValid() ? theme.colorScheme.onTertiary : QColor(Qt::white))));
    m_badgeLabel->setVisible(m_selected && badge.has_value());

    m_sizeLabel = new QLabel(QStringLiteral("%1×%2").arg(item.width).arg(item.height), this);
    m_sizeLabel->setObjectName(MCPDebugKeys::stitchTileSize());
    m_sizeLabel->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 150); color: white; "
                                              "border-radius: 6px; padding: 1px 6px; font-size: 11px; }"));

    const QColor danger = ThemeDataVisualX::statusVisual(theme).error;
    m_remove = makeIconButton(QStringLiteral("close"), {}, Qt::white, this);
    m_remove->setObjectName(MCPDebugKeys::stitchTileRemove());
    m_remove->setFixedSize(24, 24);
    m_remove->setIconSize(QSize(16, 16));
    m_remove->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }").arg(cssColor(danger)));
    // The button takes its own clicks, so removing a tile does not toggle it as well.
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_index); });
}

StitchImageTile::~StitchImageTile() = default;

QString StitchImageTile::sizeText() const
{
    return m_sizeLabel->text();
}

// The children overlap, so they are placed by hand instead of by a layout. The 2 pixel margin
// leaves the selection border visible around the picture. Labels are sized before they are moved,
// because the size label's position depends on its height. In a tile of 140 the picture is 136
// wide and the remove button starts at x = 110.
void StitchImageTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    m_picture->setGeometry(inner);
    m_veil->setGeometry(inner);
    m_badgeLabel->adjustSize();
    m_badgeLabel->move(8, 8);
    m_sizeLabel->adjustSize();
    m_sizeLabel->move(8, height() - m_sizeLabel->height() - 8);
    m_remove->move(width() - m_remove->width() - 6, 6);
}

void StitchImageTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor accent = stitchTertiary(m_theme);
    if (m_dragging) {
        // The tile's place while it is carried elsewhere.
        painter.setPen(QPen(m_theme.divider.color, 1, Qt::DashLine));
        painter.setBrush(ThemeDataVisualX::semantic(m_theme).surfaceMuted);
        painter.drawRoundedRect(box, kRadius, kRadius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeDataVisualX::semantic(m_theme).surfaceMuted);
    painter.drawRoundedRect(box, kRadius, kRadius);
    // Drawn before the selection border, so a selected tile keeps its border on top while
    // something hovers over it.
    if (m_dropHover) {
        QColor glow = accent;
        glow.setAlphaF(0.35);
        painter.setPen(QPen(glow, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), kRadius, kRadius);
    }
    if (m_selected) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
}

// Only remembers where the press began; whether it becomes a tap or a drag is decided by the move
// and release handlers. Accepting the event keeps the following moves and the release coming to
// this tile.
void StitchImageTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position().toPoint();
    event->accept();
}

void StitchImageTile::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a drag distance of 10, a move by 6 and 5 starts
    // the drag.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before startDrag(), which blocks until the drop, so that a later release cannot
        // count as a tap. The tile may be gone when startDrag() returns, so nothing of it may be
        // used after that.
        m_pressAt.reset();
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void StitchImageTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before m_pressAt is cleared. A release outside the tile, or one after a drag has begun,
    // is no tap.
    const bool tap = m_pressAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressAt.reset();
    if (!tap) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Emitted last because the handler may rebuild the grid and discard this tile.
    Q_EMIT toggled(m_index);
}

// Runs the whole drag, from building the pointer image to restoring the tile. The call blocks in
// exec(), and the move itself is reported by the tile that receives the drop, not from here.
void StitchImageTile::startDrag()
{
    auto *mime = new QMimeData;
    mime->setData(mimeType(), QByteArray::number(m_index));
    // An 80 × 80 raised copy of the picture follows the pointer.
    const QPixmap picture =
        m_picture->grab().scaled(kDragSide, kDragSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap copy(kDragSide, kDragSide);
    copy.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the drag.
        QPainter painter(&copy);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kDragSide, kDragSide), 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(copy.rect(), ThemeDataVisualX::semantic(m_theme).surfaceMuted);
        // The scaled picture covers the square and may overhang it; a width of 100 gives x = -10,
        // which cuts 10 pixels from each side.
        painter.drawPixmap((kDragSide - picture.width()) / 2, (kDragSide - picture.height()) / 2, picture);
    }
    // The drag takes ownership of the MIME data, and Qt deletes the drag object itself, so neither
    // is deleted here.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(copy);
    drag->setHotSpot(QPoint(kDragSide / 2, kDragSide / 2));
    m_dragging = true;
    // The children would cover the dashed placeholder that paintEvent() draws while m_dragging is
    // set, so all of them are hidden.
    m_picture->hide();
    m_badgeLabel->hide();
    m_sizeLabel->hide();
    m_remove->hide();
    m_veil->hide();
    update();
    // exec() runs an event loop in which the drop can lead to setImages() and so discard this
    // tile. The guarded pointer detects a deleted tile, the parent test one that has been
    // detached.
    const QPointer<StitchImageTile> self(this);
    drag->exec(Qt::MoveAction);
    if (!self || !parentWidget())
        return; // the drop rebuilt the grid
    // Reached when the tile is still in the grid, as after a cancelled drag or a drop onto itself.
    // The badge and the veil return under the same conditions as in the constructor, not
    // unconditionally.
    m_dragging = false;
    m_picture->show();
    m_badgeLabel->setVisible(m_selected && m_badge.has_value());
    m_sizeLabel->show();
    m_remove->show();
    m_veil->setVisible(!m_selected);
    update();
}

void StitchImageTile::setDropHover(bool hover)
{
    if (m_dropHover == hover)
        return;
    m_dropHover = hover;
    update();
}

void StitchImageTile::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags without a tile index are ignored, which leaves them to a parent that accepts drops.
    if (!draggedIndex(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropHover(true);
}

void StitchImageTile::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    setDropHover(false);
}

void StitchImageTile::dropEvent(QDropEvent *event)
{
    const std::optional<int> from = draggedIndex(event->mimeData());
    // No leave event follows a drop, so the highlight is cleared here, and before the signal,
    // whose handler may discard this tile.
    setDropHover(false);
    if (!from) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A drop onto the tile's own place is accepted but reports no move.
    if (*from != m_index)
        Q_EMIT moveRequested(*from, m_index);
}

StitchImageGrid::StitchImageGrid(const ThemeData &theme, const QString &removeText, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_removeText(removeText)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchImageGrid());
    // The size policy makes a layout ask for heightForWidth(), so the grid's height can follow its
    // width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

StitchImageGrid::~StitchImageGrid() = default;

void StitchImageGrid::setImages(const QList<StitchImageItem> &images)
{
    // The list is emptied before the old tiles go, so m_tiles never holds a tile on its way out.
    // Deletion is deferred because this call can come from a signal of one of these very tiles.
    for (StitchImageTile *tile : std::exchange(m_tiles, {}))
        deleteWidgetLater(tile);
    // Badges count only selected images, while the index counts all: selected, unselected,
    // selected gives the badges 1, none, 2 at the indexes 0, 1, 2.
    int badge = 0;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const StitchImageItem &item = images[i];
        const std::optional<int> number = item.isSelected ? std::optional<int>(++badge) : std::nullopt;
        auto *tile = new StitchImageTile(m_theme, item, int(i), number, this);
        tile->removeButton()->setToolTip(m_removeText);
        connect(tile, &StitchImageTile::toggled, this, &StitchImageGrid::toggled);
        connect(tile, &StitchImageTile::removeRequested, this, &StitchImageGrid::removeRequested);
        connect(tile, &StitchImageTile::moveRequested, this, &StitchImageGrid::moveRequested);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles << tile;
    }
    // A new number of tiles need not change the grid's size, so no resize event can be relied on
    // to place them. updateGeometry() then tells the layout that the wanted height may differ.
    arrange();
    updateGeometry();
}

int StitchImageGrid::columnCount() const
{
    return AppLayoutConstraints::gridCrossAxisCount(width(), 6, 140);
}

// Must use the same columns, side and gap as arrange(), or the last row would be cut off or leave
// a space. With 4 columns at a width of 600 the side is (600 - 36) / 4 = 141; 5 tiles need 2 rows,
// which makes 2 * 141 + 12 = 294.
int StitchImageGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = AppLayoutConstraints::gridCrossAxisCount(width, 6, 140);
    const int side = std::max(1, (width - kGap * (columns - 1)) / columns);
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows * side + (rows - 1) * kGap;
}

QSize StitchImageGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void StitchImageGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Fills the rows from left to right. With 4 columns and a side of 141, the tile at index 5 lands
// in column 1 of row 1, at 153, 153.
void StitchImageGrid::arrange()
{
    const int columns = columnCount();
    const int side = std::max(1, (width() - kGap * (columns - 1)) / columns);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int column = int(i % columns);
        const int row = int(i / columns);
        m_tiles[i]->setGeometry(column * (side + kGap), row * (side + kGap), side, side);
    }
    // Holds the full height open even where a parent does not ask for the height for a width. It
    // depends on the width alone, so a resize it causes at the same width places the tiles
    // identically.
    setMinimumHeight(heightForWidth(width()));
}
