/*
 * Lets the user write one barcode image per line of text, with a live preview of the first line.
 * m_settings is the page's one copy of the choices: edits from the settings widgets and the folder
 * picker are stored there, and refresh() then brings the widgets, preview and start button into
 * line with it. refresh() also follows the text field and the runner's changed() signal, so
 * progress and button state need no separate path. Starting a batch hands the runner the lines, a
 * way to ask for a folder and a way to build the job.
 */
#include "features/image_tools/ui/pages/code_batch/image_batch_barcode_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/code/barcode_content_rules.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_content_area.h"
#include "features/image_tools/ui/pages/code_batch/batch_code_runner.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_refusal_text.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_symbology_table.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_view.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// refresh() uses the widgets without null checks, so everything it touches is built first and it
// is called last.
ImageBatchBarcodePage::ImageBatchBarcodePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageBatchBarcodePage());
    // The runner is a child of the page, so it is destroyed with it and its loop then stops at its
    // next check. The literals satisfy its need for text that outlives it.
    m_runner = new BatchCodeRunner(
        m_container, {"image_tools.batch_barcode.complete", "批量生成完成: 成功 {success}, 失败 {failed}", "barcode"},
        this);
    m_content = new BatchCodeContentArea(m_container, m_theme, QStringLiteral("image_tools.batch_barcode."),
                                         qrText(m_container, "image_tools.batch_barcode.input_hint",
                                                "每行一个内容，将为每行内容生成一个条形码，文件名使用内容命名"),
                                         *m_runner);
    m_content->setPreview(buildPreview());
    connect(m_content, &BatchCodeContentArea::linesChanged, this, &ImageBatchBarcodePage::refresh);
    connect(m_runner, &BatchCodeRunner::changed, this, &ImageBatchBarcodePage::refresh);

    m_settingsWidgets = new BarcodeSettings(m_container, m_theme, QStringLiteral("image_tools.batch_barcode."), this);
    // The edited state replaces m_settings as a whole, output folder included, so the widgets must
    // report a complete state and not just the changed value.
    connect(m_settingsWidgets, &BarcodeSettings::stateEdited, this, [this](const BarcodeSettingsState &state) {
        m_settings = state;
        refresh();
    });
    // A slot cannot wait for a coroutine, so the picker is started detached.
    connect(m_settingsWidgets, &BarcodeSettings::pickFolderRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    // Created empty, because the text depends on the chosen type and is filled in by refresh().
    m_description = makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary);
    m_description->setObjectName(MCPDebugKeys::batchBarcodeDescription());
    m_description->setWordWrap(true);
    // The label is also left to refresh(), which puts the line count in it.
    m_start = makeFilledButton({}, QStringLiteral("play_arrow"), m_theme);
    m_start->setObjectName(MCPDebugKeys::batchBarcodeStart());
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_start->setMinimumHeight(44);
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(generateBatchBarcodes()); });
    // The description and start button are placed inside sections made by m_settingsWidgets, so
    // both must exist before the panel is put together.
    auto *panel = new SettingsPanel(m_theme,
                                    qrText(m_container, "image_tools.batch_barcode.settings_title", "条形码设置"),
                                    {m_settingsWidgets->typeSection(m_description), m_settingsWidgets->sizeSection(),
                                     m_settingsWidgets->styleSection(), m_settingsWidgets->outputSection(m_start)});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        new ImageToolLayout(m_container, m_theme,
                            {qrText(m_container, "image_tools.batch_barcode.title", "批量生成条形码"),
                             qrText(m_container, "image_tools.batch_barcode.subtitle", "每行内容生成一张条形码图片"),
                             QStringLiteral("view_column")},
                            m_content, panel, this));
    refresh();
}

ImageBatchBarcodePage::~ImageBatchBarcodePage() = default;

QWidget *ImageBatchBarcodePage::buildPreview()
{
    // Built without a parent; the constructor passes the returned widget to the content area,
    // which puts it in its layout.
    m_preview = new QWidget;
    m_preview->setObjectName(MCPDebugKeys::batchBarcodePreview());
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeTextLabel(qrText(m_container, "image_tools.batch_barcode.preview_first", "预览 (第一条)"),
                                    m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface, m_preview));
    m_previewCard = new QFrame(m_preview);
    // In the barcode's own background colour, whatever the theme.
    m_previewCard->setProperty("themeFixed", true);
    // The style sheet set in refresh() selects the card by a literal id, so this object name has
    // to stay equal to that id or the background is lost.
    m_previewCard->setObjectName(MCPDebugKeys::batchBarcodePreviewCard());
    auto *card = new QVBoxLayout(m_previewCard);
    card->setContentsMargins(16, 16, 16, 16);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    m_view = new BarcodeView(status.error, m_previewCard);
    card->addWidget(m_view, 0, Qt::AlignCenter);
    // Shares the card with m_view; refresh() shows one of the two, depending on whether the first
    // line can be encoded.
    m_previewError = new QLabel(m_previewCard);
    m_previewError->setObjectName(MCPDebugKeys::batchBarcodeFormatError());
    m_previewError->setWordWrap(true);
    m_previewError->setAlignment(Qt::AlignCenter);
    m_previewError->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(status.error)));
    card->addWidget(m_previewError);
    column->addWidget(m_previewCard);
    return m_preview;
}

void ImageBatchBarcodePage::refresh()
{
    // The stored state goes back to the widgets on every refresh, so changes made outside them,
    // such as a folder picked while starting, show up too.
    m_settingsWidgets->setState(m_settings);
    m_description->setText(BarcodeSymbologyTable::description(m_container, m_settings.type));
    // Hidden when the type has no description, so that no empty row is left in the section.
    m_description->setVisible(!m_description->text().isEmpty());
    m_content->setPlaceholder(BarcodeSymbologyTable::batchHint(m_container, m_settings.type));

    const QStringList lines = m_content->lines();
    // value(0) gives an empty string for an empty list, which hides the preview instead of reading
    // past the end.
    const QString firstLine = lines.value(0);
    m_preview->setVisible(!firstLine.isEmpty());
    m_previewCard->setStyleSheet(QStringLiteral("#batch_barcode_preview_card { background: %1; border-radius: 8px; }")
                                     .arg(cssColor(m_settings.background)));
    if (!firstLine.isEmpty()) {
        // The check covers the first line alone and does not affect the start button: a batch
        // whose first line is refused can still be started.
        const BarcodeContentCheck checked =
            BarcodeContentRules::check(ImageBarcodeService::barcodeForType(m_settings.type), firstLine);
        m_view->setVisible(checked.accepted());
        m_previewError->setVisible(!checked.accepted());
        // The preview is drawn at 80 percent of the output size, cut to whole pixels: a width of
        // 301 becomes 240. On refusal both refusal and error are dereferenced, so check() has to
        // fill both whenever accepted() is false.
        if (checked.accepted())
            m_view->setLook({m_settings.type, firstLine, m_settings.foreground, m_settings.background,
                             int(m_settings.width * 0.8), int(m_settings.height * 0.8), m_settings.showText});
        else
            m_previewError->setText(
                qrText(m_container, "image_tools.batch_barcode.format_error", "格式错误: {error}",
                       {{QStringLiteral("error"), barcodeRefusalText(m_container, *checked.refusal, *checked.error)}}));
    }

    const BatchCodeRunState &state = m_runner->state();
    // After a cancel isGenerating is already false while the last line is still being written;
    // canStart() keeps the button disabled for that stretch.
    m_start->setEnabled(!lines.isEmpty() && !state.isGenerating && m_runner->canStart());
    // The label follows isGenerating, so it returns to the line count at once on cancel, even
    // though the button may still be disabled.
    m_start->setText(state.isGenerating
                         ? qrText(m_container, "image_tools.batch_barcode.generating", "生成中...")
                         : qrText(m_container, "image_tools.batch_barcode.generate_batch", "批量生成 ({count})",
                                  {{QStringLiteral("count"), QString::number(lines.size())}}));
    m_start->setIcon(state.isGenerating
                         ? busyRingIcon(m_theme.colorScheme.onPrimary)
                         : AppIcons::icon(QStringLiteral("play_arrow"), m_theme.colorScheme.onPrimary, 18));
}

QCoro::Task<> ImageBatchBarcodePage::selectOutputDir()
{
    // Serves both the folder button and the runner's folder question. It returns nothing, because
    // the runner learns the result by reading outputDir through the job callback afterwards.
    auto pick = pickOutputFolderFor(this, m_settings.outputDir, [this](const QString &folder) {
        m_settings.outputDir = folder;
        refresh();
    });
    co_await pick;
}

QCoro::Task<> ImageBatchBarcodePage::generateBatchBarcodes()
{
    // The lines are taken now, at the click, so edits made while the folder picker is open do not
    // reach this batch.
    auto start = m_runner->start(
        m_content->lines(), [this] { return selectOutputDir(); },
        [this] {
            // A copy, so that settings changed during the run do not mix two looks or formats in
            // one batch.
            const BarcodeSettingsState values = m_settings;
            // Held as a plain pointer by the render function, so the service must outlive the run.
            const ImageBarcodeService *service = m_container.read(imageBarcodeServiceProvider);
            // The line, path and folder come from the runner for each file; everything else is the
            // same for the whole batch.
            auto render = [service, values](QString line, QString path, std::shared_ptr<const OutputFolder> folder) {
                return service->writeBarcode({line, values.type, values.width, values.height, values.foreground,
                                              values.background, values.showText, values.format, path, folder});
            };
            // The format doubles as the file extension, which keeps the names in step with what is
            // written.
            return BatchCodeRunner::Job{values.outputDir, values.format, render};
        });
    co_await start;
}
