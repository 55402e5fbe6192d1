/*
 * Runs a Markdown editing page: a text editor with a live preview, plus New, Open, Save and Save
 * As in the bar. Edits raise a modified flag and a change counter, and refresh() copies that state
 * to the title, mark, icons and line count. Actions that would drop the text go through
 * showUnsavedChangesDialog(), which runs them at once on an unmodified document and otherwise
 * waits for an answer. Both saves go through write(), which works in the background and clears the
 * flag only if the text stayed the same meanwhile. Coroutines hold the page by QPointer and
 * recheck it after each wait.
 */
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/safe_output_file.h"
#include "core/file/text_file_io.h"
#include "core/i18n/language_providers.h"
#include "core/i18n/local_failure_text.h"
#include "core/navigation/navigator.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_panes.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/text_tool_support.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Fallback handed to i18n::tr for the starting text. It holds a list, a fenced block, a table, a
// quote and a task list, so the preview has one of each to show.
const char *const kDefaultContent = "# Markdown Editor\n"
                                    "\n"
                                    "Welcome to Markdown Editor!\n"
                                    "\n"
                                    "## Features\n"
                                    "\n"
                                    "- Live preview\n"
                                    "- Syntax highlighting\n"
                                    "- Open and save files\n"
                                    "- Export support\n"
                                    "\n"
                                    "## Code Example\n"
                                    "\n"
                                    "```cpp\n"
                                    "void main() {\n"
                                    "  print('Hello, Markdown!');\n"
                                    "}\n"
                                    "```\n"
                                    "\n"
                                    "## Table Example\n"
                                    "\n"
                                    "| Name | Type | Description |\n"
                                    "|------|------|-------------|\n"
                                    "| Title | Text | Document title |\n"
                                    "| Content | Text | Document content |\n"
                                    "\n"
                                    "## Quote\n"
                                    "\n"
                                    "> This is a quote.\n"
                                    "> Markdown makes writing simple.\n"
                                    "\n"
                                    "## Task List\n"
                                    "\n"
                                    "- [x] Editing complete\n"
                                    "- [x] Preview complete\n"
                                    "- [ ] Add more features\n"
                                    "\n"
                                    "---\n"
                                    "\n"
                                    "*Start writing your document!*\n";

} // namespace

// Builds the bar, then the panes, then the signal connections, and loads the starting text last.
// That order matters because loading ends in refresh(), which uses the bar, the mark, both save
// buttons and the panes without null checks.
MarkdownEditorPage::MarkdownEditorPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::markdownEditorPage());
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Filled in by buildDocumentAppBar; the four tool buttons are added to it further down.
    QHBoxLayout *actions = nullptr;
    // The title is left empty here, since refresh() sets it from the current path.
    m_appBar = buildDocumentAppBar(m_container, m_theme, {}, this, &actions, [this] { goBack(); });
    column->addWidget(m_appBar);
    // The bar's row: back, title, actions. The icon goes before the title and
    // the modified mark right after it.
    auto *row = static_cast<QHBoxLayout *>(m_appBar->layout());
    QLabel *title = m_appBar->findChild<QLabel *>(MCPDebugKeys::documentToolTitle());
    // The index is taken before anything is inserted. With the title at 1, the icon takes 1 and
    // moves the title to 2, so the mark goes to 3 (titleIndex + 2) and the stretch to 4
    // (titleIndex + 3).
    const int titleIndex = row->indexOf(title);
    row->insertWidget(titleIndex, makeIconLabel(QStringLiteral("edit_note"), scheme.onSurface, 22, m_appBar));
    // With no stretch of its own the title does not claim the spare width, which keeps the mark
    // beside it; the stretch item added below takes that width instead.
    row->setStretchFactor(title, 0);
    m_modifiedMark = makeTextLabel(QStringLiteral("*"), m_theme.textTheme.titleLarge, scheme.error, m_appBar);
    QFont bold = m_modifiedMark->font();
    bold.setBold(true);
    m_modifiedMark->setFont(bold);
    row->insertWidget(titleIndex + 2, m_modifiedMark);
    row->insertStretch(titleIndex + 3, 1);

    QToolButton *newButton =
        makeIconButton(QStringLiteral("note_add"), t("document_tools.new_file", "New"), scheme.onSurface, m_appBar);
    connect(newButton, &QToolButton::clicked, this, [this] { newFile(); });
    QToolButton *open = makeIconButton(QStringLiteral("folder_open"), t("document_tools.open_file", "Open File"),
                                       scheme.onSurface, m_appBar);
    // A click handler cannot await, so the task is started and left to finish on its own.
    connect(open, &QToolButton::clicked, this, [this] { fireAndForget(openFile()); });
    m_save = makeIconButton(QStringLiteral("save"), t("document_tools.save", "Save"), scheme.onSurface, m_appBar);
    connect(m_save, &QToolButton::clicked, this, [this] { fireAndForget(saveFile()); });
    m_saveAs =
        makeIconButton(QStringLiteral("save_as"), t("document_tools.save_as", "Save As"), scheme.onSurface, m_appBar);
    connect(m_saveAs, &QToolButton::clicked, this, [this] { fireAndForget(saveAs()); });
    for (QToolButton *button : {newButton, open, m_save, m_saveAs})
        actions->addWidget(button);

    m_panes = new MarkdownEditorPanes(m_theme, t("document_tools.editor", "Editor"),
                                      t("document_tools.preview", "Preview"),
                                      t("document_tools.markdown_hint", "Enter Markdown content here..."), this);
    column->addWidget(m_panes, 1);

    // The preview follows the text once per turn of the event loop, however
    // many changes that turn brought.
    m_previewTimer = new QTimer(this);
    // Single shot with a zero interval: starting it again while it is pending only restarts it, so
    // three changes in one turn still give one render.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(0);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { refreshPreview(); });

    QPlainTextEdit *edit = m_panes->editor();
    // Only a change of the text itself costs a count and a render; caret
    // moves just mark the document.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        // Counted before onTextChanged(), whose refresh() shows the number. The count and the
        // preview timer also run while tracking is paused, so text loaded by code gets both
        // without being marked as modified.
        m_lineCount = lineCount(text());
        m_previewTimer->start();
        onTextChanged();
    });
    connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this] { onTextChanged(); });
    // A dropped file opens as Open would, asking first about a modified document.
    QPointer<MarkdownEditorPage> self(this);
    takeTextFileDrops(edit, this, m_container, [self](const LoadedTextFile &file) {
        self->showUnsavedChangesDialog([self, file] {
            if (self)
                self->applyFile(file);
        });
    });
    connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { onTextChanged(); });
    // Comes after the connections so that the textChanged signal it causes sets the first line
    // count and starts the first preview.
    setEditorContent(defaultContent(m_container));
}

// The dialog's buttons use the dialog as the context of their connections, so deleting it also
// drops the callbacks that captured this page. The pointer is null if the dialog is already gone,
// and deleting null does nothing.
MarkdownEditorPage::~MarkdownEditorPage()
{
    // The question lives in the window, not in the page: its answers must not
    // reach a page that is gone.
    delete m_dialog.data();
}

QString MarkdownEditorPage::defaultContent(ProviderContainer &container)
{
    return i18n::tr(&container, QStringLiteral("document_tools.markdown_default_content"),
                    QString::fromUtf8(kDefaultContent));
}

QString MarkdownEditorPage::normalizeMarkdownPath(const QString &path)
{
    const QString extension = FileNameParts::of(QFileInfo(path).fileName()).extension.toLower();
    if (extension == QLatin1String(".md") || extension == QLatin1String(".markdown"))
        return path;
    return path + QStringLiteral(".md");
}

// Counts line breaks plus one, so empty text is 1 line, "a\nb" is 2, and "a\n" is also 2 because
// the empty last line counts.
int MarkdownEditorPage::lineCount(const QString &text)
{
    return int(text.count(QLatin1Char('\n'))) + 1;
}

QString MarkdownEditorPage::text() const
{
    return m_panes->editor()->toPlainText();
}

// Null when no question has been asked yet or the last one has been destroyed.
ResponsiveDialog *MarkdownEditorPage::openDialog() const
{
    return m_dialog.data();
}

QPlainTextEdit *MarkdownEditorPage::editor() const
{
    return m_panes->editor();
}

QString MarkdownEditorPage::titleText() const
{
    if (m_currentPath)
        return QFileInfo(*m_currentPath).fileName();
    return i18n::tr(&m_container, QStringLiteral("document_tools.new_document"), QStringLiteral("New Document"));
}

QString MarkdownEditorPage::lineCountText() const
{
    return m_panes->lineCountLabel()->text();
}

// Replaces the text as a clean document. setPlainText emits the same signals as typing, so
// tracking is paused around it. The current path is left alone; callers set or reset it
// themselves.
void MarkdownEditorPage::setEditorContent(const QString &text)
{
    m_trackingPaused = true;
    m_panes->editor()->setPlainText(text);
    m_trackingPaused = false;
    m_modified = false;
    refresh();
}

// Shared by the text, caret and selection signals. The counter only ever grows, which lets write()
// notice an edit made during a save even though the modified flag was already set.
void MarkdownEditorPage::onTextChanged()
{
    if (m_trackingPaused)
        return;
    ++m_changeCount;
    m_modified = true;
    refresh();
}

// Pushes the page's state to its widgets and changes none of it, so it can be called again at no
// risk to the document. Call it after changing the path, the modified flag, the saving flag or the
// line count.
void MarkdownEditorPage::refresh()
{
    setDocumentAppBarTitle(m_appBar, titleText());
    m_modifiedMark->setVisible(m_modified);
    const ColorScheme &scheme = m_theme.colorScheme;
    m_save->setEnabled(!m_saving);
    m_saveAs->setEnabled(!m_saving);
    // The icon has three states: a busy ring while saving, the primary colour with unsaved
    // changes, and the normal colour otherwise.
    m_save->setIcon(m_saving
                        ? busyRingIcon(scheme.primary, 20)
                        : AppIcons::icon(QStringLiteral("save"), m_modified ? scheme.primary : scheme.onSurface, 24));
    m_panes->lineCountLabel()->setText(i18n::tr(&m_container, QStringLiteral("document_tools.line_count_display"),
                                                QStringLiteral("{count} lines"),
                                                {{QStringLiteral("count"), m_lineCount}}));
}

void MarkdownEditorPage::refreshPreview()
{
    m_panes->preview()->render(text());
}

// Runs proceed at once when nothing is modified. Otherwise it returns straight after opening the
// dialog, and proceed runs later or not at all: Cancel drops it, Discard runs it with the flag
// still set, and Save runs it only once the document is unmodified. Callers must put everything
// that depends on the answer inside proceed.
void MarkdownEditorPage::showUnsavedChangesDialog(std::function<void()> proceed)
{
    if (!m_modified) {
        proceed();
        return;
    }
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    auto *dialog = new ResponsiveDialog(window(), true);
    // Remembered so that the destructor can delete it, as its parent is the window and not this
    // page.
    m_dialog = dialog;
    dialog->setTitle(t("document_tools.unsaved_changes", "Unsaved Changes"));
    auto *message = new QLabel(t("document_tools.unsaved_changes_prompt",
                                 "The current document has unsaved changes. Do you want to discard them?"));
    message->setWordWrap(true);
    dialog->setContent(message);
    auto button = [dialog](const QString &text, const char *variant, const char *key) {
        auto *b = new QPushButton(text, dialog);
        b->setObjectName(QString::fromLatin1(key));
        b->setProperty("variant", QString::fromLatin1(variant));
        dialog->addAction(b);
        return b;
    };
    QPushButton *cancel = button(t("document_tools.cancel", "Cancel"), "text", "markdown_unsaved_cancel");
    QPushButton *discard =
        button(t("document_tools.discard_changes", "Discard Changes"), "text", "markdown_unsaved_discard");
    QPushButton *save = button(t("document_tools.save", "Save"), "filled", "markdown_unsaved_save");
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(discard, &QPushButton::clicked, dialog, [dialog, proceed] {
        dialog->accept();
        proceed();
    });
    QPointer<MarkdownEditorPage> self(this);
    connect(save, &QPushButton::clicked, dialog, [self, dialog, proceed] {
        dialog->accept();
        // The lambda captures nothing and takes the page and callback as parameters, because a
        // coroutine copies its parameters into its own frame while captures would die with the
        // lambda.
        auto run = [](QPointer<MarkdownEditorPage> page, std::function<void()> then) -> QCoro::Task<> {
            auto step = page->saveFile();
            co_await step;
            // A cancelled picker, a failed write or an edit made during the save all leave the
            // flag set, so the pending action is dropped and the text stays.
            if (page && !page->m_modified)
                then();
        };
        fireAndForget(run(self, proceed));
    });
    dialog->open();
    save->setFocus();
}

void MarkdownEditorPage::newFile()
{
    showUnsavedChangesDialog([this] {
        // The path is reset first so the refresh() inside setEditorContent() already shows the new
        // document title, and the next save asks for a place.
        m_currentPath.reset();
        setEditorContent(defaultContent(m_container));
    });
}

void MarkdownEditorPage::confirmLeave(std::function<void()> proceed)
{
    showUnsavedChangesDialog([this, proceed] {
        // Still modified here only after Discard: the page may stay in its
        // branch, so it must not keep what the user let go.
        if (m_modified) {
            m_currentPath.reset();
            setEditorContent(defaultContent(m_container));
        }
        // An empty callback is allowed; the question is then asked just for its effect on the
        // document.
        if (proceed)
            proceed();
    });
}

void MarkdownEditorPage::goBack()
{
    showUnsavedChangesDialog([this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
}

// Finishes as soon as the question is raised or skipped, so awaiting it does not wait for the file
// to be picked or loaded. The picker opens only after the unsaved text has been dealt with.
QCoro::Task<> MarkdownEditorPage::openFile()
{
    QPointer<MarkdownEditorPage> self(this);
    showUnsavedChangesDialog([self] {
        if (self)
            fireAndForget(self->openPicked());
    });
    co_return;
}

QCoro::Task<> MarkdownEditorPage::openPicked()
{
    QPointer<MarkdownEditorPage> self(this);
    auto open = openTextFile(
        this, m_container, {QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("txt")},
        i18n::tr(&m_container, QStringLiteral("document_tools.open_markdown"), QStringLiteral("Open Markdown File")));
    const std::optional<LoadedTextFile> loaded = co_await open;
    if (!self)
        co_return;
    // With no loaded file the current document, its path and its flag stay as they were.
    if (loaded)
        applyFile(*loaded);
}

void MarkdownEditorPage::applyFile(const LoadedTextFile &file)
{
    setEditorContent(file.text);
    m_currentPath = file.path;
    // A second refresh is needed because the one inside setEditorContent() ran while the old path
    // was still set.
    refresh();
}

// Writes the current text and returns true on success. With keepExisting the file goes through
// SafeOutputFile, otherwise the file at path is replaced. The result is false on failure, and also
// when the page was destroyed during the write, even if the file was written.
QCoro::Task<bool> MarkdownEditorPage::write(QString path, bool keepExisting)
{
    QPointer<MarkdownEditorPage> self(this);
    // Text and counter are read together on the UI thread before the job starts, since the worker
    // must not touch widgets. If the counter is 7 here and 8 afterwards, the file lacks the last
    // edit and the document stays modified.
    const QString content = text();
    const quint64 changes = m_changeCount;
    ProviderContainer *container = &m_container;
    auto job = awaitOutcome(runInBackground([path, content, keepExisting] {
                                if (keepExisting)
                                    return SafeOutputFile::writeString(path, content);
                                TextFileIo::replaceUtf8(path, content);
                                return path;
                            }),
                            localFailure(container, path));
    const Outcome<QString> written = co_await job;
    if (!self)
        co_return false;
    if (written) {
        // Takes the path the job returned rather than the one asked for, so the title and the next
        // save follow the file actually written.
        m_currentPath = *written;
        // An edit made while the file was written is not in it.
        if (m_changeCount == changes)
            m_modified = false;
        refresh();
        m_container.notifier(appFeedbackProvider)
            .success(i18n::tr(&m_container, QStringLiteral("document_tools.saved_to"),
                              QStringLiteral("Saved to: {path}"),
                              {{QStringLiteral("path"), QFileInfo(*written).fileName()}}));
        co_return true;
    }
    m_container.notifier(appFeedbackProvider)
        .localFailure(i18n::tr(&m_container, QStringLiteral("document_tools.save_failed"),
                               QStringLiteral("Save failed: {error}"), {{QStringLiteral("error"), written.failure()}}));
    co_return false;
}

QCoro::Task<> MarkdownEditorPage::saveFile()
{
    if (m_saving)
        co_return;
    QPointer<MarkdownEditorPage> self(this);
    // Set before the picker opens, not just before the write, so a second save cannot start while
    // the user is still choosing a place.
    m_saving = true;
    refresh();
    std::optional<QString> target = m_currentPath;
    if (!target) {
        auto pick = pickDocumentSavePath(QStringLiteral("untitled.md"), {QStringLiteral("md")},
                                         i18n::tr(&m_container, QStringLiteral("document_tools.save_markdown_file"),
                                                  QStringLiteral("Save Markdown File")));
        target = co_await pick;
        if (!self)
            co_return;
    }
    if (target) {
        auto step = write(*target, false);
        co_await step;
        if (!self)
            co_return;
    }
    // Reached after success, failure and a cancelled picker alike, which turns the save buttons
    // back on. Only a destroyed page skips it.
    m_saving = false;
    refresh();
}

// Asks for a place even when the document has one, offering the current file name. It shares the
// saving flag with saveFile(), so the two cannot overlap. After a successful write the document
// belongs to the new path, and later saves go there.
QCoro::Task<> MarkdownEditorPage::saveAs()
{
    if (m_saving)
        co_return;
    QPointer<MarkdownEditorPage> self(this);
    m_saving = true;
    refresh();
    const QString proposed = m_currentPath ? QFileInfo(*m_currentPath).fileName() : QStringLiteral("untitled.md");
    auto pick = pickDocumentSavePath(
        proposed, {QStringLiteral("md")},
        i18n::tr(&m_container, QStringLiteral("document_tools.save_as"), QStringLiteral("Save As")));
    const std::optional<QString> chosen = co_await pick;
    if (!self)
        co_return;
    if (chosen) {
        auto step = write(normalizeMarkdownPath(*chosen), true);
        co_await step;
        if (!self)
            co_return;
    }
    m_saving = false;
    refresh();
}
