/*
 * Runs the overlay tool's screen, from adding pictures to composing them into a file. The page
 * owns the layer list, the selection, the position and the output folder; the list, preview and
 * settings panel only show them and report user actions by signals. Each such action changes a
 * member and then calls refresh, which pushes the whole state back into the widgets. Adding
 * pictures, choosing a folder and composing are coroutines that check after each wait that the
 * page still exists. Composing works on a copy of the state taken before its wait.
 */
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/focus/tab_reading_order.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_layer_list.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_preview.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_settings_panel.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_toolbar.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>

ImageOverlayPage::ImageOverlayPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , StitchImageAdds(container, this)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    // m_theme is handed over by reference to be kept current, so code that styles widgets later,
    // such as setDragging, should read the member and not a saved copy.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageOverlayPage());
    // Tiles come with the pictures, after the run button was made.
    keepTabChainInLayoutOrder(this);
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme, {text("image_tools.overlay.title", "图片叠加"), {}, QStringLiteral("layers")}, this);
    // Shown only while there are layers; refresh switches its visibility.
    m_clear = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("clear_all"),
                                               text("image_tools.common.clear", "清空"), m_theme.colorScheme.onSurface);
    m_clear->setObjectName(MCPDebugKeys::overlayClear());
    connect(m_clear, &QToolButton::clicked, this, [this] { clearLayers(); });
    column->addWidget(appBar);

    // The order of the two addWidget calls matters: refresh shows index 0, the empty view, without
    // layers and index 1, the working area, with them.
    m_views = new QStackedWidget(this);
    m_dropZone = new ImageDropZone(
        m_container, m_theme,
        {.title = text("image_tools.overlay.select_image", "添加需要叠加的图片"),
         .subtitle = text("image_tools.overlay.drop_hint",
                          "选择多张图片，将按照图层顺序叠加\n第一张为底图，后面的依次叠加在上方\n支持拖拽文件或文件夹"),
         .icon = QStringLiteral("layers"),
         .supportedFormats = StitchActions::supportedFormats(),
         .folderButton = true});
    addFromDropZone(m_dropZone);
    m_emptyFrame = withPageMargin(m_dropZone);
    m_emptyFrame->setObjectName(MCPDebugKeys::overlayEmptyFrame());
    auto *emptyArea = new NestedDropArea(m_emptyFrame);
    // Both drop areas report to the same setDragging, which styles the empty frame and the preview
    // together, whichever view is showing.
    connect(emptyArea, &NestedDropArea::draggingChanged, this, &ImageOverlayPage::setDragging);
    emptyArea->setObjectName(MCPDebugKeys::overlayEmptyArea());
    m_views->addWidget(emptyArea);

    m_panel = new OverlaySettingsPanel(m_container, m_theme);
    connect(m_panel, &OverlaySettingsPanel::positionChanged, this, &ImageOverlayPage::setPosition);
    connect(m_panel, &OverlaySettingsPanel::opacityChanged, this, &ImageOverlayPage::setOpacityPercent);
    // A signal handler cannot wait for a coroutine, so the task is started here and left to finish
    // by itself.
    connect(m_panel, &OverlaySettingsPanel::selectOutputDirRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    // buildWorkingArea also creates m_toolbar, m_list and m_preview, which refresh uses without
    // null checks.
    m_views->addWidget(StitchActions::sidePanelBody(buildWorkingArea(), m_panel, m_views));
    column->addWidget(m_views, 1);

    m_bottomInfo = makeTextLabel({}, m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary);
    m_bottomInfo->setObjectName(MCPDebugKeys::overlayLayerInfo());
    m_bottomBar = new ActionBottomBar(m_theme, m_bottomInfo, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(doOverlay()); });
    m_bottomBar->setObjectName(MCPDebugKeys::overlayBottomBar());
    column->addWidget(m_bottomBar);
    // Has to come last: it writes to the widgets built above and brings them to the state without
    // layers.
    refresh();
}

ImageOverlayPage::~ImageOverlayPage() = default;

// Keys and fallbacks are read as UTF-8 because the fallbacks hold Chinese text. Texts with
// placeholders such as {count} call i18n::tr directly, since this helper passes no arguments.
QString ImageOverlayPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Builds the toolbar above a split of layer list and preview, and wraps it all in a drop area, so
// pictures can be dropped anywhere on it. The split starts left to right and is arranged again on
// every resize of its host.
QWidget *ImageOverlayPage::buildWorkingArea()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new StitchToolbar(m_container, m_theme);
    connect(m_toolbar, &StitchToolbar::addImagesRequested, this, [this] { fireAndForget(addImages()); });
    connect(m_toolbar, &StitchToolbar::addFolderRequested, this, [this] { fireAndForget(addImagesFromFolder()); });
    m_toolbar->setObjectName(MCPDebugKeys::overlayToolbar());
    // Select-all has no use here, since the page keeps at most one selected layer.
    m_toolbar->selectAllButton()->hide();
    m_toolbar->addImageButton()->setText(text("image_tools.overlay.add_layer", "添加图层"));
    m_toolbar->addImageButton()->setObjectName(MCPDebugKeys::overlayAddLayer());
    m_toolbar->addFolderButton()->setText(text("image_tools.overlay.add_folder", "添加文件夹"));
    m_toolbar->addFolderButton()->setObjectName(MCPDebugKeys::overlayAddFolder());
    column->addWidget(m_toolbar);

    m_splitHost = new QWidget(content);
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, m_splitHost);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(0);
    m_list = new OverlayLayerList(m_container, m_theme, m_splitHost);
    connect(m_list, &OverlayLayerList::layerSelected, this, &ImageOverlayPage::selectLayer);
    connect(m_list, &OverlayLayerList::visibilityToggled, this, &ImageOverlayPage::toggleVisible);
    connect(m_list, &OverlayLayerList::removeRequested, this, &ImageOverlayPage::removeLayer);
    connect(m_list, &OverlayLayerList::moveRequested, this, &ImageOverlayPage::moveLayer);
    auto *previewHolder = new QWidget(m_splitHost);
    auto *previewMargin = new QVBoxLayout(previewHolder);
    previewMargin->setContentsMargins(12, 12, 12, 12);
    m_preview = new OverlayPreview(m_container, m_theme, previewHolder);
    previewMargin->addWidget(m_preview);
    m_split->addWidget(m_list);
    m_split->addWidget(previewHolder, 1);
    // The filter watches the host and not the page, because the choice of side by side or stacked
    // depends on the room left for the split, without the settings panel. It is installed after
    // m_list exists, since arranging touches the list.
    m_splitHost->installEventFilter(this);
    column->addWidget(m_splitHost, 1);

    m_workArea = new NestedDropArea(content);
    connect(m_workArea, &NestedDropArea::draggingChanged, this, &ImageOverlayPage::setDragging);
    connect(m_workArea, &NestedDropArea::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    m_workArea->setObjectName(MCPDebugKeys::overlayWorkArea());
    return m_workArea;
}

bool ImageOverlayPage::listBesidePreview(double width)
{
    // The values 0.26, 240 and 320 are also passed to proportionalWidth in arrangeLayerPreview;
    // change them in both places, or the decision and the resulting list width drift apart.
    return AppLayoutConstraints::canUseAdaptiveSidePanel(width, 0, 320, 560, 240, 0.26);
}

int ImageOverlayPage::compactListHeight(std::optional<double> height)
{
    // Takes 45 percent of the height, held between 64 and 224: a height of 400 gives 180, 100
    // gives 64 instead of 45, and no height counts as 560, whose 252 is cut to 224.
    return int(std::clamp(0.45 * height.value_or(560.0), 64.0, 224.0));
}

bool ImageOverlayPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only arranges and then passes the event on, so the host still handles its own resize.
    if (watched == m_splitHost && event->type() == QEvent::Resize)
        arrangeLayerPreview();
    return QWidget::eventFilter(watched, event);
}

// Switches between list beside preview and list above it. Each branch has to release the size
// limit set by the other, or the list would keep a fixed width when stacked or a fixed height when
// side by side.
void ImageOverlayPage::arrangeLayerPreview()
{
    const int width = m_splitHost->width();
    if (listBesidePreview(width)) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        // setFixedHeight sets minimum and maximum alike, so the next line has to bring the minimum
        // back to 0; together they leave the height free.
        m_list->setFixedHeight(QWIDGETSIZE_MAX);
        m_list->setMinimumHeight(0);
        m_list->setFixedWidth(int(AppLayoutConstraints::proportionalWidth(width, 0.26, 240, 320)));
        // The divider goes on the edge that faces the preview: right when side by side, bottom
        // when stacked.
        m_list->setDividerEdge(Qt::RightEdge);
    } else {
        m_split->setDirection(QBoxLayout::TopToBottom);
        m_list->setMinimumWidth(0);
        m_list->setMaximumWidth(QWIDGETSIZE_MAX);
        m_list->setFixedHeight(compactListHeight(m_splitHost->height()));
        m_list->setDividerEdge(Qt::BottomEdge);
    }
}

// Appends pictures one after another in the order given, skipping paths already listed and files
// that give no item. The list is refreshed after each picture, so layers show up while later ones
// are still loading, and the first one added to an empty list becomes the base.
QCoro::Task<> ImageOverlayPage::addImageFiles(QStringList paths)
{
    // The page may be destroyed during a wait. This pointer then turns null, and nothing of the
    // page, the lambda below included, may be touched before it is checked.
    QPointer<ImageOverlayPage> self(this);
    const auto listed = [this](const QString &path) {
        return std::any_of(m_images.cbegin(), m_images.cend(),
                           [&path](const OverlayImage &l) { return l.path == path; });
    };
    for (const QString &path : paths) {
        if (listed(path))
            continue;
        // The path is captured by value, so the background work does not depend on the page or on
        // this loop.
        auto load = runInBackground([path] { return StitchActions::loadImageItem(path); });
        const auto item = co_await load;
        if (!self)
            co_return;
        // Checked again because another add may have listed the same path during the wait.
        if (!item || listed(path))
            continue;
        // The thumbnail is loaded before the layer is listed, with the same size 64 that buildItem
        // asks the cache for, so the new row can find its picture there.
        auto thumb = ImageThumbnailCache::load(path, 64);
        co_await thumb;
        if (!self)
            co_return;
        if (listed(path))
            continue;
        // A new layer starts fully opaque and visible, on top of the ones before it.
        m_images << OverlayImage{item->path, item->name, item->width, item->height, 1.0, true};
        refresh();
    }
}

// Asks for the output folder; when the dialog yields none, the earlier choice stays.
QCoro::Task<> ImageOverlayPage::selectOutputDir()
{
    QPointer<ImageOverlayPage> self(this);
    auto pick = pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    m_outputDir = *folder;
    refresh();
}

// Composes the layers into a file in the chosen folder and reports the result. It needs two layers
// and a folder, and asks for the folder if none is set; without one it ends quietly. While it
// works, the run button is disabled through m_isProcessing.
QCoro::Task<> ImageOverlayPage::doOverlay()
{
    QPointer<ImageOverlayPage> self(this);
    if (m_images.size() < 2) {
        m_container.notifier(appFeedbackProvider).warning(text("image_tools.overlay.at_least_2", "请至少添加2张图片"));
        co_return;
    }
    if (m_outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // The page is checked first, because m_outputDir can only be read while the page exists.
        if (!self || m_outputDir.isEmpty())
            co_return;
    }
    m_isProcessing = true;
    // Only the bar depends on the processing flag, so the rows and the preview need no rebuilding.
    refreshBottomBar();
    // A suffix of spaces counts as empty and falls back to _overlay.
    QString suffix = m_panel->suffixText().trimmed();
    if (suffix.isEmpty())
        suffix = QStringLiteral("_overlay");
    // The run keeps what it read here, whatever changes on the page meanwhile.
    const QString position = m_position, folder = m_outputDir;
    // QList shares its data until one side changes it, so this copy is cheap, and later edits on
    // the page leave it as it was.
    const QList<OverlayImage> layers = m_images;
    // An undecodable base picture is named, as every tool names one.
    const QString decodeFailed = layers.isEmpty()
                                     ? text("image_tools.common.decode_failed", "无法解析图片")
                                     : PictureFailure::unreadableFileText(m_container, layers.first().path);
    const ImageOverlayService *service = m_container.read(imageOverlayServiceProvider);
    auto work = awaitOutcome(service->compose({decodeFailed, position, layers, folder, suffix}), imageLoadErrorText);
    const Outcome<QString> written = co_await work;
    // If the page went away during the run, no message is shown and no member is touched.
    if (!self)
        co_return;
    m_isProcessing = false;
    refreshBottomBar();
    // On success the outcome holds the text shown as the saved file, otherwise the error text for
    // the message.
    if (written)
        m_container.notifier(appFeedbackProvider)
            .success(i18n::tr(&m_container, QStringLiteral("image_tools.common.saved_to_file"),
                              QStringLiteral("已保存到 {file}"), {{QStringLiteral("file"), *written}}),
                     {.title = text("image_tools.overlay.complete", "叠加完成！")});
    else
        m_container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.overlay.failed"),
                                   QStringLiteral("叠加失败: {error}"),
                                   {{QStringLiteral("error"), written.failure()}}));
}

// An index outside the list is ignored and the selection stays as it was.
void ImageOverlayPage::selectLayer(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_selectedIndex = index;
    refresh();
}

void ImageOverlayPage::toggleVisible(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    // The first argument of copyWith is the visibility, the second the opacity, as
    // setOpacityPercent uses it.
    m_images[index] = m_images[index].copyWith(!m_images[index].isVisible);
    refresh();
}

void ImageOverlayPage::removeLayer(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    // The selection is an index, so it has to follow the removal: with layer 3 selected, removing
    // layer 1 makes it 2, and removing layer 3 clears it.
    m_selectedIndex = OverlayLayerList::selectionAfterRemoval(m_selectedIndex, index);
    refresh();
}

// Takes display rows, which run opposite to the layer indices, with the target row counted before
// the item is taken out; movedLayers converts both.
void ImageOverlayPage::moveLayer(int displayFrom, int displayTo)
{
    const OverlayLayerOrder next = OverlayLayerList::movedLayers(m_images, m_selectedIndex, displayFrom, displayTo);
    m_images = next.layers;
    m_selectedIndex = next.selected;
    refresh();
}

void ImageOverlayPage::setPosition(const QString &position)
{
    m_position = position;
    refresh();
}

void ImageOverlayPage::setOpacityPercent(double percent)
{
    // Does nothing without a selection or for layer 0, so the base picture's opacity cannot be
    // changed here.
    if (!m_selectedIndex || *m_selectedIndex <= 0 || *m_selectedIndex >= m_images.size())
        return;
    // The panel speaks in percent, the layer in fractions: 35 becomes 0.35.
    m_images[*m_selectedIndex] = m_images[*m_selectedIndex].copyWith(std::nullopt, percent / 100.0);
    refresh();
}

// Position and output folder survive clearing and apply to the next pictures.
void ImageOverlayPage::clearLayers()
{
    m_images.clear();
    m_selectedIndex.reset();
    refresh();
}

void ImageOverlayPage::setDragging(bool dragging)
{
    // Skips repeated reports of the same state, so the style sheet is not parsed again for
    // nothing.
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    const QColor accent = m_theme.colorScheme.secondary;
    // The idle frame keeps a transparent border of the same 2 pixels, so the content does not
    // shift when a drag begins.
    const QString frame = dragging ? QStringLiteral("border: 2px solid %1; border-radius: 12px;").arg(cssColor(accent))
                                   : QStringLiteral("border: 2px solid transparent;");
    // The rule only applies while the id here equals the object name that the constructor gave the
    // frame.
    m_emptyFrame->setStyleSheet(QStringLiteral("#overlay_empty_frame { %1 }").arg(frame));
    m_preview->setDragging(dragging);
}

// Pushes the page's state into its widgets; every method that changes layers, selection, position
// or folder ends here. The layer rows are rebuilt each time.
void ImageOverlayPage::refresh()
{
    m_views->setCurrentIndex(m_images.isEmpty() ? 0 : 1);
    m_clear->setVisible(!m_images.isEmpty());
    m_toolbar->countLabel()->setText(i18n::tr(&m_container, QStringLiteral("image_tools.overlay.layers"),
                                              QStringLiteral("{count} 个图层"),
                                              {{QStringLiteral("count"), int(m_images.size())}}));
    m_list->setLayers(m_images, m_selectedIndex);
    m_preview->setContent(m_images, m_position);
    m_panel->setValues(m_position, m_selectedIndex, m_images, m_outputDir);
    refreshBottomBar();
}

void ImageOverlayPage::refreshBottomBar()
{
    // The bar appears from two layers on, the same minimum that doOverlay checks.
    m_bottomBar->setVisible(m_images.size() >= 2);
    m_bottomInfo->setText(i18n::tr(&m_container, QStringLiteral("image_tools.overlay.layers"),
                                   QStringLiteral("{count} 个图层"),
                                   {{QStringLiteral("count"), int(m_images.size())}}));
    // The disabled button is what keeps a second press from starting another run while one is
    // working.
    if (m_isProcessing)
        m_bottomBar->setOptions({.label = text("image_tools.layout.processing", "处理中..."),
                                 .icon = QStringLiteral("merge_type"),
                                 .enabled = false,
                                 .isLoading = true});
    else
        m_bottomBar->setOptions({.label = text("image_tools.overlay.start_overlay", "开始叠加"),
                                 .icon = QStringLiteral("merge_type"),
                                 .enabled = true});
}
