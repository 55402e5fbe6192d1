/*
 * Lets the user write one QR code image per line of text, with shared colours, error correction,
 * logo, size and format. Each control stores its value in m_settings and calls refresh(), which
 * pushes the whole state back to the controls and recomputes the status text and bottom bar. The
 * runner's changed() signal and the text field lead to the same refresh(). The logo has a second
 * path: its file path is stored at once, while its preview image is loaded in the background and
 * dropped if the choice has changed meanwhile.
 */
#include "features/image_tools/ui/pages/code_batch/image_batch_qrcode_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_content_area.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_runner.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

// The sections, bottom bar and layout must all exist before the closing refresh(), which uses them
// unchecked.
ImageBatchQrcodePage::ImageBatchQrcodePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageBatchQrcodePage());
    // Destroyed with the page as its child. The last text is the stem handed to the naming of the
    // output files.
    m_runner = new BatchCodeRunner(
        m_container, {"image_tools.batch_qrcode.complete", "批量生成完成: 成功 {success}, 失败 {failed}", "qrcode"},
        this);
    m_content = new BatchCodeContentArea(m_container, m_theme, QStringLiteral("image_tools.batch_qrcode."),
                                         qrText(m_container, "image_tools.batch_qrcode.input_hint",
                                                "每行一个内容，将为每行内容生成一个二维码，文件名使用内容命名"),
                                         *m_runner);
    m_content->setClearBelowUnderMedium(true);
    // Set once here, since the example does not depend on a setting and refresh() leaves it alone.
    m_content->setPlaceholder(qrText(m_container, "image_tools.batch_qrcode.example_hint",
                                     "示例：\nhttps://example.com\nhttps://example.org/about\n联系电话: 123456789\n"
                                     "WiFi密码: orvanewifi"));
    connect(m_content, &BatchCodeContentArea::linesChanged, this, &ImageBatchQrcodePage::refresh);
    connect(m_runner, &BatchCodeRunner::changed, this, &ImageBatchQrcodePage::refresh);

    // The section reports colours through callbacks and keeps no say over them: the stored values
    // come back to it through setColors() in refresh().
    m_style = new QrcodeStyleSection(
        m_container, m_theme,
        [this](const QColor &colour) {
            m_settings.foregroundColor = colour;
            refresh();
        },
        [this](const QColor &colour) {
            m_settings.backgroundColor = colour;
            refresh();
        });
    m_level = new QrcodeLevelSection(m_container, m_theme);
    connect(m_level, &QrcodeLevelSection::levelChosen, this, [this](const QString &level) {
        m_settings.errorCorrectionLevel = level;
        refresh();
    });
    // Choosing opens a picker and has to run detached, whereas removing takes effect at once. Both
    // end in setLogo(), so the path and the preview image change together.
    m_logo = new QrcodeLogoSection(
        m_container, m_theme, [this] { fireAndForget(selectLogo()); }, [this] { setLogo(std::nullopt); },
        [this](double fraction) {
            m_settings.logoSize = fraction;
            refresh();
        });
    auto *panel = new SettingsPanel(m_theme, qrText(m_container, "image_tools.qrcode.settings_title", "二维码设置"),
                                    {m_style, m_level, m_logo, buildOutputSection()});

    // Has no text yet; refresh() fills it and hides it while it is empty.
    m_status = new QLabel;
    m_status->setObjectName(MCPDebugKeys::batchQrcodeStatus());
    m_bottomBar = new ActionBottomBar(m_theme, m_status);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(generateBatchQRCodes()); });
    // Cancelling does not interrupt the file being written. The bar looks idle at once, but its
    // main button stays disabled until that file is done.
    connect(m_bottomBar, &ActionBottomBar::secondaryPressed, this, [this] { m_runner->cancel(); });
    m_bottomBar->setObjectName(MCPDebugKeys::batchQrcodeBottomBar());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_layout = new ImageToolLayout(
        m_container, m_theme,
        {qrText(m_container, "image_tools.batch_qrcode.title", "批量生成二维码"), {}, QStringLiteral("qr_code")},
        m_content, panel, this);
    column->addWidget(m_layout);
    refresh();
}

ImageBatchQrcodePage::~ImageBatchQrcodePage() = default;

// Runs while the panel is being put together and sets m_size, m_format and m_folder, which
// refresh() relies on.
QWidget *ImageBatchQrcodePage::buildOutputSection()
{
    m_size = new SliderSettingTile(m_theme, {.label = qrText(m_container, "image_tools.qrcode.image_size", "图片大小"),
                                             .min = 100,
                                             .max = 1000,
                                             .valueSuffix = QStringLiteral("px")});
    connect(m_size, &SliderSettingTile::valueChanged, this, [this](double value) {
        // The slider reports a double and the size is stored in whole pixels, cut and not rounded:
        // 349.9 becomes 349. refresh() then sets the slider to the stored value.
        m_settings.qrSize = int(std::trunc(value));
        refresh();
    });
    m_size->setObjectName(MCPDebugKeys::batchQrcodeSizeTile());
    // The chosen value is used twice later: as the format given to the service and as the file
    // extension of the job.
    m_format = new SelectSettingTile(
        m_theme, qrText(m_container, "image_tools.batch_qrcode.output_format", "输出格式"),
        {{QStringLiteral("PNG"), QStringLiteral("png"), {}}, {QStringLiteral("JPG"), QStringLiteral("jpg"), {}}});
    connect(m_format, &SelectSettingTile::valueChanged, this, [this](const QString &format) {
        m_settings.outputFormat = format;
        refresh();
    });
    m_format->setObjectName(MCPDebugKeys::batchQrcodeFormatTile());
    m_folder =
        new OutputFolderRow(m_theme, qrText(m_container, "image_tools.common.select_output_dir", "选择输出目录"));
    connect(m_folder, &QPushButton::clicked, this, [this] { fireAndForget(selectOutputDir()); });
    m_folder->setObjectName(MCPDebugKeys::batchQrcodeFolderRow());
    return codeOutputSection(m_container, m_theme, {m_size}, {m_format, m_folder});
}

void ImageBatchQrcodePage::refresh()
{
    m_style->setColors(m_settings.foregroundColor, m_settings.backgroundColor);
    // The level section is also told whether a logo is set, so adding or removing one has to pass
    // through refresh().
    m_level->setState(m_settings.errorCorrectionLevel, m_settings.logoPath.has_value());
    m_logo->setLogo(m_settings.logoPath, m_logoImage, m_logoLoading, m_settings.logoSize);
    m_size->setValue(m_settings.qrSize);
    m_format->setValue(m_settings.outputFormat);
    m_folder->setFolder(m_settings.outputDir);

    const int count = int(m_content->lines().size());
    const BatchCodeRunState &state = m_runner->state();
    // The index counts finished lines, so a run of five shows 0/5 until the first line returns.
    // After a cancel the second case applies if any line has finished; otherwise the status is
    // blank.
    if (state.isGenerating)
        m_status->setText(qrText(m_container, "image_tools.common.processing_count", "处理中: {index}/{total}",
                                 {{QStringLiteral("index"), QString::number(state.currentIndex)},
                                  {QStringLiteral("total"), QString::number(state.totalCount)}}));
    else if (state.hasOutcome())
        m_status->setText(qrText(m_container, "image_tools.common.completed_count",
                                 "完成: 成功 {success}, 失败 {failed}",
                                 {{QStringLiteral("success"), QString::number(state.successCount)},
                                  {QStringLiteral("failed"), QString::number(state.failedCount)}}));
    else
        m_status->clear();
    // An empty label is hidden so that it takes no room in the bar.
    m_status->setVisible(!m_status->text().isEmpty());
    ActionBottomBarOptions options;
    options.label = state.isGenerating
                        ? qrText(m_container, "image_tools.batch_qrcode.generating", "生成中...")
                        : qrText(m_container, "image_tools.batch_qrcode.generate_batch", "批量生成 ({count})",
                                 {{QStringLiteral("count"), QString::number(count)}});
    // A running batch keeps canStart() false, so the main button is disabled for its whole length.
    options.icon = QStringLiteral("play_arrow");
    // Idle after a cancel, but not startable until the old loop has returned.
    options.enabled = count > 0 && m_runner->canStart();
    options.isLoading = state.isGenerating;
    // The cancel button is offered while a run is shown as active. After a cancel it goes away,
    // although the runner may still be finishing a line.
    if (state.isGenerating) {
        options.secondaryLabel = qrText(m_container, "image_tools.common.cancel", "取消");
        options.secondaryEnabled = true;
    }
    m_bottomBar->setOptions(options);
    // The bar also stays when the field is emptied during a run; otherwise the cancel button would
    // vanish with the text. With no lines and no run, nullptr takes it away.
    m_layout->setBottomBar(count > 0 || state.isGenerating ? m_bottomBar : nullptr);
}

void ImageBatchQrcodePage::setLogo(const std::optional<QString> &path)
{
    m_settings.logoPath = path;
    // Cleared first, so the previous logo's picture is not shown beside the new path.
    m_logoImage = QImage();
    // A QCoro task runs at once up to its first wait, so the loading flag is already set when
    // refresh() below reads it.
    if (path)
        fireAndForget(loadLogo(*path));
    refresh();
}

// The path is taken by value because it is compared again after the wait, when the caller's string
// may be gone.
QCoro::Task<> ImageBatchQrcodePage::loadLogo(QString path)
{
    const QPointer<ImageBatchQrcodePage> self(this);
    m_logoLoading = true;
    auto load = loadImagePreviewInBackground(path, 512);
    const ImagePreviewLoad loaded = co_await load;
    // If logo B is chosen while A is still loading, A's result arrives with logoPath already at B
    // and is dropped, so a slow load cannot replace a newer picture.
    if (!self || m_settings.logoPath != path)
        co_return;
    m_logoLoading = false;
    // A failed load leaves an empty image but keeps logoPath, so the batch still passes that path
    // to the service.
    m_logoImage = loaded.preview ? loaded.preview->image : QImage();
    refresh();
}

QCoro::Task<> ImageBatchQrcodePage::selectLogo()
{
    const QPointer<ImageBatchQrcodePage> self(this);
    auto pick =
        pickImageFile({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")});
    const std::optional<QString> path = co_await pick;
    // Closing the picker without a choice keeps the current logo. self is tested first, since the
    // page may have gone while the picker was open.
    if (!self || !path)
        co_return;
    setLogo(*path);
}

QCoro::Task<> ImageBatchQrcodePage::selectOutputDir()
{
    // The choice is written straight into m_settings, where the runner's job callback finds it
    // when it asks again after the picker.
    auto pick = pickOutputFolderFor(this, m_settings.outputDir, [this](const QString &folder) {
        m_settings.outputDir = folder;
        refresh();
    });
    co_await pick;
}

QCoro::Task<> ImageBatchQrcodePage::generateBatchQRCodes()
{
    // The lines are fixed at the click. The folder callback is used when no output folder is set
    // yet, and the job callback is called several times, so it just reads.
    auto start = m_runner->start(
        m_content->lines(), [this] { return selectOutputDir(); },
        [this] {
            // Copied into the render function, so one batch keeps the same colours, logo and size
            // even if the controls are changed while it runs.
            const BatchQrcodeSettings values = m_settings;
            // The pointer is kept for the whole run without ownership, so the service has to live
            // at least that long.
            const ImageQrcodeRenderService *service = m_container.read(imageQrcodeRenderServiceProvider);
            auto render = [service, values](QString line, QString path, std::shared_ptr<const OutputFolder> folder) {
                return service->writeQRCode({line, values.qrSize, values.errorCorrectionLevel, values.foregroundColor,
                                             values.backgroundColor, values.outputFormat, values.logoPath,
                                             values.logoSize, path, folder});
            };
            return BatchCodeRunner::Job{values.outputDir, values.outputFormat, render};
        });
    // Finishes after the whole batch, or early when the runner declines to start; the runner shows
    // the result notice itself.
    co_await start;
}
