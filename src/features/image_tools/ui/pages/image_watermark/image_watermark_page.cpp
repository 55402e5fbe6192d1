/*
 * Shows one picture with a live text or image watermark and writes the marked file when the bottom
 * bar is pressed. The page keeps its state in m_settings, m_imagePath and m_isProcessing; code
 * that changes one of them then calls refresh(), which pushes the state to the panel, the preview
 * and the bar. Loading, text rendering and saving run as coroutines that check, on resuming, that
 * the page still exists. Loads and renders also hold a ticket, so a late result cannot replace a
 * newer one. Saving works from the file path and a copy of the settings, not from the preview's
 * pictures.
 */
#include "features/image_tools/ui/pages/image_watermark/image_watermark_page.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/ui/pages/image_watermark/single_watermark_actions.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_preview.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings_panel.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/single_picture_source.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Size limits handed to the preview loader. The saved file does not depend on them, since
// applyWatermark() passes the input path to the service.
constexpr int kPreviewSide = 2048;
constexpr int kMarkSide = 1024;

} // namespace

// Both literals are decoded as UTF-8, which the Chinese fallbacks need.
QString ImageWatermarkPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

ImageWatermarkPage::ImageWatermarkPage(ProviderContainer &container, const QString &mode, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageWatermarkPage());
    // Just the exact string "image" selects the image mark; an empty or unknown mode, or "Image",
    // gives a text mark.
    m_settings.type = mode == QLatin1String("image") ? QStringLiteral("image") : QStringLiteral("text");
    // Filled once; clearing the field later keeps it empty.
    m_settings.text = text("image_tools.watermark.default_text", "水印");

    // The order of insertion matters: refresh() picks the pages by index, 0 for the drop zone and
    // 1 for the preview.
    m_body = new QStackedWidget;
    m_dropZone =
        new ImageDropZone(m_container, m_theme,
                          {.title = text("image_tools.watermark.select_image", "选择需要添加水印的图片"),
                           .subtitle = text("image_tools.watermark.batch_hint", "支持单张图片添加水印"),
                           .icon = QStringLiteral("branding_watermark"),
                           .allowMultiple = true,
                           .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                                QStringLiteral("GIF"), QStringLiteral("BMP")},
                           .folderButton = true});
    // The handlers are coroutines, so the slot starts one and returns at once. With the page as
    // context object, the connection ends when the page is destroyed.
    connect(m_dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_dropZone, &ImageDropZone::selectFolderRequested, this, [this] { fireAndForget(selectFolder()); });
    connect(m_dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    m_body->addWidget(withPageMargin(m_dropZone));

    // Has to come after the drop zone is added, to get index 1, and before refresh(), which uses
    // the name label and preview created there.
    buildPreviewPage();

    m_panel = new WatermarkSettingsPanel(m_container, m_theme, WatermarkPanelKind::single);
    connect(m_panel, &WatermarkSettingsPanel::settingsEdited, this, &ImageWatermarkPage::updateSettings);
    connect(m_panel, &WatermarkSettingsPanel::pickWatermarkImageRequested, this,
            [this] { fireAndForget(selectWatermarkImage()); });
    connect(m_panel, &WatermarkSettingsPanel::pickOutputFolderRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    m_layout = new ImageToolLayout(m_container, m_theme,
                                   {text("image_tools.watermark.title", "添加水印"),
                                    text("image_tools.watermark.subtitle", "添加文字或图片水印"),
                                    QStringLiteral("branding_watermark")},
                                   m_body, m_panel, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layout);
    m_bottomBar = new ActionBottomBar(m_theme, nullptr, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(applyWatermark()); });
    m_bottomBar->setObjectName(MCPDebugKeys::watermarkBottomBar());
    // Until refresh() hands the bar to m_layout it is a child outside any layout and would
    // otherwise show over the page.
    m_bottomBar->hide();
    // Comes last because it dereferences the body, name label, panel, preview and layout made
    // above.
    refresh();
}

// Builds the second page of m_body: a header with name and clear button, a divider, and the
// preview area, whose stretch of 1 takes the height left over.
void ImageWatermarkPage::buildPreviewPage()
{
    auto *previewPage = new QWidget;
    auto *previewColumn = new QVBoxLayout(previewPage);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    auto *header = new QWidget(previewPage);
    header->setObjectName(MCPDebugKeys::watermarkImageHeader());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 8, 8);
    headerRow->addWidget(makeIconLabel(QStringLiteral("image"), m_theme.colorScheme.primary, 18, header));
    m_nameLabel = makeTextLabel({}, m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface, header);
    m_nameLabel->setObjectName(MCPDebugKeys::watermarkImageName());
    // The width hint is ignored so that a long file name cannot widen the page; the stretch of 1
    // gives the label the room between icon and clear button.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(m_nameLabel, 1);
    m_clear = makeIconButton(QStringLiteral("close"), text("image_tools.watermark.clear_image", "清除图片"),
                             m_theme.colorScheme.onSurface, header);
    m_clear->setObjectName(MCPDebugKeys::watermarkClearImage());
    connect(m_clear, &QToolButton::clicked, this, [this] { clearImage(); });
    headerRow->addWidget(m_clear);
    previewColumn->addWidget(header);
    previewColumn->addWidget(makeDividerLine(m_theme, Qt::Horizontal, previewPage));
    auto *area = new QWidget(previewPage);
    area->setObjectName(MCPDebugKeys::watermarkPreviewArea());
    area->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background off the child widgets and applies only while it equals
    // the object name set above. An invalid container colour falls back to the plain surface
    // colour.
    area->setStyleSheet(QStringLiteral("#watermark_preview_area { background: %1; }")
                            .arg(cssColor(m_theme.colorScheme.surfaceContainerHighest.isValid()
                                              ? m_theme.colorScheme.surfaceContainerHighest
                                              : m_theme.colorScheme.surface)));
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(32, 32, 32, 32);
    m_preview = new WatermarkPreview(m_container, m_theme, area);
    areaColumn->addWidget(m_preview);
    previewColumn->addWidget(area, 1);
    m_body->addWidget(previewPage);
}

ImageWatermarkPage::~ImageWatermarkPage() = default;

// Single way in for changed settings, used by the panel and by both pickers. It replaces the whole
// struct, so callers start from a copy of m_settings and change one field.
void ImageWatermarkPage::updateSettings(const WatermarkSettings &settings)
{
    // Compared before the assignment below, after which both sides would be equal and a new mark
    // would not be loaded.
    const bool markChanged = settings.watermarkImage != m_settings.watermarkImage;
    m_settings = settings;
    if (markChanged) {
        // Removing the mark also outdates a load still running; otherwise its picture would appear
        // after the removal.
        if (m_settings.watermarkImage)
            fireAndForget(loadMark(*m_settings.watermarkImage));
        else
            m_markLoads.invalidate();
    }
    refresh();
}

void ImageWatermarkPage::setImage(const QString &path)
{
    const PickedImage image = SinglePictureSource::picked(path);
    m_imagePath = image.path;
    m_imageName = image.name;
    // Set to loading before refresh() turns to the preview page, so the previous picture is not
    // shown under the new name.
    m_preview->setPicture({}, WatermarkPreview::Load::loading);
    refresh();
    fireAndForget(loadPicture(path));
}

void ImageWatermarkPage::clearImage()
{
    // A load still running would otherwise deliver its picture after the clearing. Resetting
    // m_imagePath is what makes refresh() go back to the drop zone and take the bar away.
    m_pictureLoads.invalidate();
    m_imagePath.reset();
    m_imageName.clear();
    refresh();
}

// The path is taken by value because the coroutine outlives the call and a reference could dangle
// after the first suspension.
QCoro::Task<> ImageWatermarkPage::loadPicture(QString path)
{
    QPointer<ImageWatermarkPage> self(this);
    // Each load takes a new ticket. If A is slow and B is chosen meanwhile, A resumes with an
    // outdated ticket and returns, leaving B's picture in place.
    const LatestRequestGuard::Ticket ticket = m_pictureLoads.take();
    auto load = loadImagePreviewInBackground(path, kPreviewSide);
    const ImagePreviewLoad result = co_await load;
    // Must precede the use of m_preview: the page may have been destroyed during the wait, which
    // leaves the QPointer null.
    if (!self || !ticket.isCurrent())
        co_return;
    if (result.preview)
        m_preview->setPicture(result.preview->image, WatermarkPreview::Load::ready,
                              QSize(result.preview->width, result.preview->height));
    else
        m_preview->setPicture({}, WatermarkPreview::Load::failed);
}

QCoro::Task<> ImageWatermarkPage::loadMark(QString path)
{
    QPointer<ImageWatermarkPage> self(this);
    // The mark has its own guard, so choosing another main picture does not cancel a mark that is
    // still loading, and the reverse.
    const LatestRequestGuard::Ticket ticket = m_markLoads.take();
    m_preview->setMarkPicture({}, WatermarkPreview::Load::loading);
    auto load = loadImagePreviewInBackground(path, kMarkSide);
    const ImagePreviewLoad result = co_await load;
    if (!self || !ticket.isCurrent())
        co_return;
    if (result.preview)
        m_preview->setMarkPicture(result.preview->image, WatermarkPreview::Load::ready,
                                  QSize(result.preview->width, result.preview->height));
    else
        m_preview->setMarkPicture({}, WatermarkPreview::Load::failed);
}

// Draws the text mark off the GUI thread and hands the layer to the preview with its origin.
// Started by refresh() when an input of the layer has changed.
QCoro::Task<> ImageWatermarkPage::renderTextLayer()
{
    QPointer<ImageWatermarkPage> self(this);
    const LatestRequestGuard::Ticket ticket = m_layerRenders.take();
    const QString text = m_settings.text;
    const quint32 argb = WatermarkValues::argbFor(m_settings.textColor, m_settings.opacity);
    const int fontSize = WatermarkValues::wholeFontSize(m_settings.fontSize);
    const bool shadow = m_settings.shadow;
    // The lambda captures copies, because m_settings belongs to the GUI thread and may be edited
    // while the drawing runs.
    auto render = runInBackground([text, argb, fontSize, shadow] {
        QPoint origin;
        QImage layer = ImageWatermarkService::textMarkLayer(text, argb, fontSize, shadow, &origin);
        return std::make_pair(std::move(layer), origin);
    });
    const std::pair<QImage, QPoint> layer = co_await render;
    if (!self || !ticket.isCurrent())
        co_return;
    m_preview->setTextLayer(layer.first, layer.second);
}

QCoro::Task<> ImageWatermarkPage::selectFile()
{
    QPointer<ImageWatermarkPage> self(this);
    auto pick = pickImageFile(SinglePictureSource::extensions());
    // An empty result means no file was chosen, and the page stays as it was.
    const std::optional<QString> path = co_await pick;
    if (self && path)
        setImage(*path);
}

QCoro::Task<> ImageWatermarkPage::selectFolder()
{
    QPointer<ImageWatermarkPage> self(this);
    auto pick = pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    const QString chosen = *folder;
    // The folder is searched in the background so that a large one does not block the window. This
    // is the second wait, hence the second check of self below.
    auto search = runInBackground([chosen] { return SinglePictureSource::firstPictureIn(chosen); });
    const std::optional<PickedImage> found = co_await search;
    if (!self)
        co_return;
    if (found)
        setImage(found->path);
    else
        warn(QStringLiteral("image_tools.common.folder_no_images"), QStringLiteral("文件夹中没有找到支持的图片文件"));
}

QCoro::Task<> ImageWatermarkPage::handleDroppedFiles(QStringList paths)
{
    QPointer<ImageWatermarkPage> self(this);
    // However many paths are dropped, at most one picture comes back: three dropped files still
    // lead to a single setImage() call.
    auto resolve = runInBackground([paths] { return SinglePictureSource::resolveDroppedPaths(paths); });
    const std::optional<PickedImage> found = co_await resolve;
    if (!self)
        co_return;
    if (found)
        setImage(found->path);
    else
        warn(QStringLiteral("image_tools.effects.no_supported_image"), QStringLiteral("没有找到支持的图片文件"));
}

QCoro::Task<> ImageWatermarkPage::selectWatermarkImage()
{
    auto pick = SingleWatermarkActions::pickWatermarkImageFor(this, [this](const QString &path) {
        // Copied when the choice is made, not when the dialog opens, so edits made in between are
        // kept. Passing through updateSettings() also starts loading the mark.
        WatermarkSettings next = m_settings;
        next.watermarkImage = path;
        updateSettings(next);
    });
    co_await pick;
}

QCoro::Task<> ImageWatermarkPage::selectOutputDir()
{
    auto pick = pickOutputFolderFor(this, {}, [this](const QString &folder) {
        WatermarkSettings next = m_settings;
        next.outputDir = folder;
        updateSettings(next);
    });
    co_await pick;
}

// Checks the input, asks for a missing folder, then runs the service and reports through
// handleResult(). Returns before m_isProcessing is set leave the bar usable.
QCoro::Task<> ImageWatermarkPage::applyWatermark()
{
    QPointer<ImageWatermarkPage> self(this);
    if (!m_imagePath || m_isProcessing)
        co_return;
    if (!watermarkTextDrawable(m_container, m_settings))
        co_return;
    if (m_settings.outputMode == QLatin1String("custom") && m_settings.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // The state may have changed while the dialog was open: page closed, choice cancelled,
        // another run started or picture cleared. So the conditions are tested again, and
        // outputDir is read anew.
        if (!self || m_settings.outputDir.isEmpty() || m_isProcessing || !m_imagePath)
            co_return;
    }
    if (m_settings.isImageMode() && !m_settings.watermarkImage) {
        warn(QStringLiteral("image_tools.watermark.select_watermark_image"), QStringLiteral("请先选择水印图片"));
        co_return;
    }
    // No wait lies between the last test of this flag and this line, so two presses cannot both
    // get through.
    m_isProcessing = true;
    refresh();
    // The values in use are the ones of this press; edits meanwhile apply to the next.
    const WatermarkSettings settings = m_settings;
    // Copied because clearImage() may reset m_imagePath during the run, and the failure text below
    // still needs the path.
    const QString input = *m_imagePath;
    const std::optional<QString> output = WatermarkValues::outputPathFor(input, settings);
    const ImageWatermarkService *service = m_container.read(imageWatermarkServiceProvider);
    auto work = service->addWatermark(WatermarkValues::watermarkRequest(input, output, settings));
    auto ending = image_tool_operation::outcomeOf(std::move(work));
    const auto [result, failure] = co_await ending;
    if (!self)
        co_return; // the file is written; nobody is left to tell
    // Success is decided by the presence of a result. For a failure, the text about an unreadable
    // picture is preferred, and the general load error text is used when there is none.
    handleResult(result.has_value(), result ? result->outputPath : std::nullopt,
                 failure ? std::optional<QString>(
                     PictureFailure::unreadableText(m_container, failure, input).value_or(imageLoadErrorText(failure)))
                         : std::nullopt);
}

// Ends a run for both outcomes. The flag is cleared and the bar refreshed before the message is
// sent; a missing path or error becomes an empty string in the text.
void ImageWatermarkPage::handleResult(bool success, const std::optional<QString> &path,
                                      const std::optional<QString> &error)
{
    m_isProcessing = false;
    refresh();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (success) {
        feedback.success(i18n::tr(&m_container, QStringLiteral("image_tools.effects.output_file"),
                                  QStringLiteral("输出文件：{path}"),
                                  {{QStringLiteral("path"), path.value_or(QString())}}),
                         {.title = i18n::tr(&m_container, QStringLiteral("image_tools.watermark.complete"),
                                            QStringLiteral("水印添加完成！"))});
    } else {
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.watermark.failed"),
                                       QStringLiteral("处理失败: {error}"),
                                       {{QStringLiteral("error"), error.value_or(QString())}}));
    }
}

// For missing input, such as a folder without pictures or no mark chosen; a run that fails is
// reported by handleResult() instead.
void ImageWatermarkPage::warn(const QString &key, const QString &fallback, const TrArgs &args)
{
    m_container.notifier(appFeedbackProvider).warning(i18n::tr(&m_container, key, fallback, args));
}

// Brings the widgets in line with the state. It can be called repeatedly: an unchanged text layer
// is not drawn again.
void ImageWatermarkPage::refresh()
{
    const bool hasImage = m_imagePath.has_value();
    m_body->setCurrentIndex(hasImage ? 1 : 0);
    m_nameLabel->setText(m_imageName);
    m_panel->setSettings(m_settings);
    m_preview->setSettings(m_settings);
    // Holds just what the text layer is drawn from. A new output folder leaves the key equal and
    // starts no drawing, while a new opacity changes the colour value and does.
    const TextLayerKey layerKey{m_settings.text, WatermarkValues::argbFor(m_settings.textColor, m_settings.opacity),
                                WatermarkValues::wholeFontSize(m_settings.fontSize), m_settings.shadow};
    // In image mode the stored key is left alone, so text edits made there are noticed and drawn
    // on the return to text mode.
    if (!m_settings.isImageMode() && layerKey != m_textLayerKey) {
        // Stored before the drawing starts, so another refresh() during the wait does not start
        // the same one again.
        m_textLayerKey = layerKey;
        fireAndForget(renderTextLayer());
    }
    // Without a picture there is nothing to apply, so the layout gets no bar, and its options are
    // left until a picture is set.
    m_layout->setBottomBar(hasImage ? m_bottomBar : nullptr);
    if (!hasImage)
        return;
    const QString label =
        m_isProcessing
            ? i18n::tr(&m_container, QStringLiteral("image_tools.layout.processing"), QStringLiteral("处理中..."))
            : i18n::tr(&m_container, QStringLiteral("image_tools.full.quick_watermark"), QStringLiteral("添加水印"));
    // Enabled and loading are opposites: during a run the bar shows progress and takes no second
    // press.
    m_bottomBar->setOptions(
        {.label = label, .icon = QStringLiteral("add"), .enabled = !m_isProcessing, .isLoading = m_isProcessing});
}
