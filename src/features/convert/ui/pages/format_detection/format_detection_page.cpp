/*
 * Collects files on a page, has a detection service diagnose them one after another, and renames
 * those whose extension is wrong. Files enter through addFiles from the pickers, the folder scan
 * or a drop; startAnalyze then gives the entries a status and a result, and showFixConfirmDialog
 * plans the renames that fixAllExtensions carries out. The page's members hold the state, and
 * refresh pushes it into the grid, side panel and bottom bar. The long steps are coroutines on the
 * same members, so after a wait they check that the page still exists, and that an entry is still
 * in m_present, before writing.
 */
#include "features/convert/ui/pages/format_detection/format_detection_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/data/services/format_detection_service_provider.h"
#include "features/convert/ui/pages/format_detection/detection_body_layout.h"
#include "features/convert/ui/pages/format_detection/detection_dialogs.h"
#include "features/convert/ui/pages/format_detection/detection_file_grid.h"
#include "features/convert/ui/pages/format_detection/detection_file_model.h"
#include "features/convert/ui/pages/format_detection/detection_panels.h"
#include "features/convert/ui/widgets/convert_folder_scan.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Works without a slash too: lastIndexOf then gives -1 and mid(0) returns the whole text. For
// "a/b.png" the slash is at 1, so mid(2) gives "b.png"; a path ending in a slash gives an empty
// string.
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QCoro::Task<QStringList> pickAnyFiles()
{
    // A platform without a picker gives the same empty list as a pick with no files, so pickFiles
    // needs no case of its own for it.
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return QStringList();
    FilePickRequest request;
    auto pick = picker->pickFiles(request);
    co_return co_await pick;
}

// The file's detection, or nothing (logged under failureLog) when it cannot be read.
QCoro::Task<std::optional<DetectionResult>> detectOrNothing(FormatDetectionService *service, QString path,
                                                            QString failureLog)
{
    auto work = awaitOutcome(service->detect(FormatDetectionRequest{path}), {});
    const Outcome<DetectionResult> result = co_await work;
    // The error stops here as a log entry; the caller sees only nullopt, which showDetection turns
    // into the failed status.
    if (!result) {
        Log::w(failureLog, LogError(result.error()));
        co_return std::nullopt;
    }
    co_return *result;
}

} // namespace

FormatDetectionPage::FormatDetectionPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::formatDetectionPage());
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});

    // buildAppBar sets m_clear, and buildFileArea sets m_fileStack, m_empty, m_grid and
    // m_dragAnimation. Both have to run before the first refresh, which uses these pointers
    // unchecked.
    QWidget *appBar = buildAppBar();
    m_body = new DetectionBodyLayout(buildFileArea(), m_theme.divider.color, this);
    m_bottom = new DetectionBottomBar(m_container, m_theme, this);
    connect(m_bottom, &DetectionBottomBar::startRequested, this, [this] { fireAndForget(startAnalyze()); });
    connect(m_bottom, &DetectionBottomBar::resetRequested, this, &FormatDetectionPage::resetAnalysis);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(appBar);
    outer->addWidget(m_body, 1);
    outer->addWidget(m_bottom);
    // Comes last because refresh touches the clear button, the stack, the grid, the body and the
    // bottom bar, so they must exist by now. It also puts the empty page into its starting state.
    refresh();
}

QWidget *FormatDetectionPage::buildAppBar()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    QWidget *appBar = ImageToolLayout::buildAppBar(
        m_container, m_theme,
        {i18n::tr(&m_container, QStringLiteral("convert_tools.detection.title"), QStringLiteral("格式诊断")),
         {},
         QStringLiteral("healing")},
        this);
    // The cast is unchecked, so the bar built by ImageToolLayout must keep a QHBoxLayout as its
    // layout.
    auto *barRow = static_cast<QHBoxLayout *>(appBar->layout());
    QToolButton *config = makeIconButton(
        QStringLiteral("tune"),
        i18n::tr(&m_container, QStringLiteral("convert_tools.detection.config"), QStringLiteral("检测配置")),
        scheme.onSurface, appBar);
    config->setObjectName(MCPDebugKeys::detectionConfig());
    connect(config, &QToolButton::clicked, this, [this] { showConfigDialog(); });
    // Inserting at count() - 1 keeps the bar's last item last. With three items the configuration
    // button goes to index 2 and the last item moves to 3; the clear button then goes to index 3,
    // between the two.
    barRow->insertWidget(barRow->count() - 1, config);
    m_clear =
        makeTextButton(i18n::tr(&m_container, QStringLiteral("convert_tools.detection.clear"), QStringLiteral("清空")),
                       QStringLiteral("clear_all"), scheme.error, appBar);
    m_clear->setObjectName(MCPDebugKeys::detectionClear());
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFiles(); });
    barRow->insertWidget(barRow->count() - 1, m_clear);
    return appBar;
}

QWidget *FormatDetectionPage::buildFileArea()
{
    auto *dropArea = new FileDropArea;
    dropArea->setObjectName(MCPDebugKeys::detectionFileArea());
    connect(dropArea, &FileDropArea::filesDropped, this, &FormatDetectionPage::handleDroppedFiles);
    connect(dropArea, &FileDropArea::dragEntered, this, [this] { setDragging(true); });
    connect(dropArea, &FileDropArea::dragLeft, this, [this] { setDragging(false); });
    auto *dropColumn = new QVBoxLayout(dropArea);
    dropColumn->setContentsMargins(0, 0, 0, 0);
    m_fileFrame = new QFrame(dropArea);
    // The style sheets set further down select #detection_file_frame, so this key has to stay
    // equal to that name, or the frame loses its tint and border.
    m_fileFrame->setObjectName(MCPDebugKeys::detectionFileFrame());
    dropColumn->addWidget(m_fileFrame);
    auto *frameColumn = new QVBoxLayout(m_fileFrame);
    frameColumn->setContentsMargins(2, 2, 2, 2);
    frameColumn->setSpacing(0);
    auto *header = new DetectionHeaderBar(m_container, m_theme, m_fileFrame);
    connect(header, &DetectionHeaderBar::pickFolderRequested, this, [this] { fireAndForget(pickFolder()); });
    connect(header, &DetectionHeaderBar::pickFilesRequested, this, [this] { fireAndForget(pickFiles()); });
    frameColumn->addWidget(header);
    frameColumn->addWidget(makeDividerLine(m_theme, Qt::Horizontal, m_fileFrame));
    m_fileStack = new QStackedWidget(m_fileFrame);
    m_empty = new DetectionEmptyState(m_container, m_theme, m_fileStack);
    connect(m_empty, &DetectionEmptyState::pickFilesRequested, this, [this] { fireAndForget(pickFiles()); });
    connect(m_empty, &DetectionEmptyState::pickFolderRequested, this, [this] { fireAndForget(pickFolder()); });
    m_fileStack->addWidget(m_empty);
    m_grid = new DetectionFileGrid(m_container, m_theme, m_fileStack);
    connect(m_grid, &DetectionFileGrid::fileChosen, this, [this](const DetectionFile *file) { selectFile(file); });
    // The grid names an entry by its address while removeFile wants an index, so the list is
    // searched by identity. The loop returns right after the removal because the indexes behind it
    // have shifted, and an address no longer in the list removes nothing.
    connect(m_grid, &DetectionFileGrid::removeRequested, this, [this](const DetectionFile *file) {
        for (int i = 0; i < m_files.size(); ++i) {
            if (m_files.at(i).get() == file) {
                removeFile(i);
                return;
            }
        }
    });
    connect(m_grid, &DetectionFileGrid::filterChosen, this, &FormatDetectionPage::setFilter);
    m_fileStack->addWidget(m_grid);
    frameColumn->addWidget(m_fileStack, 1);

    // The drag tint and border fade in and out over 200 ms.
    m_dragAnimation = new QVariantAnimation(this);
    m_dragAnimation->setDuration(200);
    m_dragAnimation->setStartValue(0.0);
    m_dragAnimation->setEndValue(1.0);
    // The value t runs from 0 to 1 and scales both opacities: at 0.5 the tint has 0.03 and the
    // border 0.5. At 0 both are fully transparent, which matches the look of the resting frame.
    connect(m_dragAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        const QColor primary = m_theme.colorScheme.primary;
        m_fileFrame->setStyleSheet(
            QStringLiteral("#detection_file_frame { background: %1; border: 2px solid %2; }")
                .arg(cssColor(withOpacity(primary, 0.06 * t)), cssColor(withOpacity(primary, t))));
    });
    // The resting border is transparent but already 2 px wide, so the content does not jump when
    // the first drag replaces this sheet.
    m_fileFrame->setStyleSheet(QStringLiteral("#detection_file_frame { border: 2px solid transparent; }"));
    return dropArea;
}

FormatDetectionPage::~FormatDetectionPage() = default;

QWidget *FormatDetectionPage::sidePanel() const
{
    return m_body->sidePanel();
}

// The result holds the same entry references as m_files, not copies of the files, so a later
// status change shows through both lists. The order of m_files is kept.
DetectionFileList FormatDetectionPage::filteredFiles() const
{
    if (m_filter == DetectionFilterType::all)
        return m_files;
    DetectionFileList shown;
    for (const DetectionFileRef &file : m_files) {
        if (file->matchesFilter(m_filter))
            shown.append(file);
    }
    return shown;
}

// Computed anew on each call, from the whole list and not the filtered one. Before a pass has
// completed there is no summary, which also keeps the summary card out of the side panel.
std::optional<DetectionSummary> FormatDetectionPage::summary() const
{
    if (!m_analysisComplete)
        return std::nullopt;
    return DetectionSummary::fromFiles(m_files);
}

// Has to follow a change of m_files, since a finished analysis no longer describes the new list.
// During a pass the change is also remembered, because startAnalyze sets m_analysisComplete at its
// end and would otherwise overwrite what is cleared here.
void FormatDetectionPage::noteListChanged()
{
    m_analysisComplete = false;
    if (m_analyzing)
        m_changedDuringPass = true;
}

void FormatDetectionPage::addFiles(const QStringList &paths)
{
    // makeDetectionFiles gets the current list and the configuration and returns the entries to
    // add. When it returns none, the method leaves before noteListChanged, so a finished analysis
    // and the selection survive.
    const DetectionFileList made = makeDetectionFiles(m_files, paths, m_config);
    if (made.isEmpty())
        return;
    // m_present must hold the address of each entry in m_files: selection, passes and fixes ask it
    // whether an entry is still listed.
    for (const DetectionFileRef &file : made)
        m_present.insert(file.get());
    m_files.append(made);
    noteListChanged();
    m_selected = nullptr;
    refresh();
}

QCoro::Task<> FormatDetectionPage::pickFiles()
{
    // The page can be destroyed while the picker is open. The QPointer turns null then, and it is
    // tested before a member is touched.
    QPointer<FormatDetectionPage> self(this);
    auto pick = pickAnyFiles();
    QStringList paths = co_await pick;
    if (!self)
        co_return;
    paths.removeAll(QString());
    if (!paths.isEmpty())
        addFiles(paths);
}

QCoro::Task<> FormatDetectionPage::pickFolder()
{
    QPointer<FormatDetectionPage> self(this);
    auto pick = pickOutputFolder();
    const std::optional<QString> folder = co_await pick;
    // A dismissed dialog gives no folder and leaves the list as it is.
    if (!self || !folder)
        co_return;
    auto scan = scanDirectory(*folder);
    co_await scan;
}

QCoro::Task<> FormatDetectionPage::scanDirectory(QString folder)
{
    QPointer<FormatDetectionPage> self(this);
    // A listing error goes on to the uncaught-error handler and adds nothing.
    auto scan =
        runInBackground([folder] { return QFileInfo(folder).isDir() ? scanFolderFiles(folder) : QStringList(); });
    const QStringList found = co_await scan;
    if (self)
        addFiles(found);
}

void FormatDetectionPage::handleDroppedFiles(const QStringList &paths)
{
    addFiles(paths);
}

QCoro::Task<> FormatDetectionPage::startAnalyze()
{
    // A pass and a fix exclude each other, as both write status and result of the same entries.
    // The flags are tested here as well as in the button state, so a direct call cannot start a
    // second pass.
    if (m_files.isEmpty() || m_analyzing || m_fixing)
        co_return;
    QPointer<FormatDetectionPage> self(this);
    m_analyzing = true;
    m_analysisComplete = false;
    m_changedDuringPass = false;
    // Whatever ends the pass ends the busy state.
    const auto busyEnd = qScopeGuard([self] {
        // A normal end has already cleared m_analyzing, so the guard acts only when an exception
        // leaves the loop. Without it the page would stay busy and refuse further passes and
        // fixes.
        if (self && self->m_analyzing) {
            self->m_analyzing = false;
            self->refresh();
        }
    });
    // The pass walks its own copy because m_files can change at each wait. The copied references
    // also keep removed entries alive, so their addresses remain valid for the m_present lookups.
    const DetectionFileList taken = m_files;
    refresh();
    for (const DetectionFileRef &file : taken) {
        if (!m_present.contains(file.get()))
            continue;
        file->status = DetectionFileStatus::processing;
        refreshEntry(file.get());
        Q_EMIT fileStarted(file.get());
        // A slot connected to fileStarted may have destroyed the page, so this is tested before
        // m_container is used.
        if (!self)
            co_return;
        FormatDetectionService *service = m_container.read(formatDetectionServiceProvider);
        // Missing, a folder, unreadable: the entry fails, the pass goes on.
        auto work = detectOrNothing(service, file->path, QStringLiteral("格式检测失败"));
        std::optional<DetectionResult> result = co_await work;
        if (!self)
            co_return;
        // The entry may have been removed while its detection ran; the result is then dropped.
        if (m_present.contains(file.get()))
            showDetection(file.get(), std::move(result));
    }
    m_analyzing = false;
    // If a file is added during a pass over three, those three get their results but the flag
    // stays false, as the fourth is still pending. The start button is then enabled again, and the
    // next pass detects the whole list anew.
    m_analysisComplete = !m_changedDuringPass;
    refresh();
    // The start button stays locked on a finished pass: the focus it left
    // goes to the summary in its place, not out of the page.
    giveParkedFocusTo(m_body->sidePanel());
}

// Takes the entries back to pending and drops their results, but keeps the list, the filter and
// the selection. It does nothing during a pass or a fix, whose loops rely on status and result
// staying theirs.
void FormatDetectionPage::resetAnalysis()
{
    if (m_analyzing || m_fixing)
        return;
    m_analysisComplete = false;
    for (const DetectionFileRef &file : m_files) {
        file->status = DetectionFileStatus::pending;
        file->result.reset();
    }
    refresh();
}

void FormatDetectionPage::setFilter(DetectionFilterType filter)
{
    m_filter = filter;
    // The selected entry might not match the new filter, so the side panel goes back to the
    // summary, if there is one.
    m_selected = nullptr;
    refresh();
}

void FormatDetectionPage::selectFile(const DetectionFile *file)
{
    // The lookup compares addresses without reading through the pointer, so one to an entry
    // already removed is just ignored.
    if (!file || !m_present.contains(file))
        return;
    m_selected = file;
    refresh();
}

void FormatDetectionPage::clearSelection()
{
    m_selected = nullptr;
    refresh();
}

void FormatDetectionPage::removeFile(int index)
{
    if (index >= 0 && index < m_files.size()) {
        // The local reference keeps the entry alive after takeAt. m_selected is a plain pointer
        // that may lead to this very entry, and its path is still read below.
        const DetectionFileRef file = m_files.takeAt(index);
        m_present.remove(file.get());
        if (m_selected && m_selected->path == file->path)
            m_selected = nullptr;
    }
    noteListChanged();
    refresh();
}

void FormatDetectionPage::clearFiles()
{
    // The list, the set and the selection are emptied together, since the other two point to
    // entries of the list. A running pass holds its own copy, finds m_present empty and skips the
    // rest.
    m_files.clear();
    m_present.clear();
    m_selected = nullptr;
    noteListChanged();
    refresh();
}

QCoro::Task<> FormatDetectionPage::showFixConfirmDialog()
{
    if (m_analyzing || m_fixing)
        co_return;
    // The candidates are gathered before the first wait, so the planning walks a fixed list even
    // when m_files changes.
    DetectionFileList fixable;
    for (const DetectionFileRef &file : m_files) {
        if (file->isFixable())
            fixable.append(file);
    }
    if (fixable.isEmpty())
        co_return;
    QPointer<FormatDetectionPage> self(this);
    // Planning already counts as fixing. That keeps resetAnalysis from clearing the results which
    // the loop below reads for the detected extension.
    m_fixing = true;
    refresh();
    const auto busyEnd = qScopeGuard([self] {
        if (self && self->m_fixing) {
            self->m_fixing = false;
            self->refresh();
        }
    });
    QList<PlannedFix> planned;
    for (const DetectionFileRef &file : fixable) {
        if (!m_present.contains(file.get()))
            continue;
        // Path and extension are copied out of the entry before the wait, and the request is built
        // from these copies.
        const QString path = file->path;
        const QString extension = file->result->detectedExtension;
        FormatDetectionService *service = m_container.read(formatDetectionServiceProvider);
        auto step = awaitOutcome(service->previewFix(ExtensionFixRequest{path, extension}), {});
        const Outcome<std::optional<ExtensionFixPreview>> preview = co_await step;
        // A file that cannot be planned is left out of this batch.
        if (!preview)
            Log::w(QStringLiteral("扩展名修复预览失败"), LogError(preview.error()));
        if (!self)
            co_return;
        // There are two layers: the outer outcome is empty when the preview failed, the inner
        // optional when the service has nothing to propose. Only an entry that has a preview and
        // is still listed gets planned.
        if (preview && *preview && m_present.contains(file.get()))
            planned.append({file, **preview});
    }
    // Must be cleared before the dialog opens, because confirming calls fixAllExtensions, which
    // returns at once while m_fixing is set.
    m_fixing = false;
    refresh();
    if (planned.isEmpty())
        co_return;
    QList<FixPreviewLine> lines;
    for (const auto &[file, preview] : planned)
        lines.append({file->name, lastComponent(preview.targetPath), preview.hasConflict});
    // The callback outlives this coroutine, so it holds the plan by value and the page by
    // QPointer. The list may change while the dialog is open; fixAllExtensions looks each entry up
    // again.
    showFixPreviewDialog(this, m_container, m_theme, lines, [self, planned](bool confirmed) {
        if (self && confirmed)
            fireAndForget(self->fixAllExtensions(planned));
    });
}

// Takes the plan by value so that the list lives in the coroutine's own frame. The loop holds
// references into it across its waits, when the caller's list may be gone.
QCoro::Task<> FormatDetectionPage::fixAllExtensions(QList<PlannedFix> fixes)
{
    if (m_analyzing || m_fixing)
        co_return;
    QPointer<FormatDetectionPage> self(this);
    m_fixing = true;
    refresh();
    const auto busyEnd = qScopeGuard([self] {
        if (self && self->m_fixing) {
            self->m_fixing = false;
            self->refresh();
        }
    });
    int succeeded = 0;
    int failed = 0;
    for (const auto &[file, preview] : fixes) {
        if (!m_present.contains(file.get()))
            continue;
        const ExtensionFixPreview plan = preview;
        FormatDetectionService *service = m_container.read(formatDetectionServiceProvider);
        auto rename = service->fixExtension(plan);
        const ExtensionFixResult outcome = co_await rename;
        if (!self)
            co_return;
        // An entry removed during its rename is neither updated nor counted.
        if (!m_present.contains(file.get()))
            continue;
        // Success without a new path counts as failure, since there would be nothing to store in
        // the entry. Path, name and earlier result stay as they were.
        if (!outcome.success || !outcome.newPath) {
            file->status = DetectionFileStatus::failed;
            ++failed;
            refreshEntry(file.get());
            continue;
        }
        ++succeeded;
        // Path and name change before the new detection, which has to read the file where it now
        // lies. The rename already counts as succeeded; if this detection fails, the entry turns
        // failed but the count stays.
        file->path = *outcome.newPath;
        file->name = lastComponent(file->path);
        auto analyse = detectOrNothing(service, file->path, QStringLiteral("改名后的文件未能重新检测"));
        std::optional<DetectionResult> result = co_await analyse;
        if (!self)
            co_return;
        if (m_present.contains(file.get()))
            showDetection(file.get(), std::move(result));
    }
    m_fixing = false;
    refresh();
    // Entries skipped because they were removed appear in neither number. With five planned, one
    // removed before its turn and one failed, the warning reports 3 succeeded and 1 failed.
    const TrArgs counts{{QStringLiteral("success"), succeeded}, {QStringLiteral("failed"), failed}};
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (failed > 0)
        feedback.warning(i18n::tr(&m_container, QStringLiteral("feedback.extension_fix_partial"),
                                  QStringLiteral("扩展名修复完成：成功 {success} 个，失败 {failed} 个"), counts));
    else
        feedback.success(i18n::tr(&m_container, QStringLiteral("feedback.extension_fix_success"),
                                  QStringLiteral("扩展名修复完成，共处理 {success} 个文件"), counts));
}

// The callback only stores the choice. It takes effect at the next addFiles, which hands m_config
// to makeDetectionFiles; entries already listed are not filtered again.
ResponsiveDialog *FormatDetectionPage::showConfigDialog()
{
    QPointer<FormatDetectionPage> self(this);
    return showDetectionConfigDialog(this, m_container, m_theme, m_config.excludeHidden, [self](bool excludeHidden) {
        if (self)
            self->m_config.excludeHidden = excludeHidden;
    });
}

void FormatDetectionPage::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    m_empty->setDragging(dragging);
    // Turning the direction of a running animation continues from its current value. A drag that
    // leaves after 100 of the 200 ms fades from 0.5 back to 0 instead of jumping to 1 first, so
    // start is needed only when it is at rest.
    m_dragAnimation->setDirection(dragging ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_dragAnimation->state() != QAbstractAnimation::Running)
        m_dragAnimation->start();
}

void FormatDetectionPage::showDetection(DetectionFile *file, std::optional<DetectionResult> result)
{
    file->status = result ? DetectionFileStatus::completed : DetectionFileStatus::failed;
    if (result)
        file->result = std::move(result);
    refreshEntry(file);
}

void FormatDetectionPage::refreshEntry(const DetectionFile *file)
{
    // Under a filter a status change may move the entry in or out of the grid.
    if (m_filter != DetectionFilterType::all) {
        refresh();
        return;
    }
    // Without a filter the set of tiles cannot change, so updating the one tile is enough. The
    // side panel is rebuilt only when it shows this entry.
    m_grid->entryChanged(file);
    if (file == m_selected)
        refreshSidePanel();
}

// Builds a new panel on each call, so it shows the state of this moment. A selected file comes
// before the summary; with neither, the body is handed null. Closing the detail panel clears the
// selection and so brings the summary back.
void FormatDetectionPage::refreshSidePanel()
{
    const std::optional<DetectionSummary> current = summary();
    QWidget *panel = nullptr;
    if (m_selected) {
        auto *detail = new DetectionDetailPanel(m_container, m_theme, *m_selected);
        connect(detail, &DetectionDetailPanel::closeRequested, this, &FormatDetectionPage::clearSelection);
        connect(detail, &DetectionDetailPanel::revealRequested, this, [this](const QString &path) {
            fireAndForget(m_container.read(fileUtilsServiceProvider)->revealInExplorer(path));
        });
        connect(detail, &DetectionDetailPanel::openRequested, this, [this](const QString &path) {
            fireAndForget(m_container.read(fileUtilsServiceProvider)->openFile(path));
        });
        panel = detail;
    } else if (current) {
        auto *card = new DetectionSummaryCard(m_container, m_theme, *current, m_filter, !m_fixing);
        connect(card, &DetectionSummaryCard::fixRequested, this, [this] { fireAndForget(showFixConfirmDialog()); });
        connect(card, &DetectionSummaryCard::filterChosen, this, &FormatDetectionPage::setFilter);
        panel = card;
    }
    m_body->setSidePanel(panel);
}

// Brings the widgets in line with the members, so a method changes its members first and calls
// this afterwards. Calling it again without a change is allowed, though it rebuilds the side
// panel.
void FormatDetectionPage::refresh()
{
    const bool empty = m_files.isEmpty();
    m_clear->setVisible(!empty);
    // Emptiness is judged by the whole list, so a filter that matches nothing still shows the
    // grid, where the filter can be changed, and not the empty state.
    m_fileStack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_grid);
    m_grid->setState(filteredFiles(), m_filter, m_selected);
    refreshSidePanel();
    m_bottom->setState({.fileCount = int(m_files.size()),
                        .summary = summary(),
                        .analyzing = m_analyzing,
                        .analysisComplete = m_analysisComplete,
                        .startEnabled = !empty && !m_analyzing && !m_fixing && !m_analysisComplete,
                        .resetEnabled = !m_fixing});
}
