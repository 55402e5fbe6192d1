/*
 * Runs the batch watermark page: it collects pictures, checks that they share one size, and stamps
 * them one after another with a snapshot of the settings. Picker, folder scan and drop all end in
 * addFiles, which appends entries and keeps the reference size, taken from the first entry. The
 * file list, the counters and the processing flag are the shared state; refresh and
 * refreshBottomBar push them to the widgets after a change. While a run goes on, entries may be
 * appended but not removed, so the run can address them by index.
 */
#include "features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/batch_output_folder.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_card.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_grid.h"
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_list.h"
#include "features/image_tools/ui/pages/image_watermark/single_watermark_actions.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings_panel.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <deque>

ImageBatchWatermarkPage::ImageBatchWatermarkPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageBatchWatermarkPage());
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    // Translated once, at construction; from then on it is an ordinary setting that the user can
    // edit.
    m_settings.text =
        i18n::tr(&m_container, QStringLiteral("image_tools.watermark.default_text"), QStringLiteral("水印"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme,
        {i18n::tr(&m_container, QStringLiteral("image_tools.batch_watermark.title"), QStringLiteral("批量水印")),
         {},
         QStringLiteral("layers")},
        this);
    m_clear = ImageToolLayout::addAppBarAction(
        appBar, QStringLiteral("clear_all"),
        i18n::tr(&m_container, QStringLiteral("image_tools.common.clear"), QStringLiteral("清空")),
        m_theme.colorScheme.onSurface);
    m_clear->setObjectName(MCPDebugKeys::watermarkClearAll());
    connect(m_clear, &QToolButton::clicked, this, [this] { clearAll(); });
    column->addWidget(appBar);

    // Cards are built on demand through buildCard, which reads the page's list at that moment.
    m_list = new WatermarkListPanel(m_container, m_theme, [this](int index) { return buildCard(index); });
    connect(m_list, &WatermarkListPanel::selectFilesRequested, this, [this] { fireAndForget(selectFiles()); });
    connect(m_list, &WatermarkListPanel::selectFolderRequested, this, [this] { fireAndForget(selectFolder()); });
    connect(m_list, &WatermarkListPanel::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    connect(m_list, &WatermarkListPanel::draggingChanged, this, &ImageBatchWatermarkPage::setDragging);
    connect(m_list, &WatermarkListPanel::removeUnmatchedRequested, this, &ImageBatchWatermarkPage::removeInvalidFiles);
    m_panel = new WatermarkSettingsPanel(m_container, m_theme, WatermarkPanelKind::batch);
    connect(m_panel, &WatermarkSettingsPanel::settingsEdited, this, &ImageBatchWatermarkPage::updateSettings);
    connect(m_panel, &WatermarkSettingsPanel::pickWatermarkImageRequested, this,
            [this] { fireAndForget(selectWatermarkImage()); });
    connect(m_panel, &WatermarkSettingsPanel::pickOutputFolderRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
    AdaptiveSidePanelOptions options;
    options.primaryFlex = 2;
    options.minPrimaryWidth = 560;
    options.sidePanelWidthFactor = 0.3;
    options.minSidePanelWidth = 300;
    options.maxSidePanelWidth = 380;
    options.gap = 0;
    options.stackedSidePanelMaxHeight = 380;
    column->addWidget(new AdaptiveSidePanelLayout(m_list, m_panel, options), 1);
    m_bottomBar = new WatermarkBottomBar(
        m_container, m_theme, [this] { fireAndForget(startBatchWatermark()); }, [this] { cancelBatchWatermark(); },
        this);
    column->addWidget(m_bottomBar);
    // Comes last because refresh writes to the clear button, the list and the bottom bar, which
    // must all exist by then.
    m_panel->setSettings(m_settings);
    refresh(true);
}

ImageBatchWatermarkPage::~ImageBatchWatermarkPage() = default;

// Both halves are set and reset together, so an empty result means that the list has no pictures.
std::optional<QSize> ImageBatchWatermarkPage::referenceSize() const
{
    if (!m_referenceWidth || !m_referenceHeight)
        return std::nullopt;
    return QSize(*m_referenceWidth, *m_referenceHeight);
}

// The mode decides which half of the settings counts: image mode ignores an empty text, text mode
// a missing image. A missing custom output folder does not block here, since startBatchWatermark
// asks for it.
bool ImageBatchWatermarkPage::canProcess() const
{
    if (m_files.isEmpty() || m_sizeMismatch)
        return false;
    return m_settings.isImageMode() ? m_settings.watermarkImage.has_value() : !m_settings.text.isEmpty();
}

// The way in for edits from the panel and for both pickers. The bottom bar follows because
// canProcess depends on the settings; the cards do not, so the list is left alone.
void ImageBatchWatermarkPage::updateSettings(const WatermarkSettings &settings)
{
    m_settings = settings;
    m_panel->setSettings(m_settings);
    refreshBottomBar();
}

QCoro::Task<> ImageBatchWatermarkPage::selectFiles()
{
    // The page may be closed while the picker is open. The guard is tested before any member is
    // touched again.
    QPointer<ImageBatchWatermarkPage> self(this);
    auto pick = WatermarkActions::pickFiles();
    const QStringList paths = co_await pick;
    if (!self || paths.isEmpty())
        co_return;
    auto add = addFiles(paths);
    co_await add;
}

QCoro::Task<> ImageBatchWatermarkPage::selectFolder()
{
    QPointer<ImageBatchWatermarkPage> self(this);
    auto pick = WatermarkActions::pickFolder();
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    // The worker gets its own copy of the folder and does not use the page, which may be gone
    // before the scan ends.
    const QString chosen = *folder;
    auto scan = runInBackground([chosen] { return WatermarkActions::scanDirectoryForImages(chosen); });
    const QStringList found = co_await scan;
    if (!self)
        co_return;
    auto add = addFoundFiles(found);
    co_await add;
}

QCoro::Task<> ImageBatchWatermarkPage::handleDroppedFiles(QStringList paths)
{
    QPointer<ImageBatchWatermarkPage> self(this);
    // The drag ends with the drop, so its state is cleared before a scan that may take long.
    setDragging(false);
    auto resolve = runInBackground([paths] { return WatermarkActions::resolveDroppedPaths(paths); });
    const QStringList found = co_await resolve;
    if (!self)
        co_return;
    auto add = addFoundFiles(found);
    co_await add;
}

// Shared end of folder scan and drop. Only an empty search warns; pictures that are all listed
// already add nothing and give no message.
QCoro::Task<> ImageBatchWatermarkPage::addFoundFiles(QStringList found)
{
    if (found.isEmpty()) {
        warn(QStringLiteral("image_tools.common.no_supported_images"), QStringLiteral("没有找到支持的图片文件"));
        co_return;
    }
    auto add = addFiles(found);
    co_await add;
}

// Works as a sliding window: loads start in path order and the oldest is awaited first, so a small
// picture that decodes early still waits for its turn in the list. With 8 pool threads up to 8
// loads are in flight, and each one taken from the front makes room for the next path.
QCoro::Task<> ImageBatchWatermarkPage::addFiles(QStringList paths)
{
    QPointer<ImageBatchWatermarkPage> self(this);
    // The files join the list one after another, in order; the checks that
    // they decode run a few ahead on the pool, as decoding is most of the time.
    const qsizetype ahead = std::max(2, backgroundPool()->maxThreadCount());
    std::deque<std::pair<QString, QCoro::Task<std::optional<BatchWatermarkFile>>>> loading;
    qsizetype next = 0;
    const auto listed = [this](const QString &path) {
        return std::any_of(m_files.cbegin(), m_files.cend(),
                           [&path](const BatchWatermarkFile &file) { return file.path == path; });
    };
    // Covers repeats within one call, whose first copy is still loading and therefore not yet in
    // m_files.
    const auto queued = [&loading](const QString &path) {
        return std::any_of(loading.cbegin(), loading.cend(),
                           [&path](const auto &entry) { return entry.first == path; });
    };
    while (true) {
        // The guard comes first in the condition: once the page is gone, listed must not run, as
        // it reads m_files. No new load starts then, and the outer loop just drains the queue.
        while (self && qsizetype(loading.size()) < ahead && next < paths.size()) {
            const QString path = paths[next++];
            // A QCoro task starts as soon as it is created, so queuing it here already begins the
            // load.
            if (!listed(path) && !queued(path))
                loading.emplace_back(path, WatermarkActions::loadImageFile(path));
        }
        if (loading.empty())
            break;
        auto load = std::move(loading.front().second);
        loading.pop_front();
        // The path is looked up again after this wait, because another addFiles, from a drop
        // during a folder scan for instance, may have listed it meanwhile.
        const std::optional<BatchWatermarkFile> file = co_await load;
        // A closed page still lets the checks in flight end before their frames go.
        if (!self || !file || listed(file->path))
            continue;
        bool mismatchChanged = false;
        // The first picture to arrive in an empty list sets the size that the others are measured
        // against.
        if (!m_referenceWidth && !m_referenceHeight) {
            m_referenceWidth = file->width;
            m_referenceHeight = file->height;
        }
        if (file->width != *m_referenceWidth || file->height != *m_referenceHeight) {
            // True only for the picture that first breaks the match. With a reference of 800x600,
            // an 800x601 picture asks for rebuilt cards; a second odd one finds the flag already
            // set and does not.
            mismatchChanged = !m_sizeMismatch;
            m_sizeMismatch = true;
        }
        m_files << *file;
        refresh(mismatchChanged);
    }
}

void ImageBatchWatermarkPage::removeFile(int index)
{
    // A run writes its outcomes into the list; its records stay while it goes.
    if (m_isProcessing || index < 0 || index >= m_files.size())
        return;
    m_files.removeAt(index);
    // Must precede refresh, since rebuilt cards receive the reference size. They are rebuilt
    // because each card holds its index, and those behind the removed one move up by one.
    updateSizeInfo();
    refresh(true);
}

// Recomputes the reference from the first entry left. With 800x600, 1024x768 and 1024x768,
// removing the first makes 1024x768 the reference and clears the mismatch.
void ImageBatchWatermarkPage::updateSizeInfo()
{
    if (m_files.isEmpty()) {
        m_referenceWidth.reset();
        m_referenceHeight.reset();
        m_sizeMismatch = false;
        return;
    }
    m_referenceWidth = m_files.constFirst().width;
    m_referenceHeight = m_files.constFirst().height;
    m_sizeMismatch = std::any_of(m_files.cbegin(), m_files.cend(), [this](const BatchWatermarkFile &file) {
        return file.width != *m_referenceWidth || file.height != *m_referenceHeight;
    });
}

// The first entry always has the reference size, so it survives and the list cannot become empty
// here. That is also why the reference stays as it is and the mismatch can simply be cleared.
void ImageBatchWatermarkPage::removeInvalidFiles()
{
    if (m_isProcessing || !m_referenceWidth || !m_referenceHeight)
        return;
    m_files.removeIf([this](const BatchWatermarkFile &file) {
        return file.width != *m_referenceWidth || file.height != *m_referenceHeight;
    });
    m_sizeMismatch = false;
    refresh(true);
}

// Also wipes the counters and failure lines of the last run, which the bottom bar would otherwise
// go on showing for an empty list.
void ImageBatchWatermarkPage::clearAll()
{
    if (m_isProcessing)
        return;
    m_files.clear();
    m_referenceWidth.reset();
    m_referenceHeight.reset();
    m_sizeMismatch = false;
    m_processed = m_succeeded = m_failed = 0;
    m_failedItems.clear();
    m_cancelRequested = false;
    refresh(true);
}

QCoro::Task<> ImageBatchWatermarkPage::selectOutputDir()
{
    auto pick = pickOutputFolderFor(this, {}, [this](const QString &folder) {
        // The settings are copied when the folder arrives, not when the dialog opens, so edits
        // made in between are kept.
        WatermarkSettings next = m_settings;
        next.outputDir = folder;
        updateSettings(next);
    });
    co_await pick;
}

QCoro::Task<> ImageBatchWatermarkPage::selectWatermarkImage()
{
    auto pick = SingleWatermarkActions::pickWatermarkImageFor(this, [this](const QString &path) {
        // Copied on arrival, as for the output folder. In image mode this can be what makes
        // canProcess true.
        WatermarkSettings next = m_settings;
        next.watermarkImage = path;
        updateSettings(next);
    });
    co_await pick;
}

// Only raises a flag, which the run reads before each file. The file in work is finished and
// counted; those behind it stay pending.
void ImageBatchWatermarkPage::cancelBatchWatermark()
{
    if (!m_isProcessing)
        return;
    m_cancelRequested = true;
    refreshBottomBar();
}

// Goes through the checks, a reset, the loop over the files, the correction for a lost folder, and
// one closing message. Files are handled strictly one at a time, each awaited before the next
// begins.
QCoro::Task<> ImageBatchWatermarkPage::startBatchWatermark()
{
    QPointer<ImageBatchWatermarkPage> self(this);
    if (m_isProcessing)
        co_return;
    if (m_settings.outputMode == QLatin1String("custom") && m_settings.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // Asked again after the dialog: the page may be closed, no folder chosen, or another run
        // started in the meantime.
        if (!self || m_settings.outputDir.isEmpty() || m_isProcessing)
            co_return;
    }
    // Tested after the folder dialog, because the list and settings can change while it is open.
    if (!canProcess())
        co_return;
    // Every setting is taken once: edits during the run apply to the next one.
    const WatermarkSettings settings = m_settings;
    if (!watermarkTextDrawable(m_container, settings))
        co_return;
    // Set before the first wait of the run itself, so that a second start, a removal or a clear is
    // refused from here on.
    m_isProcessing = true;
    m_cancelRequested = false;
    m_processed = m_succeeded = m_failed = 0;
    m_failedItems.clear();
    // Every entry runs again, including those that succeeded last time; their old output paths are
    // forgotten first.
    for (BatchWatermarkFile &file : m_files) {
        file.status = BatchWatermarkFile::Status::pending;
        file.error.reset();
        file.outputPath.reset();
    }
    // Cards are told at construction whether a run is going on, so they are rebuilt here and again
    // at the end.
    refresh(true);
    // Made once: a folder that goes mid-run ends the run, never made again.
    const bool custom = settings.outputMode == QLatin1String("custom") && !settings.outputDir.isEmpty();
    // Without a custom folder the run starts with none.
    auto starting = BatchOutputFolder::start(custom ? std::optional<QString>(settings.outputDir) : std::nullopt);
    const BatchOutputFolder runFolder = co_await starting;
    if (!self)
        co_return;
    bool folderGone = false;

    // The length is read again before each file: files added meanwhile are run too.
    for (int i = 0; i < m_files.size() && !folderGone; ++i) {
        // Checked before the entry is marked, so a cancelled run leaves no file standing at
        // processing.
        if (m_cancelRequested)
            break;
        // A copy, because files added during the wait can make the list move its entries.
        const QString path = m_files[i].path;
        m_files[i].status = BatchWatermarkFile::Status::processing;
        m_list->grid()->refreshCard(i);
        refreshBottomBar();
        // A connected slot may close the page, hence the guard right after the signal.
        Q_EMIT fileStarted(i);
        if (!self)
            co_return;
        const std::optional<QString> output = WatermarkValues::outputPathFor(path, settings);
        const ImageWatermarkService *service = m_container.read(imageWatermarkServiceProvider);
        // Built from the snapshot, not from m_settings, which the panel may have changed since the
        // start.
        ImageWatermarkRequest request = WatermarkValues::watermarkRequest(path, output, settings);
        request.outputFolder = runFolder.folder();
        auto work = service->addWatermark(request);
        // Turns an exception into a value, so one bad picture counts as a failure and the loop
        // goes on.
        auto ending = image_tool_operation::outcomeOf(std::move(work));
        const auto [result, thrown] = co_await ending;
        const std::optional<QString> failure =
            thrown ? std::optional<QString>(PictureFailure::cause(m_container, thrown)) : std::nullopt;
        if (!self)
            co_return; // closed: the written file stays, nothing more starts
        // The outcome belongs to the record the run started, found by its path.
        const auto it = std::find_if(m_files.begin(), m_files.end(),
                                     [&path](const BatchWatermarkFile &file) { return file.path == path; });
        // Raised once for each finished file, together with exactly one of the success and failure
        // counters, so processed stays their sum.
        ++m_processed;
        if (result) {
            ++m_succeeded;
            if (it != m_files.end()) {
                it->status = BatchWatermarkFile::Status::success;
                it->outputPath = result->outputPath;
            }
        } else {
            ++m_failed;
            // Empty when nothing was thrown or the cause has no text; the failure line then uses
            // the general message.
            const QString error = failure.value_or(QString());
            const QString name = it != m_files.end() ? it->name : path.section(QLatin1Char('/'), -1);
            m_failedItems << name + QStringLiteral(": ")
                                 + (error.isEmpty() ? i18n::tr(
                                        &m_container, QStringLiteral("image_tools.batch_watermark.process_failed"),
                                        QStringLiteral("处理失败"))
                                                    : error);
            if (it != m_files.end()) {
                it->status = BatchWatermarkFile::Status::failed;
                it->error = failure;
            }
            // Looked up only after a failure, to tell one bad picture from a vanished folder,
            // which would fail every remaining file too.
            auto looking = runFolder.gone();
            folderGone = co_await looking;
            if (!self)
                co_return;
        }
        if (it != m_files.end())
            m_list->grid()->refreshCard(int(it - m_files.begin()));
        refreshBottomBar();
    }
    if (folderGone) {
        // Results that went with the folder are not offered as written.
        auto looking =
            BatchOutputFolder::lostOutputs(m_files, [](const BatchWatermarkFile &file) { return file.outputPath; });
        const QStringList lost = co_await looking;
        if (!self)
            co_return;
        const QString gone = runFolder.goneText(m_container);
        // Moves lost results from success to failure. With 4 successes and 1 failure, 3 lost files
        // give 1 and 4; processed stays 5, as the files were still handled.
        for (BatchWatermarkFile &file : m_files) {
            if (!file.outputPath || !lost.contains(*file.outputPath))
                continue;
            file.outputPath.reset();
            file.status = BatchWatermarkFile::Status::failed;
            file.error = gone;
            m_failedItems << file.name + QStringLiteral(": ") + gone;
            --m_succeeded;
            ++m_failed;
        }
    }
    // Cleared before refresh, so that the rebuilt cards and the clear button come back in their
    // idle state.
    m_isProcessing = false;
    refresh(true);

    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    // One message per run, the first that applies: a lost folder outranks a cancel, and a cancel
    // outranks the counts. A mixed result such as 7 written and 3 failed reports as success with
    // both numbers; the failure message needs zero successes.
    if (folderGone) {
        feedback.localFailure(runFolder.goneText(m_container));
    } else if (m_cancelRequested) {
        warn(QStringLiteral("image_tools.batch_watermark.cancelled"),
             QStringLiteral("已取消批量水印，已处理 {count} 个文件"), {{QStringLiteral("count"), m_processed}});
    } else if (m_succeeded > 0) {
        feedback.success(i18n::tr(&m_container, QStringLiteral("image_tools.common.completed_count"),
                                  QStringLiteral("成功: {success}, 失败: {failed}"),
                                  {{QStringLiteral("success"), m_succeeded}, {QStringLiteral("failed"), m_failed}}),
                         {.title = i18n::tr(&m_container, QStringLiteral("image_tools.batch_watermark.title"),
                                            QStringLiteral("批量水印完成"))});
    } else if (m_failed > 0) {
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.batch_watermark.failed_count"),
                                       QStringLiteral("批量水印失败: {count} 个文件未处理"),
                                       {{QStringLiteral("count"), m_failed}}));
    }
}

void ImageBatchWatermarkPage::setDragging(bool dragging)
{
    // Repeated reports of the same state would otherwise refresh the whole page each time.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    refresh();
}

// The arguments fill the named places of the text: a count of 3 replaces {count}.
void ImageBatchWatermarkPage::warn(const QString &key, const QString &fallback, const TrArgs &args)
{
    m_container.notifier(appFeedbackProvider).warning(i18n::tr(&m_container, key, fallback, args));
}

// The index must lie within m_files; it is not checked here. Reference size and run state are
// handed over at this moment, so callers of refresh ask for a rebuild when those change for
// existing cards.
QWidget *ImageBatchWatermarkPage::buildCard(int index)
{
    return new WatermarkFileCard(m_container, m_theme, m_files[index], index, m_referenceWidth, m_referenceHeight,
                                 m_isProcessing, [this](int i) { removeFile(i); });
}

// Brings the clear button, list and bottom bar in line with the fields. Change the fields first,
// then call it; rebuildCards is passed on to the list.
void ImageBatchWatermarkPage::refresh(bool rebuildCards)
{
    m_clear->setVisible(!m_files.isEmpty());
    m_clear->setEnabled(!m_isProcessing);
    m_list->setState({.count = int(m_files.size()),
                      .referenceWidth = m_referenceWidth,
                      .referenceHeight = m_referenceHeight,
                      .sizeMismatch = m_sizeMismatch,
                      .dragging = m_dragging,
                      .processing = m_isProcessing},
                     rebuildCards);
    refreshBottomBar();
}

// Kept apart from refresh so that progress during a run and settings edits need not touch the
// list. The total is the current list length: two files added at 3 of 10 make it 3 of 12.
void ImageBatchWatermarkPage::refreshBottomBar()
{
    m_bottomBar->setState({.processing = m_isProcessing,
                           .processed = m_processed,
                           .total = int(m_files.size()),
                           .succeeded = m_succeeded,
                           .failed = m_failed,
                           .failedItems = m_failedItems,
                           .canProcess = canProcess()});
}
