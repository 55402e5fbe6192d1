/*
 * Keeps the state of splitting one PDF and drives the split from picking the file to showing the
 * result. Signals from the preview side and the option panel reach setters that store a value and
 * call refresh(), which pushes the whole state back to the widgets. File loading, the dialogs and
 * the split are coroutines on this page; each holds a QPointer to it and checks that after a wait,
 * because the page may be gone by then. startSplit() works on copies taken at its start, and both
 * a refused range and a finished split end in showSplit().
 */
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

// Builds the widgets and wires their signals to this page; no file is loaded yet.
PdfSplitPage::PdfSplitPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_file(new PdfPreviewLoader(container, this))
{
    keepThemeCurrent(this, m_theme);
    // Each progress step of the loader redraws the page, which is how the loading percentage
    // moves.
    connect(m_file, &PdfPreviewLoader::progressChanged, this, [this] { refresh(); });
    connect(m_file, &PdfPreviewLoader::thumbnailsFinished, this, &PdfSplitPage::thumbnailsFinished);
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const QColor accent = m_theme.colorScheme.primary;
    QHBoxLayout *actions = nullptr;
    // The helper also sets actions to the row that takes the page's buttons, so it has to run
    // before the reselect button is added.
    QVBoxLayout *column = buildDocumentPageColumn(m_container, m_theme, this, QStringLiteral("pdf_split_page"),
                                                  t("document_tools.pdf_split", "PDF 拆分"), &actions);
    m_reselect = makeTextButton(t("document_tools.reselect", "重新选择"), QStringLiteral("refresh"), accent, this);
    m_reselect->setObjectName(MCPDebugKeys::pdfSplitReselect());
    connect(m_reselect, &QPushButton::clicked, this, [this] { clearFile(); });
    actions->addWidget(m_reselect);

    m_card = new PdfFileInfoCard(m_theme, m_theme.colorScheme.error);
    // The tiles only preview the pages: the split reads mode, pages per file
    // and ranges, so there is nothing to pick here.
    m_preview = new PdfPagePreviewBox(m_theme, accent, {.title = t("document_tools.page_preview", "页面预览")});
    m_side = new PdfPreviewSide(m_theme,
                                {.title = t("document_tools.select_pdf_to_split", "选择要拆分的 PDF 文件"),
                                 .subtitle = t("document_tools.click_or_drop_file", "点击选择或拖放文件到此处"),
                                 .icon = QStringLiteral("call_split"),
                                 .accentColor = accent},
                                m_card, m_preview);
    // A signal handler cannot wait for a coroutine, so the task is started and left to finish by
    // itself. The same goes for the other fireAndForget calls here.
    connect(m_side, &PdfPreviewSide::pickRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_side, &PdfPreviewSide::fileDropped, this, [this](const QString &path) { fireAndForget(loadFile(path)); });
    m_options = new PdfSplitOptionsPanel(m_container, m_theme);
    connect(m_options, &PdfSplitOptionsPanel::modeChanged, this, &PdfSplitPage::setMode);
    connect(m_options, &PdfSplitOptionsPanel::pagesPerFileChanged, this, &PdfSplitPage::setPagesPerFile);
    connect(m_options, &PdfSplitOptionsPanel::rangeTextChanged, this, &PdfSplitPage::setRangeText);
    connect(m_options, &PdfSplitOptionsPanel::folderPickRequested, this,
            [this] { fireAndForget(selectOutputFolder()); });
    // With no folder stored, the next start asks for one before it writes.
    connect(m_options, &PdfSplitOptionsPanel::folderCleared, this, [this] {
        m_outputFolder.reset();
        refresh();
    });
    connect(m_options, &PdfSplitOptionsPanel::startRequested, this, [this] { fireAndForget(startSplit()); });
    column->addWidget(buildDocumentWorkArea(m_theme, m_side, m_options), 1);
    // Sets the first visible state. It touches the reselect button, side, card and option panel,
    // so it comes after all of them are built.
    refresh();
}

PdfSplitPage::~PdfSplitPage() = default;

void PdfSplitPage::setMode(PdfSplitMode mode)
{
    m_mode = mode;
    refresh();
}

// A count below 1 is dropped and the earlier one stays, since a part must hold at least one page.
void PdfSplitPage::setPagesPerFile(int pages)
{
    if (pages < 1)
        return;
    m_pagesPerFile = pages;
    refresh();
}

// Keeps the text exactly as typed, readable or not. Half-typed ranges are normal here; they are
// refused only when a split starts.
void PdfSplitPage::setRangeText(const QString &text)
{
    m_rangeText = text;
    refresh();
}

// Derives everything on screen from the members and the loader. Code that changes either calls
// this afterwards instead of updating single widgets, so no widget holds state of its own that
// could drift.
void PdfSplitPage::refresh()
{
    const bool loaded = m_file->path().has_value();
    m_reselect->setVisible(loaded);
    // The percentage is cut, not rounded: a progress of 0.999 shows 99%, and 100% appears only
    // once the loader reaches 1.
    m_side->showFile(*m_file, i18n::tr(&m_container, QStringLiteral("document_tools.loading_preview"),
                                       QStringLiteral("正在加载预览... {percent}%"),
                                       {{QStringLiteral("percent"), qint64(std::trunc(m_file->progress() * 100))}}));
    m_card->setChips({{QStringLiteral("article"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.page_count_value"),
                                QStringLiteral("{count} 页"), {{QStringLiteral("count"), m_file->pageCount()}}),
                       m_theme.colorScheme.primary},
                      {QStringLiteral("sd_storage"), formatBytes(m_file->size().value_or(0), fileSizeStyle),
                       m_theme.colorScheme.onSurfaceVariant}});
    m_card->setProblem(m_container, m_file->problem());
    // The estimate exists only with a file, which also hides its box otherwise. It is recomputed
    // on each refresh, so it follows the mode, the count and the range text as they change.
    // canStart repeats the file checks that startSplit() makes itself.
    m_options->setValues({.mode = m_mode,
                          .pagesPerFile = m_pagesPerFile,
                          .outputFolder = m_outputFolder,
                          .estimate = loaded ? std::optional<int>(
                                          outputFileCountFor(m_file->pageCount(), m_mode, m_pagesPerFile, m_rangeText))
                                             : std::nullopt,
                          // A file that cannot be read is marked, not split.
                          .canStart = loaded && !m_file->problem(),
                          .processing = m_processing,
                          .progress = m_splitProgress});
}

// Stores the outcome and builds a new card for it; passing none removes the card. It does not call
// refresh(), so callers do that when other state changed too.
void PdfSplitPage::setResult(std::optional<SplitProcessResult> result)
{
    m_result = std::move(result);
    if (!m_result) {
        m_side->setResultCard(nullptr);
        return;
    }
    FileUtilsService *files = m_container.read(fileUtilsServiceProvider);
    // Copies, because the button handler below keeps them while m_result can be replaced or reset.
    const std::optional<QString> folder = m_result->outputFolder;
    const std::optional<QString> path = m_result->outputPath;
    auto *card = new document_tools::ProcessResultCard(m_container, m_theme,
                                                       {.success = m_result->withoutWarnings,
                                                        .title = m_result->title,
                                                        .message = m_result->message,
                                                        .openFileButton = false,
                                                        .openFolderButton = folder || path});
    // The output folder wins when both are known; with only a file path, that file is revealed in
    // the file manager instead.
    connect(card, &document_tools::ProcessResultCard::openFolderRequested, this, [files, folder, path] {
        if (folder)
            fireAndForget(files->openDirectory(*folder));
        else if (path)
            fireAndForget(files->revealInExplorer(*path));
    });
    connect(card, &document_tools::ProcessResultCard::closeRequested, this, [this] { setResult(std::nullopt); });
    m_side->setResultCard(card);
}

// Asks for a PDF and loads it. A cancelled dialog returns no path and leaves the current file and
// result as they were.
QCoro::Task<> PdfSplitPage::selectFile()
{
    QPointer<PdfSplitPage> self(this);
    auto pick = pickDocumentFile({QStringLiteral("pdf")},
                                 i18n::tr(&m_container, QStringLiteral("document_tools.select_pdf_to_split"),
                                          QStringLiteral("选择要拆分的 PDF 文件")));
    const std::optional<QString> path = co_await pick;
    // self is tested before any member is used, since the page can be closed while the dialog is
    // open.
    if (!self || !path)
        co_return;
    auto loading = loadFile(*path);
    co_await loading;
}

// The path is taken by value: a reference from the drop signal would no longer be valid once the
// coroutine has been suspended.
QCoro::Task<> PdfSplitPage::loadFile(QString path)
{
    QPointer<PdfSplitPage> self(this);
    // A later load or a reselect makes this one's answers stale.
    auto opening = m_file->open(path);
    const bool current = co_await opening;
    if (!self || !current)
        co_return;
    // The old card describes the previous file, so it goes only now that the new one has taken its
    // place.
    setResult(std::nullopt);
    refresh();
    m_file->renderThumbnails();
}

// Drops the file and its result but keeps mode, page count, range text and output folder for the
// next file. A split already running goes on with its own copies.
void PdfSplitPage::clearFile()
{
    m_file->clear();
    setResult(std::nullopt);
    refresh();
}

// Passes the current folder to the dialog as its starting point. Cancelling keeps the folder
// chosen before.
QCoro::Task<> PdfSplitPage::selectOutputFolder()
{
    QPointer<PdfSplitPage> self(this);
    auto pick = pickDocumentFolder(
        i18n::tr(&m_container, QStringLiteral("document_tools.select_output_folder"), QStringLiteral("选择输出文件夹")),
        m_outputFolder.value_or(QString()));
    const std::optional<QString> folder = co_await pick;
    if (!self || !folder)
        co_return;
    m_outputFolder = folder;
    refresh();
}

// Shows one outcome twice, as a lasting card and as a notice. After a finished split m_processing
// is already false here, so this refresh is what frees the start button again.
void PdfSplitPage::showSplit(const SplitShown &shown)
{
    setResult(shown.card);
    refresh();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    switch (shown.notice) {
    case SplitNotice::failure:
        feedback.localFailure(shown.noticeText);
        break;
    case SplitNotice::warning:
        feedback.warning(shown.noticeText);
        break;
    case SplitNotice::success:
        feedback.success(shown.noticeText);
        break;
    }
}

// Checks the state, reads the ranges, settles the folder, then runs the split. The order matters:
// m_processing is raised only after all the ways to back out, so a refusal or a cancelled dialog
// has nothing to undo.
QCoro::Task<> PdfSplitPage::startSplit()
{
    // Repeated here because the method must hold for callers other than the button. Nothing
    // suspends between this check and the copy of the path below, so the path is still set there.
    if (!m_file->path() || m_file->problem() || m_processing)
        co_return;
    // The split keeps what it started with, also when the file changes
    // while the folder is chosen; the range text is read once, here.
    const PdfSplitMode mode = m_mode;
    const int pagesPerFile = m_pagesPerFile;
    // Only the range mode reads the text, so unreadable text left in the hidden field does not
    // stop the other modes.
    const PageRangeSelection reading = mode == PdfSplitMode::byRange
                                           ? readTypedPageRanges(m_container, m_rangeText, m_file->pageCount())
                                           : PageRangeSelection();
    // Nothing is asked or written for a range text that cannot be read; it
    // ends the split with the extract page's message.
    if (reading.unreadable) {
        showSplit(splitRefusedFor(*reading.unreadable, documentTables(m_container)));
        co_return;
    }
    QPointer<PdfSplitPage> self(this);
    ProviderContainer &container = m_container;
    const QString path = *m_file->path();
    std::optional<QString> folder = m_outputFolder;
    if (!folder) {
        auto pick = pickDocumentFolder(i18n::tr(&container, QStringLiteral("document_tools.select_output_folder"),
                                                QStringLiteral("选择输出文件夹")));
        folder = co_await pick;
        if (!self || !folder)
            co_return;
        // Remembered on the page, so the panel shows the folder and the next split does not ask
        // again.
        m_outputFolder = folder;
        // One split at a time, also when start was pressed twice.
        if (m_processing) {
            // While the folder dialog is open m_processing is still false, so a second press can
            // open another. The first answer starts the split; the later one ends here, and the
            // refresh shows the folder it has just stored.
            refresh();
            co_return;
        }
    }
    m_processing = true;
    m_splitProgress = 0;
    refresh();
    // Holds the guarded pointer rather than this, because the service may still report after the
    // page is closed. A total of 0 is skipped to avoid dividing by it.
    auto progress = [self](int done, int total) {
        if (!self || total <= 0)
            return;
        // The cast comes before the division: 3 of 12 gives 0.25, where whole numbers would give
        // 0.
        self->m_splitProgress = double(done) / total;
        self->refresh();
    };
    PdfDocumentOperations *service = container.read(pdfServiceProvider);
    PdfSplitRequest request{.inputPath = path, .outputFolder = *folder, .mode = mode, .pagesPerFile = pagesPerFile};
    if (mode == PdfSplitMode::byRange)
        request.ranges = reading.ranges;
    // Closing the page does not stop it: the parts are still written.
    auto splitting = service->split(request, CancelToken(), progress);
    // The request and the progress callback live in this coroutine, which stays alive until the
    // service finishes even when the page does not. The fresh token passed above is held by nobody
    // here, so this page has no way to cancel the split.
    const PdfResult result = co_await splitting;
    if (!self)
        co_return;
    // Cleared before showSplit(), whose refresh would otherwise draw the page as still busy.
    m_processing = false;
    // Uses the folder copied at the start, not m_outputFolder, which the user may have changed or
    // cleared meanwhile. A result without a file list counts as an empty list.
    showSplit(splitShownFor({.failureText = documentFailureText(container, result),
                             .failed = !result.success(),
                             .outputFiles = result.outputFiles.value_or(QStringList()),
                             .warnings = result.warnings,
                             .folder = *folder},
                            documentTables(container)));
}
