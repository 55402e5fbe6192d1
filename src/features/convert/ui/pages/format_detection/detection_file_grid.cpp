/*
 * Shows files as a grid of painted tiles, with a bar that names the active filter and a
 * placeholder page for a filter without matches. The delegate draws each tile from the model and
 * turns mouse releases into the grid's signals, so no file has a widget of its own. setState()
 * replaces the list, entryChanged() repaints one tile, and relayout() measures the cells after a
 * resize or a model reset. Painting a tile may start loading its thumbnail; a timer then repaints
 * the view while thumbnails fade in.
 */
#include "features/convert/ui/pages/format_detection/detection_file_grid.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/utils/format_utils.h"
#include "core/widgets/focus/tile_focus_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/data/services/format_detection_service.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/format_detection/detection_file_model.h"
#include "features/convert/ui/pages/format_detection/detection_visuals.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// An upper bound: tileSize() adds a column rather than let tiles grow wider.
constexpr int kDetectionMaxTileWidth = 160;
// Width divided by height, so a tile 136 wide is 160 high.
constexpr double kDetectionAspect = 0.85;
// Used both to load and to look up in the cache; the two calls have to ask for the same width.
constexpr int kThumbnailWidth = 200;

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle. The QPointer turns null if the model is deleted during the load.
QCoro::Task<> loadThumbnail(QPointer<DetectionFileModel> model, QString path)
{
    auto load = ImageThumbnailCache::load(path, kThumbnailWidth);
    const std::optional<QImage> image = co_await load;
    // Without an image the model is not told, and the tile keeps its category icon.
    if (model && image)
        model->thumbnailArrived(path);
}

class DetectionTileDelegate final : public QStyledItemDelegate
{
public:
    DetectionTileDelegate(ProviderContainer &container, const ThemeData &theme, DetectionFileModel *model,
                          DetectionFileGrid *grid, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_container(container)
        , m_theme(theme)
        , m_model(model)
        , m_grid(grid)
    {
        // The delegate paints from its own copy of the theme, so that copy has to follow theme
        // changes. Only a parent that is a widget can be followed, which is why buildTiles()
        // passes the view.
        if (auto *owner = qobject_cast<QWidget *>(parent))
            keepThemeCurrent(owner, m_theme);
    }

    // The cell includes the gap around the tile. relayout() sets it together with the view's grid
    // size, and the two must stay equal.
    void setCell(const QSize &cell) { m_cell = cell; }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_cell; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const DetectionFile *file = m_model->fileAt(index.row());
        if (!file)
            return;
        const ColorScheme &scheme = m_theme.colorScheme;
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
        // The cell is cut down to the tile here and in editorEvent() by the same function, so
        // clicks count exactly where the tile is drawn.
        const QRect tile = detectionTileIn(option.rect);
        // Compares addresses: the selected file is the very object in the list, not one with equal
        // contents.
        const bool selected = file == m_model->selected();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const TileBorder border = tileBorder(m_theme, *file, selected);
        painter->setPen(QPen(border.color, border.width));
        painter->setBrush(scheme.surfaceContainerLow);
        // A pen is centred on its path, so half its width is taken off each side; a border of 2
        // moves in by 1 and stays wholly inside the tile.
        const double inset = border.width / 2.0;
        painter->drawRoundedRect(QRectF(tile).adjusted(inset, inset, -inset, -inset), 12, 12);

        QFont nameFont = option.font;
        nameFont.setPixelSize(int(m_theme.textTheme.bodySmall.size));
        nameFont.setWeight(QFont::DemiBold);
        QFont smallFont = option.font;
        smallFont.setPixelSize(int(m_theme.textTheme.labelSmall.size));
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics smallMetrics(smallFont);
        const int textBlock = nameMetrics.height() + 2 + smallMetrics.height();
        // The preview gets what the two text lines leave: with a tile 160 high and a text block of
        // 34 it is 160 - 16 - 6 - 34 = 104 high. The lower bound of 8 keeps the box valid on very
        // small tiles.
        const QRect preview(tile.left() + 8, tile.top() + 8, tile.width() - 16,
                            std::max(8, tile.height() - 16 - 6 - textBlock));
        paintPreview(painter, *file, preview);

        const int textLeft = tile.left() + 8;
        const int textWidth = std::max(8, tile.width() - 16);
        int top = preview.bottom() + 6;
        painter->setFont(nameFont);
        painter->setPen(scheme.onSurface);
        painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(file->name, Qt::ElideRight, textWidth));
        top += nameMetrics.height() + 2;
        // The second line shows the file size until a result exists, then the detected format in
        // the colour of that result.
        QString second = formatBytes(file->size, byte_sizes::tenths);
        QColor secondColor = ThemeDataVisualX::semantic(m_theme).textSecondary;
        if (file->status == DetectionFileStatus::completed && file->result) {
            second = formatNameText(m_container, file->result->formatName);
            secondColor = resultStatusColor(m_theme, *file->result);
        }
        painter->setFont(smallFont);
        painter->setPen(secondColor);
        painter->drawText(QRect(textLeft, top, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(second, Qt::ElideRight, textWidth));

        const QRect badge(tile.right() - 6 - kDetectionBadgeSize, tile.top() + 6, kDetectionBadgeSize,
                          kDetectionBadgeSize);
        // The veil darkens the whole tile, text included, so it is drawn after them.
        if (file->status == DetectionFileStatus::processing) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 90));
            painter->drawRoundedRect(QRectF(tile), 12, 12);
            painter->setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter->setBrush(Qt::NoBrush);
            const QRect spinner(tile.center().x() - 10, tile.center().y() - 10, 20, 20);
            // Angles count in sixteenths of a degree from three o'clock. The arc starts at the top
            // and, being negative, runs clockwise for 270 degrees, leaving a quarter open.
            painter->drawArc(spinner, 90 * 16, -270 * 16);
        } else if (file->status == DetectionFileStatus::completed && file->result) {
            const QColor color = resultStatusColor(m_theme, *file->result);
            // Unknown is tested first, so an unknown file shows the question mark even if its
            // result is also marked as a mismatch.
            const QString icon = file->isUnknown()          ? QStringLiteral("question_mark")
                                 : file->result->isMismatch ? QStringLiteral("warning")
                                                            : QStringLiteral("check");
            paintBadge(painter, badge, color, icon);
        } else if (file->status == DetectionFileStatus::failed) {
            paintBadge(painter, badge, status.error, QStringLiteral("close"));
        } else if (file->status == DetectionFileStatus::pending) {
            // Not a status but the remove button, drawn in the rectangle that editorEvent() tests
            // for clicks.
            paintBadge(painter, detectionRemoveButtonIn(tile), withOpacity(scheme.onSurface, 0.55),
                       QStringLiteral("close"));
        }
        // Drawn last so that neither the veil nor a badge covers it.
        if (option.state & QStyle::State_HasFocus)
            paintTileFocusRing(painter, m_theme, tile, 12);
        painter->restore();
    }

    // The view offers mouse events to its delegate even with edit triggers switched off, so clicks
    // on tiles are handled here. Returning true marks the event as used.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const DetectionFile *file = m_model->fileAt(index.row());
        const QRect tile = detectionTileIn(option.rect);
        // The gap around a tile belongs to its cell but not to the tile, so a click there does
        // nothing.
        if (mouse->button() != Qt::LeftButton || !file || !tile.contains(mouse->position().toPoint()))
            return false;
        // Only a pending file has the remove button; on other tiles the same corner chooses the
        // file like the rest of the tile.
        if (file->status == DetectionFileStatus::pending
            && detectionRemoveButtonIn(tile).contains(mouse->position().toPoint())) {
            // A receiver may drop the file or reset the model during the signal, so the file must
            // not be used after either emit.
            Q_EMIT m_grid->removeRequested(file);
        } else {
            Q_EMIT m_grid->fileChosen(file);
        }
        return true;
    }

private:
    void paintBadge(QPainter *painter, const QRect &box, const QColor &color, const QString &icon) const
    {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(box);
        // The icon is requested at the size it is drawn, 3 in from each side, so it is not scaled.
        painter->drawPixmap(box.adjusted(3, 3, -3, -3), AppIcons::pixmap(icon, Qt::white, box.width() - 6, 2.0));
    }

    // Blends the category icon into the thumbnail: the icon layer is drawn at 1 - opacity and the
    // image at opacity. At 0.25 the icon still has 0.75; at 1 it is skipped.
    void paintPreview(QPainter *painter, const DetectionFile &file, const QRect &box) const
    {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(box), 8, 8);
        // Before detection the category can only come from the file name; a result replaces it.
        const QString category = file.result ? file.result->category
                                             : FormatDetectionService::getCategoryFromExtension(file.name);
        const CategoryIconInfo info = getCategoryIcon(m_theme, category);
        double opacity = 0.0;
        std::optional<QImage> image;
        if (hasPreviewableExtension(file.name)) {
            // Painting only looks in the cache and never waits for a file. On a miss the opacity
            // stays 0 and the icon shows; the model then decides whether this paint may start a
            // load, since a tile can be painted many times before its image arrives.
            image = ImageThumbnailCache::cached(file.path, kThumbnailWidth);
            if (image)
                opacity = m_model->thumbnailOpacity(file.path);
            else if (m_model->takeThumbnailRequest(file.path))
                fireAndForget(loadThumbnail(QPointer<DetectionFileModel>(m_model), file.path));
        }
        painter->save();
        painter->setClipPath(clip);
        if (opacity < 1.0) {
            painter->setOpacity(1.0 - opacity);
            painter->fillRect(box, withOpacity(info.color, 0.1));
            // The icon is at most 40 and shrinks with a smaller box.
            const int side = std::min(40, std::min(box.width(), box.height()));
            // QRect::center() rounds down, which the added 1 makes up for: a box from 0 with width
            // 100 has its centre at 49, so an icon of 40 starts at 30 and leaves 30 on both sides.
            painter->drawPixmap(QRect(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1, side, side),
                                AppIcons::pixmap(info.icon, info.color, side, 2.0));
        }
        if (image && opacity > 0.0) {
            painter->setOpacity(opacity);
            // Fill the box, cropping the longer side.
            const QSizeF scaled = QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // The clip path cuts off what hangs over. A 400 by 200 image in a 100 by 100 box is
            // scaled to 200 by 100, and about 50 is lost at the left and at the right.
            const QRectF target(box.center().x() - scaled.width() / 2 + 0.5,
                                box.center().y() - scaled.height() / 2 + 0.5, scaled.width(), scaled.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, *image);
        }
        painter->restore();
    }

    ProviderContainer &m_container;
    ThemeData m_theme;
    DetectionFileModel *m_model;
    DetectionFileGrid *m_grid;
    // Serves only until the first relayout() sets the measured cell.
    QSize m_cell{172, 200};
};

} // namespace

DetectionFileGrid::DetectionFileGrid(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::detectionFileGrid());
    // Made before the pages, because buildTiles() hands it to the delegate and the view.
    m_model = new DetectionFileModel(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    // The order of these two calls fixes the page numbers that setState() uses: 0 for no match, 1
    // for the tiles.
    m_stack->addWidget(buildNoMatch(theme));
    m_stack->addWidget(buildTiles(theme));
    m_stack->setCurrentIndex(1);

    // Repaint while thumbnails fade in.
    auto *fade = new QTimer(this);
    fade->setInterval(16);
    // Repaints before it checks, so the final state of a fade is painted too before the timer
    // stops.
    connect(fade, &QTimer::timeout, this, [this, fade] {
        m_view->viewport()->update();
        if (!m_model->isFading())
            fade->stop();
    });
    // The timer rests until a change arrives while something is fading; one that already runs is
    // not restarted.
    connect(m_model, &QAbstractItemModel::dataChanged, fade, [this, fade] {
        if (m_model->isFading() && !fade->isActive())
            fade->start();
    });
    // Connected after buildTiles() gave the view its model. Slots run in the order of their
    // connection, so the view has dropped its old current index before a new one is set here; the
    // other way round it would be lost again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        relayout();
        // A focused grid keeps a current tile, as one focused anew gets its first.
        if (m_view->hasFocus() && m_model->rowCount() > 0)
            m_view->selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    });
}

QWidget *DetectionFileGrid::buildNoMatch(const ThemeData &theme)
{
    const ColorScheme &scheme = theme.colorScheme;
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    auto *noMatch = new QWidget;
    noMatch->setObjectName(MCPDebugKeys::detectionNoMatch());
    auto *noMatchColumn = new QVBoxLayout(noMatch);
    noMatchColumn->addStretch();
    noMatchColumn->addWidget(makeIconLabel(QStringLiteral("filter_alt_off"), muted, 48, noMatch), 0, Qt::AlignHCenter);
    QLabel *noMatchText = makeTextLabel(i18n::tr(&m_container, QStringLiteral("convert_tools.detection.no_match"),
                                                 QStringLiteral("没有符合筛选条件的文件")),
                                        theme.textTheme.bodyMedium, muted, noMatch);
    noMatchText->setAlignment(Qt::AlignCenter);
    noMatchColumn->addWidget(noMatchText);
    QPushButton *clearFilter = makeTextButton(
        i18n::tr(&m_container, QStringLiteral("convert_tools.detection.clear_filter"), QStringLiteral("清除筛选")), {},
        scheme.primary, noMatch);
    clearFilter->setObjectName(MCPDebugKeys::detectionNoMatchClear());
    // The grid only asks for the change. This page stays up until the owner calls setState() with
    // the new filter.
    connect(clearFilter, &QPushButton::clicked, this, [this] { Q_EMIT filterChosen(DetectionFilterType::all); });
    noMatchColumn->addWidget(clearFilter, 0, Qt::AlignHCenter);
    noMatchColumn->addStretch();
    return noMatch;
}

// Makes the filter bar, its text and the view that setState(), entryChanged() and relayout() rely
// on, so it must run in the constructor before any of them.
QWidget *DetectionFileGrid::buildTiles(const ThemeData &theme)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *tiles = new QWidget;
    auto *tilesColumn = new QVBoxLayout(tiles);
    tilesColumn->setContentsMargins(0, 0, 0, 0);
    tilesColumn->setSpacing(0);
    m_filterBar = new QWidget(tiles);
    m_filterBar->setObjectName(MCPDebugKeys::detectionFilterBar());
    m_filterBar->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the background to the bar itself, so its children do not take it on. It
    // has to match the object name set above.
    m_filterBar->setStyleSheet(
        QStringLiteral("#detection_filter_bar { background: %1; }").arg(cssColor(withOpacity(scheme.primary, 0.06))));
    auto *barRow = new QHBoxLayout(m_filterBar);
    barRow->setContentsMargins(16, 6, 12, 6);
    barRow->setSpacing(8);
    barRow->addWidget(makeIconLabel(QStringLiteral("filter_alt"), scheme.primary, 18, m_filterBar));
    // Empty until setState() writes the filter and the count.
    m_filterText = makeTextLabel({}, theme.textTheme.bodySmall, scheme.onSurface, m_filterBar);
    m_filterText->setObjectName(MCPDebugKeys::detectionFilterText());
    barRow->addWidget(m_filterText, 1);
    QPushButton *clearBar =
        makeTextButton(i18n::tr(&m_container, QStringLiteral("convert_tools.detection.clear"), QStringLiteral("清空")),
                       {}, scheme.primary, m_filterBar);
    clearBar->setObjectName(MCPDebugKeys::detectionFilterBarClear());
    connect(clearBar, &QPushButton::clicked, this, [this] { Q_EMIT filterChosen(DetectionFilterType::all); });
    barRow->addWidget(clearBar);
    tilesColumn->addWidget(m_filterBar);

    auto *viewHolder = new QWidget(tiles);
    auto *holderColumn = new QVBoxLayout(viewHolder);
    // The tiles' half gap completes the margin.
    holderColumn->setContentsMargins(16 - kDetectionTileGap / 2, 12 - kDetectionTileGap / 2, 4, 0);
    m_view = new QListView(viewHolder);
    holderColumn->addWidget(m_view);
    m_view->setObjectName(MCPDebugKeys::detectionGridView());
    // Read by the title above the list.
    m_view->setAccessibleName(i18n::tr(&m_container, QStringLiteral("convert_tools.detection.header_title"),
                                       QStringLiteral("批量文件格式诊断")));
    m_view->setFrameShape(QFrame::NoFrame);
    // List mode with a left-to-right flow and wrapping gives rows of tiles that cannot be dragged
    // about, as they could in icon mode.
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    // Holds because sizeHint() answers the same cell for every row; the view then need not measure
    // each one.
    m_view->setUniformItemSizes(true);
    // Items are laid out 500 at a time with the event loop running in between, so a list of
    // thousands does not block the window.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(500);
    // The chosen file is kept in the model, not in the view's selection. The current index still
    // moves with the keyboard, and the focus ring follows it.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The gap is already part of each cell; spacing here would add to it.
    m_view->setSpacing(0);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_view->setItemDelegate(new DetectionTileDelegate(m_container, theme, m_model, this, m_view));
    m_view->setModel(m_model);
    // Installed after the delegate, because a resize leads to relayout(), which uses the delegate
    // without a check.
    m_view->installEventFilter(this);
    tilesColumn->addWidget(viewHolder, 1);
    return tiles;
}

DetectionFileGrid::~DetectionFileGrid() = default;

void DetectionFileGrid::setState(const DetectionFileList &filtered, DetectionFilterType filter,
                                 const DetectionFile *selected)
{
    // An empty list without a filter is not a missing match; it shows the tiles page with nothing
    // on it.
    const bool noMatch = filtered.isEmpty() && filter != DetectionFilterType::all;
    m_stack->setCurrentIndex(noMatch ? 0 : 1);
    m_filterBar->setVisible(filter != DetectionFilterType::all && !noMatch);
    m_filterText->setText(i18n::tr(&m_container, QStringLiteral("convert_tools.detection.filter_bar"),
                                   QStringLiteral("当前筛选: {filter} ({count} 个文件)"),
                                   {{QStringLiteral("filter"), filterText(m_container, filter)},
                                    {QStringLiteral("count"), int(filtered.size())}}));
    m_model->setFiles(filtered, selected);
}

void DetectionFileGrid::entryChanged(const DetectionFile *file)
{
    // A model signal per change costs the view far more than the paint of
    // one tile; during a pass of thousands of files that is what counts.
    const int row = m_model->rowOf(file);
    // A file that has no row in the current list needs no repaint.
    if (row < 0)
        return;
    const QRect rect = m_view->visualRect(m_model->index(row));
    // Tiles out of sight are skipped; they are painted from the file's current state once scrolled
    // into view.
    if (rect.intersects(m_view->viewport()->rect()))
        m_view->viewport()->update(rect);
}

QSize DetectionFileGrid::tileSize() const
{
    // The scroll bar's room is always kept, so tiles do not jump when it appears.
    const int available = m_view->width() - m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The extra 1 keeps a full row narrower than the room available, so rounding cannot push its
    // last tile onto the next row.
    const int width = std::max(1, available - kDetectionTileGap - 1);
    // Rounding up gives enough columns to keep tiles within the maximum width. With a gap of 12
    // and 813 available, width is 800, 812 / 172 rounds up to 5 columns, and a tile is 812 / 5 -
    // 12 = 150 wide and 176 high.
    const int columns =
        std::max(1, int(std::ceil(double(width + kDetectionTileGap) / (kDetectionMaxTileWidth + kDetectionTileGap))));
    const int tileWidth = std::max(1, (width + kDetectionTileGap) / columns - kDetectionTileGap);
    return {tileWidth, int(std::lround(tileWidth / kDetectionAspect))};
}

bool DetectionFileGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed, so the view still handles its own resize.
    if (watched == m_view && event->type() == QEvent::Resize)
        relayout();
    // Space or Enter on the keyboard's tile chooses it, as a click does.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        const bool choose = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        // Without a current tile the row is -1, so the file has to be checked before use.
        const DetectionFile *file = m_model->fileAt(m_view->currentIndex().row());
        // Enter on the number pad carries the keypad modifier, which is therefore ignored.
        // Combinations with Ctrl, Shift or Alt are left to the view.
        if (choose && (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && file) {
            Q_EMIT fileChosen(file);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the delegate and the view the same cell, the tile plus one gap. The delegate comes first,
// as setGridSize() makes the view lay out again.
void DetectionFileGrid::relayout()
{
    const QSize tile = tileSize();
    const QSize cell(tile.width() + kDetectionTileGap, tile.height() + kDetectionTileGap);
    // The cast is unchecked and relies on buildTiles() having installed this delegate type.
    static_cast<DetectionTileDelegate *>(m_view->itemDelegate())->setCell(cell);
    m_view->setGridSize(cell);
}
