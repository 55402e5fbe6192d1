/*
 * Runs the extraction of chosen pages from one PDF into a new file and holds the state for it:
 * selection, range error, save path and running flag. Handlers change those members and then call
 * refresh(), which pushes them to the widgets. Clicks and quick selection rewrite the range text
 * from the selection, while typing goes the other way, so neither sets off the other. Picking,
 * loading and extracting are coroutines during which the page may be destroyed, so each checks a
 * QPointer to itself before touching members again.
 */
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/domain/page_ranges.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

// m_accent is computed from m_theme, so m_theme has to be declared before it in the class. A theme
// without a valid tertiary colour falls back to the secondary one.
PdfExtractPage::PdfExtractPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_accent(m_theme.colorScheme.tertiary.isValid() ? m_theme.colorScheme.tertiary : m_theme.colorScheme.secondary)
    , m_file(new PdfPreviewLoader(container, this))
{
    keepThemeCurrent(this, m_theme);
    // Each progress report redraws the whole page state, so refresh() runs many times during one
    // load and should stay cheap.
    connect(m_file, &PdfPreviewLoader::progressChanged, this, [this] { refresh(); });
    connect(m_file, &PdfPreviewLoader::thumbnailsFinished, this, &PdfExtractPage::thumbnailsFinished);
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *column = buildDocumentPageColumn(m_container, m_theme, this, QStringLiteral("pdf_extract_page"),
                                                  t("document_tools.extract_pages", "Extract Pages"), &actions);
    m_reselect = makeIconButton(QStringLiteral("refresh"), t("document_tools.reselect", "Reselect"),
                                m_theme.colorScheme.onSurface, this);
    m_reselect->setObjectName(MCPDebugKeys::pdfExtractReselect());
    connect(m_reselect, &QAbstractButton::clicked, this, [this] { clearFile(); });
    actions->addWidget(m_reselect);

    m_card = new PdfFileInfoCard(m_theme, m_theme.colorScheme.error);
    m_preview = new PdfPagePreviewBox(m_theme, m_accent,
                                      {.title = t("document_tools.select_pages_to_extract", "Select pages to extract"),
                                       .note = std::nullopt,
                                       .withToggle = true});
    connect(m_preview, &PdfPagePreviewBox::toggleClicked, this, [this] { toggleAll(); });
    connect(m_preview, &PdfPagePreviewBox::pageClicked, this, [this](int page) { togglePage(page); });
    m_side = new PdfPreviewSide(
        m_theme,
        {.title = t("document_tools.select_pdf_to_extract", "Select a PDF file to extract pages from"),
         .subtitle = t("document_tools.click_or_drop_file", "Click to select or drag a file here"),
         .icon = QStringLiteral("content_cut"),
         .accentColor = m_accent},
        m_card, m_preview);
    // A signal handler can't wait for a coroutine, so the tasks started from signals are handed to
    // fireAndForget().
    connect(m_side, &PdfPreviewSide::pickRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_side, &PdfPreviewSide::fileDropped, this, [this](const QString &path) { fireAndForget(loadFile(path)); });
    m_options = new PdfExtractOptionsPanel(m_container, m_theme, m_accent);
    connect(m_options, &PdfExtractOptionsPanel::rangeTyped, this, &PdfExtractPage::parsePageRange);
    connect(m_options, &PdfExtractOptionsPanel::quickSelectRequested, this, &PdfExtractPage::quickSelect);
    connect(m_options, &PdfExtractOptionsPanel::outputPickRequested, this,
            [this] { fireAndForget(selectOutputPath()); });
    // Forgets only the save path. The selection stays, and the next start asks for a path again.
    connect(m_options, &PdfExtractOptionsPanel::outputCleared, this, [this] {
        m_outputPath.reset();
        refresh();
    });
    connect(m_options, &PdfExtractOptionsPanel::startRequested, this, [this] { fireAndForget(startExtract()); });
    column->addWidget(buildDocumentWorkArea(m_theme, m_side, m_options), 1);
    // Fills in the state without a file; until this call the toggle has no text and the reselect
    // button would be visible.
    refresh();
}

PdfExtractPage::~PdfExtractPage() = default;

// completeBaseName() drops only the last suffix: "report.v2.pdf" becomes "report.v2_pages.pdf".
// Without a file name the result is "extracted_pages.pdf".
QString PdfExtractPage::proposedSaveName(const std::optional<QString> &fileName)
{
    const QString stem = fileName ? QFileInfo(*fileName).completeBaseName() : QStringLiteral("extracted");
    return stem + QStringLiteral("_pages.pdf");
}

// Only the last path component is normalised; the folder the user chose is put back in front of it
// unchanged.
QString PdfExtractPage::normalizePdfOutputPath(const QString &path)
{
    const QFileInfo info(path);
    const QString name = LiteOutputFileTarget::normalizeFileName(QStringLiteral("pdf"),
                                                                 QStringLiteral("extracted_pages"), info.fileName());
    return QDir(info.path()).filePath(name);
}

// Derives everything shown from the members and the loader, and changes none of them. Call it
// after each change of state, since the widgets don't watch the members.
void PdfExtractPage::refresh()
{
    const int pageCount = m_file->pageCount();
    const bool loaded = m_file->path().has_value();
    m_reselect->setVisible(loaded);
    // The percentage is cut, not rounded: a progress of 0.999 shows 99%, so 100% appears only when
    // the loader really reports 1.
    m_side->showFile(*m_file, i18n::tr(&m_container, QStringLiteral("document_tools.loading_preview"),
                                       QStringLiteral("Loading preview... {percent}%"),
                                       {{QStringLiteral("percent"), qint64(std::trunc(m_file->progress() * 100))}}));
    QList<PdfInfoChip> chips{{QStringLiteral("article"),
                              i18n::tr(&m_container, QStringLiteral("document_tools.page_count_value"),
                                       QStringLiteral("{count} pages"), {{QStringLiteral("count"), pageCount}}),
                              m_theme.colorScheme.primary}};
    // With nothing selected the chip is left out, rather than reading "0 pages selected".
    if (!m_selected.empty())
        chips.append(
            {QStringLiteral("check_circle"),
             i18n::tr(&m_container, QStringLiteral("document_tools.selected_pages"),
                      QStringLiteral("{count} pages selected"), {{QStringLiteral("count"), int(m_selected.size())}}),
             m_accent});
    m_card->setChips(chips);
    m_card->setProblem(m_container, m_file->problem());
    m_preview->grid()->pageModel()->setSelectedPages(m_selected);
    // Without a file both numbers are 0 and would count as everything selected, hence the check
    // for at least one page.
    const bool all = pageCount > 0 && int(m_selected.size()) == pageCount;
    QPushButton *toggle = m_preview->toggleButton();
    toggle->setText(
        all ? i18n::tr(&m_container, QStringLiteral("document_tools.deselect_all"), QStringLiteral("Deselect all"))
            : i18n::tr(&m_container, QStringLiteral("document_tools.select_all"), QStringLiteral("Select all")));
    toggle->setIcon(AppIcons::icon(all ? QStringLiteral("deselect") : QStringLiteral("select_all"), m_accent, 18));
    m_options->setValues({.pageCount = pageCount,
                          // A file that cannot be read is marked, not extracted from.
                          .fileLoaded = loaded && !m_file->problem(),
                          .selectedCount = int(m_selected.size()),
                          .rangeError = m_rangeError,
                          .outputPath = m_outputPath,
                          .extracting = m_extracting});
}

// Replaces the result card, or removes it for nullopt. The two open buttons are offered only when
// the result has an output path, so a failure shows none.
void PdfExtractPage::setResult(std::optional<ExtractProcessResult> result)
{
    m_result = std::move(result);
    if (!m_result) {
        m_side->setResultCard(nullptr);
        return;
    }
    // A copy for the lambdas below, which run long after this call: the buttons keep pointing at
    // the file this card reports, even if m_result changes.
    const std::optional<QString> path = m_result->outputPath;
    auto *card = new document_tools::ProcessResultCard(m_container, m_theme,
                                                       {.success = m_result->success,
                                                        .title = m_result->title,
                                                        .message = m_result->message,
                                                        .openFileButton = path.has_value(),
                                                        .openFolderButton = path.has_value()});
    if (path) {
        FileUtilsService *files = m_container.read(fileUtilsServiceProvider);
        connect(card, &document_tools::ProcessResultCard::openFileRequested, this,
                [files, path] { fireAndForget(files->openFile(*path)); });
        connect(card, &document_tools::ProcessResultCard::openFolderRequested, this,
                [files, path] { fireAndForget(files->revealInExplorer(*path)); });
    }
    connect(card, &document_tools::ProcessResultCard::closeRequested, this, [this] { setResult(std::nullopt); });
    m_side->setResultCard(card);
}

QCoro::Task<> PdfExtractPage::selectFile()
{
    QPointer<PdfExtractPage> self(this);
    auto pick = pickDocumentFile({QStringLiteral("pdf")},
                                 i18n::tr(&m_container, QStringLiteral("document_tools.select_pdf_to_extract"),
                                          QStringLiteral("Select a PDF file to extract pages from")));
    const std::optional<QString> path = co_await pick;
    // A cancelled dialog gives no path and leaves the current file, selection and result as they
    // are.
    if (!self || !path)
        co_return;
    auto loading = loadFile(*path);
    co_await loading;
}

// path is taken by value because the coroutine outlives the caller's argument: the string behind
// fileDropped may be gone by the time the load resumes.
QCoro::Task<> PdfExtractPage::loadFile(QString path)
{
    QPointer<PdfExtractPage> self(this);
    // Loading A then B shows B whichever answers last.
    auto opening = m_file->open(path);
    const bool current = co_await opening;
    // When open() answers false, the selection and the range text are left for the newer load to
    // reset.
    if (!self || !current)
        co_return;
    // Page numbers of the previous file mean nothing in the new one and could exceed its page
    // count, so the selection, the typed range and the old result go together. m_outputPath is
    // kept, unlike in clearFile().
    m_selected.clear();
    m_rangeError.reset();
    m_options->setRangeText({});
    setResult(std::nullopt);
    refresh();
    // Starts after the reset and refresh(), so the pages are already drawn unselected when the
    // thumbnails begin to come in.
    m_file->renderThumbnails();
}

// Returns to the state of a freshly opened page, including the save path.
void PdfExtractPage::clearFile()
{
    m_file->clear();
    m_selected.clear();
    m_rangeError.reset();
    m_outputPath.reset();
    m_options->setRangeText({});
    setResult(std::nullopt);
    refresh();
}

// Pages count from 1. Numbers outside the file are ignored, which also covers a click when no file
// is loaded and pageCount() is 0.
void PdfExtractPage::togglePage(int page)
{
    if (page < 1 || page > m_file->pageCount())
        return;
    // erase() returns how many entries it removed: 1 means the page was selected and now isn't, 0
    // means it has to be added.
    if (!m_selected.erase(page))
        m_selected.insert(page);
    updatePageRangeText();
}

// Clears only when every page is selected; a partial selection is completed first. With 4 of 10
// pages selected, one call selects all 10 and the next clears them.
void PdfExtractPage::toggleAll()
{
    if (int(m_selected.size()) == m_file->pageCount()) {
        m_selected.clear();
    } else {
        m_selected.clear();
        for (int page = 1; page <= m_file->pageCount(); ++page)
            m_selected.insert(page);
    }
    updatePageRangeText();
}

// Replaces the selection instead of adding to it.
void PdfExtractPage::quickSelect(QuickPageSelection kind)
{
    const int n = m_file->pageCount();
    m_selected.clear();
    for (int page = 1; page <= n; ++page) {
        // For 12 pages firstFive takes 1 to 5 and lastFive those above 7, so 8 to 12. For 3 pages
        // the limits become 3 and 0, and both take the whole file.
        const bool take = kind == QuickPageSelection::oddPages    ? page % 2 == 1
                          : kind == QuickPageSelection::evenPages ? page % 2 == 0
                          : kind == QuickPageSelection::firstFive ? page <= std::min(n, 5)
                                                                  : page > std::max(n - 5, 0);
        if (take)
            m_selected.insert(page);
    }
    updatePageRangeText();
}

// Common last step of togglePage(), toggleAll() and quickSelect(). The field is rewritten from the
// selection without emitting rangeTyped, so parsePageRange() does not run and an error from
// earlier typing has to be cleared here.
void PdfExtractPage::updatePageRangeText()
{
    m_options->setRangeText(pageRangeTextFor(m_selected));
    m_rangeError.reset();
    refresh();
}

// Takes over both the pages and the error from the parser, even when the text is faulty. The field
// itself is not written back: reformatting it would change the text and move the cursor while the
// user types.
void PdfExtractPage::parsePageRange(const QString &text)
{
    const PageRangeSelection selection = readTypedPageRanges(m_container, text, m_file->pageCount());
    m_selected = selection.pages;
    m_rangeError = selection.error;
    refresh();
}

// Answers true only after m_outputPath has been set. False means the dialog was cancelled or the
// page is gone, so a caller has to check its own QPointer before using members.
QCoro::Task<bool> PdfExtractPage::chooseOutputPath()
{
    QPointer<PdfExtractPage> self(this);
    // The dialog starts in the folder of the source file, or gets an empty path when no file is
    // loaded.
    const QString initial = m_file->path() ? QFileInfo(*m_file->path()).absolutePath() : QString();
    auto pick = pickDocumentSavePath(proposedSaveName(m_file->name()), {QStringLiteral("pdf")},
                                     i18n::tr(&m_container, QStringLiteral("document_tools.save_extracted_pdf"),
                                              QStringLiteral("Save extracted PDF")),
                                     initial);
    const std::optional<QString> chosen = co_await pick;
    if (!self || !chosen)
        co_return false;
    m_outputPath = normalizePdfOutputPath(*chosen);
    refresh();
    co_return true;
}

QCoro::Task<> PdfExtractPage::selectOutputPath()
{
    // The answer is not needed here, as chooseOutputPath() has already stored the path and
    // refreshed the page.
    auto choosing = chooseOutputPath();
    co_await choosing;
}

// Checks the state, asks for a save path if none is set, runs the extraction and reports the
// outcome twice: as a card on the page and as app feedback.
QCoro::Task<> PdfExtractPage::startExtract()
{
    // m_extracting makes a second start do nothing while one is running, whatever the button's
    // state.
    if (!m_file->path() || m_selected.empty() || m_extracting)
        co_return;
    ProviderContainer &container = m_container;
    // Captures the container rather than this, so the texts don't depend on the page.
    auto tr = [&container](const char *key, const char *fallback, const TrArgs &args = {}) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
    };
    // Stops before the save dialog, so the user isn't asked for a location that can't be used yet.
    // The parser's message becomes the card's text.
    if (m_rangeError) {
        setResult(ExtractProcessResult{.success = false,
                                       .title = tr("document_tools.page_range_invalid", "Page range is invalid"),
                                       .message = m_rangeError});
        refresh();
        co_return;
    }
    QPointer<PdfExtractPage> self(this);
    if (!m_outputPath) {
        auto choosing = chooseOutputPath();
        const bool chosen = co_await choosing;
        if (!self || !chosen)
            co_return;
        // The file or the selection may have gone while the dialog was open.
        if (!m_file->path() || m_selected.empty() || m_extracting || !m_outputPath)
            co_return;
    }
    // Taken before the wait, since the user may load another file or change the selection while
    // the extraction runs. The final message counts these pages, not the current selection.
    const QString inputPath = *m_file->path();
    const QString outputPath = *m_outputPath;
    const QList<int> pages(m_selected.cbegin(), m_selected.cend());
    // Set before the first suspension of the extraction, and refreshed at once so that the start
    // button turns busy and disabled.
    m_extracting = true;
    refresh();
    PdfDocumentOperations *service = container.read(pdfServiceProvider);
    // Closing the page does not stop it: the file is still written.
    auto extracting =
        service->extractPages({.inputPath = inputPath, .outputPath = outputPath, .pageNumbers = pages}, CancelToken());
    const PdfResult result = co_await extracting;
    // With the page gone neither the card nor the feedback is shown, although the output may have
    // been written.
    if (!self)
        co_return;
    m_extracting = false;
    ExtractProcessResult shown;
    if (!result.success()) {
        shown = {.success = false,
                 .title = tr("document_tools.extract_failed", "Extraction failed"),
                 .message = documentFailureText(container, result)};
    } else {
        // The service's own path and page count come first. If it gives no path the requested one
        // is used, and a count of 0 falls back to the number of pages asked for: 4 requested pages
        // read as 4.
        const QString written = result.outputPath.value_or(outputPath);
        const int count = result.pageCount > 0 ? result.pageCount : int(pages.size());
        // The message names only the file; the full path stays in shown.outputPath for the open
        // buttons.
        const QString base = QFileInfo(written).fileName();
        shown.outputPath = written;
        if (!result.hasWarnings()) {
            shown.success = true;
            shown.title = tr("document_tools.extract_complete", "Extraction complete");
            shown.message = tr("document_tools.extract_complete_detail", "Extracted {count} pages to {path}",
                               {{QStringLiteral("count"), count}, {QStringLiteral("path"), base}});
        } else {
            // success isn't assigned here and keeps its default from ExtractProcessResult. The
            // output path is already set, so the card still offers to open the file.
            shown.title = tr("document_tools.extract_partially_complete", "Partial extraction complete");
            // Only the first three warnings go into the message, which keeps the card short when
            // many pages cause one.
            shown.message = tr("document_tools.extract_warning_detail",
                               "Extracted {count} pages to {file}. Note: {warning}",
                               {{QStringLiteral("count"), count},
                                {QStringLiteral("file"), base},
                                {QStringLiteral("warning"),
                                 result.warnings.mid(0, 3).join(tr("document_tools.warning_separator", "；"))}});
        }
    }
    setResult(shown);
    refresh();
    // Follows the same three cases as the card: failure, done with warnings, done. Failure is
    // tested first, so warnings that come with a failed result don't turn it into a partial
    // success.
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    if (!result.success())
        feedback.localFailure(tr("document_tools.extract_failed_with_error", "Extraction failed: {error}",
                                 {{QStringLiteral("error"), documentFailureText(container, result)}}));
    else if (result.hasWarnings())
        feedback.warning(tr("document_tools.extract_partially_complete", "Partial extraction complete"));
    else
        feedback.success(tr("document_tools.extract_complete", "Extraction complete"));
}
