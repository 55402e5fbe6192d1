/*
 * Builds the import dialog and runs its work as coroutines started by the controls. Paths are
 * examined on a worker, come back as a scan and are merged into m_files by canonical path; refresh
 * then pushes the whole state to the drop zone, the list and the import button. Folders bypass the
 * list. Both kinds of submission ask consent, close the frame and leave the sending to a free
 * function. Because the dialog can be deleted during a wait, its coroutines check a QPointer to it
 * before they touch members again.
 */
#include "features/knowledge_base/ui/import/kb_import_dialog.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/data/services/local_path_source.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/presentation/providers/kb_import_providers.h"
#include "features/knowledge_base/ui/import/import_drop_zone.h"
#include "features/knowledge_base/ui/import/import_file_list.h"
#include "features/knowledge_base/ui/import/kb_import_consent.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <functional>

namespace {

constexpr int kContentHeight = 480;

using Submission = std::function<QCoro::Task<UploadResult>(ProviderContainer &, QString)>;

// A fresh random id for one submission. The consent request and the submitter that follows must
// get the same value, so callers create it once and pass it to both.
QString newOperationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void showSubmissionFeedback(ProviderContainer &container, const UploadResult &result)
{
    // Success is silent here; the new batch and the reloaded lists show it instead.
    if (!result.isFailure())
        return;
    container.notifier(appFeedbackProvider)
        .error(i18n::tr(&container, QStringLiteral("kb.import.submit_failed"),
                        QStringLiteral("未能确认导入提交结果，请检查服务连接后重试")));
}

// Runs after the dialog has gone: only the container and copies are used.
QCoro::Task<> sendAndReport(ProviderContainer *container, QString knowledgeBaseId, QString operationId,
                            Submission submission)
{
    auto sending = awaitOutcome(submission(*container, operationId), {});
    const Outcome<UploadResult> sent = co_await sending;
    UploadResult result;
    // A submission that threw has no result of its own, so a count of one failure stands in for it
    // and gives the feedback below something to report.
    if (sent)
        result = *sent;
    else
        result.failedCount = 1;
    // Done after a failed send as well, so the views of this knowledge base do not go on with what
    // they held before the attempt.
    container->invalidate(kbFileListProvider(knowledgeBaseId));
    container->invalidate(ingestProgressProvider(knowledgeBaseId));
    // Without a batch id the batch that was active before stays active.
    if (result.batchId)
        container->notifier(activeIngestBatchIdProvider(knowledgeBaseId)).set(result.batchId);
    showSubmissionFeedback(*container, result);
}

} // namespace

KBImportDialog *KBImportDialog::open(QWidget *parent, ProviderContainer &container, const QString &knowledgeBaseId,
                                     const QString &knowledgeBaseName)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setObjectName(MCPDebugKeys::kbImportDialog());
    auto *dialog = new KBImportDialog(container, knowledgeBaseId, knowledgeBaseName, frame);
    frame->setContent(dialog);
    // The constructor makes both buttons as children of the frame, so the dialog has to exist
    // before the action row can be filled.
    frame->addAction(dialog->m_cancel);
    frame->addAction(dialog->m_import);
    frame->open();
    return dialog;
}

KBImportDialog::KBImportDialog(ProviderContainer &container, QString knowledgeBaseId, QString knowledgeBaseName,
                               ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_knowledgeBaseId(std::move(knowledgeBaseId))
    , m_knowledgeBaseName(std::move(knowledgeBaseName))
    , m_frame(frame)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::kbImportContent());
    setFixedHeight(kContentHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleIcon = new QLabel(this);
    titleRow->addWidget(m_titleIcon);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::kbImportTitle());
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    m_limitsLoading = new QProgressBar(this);
    m_limitsLoading->setObjectName(MCPDebugKeys::kbImportCapacityLoading());
    // An equal minimum and maximum make the bar a busy indicator with no percentage, since the
    // loading has no known length.
    m_limitsLoading->setRange(0, 0);
    m_limitsLoading->setFixedHeight(3);
    m_limitsLoading->setTextVisible(false);
    column->addWidget(m_limitsLoading);
    m_limitsError = new QLabel(this);
    m_limitsError->setObjectName(MCPDebugKeys::kbImportCapacityUnavailable());
    m_limitsError->setWordWrap(true);
    column->addWidget(m_limitsError);

    m_dropZone = new ImportDropZone(this);
    // A signal handler cannot await, so each operation is started as a detached task; the slots
    // that finish at once, such as toggle, are connected directly.
    connect(m_dropZone, &ImportDropZone::pickFilesRequested, this, [this] { fireAndForget(pickFiles()); });
    connect(m_dropZone, &ImportDropZone::pickFolderRequested, this, [this] { fireAndForget(pickFolderStream()); });
    connect(m_dropZone, &ImportDropZone::pathsDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedPaths(paths)); });
    column->addWidget(m_dropZone, 1);

    m_list = new ImportFileList(this);
    connect(m_list, &ImportFileList::selectAllRequested, this, &KBImportDialog::setAllSelected);
    connect(m_list, &ImportFileList::removeSelectedRequested, this, &KBImportDialog::removeSelected);
    connect(m_list, &ImportFileList::clearRequested, this, &KBImportDialog::clearList);
    connect(m_list, &ImportFileList::toggled, this, &KBImportDialog::toggle);
    column->addWidget(m_list, 2);

    m_cancel = new QPushButton(frame);
    m_cancel->setObjectName(MCPDebugKeys::kbImportCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Cancel closes the frame, not this content widget, which is the frame's child.
    connect(m_cancel, &QPushButton::clicked, frame, &QDialog::reject);
    m_import = new QPushButton(frame);
    m_import->setObjectName(MCPDebugKeys::kbImportSubmit());
    m_import->setProperty("variant", QStringLiteral("filled"));
    connect(m_import, &QPushButton::clicked, this, [this] { fireAndForget(startUploadSelected()); });

    // Watched last, since the callbacks use the widgets made above. The title, cancel and list
    // texts are set only in retranslate, and this watcher is its only caller.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_watcher.watch(knowledgeImportLimitsProvider, [this](const AsyncValue<KnowledgeImportLimits> &) { showLimits(); });
    applyTheme();
    refresh();
}

KBImportDialog::~KBImportDialog() = default;

int KBImportDialog::selectedCount() const
{
    return int(std::count_if(m_files.begin(), m_files.end(), [](const PendingFile &f) { return f.selected; }));
}

QString KBImportDialog::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

QCoro::Task<ImportPathScan> KBImportDialog::statOnWorker(QStringList paths, bool stopAtFolder)
{
    // Counted as scanning from here; the caller ends it (the dialog may be gone).
    ++m_scans;
    refresh();
    // Collected on this thread before the job starts, so the worker reads its own copy and not
    // m_files, which the user can change meanwhile.
    const QSet<QString> known = listedCanonicalPaths();
    // g++ 12: no closure temporaries inside a co_await expression.
    auto work = [paths, known, stopAtFolder] { return scanImportPaths(paths, known, stopAtFolder); };
    auto job = awaitOutcome(runInBackground(std::move(work)), {});
    const Outcome<ImportPathScan> scan = co_await job;
    // A scan that threw becomes an empty one, which adds nothing to the list. No member is used
    // after the wait, so this may finish when the dialog is already gone.
    co_return scan ? *scan : ImportPathScan{};
}

QCoro::Task<> KBImportDialog::scanPathsToList(QStringList paths)
{
    QPointer<KBImportDialog> self(this);
    auto statting = statOnWorker(paths, false);
    const ImportPathScan scan = co_await std::move(statting);
    if (!self)
        co_return;
    appendScanned(scan);
    // Lowered before refresh, which reads isScanning for the drop zone. With two scans running the
    // count goes from 2 to 1, and the zone still shows scanning until the second one ends.
    --m_scans;
    refresh();
}

QSet<QString> KBImportDialog::listedCanonicalPaths() const
{
    QSet<QString> known;
    // A file with no recorded canonical path is compared by its listed path.
    for (const PendingFile &file : std::as_const(m_files))
        known.insert(m_canonicalPaths.value(file.path, file.path));
    return known;
}

void KBImportDialog::appendScanned(const ImportPathScan &scan)
{
    // Against the list as it is now: another scan may have added the same
    // files while this one ran.
    QSet<QString> known = listedCanonicalPaths();
    bool added = false;
    // files and canonicalPaths are parallel lists: entry i of one belongs to entry i of the other.
    for (qsizetype i = 0; i < scan.files.size(); ++i) {
        const PendingFile &file = scan.files.at(i);
        const QString &canonical = scan.canonicalPaths.at(i);
        if (known.contains(canonical))
            continue;
        // Added during the loop, so two paths in the same scan that lead to one file, such as a
        // link and its target, give one row.
        known.insert(canonical);
        m_canonicalPaths.insert(file.path, canonical);
        m_files << file;
        added = true;
    }
    // Sorts by name without regard to case, and equal names keep their order: B.txt, a.txt, A.txt
    // becomes a.txt, A.txt, B.txt. Rows move, so the caller must refresh before a row number from
    // the view is used again.
    if (added)
        std::stable_sort(m_files.begin(), m_files.end(), [](const PendingFile &a, const PendingFile &b) {
            return a.name.toLower() < b.name.toLower();
        });
}

// The scan is told to stop at a folder, because one folder decides the whole drop: every dropped
// path, loose files included, then goes to the folder submission and nothing is listed.
QCoro::Task<> KBImportDialog::handleDroppedPaths(QStringList paths)
{
    QPointer<KBImportDialog> self(this);
    auto statting = statOnWorker(paths, true);
    const ImportPathScan scan = co_await std::move(statting);
    if (!self)
        co_return;
    // Ended before the branch, since submitFolders waits for consent and the drop zone would show
    // scanning all that time.
    --m_scans;
    if (scan.hasFolder) {
        refresh();
        co_await submitFolders(paths);
        co_return;
    }
    appendScanned(scan);
    refresh();
}

QCoro::Task<> KBImportDialog::pickFiles()
{
    QPointer<KBImportDialog> self(this);
    FilePicker *picker = Platform::instance().filePicker.get();
    // Without a picker the click does nothing, and neither does a click during a scan. Drops have
    // no such check, so scans can still overlap, which is why they are counted and not flagged.
    if (!picker || isScanning())
        co_return;
    FilePickRequest request(acceptedImportExtensions());
    const QStringList chosen = co_await picker->pickFiles(request);
    // An empty choice, as after a cancelled picker, leaves the list as it was.
    if (!self || chosen.isEmpty())
        co_return;
    co_await scanPathsToList(chosen);
}

QCoro::Task<> KBImportDialog::pickFolderStream()
{
    QPointer<KBImportDialog> self(this);
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker || isScanning())
        co_return;
    FolderPickRequest request;
    const std::optional<QString> chosen = co_await picker->pickFolder(request);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // The one folder is wrapped in a list to share the submission that drops use.
    const QStringList folders{*chosen};
    co_await submitFolders(folders);
}

QCoro::Task<> KBImportDialog::startUploadSelected()
{
    // Copied before the first wait, so ticking or removing rows while consent is being asked does
    // not change what this submission sends.
    QList<PendingFile> selected;
    for (const PendingFile &file : std::as_const(m_files)) {
        if (file.selected)
            selected << file;
    }
    if (selected.isEmpty())
        co_return;
    QPointer<KBImportDialog> self(this);
    const QString operationId = newOperationId();
    const QString knowledgeBaseId = m_knowledgeBaseId;
    // Taken while the dialog is known to exist; after accept the member reference may no longer be
    // reachable.
    ProviderContainer *container = &m_container;
    const KBImportConsentRequester consent = container->read(kbImportConsentRequesterProvider);
    const QPointer<QWidget> asker(this);
    const bool approved = co_await consent(asker, knowledgeBaseId, operationId);
    // A refusal leaves the dialog open with its list and selection, so the user can try again,
    // then under a new id.
    if (!self || !approved)
        co_return;
    const KBSelectedFilesSubmitter submitter = container->read(kbSelectedFilesSubmitterProvider);
    m_frame->accept();
    // From here on the dialog may be gone.
    const Submission submission = [submitter, selected, knowledgeBaseId](ProviderContainer &, QString id) {
        // Captures the submitter, the files and the knowledge base id by value and nothing of the
        // dialog, so it can run after the frame has closed.
        return submitter(selected, knowledgeBaseId, std::move(id));
    };
    auto sending = sendAndReport(container, knowledgeBaseId, operationId, submission);
    co_await std::move(sending);
}

// Follows the same order as startUploadSelected: consent, submitter, close, send. The paths are a
// parameter held by value in the coroutine, so they outlive the caller's list.
QCoro::Task<> KBImportDialog::submitFolders(QStringList directoryPaths)
{
    QPointer<KBImportDialog> self(this);
    const QString operationId = newOperationId();
    const QString knowledgeBaseId = m_knowledgeBaseId;
    ProviderContainer *container = &m_container;
    const KBImportConsentRequester consent = container->read(kbImportConsentRequesterProvider);
    const QPointer<QWidget> asker(this);
    const bool approved = co_await consent(asker, knowledgeBaseId, operationId);
    if (!self || !approved)
        co_return;
    const KBDirectorySubmitter submitter = container->read(kbDirectorySubmitterProvider);
    m_frame->accept();
    const Submission submission = [submitter, directoryPaths, knowledgeBaseId](ProviderContainer &, QString id) {
        return submitter(directoryPaths, knowledgeBaseId, std::move(id));
    };
    auto sending = sendAndReport(container, knowledgeBaseId, operationId, submission);
    co_await std::move(sending);
}

void KBImportDialog::setAllSelected(std::optional<bool> value)
{
    const bool selected = value.value_or(false);
    for (PendingFile &file : m_files)
        file.selected = selected;
    refresh();
}

void KBImportDialog::toggle(int row)
{
    // A row outside the current list, such as -1, is ignored.
    if (row < 0 || row >= m_files.size())
        return;
    m_files[row].selected = !m_files[row].selected;
    refresh();
}

void KBImportDialog::removeSelected()
{
    // The canonical path goes in the same pass as its row, so the map keeps entries for listed
    // files alone.
    m_files.removeIf([this](const PendingFile &file) {
        if (file.selected)
            m_canonicalPaths.remove(file.path);
        return file.selected;
    });
    refresh();
}

void KBImportDialog::clearList()
{
    m_files.clear();
    m_canonicalPaths.clear();
    refresh();
}

// Redraws everything that depends on the files, the selection or the scan count. Each change to
// those has to end here, as the list widget keeps no link to m_files and shows what it was last
// given.
void KBImportDialog::refresh()
{
    m_dropZone->setScanning(isScanning());
    const int selected = selectedCount();
    qint64 selectedBytes = 0;
    // Unticked files count towards the total but not the size: of three files, with 1000 and 500
    // bytes ticked, the summary reads 2 of 3 and formats 1500 bytes.
    for (const PendingFile &file : std::as_const(m_files)) {
        if (file.selected)
            selectedBytes += file.size;
    }
    const QString summary =
        text(QStringLiteral("kb.import.selected_files"), QStringLiteral("已选择 {selected} / {total} 个文件"),
             {{QStringLiteral("selected"), selected}, {QStringLiteral("total"), int(m_files.size())}})
        + QStringLiteral(" (%1)").arg(formatBytes(selectedBytes, byte_sizes::tenths));
    m_list->setFiles(m_files, m_errors, summary);
    m_list->setVisible(!m_files.isEmpty());
    m_import->setText(text(QStringLiteral("kb.import.submit"), QStringLiteral("导入 {count} 个文件"),
                           {{QStringLiteral("count"), selected}}));
    // Depends on the selection alone: neither a running scan nor the state of the limits disables
    // importing.
    m_import->setEnabled(selected > 0);
}

void KBImportDialog::showLimits()
{
    const AsyncValue<KnowledgeImportLimits> limits = m_container.read(knowledgeImportLimitsProvider);
    m_limitsLoading->setVisible(limits.isLoading());
    // While a new load is running an earlier error stays hidden, so the bar and the message are
    // not shown together.
    m_limitsError->setVisible(!limits.isLoading() && limits.hasError());
}

void KBImportDialog::retranslate()
{
    m_title->setText(text(QStringLiteral("kb.import.title"), QStringLiteral("导入文档到 \"{name}\""),
                          {{QStringLiteral("name"), m_knowledgeBaseName}}));
    m_limitsError->setText(text(QStringLiteral("kb.import.capacity_unavailable"),
                                QStringLiteral("暂时无法读取导入容量限制，请稍后重试。")));
    m_cancel->setText(text(QStringLiteral("common.cancel"), QStringLiteral("取消")));
    m_list->setTexts(text(QStringLiteral("kb.import.remove_selected"), QStringLiteral("移除选中的文件")),
                     text(QStringLiteral("kb.import.clear_list"), QStringLiteral("清空列表")));
    m_dropZone->setTexts(ImportDropZone::Texts{
        text(QStringLiteral("kb.import.drop.scanning"), QStringLiteral("Scanning files...")),
        text(QStringLiteral("kb.import.drop.release"), QStringLiteral("Drop files to add")),
        text(QStringLiteral("kb.import.drop.title"), QStringLiteral("Drag and drop files or folders here")),
        text(QStringLiteral("kb.import.drop.supports"),
             QStringLiteral("Supports PDF, Word, Excel, PPT, images, text and more")),
        text(QStringLiteral("kb.import.drop.select_files"), QStringLiteral("Select files")),
        text(QStringLiteral("kb.import.drop.select_folder"), QStringLiteral("Select folder")),
        text(QStringLiteral("kb.import.drop.semantics_label"), QStringLiteral("Import files")),
        text(QStringLiteral("kb.import.drop.semantics_hint"), QStringLiteral("Tap to select files or drag and drop")),
    });
    // The summary and the import button mix translated text with counts, so refresh writes them
    // and has to run again in the new language.
    refresh();
}

void KBImportDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void KBImportDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The icon's colour is drawn into the pixmap, so a theme change needs a new one.
    m_titleIcon->setPixmap(AppIcons::pixmap(QStringLiteral("upload_file"), scheme.primary, 24, devicePixelRatioF()));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface));
    m_limitsError->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(scheme.error)));
}
