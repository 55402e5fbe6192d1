/*
 * Runs the colour analysis of one picture and mirrors its state into a shell and a result panel. A
 * picked or dropped path goes to loadImage(), which drops the old results, starts a preview load
 * and then awaits analyzeColors(). Methods and callbacks change the members first and then call
 * refresh(), which pushes the whole state into both widgets. Analyses and previews each have their
 * own request guard, since a new load, a new colour count or a clear can overtake work still in
 * flight.
 */
#include "features/image_tools/ui/pages/image_color_analysis/image_color_analysis_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_color_analysis_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_result_panel.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

ImageColorAnalysisPage::ImageColorAnalysisPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageColorAnalysisPage());
    // Must exist before the shell, which takes it as a constructor argument.
    m_panel = new ColorAnalysisResultPanel(m_container, m_theme);
    connect(m_panel, &ColorAnalysisResultPanel::pickRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_panel, &ColorAnalysisResultPanel::colorCountChosen, this, &ImageColorAnalysisPage::setColorCount);
    connect(m_panel, &ColorAnalysisResultPanel::copyRequested, this, &ImageColorAnalysisPage::copyHex);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_shell = new AnalysisPageShell(
        m_container, m_theme,
        {.objectName = QStringLiteral("color_shell"),
         .title = analysisText(m_container, "image_tools.color_analysis.title", "色彩分析"),
         .icon = QStringLiteral("palette"),
         .clearText = analysisText(m_container, "image_tools.common.clear", "清空"),
         .loadingText = analysisText(m_container, "image_tools.color_analysis.analyzing", "正在分析色彩..."),
         .zone = {.title = analysisText(m_container, "image_tools.color_analysis.select_image", "选择图片进行色彩分析"),
                  .subtitle =
                      analysisText(m_container, "image_tools.color_analysis.subtitle", "提取图片的主色调和颜色分布"),
                  .icon = QStringLiteral("palette"),
                  .supportedFormats = analysisPictureFormats()}},
        m_panel, this);
    connect(m_shell, &AnalysisPageShell::selectImageRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_shell, &AnalysisPageShell::imageDropped, this,
            [this](const QString &path) { fireAndForget(loadImage(path)); });
    connect(m_shell, &AnalysisPageShell::clearRequested, this, [this] { clearImage(); });
    column->addWidget(m_shell);
    // Both widgets exist by now, and refresh() uses them unchecked. With no path yet, the shell
    // starts in its empty view.
    refresh();
}

ImageColorAnalysisPage::~ImageColorAnalysisPage() = default;

QCoro::Task<> ImageColorAnalysisPage::selectFile()
{
    // The page can be destroyed while the picker is open, so this pointer is tested before any
    // member is used after the await.
    const QPointer<ImageColorAnalysisPage> self(this);
    auto pick = pickImageFile({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                               QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")});
    const std::optional<QString> path = co_await pick;
    // No path means that nothing was picked; the picture and colours on screen then stay as they
    // are.
    if (!self || !path)
        co_return;
    auto load = loadImage(*path);
    co_await load;
}

// The path is taken by value so that the coroutine owns it: a caller's string, such as the drop
// signal's argument, may be gone once the coroutine is suspended.
QCoro::Task<> ImageColorAnalysisPage::loadImage(QString path)
{
    // The colours on screen always belong to the path on screen.
    m_path = path;
    m_colors.clear();
    m_stats.reset();
    m_picture = QImage();
    // Preview and analysis run independently and may finish in either order; each callback stores
    // its own part and refreshes.
    showAnalysisPreview(this, path, m_previews.take(), 1600, [this](const QImage &picture) {
        m_picture = picture;
        refresh();
    });
    auto analyze = analyzeColors();
    co_await analyze;
}

QCoro::Task<> ImageColorAnalysisPage::analyzeColors()
{
    // setColorCount() relies on this check, because it calls here even when no picture is loaded.
    if (!m_path)
        co_return;
    const LatestRequestGuard::Ticket ticket = m_analyses.take();
    // A copy, because m_path can be replaced or reset while the analysis is running.
    const QString path = *m_path;
    m_analyzing = true;
    refresh();
    const ImageColorAnalysisService *service = m_container.read(imageColorAnalysisServiceProvider);
    auto analyze = showAnalysisOutcome(
        m_container, this, ticket, path, awaitOutcome(service->analyze({path, m_colorCount}), imageLoadErrorText),
        {"image_tools.color_analysis.failed", "分析失败: {error}"}, [this](const Outcome<ImageColorAnalysis> &result) {
            // Cleared on success and on failure, or the shell would stay in its loading view.
            m_analyzing = false;
            // A failure leaves colours and statistics alone: they are empty after loadImage(), but
            // still the previous result when only the colour count was changed.
            if (result) {
                m_colors = result->colors;
                m_stats = result->stats;
            }
            refresh();
        });
    co_await analyze;
}

void ImageColorAnalysisPage::setColorCount(int count)
{
    m_colorCount = count;
    // Needed although analyzeColors() refreshes too: without a path that method returns early, and
    // the panel would not get the new count.
    refresh();
    fireAndForget(analyzeColors());
}

void ImageColorAnalysisPage::copyHex(const QString &hex)
{
    Clipboard *clipboard = Platform::instance().clipboard.get();
    // Returns before the notice, so that nothing is reported as copied when there is no clipboard.
    if (!clipboard)
        return;
    clipboard->setText(hex);
    m_container.notifier(appFeedbackProvider)
        .info(analysisText(m_container, "image_tools.color_analysis.copied", "已复制: {hex}",
                           {{QStringLiteral("hex"), hex}}));
}

void ImageColorAnalysisPage::clearImage()
{
    // Requests in flight are invalidated before the state is reset, so that a late answer does not
    // bring the cleared picture back.
    m_analyses.invalidate();
    m_previews.invalidate();
    m_path.reset();
    m_colors.clear();
    m_stats.reset();
    // Reset by hand, because the callback that normally does it belongs to the analysis just
    // invalidated.
    m_analyzing = false;
    m_picture = QImage();
    refresh();
}

void ImageColorAnalysisPage::refresh()
{
    // The path is tested first, so the page is empty without one whatever m_analyzing says. A
    // failed analysis also ends in the result view, since its path is still set.
    if (!m_path)
        m_shell->setView(AnalysisPageShell::View::empty);
    else
        m_shell->setView(m_analyzing ? AnalysisPageShell::View::loading : AnalysisPageShell::View::result);
    m_panel->setValues({.path = m_path.value_or(QString()),
                        .picture = m_picture,
                        .colors = m_colors,
                        .stats = m_stats,
                        .colorCount = m_colorCount});
}
