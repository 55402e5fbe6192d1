/*
 * Lets the user collect images, choose a folder and settings, and convert the list one file after
 * another. Picked, scanned and dropped paths meet in addPaths(), which fills the model or, during
 * a run, parks them in m_waiting. start() walks the model's rows, writes each outcome back and
 * reports the totals, while cancel() only raises a flag that the walk reads between files. State
 * lives in the model and a few members; after a change, refresh() redraws the widgets from them.
 * The waiting steps are coroutines, so the page may be gone when they resume.
 */
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/batch_output_folder.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/data/services/image_convert_coordinator_provider.h"
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_convert_sections.h"
#include "features/convert/ui/widgets/convert_folder_scan.h"
#include "features/convert/ui/widgets/convert_tool_layout.h"
#include "features/convert/ui/widgets/inputs/convert_settings_panel.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

// The order matters: the model must exist before the file grid that shows it, and refresh() comes
// last because it touches widgets from every part built here.
BatchImageConvertPage::BatchImageConvertPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_policy(ConvertCapabilityPolicy::forFlavor(AppFlavor::lite))
{
    // m_theme is the page's own copy, and the parts built below are styled from it.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::batchImageConvertPage());
    m_model = new BatchImageListModel(&m_container, this);
    const ColorScheme &scheme = m_theme.colorScheme;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_header = new BatchImageHeaderCard(m_container, m_theme, content);
    connect(m_header, &BatchImageHeaderCard::scanFolderRequested, this, [this] { fireAndForget(scanFolder()); });
    connect(m_header, &BatchImageHeaderCard::pickFilesRequested, this, [this] { fireAndForget(pickFiles()); });
    connect(m_header, &BatchImageHeaderCard::pickOutputFolderRequested, this,
            [this] { fireAndForget(pickOutputFolder()); });
    column->addWidget(m_header);

    // Called at this point so that the list lands between the header card and the action buttons
    // in the column.
    buildFileList(content, column);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_start = makeFilledButton(text("convert_tools.start", "开始转换"), QStringLiteral("play_arrow"), m_theme, content);
    m_start->setObjectName(MCPDebugKeys::convertLiteBatchStartConvert());
    m_start->setMinimumHeight(44);
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(start()); });
    actions->addWidget(m_start, 1);
    m_cancel = makeOutlinedButton(text("common.cancel", "取消"), QStringLiteral("stop"), m_theme, content);
    m_cancel->setObjectName(MCPDebugKeys::convertLiteBatchCancelConvert());
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    actions->addWidget(m_cancel);
    column->addLayout(actions);
    m_summary =
        makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, content);
    m_summary->setObjectName(MCPDebugKeys::batchImageSummary());
    column->addWidget(m_summary);

    m_settings = createBatchImageSettingsPanel(
        m_container, m_theme, m_policy.imageOutputFormats(),
        i18n::tr(&m_container, QStringLiteral("convert_tools.batch.hint"), m_policy.batchImageHint()));
    connect(m_settings, &ConvertSettingsPanel::targetSelected, this, &BatchImageConvertPage::changeTargetFormat);
    connect(m_settings, &ConvertSettingsPanel::qualityChanged, this, &BatchImageConvertPage::setQuality);
    connect(m_settings, &ConvertSettingsPanel::losslessChanged, this, &BatchImageConvertPage::setLossless);

    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme, {text("convert_tools.batch.title", "批量图片转换"), {}, QStringLiteral("burst_mode")},
        this);
    m_clear = makeTextButton(text("convert_tools.detection.clear", "清空"), QStringLiteral("clear_all"), scheme.primary,
                             appBar);
    m_clear->setObjectName(MCPDebugKeys::batchImageClear());
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    // The cast holds only while buildAppBar() lays its bar out in a QHBoxLayout. Index count() - 1
    // puts the button just before the bar's last item.
    auto *barRow = static_cast<QHBoxLayout *>(appBar->layout());
    barRow->insertWidget(barRow->count() - 1, m_clear);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ConvertToolLayout(m_theme, appBar, content, m_settings, this));
    refresh();
}

// Nests frame, drop area, then hint and grid. The frame carries the border that refresh()
// restyles, and the drop area covers both the hint and the tiles, so files can be dropped on a
// filled list as well.
void BatchImageConvertPage::buildFileList(QWidget *content, QVBoxLayout *column)
{
    m_listFrame = new QFrame(content);
    m_listFrame->setObjectName(MCPDebugKeys::batchImageListFrame());
    auto *frameColumn = new QVBoxLayout(m_listFrame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    m_listArea = new FileDropArea(m_listFrame);
    m_listArea->setObjectName(MCPDebugKeys::batchImageListArea());
    connect(m_listArea, &FileDropArea::filesDropped, this, &BatchImageConvertPage::dropFiles);
    connect(m_listArea, &FileDropArea::dragEntered, this, [this] { setListHover(true); });
    connect(m_listArea, &FileDropArea::dragLeft, this, [this] { setListHover(false); });
    frameColumn->addWidget(m_listArea);
    auto *areaColumn = new QVBoxLayout(m_listArea);
    // The tiles' half gap completes the margin.
    const int half = BatchImageFileGrid::kTileGap / 2;
    // Were the gap 8, half would be 4: a side margin of 12 plus 4 around the tile gives 16.
    areaColumn->setContentsMargins(16 - half, 16, 16 - half, 16 - half);
    areaColumn->setSpacing(12 - half);
    m_listHint =
        makeTextLabel({}, m_theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(m_theme).textSecondary, m_listArea);
    m_listHint->setObjectName(MCPDebugKeys::batchImageListHint());
    m_listHint->setAlignment(Qt::AlignCenter);
    areaColumn->addWidget(m_listHint);
    m_grid = new BatchImageFileGrid(m_container, m_theme, m_model, m_listArea);
    connect(m_grid, &BatchImageFileGrid::openRequested, this,
            [this](const QString &path) { fireAndForget(m_container.read(fileUtilsServiceProvider)->openFile(path)); });
    areaColumn->addWidget(m_grid);
    column->addWidget(m_listFrame);
}

BatchImageConvertPage::~BatchImageConvertPage() = default;

// Keys are plain ASCII, but the fallbacks hold Chinese text and must be decoded as UTF-8;
// fromLatin1() would garble them.
QString BatchImageConvertPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

const QList<BatchImageFile> &BatchImageConvertPage::files() const
{
    return m_model->files();
}

// Counts are taken from the model at the time of the call, so the text follows a run while it is
// going on.
QString BatchImageConvertPage::summaryText() const
{
    return i18n::tr(&m_container, QStringLiteral("convert_tools.batch.summary"),
                    QStringLiteral("完成：{completed}，失败：{failed}"),
                    {{QStringLiteral("completed"), m_model->count(BatchImageStatus::completed)},
                     {QStringLiteral("failed"), m_model->count(BatchImageStatus::failed)}});
}

void BatchImageConvertPage::addPaths(const QStringList &paths)
{
    // The run walks the list in place: later arrivals wait for its end.
    if (m_converting) {
        // start() hands these back to addPaths() after it has reported a run's outcome.
        m_waiting << paths;
        return;
    }
    m_model->addPaths(paths);
    // The outcome of an earlier run no longer describes the changed list, so it is hidden.
    setResultShown(false);
    refresh();
}

// Replaces the list, where scanning and dropping add to it. An empty pick leaves the old list
// alone.
QCoro::Task<> BatchImageConvertPage::pickFiles()
{
    if (m_converting)
        co_return;
    // A QPointer turns null when the page is destroyed. After a co_await it must be tested before
    // any member is touched, because this may dangle by then.
    QPointer<BatchImageConvertPage> self(this);
    auto pick = pickImageFiles(m_policy.imageInputExtensions());
    const QStringList paths = co_await pick;
    // m_converting is tested again because a run can start while the dialog is open, and clearing
    // the list would pull the rows from under it.
    if (!self || paths.isEmpty() || m_converting)
        co_return;
    m_model->clear();
    addPaths(paths);
}

QCoro::Task<> BatchImageConvertPage::scanFolder()
{
    if (m_converting)
        co_return;
    QPointer<BatchImageConvertPage> self(this);
    // The leading :: selects the free function; without it the name would find the member of the
    // same name, which returns no folder.
    auto pick = ::pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    // The background work gets its own copies of the folder and the extensions, so it needs
    // nothing from the page, which may be destroyed meanwhile.
    const QString chosen = *folder;
    const QStringList extensions = m_policy.imageInputExtensions();
    // A listing error goes on to whoever started the scan (the uncaught-error handler).
    auto scan = runInBackground([chosen, extensions] { return scanFolderForImages(chosen, extensions); });
    const QStringList found = co_await scan;
    if (!self)
        co_return;
    if (found.isEmpty()) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("no_supported_images_in_folder"),
                              QStringLiteral("文件夹中没有找到支持的图片文件")));
        co_return;
    }
    // A run that began during the scan needs no check here, as addPaths() then parks the files.
    addPaths(found);
}

// Filters by the same extension list that the picker and the folder scan get; paths that don't
// match are dropped without a message.
void BatchImageConvertPage::dropFiles(const QStringList &paths)
{
    const QStringList extensions = m_policy.imageInputExtensions();
    QStringList accepted;
    for (const QString &path : paths) {
        if (ImageFolderScanner::hasExtension(path, extensions))
            accepted << path;
    }
    addPaths(accepted);
}

// May be used during a run: start() works from its own copy of the folder, so a new choice counts
// from the next run.
QCoro::Task<> BatchImageConvertPage::pickOutputFolder()
{
    QPointer<BatchImageConvertPage> self(this);
    auto pick = ::pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    if (self && folder) {
        m_outputFolder = *folder;
        refresh();
    }
}

// Also forgets the output folder, so the next run needs a new choice. Refused during a run, whose
// loop relies on the rows staying in place.
void BatchImageConvertPage::clear()
{
    if (m_converting)
        return;
    m_model->clear();
    m_outputFolder.reset();
    setResultShown(false);
    refresh();
}

void BatchImageConvertPage::cancel()
{
    if (!m_converting)
        return;
    // Only a request: the file in work is finished, and the loop in start() stops before the next
    // one. The flag stays set until the next run resets it.
    m_cancelling = true;
    m_container.notifier(appFeedbackProvider)
        .warning(i18n::tr(&m_container, QStringLiteral("feedback.cancelling"),
                          QStringLiteral("正在取消，当前文件处理完成后停止")));
    refresh();
}

void BatchImageConvertPage::changeTargetFormat(const QString &label)
{
    m_target = label;
    refresh();
}

// A change during a run applies from the next file on, since the loop reads m_quality anew for
// each one.
void BatchImageConvertPage::setQuality(int quality)
{
    m_quality = quality;
    refresh();
}

void BatchImageConvertPage::setLossless(bool lossless)
{
    m_lossless = lossless;
    refresh();
}

// Runs the whole batch: prepares the folder, converts row by row, settles what a vanished folder
// took with it, then gives one closing message. Files are awaited one at a time, so no two
// conversions of a run overlap.
QCoro::Task<> BatchImageConvertPage::start()
{
    if (m_model->rowCount() == 0 || m_converting)
        co_return;
    if (!m_outputFolder) {
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("feedback.select_output_first"),
                              QStringLiteral("请先选择输出目录")));
        co_return;
    }
    QPointer<BatchImageConvertPage> self(this);
    const QString folder = *m_outputFolder;
    // Set before the first co_await. From here a second start returns at once, clear() and
    // pickFiles() refuse, and addPaths() parks, so row numbers stay valid across the waits below.
    m_converting = true;
    m_cancelling = false;
    setResultShown(false);
    m_model->resetAll();
    refresh();
    // Made once: a folder that goes mid-run ends the run, never made again.
    BatchOutputFolder runFolder;
    bool folderGone = false;
    try {
        auto starting = BatchOutputFolder::start(folder);
        runFolder = co_await starting;
        if (!self)
            co_return;
        // Thrown inside the try so that the handler below puts the page back to idle before the
        // error goes on to the caller.
        if (!runFolder.folder())
            throw FileSystemError(QStringLiteral("无法创建输出目录"), folder);
        const QString extension = m_policy.outputExtension(m_target);
        const ImageConvertCoordinator *coordinator = m_container.read(imageConvertCoordinatorProvider);
        for (int row = 0; row < m_model->rowCount() && !folderGone; ++row) {
            if (m_cancelling)
                break;
            // A copy, not a reference into the model: it is held across the wait and reaches the
            // model only through setEntry(), once as processing and once with the outcome.
            BatchImageFile entry = m_model->files().at(row);
            // Each file reads the settings as they are when it starts.
            const QString input = entry.path;
            const QString output = QDir(folder).filePath(
                LiteOutputFileTarget::fileNameFromInput(extension, input, QStringLiteral("_converted")));
            const bool lossless = m_lossless;
            const int quality = m_quality;
            const QString target = m_target;
            entry.status = BatchImageStatus::processing;
            m_model->setEntry(row, entry);
            // Slots connected directly run inside this call and could destroy the page, hence the
            // test right after it.
            Q_EMIT fileStarted(row);
            if (!self)
                co_return;
            auto work =
                coordinator->convert(ImageConvertRequest{input, lossless, output, quality, target, runFolder.folder()});
            const ImageConvertResult result = co_await work;
            if (!self)
                co_return;
            entry.status = result.success ? BatchImageStatus::completed : BatchImageStatus::failed;
            entry.outputPath = result.success ? result.outputPath : std::nullopt;
            const QString error = result.errorMessage.value_or(QString());
            // A text from unreadableText() wins; otherwise the converter's own message is shown,
            // which may be empty. Success clears the error.
            entry.error = result.success ? QString()
                                         : PictureFailure::unreadableText(m_container, error, input).value_or(error);
            m_model->setEntry(row, entry);
            // A failure may lie with the file or with the folder, so the folder is looked at only
            // now. If it is gone the loop ends, as the remaining files would have nowhere to go.
            if (!result.success) {
                auto looking = runFolder.gone();
                folderGone = co_await looking;
                if (!self)
                    co_return;
            }
        }
        // Say five files, with two completed when the folder vanishes during the third. The third
        // has failed already, the first two turn to failed if their outputs are lost, and the last
        // two were not attempted. The counts below are taken after this correction.
        if (folderGone) {
            // Results that went with the folder are not offered as written.
            auto looking = BatchOutputFolder::lostOutputs(m_model->files(), [](const BatchImageFile &file) {
                return file.status == BatchImageStatus::completed ? file.outputPath : std::nullopt;
            });
            const QStringList lost = co_await looking;
            if (!self)
                co_return;
            for (int row = 0; row < m_model->rowCount(); ++row) {
                BatchImageFile file = m_model->files().at(row);
                if (file.status != BatchImageStatus::completed || !lost.contains(file.outputPath.value_or(QString())))
                    continue;
                file.status = BatchImageStatus::failed;
                file.outputPath.reset();
                m_model->setEntry(row, file);
            }
        }
    } catch (...) {
        // Without this reset a failed run would leave the page converting: start() would refuse
        // and addPaths() would park every new file. The rethrow passes the error on to whoever
        // started the run.
        if (self) {
            m_converting = false;
            refresh();
        }
        throw;
    }
    setResultShown(true);
    const int completed = m_model->count(BatchImageStatus::completed);
    const int failed = m_model->count(BatchImageStatus::failed);
    const TrArgs counts{{QStringLiteral("completed"), completed}, {QStringLiteral("failed"), failed}};
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    // The first match decides: a lost folder outranks a cancellation, and both outrank the counts.
    // Otherwise 5 completed and 0 failed is a success, 3 and 2 a partial result, 0 and 5 a
    // failure.
    if (folderGone) {
        feedback.localFailure(runFolder.goneText(m_container));
    } else if (m_cancelling) {
        feedback.warning(i18n::tr(&m_container, QStringLiteral("feedback.batch_cancelled"),
                                  QStringLiteral("已取消批量转换，完成 {completed} 个文件"), counts));
    } else if (failed == 0) {
        feedback.success(i18n::tr(&m_container, QStringLiteral("feedback.batch_success"),
                                  QStringLiteral("批量转换完成，共处理 {completed} 个文件"), counts));
    } else if (completed > 0) {
        feedback.warning(i18n::tr(&m_container, QStringLiteral("feedback.batch_partial"),
                                  QStringLiteral("批量转换完成：成功 {completed} 个，失败 {failed} 个"), counts));
    } else {
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("feedback.batch_failed"),
                                       QStringLiteral("批量转换失败，请检查文件格式")));
    }
    m_converting = false;
    refresh();
    // Must follow the reset of m_converting, or addPaths() would park the files again. The
    // exchange empties m_waiting first, so no path is handed over twice.
    if (!m_waiting.isEmpty()) {
        const QStringList waiting = std::exchange(m_waiting, {});
        addPaths(waiting);
    }
}

// Keeps the page's flag and the model's in step. It doesn't redraw the page; callers follow it
// with refresh() or, in start(), reach one at the end.
void BatchImageConvertPage::setResultShown(bool shown)
{
    m_resultShown = shown;
    m_model->setResultShown(shown);
}

void BatchImageConvertPage::setListHover(bool hover)
{
    // Repeated events of the same kind end here, which saves setting the style sheet again.
    if (m_listHover == hover)
        return;
    m_listHover = hover;
    refresh();
}

// Sets each widget from the current state and not from what changed, so it can be called at any
// time after construction, and more than once.
void BatchImageConvertPage::refresh()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const bool empty = m_model->rowCount() == 0;
    m_clear->setVisible(!empty);
    m_clear->setEnabled(!m_converting);
    m_header->setState(m_model->rowCount(), m_outputFolder, m_converting);
    // The # selector limits the border to the frame, so child widgets don't inherit it. It takes
    // effect only while the frame's object name is batch_image_list_frame.
    m_listFrame->setStyleSheet(
        m_listHover
            ? QStringLiteral("#batch_image_list_frame { border: 2px solid %1; background: %2; border-radius: 16px; }")
                  .arg(cssColor(scheme.primary), cssColor(withOpacity(scheme.primaryContainer, 0.18)))
            : QStringLiteral("#batch_image_list_frame { border: 1px solid %1; border-radius: 16px; }")
                  .arg(cssColor(withOpacity(m_theme.divider.color, 0.25))));
    // The hint shows only for an empty list; over a filled one, the frame's highlight alone marks
    // a drag.
    m_listHint->setVisible(empty);
    m_listHint->setText(m_listHover ? text("translation.drop_files_release", "松开以添加文件")
                                    : text("convert_tools.batch.drop_hint", "拖拽图片文件到这里"));
    m_start->setEnabled(!empty && !m_converting);
    m_start->setText(m_converting ? text("document_tools.converting", "转换中...")
                                  : text("convert_tools.start", "开始转换"));
    m_start->setIcon(m_converting ? busyRingIcon(scheme.onPrimary)
                                  : AppIcons::icon(QStringLiteral("play_arrow"), scheme.onPrimary, 18));
    // Visible only during a run. After a cancel request it stays in view but disabled, with the
    // changed label, until the current file is done.
    m_cancel->setVisible(m_converting);
    m_cancel->setEnabled(!m_cancelling);
    m_cancel->setText(m_cancelling ? text("convert_tools.batch.cancelling", "取消中...")
                                   : text("common.cancel", "取消"));
    m_summary->setVisible(m_resultShown);
    m_summary->setText(summaryText());
    // Writes the page's values back to the panel, so the members and not the controls are what
    // counts.
    m_settings->setValues({m_target, m_quality, m_lossless});
}
