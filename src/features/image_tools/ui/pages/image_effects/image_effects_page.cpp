/*
 * Runs the page on which one picture is picked or dropped, adjusted under a live preview and saved
 * as a processed copy. setPicture starts loadPicture, which decodes on a worker and builds a
 * renderer; requestFrame then has renderFrames make frames of the current values. Handlers change
 * a member and call refresh, which brings the widgets in line with the members; new adjustments go
 * on to requestFrame as well. A coroutine may resume after the page is gone, so each holds a
 * QPointer to the page and tests it before touching members.
 */
#include "features/image_tools/ui/pages/image_effects/image_effects_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/focus/tab_reading_order.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_compress/compress_models.h"
#include "features/image_tools/ui/pages/image_effects/effects_preview.h"
#include "features/image_tools/ui/pages/image_effects/effects_settings_tabs.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The picture is decoded once, as large as the screen shows it at most.
int displaySide(const QWidget *widget)
{
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 1280;
    // geometry() is in logical pixels and the ratio turns it into device pixels. A 1920x1080
    // screen at 1.5 gives 2880x1620, whose longer side 2880 is cut to 2560; an 800x600 screen at 1
    // is raised to 1024.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return std::clamp(std::max(size.width(), size.height()), 1024, 2560);
}

} // namespace

// Reads both literals as UTF-8, since the fallbacks hold Chinese text that a Latin-1 conversion
// would garble.
QString ImageEffectsPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

ImageEffectsPage::ImageEffectsPage(ProviderContainer &container, int initialTab, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageEffectsPage());
    // Tiles come with the pictures, after the run button was made.
    keepTabChainInLayoutOrder(this);
    // A QWidget subclass draws a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopBar(column);

    // refresh picks the pages by index, so the drop zone has to be added first (0) and the editor
    // second (1).
    m_body = new QStackedWidget(this);
    m_dropZone = new ImageDropZone(
        m_container, m_theme,
        singleImageDropZoneOptions(text("image_tools.effects.select_image", "选择需要编辑的图片"),
                                   text("image_tools.effects.edit_hint", "调整颜色、添加滤镜、特效等"),
                                   QStringLiteral("auto_awesome")));
    connect(m_dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    m_body->addWidget(withPageMargin(m_dropZone));

    // Has to come before the editor layout below, which takes m_previewArea, and before
    // arrangeHeader and refresh, which use the header grid, the name label and the preview.
    buildPreviewArea();

    m_settings = new EffectsSettingsArea(m_container, m_theme, initialTab);
    connect(m_settings, &EffectsSettingsArea::adjustmentsChanged, this, &ImageEffectsPage::setAdjustments);
    connect(m_settings, &EffectsSettingsArea::chooseFolderRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    connect(m_settings, &EffectsSettingsArea::suffixChanged, this, &ImageEffectsPage::setSuffix);
    m_editor = new AdaptiveSidePanelLayout(m_previewArea, m_settings,
                                           {.primaryFlex = 2,
                                            .sidePanelFlex = 1,
                                            .minPrimaryWidth = 560,
                                            .minSidePanelWidth = 300,
                                            .maxSidePanelWidth = 380,
                                            .sidePanelWidthFactor = 0.3,
                                            .gap = 0,
                                            .stackedSidePanelMaxHeight = 380,
                                            .sidePanelColor = std::nullopt,
                                            .dividerColor = ThemeDataVisualX::semantic(m_theme).divider});
    m_body->addWidget(m_editor);
    column->addWidget(m_body, 1);

    m_bottomBar = new ActionBottomBar(m_theme, nullptr, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(saveImage()); });
    m_bottomBar->setObjectName(MCPDebugKeys::effectsBottomBar());
    column->addWidget(m_bottomBar);
    // The header grid is still empty here; arrangeHeader puts the name and the button into it.
    // refresh comes last because it dereferences the bar, the settings and the preview without a
    // test.
    arrangeHeader();
    refresh();
}

void ImageEffectsPage::buildTopBar(QVBoxLayout *column)
{
    QWidget *appBar = ImageToolLayout::buildAppBar(m_container, m_theme,
                                                   {text("image_tools.effects.title", "图片效果"),
                                                    text("image_tools.effects.subtitle", "调色、滤镜、特效"),
                                                    QStringLiteral("auto_awesome")},
                                                   this);
    m_reset = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("refresh"),
                                               text("image_tools.common.reset", "重置"), m_theme.colorScheme.onSurface);
    m_reset->setObjectName(MCPDebugKeys::effectsReset());
    connect(m_reset, &QToolButton::clicked, this, [this] { resetAll(); });
    column->addWidget(appBar);
}

void ImageEffectsPage::buildPreviewArea()
{
    m_previewArea = new QWidget;
    m_previewArea->setObjectName(MCPDebugKeys::effectsPreviewArea());
    m_previewColumn = new QVBoxLayout(m_previewArea);
    m_previewColumn->setSpacing(12);
    auto *header = new QWidget(m_previewArea);
    header->setObjectName(MCPDebugKeys::effectsPreviewHeader());
    m_headerGrid = new QGridLayout(header);
    m_headerGrid->setContentsMargins(0, 0, 0, 0);
    m_headerGrid->setHorizontalSpacing(12);
    m_headerGrid->setVerticalSpacing(6);
    m_nameLabel = new ElidingLabel(header);
    m_nameLabel->setObjectName(MCPDebugKeys::effectsFileName());
    applyTextStyle(m_nameLabel, m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface);
    m_replace = makeOutlinedButton(text("image_tools.effects.replace_image", "更换图片"), QStringLiteral("swap_horiz"),
                                   m_theme, header);
    m_replace->setObjectName(MCPDebugKeys::effectsReplaceImage());
    // Replacing only drops the picture and so leads back to the drop zone; no picker opens by
    // itself.
    connect(m_replace, &QPushButton::clicked, this, [this] { clearSelectedFile(); });
    // eventFilter reads the parent of m_nameLabel, so the label is made before the filter goes in.
    header->installEventFilter(this);
    m_previewColumn->addWidget(header);
    m_preview = new EffectsPreview(m_theme, text("image_tools.effects.viewing_original", "正在查看原图"),
                                   text("image_tools.effects.long_press_original", "长按查看原图"), m_previewArea);
    connect(m_preview, &EffectsPreview::longPressed, this, &ImageEffectsPage::setShowOriginal);
    // The blur is scaled by the width at which the picture is shown, so a new size may need a new
    // frame. requestFrame drops the call when the request comes out the same.
    connect(m_preview, &EffectsPreview::pictureGeometryChanged, this, [this] { requestFrame(); });
    m_previewColumn->addWidget(m_preview, 1);
}

ImageEffectsPage::~ImageEffectsPage() = default;

// Takes the margins and the compact state from the width of the whole page. The header is measured
// by itself in eventFilter, since it is narrower than the page when the settings stand beside it.
void ImageEffectsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double padding = AppLayoutConstraints::pagePadding(width());
    m_previewColumn->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    m_preview->setCompact(AppLayoutConstraints::isCompact(width()));
}

// The replace button stands beside the name, or under it on a narrow header.
bool ImageEffectsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_nameLabel->parentWidget())
        arrangeHeader();
    return QWidget::eventFilter(watched, event);
}

void ImageEffectsPage::arrangeHeader()
{
    const bool compact = AppLayoutConstraints::isCompact(m_nameLabel->parentWidget()->width());
    // A resize that stays on the same side of the compact limit changes nothing. The count is 0 on
    // the first call, so both widgets get placed even though m_headerCompact already starts out
    // false.
    if (compact == m_headerCompact && m_headerGrid->count() == 2)
        return;
    m_headerCompact = compact;
    // removeWidget does nothing for a widget that is not in the grid yet, so the first call can
    // pass through here too.
    m_headerGrid->removeWidget(m_nameLabel);
    m_headerGrid->removeWidget(m_replace);
    m_headerGrid->addWidget(m_nameLabel, 0, 0);
    if (compact)
        m_headerGrid->addWidget(m_replace, 1, 0, Qt::AlignRight);
    else
        m_headerGrid->addWidget(m_replace, 0, 1);
    m_headerGrid->setColumnStretch(0, 1);
}

// Shows the editor with the new name at once; the pixels follow from loadPicture. The adjustments
// stay, so the first frame of the new picture already carries them.
void ImageEffectsPage::setPicture(const PickedImage &picture)
{
    m_selectedFile = picture.path;
    m_selectedFileName = picture.name;
    refresh();
    fireAndForget(loadPicture(picture.path));
}

// Invalidating both guards makes a decode or a render still under way drop its result when it
// returns, so the old picture cannot come back. With m_renderer gone the loop in renderFrames ends
// as well. The adjustments, the folder and the suffix stay for the next picture.
void ImageEffectsPage::clearSelectedFile()
{
    m_pictureLoads.invalidate();
    m_frames.invalidate();
    m_renderer.reset();
    m_lastRequest.reset();
    m_selectedFile.reset();
    m_selectedFileName.reset();
    refresh();
}

// The path is taken by value because the coroutine outlives the call; a reference could dangle
// after the first co_await.
QCoro::Task<> ImageEffectsPage::loadPicture(QString path)
{
    QPointer<ImageEffectsPage> self(this);
    // A later load or clearSelectedFile makes this ticket stale. Pick A and then B: whichever
    // decode ends first, A fails isCurrent and only B reaches the preview.
    const LatestRequestGuard::Ticket ticket = m_pictureLoads.take();
    m_frames.invalidate();
    m_renderer.reset();
    m_lastRequest.reset();
    m_preview->setPicture({}, EffectsPreview::Load::loading);
    auto load = loadImagePreviewInBackground(path, displaySide(this));
    const ImagePreviewLoad result = co_await load;
    // Tested again after each co_await, the page before the ticket, because the lines that follow
    // use members.
    if (!self || !ticket.isCurrent())
        co_return;
    // m_renderer is still null here, so moving a slider asks for no frames of a picture that
    // failed to load.
    if (!result.preview) {
        m_preview->setPicture({}, EffectsPreview::Load::failed);
        co_return;
    }
    const QImage image = result.preview->image;
    // The renderer is built on a worker too, so its set-up does not hold up the window. The lambda
    // copies the QImage, which shares the pixels instead of duplicating them.
    auto make = runInBackground([image] { return std::make_shared<EffectsPreviewRenderer>(image); });
    const std::shared_ptr<EffectsPreviewRenderer> renderer = co_await make;
    if (!self || !ticket.isCurrent())
        co_return;
    // The order counts: requestFrame returns early without m_renderer, and currentRequest measures
    // the picture that setPicture has just handed to the preview.
    m_renderer = renderer;
    m_preview->setPicture(renderer->source(), EffectsPreview::Load::ready);
    requestFrame();
}

EffectsPreviewRequest ImageEffectsPage::currentRequest() const
{
    const EffectsAdjustments &v = m_values;
    EffectsPreviewRequest request{.matrix = EffectsFilterUtils::buildColorFilter(v.filter, v.brightness, v.contrast,
                                                                                 v.filterIntensity, v.gamma, v.hue,
                                                                                 v.saturation, v.sharpenAmount),
                                  .blur = EffectsFilterUtils::buildBlurFilter(v.blurType, v.blurAmount),
                                  .pixelsPerLogical = devicePixelRatioF()};
    // Source pixels per logical pixel on the screen: a source 2000 wide that is shown 800 wide
    // gives 2.5. While the shown width is 0, the device pixel ratio set above stays in use.
    const double shown = m_preview->pictureRect().width();
    if (m_renderer && shown > 0)
        request.pixelsPerLogical = m_renderer->source().width() / shown;
    // With a fixed 1, a resize gives an equal request for a picture without blur, and requestFrame
    // then skips the frame.
    if (request.blur.isNone())
        request.pixelsPerLogical = 1; // nothing depends on it
    return request;
}

// Moves that land while a frame is made wait as one request; the frame of a
// picture that is no longer shown is dropped.
void ImageEffectsPage::requestFrame()
{
    if (!m_renderer)
        return;
    // Compared only when idle. During a render the flag is set regardless, and the next round
    // reads the values afresh.
    if (!m_rendering && m_lastRequest && *m_lastRequest == currentRequest())
        return;
    // Set before the start, as renderFrames runs at once up to its first co_await and tests the
    // flag on the way.
    m_framePending = true;
    if (!m_rendering)
        fireAndForget(renderFrames());
}

// The one loop that makes frames; m_rendering keeps a second from starting. Five slider moves
// during one render lead to one more round with the last values, not to five.
QCoro::Task<> ImageEffectsPage::renderFrames()
{
    QPointer<ImageEffectsPage> self(this);
    m_rendering = true;
    while (m_framePending && m_renderer) {
        // Cleared before the values are read: a move that arrives during the co_await sets it
        // again and so gets a round of its own.
        m_framePending = false;
        const std::shared_ptr<EffectsPreviewRenderer> renderer = m_renderer;
        const EffectsPreviewRequest request = currentRequest();
        // Slider moves do not make this ticket stale, only a new load or a cleared picture does.
        // During a drag the frames in between are therefore still shown.
        const LatestRequestGuard::Ticket ticket = m_frames.take();
        m_lastRequest = request;
        // A failed render comes back as a value. An exception leaving the loop here would keep
        // m_rendering true, and no later request would start a frame.
        auto work = awaitOutcome(runInBackground([renderer, request] { return renderer->render(request); }), {});
        const Outcome<QImage> frame = co_await work;
        // Out of memory for a frame: the last one stays.
        if (!frame)
            Log::w(QStringLiteral("效果预览帧未能生成"), LogError(frame.error()));
        if (!self)
            co_return;
        // Counts every finished round, including one that failed or whose picture is no longer
        // shown.
        ++m_framesRendered;
        if (frame && ticket.isCurrent())
            m_preview->setFrame(*frame);
    }
    m_rendering = false;
}

// Needs no new frame: the preview has already been given the source by setPicture and the latest
// frame by setFrame.
void ImageEffectsPage::setShowOriginal(bool value)
{
    m_showOriginal = value;
    refresh();
}

// Puts back the default adjustments only; the picture, the folder and the suffix stay.
void ImageEffectsPage::resetAll()
{
    setAdjustments(EffectsAdjustments{});
}

// The border is not part of the preview request; refresh passes it on through setFrameStyle. A
// change to the border alone thus leaves the request equal, and an idle page renders nothing for
// it.
void ImageEffectsPage::setAdjustments(const EffectsAdjustments &values)
{
    m_values = values;
    refresh();
    requestFrame();
}

// Keeps the text as typed, spaces included, because refresh writes it back into the settings;
// trimming waits until saveImage.
void ImageEffectsPage::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    refresh();
}

QCoro::Task<> ImageEffectsPage::selectFile()
{
    QPointer<ImageEffectsPage> self(this);
    auto pick = EffectsActions::pickFile();
    const std::optional<PickedImage> picked = co_await pick;
    if (self && picked)
        setPicture(*picked);
}

QCoro::Task<> ImageEffectsPage::handleDroppedFiles(QStringList paths)
{
    QPointer<ImageEffectsPage> self(this);
    auto resolve = runInBackground([paths] { return EffectsActions::resolveDroppedPaths(paths); });
    const std::optional<PickedImage> found = co_await resolve;
    if (!self)
        co_return;
    // A drop without a usable picture leaves the current one in place, and the warning appears
    // only while the page is visible.
    if (found) {
        setPicture(*found);
    } else if (isVisible()) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("image_tools.effects.no_supported_image"),
                              QStringLiteral("没有找到支持的图片文件")));
    }
}

QCoro::Task<> ImageEffectsPage::selectOutputDir()
{
    QPointer<ImageEffectsPage> self(this);
    auto pick = CompressActions::pickFolder();
    const std::optional<QString> folder = co_await pick;
    // A choice that ends without a folder keeps the one set before.
    if (!self || !folder)
        co_return;
    m_outputDir = *folder;
    refresh();
}

// Saves one copy at a time. No co_await stands between the last test of m_isProcessing and setting
// it, so a second press cannot slip in between.
QCoro::Task<> ImageEffectsPage::saveImage()
{
    QPointer<ImageEffectsPage> self(this);
    if (!m_selectedFile || m_isProcessing)
        co_return;
    // selectOutputDir stores the choice in m_outputDir, so a dialog closed without a folder shows
    // here as a path that is still empty.
    if (m_outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // While the dialog was open the picture may have been cleared or another save begun, so
        // every condition is tested again.
        if (!self || m_outputDir.isEmpty() || !m_selectedFile || m_isProcessing)
            co_return;
    }
    m_isProcessing = true;
    refresh();
    // The values of this press; edits meanwhile apply to the next save.
    const QString input = *m_selectedFile;
    const std::optional<QString> name = m_selectedFileName;
    const QString folder = m_outputDir;
    // "  _warm " is saved as "_warm", while a suffix of nothing but spaces becomes "_effect".
    const QString trimmed = m_suffix.trimmed();
    const QString suffix = trimmed.isEmpty() ? QStringLiteral("_effect") : trimmed;
    const EffectsAdjustments values = m_values;
    const ImageEffectService *service = m_container.read(imageEffectServiceProvider);
    const ImageEffectParameters parameters = EffectsActions::parametersFor(input, name, folder, suffix, values);
    auto work = service->applyEffects(parameters);
    auto ending = image_tool_operation::outcomeOf(std::move(work));
    const auto [result, failure] = co_await ending;
    if (!self)
        co_return; // the file is written; nobody is left to tell
    // Reset on success and on failure alike, or the save button would stay disabled.
    m_isProcessing = false;
    refresh();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (result) {
        const QString title =
            i18n::tr(&m_container, QStringLiteral("image_tools.effects.save_success"), QStringLiteral("图片保存成功"));
        // Without an output path the title serves as the message too.
        const QString message = result->outputPath
                                    ? i18n::tr(&m_container, QStringLiteral("image_tools.effects.output_file"),
                                               QStringLiteral("输出文件：{path}"),
                                               {{QStringLiteral("path"), *result->outputPath}})
                                    : title;
        feedback.success(message, {.title = title});
    } else {
        // The text for an unreadable picture is tried first and names the file, or its path when
        // there is no name; if there is no such text, the general cause fills in.
        feedback.localFailure(i18n::tr(
            &m_container, QStringLiteral("image_tools.effects.save_failed_with_error"),
            QStringLiteral("保存失败: {error}"),
            {{QStringLiteral("error"), PictureFailure::unreadableText(m_container, failure, name.value_or(input))
                                           .value_or(PictureFailure::cause(m_container, failure))}}));
    }
}

// Copies the members into the widgets, not the other way round, and starts no render itself. Call
// it after a change to any member shown here.
void ImageEffectsPage::refresh()
{
    const bool hasFile = m_selectedFile.has_value();
    m_body->setCurrentIndex(hasFile ? 1 : 0);
    m_reset->setVisible(hasFile);
    m_bottomBar->setVisible(hasFile);
    m_nameLabel->setFullText(m_selectedFileName.value_or(QStringLiteral("image.jpg")));
    m_settings->setValues(m_values, m_outputDir, m_suffix);
    m_preview->setFrameStyle({.border = m_values.enableBorder,
                              .borderWidth = m_values.borderWidth,
                              .borderColor = m_values.borderColor,
                              .radius = m_values.borderRadius});
    m_preview->setShowOriginal(m_showOriginal);
    const QString label =
        m_isProcessing
            ? i18n::tr(&m_container, QStringLiteral("image_tools.layout.processing"), QStringLiteral("处理中..."))
            : i18n::tr(&m_container, QStringLiteral("image_tools.effects.save_image"), QStringLiteral("保存图片"));
    m_bottomBar->setOptions(
        {.label = label, .icon = QStringLiteral("save"), .enabled = !m_isProcessing, .isLoading = m_isProcessing});
}
