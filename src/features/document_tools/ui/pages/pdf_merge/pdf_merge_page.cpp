/*
 * Runs the PDF merge screen: it gathers files into an ordered list, lets an entry be limited to
 * some pages, and has the PDF service write one merged file. The list m_files is the source both
 * for what is shown and for what is merged. Changes to it go through mutate(), which redraws the
 * page from the new state, and card signals come back with an entry id that is looked up anew.
 * Picking, reading and merging are coroutines, which check after a wait that the page still exists
 * before they touch it again.
 */
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/utils/file_utils_providers.h"
#include "core/utils/format_utils.h"
#include "core/widgets/tools/tool_promotion.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/domain/page_ranges.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kMergeTool = QStringLiteral("merge_pdf");

// A merge that left something out of an input (kids of its page tree that
// are no pages): what it wrote, and what it left out.
QString mergeWarningText(ProviderContainer &container, const PdfResult &result, const QString &outputPath)
{
    // The path the result reports wins over the one that was asked for, so the message names the
    // file the service says it wrote.
    const QString written = QFileInfo(result.outputPath.value_or(outputPath)).fileName();
    const QString separator =
        i18n::tr(&container, QStringLiteral("document_tools.warning_separator"), QStringLiteral("；"));
    // The message carries at most the first three warnings: with five, the last two are left out.
    return i18n::tr(&container, QStringLiteral("document_tools.merge_success_with_warnings"),
                    QStringLiteral("Merge complete, {count} page(s): {file}. Note: {warning}"),
                    {{QStringLiteral("count"), result.pageCount},
                     {QStringLiteral("file"), written},
                     {QStringLiteral("warning"), result.warnings.mid(0, 3).join(separator)}});
}

} // namespace

// Builds the whole page once and ends with refresh(), which uses the clear button, the stack, the
// list and the settings panel without a null check. A widget that refresh() needs must therefore
// be created above that call.
PdfMergePage::PdfMergePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    // The card builder keeps a reference to m_theme, so the page and its cards draw from one theme
    // object.
    m_cards = new PdfMergeFileCards(m_container, m_theme, this);
    connect(m_cards, &PdfMergeFileCards::rangeRequested, this, &PdfMergePage::setPageRange);
    connect(m_cards, &PdfMergeFileCards::previewRequested, this, &PdfMergePage::previewFile);
    connect(m_cards, &PdfMergeFileCards::removeRequested, this, &PdfMergePage::removeFile);
    // The page can take focus by a click but not by the Tab key. It also serves as the focus node
    // handed to the promotion widgets below.
    setFocusPolicy(Qt::ClickFocus);
    m_focusNode = this;
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *column = buildDocumentPageColumn(m_container, m_theme, this, QStringLiteral("pdf_merge_page"),
                                                  t("document_tools.pdf_merge", "PDF Merge"), &actions);
    // The page takes a click's focus: a reader names it by its title.
    setAccessibleName(t("document_tools.pdf_merge", "PDF Merge"));
    // Both parts of the promotion are optional, so each is tested before it is called; without
    // them the page simply has no such button or region.
    const ToolPromotion promotion = m_container.read(toolPromotionProvider);
    if (promotion.settingsButton)
        actions->addWidget(promotion.settingsButton(m_container, m_focusNode, this));
    m_clear = makeTextButton(t("document_tools.clear", "Clear"), QStringLiteral("clear_all"),
                             m_theme.colorScheme.primary, this);
    m_clear->setObjectName(MCPDebugKeys::pdfMergeClear());
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFiles(); });
    actions->addWidget(m_clear);

    if (promotion.region)
        column->addWidget(promotion.region(m_container, QStringLiteral("pdf_merge"), m_focusNode, this));

    // The order in which pages are added matters: the empty state becomes index 0 and the work
    // area index 1, and refresh() switches between them by number.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // Filled in by the builder through its last argument, so the connections to it have to come
    // after that call.
    DocumentDropZone *zone = nullptr;
    m_body->addWidget(buildDocumentEmptyState(
        m_theme, QStringLiteral("pdf_merge_empty_state"), QStringLiteral("merge_type"),
        t("document_tools.pdf_merge_tool", "PDF Merge Tool"),
        t("document_tools.pdf_merge_desc",
          "Merge multiple PDF files into one, with customizable order and page ranges"),
        {.title = t("document_tools.add_pdfs_to_merge", "Add PDF Files to Merge"),
         .subtitle = t("document_tools.add_pdfs_desc", "Add multiple files, drag to adjust order"),
         .icon = QStringLiteral("merge_type"),
         .accentColor = m_theme.colorScheme.primary,
         .allowedExtensions = {QStringLiteral("pdf")},
         .minHeight = 280},
        &zone));
    // A signal handler cannot await, so the coroutine is started here and left to finish by
    // itself.
    connect(zone, &DocumentDropZone::tapped, this, [this] { fireAndForget(selectFiles()); });
    connect(zone, &DocumentDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(addFilesFromPaths(paths)); });

    m_list = new DocumentFileListPanel(
        m_theme, {.badgeIcon = QStringLiteral("picture_as_pdf"),
                  .addText = t("document_tools.add_pdf_files", "Add PDF Files"),
                  .addButtonName = MCPDebugKeys::pdfMergeAddFiles(),
                  .hintText = t("document_tools.drag_to_reorder", "Drag file cards to adjust merge order")});
    connect(m_list, &DocumentFileListPanel::addRequested, this, [this] { fireAndForget(selectFiles()); });
    connect(m_list, &DocumentFileListPanel::reordered, this, &PdfMergePage::onReorder);
    // The three stat labels match the indexes 0, 1 and 2 that refresh() passes to setValue();
    // changing their order here means changing it there too.
    m_settings = new DocumentOutputSettingsPanel(
        m_container, m_theme,
        {.toolId = kMergeTool,
         .heading = t("document_tools.merge_settings", "Merge Settings"),
         .defaultName = QStringLiteral("merged"),
         .extraCards = {},
         .statLabels = {t("document_tools.total_pages", "Total Pages"), t("document_tools.total_size", "Total Size"),
                        t("document_tools.estimated_size", "Estimated Size")},
         .startIcon = QStringLiteral("merge_type"),
         .startText = t("document_tools.start_merge", "Start Merge"),
         .busyText = t("document_tools.merging", "Merging...")});
    connect(m_settings, &DocumentOutputSettingsPanel::selectFolderRequested, this,
            [this] { fireAndForget(selectOutputDirectory()); });
    connect(m_settings, &DocumentOutputSettingsPanel::clearFolderRequested, this,
            [this] { mutate([this] { m_outputDirectory.reset(); }); });
    connect(m_settings, &DocumentOutputSettingsPanel::startRequested, this, [this] { fireAndForget(startMerge()); });
    m_body->addWidget(buildDocumentWorkArea(m_theme, m_list, m_settings));
    refresh();
}

PdfMergePage::~PdfMergePage() = default;

// Gives the field's text as typed. startMerge() passes it through LiteOutputFileTarget before it
// becomes a file name.
QString PdfMergePage::outputName() const
{
    return m_settings->nameField()->text();
}

// Counts whole documents: a typed range does not lower the sum. A 10-page file limited to "1-3"
// and a 4-page file give 14. Entries whose facts could not be read add 0.
int PdfMergePage::totalPages() const
{
    int total = 0;
    for (const PDFFile &file : m_files)
        total += file.pageCount;
    return total;
}

QString PdfMergePage::totalSizeFormatted() const
{
    qint64 total = 0;
    for (const PDFFile &file : m_files)
        total += file.size;
    return formatBytes(total, byte_sizes::tenthsToMega);
}

// Builds the name from the same extension and the same "merged" default as startMerge(), but with
// an empty folder, as only the file name is used.
QString PdfMergePage::outputFileNameFor(const QString &requested)
{
    return LiteOutputFileTarget::fromFileName(QStringLiteral("pdf"), QStringLiteral("merged"), QString(), requested)
        .fileName;
}

// Turns the list into service inputs, in list order, and gives up at the first entry whose range
// cannot be used. With a bad range in the second of three files, the third is not looked at and
// the result is empty. An empty result also comes from an empty list, so a caller must look at the
// refusal text to tell the two apart.
QList<PdfMergeInput> PdfMergePage::mergeInputsFor(ProviderContainer &container, const QList<PDFFile> &files,
                                                  QString *refusal)
{
    QList<PdfMergeInput> inputs;
    for (const PDFFile &file : files) {
        PdfMergeInput input;
        input.path = file.path;
        // An entry with no range set leaves the input's ranges as they are by default and cannot
        // be refused here.
        if (file.pageRange) {
            const PageRangeSelection reading = readTypedPageRanges(container, *file.pageRange, file.pageCount);
            input.ranges = reading.ranges;
            // A typed range that names no page would otherwise merge the whole file.
            if (input.ranges.isEmpty() && !file.pageRange->trimmed().isEmpty()) {
                // The reason is optional: a caller that passes no string still gets the empty
                // list.
                if (refusal)
                    *refusal = i18n::tr(&container, QStringLiteral("document_tools.merge_no_valid_range"),
                                        QStringLiteral("{file} 没有有效的页面范围"),
                                        {{QStringLiteral("file"), file.name}});
                return {};
            }
            // Pages past the end are the service's to report; a chunk it cannot read is not.
            if (reading.unreadable) {
                if (refusal)
                    *refusal = file.name + QStringLiteral(": ") + *reading.unreadable;
                return {};
            }
        }
        inputs << input;
    }
    return inputs;
}

// The one way the list, the output folder and the busy flag are changed. A change made without it
// would leave the cards, totals and start button showing the old state.
void PdfMergePage::mutate(const std::function<void()> &change)
{
    change();
    refresh();
}

// Redraws everything from the current state instead of patching single widgets. All cards are
// rebuilt each time, so adding three files one after another to an empty list builds 1 + 2 + 3 = 6
// cards.
void PdfMergePage::refresh()
{
    m_body->setCurrentIndex(m_files.isEmpty() ? 0 : 1);
    m_clear->setVisible(!m_files.isEmpty());
    m_list->setCountText(i18n::tr(&m_container, QStringLiteral("document_tools.file_count"),
                                  QStringLiteral("{count} files"), {{QStringLiteral("count"), int(m_files.size())}}));
    // Filled in step, so the id and the card at the same position belong to the same entry.
    QList<int> ids;
    QList<QWidget *> cards;
    for (const PDFFile &file : m_files) {
        ids << file.entryId;
        cards << m_cards->card(file);
    }
    m_list->list()->setCards(ids, cards);
    m_settings->folderSelector()->setFolder(m_outputDirectory);
    DocumentStatsBox *stats = m_settings->stats();
    stats->setValue(0, i18n::tr(&m_container, QStringLiteral("document_tools.page_count_value"),
                                QStringLiteral("{count} page(s)"), {{QStringLiteral("count"), totalPages()}}));
    stats->setValue(1, totalSizeFormatted());
    stats->setValue(2, totalSizeFormatted());
    DocumentStartButton *start = m_settings->startButton();
    start->setBusy(m_processing);
    // A list with a file that cannot be read does not start; the button says which.
    const std::optional<QString> unreadable = unreadableRefusal();
    // While a merge runs, the button's enabled state is left to setBusy(); the refresh that
    // follows the end of the merge sets it again.
    if (!m_processing)
        start->setEnabled(!unreadable);
    // An empty text clears the reason left from an earlier refresh once the unreadable file has
    // been removed.
    start->setToolTip(unreadable.value_or(QString()));
}

// Gives one message naming all files with a problem, in list order, or nothing when there are
// none. refresh() uses it for the button and startMerge() for the refusal, so both give the same
// reason.
std::optional<QString> PdfMergePage::unreadableRefusal() const
{
    QStringList unreadable;
    for (const PDFFile &file : m_files) {
        if (file.problem)
            unreadable << file.name;
    }
    if (unreadable.isEmpty())
        return std::nullopt;
    return i18n::tr(&m_container, QStringLiteral("document_tools.merge_unreadable_files"),
                    QStringLiteral("无法合并：{files} 无法读取，请移除后再合并"),
                    {{QStringLiteral("files"), quotedDocumentNames(m_container, unreadable)},
                     {QStringLiteral("count"), int(unreadable.size())}});
}

QCoro::Task<> PdfMergePage::selectFiles()
{
    QPointer<PdfMergePage> self(this);
    const QString title = i18n::tr(&m_container, QStringLiteral("document_tools.select_pdfs_to_merge"),
                                   QStringLiteral("Select PDF Files to Merge"));
    auto pick = pickDocumentFiles({QStringLiteral("pdf")}, title);
    const QStringList paths = co_await pick;
    // The page can be closed while the picker is open, so the guard is tested before members are
    // used again. An empty choice leaves the list as it is.
    if (!self || paths.isEmpty())
        co_return;
    QList<std::pair<QString, qint64>> files;
    for (const QString &path : paths)
        files.append({path, QFileInfo(path).size()});
    auto append = appendFiles(files);
    co_await append;
}

// The paths are taken by value because a coroutine can outlive the signal argument it was started
// with; the copy lives in its frame.
QCoro::Task<> PdfMergePage::addFilesFromPaths(QStringList paths)
{
    QList<std::pair<QString, qint64>> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A folder or a path that is gone adds nothing.
        if (!info.isFile())
            continue;
        files.append({path, info.size()});
    }
    auto append = appendFiles(files);
    co_await append;
}

// Reads the files one after another and adds each as soon as its facts are in, so entries appear
// singly and in the given order. An unreadable file is added too, with its problem set. Nothing is
// filtered for repeats: the same path given twice makes two entries with different ids.
QCoro::Task<> PdfMergePage::appendFiles(QList<std::pair<QString, qint64>> files)
{
    QPointer<PdfMergePage> self(this);
    PdfDocumentOperations *service = m_container.read(pdfServiceProvider);
    for (const auto &[path, size] : files) {
        auto info = service->getInfo({.inputPath = path}, CancelToken());
        const PdfResult result = co_await info;
        // With the page gone there is no list to add to, so the files not yet read are dropped.
        if (!self)
            co_return;
        reportWhenPdfFactsFail(m_container, *service, result);
        PDFFile file;
        // Ids only count up and are not reset when the list is cleared. A range dialog still open
        // for a removed entry therefore cannot hit a newer one.
        file.entryId = m_nextEntryId++;
        file.name = QFileInfo(path).fileName();
        file.path = path;
        file.size = size;
        // A failed reading counts as 0 pages, which keeps it out of the page total.
        file.pageCount = result.success() ? result.pageCount : 0;
        // A missing engine is reported once for the page, not on every card.
        file.problem = documentProblemText(m_container, result);
        mutate([this, file] { m_files << file; });
    }
}

QString PdfMergePage::outputPickerStart() const
{
    // The chosen folder, else beside the first file.
    if (m_outputDirectory)
        return *m_outputDirectory;
    return m_files.isEmpty() ? QString() : QFileInfo(m_files.constFirst().path).absolutePath();
}

QCoro::Task<> PdfMergePage::selectOutputDirectory()
{
    QPointer<PdfMergePage> self(this);
    auto pick = pickDocumentFolder(i18n::tr(&m_container, QStringLiteral("document_tools.select_output_folder"),
                                            QStringLiteral("Select Output Folder")),
                                   outputPickerStart());
    const std::optional<QString> folder = co_await pick;
    // A cancelled picker gives no folder, and the one chosen before stays.
    if (self && folder)
        mutate([this, folder] { m_outputDirectory = folder; });
}

// An id that is no longer in the list removes nothing; the page is redrawn all the same.
void PdfMergePage::removeFile(int entryId)
{
    mutate([this, entryId] { m_files.removeIf([entryId](const PDFFile &file) { return file.entryId == entryId; }); });
}

void PdfMergePage::clearFiles()
{
    mutate([this] { m_files.clear(); });
}

// The move has to reach m_files as well as the cards, because the merge follows the order of
// m_files.
void PdfMergePage::onReorder(int oldIndex, int newIndex)
{
    mutate([this, oldIndex, newIndex] { moveDroppedEntry(m_files, oldIndex, newIndex); });
}

// The entry is looked up twice: here to fill the dialog, and again by id when OK is pressed,
// because the list may have been changed or reordered in between. The text is stored as typed;
// whether it names usable pages is decided in mergeInputsFor() when the merge starts.
void PdfMergePage::setPageRange(int entryId)
{
    const auto found = std::find_if(m_files.cbegin(), m_files.cend(),
                                    [entryId](const PDFFile &file) { return file.entryId == entryId; });
    if (found == m_files.cend())
        return;
    QPointer<PdfMergePage> self(this);
    openPageRangeDialog(m_container, m_theme, this, *found, [self, entryId](const QString &text) {
        if (!self)
            return;
        self->mutate([&] {
            for (PDFFile &file : self->m_files) {
                // Empty text unsets the range, which brings back the "All Pages" button text. If
                // the entry has been removed meanwhile, no id matches and nothing is stored.
                if (file.entryId == entryId)
                    file.pageRange = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            }
        });
    });
}

void PdfMergePage::previewFile(int entryId)
{
    for (const PDFFile &file : std::as_const(m_files)) {
        if (file.entryId == entryId) {
            fireAndForget(m_container.read(fileUtilsServiceProvider)->openFile(file.path));
            return;
        }
    }
}

// Goes from the cheap checks to the costly steps: unreadable files, then typed ranges, then the
// folder, then the merge. From the moment m_processing is set, every exit that leaves the page
// alive has to clear it again, or the guard below would turn away all later starts.
QCoro::Task<> PdfMergePage::startMerge()
{
    if (m_files.isEmpty() || m_processing)
        co_return;
    QPointer<PdfMergePage> self(this);
    // Taken before the first wait, so that the messages below go through the container itself and
    // not through the page. The container has to outlive this coroutine.
    ProviderContainer &container = m_container;
    auto refuse = [&container](const QString &why) {
        container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&container, QStringLiteral("document_tools.merge_failed"),
                                   QStringLiteral("Merge failed: {error}"), {{QStringLiteral("error"), why}}));
    };
    // Every unreadable file is named at once, before anything is asked or written.
    if (const std::optional<QString> unreadable = unreadableRefusal()) {
        container.notifier(appFeedbackProvider).localFailure(*unreadable);
        co_return;
    }
    QString refused;
    // A trial run whose inputs are thrown away: it reports a bad range before the user is asked
    // for a folder.
    if (mergeInputsFor(container, m_files, &refused).isEmpty() && !refused.isEmpty()) {
        refuse(refused);
        co_return;
    }
    // Set before the folder picker opens, so a second start while it is showing ends at the guard
    // above.
    mutate([this] { m_processing = true; });
    std::optional<QString> folder = m_outputDirectory;
    if (!folder) {
        auto pick = pickDocumentFolder(i18n::tr(&container, QStringLiteral("document_tools.select_output_folder"),
                                                QStringLiteral("Select Output Folder")),
                                       outputPickerStart());
        folder = co_await pick;
        // Only here may the busy flag stay set, as the page that held it is gone.
        if (!self)
            co_return;
        if (!folder) {
            mutate([this] { m_processing = false; });
            co_return;
        }
    }
    // The folder is kept, so the next merge starts without asking until the user clears it.
    mutate([this, folder] { m_outputDirectory = folder; });
    const LiteOutputFileTarget target =
        LiteOutputFileTarget::fromFileName(QStringLiteral("pdf"), QStringLiteral("merged"), *folder, outputName());
    const QString outputPath = target.expectedPath();
    refused.clear();
    // The inputs are built again because entries can be added, removed or given another range
    // while the picker is open; the trial run may no longer fit the list.
    const QList<PdfMergeInput> inputs = mergeInputsFor(container, m_files, &refused);
    if (!refused.isEmpty()) {
        mutate([this] { m_processing = false; });
        refuse(refused);
        co_return;
    }
    // Taken before the merge is awaited, so files added while it runs do not change the number
    // reported for it.
    const int fallbackPages = totalPages();
    PdfDocumentOperations *service = container.read(pdfServiceProvider);
    // Closing the page does not stop it: the file is still written.
    auto merge = service->mergeInputs({.inputs = inputs, .outputPath = outputPath}, {});
    const PdfResult result = co_await merge;
    if (!self)
        co_return;
    mutate([this] { m_processing = false; });
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    // A merge with warnings also counts as a success, so this case has to be tested before the
    // plain one, or its warnings would not be shown.
    if (result.success() && result.hasWarnings()) {
        feedback.warning(mergeWarningText(container, result, outputPath));
    } else if (result.success()) {
        const QString written = QFileInfo(result.outputPath.value_or(outputPath)).fileName();
        // If the result reports no page count, the total taken before the merge stands in: with 0
        // reported and 14 counted, the message says 14.
        feedback.success(i18n::tr(&container, QStringLiteral("document_tools.merge_success_with_file"),
                                  QStringLiteral("Merge successful, {count} page(s): {file}"),
                                  {{QStringLiteral("count"), result.pageCount > 0 ? result.pageCount : fallbackPages},
                                   {QStringLiteral("file"), written}}));
    } else {
        feedback.localFailure(i18n::tr(&container, QStringLiteral("document_tools.merge_failed"),
                                       QStringLiteral("Merge failed: {error}"),
                                       {{QStringLiteral("error"), documentFailureText(container, result)}}));
    }
}
