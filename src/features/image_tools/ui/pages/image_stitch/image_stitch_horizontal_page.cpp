/*
 * Builds the stitching page and keeps it in step with one list of pictures and one settings value.
 * Edits from buttons, drops, the grid and the panel change m_images or m_settings and then call
 * refresh(), which pushes the new state out to the widgets; doStitch() takes copies of both and
 * hands them to the service. The constructor has to create the widgets before its closing
 * refresh(), which uses their pointers unchecked. Slow work is awaited in coroutines, so across a
 * co_await the list and settings may change and the page itself may be destroyed.
 */
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/focus/tab_reading_order.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_fullscreen_preview_dialog.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_image_grid.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_preview.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_settings_panel.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_toolbar.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"
#include "features/image_tools/ui/widgets/transform_page_parts.h"

#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// QWidget is the first base, so its part of the page already exists when StitchImageAdds stores
// `this` as a QObject pointer. That base takes the container from the parameter, since m_container
// is set only after both bases.
ImageStitchHorizontalPage::ImageStitchHorizontalPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , StitchImageAdds(container, this)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageStitchPage());
    // Tiles come with the pictures, after the run button was made.
    keepTabChainInLayoutOrder(this);
    // A QWidget subclass does not draw a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme, {text("image_tools.stitch.title", "图片拼接"), {}, QStringLiteral("view_column")}, this);
    m_clear = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("delete_sweep"),
                                               text("image_tools.common.clear", "清空"), m_theme.colorScheme.onSurface);
    m_clear->setObjectName(MCPDebugKeys::stitchClear());
    connect(m_clear, &QToolButton::clicked, this, [this] { clearImages(); });
    column->addWidget(appBar);

    // The order of the two addWidget calls on this stack matters: refresh() selects index 0 for
    // the empty page and index 1 for the working area.
    m_views = new QStackedWidget(this);
    m_dropZone = new ImageDropZone(m_container, m_theme,
                                   {.title = text("image_tools.stitch.select_images", "选择需要拼接的图片"),
                                    .subtitle = text("image_tools.stitch.drop_hint",
                                                     "选择多张图片，将按照设定的方向拼接成一张\n支持拖拽文件或文件夹"),
                                    .icon = QStringLiteral("add_photo_alternate"),
                                    .supportedFormats = StitchActions::supportedFormats(),
                                    .folderButton = true});
    addFromDropZone(m_dropZone);
    m_emptyFrame = withPageMargin(m_dropZone);
    m_emptyFrame->setObjectName(MCPDebugKeys::stitchEmptyFrame());
    m_emptyArea = new NestedDropArea(m_emptyFrame);
    // Only the highlight is taken from this outer area. The files of a drop on the empty page
    // arrive through the drop zone's own signals, connected in addFromDropZone(), so a
    // filesDropped connection here as well would be a second route for them.
    connect(m_emptyArea, &NestedDropArea::draggingChanged, this, &ImageStitchHorizontalPage::setDragging);
    m_emptyArea->setObjectName(MCPDebugKeys::stitchEmptyArea());
    m_views->addWidget(m_emptyArea);

    // Each panel signal stores its value and shows the page again.
    const auto change = [this](auto apply) {
        // The returned slot captures `this` and the setter by value, so it stays valid after the
        // constructor and its local `change` are gone. It copies m_settings when the signal
        // arrives, not when it is connected, so changing the spacing keeps a column count chosen
        // just before.
        return [this, apply](const auto &value) {
            StitchSettings next = m_settings;
            apply(next, value);
            updateSettings(next);
        };
    };
    m_panel = new StitchSettingsPanel(m_container, m_theme);
    connect(m_panel, &StitchSettingsPanel::directionChanged, this,
            change([](StitchSettings &s, const QString &code) { s.direction = code; }));
    connect(m_panel, &StitchSettingsPanel::columnsChanged, this,
            change([](StitchSettings &s, int columns) { s.columns = columns; }));
    connect(m_panel, &StitchSettingsPanel::spacingChanged, this,
            change([](StitchSettings &s, int spacing) { s.spacing = spacing; }));
    connect(m_panel, &StitchSettingsPanel::backgroundColorChanged, this,
            change([](StitchSettings &s, const std::optional<QColor> &colour) { s.backgroundColor = colour; }));
    connect(m_panel, &StitchSettingsPanel::widthModeChanged, this,
            change([](StitchSettings &s, const QString &code) { s.widthMode = code; }));
    connect(m_panel, &StitchSettingsPanel::heightModeChanged, this,
            change([](StitchSettings &s, const QString &code) { s.heightMode = code; }));
    connect(m_panel, &StitchSettingsPanel::formatChanged, this,
            change([](StitchSettings &s, const QString &code) { s.outputFormat = code; }));
    connect(m_panel, &StitchSettingsPanel::qualityChanged, this,
            change([](StitchSettings &s, int quality) { s.quality = quality; }));
    // A slot cannot await, so the coroutine is started here and left to finish by itself; it
    // checks whether the page still exists when it resumes.
    connect(m_panel, &StitchSettingsPanel::selectOutputDirRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    // buildWorkingArea() creates the toolbar, grid and preview bar that refresh() needs, and
    // m_panel has to exist already because it is passed along here.
    m_views->addWidget(StitchActions::sidePanelBody(buildWorkingArea(), m_panel, m_views));
    column->addWidget(m_views, 1);

    m_bottomInfo = makeTextLabel({}, m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary);
    m_bottomInfo->setObjectName(MCPDebugKeys::stitchSelectedInfo());
    m_bottomBar = new ActionBottomBar(m_theme, m_bottomInfo, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(doStitch()); });
    m_bottomBar->setObjectName(MCPDebugKeys::stitchBottomBar());
    column->addWidget(m_bottomBar);
    // Sets the first visible state: no pictures yet, so the empty view shows while the clear
    // button and the bottom bar are hidden.
    refresh();
}

// The preview dialog is parented to window() rather than to the page, so it has to be closed here
// or it could stay open after the page is gone. m_dialog is null if the dialog was destroyed
// earlier.
ImageStitchHorizontalPage::~ImageStitchHorizontalPage()
{
    if (m_dialog)
        m_dialog->close();
}

// The fallbacks are Chinese text in plain char literals, hence fromUtf8. There is no argument for
// placeholders, so texts with {count} or {error} call i18n::tr directly.
QString ImageStitchHorizontalPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

QWidget *ImageStitchHorizontalPage::buildWorkingArea()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new StitchToolbar(m_container, m_theme);
    connect(m_toolbar, &StitchToolbar::toggleAllRequested, this, &ImageStitchHorizontalPage::toggleSelectAll);
    connect(m_toolbar, &StitchToolbar::addImagesRequested, this, [this] { fireAndForget(addImages()); });
    connect(m_toolbar, &StitchToolbar::addFolderRequested, this, [this] { fireAndForget(addImagesFromFolder()); });
    column->addWidget(m_toolbar);

    // A QFrame draws the border and background of a style sheet by itself, which setDragging()
    // relies on for the drop highlight.
    m_gridFrame = new QFrame;
    m_gridFrame->setObjectName(MCPDebugKeys::stitchGridFrame());
    auto *frameColumn = new QVBoxLayout(m_gridFrame);
    // Leaves room for the 2px drag border. With the 14px of the inner holder the tiles sit 16px
    // from the frame's edge.
    frameColumn->setContentsMargins(2, 2, 2, 2);
    auto *gridHolder = new QWidget;
    auto *gridMargin = new QVBoxLayout(gridHolder);
    gridMargin->setContentsMargins(14, 14, 14, 14);
    m_grid = new StitchImageGrid(
        m_theme, i18n::tr(&m_container, QStringLiteral("image_tools.common.remove"), QStringLiteral("删除")),
        gridHolder);
    connect(m_grid, &StitchImageGrid::toggled, this, &ImageStitchHorizontalPage::toggleSelected);
    connect(m_grid, &StitchImageGrid::removeRequested, this, &ImageStitchHorizontalPage::removeImage);
    connect(m_grid, &StitchImageGrid::moveRequested, this, &ImageStitchHorizontalPage::moveImage);
    gridMargin->addWidget(m_grid);
    // Takes up the spare height, so a short grid stays at the top instead of being spread over the
    // frame.
    gridMargin->addStretch();
    auto *scroll = new QScrollArea(m_gridFrame);
    // Keeps the scroller itself out of the tab order, so Tab does not stop on it on the way to the
    // tiles.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, which the grid needs because the horizontal scroll
    // bar is switched off: content wider than the viewport could not be reached with it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroller and the holder inside its viewport stay transparent; otherwise they would cover
    // the wash that setDragging() paints on m_gridFrame behind them.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(gridHolder);
    frameColumn->addWidget(scroll);
    column->addWidget(m_gridFrame, 1);

    m_previewBar = new StitchPreviewBar(m_container, m_theme);
    connect(m_previewBar, &StitchPreviewBar::fullscreenRequested, this, [this] { showFullscreenPreview(); });
    column->addWidget(m_previewBar);

    m_workArea = new NestedDropArea(content);
    connect(m_workArea, &NestedDropArea::draggingChanged, this, &ImageStitchHorizontalPage::setDragging);
    connect(m_workArea, &NestedDropArea::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    m_workArea->setObjectName(MCPDebugKeys::stitchWorkArea());
    // Installed last, because eventFilter() uses m_previewBar as soon as a resize of the work area
    // comes in.
    m_workArea->installEventFilter(this);
    return m_workArea;
}

// Lets the preview bar adapt its size to the whole work area, which it cannot learn from its own
// resize events. The event is passed on to the base and not consumed, so the area still handles
// its resize normally.
bool ImageStitchHorizontalPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_workArea)
            m_previewBar->fitToArea(m_workArea->size());
    }
    return QWidget::eventFilter(watched, event);
}

// Worked out from the list on each call, so no second selection list has to be kept in step when
// pictures are toggled, moved or removed.
QList<StitchImageItem> ImageStitchHorizontalPage::selectedImages() const
{
    return selectedStitchImages(m_images);
}

QCoro::Task<> ImageStitchHorizontalPage::addImageFiles(QStringList paths)
{
    QPointer<ImageStitchHorizontalPage> self(this);
    // Seeded from the list before the first wait. A path is entered before its load, so a repeated
    // path that failed to decode is not read again in this call.
    QSet<QString> known;
    for (const StitchImageItem &item : m_images)
        known.insert(item.path);
    for (const QString &path : paths) {
        if (known.contains(path))
            continue;
        known.insert(path);
        // The lambda owns a copy of the path, because it runs in the background and must not
        // depend on this coroutine's frame.
        auto load = runInBackground([path] { return StitchActions::loadImageItem(path); });
        const std::optional<StitchImageItem> item = co_await load;
        if (!self)
            co_return; // the page closed: the rest of the add is not needed
        // loadImageItem() has already logged why the file was refused.
        if (!item)
            continue;
        // Another add may have listed it meanwhile.
        const bool listed = std::any_of(m_images.cbegin(), m_images.cend(),
                                        [&path](const StitchImageItem &other) { return other.path == path; });
        if (listed)
            continue;
        m_images << *item;
        // Refreshing per picture lets the tiles appear one by one, and the first one switches the
        // page from the empty view to the working area.
        refresh();
    }
}

// Asks for the output folder and stores it; cancelling leaves the settings as they were. With no
// folder set and /photos/a.png first in the list, the picker is given /photos to start from. With
// no pictures either, it gets an empty start.
QCoro::Task<> ImageStitchHorizontalPage::selectOutputDir()
{
    QPointer<ImageStitchHorizontalPage> self(this);
    // The chosen folder, else beside the first picture.
    QString start = m_settings.outputDir;
    if (start.isEmpty() && !m_images.isEmpty())
        start = QFileInfo(m_images.constFirst().path).absolutePath();
    auto pick = pickOutputFolder(start);
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    // Copied after the wait, so settings changed while the picker was open are kept and only the
    // folder is replaced.
    StitchSettings next = m_settings;
    next.outputDir = *folder;
    updateSettings(next);
}

// Checks the selection, asks for a folder if none is set, runs the service and reports the
// outcome. Cancelling the folder picker ends it silently, and m_isProcessing is not set until that
// question is settled, so the bar does not show a run that may not start.
QCoro::Task<> ImageStitchHorizontalPage::doStitch()
{
    QPointer<ImageStitchHorizontalPage> self(this);
    if (selectedImages().size() < 2) {
        warn(QStringLiteral("image_tools.stitch.at_least_2"), QStringLiteral("请至少选择2张图片"));
        co_return;
    }
    if (m_settings.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // `self` is tested first: m_settings belongs to the page and must not be read once the
        // page is gone.
        if (!self || m_settings.outputDir.isEmpty())
            co_return;
    }
    m_isProcessing = true;
    refreshBottomBar();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    // The suffix is read from the panel, as it is not part of the StitchSettings that
    // updateSettings() stores. A field holding just spaces trims to nothing and gives "_stitched".
    QString suffix = m_panel->suffixText().trimmed();
    if (suffix.isEmpty())
        suffix = QStringLiteral("_stitched");
    // The run keeps what it read here, whatever changes on the page meanwhile.
    const QList<StitchImageItem> pictures = selectedImages();
    const StitchSettings settings = m_settings;
    const ImageStitchService *service = m_container.read(imageStitchServiceProvider);
    // awaitOutcome() turns an exception from the service into a failure value, so the lines that
    // end the processing state below are reached after a failed run too.
    auto work =
        awaitOutcome(service->stitch(StitchActions::stitchRequest(pictures, settings, suffix)), imageLoadErrorText);
    const Outcome<ImageStitchResult> result = co_await work;
    if (!self)
        co_return;
    // Reset before the result is looked at, so success and failure both give the start button
    // back.
    m_isProcessing = false;
    refreshBottomBar();
    // Two things must hold: the run did not fail, and it names a file. A result without an output
    // path falls through to the error report, where the empty error becomes the unknown-error
    // text.
    if (result && result->outputPath) {
        transform_page::reportSaved(m_container, result->outputPath, text("image_tools.stitch.complete", "拼接完成！"));
        co_return;
    }
    // The service's words for an undecodable picture carry its path.
    QString error = result ? QString()
                           : PictureFailure::unreadableText(m_container, result.failure()).value_or(result.failure());
    if (error.isEmpty())
        error = text("image_tools.stitch.unknown_error", "未知错误");
    feedback.localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.stitch.failed"),
                                   QStringLiteral("拼接失败: {error}"), {{QStringLiteral("error"), error}}));
}

// Returns null and leaves an open dialog alone when nothing is selected. Otherwise a dialog that
// is still open is closed first, because overwriting m_dialog would lose the page's last pointer
// to it.
StitchFullscreenPreviewDialog *ImageStitchHorizontalPage::showFullscreenPreview()
{
    const QList<StitchImageItem> selected = selectedImages();
    if (selected.isEmpty())
        return nullptr;
    if (m_dialog)
        m_dialog->close();
    // The parent is the window, not the page, which is why the destructor closes the dialog.
    m_dialog = new StitchFullscreenPreviewDialog(m_container, m_theme, selected, m_settings, window());
    returnFocusAfterClose(m_dialog);
    m_dialog->show();
    return m_dialog;
}

StitchFullscreenPreviewDialog *ImageStitchHorizontalPage::fullscreenDialog() const
{
    return m_dialog.data();
}

// The index is a position in m_images, not among the selected pictures; one outside the list is
// ignored.
void ImageStitchHorizontalPage::toggleSelected(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images[index].isSelected = !m_images[index].isSelected;
    refresh();
}

void ImageStitchHorizontalPage::toggleSelectAll()
{
    // Decided before the loop, as flipping pictures would change the count. With 2 of 3 selected
    // `all` is false and the third joins them; the next call finds 3 of 3 and clears them. An
    // empty list has nothing to flip.
    const bool all = !m_images.isEmpty() && selectedImages().size() == m_images.size();
    for (StitchImageItem &item : m_images)
        item.isSelected = !all;
    refresh();
}

void ImageStitchHorizontalPage::removeImage(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    refresh();
}

// movedStitchImage() gets both indexes as they are and its result replaces the whole list. The
// grid is then filled again from that list, so the tiles show the stored order.
void ImageStitchHorizontalPage::moveImage(int from, int to)
{
    m_images = movedStitchImage(m_images, from, to);
    refresh();
}

// The settings, with the chosen output folder, stay for the next pictures. A run under way is not
// affected, since doStitch() works on its own copy of the list.
void ImageStitchHorizontalPage::clearImages()
{
    m_images.clear();
    refresh();
}

// Both drop areas report here, and the early return spares the style sheets a repeated value. Both
// frames are styled whichever view is showing, so they stay alike when the page switches.
void ImageStitchHorizontalPage::setDragging(bool dragging)
{
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    const QColor accent = stitchTertiary(m_theme);
    QColor wash = accent;
    wash.setAlphaF(0.08);
    // The idle style keeps a transparent border of the same 2px, so the end of a drag does not
    // shift the contents.
    const QString frame = dragging ? QStringLiteral("border: 2px solid %1; border-radius: 12px; background: %2;")
                                         .arg(cssColor(accent), cssColor(wash))
                                   : QStringLiteral("border: 2px solid transparent;");
    // The rule is bound to an object name, so the widgets inside the frame do not get the border
    // too.
    m_gridFrame->setStyleSheet(QStringLiteral("#stitch_grid_frame { %1 }").arg(frame));
    m_emptyFrame->setStyleSheet(QStringLiteral("#stitch_empty_frame { %1 }").arg(frame));
}

// The grid shows pictures and takes no settings, so refresh(false) leaves its tiles alone. The
// panel gets its values back from within its own signal here, so a setValues() that emitted for
// unchanged values would loop.
void ImageStitchHorizontalPage::updateSettings(const StitchSettings &settings)
{
    m_settings = settings;
    refresh(false);
}

void ImageStitchHorizontalPage::warn(const QString &key, const QString &fallback)
{
    m_container.notifier(appFeedbackProvider).warning(i18n::tr(&m_container, key, fallback));
}

// Hands the current state to the widgets in one pass, so callers change the state first and call
// this last. It needs the widgets made in the constructor and in buildWorkingArea().
void ImageStitchHorizontalPage::refresh(bool images)
{
    const QList<StitchImageItem> selected = selectedImages();
    m_views->setCurrentIndex(m_images.isEmpty() ? 0 : 1);
    m_clear->setVisible(!m_images.isEmpty());
    m_toolbar->setCounts(int(m_images.size()), int(selected.size()));
    if (images)
        m_grid->setImages(m_images);
    m_previewBar->setContent(m_images, m_settings);
    m_panel->setValues(m_settings, selected);
    refreshBottomBar();
}

// Separate from refresh() so that doStitch() can switch the processing state on and off without
// touching the grid or the preview.
void ImageStitchHorizontalPage::refreshBottomBar()
{
    const int selected = int(selectedImages().size());
    // The same minimum of 2 that doStitch() checks: with 1 picture selected the bar is hidden,
    // with 2 it appears. Hiding it does not stop a run.
    m_bottomBar->setVisible(selected >= 2);
    m_bottomInfo->setText(i18n::tr(&m_container, QStringLiteral("image_tools.stitch.selected_count"),
                                   QStringLiteral("已选择 {count} 张图片"), {{QStringLiteral("count"), selected}}));
    // The disabled button is what holds back a second press while a run is under way.
    if (m_isProcessing)
        m_bottomBar->setOptions({.label = text("image_tools.stitch.processing", "拼接中..."),
                                 .icon = QStringLiteral("merge_type"),
                                 .enabled = false,
                                 .isLoading = true});
    else
        m_bottomBar->setOptions({.label = text("image_tools.stitch.start_stitch", "开始拼接"),
                                 .icon = QStringLiteral("merge_type"),
                                 .enabled = true});
}
