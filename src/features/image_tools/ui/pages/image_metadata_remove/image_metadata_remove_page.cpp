/*
 * Shows the queued pictures as a grid of selectable tiles beside the output settings, and turns
 * drops, clicks and control changes into calls on the page. The page's members (the file list, the
 * selected paths, the run counters, the option values) hold the state; refresh() copies them into
 * the widgets and builds a new set of tiles. A tile keeps no link to the list: it shows a snapshot
 * of one item and reports back through two callbacks that carry the path. Thumbnails missing from
 * the cache come from a coroutine that may finish after its tile is gone. The constructor makes
 * the drop area, then the two views inside it, then the layers over it, and calls refresh() last
 * because that touches widgets from those steps.
 */
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/format_utils.h"
#include "core/widgets/focus/tab_reading_order.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_metadata_remove/metadata_remove_parts.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

// The screen: the drop area and tile grid, the settings panel and what a
// refresh shows; the files and the run are in image_metadata_remove_batch.cpp.
namespace {

// One picture's tile: thumbnail, name, size, EXIF badge, selection, status.
class MetadataTile final : public QFrame
{
public:
    // Draws one item as it is at this moment. Selection, status and size have no setters, so a
    // change in them needs a new tile; the thumbnail is the one part that can arrive later,
    // through setThumbnail().
    MetadataTile(const ThemeData &theme, const MetadataFileItem &item, bool selected, bool processing,
                 std::function<void()> onToggle, std::function<void()> onRemove, const QString &removeText)
        : m_onToggle(std::move(onToggle))
    {
        setObjectName(MCPDebugKeys::metadataTile());
        // Path and selection are also set as dynamic properties, so code that holds just a QWidget
        // pointer can read them with property(); the class itself is local to this source file.
        setProperty("path", item.path);
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
        const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
        // A theme may leave the card fill unset, which shows up as an invalid QColor; the surface
        // colour stands in for it.
        const QColor card = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
        // Selection wins over failure: a selected picture that failed gets the primary 2px border,
        // and the error border appears once it is deselected. The failed mark from buildMarks()
        // shows in both cases.
        const QString border = selected ? QStringLiteral("2px solid %1").arg(cssColor(theme.colorScheme.primary))
                               : item.status == MetadataProcessStatus::failed
                                   ? QStringLiteral("1px solid %1").arg(cssColor(status.errorBorder))
                                   : QStringLiteral("1px solid %1").arg(cssColor(theme.divider.color));
        // The selector is the object name written out, so this style applies as long as
        // MCPDebugKeys::metadataTile() yields the same text. Naming the tile in the selector also
        // keeps the border off the child labels.
        setStyleSheet(QStringLiteral("#metadata_tile { border-radius: 12px; border: %1; background: %2; }")
                          .arg(border, cssColor(selected ? theme.colorScheme.primaryContainer : card)));
        auto *column = new QVBoxLayout(this);
        // A margin of 2 leaves room for the thickest border, the 2px one of a selected tile, so
        // the thumbnail does not cover it. The thumbnail's corner radius follows from this: 12
        // outside less 2 gives 10.
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(0);
        m_thumbnail = new QLabel(this);
        m_thumbnail->setAlignment(Qt::AlignCenter);
        // With an ignored size policy the label takes its size from the layout and not from its
        // pixmap. Otherwise each scaled picture would change the size hint and push the tile's
        // layout around.
        m_thumbnail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_thumbnail->setStyleSheet(QStringLiteral("QLabel { background: %1; border-top-left-radius: 10px; "
                                                  "border-top-right-radius: 10px; }")
                                       .arg(cssColor(semantic.surfaceSubtle)));
        // The generic icon stays if the picture cannot be loaded, because loadTileThumbnail() then
        // leaves the tile as it is.
        m_thumbnail->setPixmap(AppIcons::pixmap(QStringLiteral("image"), status.neutral, 32));
        column->addWidget(m_thumbnail, 3);
        column->addLayout(buildInfo(theme, item), 2);

        // Must run before setThumbnail() below, since placeOverlays() uses m_check and m_status
        // without a null check.
        buildMarks(theme, item, selected);
        // No remove button exists during a run, so a file cannot be taken off the list from its
        // tile while the batch is working. m_remove then stays null.
        if (!processing && onRemove) {
            m_remove = new QToolButton(this);
            m_remove->setObjectName(MCPDebugKeys::metadataTileRemove());
            m_remove->setToolTip(removeText);
            m_remove->setIcon(AppIcons::icon(QStringLiteral("close"), Qt::white, 12));
            m_remove->setFixedSize(22, 22);
            // The backing is black with alpha 115 of 255, about 45 percent, so the white cross
            // stays readable on bright pictures.
            m_remove->setStyleSheet(
                QStringLiteral("QToolButton { background: rgba(0,0,0,115); border-radius: 11px; }"));
            // The lambda holds its own copy of onRemove, because the constructor's parameter is
            // gone by the time of a click.
            QObject::connect(m_remove, &QToolButton::clicked, this, [onRemove] { onRemove(); });
        }
        const QString path = item.path;
        // A cached picture is drawn at once, so rebuilding the grid does not flash the
        // placeholder. The layout has not sized the label yet; the resize that follows crops the
        // picture again to the real area.
        if (const std::optional<QImage> cached = ImageThumbnailCache::cached(path))
            setThumbnail(*cached);
    }

    // Keeps the picture at the size it came in and lets placeOverlays() derive the visible crop.
    // It may be called before or after the tile is laid out.
    void setThumbnail(const QImage &image)
    {
        m_image = image;
        placeOverlays();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Qt lets the layout handle a resize before this handler runs, so m_thumbnail already has
        // its new size when placeOverlays() reads it.
        QFrame::resizeEvent(event);
        placeOverlays();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The release has to be inside the tile, so pressing and then dragging off cancels the
        // click. The callback is the last step on purpose of lifetime: it enters the page, where a
        // refresh replaces the tiles, so read no member after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onToggle)
            m_onToggle();
    }

private:
    // The name under the thumbnail, over the size and the EXIF badge.
    QVBoxLayout *buildInfo(const ThemeData &theme, const MetadataFileItem &item)
    {
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
        const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
        auto *info = new QVBoxLayout;
        info->setContentsMargins(8, 4, 8, 6);
        auto *name = new QLabel(item.name, this);
        name->setStyleSheet(
            QStringLiteral("QLabel { font-size: 11px; color: %1; }").arg(cssColor(theme.colorScheme.onSurface)));
        // The limit of 160 matches the 180 tile width used on wide pages: 180 less two margins of
        // 8 and two of 2. Eliding also bounds the label's minimum width, so a long file name
        // cannot force the tile wider.
        name->setText(name->fontMetrics().elidedText(item.name, Qt::ElideRight, 160));
        info->addWidget(name);
        auto *sizeRow = new QHBoxLayout;
        auto *size = new QLabel(formatBytes(item.size, byte_sizes::tenthsToMega), this);
        size->setStyleSheet(
            QStringLiteral("QLabel { font-size: 10px; color: %1; }").arg(cssColor(semantic.textSecondary)));
        sizeRow->addWidget(size);
        if (item.hasMetadata) {
            auto *exif = new QLabel(QStringLiteral("EXIF"), this);
            exif->setObjectName(MCPDebugKeys::metadataExifBadge());
            exif->setStyleSheet(
                QStringLiteral("QLabel { font-size: 9px; color: %1; background: %2; border-radius: 4px; "
                               "padding: 0 4px; }")
                    .arg(cssColor(status.onWarningContainer), cssColor(status.warningContainerStrong)));
            sizeRow->addWidget(exif);
        }
        sizeRow->addStretch();
        info->addLayout(sizeRow);
        // The labels already have the tile as their parent; the layout has none until the
        // constructor adds it to the column, which then owns it.
        return info;
    }

    // The selection check and the processing status laid over the thumbnail.
    void buildMarks(const ThemeData &theme, const MetadataFileItem &item, bool selected)
    {
        const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
        const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
        // The check is present in both states: a filled disc with a tick when selected, an empty
        // ring when not, which shows that the tile can be selected.
        m_check = new QLabel(this);
        m_check->setFixedSize(22, 22);
        m_check->setAlignment(Qt::AlignCenter);
        m_check->setStyleSheet(selected ? QStringLiteral("QLabel { background: %1; border-radius: 11px; }")
                                              .arg(cssColor(theme.colorScheme.primary))
                                        : QStringLiteral("QLabel { border: 2px solid %1; border-radius: 11px; }")
                                              .arg(cssColor(semantic.textSecondary)));
        if (selected)
            m_check->setPixmap(AppIcons::pixmap(QStringLiteral("check"), theme.colorScheme.onPrimary, 14));
        // Made for every status, even pending, where it is just hidden. That lets placeOverlays()
        // move it without asking which status the item has.
        m_status = new QLabel(this);
        m_status->setFixedSize(22, 22);
        m_status->setAlignment(Qt::AlignCenter);
        switch (item.status) {
        case MetadataProcessStatus::processing:
            m_status->setObjectName(MCPDebugKeys::processing());
            m_status->setPixmap(AppIcons::pixmap(QStringLiteral("autorenew"), theme.colorScheme.primary, 16));
            break;
        case MetadataProcessStatus::success:
            m_status->setObjectName(MCPDebugKeys::success());
            m_status->setStyleSheet(
                QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(cssColor(status.success)));
            m_status->setPixmap(AppIcons::pixmap(QStringLiteral("check"), Qt::white, 14));
            break;
        case MetadataProcessStatus::failed:
            m_status->setObjectName(MCPDebugKeys::failed());
            // The error text goes on the whole tile and not on the small mark, so hovering over
            // the picture or the name shows why the file failed.
            setToolTip(item.error);
            m_status->setStyleSheet(
                QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(cssColor(status.error)));
            m_status->setPixmap(AppIcons::pixmap(QStringLiteral("close"), Qt::white, 14));
            break;
        case MetadataProcessStatus::pending:
            m_status->hide();
            break;
        }
    }

    // Fits the picture to the thumbnail area and puts the marks in the corners. They are in no
    // layout, so this has to run after each change of size or picture.
    void placeOverlays()
    {
        // Without a picture, or with an area too small to show one, the current pixmap stays,
        // which at first is the placeholder icon.
        if (!m_image.isNull() && m_thumbnail->width() > 1 && m_thumbnail->height() > 1) {
            const QSize area = m_thumbnail->size();
            // Scales until the area is covered, then cuts the overhang evenly from both sides. A
            // 400x300 picture in a 176x120 area scales by 0.44 to 176x132, and the copy starts at
            // y = (132 - 120) / 2 = 6. Starting from m_image and not from the label's pixmap keeps
            // repeated resizes from losing quality.
            const QImage scaled = m_image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            m_thumbnail->setPixmap(
                QPixmap::fromImage(scaled.copy((scaled.width() - area.width()) / 2,
                                               (scaled.height() - area.height()) / 2, area.width(), area.height())));
        }
        m_check->move(6, 6);
        m_check->raise();
        // 28 is the mark's width of 22 plus a gap of 6, the same gap the check has on the left: on
        // a tile 180 wide the mark starts at 152 and ends at 174.
        m_status->move(width() - 28, 6);
        m_status->raise();
        if (m_remove) {
            m_remove->move(width() - 28, height() - 28);
            m_remove->raise();
        }
    }

    std::function<void()> m_onToggle;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_check = nullptr;
    QLabel *m_status = nullptr;
    // Null while a run is in progress; see the constructor.
    QToolButton *m_remove = nullptr;
    // The unscaled picture, or a null image until one has arrived.
    QImage m_image;
};

// Both parameters are taken by value, so the coroutine owns them while it is suspended. The caller
// must pass a MetadataTile, because the pointer is cast to that type without a check.
QCoro::Task<> loadTileThumbnail(QPointer<QWidget> tile, QString path)
{
    auto load = ImageThumbnailCache::load(path);
    const std::optional<QImage> image = co_await load;
    // The tile can be destroyed during the wait, for instance when a refresh replaces the grid;
    // QPointer is then null and the result is dropped. An empty result leaves the placeholder in
    // place.
    if (tile && image)
        static_cast<MetadataTile *>(tile.data())->setThumbnail(*image);
}

} // namespace

// Holds the container by reference, so the container must outlive the page.
ImageMetadataRemovePage::ImageMetadataRemovePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageMetadataRemovePage());
    // Tiles come with the pictures, after the run button was made.
    keepTabChainInLayoutOrder(this);
    // Qt paints a style sheet background on a QWidget subclass only when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    // Creates m_content, so it has to come before the first view is added. The order of the two
    // views matters as well: refresh() selects them by index, 0 for the empty view and 1 for the
    // files with the settings.
    buildDropArea();
    m_content->addWidget(buildEmptyView());
    // Built in this order, so the focus moves from the files to the settings.
    QWidget *files = buildFileArea();
    m_content->addWidget(new AdaptiveSidePanelLayout(files, buildSettingsPanel(),
                                                     {.primaryFlex = 2,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 380,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .gap = 0,
                                                      .stackedSidePanelMaxHeight = 380}));
    // The drop area takes the height that the app bar leaves, so the layers over it cover the
    // views but not the bar.
    column->addWidget(m_dropArea, 1);
    // The layers must exist before refresh(), which ends in layoutOverlays() and uses both without
    // a null check.
    buildOverlays();
    refresh();
}

// Back, the title, select all and clear.
QWidget *ImageMetadataRemovePage::buildAppBar()
{
    // Looks up a text by its key; the second argument is the fallback wording.
    const metadata_remove::Texts t{m_container};
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    auto *appBar = new QWidget(this);
    auto *barRow = new QHBoxLayout(appBar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto *back = makeIconButton(QStringLiteral("arrow_back"), t("image_tools.common.back", "返回"),
                                m_theme.colorScheme.onSurface, appBar);
    back->setObjectName(MCPDebugKeys::imageToolBack());
    connect(back, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at the click and not while building, when the page may not be
        // placed inside one yet. Outside a navigator the button does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    barRow->addWidget(back);
    auto *tile = new QLabel(appBar);
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                            .arg(cssColor(withOpacity(status.warning, 0.15))));
    tile->setPixmap(AppIcons::pixmap(QStringLiteral("delete_sweep"), status.warning, 20));
    barRow->addWidget(tile);
    auto *title = makeTextLabel(t("image_tools.metadata.title", "移除元数据"), m_theme.textTheme.titleLarge,
                                m_theme.colorScheme.onSurface, appBar);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    barRow->addWidget(title, 1);
    m_selectAll = makeIconButton(QStringLiteral("select_all"), t("image_tools.common.select_all", "全选"),
                                 m_theme.colorScheme.onSurface, appBar);
    m_selectAll->setObjectName(MCPDebugKeys::metadataSelectAll());
    connect(m_selectAll, &QToolButton::clicked, this, [this] {
        // Comparing sizes is enough to tell that everything is selected as long as m_selected
        // holds just listed paths and no path is listed twice. Code that drops a file must
        // therefore drop its path from the selection too. With 2 of 3 files selected the click
        // selects the third; the next click finds 3 and 3 and clears.
        if (m_selected.size() == m_files.size()) {
            m_selected.clear();
        } else {
            for (const MetadataFileItem &item : m_files)
                m_selected.insert(item.path);
        }
        refresh();
    });
    barRow->addWidget(m_selectAll);
    m_clear = makeIconButton(QStringLiteral("clear_all"), t("image_tools.common.clear", "清空"),
                             m_theme.colorScheme.onSurface, appBar);
    m_clear->setObjectName(MCPDebugKeys::metadataClear());
    connect(m_clear, &QToolButton::clicked, this, [this] { clearAll(); });
    barRow->addWidget(m_clear);
    return appBar;
}

// The drop target around the page's views (m_content).
void ImageMetadataRemovePage::buildDropArea()
{
    m_dropArea = new FileDropArea(this);
    m_dropArea->setObjectName(MCPDebugKeys::metadataDropArea());
    connect(m_dropArea, &FileDropArea::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDrop(paths)); });
    connect(m_dropArea, &FileDropArea::dragEntered, this, [this] {
        // Dragging changes nothing but the layer, so layoutOverlays() is enough here; a full
        // refresh would rebuild the tiles while the pointer moves in and out.
        m_isDragging = true;
        layoutOverlays();
    });
    connect(m_dropArea, &FileDropArea::dragLeft, this, [this] {
        m_isDragging = false;
        layoutOverlays();
    });
    auto *dropColumn = new QVBoxLayout(m_dropArea);
    dropColumn->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(m_dropArea);
    dropColumn->addWidget(m_content);
}

// What an empty list shows: the drop hint and the picker.
QWidget *ImageMetadataRemovePage::buildEmptyView()
{
    const metadata_remove::Texts t{m_container};
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // Created without a parent, because adding it to the stacked widget gives it one.
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(makeIconLabel(QStringLiteral("delete_sweep"), semantic.border, 80, empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(makeTextLabel(t("image_tools.drop_zone.drag_files_here", "拖拽图片或文件夹到此处"),
                                         m_theme.textTheme.titleMedium, m_theme.colorScheme.onSurface, empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addWidget(
        makeTextLabel(t("image_tools.metadata.supported_formats", "支持 JPG、PNG、WebP 格式，可批量处理"),
                      m_theme.textTheme.bodyMedium, semantic.textSecondary, empty),
        0, Qt::AlignHCenter);
    auto *select =
        makeFilledButton(t("image_tools.common.select_image", "选择图片"), QStringLiteral("folder"), m_theme, empty);
    select->setObjectName(MCPDebugKeys::metadataSelectImage());
    connect(select, &QPushButton::clicked, this, [this] { fireAndForget(pickFiles()); });
    emptyColumn->addWidget(select, 0, Qt::AlignHCenter);
    return empty;
}

// The listed files: counts, the grid and the run's progress.
QWidget *ImageMetadataRemovePage::buildFileArea()
{
    const metadata_remove::Texts t{m_container};
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    auto *gridArea = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridArea);
    gridColumn->setContentsMargins(16, 16, 16, 16);
    auto *headRow = new QHBoxLayout;
    auto *pending = makeTextLabel(t("image_tools.metadata.pending_files", "待处理文件"), m_theme.textTheme.titleSmall,
                                  m_theme.colorScheme.onSurface, gridArea);
    QFont pendingFont = pending->font();
    pendingFont.setBold(true);
    pending->setFont(pendingFont);
    headRow->addWidget(pending);
    m_countChip = new QLabel(gridArea);
    m_countChip->setObjectName(MCPDebugKeys::metadataFileCount());
    m_countChip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
            .arg(cssColor(m_theme.colorScheme.primary), cssColor(withOpacity(m_theme.colorScheme.primary, 0.12))));
    headRow->addWidget(m_countChip);
    m_selectedChip = new QLabel(gridArea);
    m_selectedChip->setObjectName(MCPDebugKeys::metadataSelectedCount());
    m_selectedChip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
            .arg(cssColor(status.success), cssColor(status.successContainer)));
    headRow->addWidget(m_selectedChip);
    headRow->addStretch();
    auto *more =
        makeOutlinedButton(t("image_tools.layout.add_more", "添加更多"), QStringLiteral("add"), m_theme, gridArea);
    more->setObjectName(MCPDebugKeys::metadataAddMore());
    connect(more, &QPushButton::clicked, this, [this] { fireAndForget(pickFiles()); });
    headRow->addWidget(more);
    gridColumn->addLayout(headRow);
    auto *hint =
        makeTextLabel(t("image_tools.drop_zone.click_to_deselect", "点击图片可选择/取消选择，只有选中的图片会被处理"),
                      m_theme.textTheme.bodySmall, semantic.textSecondary, gridArea);
    // Appended and not assigned, so that whatever style makeTextLabel set is kept; for the font
    // size the later rule wins.
    hint->setStyleSheet(hint->styleSheet() + QStringLiteral(" QLabel { font-size: 12px; }"));
    gridColumn->addWidget(hint);
    auto *gridHolder = new QWidget;
    auto *holderColumn = new QVBoxLayout(gridHolder);
    // Ties the holder's minimum size to its layout. The scroll area may resize the holder to its
    // viewport, and without this minimum it would squeeze a tall grid instead of scrolling it.
    holderColumn->setSizeConstraint(QLayout::SetMinimumSize);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    // 180 is the starting limit for the tile width; resizeEvent() sets it again to suit the page
    // width.
    m_grid = new ImagePreviewGrid(180, 0.85, 12, gridHolder);
    m_grid->setObjectName(MCPDebugKeys::metadataGrid());
    holderColumn->addWidget(m_grid);
    // Takes the spare height, so a few tiles stay at the top instead of spreading down the view.
    holderColumn->addStretch();
    auto *scroll = new QScrollArea(gridArea);
    // Keeps the scroll area out of the Tab order, so focus goes straight to the controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(gridHolder);
    gridColumn->addWidget(scroll, 1);
    // Placed under the scroll area and not in it, so the progress stays in view however far the
    // grid is scrolled.
    m_progressBox = new QWidget(gridArea);
    m_progressBox->setObjectName(MCPDebugKeys::metadataProgress());
    m_progressBox->setAttribute(Qt::WA_StyledBackground);
    auto *progressRow = new QHBoxLayout(m_progressBox);
    m_progressIcon = new QLabel(m_progressBox);
    progressRow->addWidget(m_progressIcon);
    m_progressLabel = new QLabel(m_progressBox);
    m_progressLabel->setObjectName(MCPDebugKeys::metadataProgressText());
    progressRow->addWidget(m_progressLabel, 1);
    gridColumn->addWidget(m_progressBox);
    return gridArea;
}

// The layers over the drop area while dragging and while scanning.
void ImageMetadataRemovePage::buildOverlays()
{
    const metadata_remove::Texts t{m_container};
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // Both layers are children of the drop area but in no layout; layoutOverlays() sets their
    // geometry and visibility.
    m_dragLayer = new QWidget(m_dropArea);
    m_dragLayer->setObjectName(MCPDebugKeys::metadataDragLayer());
    m_dragLayer->setAttribute(Qt::WA_StyledBackground);
    // Lets mouse events through to the widgets below, so the layer is purely visual. The scan
    // layer does without this attribute and so keeps clicks away from the tiles and settings while
    // it is shown.
    m_dragLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragLayer->setStyleSheet(QStringLiteral("#metadata_drag_layer { background: %1; }")
                                   .arg(cssColor(withOpacity(m_theme.colorScheme.primaryContainer, 0.9))));
    auto *dragColumn = new QVBoxLayout(m_dragLayer);
    dragColumn->setAlignment(Qt::AlignCenter);
    dragColumn->addWidget(makeIconLabel(QStringLiteral("download"), m_theme.colorScheme.primary, 64, m_dragLayer), 0,
                          Qt::AlignHCenter);
    dragColumn->addWidget(makeTextLabel(t("image_tools.drop_zone.release_to_add", "释放以添加图片"),
                                        m_theme.textTheme.titleMedium, m_theme.colorScheme.onSurface, m_dragLayer),
                          0, Qt::AlignHCenter);
    dragColumn->addWidget(
        makeTextLabel(t("image_tools.drop_zone.drag_folder_hint", "支持拖入文件或文件夹（将递归扫描）"),
                      m_theme.textTheme.bodySmall, semantic.textSecondary, m_dragLayer),
        0, Qt::AlignHCenter);
    m_scanLayer = new QWidget(m_dropArea);
    m_scanLayer->setObjectName(MCPDebugKeys::metadataScanLayer());
    m_scanLayer->setAttribute(Qt::WA_StyledBackground);
    // Alpha 76 of 255 is about 30 percent black: it dims the list but leaves it visible during the
    // scan.
    m_scanLayer->setStyleSheet(QStringLiteral("#metadata_scan_layer { background: rgba(0,0,0,76); }"));
    auto *scanColumn = new QVBoxLayout(m_scanLayer);
    scanColumn->setAlignment(Qt::AlignCenter);
    auto *scanCard = makeTextLabel(t("image_tools.drop_zone.scanning_files", "正在扫描文件..."),
                                   m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, m_scanLayer);
    scanCard->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 16px; }")
                                .arg(cssColor(m_theme.colorScheme.surface)));
    scanColumn->addWidget(scanCard, 0, Qt::AlignHCenter);
}

ImageMetadataRemovePage::~ImageMetadataRemovePage() = default;

// Builds the controls without their current values. refresh() fills them from the members, so a
// new option needs a handler here that stores its value and a line there that shows it.
QWidget *ImageMetadataRemovePage::buildSettingsPanel()
{
    const metadata_remove::Texts t{m_container};
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    auto *description = new QWidget;
    auto *descriptionColumn = new QVBoxLayout(description);
    descriptionColumn->setContentsMargins(0, 0, 0, 0);
    descriptionColumn->addWidget(
        makeTextLabel(t("image_tools.metadata.description_text", "移除图片中的元数据信息，包括："),
                      m_theme.textTheme.bodySmall, m_theme.colorScheme.onSurface));
    const QList<std::pair<const char *, const char *>> lines{
        {"image_tools.metadata.remove_exif", "EXIF 信息（拍摄时间、相机型号等）"},
        {"image_tools.metadata.remove_gps", "GPS 位置信息"},
        {"image_tools.metadata.remove_thumbnail", "缩略图数据"},
        {"image_tools.metadata.remove_software", "软件信息"},
        {"image_tools.metadata.remove_privacy", "其他隐私数据"}};
    for (const auto &[key, fallback] : lines) {
        auto *row = new QHBoxLayout;
        row->addWidget(makeIconLabel(QStringLiteral("check"), status.success, 14));
        row->addWidget(makeTextLabel(t(key, fallback), m_theme.textTheme.bodySmall, m_theme.colorScheme.onSurface), 1);
        descriptionColumn->addLayout(row);
    }
    m_orientationTile =
        new SwitchSettingTile(m_theme, t("image_tools.metadata.keep_orientation", "保留图片方向"),
                              t("image_tools.metadata.keep_orientation_hint", "保留 EXIF 中的旋转信息"));
    // The handler stores the new value before refreshing, since refresh() writes the member back
    // into the switch; in the other order the old value would return.
    connect(m_orientationTile, &SwitchSettingTile::valueChanged, this, [this](bool on) {
        m_keepOrientation = on;
        refresh();
    });
    m_qualityTile = new SliderSettingTile(m_theme, {.label = t("image_tools.metadata.jpeg_quality", "JPEG 输出质量"),
                                                    .min = 70,
                                                    .max = 100,
                                                    .valueSuffix = QStringLiteral("%")});
    connect(m_qualityTile, &SliderSettingTile::valueChanged, this, [this](double value) {
        // The slider reports a double but the quality is a whole number, cut and not rounded: 84.7
        // becomes 84. The refresh then sets the slider to that stored value.
        m_quality = int(std::trunc(value));
        refresh();
    });
    // The middle strings are the stored mode values, not texts to show. refresh() compares the
    // mode with "custom" to decide whether the folder row appears, so the two places must agree.
    m_outputTile = new SelectSettingTile(
        m_theme, t("image_tools.common.output_location", "输出位置"),
        {{t("image_tools.common.same_directory", "原目录"), QStringLiteral("same"), QStringLiteral("folder")},
         {t("image_tools.metadata.custom_dir", "自定义目录"), QStringLiteral("custom"),
          QStringLiteral("folder_open")}});
    connect(m_outputTile, &SelectSettingTile::valueChanged, this, [this](const QString &mode) { setOutputMode(mode); });
    m_outputTile->setObjectName(MCPDebugKeys::metadataOutputMode());
    m_folderRow = new QPushButton;
    m_folderRow->setObjectName(MCPDebugKeys::metadataOutputDir());
    m_folderRow->setIcon(AppIcons::icon(QStringLiteral("folder_open"), m_theme.colorScheme.primary, 18));
    connect(m_folderRow, &QPushButton::clicked, this, [this] { fireAndForget(chooseOutputDir()); });
    m_suffixField = new ControlledSettingTextField(
        m_theme, m_suffix,
        {t("image_tools.metadata.file_suffix", "文件后缀"),
         t("image_tools.metadata.suffix_hint", "例如: _clean"),
         {},
         t("image_tools.metadata.suffix_helper", "添加到原文件名后面；留空时仍会生成不覆盖原文件的安全副本")});
    connect(m_suffixField, &ControlledSettingTextField::textChanged, this,
            [this](const QString &suffix) { m_suffix = suffix; });
    // Left without text, because refresh() sets a label that depends on the selection and on
    // whether a run is in progress.
    m_start = makeFilledButton({}, QStringLiteral("play_arrow"), m_theme);
    m_start->setObjectName(MCPDebugKeys::metadataStart());
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(startProcessing()); });
    return new SettingsPanel(
        m_theme, t("image_tools.metadata.settings_title", "移除设置"),
        {new SettingsSection(m_theme, t("image_tools.metadata.description", "功能说明"), QStringLiteral("info_outline"),
                             {description}),
         new SettingsSection(m_theme, t("image_tools.metadata.options", "处理选项"), QStringLiteral("settings"),
                             {m_orientationTile, m_qualityTile}),
         new SettingsSection(m_theme, t("image_tools.common.output_settings", "输出设置"), QStringLiteral("output"),
                             {m_outputTile, m_folderRow, m_suffixField, m_start})});
}

// Returns what the last refresh() wrote, so counters changed since then are not in it. The label
// is filled even while its box is hidden: a new page gives the completed text with zero counts.
QString ImageMetadataRemovePage::progressText() const
{
    return m_progressLabel->text();
}

void ImageMetadataRemovePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layers do not follow the drop area by themselves, so they are fitted again here. The
    // page's layout has already resized the drop area at this point.
    layoutOverlays();
    // A compact page allows wider tiles, up to 220 instead of 180, so that a narrow window is not
    // split into small columns.
    m_grid->setMaxTileWidth(AppLayoutConstraints::isCompact(width()) ? 220 : 180);
}

// Makes the layers match m_isDragging and m_isScanning, so code that changes either flag has to
// call this or refresh(). Calling it again with nothing changed is harmless.
void ImageMetadataRemovePage::layoutOverlays()
{
    m_dragLayer->setGeometry(m_dropArea->rect());
    m_scanLayer->setGeometry(m_dropArea->rect());
    m_dragLayer->setVisible(m_isDragging);
    m_scanLayer->setVisible(m_isScanning);
    m_dragLayer->raise();
    // Raised after the drag layer, so the scan message is on top when both are visible.
    m_scanLayer->raise();
}

// Builds the tiles anew from m_files instead of updating old ones, so selection, status and remove
// buttons cannot fall behind the list. The cost grows with the number of files, which is a reason
// not to refresh for small changes.
void ImageMetadataRemovePage::refreshGrid()
{
    QList<QWidget *> tiles;
    const QString removeText =
        i18n::tr(&m_container, QStringLiteral("image_tools.common.remove"), QStringLiteral("删除"));
    for (const MetadataFileItem &item : m_files) {
        const QString path = item.path;
        // The callbacks capture a copy of the path, not the item or its index, so they stay valid
        // when the list changes between building the tile and the click.
        auto *tile = new MetadataTile(
            m_theme, item, m_selected.contains(path), m_isProcessing, [this, path] { toggleSelection(path); },
            [this, path] { removeItem(path); }, removeText);
        // For a cached picture the tile's constructor has already drawn the thumbnail, so a load
        // is started just for the others. It runs on its own and finds its tile through the
        // QPointer.
        if (!ImageThumbnailCache::cached(path))
            fireAndForget(loadTileThumbnail(QPointer<QWidget>(tile), path));
        tiles << tile;
    }
    m_grid->setTiles(tiles);
}

// Brings the widgets in line with the page's members. Call it after changing the files, the
// selection, the run state or an option; it needs the finished page, since it uses widgets from
// all the build steps.
void ImageMetadataRemovePage::refresh()
{
    const metadata_remove::Texts t{m_container};
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const bool hasFiles = !m_files.isEmpty();
    m_content->setCurrentIndex(hasFiles ? 1 : 0);
    m_selectAll->setVisible(hasFiles);
    m_clear->setVisible(hasFiles);
    // Requires hasFiles because with an empty list 0 equals 0 and the button would offer to
    // deselect nothing.
    const bool all = hasFiles && m_selected.size() == m_files.size();
    m_selectAll->setIcon(AppIcons::icon(all ? QStringLiteral("deselect") : QStringLiteral("select_all"),
                                        m_theme.colorScheme.onSurface, 20));
    m_selectAll->setToolTip(all ? t("image_tools.common.deselect_all", "取消全选")
                                : t("image_tools.common.select_all", "全选"));
    m_countChip->setText(
        t("image_tools.metadata.file_count", "{count} 个文件", {{QStringLiteral("count"), int(m_files.size())}}));
    // Hidden at zero, so the chip appears with the first selected picture.
    m_selectedChip->setVisible(!m_selected.isEmpty());
    m_selectedChip->setText(
        t("image_tools.metadata.selected_count", "已选 {count}", {{QStringLiteral("count"), int(m_selected.size())}}));
    refreshGrid();
    // A count above zero keeps the box open after a run, so the result stays readable until the
    // counters are reset. Before the first run the counters are zero and the box is hidden.
    const bool showProgress = m_isProcessing || m_processedCount > 0 || m_successCount > 0 || m_failedCount > 0;
    m_progressBox->setVisible(showProgress);
    // During a run the label follows the processed count: 3 of a batch of 10 reads 3/10. The total
    // comes from m_batchTotal and not from the selection, so changing the selection does not alter
    // it.
    if (m_isProcessing) {
        m_progressLabel->setText(
            t("image_tools.common.processing_count", "处理中: {index}/{total}",
              {{QStringLiteral("index"), m_processedCount}, {QStringLiteral("total"), m_batchTotal}}));
        m_progressIcon->setPixmap(AppIcons::pixmap(QStringLiteral("autorenew"), m_theme.colorScheme.primary, 18));
        m_progressBox->setStyleSheet(QStringLiteral("#metadata_progress { background: %1; border-radius: 10px; }")
                                         .arg(cssColor(status.infoContainer)));
    } else {
        m_progressLabel->setText(
            t("image_tools.common.completed_count", "完成: 成功 {success}, 失败 {failed}",
              {{QStringLiteral("success"), m_successCount}, {QStringLiteral("failed"), m_failedCount}}));
        // One failure is enough for the warning look: 8 successes and 2 failures show the warning
        // icon and colour, 10 and 0 the green check.
        const bool failed = m_failedCount > 0;
        m_progressIcon->setPixmap(AppIcons::pixmap(failed ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                                                   failed ? status.warning : status.success, 18));
        m_progressBox->setStyleSheet(QStringLiteral("#metadata_progress { background: %1; border-radius: 10px; }")
                                         .arg(cssColor(failed ? status.warningContainer : status.successContainer)));
    }
    m_orientationTile->setValue(m_keepOrientation);
    m_qualityTile->setValue(m_quality);
    m_outputTile->setValue(m_outputMode);
    m_folderRow->setVisible(m_outputMode == QLatin1String("custom"));
    // Until a folder has been chosen the button asks for one; after that it shows the path, and a
    // click still opens the choice again.
    m_folderRow->setText(m_customOutputDir.isEmpty() ? t("image_tools.common.select_output_dir", "选择输出目录")
                                                     : m_customOutputDir);
    m_suffixField->setValue(m_suffix);
    // A run needs at least one selected picture and no other run in progress. The button's label
    // shows the number selected, which is the number that would be processed.
    m_start->setEnabled(!m_selected.isEmpty() && !m_isProcessing);
    m_start->setText(m_isProcessing ? t("image_tools.layout.processing", "处理中...")
                                    : t("image_tools.metadata.start_processing", "开始处理 ({count})",
                                        {{QStringLiteral("count"), int(m_selected.size())}}));
    // Comes last so the layers end up above the content and match the current scan and drag flags.
    layoutOverlays();
}
