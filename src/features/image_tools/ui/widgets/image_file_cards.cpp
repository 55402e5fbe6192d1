/*
 * Builds the widgets that show the chosen pictures and the outcome of a run: preview cards, the
 * grid that arranges them, a list header and a result summary. A preview card takes its state from
 * the data given at construction; its thumbnail may arrive later from a background load. Badges,
 * remove button and progress line lie outside the card's layout and are placed by hand after each
 * resize or new thumbnail. The grid owns its tiles, works out columns and heights from its width,
 * and passes the height on to the layout around it as a minimum height.
 */
#include "features/image_tools/ui/widgets/image_file_cards.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Loads a picture in the background for a card that may be gone by the time it arrives. Both
// parameters are taken by value because the coroutine outlives the call that starts it, and the
// QPointer turns null when the card is deleted. Without a result the placeholder icon stays.
QCoro::Task<> loadThumbnailInto(QPointer<ImageGridPreview> card, QString path)
{
    auto load = ImageThumbnailCache::load(path);
    const std::optional<QImage> image = co_await load;
    if (card && image)
        card->setThumbnail(*image);
}

// The small rounded mark shared by the format badge and by the reduction badges of the preview and
// result cards.
QLabel *badgeLabel(const QString &text, const QColor &foreground, const QColor &background, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; "
                                        "font-weight: bold; font-size: 11px; }")
                             .arg(cssColor(foreground), cssColor(background)));
    return label;
}

} // namespace

// Puts the thumbnail and the info in the layout, then adds the overlays as free children on top.
// The data decides which overlays exist: the status badge is missing while pending, the progress
// line is there only during processing, and the remove button needs a removable card that is not
// being processed.
ImageGridPreview::ImageGridPreview(const ThemeData &theme, ImageGridPreviewData data, bool removable, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
    , m_data(std::move(data))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageGridPreview());
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    // A theme may leave the card fill unset, which shows as an invalid colour; the surface colour
    // is used then.
    const QColor card = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    // An error replaces both the border and the fill. The selector must match the object name set
    // above.
    setStyleSheet(QStringLiteral("#image_grid_preview { border-radius: 12px; border: 1px solid %1; background: %2; }")
                      .arg(cssColor(m_data.hasError ? status.errorBorder : theme.divider.color),
                           cssColor(m_data.hasError ? status.errorContainer : card)));

    auto *column = new QVBoxLayout(this);
    // The margin keeps the children inside the 1 pixel border. For the same reason the thumbnail's
    // upper corners have a radius of 11: the card's 12 less the border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(MCPDebugKeys::imageGridThumbnail());
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setMinimumSize(1, 1);
    // A pixmap normally sets the size hint of its label, so every rescaled thumbnail could resize
    // the card and ask for another one. Ignoring the hint leaves the size to the layout alone.
    m_thumbnail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_thumbnail->setStyleSheet(QStringLiteral("QLabel { background: %1; border-top-left-radius: 11px; "
                                              "border-top-right-radius: 11px; }")
                                   .arg(cssColor(semantic.surfaceSubtle)));
    m_thumbnail->setPixmap(AppIcons::pixmap(QStringLiteral("image"), withOpacity(semantic.textSecondary, 0.5), 32));
    // Thumbnail and info share the height 3 to 2: of 200 pixels they get 120 and 80, unless the
    // info needs more.
    column->addWidget(m_thumbnail, 3);

    column->addWidget(buildInfo(), 2);

    // White on a half-transparent black stays readable over light and dark pictures.
    m_formatBadge = badgeLabel(m_data.format.toUpper(), Qt::white, QColor::fromRgbF(0, 0, 0, 0.54), this);
    m_formatBadge->setObjectName(MCPDebugKeys::imageGridFormat());

    m_statusBadge = buildStatusBadge();
    if (removable && !m_data.isProcessing) {
        m_remove = new QToolButton(this);
        m_remove->setObjectName(MCPDebugKeys::imageGridRemove());
        m_remove->setIcon(AppIcons::icon(QStringLiteral("close"), Qt::white, 14));
        m_remove->setFixedSize(24, 24);
        // A radius of 12, half of the 24 pixel button, makes it round.
        m_remove->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,115); border-radius: 12px; }"));
        connect(m_remove, &QToolButton::clicked, this, &ImageGridPreview::removeRequested);
    }
    if (m_data.isProcessing) {
        m_progressLine = new QProgressBar(this);
        m_progressLine->setObjectName(MCPDebugKeys::imageGridProgress());
        // The progress in the data is a percentage, rounded to whole steps here: 42.6 shows as 43.
        m_progressLine->setRange(0, 100);
        m_progressLine->setValue(int(std::lround(m_data.progress)));
        m_progressLine->setTextVisible(false);
        m_progressLine->setFixedHeight(3);
        m_progressLine->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                                     "QProgressBar::chunk { background: %1; }")
                                          .arg(cssColor(theme.colorScheme.primary)));
    }

    // An empty path or a missing file keeps the placeholder icon. A cached picture is set at once,
    // so a rebuilt card does not flash the placeholder first; otherwise the load runs on after the
    // constructor has returned.
    if (!m_data.path.isEmpty() && QFileInfo(m_data.path).isFile()) {
        if (const std::optional<QImage> cached = ImageThumbnailCache::cached(m_data.path))
            setThumbnail(*cached);
        else
            fireAndForget(loadThumbnailInto(QPointer<ImageGridPreview>(this), m_data.path));
    }
    // Comes last because it places the overlays made above.
    layoutOverlays();
}

// The name and the size line (with the result size and reduction when done).
QWidget *ImageGridPreview::buildInfo()
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    m_info = new QWidget(this);
    auto *info = new QVBoxLayout(m_info);
    info->setContentsMargins(10, 6, 10, 8);
    info->setSpacing(2);
    auto *name = makeTextLabel(m_data.name, m_theme.textTheme.bodySmall, m_theme.colorScheme.onSurface, m_info);
    name->setObjectName(MCPDebugKeys::imageGridName());
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    // The name is cut to 200 pixels, measured in the semi-bold font, which therefore has to be set
    // first. The tooltip keeps the full name.
    name->setText(name->fontMetrics().elidedText(m_data.name, Qt::ElideRight, 200));
    name->setToolTip(m_data.name);
    info->addWidget(name);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(4);
    auto *size = makeTextLabel(formattedSize(), m_theme.textTheme.bodySmall, semantic.textSecondary, m_info);
    size->setObjectName(MCPDebugKeys::imageGridSize());
    sizes->addWidget(size);
    // Both conditions are needed: a size without the completed flag is not shown, and the test of
    // resultSize covers the dereference below.
    if (m_data.isCompleted && m_data.resultSize) {
        sizes->addWidget(makeTextLabel(QStringLiteral("→"), m_theme.textTheme.bodySmall, status.neutral, m_info));
        auto *result = makeTextLabel(formattedResultSize(), m_theme.textTheme.bodySmall, status.success, m_info);
        result->setObjectName(MCPDebugKeys::imageGridResultSize());
        sizes->addWidget(result);
        QLabel *badge = badgeLabel(reductionBadgeText(m_data.size, *m_data.resultSize), status.success,
                                   status.successContainer, m_info);
        badge->setObjectName(MCPDebugKeys::imageGridReduction());
        sizes->addWidget(badge);
    }
    // The stretch takes up the spare width and keeps the sizes together on the left.
    sizes->addStretch();
    info->addLayout(sizes);
    return m_info;
}

// The round mark over the corner: progress ring, done tick or error cross;
// none while pending.
QLabel *ImageGridPreview::buildStatusBadge()
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    // Callers must expect null for a pending picture; layoutOverlays and statusBadge check for it.
    if (!m_data.isProcessing && !m_data.isCompleted && !m_data.hasError)
        return nullptr;
    auto *badge = new QLabel(this);
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    // If several flags are set, processing wins over completed, and completed over error.
    if (m_data.isProcessing) {
        badge->setObjectName(MCPDebugKeys::processing());
        // The pixmap has 44 pixels at a ratio of 2, so it is drawn in a 22 by 22 space, the size
        // of the badge, and stays sharp on dense screens. The ratio has to be set before the
        // painter is opened.
        QPixmap ring(44, 44);
        ring.setDevicePixelRatio(2);
        ring.fill(Qt::transparent);
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_theme.colorScheme.surface);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, 22, 22));
        painter.setPen(QPen(m_theme.colorScheme.primary, 2));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 90 * 16 puts the beginning at the top, and the negative span runs clockwise: at 25
        // percent it is -1440, a quarter of the ring.
        painter.drawArc(QRectF(4, 4, 14, 14), 90 * 16, -int(360 * 16 * m_data.progress / 100));
        badge->setPixmap(ring);
    } else if (m_data.isCompleted) {
        badge->setObjectName(MCPDebugKeys::completed());
        // Half of the badge's 22 pixels as radius gives a full circle.
        badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(cssColor(status.success)));
        // White on the solid success fill, as the other pages' done marks.
        badge->setPixmap(AppIcons::pixmap(QStringLiteral("check"), Qt::white, 12));
    } else {
        badge->setObjectName(MCPDebugKeys::error());
        badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(cssColor(status.error)));
        badge->setPixmap(AppIcons::pixmap(QStringLiteral("close"), m_theme.colorScheme.onError, 12));
    }
    return badge;
}

ImageGridPreview::~ImageGridPreview() = default;

QString ImageGridPreview::formattedSize() const
{
    return formatBytes(m_data.size, byte_sizes::tenthsToMega);
}

// A missing result size is formatted as 0 bytes; buildInfo calls this only when there is one.
QString ImageGridPreview::formattedResultSize() const
{
    return formatBytes(m_data.resultSize.value_or(0), byte_sizes::tenthsToMega);
}

// Reports the state as the object name of the badge, and as an empty string while the picture is
// pending.
QString ImageGridPreview::statusBadge() const
{
    return m_statusBadge ? m_statusBadge->objectName() : QString();
}

bool ImageGridPreview::hasRemoveButton() const
{
    return m_remove != nullptr;
}

// Does nothing on a card built without a remove button.
void ImageGridPreview::setRemoveText(const QString &text)
{
    if (m_remove)
        m_remove->setToolTip(text);
}

bool ImageGridPreview::hasProgressLine() const
{
    return m_progressLine != nullptr;
}

// Keeps the picture at the size it came in, because layoutOverlays scales it afresh for every new
// card size; scaling an already scaled copy would lose detail. A null image just switches the
// scaling off.
void ImageGridPreview::setThumbnail(const QImage &image)
{
    m_image = image;
    m_hasThumbnail = !image.isNull();
    layoutOverlays();
}

void ImageGridPreview::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutOverlays();
}

// Fits the thumbnail to its label and puts the overlays in place. They belong to no layout, so
// this must run whenever the card's size changes.
void ImageGridPreview::layoutOverlays()
{
    if (m_hasThumbnail && m_thumbnail->width() > 1 && m_thumbnail->height() > 1) {
        // Cover the area: scale to fill, then cut the middle.
        const QSize area = m_thumbnail->size();
        // A 400 by 200 picture in a 100 by 100 area is scaled to 200 by 100; the cut then starts
        // at x = 50 and drops 50 pixels on each side.
        const QImage scaled = m_image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect middle((scaled.width() - area.width()) / 2, (scaled.height() - area.height()) / 2, area.width(),
                           area.height());
        m_thumbnail->setPixmap(QPixmap::fromImage(scaled.copy(middle)));
    }
    const QRect thumb = m_thumbnail->geometry();
    // The badge needs its final size before the move, since it is placed from the lower right
    // corner. Raising it, like the others below, keeps it above the thumbnail.
    m_formatBadge->adjustSize();
    m_formatBadge->move(thumb.right() - m_formatBadge->width() - 4, thumb.bottom() - m_formatBadge->height() - 4);
    m_formatBadge->raise();
    if (m_statusBadge) {
        m_statusBadge->move(width() - m_statusBadge->width() - 6, 6);
        m_statusBadge->raise();
    }
    if (m_remove) {
        m_remove->move(4, 4);
        m_remove->raise();
    }
    if (m_progressLine) {
        // The line stays 11 pixels clear of both sides, away from the rounded corners, and just
        // above the bottom border. A card of 200 by 150 gets x 11, y 146 and width 178; the lower
        // limit of 0 covers cards narrower than 22.
        m_progressLine->setGeometry(11, height() - 4, std::max(0, width() - 22), 3);
        m_progressLine->raise();
    }
}

ImagePreviewGrid::ImagePreviewGrid(double maxTileWidth, double aspectRatio, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_maxTileWidth(maxTileWidth)
    , m_aspectRatio(aspectRatio)
    , m_spacing(spacing)
{
    // This policy does not announce height for width, so a surrounding layout does not ask
    // heightForWidth by itself. The height reaches it through the size hints and the minimum
    // height set in arrange.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

ImagePreviewGrid::~ImagePreviewGrid() = default;

// Replaces the whole set and takes ownership of the new tiles. Tiles found in both lists are kept,
// so a caller may pass old ones again in a new order.
void ImagePreviewGrid::setTiles(const QList<QWidget *> &tiles)
{
    // A tile's own click may have asked for this rebuild.
    for (QWidget *old : std::as_const(m_tiles)) {
        if (!tiles.contains(old))
            deleteWidgetLater(old);
    }
    m_tiles = tiles;
    for (QWidget *tile : m_tiles) {
        tile->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        tile->show();
    }
    updateGeometry();
    arrange();
}

void ImagePreviewGrid::replaceTile(int index, QWidget *tile)
{
    if (index < 0 || index >= m_tiles.size()) {
        // The grid owns the tile as soon as it is passed in, even for an index outside the list,
        // so the caller must not use it after this call.
        delete tile;
        return;
    }
    // Putting the same tile back must not delete it. A replaced one is deleted later, since its
    // own signal may have led here.
    if (m_tiles[index] != tile)
        deleteWidgetLater(m_tiles[index]);
    m_tiles[index] = tile;
    tile->setParent(this);
    tile->show();
    arrange();
}

void ImagePreviewGrid::setMaxTileWidth(double width)
{
    m_maxTileWidth = width;
    updateGeometry();
    arrange();
}

// Finds the smallest number of columns that keeps a tile within the maximum width. With a maximum
// of 200, spacing 10 and width 640, 650 / 210 is 3.1, so 4 columns of 152.5 each; 3 columns would
// be 206.7 wide. A very narrow grid still has one column.
int ImagePreviewGrid::columnsFor(int width) const
{
    return std::max(1, int(std::ceil((width + m_spacing) / (m_maxTileWidth + m_spacing))));
}

// Uses the same column and tile formulas as arrange; the two must be changed together, or the last
// row is cut off or followed by a gap.
int ImagePreviewGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    const double tileWidth = double(width - m_spacing * (columns - 1)) / columns;
    // Rounds up to whole rows: 5 tiles in 4 columns give (5 + 3) / 4 = 2. With tiles 152.5 high
    // and spacing 10 the result is 315.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return int(std::ceil(rows * tileHeightFor(tileWidth) + (rows - 1) * m_spacing));
}

double ImagePreviewGrid::tileHeightFor(double tileWidth) const
{
    // The aspect ratio, but never less than a tile's own layout needs, so
    // its texts are not drawn over its icon.
    int needed = 0;
    for (const QWidget *tile : m_tiles)
        needed = std::max(needed, tile->minimumSizeHint().height());
    // The neediest tile sets the height for all, so rows stay even. At width 150 and ratio 0.75
    // the height is 200, but 220 if one tile asks for that.
    return std::max(tileWidth / m_aspectRatio, double(needed));
}

QSize ImagePreviewGrid::sizeHint() const
{
    // Before the first layout the width may say little, so the hint assumes room for at least one
    // tile of full width.
    const int w = std::max(width(), int(m_maxTileWidth));
    return {w, heightForWidth(w)};
}

QSize ImagePreviewGrid::minimumSizeHint() const
{
    // Half a tile's maximum width lets the grid shrink well below its hint. The height is that for
    // the present width, taken as at least 1.
    return {int(m_maxTileWidth / 2), heightForWidth(std::max(width(), 1))};
}

void ImagePreviewGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ImagePreviewGrid::arrange()
{
    if (m_tiles.isEmpty()) {
        // An emptied grid must give back the height its last tiles asked for.
        setMinimumHeight(0);
        return;
    }
    const int columns = columnsFor(width());
    const double tileWidth = double(width() - m_spacing * (columns - 1)) / columns;
    const double tileHeight = tileHeightFor(tileWidth);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i / columns);
        const int col = int(i % columns);
        // Positions are rounded from the exact tile width, so errors do not add up along a row:
        // with 152.5 and spacing 10 the columns start at 0, 163, 325 and 488.
        m_tiles[i]->setGeometry(int(std::lround(col * (tileWidth + m_spacing))),
                                int(std::lround(row * (tileHeight + m_spacing))), int(tileWidth), int(tileHeight));
    }
    const int needed = heightForWidth(width());
    // Changing the minimum height can make the parent resize the grid, which runs arrange again.
    // Acting only on a real change ends that loop.
    if (minimumHeight() != needed) {
        setMinimumHeight(needed);
        updateGeometry();
    }
}

FileListHeader::FileListHeader(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::fileListHeader());
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    setStyleSheet(QStringLiteral("#file_list_header { background: %1; border-bottom: 1px solid %2; }")
                      .arg(cssColor(semantic.surfaceSubtle), cssColor(theme.divider.color)));
    m_pill = new QWidget(this);
    m_pill->setObjectName(MCPDebugKeys::fileListCountPill());
    m_pill->setAttribute(Qt::WA_StyledBackground);
    m_pill->setStyleSheet(QStringLiteral("#file_list_count_pill { background: %1; border-radius: 14px; }")
                              .arg(cssColor(theme.colorScheme.primaryContainer)));
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(10, 4, 12, 4);
    pillRow->addWidget(makeIconLabel(QStringLiteral("image"), theme.colorScheme.onPrimaryContainer, 16, m_pill));
    m_count = makeTextLabel({}, theme.textTheme.labelLarge, theme.colorScheme.onPrimaryContainer, m_pill);
    m_count->setObjectName(MCPDebugKeys::fileListCount());
    QFont font = m_count->font();
    font.setWeight(QFont::DemiBold);
    m_count->setFont(font);
    pillRow->addWidget(m_count);
    m_add = makeTextButton(i18n::tr(&m_container, QStringLiteral("image_tools.common.add"), QStringLiteral("Add")),
                           QStringLiteral("add"), theme.colorScheme.primary, this);
    m_add->setObjectName(MCPDebugKeys::fileListAdd());
    connect(m_add, &QPushButton::clicked, this, &FileListHeader::addRequested);
    m_clear =
        makeTextButton(i18n::tr(&m_container, QStringLiteral("image_tools.common.clear"), QStringLiteral("Clear")),
                       QStringLiteral("clear_all"), status.error, this);
    m_clear->setObjectName(MCPDebugKeys::fileListClear());
    connect(m_clear, &QPushButton::clicked, this, &FileListHeader::clearRequested);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // These two calls come last: setCount uses the count label and the clear button, and arrange
    // needs the grid to be set as the layout.
    setCount(0);
    arrange();
}

FileListHeader::~FileListHeader() = default;

// Updates the text and hides the clear button when the list is empty. Whether the button can be
// pressed is set apart from this, in setClearEnabled.
void FileListHeader::setCount(int count)
{
    m_countValue = count;
    m_count->setText(i18n::tr(&m_container, QStringLiteral("image_tools.common.file_count"),
                              QStringLiteral("{count} files"), {{QStringLiteral("count"), count}}));
    m_clear->setVisible(count > 0);
}

void FileListHeader::setClearEnabled(bool enabled)
{
    m_clear->setEnabled(enabled);
}

void FileListHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange();
}

void FileListHeader::arrange()
{
    // The cast relies on the constructor having installed a grid layout; another layout type there
    // would break it.
    auto *grid = static_cast<QGridLayout *>(layout());
    const bool compact = AppLayoutConstraints::isCompact(width());
    // The pieces are taken out and added again because they change cells with the width.
    grid->removeWidget(m_pill);
    grid->removeWidget(m_add);
    grid->removeWidget(m_clear);
    // The first call makes a holder for the two buttons, and later calls find it by its name. From
    // then on the buttons sit in the holder's row and move with it as one.
    auto *buttons = findChild<QWidget *>(MCPDebugKeys::fileListButtons(), Qt::FindDirectChildrenOnly);
    if (!buttons) {
        buttons = new QWidget(this);
        buttons->setObjectName(MCPDebugKeys::fileListButtons());
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(m_add);
        row->addWidget(m_clear);
    }
    grid->removeWidget(buttons);
    grid->addWidget(m_pill, 0, 0, Qt::AlignLeft);
    // A narrow header puts the buttons in a second row under the count; a wide one keeps them
    // beside it.
    if (compact)
        grid->addWidget(buttons, 1, 0, Qt::AlignRight);
    else
        grid->addWidget(buttons, 0, 1, Qt::AlignRight);
}

// Sorts the run into one of three outcomes and takes the tone, icon, heading and count text from
// that. The summary is also kept, because buildStats and reductionText read the sizes from it.
ProcessResultCard::ProcessResultCard(ProviderContainer &container, const ThemeData &theme, ProcessResultSummary summary,
                                     bool openFolderButton, QWidget *parent)
    : QFrame(parent)
    , m_summary(summary)
{
    setObjectName(MCPDebugKeys::processResultCard());
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    const QColor card = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    setStyleSheet(QStringLiteral("#process_result_card { background: %1; border-radius: 16px; border: 1px solid %2; }")
                      .arg(cssColor(card), cssColor(theme.divider.color)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignHCenter);
    auto *badge = new QLabel(this);
    badge->setObjectName(MCPDebugKeys::processResultBadge());
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    // A run with failures says so: no tick, no "complete", and its own counts.
    const int failed = summary.failedCount;
    // 5 of 5 is whole; 0 of 5 with 5 failed is nothing; 3 of 5 with 2 failed is neither and shows
    // as a warning. So does 0 of 5 without failures. A total of 0 counts as whole.
    const bool whole = summary.successCount >= summary.total;
    const bool nothing = summary.successCount == 0 && failed > 0;
    const QColor tone = whole ? status.success : nothing ? status.error : status.warning;
    const QColor toneContainer = whole     ? status.successContainer
                                 : nothing ? status.errorContainer
                                           : status.warningContainer;
    badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 40px; background: qlineargradient(x1:0, y1:0, x2:1, "
                                        "y2:1, stop:0 %1, stop:1 %2); }")
                             .arg(cssColor(toneContainer), cssColor(withOpacity(toneContainer, 0.5))));
    badge->setPixmap(AppIcons::pixmap(whole     ? QStringLiteral("check_circle")
                                      : nothing ? QStringLiteral("error")
                                                : QStringLiteral("warning"),
                                      tone, 48));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    const QString heading =
        whole ? i18n::tr(&container, QStringLiteral("image_tools.layout.process_complete"),
                         QStringLiteral("Processing complete"))
        : nothing
            ? i18n::tr(&container, QStringLiteral("image_tools.layout.process_failed"), QStringLiteral("处理失败"))
            : i18n::tr(&container, QStringLiteral("image_tools.layout.process_partial"), QStringLiteral("部分完成"));
    auto *title = makeTextLabel(heading, theme.textTheme.titleLarge, theme.colorScheme.onSurface, this);
    title->setObjectName(MCPDebugKeys::processResultTitle());
    QFont font = title->font();
    font.setBold(true);
    // Needs a font sized in pixels: pixelSize() gives -1 for one sized in points.
    font.setPixelSize(font.pixelSize() + 4);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    const TrArgs countArgs{{QStringLiteral("success"), summary.successCount},
                           {QStringLiteral("total"), summary.total},
                           {QStringLiteral("failed"), failed}};
    // Failures are mentioned only if there are some: 3 of 5 with 2 failed names all three numbers,
    // while 3 of 5 with none failed leaves the failed count out.
    const QString countText =
        whole        ? i18n::tr(&container, QStringLiteral("image_tools.layout.success_count"),
                                QStringLiteral("{success}/{total} files succeeded"), countArgs)
        : failed > 0 ? i18n::tr(&container, QStringLiteral("image_tools.layout.partial_count"),
                                QStringLiteral("{total} 个文件中 {success} 个已完成，{failed} 个失败"), countArgs)
                     : i18n::tr(&container, QStringLiteral("image_tools.layout.partial_done_count"),
                                QStringLiteral("{total} 个文件中 {success} 个已完成"), countArgs);
    auto *counts = makeTextLabel(countText, theme.textTheme.bodyMedium, whole ? semantic.textSecondary : tone, this);
    counts->setObjectName(MCPDebugKeys::processResultCounts());
    column->addWidget(counts, 0, Qt::AlignHCenter);

    // The sizes are built whatever the outcome and hidden below if nothing succeeded. An empty run
    // counts as whole, so it keeps them.
    QWidget *stats = buildStats(container, theme);
    column->addWidget(stats, 0, Qt::AlignHCenter);
    // Nothing was written: there are no sizes to compare.
    stats->setVisible(summary.successCount > 0 || whole);

    if (openFolderButton) {
        m_openFolder = makeOutlinedButton(
            i18n::tr(&container, QStringLiteral("image_tools.common.open_folder"), QStringLiteral("Open folder")),
            QStringLiteral("folder_open"), theme, this);
        m_openFolder->setObjectName(MCPDebugKeys::processResultOpenFolder());
        connect(m_openFolder, &QPushButton::clicked, this, &ProcessResultCard::openFolderRequested);
        column->addWidget(m_openFolder, 0, Qt::AlignHCenter);
    }
}

// The original and processed sizes with the reduction between them.
QWidget *ProcessResultCard::buildStats(ProviderContainer &container, const ThemeData &theme)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *stats = new QWidget(this);
    stats->setObjectName(MCPDebugKeys::processResultStats());
    stats->setAttribute(Qt::WA_StyledBackground);
    stats->setStyleSheet(QStringLiteral("#process_result_stats { background: %1; border-radius: 12px; }")
                             .arg(cssColor(status.neutralContainer)));
    auto *row = new QHBoxLayout(stats);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    // Adds a caption with a bold value under it to the end of the row. It holds references to
    // locals, so it must not be kept beyond this method.
    auto statItem = [&](const QString &caption, const QString &value, const QColor &colour, const QString &name) {
        auto *item = new QVBoxLayout;
        item->setSpacing(2);
        item->addWidget(makeTextLabel(caption, theme.textTheme.bodySmall, semantic.textSecondary, stats));
        auto *valueLabel = makeTextLabel(value, theme.textTheme.titleMedium, colour, stats);
        valueLabel->setObjectName(name);
        QFont valueFont = valueLabel->font();
        valueFont.setBold(true);
        valueLabel->setFont(valueFont);
        item->addWidget(valueLabel);
        row->addLayout(item);
    };
    statItem(i18n::tr(&container, QStringLiteral("image_tools.common.original_size"), QStringLiteral("Original size")),
             formatBytes(m_summary.originalSize, byte_sizes::resultSizes), theme.colorScheme.onSurface,
             MCPDebugKeys::processResultOriginal());
    // The row fills in the order of the calls, so the arrow has to be added between the two sizes.
    row->addWidget(makeIconLabel(QStringLiteral("arrow_forward"), status.neutral, 20, stats));
    statItem(i18n::tr(&container, QStringLiteral("image_tools.common.processed_size"), QStringLiteral("Processed")),
             formatBytes(m_summary.processedSize, byte_sizes::resultSizes), status.success,
             MCPDebugKeys::processResultProcessed());
    QLabel *reduction = badgeLabel(reductionText(), status.success, status.successContainer, stats);
    reduction->setObjectName(MCPDebugKeys::processResultReduction());
    row->addWidget(reduction);
    return stats;
}

ProcessResultCard::~ProcessResultCard() = default;

// Goes through the same helper as the preview cards, so a reduction is worded alike in both
// places.
QString ProcessResultCard::reductionText() const
{
    return reductionBadgeText(m_summary.originalSize, m_summary.processedSize);
}
