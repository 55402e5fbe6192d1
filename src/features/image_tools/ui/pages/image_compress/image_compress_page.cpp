/*
 * Drives a batch picture compressor from one page. The file records, the settings and the flags
 * for processing, results and cancelling are the state; refresh, refreshTile and refreshBottomBar
 * draw the controls from it, so code changes the state first and draws afterwards. Pickers, scans
 * and the run are coroutines that may resume after the page is destroyed, so they check a QPointer
 * before touching members again. startCompress takes the records in order, writes outcomes back
 * into them and ends in the results view. A theme or language switch replaces the controls but
 * keeps that state, even during a run.
 */
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "core/async/outcome.h"
#include "core/debug/keys/image_tools.h"
#include "core/log/log.h"
#include "core/utils/format_utils.h"
#include "core/widgets/tools/follow_theme_and_language.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/batch_output_folder.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

// The bottom bar's figures: original total, estimate by quality, saving.
struct CompressStatsSummary
{
    // Plain pointers: the labels are children of this widget, which is handed to the bottom bar,
    // so dropping the struct deletes no control.
    QWidget *widget = nullptr;
    QLabel *original = nullptr;
    QLabel *estimated = nullptr;
    QLabel *badge = nullptr;
};

namespace {

} // namespace

ImageCompressPage::ImageCompressPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::imageCompressPage());
    // The column is set on the page before buildUi runs, because buildUi casts layout() back to
    // QVBoxLayout. It also outlives each rebuild; just the tool layout inside it is replaced.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    buildUi();
    refresh();
    // Colours and texts are set when the controls are made: a theme or
    // language switch makes them again from the page's state.
    followThemeAndLanguage(this, m_watcher, [this] { rebuildUi(); });
}

// Replaces the controls without touching the records, settings or flags. A run suspended in
// startCompress can go on afterwards because it reaches the controls through the members, which by
// then point at the new ones.
void ImageCompressPage::rebuildUi()
{
    // The bar is taken out of the layout before either is deleted, so the layout is not left
    // holding a deleted bar.
    m_layout->setBottomBar(nullptr);
    delete m_bottomBar;
    m_stats.reset();
    delete m_layout;
    // The animation's parent is the page, not the layout, so it does not go with the old controls
    // and each rebuild would otherwise leave one more behind.
    delete m_resultsAnimation;
    // The theme is read again before buildUi, since the controls take their colours and text
    // styles from m_theme as they are made.
    m_theme = toolKitTheme(m_container);
    buildUi();
    refresh();
}

// Both arguments are decoded as UTF-8, which the Chinese fallback literals need.
QString ImageCompressPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

void ImageCompressPage::buildUi()
{
    // The order of the next three calls fixes the stack's page numbers: 0 is the drop zone, 1 the
    // file list, 2 the results. refresh switches by these numbers, so a page added or moved here
    // must be changed there too.
    m_views = new QStackedWidget;
    buildDropZone();
    buildListView();
    buildResultsScroll();
    buildSettingsPanel();

    // The stack and the settings panel must exist by now, as the layout receives both here.
    m_layout = new ImageToolLayout(m_container, m_theme,
                                   {text("image_tools.compress.title", "智能压缩"),
                                    text("image_tools.compress.subtitle", "在保持画质的同时减小文件大小"),
                                    QStringLiteral("compress")},
                                   m_views, m_settingsPanel, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_layout);

    buildStatsBar();
}

void ImageCompressPage::buildDropZone()
{
    m_dropZone = new ImageDropZone(m_container, m_theme,
                                   {.title = text("image_tools.compress.add_images", "添加需要压缩的图片"),
                                    .subtitle = text("image_tools.compress.drop_subtitle", "支持拖放或点击选择文件"),
                                    .icon = QStringLiteral("compress"),
                                    .allowMultiple = true,
                                    .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("PNG"),
                                                         QStringLiteral("WebP"), QStringLiteral("GIF")},
                                    .folderButton = true});
    // The signal handlers cannot wait for a coroutine, so the tasks are started and left to finish
    // by themselves; this is why they report their own outcome to the user.
    connect(m_dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(selectFiles()); });
    connect(m_dropZone, &ImageDropZone::selectFolderRequested, this, [this] { fireAndForget(selectFolder()); });
    connect(m_dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedFiles(paths)); });
    m_views->addWidget(withPageMargin(m_dropZone));
}

void ImageCompressPage::buildListView()
{
    // The list accepts drops as well, so more pictures can be added once the drop zone is no
    // longer the visible page.
    auto *listArea = new FileDropArea;
    m_listView = listArea;
    connect(listArea, &FileDropArea::filesDropped, this, [this](const QStringList &paths) {
        if (!paths.isEmpty())
            fireAndForget(handleDroppedFiles(paths));
    });
    m_listView->setObjectName(MCPDebugKeys::compressListView());
    auto *listColumn = new QVBoxLayout(m_listView);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_header = new FileListHeader(m_container, m_theme, m_listView);
    connect(m_header, &FileListHeader::addRequested, this, [this] { fireAndForget(selectFiles()); });
    connect(m_header, &FileListHeader::clearRequested, this, [this] { clearFiles(); });
    listColumn->addWidget(m_header);
    auto *gridHolder = new QWidget;
    auto *gridMargin = new QVBoxLayout(gridHolder);
    // This constraint gives the holder the minimum size of its content, so the scroll area scrolls
    // the grid instead of squeezing it.
    gridMargin->setSizeConstraint(QLayout::SetMinimumSize);
    gridMargin->setContentsMargins(16, 16, 16, 16);
    m_grid = new ImagePreviewGrid(240, 0.85, 12, gridHolder);
    m_grid->setObjectName(MCPDebugKeys::compressFileGrid());
    gridMargin->addWidget(m_grid);
    gridMargin->addStretch();
    listColumn->addWidget(toolScrollArea(gridHolder, m_listView), 1);
    m_views->addWidget(m_listView);
}

void ImageCompressPage::buildResultsScroll()
{
    m_resultsView = new QWidget;
    m_resultsView->setObjectName(MCPDebugKeys::compressResultsView());
    m_resultsLayout = new QVBoxLayout(m_resultsView);
    m_resultsLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_resultsLayout->setContentsMargins(24, 24, 24, 24);
    m_resultsLayout->setSpacing(16);
    auto *resultsScroll = toolScrollArea(m_resultsView, nullptr);
    m_resultsScroll = resultsScroll;
    // The effect belongs to the scroll area and goes with it on a rebuild, while the animation
    // that drives it is a child of the page and is deleted by rebuildUi.
    m_resultsOpacity = new QGraphicsOpacityEffect(resultsScroll);
    m_resultsOpacity->setOpacity(1.0);
    resultsScroll->setGraphicsEffect(m_resultsOpacity);
    // Fades the results in over 400 ms. startCompress stops it and sets the opacity to 0 when a
    // run begins, then starts it once the results are built.
    m_resultsAnimation = new QPropertyAnimation(m_resultsOpacity, "opacity", this);
    m_resultsAnimation->setDuration(400);
    m_resultsAnimation->setStartValue(0.0);
    m_resultsAnimation->setEndValue(1.0);
    m_resultsAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_views->addWidget(resultsScroll);
}

void ImageCompressPage::buildSettingsPanel()
{
    m_settingsPanel = new CompressSettingsPanel(m_container, m_theme);
    // Each edit makes the next settings from the page's own.
    const auto edit = [this](auto change) {
        // The returned handler copies m_settings when the signal arrives, not when it is
        // connected, so an edit keeps the earlier ones: after quality is set to 70, a new width is
        // applied to settings that already hold 70.
        return [this, change](auto value) {
            CompressSettings next = m_settings;
            change(next, value);
            updateSettings(next);
        };
    };
    connect(m_settingsPanel, &CompressSettingsPanel::qualityChanged, this,
            edit([](CompressSettings &next, int quality) { next.quality = quality; }));
    connect(m_settingsPanel, &CompressSettingsPanel::enableResizeChanged, this,
            edit([](CompressSettings &next, bool on) { next.enableResize = on; }));
    connect(m_settingsPanel, &CompressSettingsPanel::maxWidthChanged, this,
            edit([](CompressSettings &next, int width) { next.maxWidth = width; }));
    connect(m_settingsPanel, &CompressSettingsPanel::maxHeightChanged, this,
            edit([](CompressSettings &next, int height) { next.maxHeight = height; }));
    connect(m_settingsPanel, &CompressSettingsPanel::outputModeChanged, this,
            edit([](CompressSettings &next, const QString &mode) { next.outputMode = mode; }));
    connect(m_settingsPanel, &CompressSettingsPanel::suffixChanged, this,
            edit([](CompressSettings &next, const QString &suffix) { next.suffix = suffix; }));
    connect(m_settingsPanel, &CompressSettingsPanel::selectOutputDirRequested, this,
            [this] { fireAndForget(selectOutputDir()); });
}

// Makes the figures and the bar that carries them. The texts stay empty until refreshBottomBar
// fills them, and the bar stays hidden until that method hands it to the layout.
void ImageCompressPage::buildStatsBar()
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    m_stats = std::make_unique<CompressStatsSummary>();
    m_stats->widget = new QWidget;
    m_stats->widget->setObjectName(MCPDebugKeys::compressStats());
    auto *statsRow = new QHBoxLayout(m_stats->widget);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(8);
    // Adds an icon, a caption and a bold value to the row and returns the value label, so the
    // caller can keep it for later updates.
    auto figure = [&](const QString &icon, const QString &label, const QColor &valueColour, const QString &name) {
        statsRow->addWidget(makeIconLabel(icon, status.neutral, 16, m_stats->widget));
        statsRow->addWidget(makeTextLabel(label, m_theme.textTheme.bodySmall, status.neutral, m_stats->widget));
        QLabel *value = makeTextLabel({}, m_theme.textTheme.bodyMedium, valueColour, m_stats->widget);
        value->setObjectName(name);
        QFont font = value->font();
        font.setBold(true);
        value->setFont(font);
        statsRow->addWidget(value);
        return value;
    };
    m_stats->original = figure(QStringLiteral("storage"), text("image_tools.compress.original_size", "原始大小"),
                               m_theme.colorScheme.onSurface, QStringLiteral("compress_stats_original"));
    statsRow->addWidget(makeIconLabel(QStringLiteral("arrow_forward"), status.neutral, 16, m_stats->widget));
    m_stats->estimated = figure(QStringLiteral("compress"), text("image_tools.compress.estimated_size", "预计大小"),
                                status.success, QStringLiteral("compress_stats_estimated"));
    m_stats->badge = new QLabel(m_stats->widget);
    m_stats->badge->setObjectName(MCPDebugKeys::compressStatsBadge());
    m_stats->badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                                                 "padding: 1px 6px; font-weight: bold; }")
                                      .arg(cssColor(status.success), cssColor(status.successContainer)));
    statsRow->addWidget(m_stats->badge);
    m_bottomBar = new ActionBottomBar(m_theme, m_stats->widget, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(startCompress()); });
    connect(m_bottomBar, &ActionBottomBar::secondaryPressed, this, &ImageCompressPage::cancelCompress);
    m_bottomBar->hide();
}

// Defined here and not in the header because unique_ptr needs the complete CompressStatsSummary to
// delete it, and the header only declares that struct.
ImageCompressPage::~ImageCompressPage() = default;

QCoro::Task<> ImageCompressPage::selectFiles()
{
    // Becomes null if the page is destroyed while the picker is open; using this after the wait
    // without that check would reach freed memory.
    QPointer<ImageCompressPage> self(this);
    auto pick = CompressActions::pickFiles();
    const QStringList paths = co_await pick;
    if (self && !paths.isEmpty())
        addFiles(paths);
}

QCoro::Task<> ImageCompressPage::selectFolder()
{
    QPointer<ImageCompressPage> self(this);
    auto pick = CompressActions::pickFolder();
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    // The worker gets its own copy of the path and nothing of the page, so the scan does not
    // depend on the page still existing.
    const QString chosen = *folder;
    // A scan that throws comes back as an Outcome holding the error, which addFound turns into a
    // notice.
    auto scan = awaitOutcome(runInBackground([chosen] { return CompressActions::scanFolder(chosen); }), {});
    const Outcome<QStringList> found = co_await scan;
    if (self)
        addFound(found, QStringLiteral("image_tools.common.folder_no_images"),
                 QStringLiteral("文件夹中没有找到支持的图片文件"));
}

// The paths are taken by value so that the coroutine keeps its own copy; a reference to the
// signal's argument would dangle once the coroutine is suspended.
QCoro::Task<> ImageCompressPage::handleDroppedFiles(QStringList paths)
{
    if (paths.isEmpty())
        co_return;
    QPointer<ImageCompressPage> self(this);
    auto resolve = awaitOutcome(runInBackground([paths] { return CompressActions::resolveDroppedPaths(paths); }), {});
    const Outcome<QStringList> found = co_await resolve;
    if (self)
        addFound(found, QStringLiteral("image_tools.effects.no_supported_image"),
                 QStringLiteral("没有找到支持的图片文件"));
}

// Keeps three cases apart: a failed search reports its error, an empty find warns with the
// caller's text, and found paths go to addFiles.
void ImageCompressPage::addFound(const Outcome<QStringList> &found, const QString &noneKey, const QString &noneFallback)
{
    if (!found)
        reportFolderError(found.error());
    else if (found->isEmpty())
        warn(noneKey, noneFallback);
    else
        addFiles(*found);
}

QCoro::Task<> ImageCompressPage::selectOutputDir()
{
    QPointer<ImageCompressPage> self(this);
    auto pick = CompressActions::pickFolder();
    const std::optional<QString> folder = co_await pick;
    if (self && folder) {
        // The settings are copied after the picker closes, so edits made while it was open are
        // kept and just the folder changes.
        CompressSettings next = m_settings;
        next.outputDir = *folder;
        updateSettings(next);
    }
}

// Appends records for the paths and shows the list. It does not refuse during a run: startCompress
// reads the list's size anew on each turn, so files appended meanwhile are compressed by the same
// run.
void ImageCompressPage::addFiles(const QStringList &paths)
{
    // The paths already listed are handed to buildFileList along with the new ones. When it gives
    // back no records, the page is left as it was, results view included.
    QSet<QString> existing;
    for (const CompressFile &file : m_files)
        existing.insert(file.path);
    const QList<CompressFile> records = CompressActions::buildFileList(paths, existing);
    if (records.isEmpty())
        return;
    m_files << records;
    m_showResults = false;
    refresh();
}

// Refused during a run, which relies on positions in the list. Removing the last file makes
// refresh show the drop zone again.
void ImageCompressPage::removeFile(const QString &path)
{
    if (m_isProcessing)
        return;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path == path) {
            m_files.removeAt(i);
            break;
        }
    }
    refresh();
}

void ImageCompressPage::clearFiles()
{
    // A run writes its outcomes into the list; it cannot be emptied under it.
    if (m_isProcessing)
        return;
    m_files.clear();
    m_failedItems.clear();
    m_showResults = false;
    m_cancelRequested = false;
    refresh();
}

// Just raises a flag that the loop in startCompress tests before each file. The file being
// compressed is finished and counted: a cancel during the third of ten files ends the run after
// the third.
void ImageCompressPage::cancelCompress()
{
    if (!m_isProcessing)
        return;
    m_cancelRequested = true;
    refreshBottomBar();
}

// Finds the record a finished job belongs to. The expected position is taken if its path still
// matches; otherwise the record with that path that is marked processing is looked up. With
// expected 2 and the record now at 1, it returns 1; with no such record it returns -1.
int ImageCompressPage::runningIndexOf(int expected, const QString &path) const
{
    if (expected >= 0 && expected < m_files.size() && m_files[expected].path == path)
        return expected;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path == path && m_files[i].status == CompressStatus::processing)
            return int(i);
    }
    return -1;
}

// Runs the whole batch: asks for a missing custom folder, resets the state, compresses the records
// one by one, corrects the outcomes if the output folder went away, then shows the results and a
// single notice. Just one run can be active at a time.
QCoro::Task<> ImageCompressPage::startCompress()
{
    QPointer<ImageCompressPage> self(this);
    if (m_isProcessing)
        co_return;
    if (m_settings.outputMode == QLatin1String("custom") && m_settings.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // The page stayed usable during the picker, so everything is tested again: it may be gone,
        // the picker may have been closed without a choice, or another run may have started.
        // Nothing has been changed yet, so returning here leaves the page as it was.
        if (!self || m_settings.outputDir.isEmpty() || m_isProcessing)
            co_return;
    }
    // Set before the next wait, so a second start, a removal or a clear is refused from here until
    // the results are shown.
    m_isProcessing = true;
    m_cancelRequested = false;
    m_failedItems.clear();
    m_showResults = false;
    for (CompressFile &file : m_files)
        file = file.fresh();
    // Stopped before the opacity is set, since a fade still running from the last results would
    // overwrite the 0.
    m_resultsAnimation->stop();
    m_resultsOpacity->setOpacity(0.0);
    refresh();

    // The folder is fixed here for the whole run; a folder chosen later applies to the next one.
    // Outside custom mode no folder is passed.
    const std::optional<QString> runDir = m_settings.outputMode == QLatin1String("custom")
                                                  && !m_settings.outputDir.isEmpty()
                                              ? std::optional<QString>(m_settings.outputDir)
                                              : std::nullopt;
    // Made once: a folder that goes mid-run ends the run, never made again.
    auto starting = BatchOutputFolder::start(runDir);
    const BatchOutputFolder runFolder = co_await starting;
    if (!self)
        co_return;
    int successes = 0;
    int failures = 0;
    bool folderGone = false;
    // The size is read on each turn because addFiles may lengthen the list. Cancelling and a lost
    // folder both stop the loop before the next file, and files not reached are counted neither as
    // done nor as failed.
    for (int i = 0; i < m_files.size() && !m_cancelRequested && !folderGone; ++i) {
        const QString path = m_files[i].path;
        // The 30 is a fixed mark that work has begun, not a measurement: the record then goes to
        // 100 on success or back to 0 on failure.
        m_files[i] = m_files[i].copyWith({.status = CompressStatus::processing, .progress = 30});
        refreshTile(i);
        Q_EMIT fileStarted(i);
        // Slots of fileStarted run inside the emit and could delete the page, so it is checked
        // here even though nothing was awaited.
        if (!self)
            co_return;
        // Quality, size limits and suffix are read for each file, so an edit made during the run
        // applies from the next file on.
        const int quality = m_settings.quality;
        // With resizing off, no limit is passed, whatever numbers the settings still hold.
        const std::optional<int> maxWidth = m_settings.enableResize ? std::optional<int>(m_settings.maxWidth)
                                                                    : std::nullopt;
        const std::optional<int> maxHeight = m_settings.enableResize ? std::optional<int>(m_settings.maxHeight)
                                                                     : std::nullopt;
        const QString suffix = m_settings.suffix;
        const ImageCompressService *service = m_container.read(imageCompressServiceProvider);
        ImageCompressRequest request =
            CompressActions::compressRequest(path, quality, maxWidth, maxHeight, runDir, suffix);
        request.outputFolder = runFolder.folder();
        auto work = service->compress(request);
        auto ending = image_tool_operation::outcomeOf(std::move(work));
        const auto [result, failure] = co_await ending;
        if (!self)
            co_return;
        // Written back by path: the position is only a hint.
        const int index = runningIndexOf(i, path);
        // With no record left to write to, the outcome is dropped and counted on neither side.
        if (index < 0)
            continue;
        if (result) {
            m_files[index] = m_files[index].copyWith({.status = CompressStatus::completed,
                                                      .progress = 100,
                                                      .compressedSize = result->compressedSize,
                                                      .outputPath = result->outputPath,
                                                      .error = QString()});
            ++successes;
        } else {
            QString error = PictureFailure::cause(m_container, failure);
            // A failure without a text of its own gets a general one, so the tooltip and the
            // failed list have a reason to show.
            if (error.isEmpty())
                error = i18n::tr(&m_container, QStringLiteral("image_tools.compress.failed_short"),
                                 QStringLiteral("压缩失败"));
            m_failedItems << m_files[index].name + QStringLiteral(": ") + error;
            m_files[index] = m_files[index].copyWith({.status = CompressStatus::failed, .progress = 0, .error = error});
            ++failures;
            // The folder is looked at after a failed file only. If it is gone, the loop ends
            // instead of failing the remaining files one after another.
            auto looking = runFolder.gone();
            folderGone = co_await looking;
            if (!self)
                co_return;
        }
        refreshTile(index);
    }
    if (folderGone) {
        // Results that went with the folder are not offered as written.
        auto looking = BatchOutputFolder::lostOutputs(m_files, [](const CompressFile &file) {
            return file.status == CompressStatus::completed ? file.outputPath : std::nullopt;
        });
        const QStringList lost = co_await looking;
        if (!self)
            co_return;
        const QString gone = runFolder.goneText(m_container);
        for (CompressFile &file : m_files) {
            if (file.status != CompressStatus::completed || !lost.contains(file.outputPath.value_or(QString())))
                continue;
            m_failedItems << file.name + QStringLiteral(": ") + gone;
            // From here to the end of the loop body, lost means this record and hides the path
            // list of the same name, so the list has to be tested above this line.
            CompressFile lost = file.fresh();
            lost.status = CompressStatus::failed;
            lost.error = gone;
            file = lost;
            // A lost output moves from one count to the other and the sum stays the same: 3
            // successes and 1 failure with 2 lost outputs become 1 and 3.
            --successes;
            ++failures;
        }
    }
    // Both flags change before refresh, which chooses the results view by m_showResults and builds
    // it from the final records.
    m_isProcessing = false;
    m_showResults = true;
    refresh();
    // The bar with the start button is gone: the results' first control takes its focus.
    giveParkedFocusTo(m_resultsView);
    m_resultsAnimation->start();

    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    const TrArgs counts{{QStringLiteral("success"), successes}, {QStringLiteral("failed"), failures}};
    // The order decides which notice wins: a lost folder comes before a cancel, and a cancel
    // before the counts. A run cancelled after 2 good files and 1 failure is reported as cancelled
    // with 2 done.
    if (folderGone) {
        feedback.localFailure(runFolder.goneText(m_container));
    } else if (m_cancelRequested) {
        feedback.warning(i18n::tr(&m_container, QStringLiteral("image_tools.compress.cancelled"),
                                  QStringLiteral("已取消批量压缩，已完成 {success} 个文件"), counts));
    } else if (failures == 0) {
        feedback.success(i18n::tr(&m_container, QStringLiteral("image_tools.compress.complete_total"),
                                  QStringLiteral("压缩完成！共 {success} 个文件"), counts));
    } else if (successes > 0) {
        // Its text gives both counts; failures make it a warning, not a success.
        feedback.warning(i18n::tr(&m_container, QStringLiteral("image_tools.compress.compress_complete"),
                                  QStringLiteral("压缩完成！成功 {success} 个，失败 {failed} 个"), counts));
    } else {
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.compress.failed_summary"),
                                       QStringLiteral("批量压缩失败：{failed} 个文件未处理"), counts));
    }
}

// Edits from the panel and a newly chosen folder come through here, so the panel and the estimate
// in the bar follow the stored settings together.
void ImageCompressPage::updateSettings(const CompressSettings &settings)
{
    m_settings = settings;
    m_settingsPanel->setSettings(m_settings);
    refreshBottomBar();
}

void ImageCompressPage::warn(const QString &key, const QString &fallback)
{
    m_container.notifier(appFeedbackProvider).warning(i18n::tr(&m_container, key, fallback));
}

void ImageCompressPage::reportFolderError(const std::exception_ptr &error)
{
    const QString text = exceptionMessage(error);
    m_container.notifier(appFeedbackProvider)
        .localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.common.folder_read_failed"),
                               QStringLiteral("无法读取文件夹: {error}"), {{QStringLiteral("error"), text}}));
}

// Makes a tile for either grid. With withProgress off, as in the results, the busy state and
// progress are suppressed while the completed and failed marks stay.
QWidget *ImageCompressPage::tileFor(const CompressFile &file, bool withProgress)
{
    // The values are matched to the fields by position, so their order must follow the declaration
    // of ImageGridPreviewData.
    ImageGridPreviewData data{file.name,
                              file.path,
                              file.size,
                              file.extension,
                              withProgress && file.status == CompressStatus::processing,
                              withProgress ? double(file.progress) : 0.0,
                              file.status == CompressStatus::completed,
                              file.status == CompressStatus::failed,
                              file.compressedSize};
    auto *tile = new ImageGridPreview(m_theme, data, withProgress && !m_isProcessing);
    tile->setRemoveText(i18n::tr(&m_container, QStringLiteral("image_tools.common.remove"), QStringLiteral("删除")));
    // The path is captured by value, because the record may be replaced or moved in the list while
    // the tile is still shown.
    connect(tile, &ImageGridPreview::removeRequested, this, [this, path = file.path] { removeFile(path); });
    // A record without an error gives an empty text, for which Qt shows no tooltip.
    tile->setToolTip(file.error.value_or(QString()));
    return tile;
}

// Redraws one file's tile instead of the whole grid. It relies on refresh having laid the tiles
// out in the order of m_files, so a tile's index is also its record's index.
void ImageCompressPage::refreshTile(int index)
{
    if (m_showResults || index < 0 || index >= m_grid->tiles().size())
        return;
    m_grid->replaceTile(index, tileFor(m_files[index], true));
    refreshBottomBar();
}

// Brings the visible page in line with the state. Results win over the list, and the drop zone is
// shown when there are no files.
void ImageCompressPage::refresh()
{
    m_settingsPanel->setSettings(m_settings);
    if (m_showResults) {
        buildResultsView();
        m_views->setCurrentIndex(2);
    } else if (m_files.isEmpty()) {
        m_views->setCurrentIndex(0);
    } else {
        m_header->setCount(int(m_files.size()));
        m_header->setClearEnabled(!m_isProcessing);
        QList<QWidget *> tiles;
        for (const CompressFile &file : m_files)
            tiles << tileFor(file, true);
        m_grid->setTiles(tiles);
        m_views->setCurrentIndex(1);
    }
    refreshBottomBar();
}

void ImageCompressPage::refreshBottomBar()
{
    // The bar belongs to the list view: without files there is nothing to start, and the results
    // view has its own button to go on.
    const bool shown = !m_files.isEmpty() && !m_showResults;
    m_layout->setBottomBar(shown ? m_bottomBar : nullptr);
    if (!shown)
        return;
    m_header->setClearEnabled(!m_isProcessing);
    qint64 total = 0;
    for (const CompressFile &file : m_files)
        total += file.size;
    m_stats->original->setText(formatBytes(total, byte_sizes::resultSizes));
    // A plain proportion, not a trial compression: 10,000,000 bytes at quality 80 give 8,000,000.
    // Multiplying first matters, since 80 / 100 in whole numbers would be 0.
    m_stats->estimated->setText(formatBytes(total * m_settings.quality / 100, byte_sizes::resultSizes));
    // Just %1 is replaced; the last % stays as text, so quality 80 gives "-20%".
    m_stats->badge->setText(QStringLiteral("-%1%").arg(100 - m_settings.quality));
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    if (m_isProcessing) {
        m_bottomBar->setOptions({.label = t("image_tools.compress.processing", "压缩中..."),
                                 .icon = QStringLiteral("compress"),
                                 .enabled = false,
                                 .isLoading = true,
                                 .secondaryLabel = t("image_tools.common.cancel", "取消"),
                                 .secondaryEnabled = true});
    } else {
        m_bottomBar->setOptions({.label = t("image_tools.compress.start_compress", "开始压缩"),
                                 .icon = QStringLiteral("compress"),
                                 .enabled = true});
    }
}

QCoro::Task<> ImageCompressPage::openOutputFolder(QString output)
{
    QPointer<ImageCompressPage> self(this);
    auto reveal = CompressActions::revealInExplorer(output);
    const bool opened = co_await reveal;
    if (!self || opened)
        co_return;
    // The notice names the folder that holds the output: for D:/out/a.jpg it is D:/out.
    m_container.notifier(appFeedbackProvider)
        .warning(i18n::tr(&m_container, QStringLiteral("image_tools.common.open_folder_failed"),
                          QStringLiteral("无法打开文件夹：{path}"),
                          {{QStringLiteral("path"), QFileInfo(output).absolutePath()}}));
}

// Builds the results page again from the records each time. refresh calls it after a run and also
// when a theme or language switch happens while results are shown, so the old content is cleared
// first.
void ImageCompressPage::buildResultsView()
{
    clearLayout(m_resultsLayout);
    qint64 original = 0;
    qint64 processed = 0;
    int completed = 0;
    int failed = 0;
    // The sizes compare only what was written: a failed or skipped input has no result.
    for (const CompressFile &file : m_files) {
        failed += file.status == CompressStatus::failed ? 1 : 0;
        if (file.status != CompressStatus::completed)
            continue;
        original += file.size;
        // A completed file without a known result size counts with its own size, so it adds no
        // saving. With one file going from 1000 to 400 bytes and a failed one of 500, the totals
        // are 1000 and 400.
        processed += file.compressedSize.value_or(file.size);
        ++completed;
    }
    const std::optional<QString> output = m_files.isEmpty() ? std::nullopt : m_files.constFirst().outputPath;
    auto *card = new ProcessResultCard(
        m_container, m_theme, {int(m_files.size()), completed, original, processed, failed}, output.has_value());
    if (output)
        connect(card, &ProcessResultCard::openFolderRequested, this,
                [this, folder = *output] { fireAndForget(openOutputFolder(folder)); });
    m_resultsLayout->addWidget(card);
    if (!m_failedItems.isEmpty()) {
        // At most three entries are listed: with five failures the text holds the first three and
        // then "...".
        QString items = m_failedItems.mid(0, 3).join(QStringLiteral(", "));
        if (m_failedItems.size() > 3)
            items += QStringLiteral("...");
        auto *failed = makeTextLabel(i18n::tr(&m_container, QStringLiteral("image_tools.common.failed_items"),
                                              QStringLiteral("失败项: {items}"), {{QStringLiteral("items"), items}}),
                                     m_theme.textTheme.bodySmall, ThemeDataVisualX::statusVisual(m_theme).warning);
        failed->setObjectName(MCPDebugKeys::compressFailedItems());
        failed->setWordWrap(true);
        // Limits the wrapped text to two lines and 4 pixels: a line spacing of 16 gives 36.
        failed->setMaximumHeight(failed->fontMetrics().lineSpacing() * 2 + 4);
        m_resultsLayout->addWidget(failed);
    }
    auto *grid = new ImagePreviewGrid(240, 0.85);
    grid->setObjectName(MCPDebugKeys::compressResultsGrid());
    QList<QWidget *> tiles;
    for (const CompressFile &file : m_files)
        tiles << tileFor(file, false);
    grid->setTiles(tiles);
    m_resultsLayout->addWidget(grid);
    auto *again = makeFilledButton(
        i18n::tr(&m_container, QStringLiteral("image_tools.compress.continue_compress"), QStringLiteral("继续压缩")),
        QStringLiteral("add"), m_theme);
    again->setObjectName(MCPDebugKeys::compressContinue());
    // Empties the page for a new batch. With results off and no files, refresh goes to the drop
    // zone without calling buildResultsView, so the button is not deleted during its own click;
    // the old results are cleared when the next ones are built.
    connect(again, &QPushButton::clicked, this, [this] {
        m_files.clear();
        m_failedItems.clear();
        m_showResults = false;
        m_cancelRequested = false;
        refresh();
    });
    m_resultsLayout->addWidget(again, 0, Qt::AlignHCenter);
    m_resultsLayout->addStretch();
    // A new run's results start at their top, not where the last ones were left.
    m_resultsScroll->verticalScrollBar()->setValue(0);
}
