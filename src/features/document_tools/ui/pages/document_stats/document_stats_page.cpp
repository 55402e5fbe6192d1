/*
 * Builds the statistics page and keeps its figures in step with the editor. Typing, pasting,
 * dropping or opening a file ends in a text change, which raises m_revision and starts
 * analyzeText(). That coroutine asks the statistics service to count either the loaded file or the
 * editor's text, and stores the answer only if m_revision has not moved meanwhile. refresh() then
 * pushes the stored state to the panel, the buttons and the file name. m_fileRevision ties the
 * loaded path to the one revision that shows the file unedited, so applyFile() has to set it
 * before it touches the editor.
 */
#include "features/document_tools/ui/pages/document_stats/document_stats_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/data/services/text_tool_service_providers.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_panel.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/text_tool_support.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

// Both arguments are decoded as UTF-8 because the fallbacks are Chinese literals; a Latin-1
// conversion would garble them.
QString DocumentStatsPage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// The order matters: refresh() at the end dereferences the input, the file name, both buttons and
// the panel, so each has to exist by then.
DocumentStatsPage::DocumentStatsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::documentStatsPage());
    setAttribute(Qt::WA_StyledBackground);
    const ColorScheme &scheme = m_theme.colorScheme;
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Filled in by buildDocumentAppBar() through the pointer it is given; the buttons below are
    // added to that row, so the bar has to be built first.
    QHBoxLayout *actions = nullptr;
    column->addWidget(
        buildDocumentAppBar(m_container, m_theme, text("document_tools.document_stats", "文档统计"), this, &actions));
    QToolButton *open = makeIconButton(QStringLiteral("folder_open"), text("document_tools.open_file", "打开文件"),
                                       scheme.onSurface, this);
    // A click handler cannot await the coroutine, so the task is started and let go; loadFile()
    // itself checks that the page still exists when it resumes.
    connect(open, &QToolButton::clicked, this, [this] { fireAndForget(loadFile()); });
    actions->addWidget(open);
    m_copy = makeIconButton(QStringLiteral("content_copy"), text("document_tools.copy_stats", "复制统计"),
                            scheme.onSurface, this);
    connect(m_copy, &QToolButton::clicked, this, [this] { copyStats(); });
    actions->addWidget(m_copy);

    QWidget *inputPanel = buildInputPanel();

    m_panel = new DocumentStatsPanel(m_container, m_theme);
    m_body = new AdaptiveSidePanelLayout(inputPanel, m_panel,
                                         {.primaryFlex = 3,
                                          .sidePanelFlex = 2,
                                          .minPrimaryWidth = 560,
                                          .minSidePanelWidth = 300,
                                          .maxSidePanelWidth = 380,
                                          .sidePanelWidthFactor = 0.3,
                                          .gap = 0,
                                          .sidePanelColor = scheme.surfaceContainerLow,
                                          .dividerColor = scheme.outlineVariant},
                                         this);
    column->addWidget(m_body, 1);
    refresh();
}

// Creates m_fileName, m_clear and m_input, which refresh() relies on. The panel is returned
// without a parent, and the constructor hands it to the side panel layout.
QWidget *DocumentStatsPage::buildInputPanel()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *inputPanel = new QWidget;
    auto *inputColumn = new QVBoxLayout(inputPanel);
    inputColumn->setContentsMargins(0, 0, 0, 0);
    inputColumn->setSpacing(0);
    auto *header = new QWidget(inputPanel);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 12, 8);
    headerRow->setSpacing(8);
    headerRow->addWidget(makeIconLabel(QStringLiteral("edit_note"), scheme.primary, 18, header));
    QLabel *title = makeTextLabel(text("document_tools.text_content", "文本内容"), m_theme.textTheme.titleSmall,
                                  scheme.onSurface, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerRow->addWidget(title);
    m_fileName =
        makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, header);
    // An explicit minimum replaces the label's own minimum size hint, so a long file name is cut
    // short instead of widening the header and pushing the clear button out.
    m_fileName->setMinimumWidth(20);
    headerRow->addWidget(m_fileName, 1);
    m_clear = makeTextButton(text("document_tools.clear", "清空"), {}, scheme.primary, header);
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    headerRow->addWidget(m_clear);
    header->setFixedHeight(48);
    inputColumn->addWidget(header);
    inputColumn->addWidget(makeDividerLine(m_theme, Qt::Horizontal, inputPanel));
    m_input = new QPlainTextEdit(inputPanel);
    m_input->setObjectName(MCPDebugKeys::documentStatsInput());
    m_input->setAccessibleName(text("document_tools.text_content", "文本内容"));
    m_input->setFrameShape(QFrame::NoFrame);
    // Pasted text: Tab moves on, as on the other text tools.
    m_input->setTabChangesFocus(true);
    m_input->setPlaceholderText(
        text("document_tools.stats_hint_text",
             "在此粘贴或输入文本，或点击右上角按钮打开文件...\n\n统计结果将实时显示在右侧面板。"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    m_input->setFont(mono);
    m_input->document()->setDocumentMargin(12);
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                               .arg(cssColor(scheme.surface), cssColor(scheme.onSurface)));
    // The handler reaches refresh(), which uses m_panel. That panel is built only after this
    // method returns, so no text may be set in the editor from here on until the constructor has
    // finished.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
    // A dropped file takes the same route as an opened one, through applyFile(), so it too can be
    // counted from its bytes.
    takeTextFileDrops(m_input, this, m_container, [this](const LoadedTextFile &file) { applyFile(file); });
    inputColumn->addWidget(m_input, 1);
    return inputPanel;
}

DocumentStatsPage::~DocumentStatsPage() = default;

// Takes what follows the last slash: "/home/a/notes.txt" gives "notes.txt". Without a loaded file
// the result is an empty string, which blanks the label in the header.
QString DocumentStatsPage::loadedFileName() const
{
    return m_loadedPath ? m_loadedPath->section(QLatin1Char('/'), -1) : QString();
}

// Copies the page's state to the widgets and calculates nothing. While an analysis is still
// running, m_stats holds the previous result, so the panel keeps showing those figures until the
// new ones are stored.
void DocumentStatsPage::refresh()
{
    const bool hasText = !m_input->document()->isEmpty();
    m_copy->setVisible(hasText);
    m_clear->setVisible(hasText);
    m_fileName->setText(loadedFileName());
    m_panel->setResults(m_stats, m_frequency);
}

// The revision goes up before anything else, so that an analysis already waiting on the service
// finds its answer outdated. Empty text needs no count: the results are dropped here, and a run in
// progress ends by itself once it reads the empty editor.
void DocumentStatsPage::onTextChanged()
{
    ++m_revision;
    if (m_input->document()->isEmpty()) {
        m_stats.reset();
        m_frequency.clear();
        refresh();
        return;
    }
    refresh();
    fireAndForget(analyzeText());
}

// Only one run exists at a time. A call made during a run returns at once, because the loop of the
// first run compares revisions and goes round again for the newer text.
QCoro::Task<> DocumentStatsPage::analyzeText()
{
    if (m_analysing)
        co_return;
    // The page can be destroyed while the coroutine is suspended. After each await this pointer
    // has to be checked before a member is touched.
    QPointer<DocumentStatsPage> self(this);
    m_analysing = true;
    // A change made while a run is on is picked up by the next round, so the
    // figures shown always belong to the text in the field.
    for (;;) {
        // Remembers which text this round counts. If 7 is taken here and the user types during the
        // await, m_revision becomes 8, the result is dropped and the next round starts from 8.
        const quint64 revision = m_revision;
        DocumentAnalysis result;
        bool onFile = false;
        // A loaded file nobody edited is counted on its bytes, a block at a
        // time, when the editor holds its text unchanged (same length and
        // lines, no character the editor rewrites): no copy of the text.
        if (m_loadedPath && revision == m_fileRevision) {
            const QString path = *m_loadedPath;
            // Qt's character count includes the closing paragraph separator, hence the minus one:
            // "ab", a line break and "cd" count as 6, which leaves 5 units in 2 blocks.
            const qint64 units = m_input->document()->characterCount() - 1;
            const int lines = m_input->document()->blockCount();
            const DocumentStatsService *service = m_container.read(documentStatsServiceProvider);
            auto job = awaitOutcome(service->count(DocumentStatsRequest{QString(), path}), {});
            const Outcome<DocumentAnalysis> counted = co_await job;
            if (counted) {
                result = *counted;
                // All three conditions have to hold. If the editor has 5 units and the service
                // reports 6 characters, onFile stays false and this result is replaced by a count
                // of the editor's text below.
                onFile = result.keptByPlainEditor && result.stats.charCount == units && result.stats.lineCount == lines;
            } else {
                // Changed or gone since it was read: the editor's text counts.
                Log::i(QStringLiteral("统计改为读取编辑器中的文本"));
            }
            // Up to this point only locals have been used since the await, so the check comes in
            // time.
            if (!self)
                co_return;
        }
        // Skipped if the text changed during the file count: copying and counting it now would be
        // wasted, as the comparison at the end of the round starts a fresh one anyway.
        if (!onFile && revision == m_revision) {
            // The text is copied out before the await, so later edits cannot alter what is being
            // counted. If it is empty the loop ends without storing anything, since
            // onTextChanged() has already cleared the results.
            const QString text = m_input->toPlainText();
            if (text.isEmpty())
                break;
            const DocumentStatsService *service = m_container.read(documentStatsServiceProvider);
            auto job = awaitOutcome(service->count(DocumentStatsRequest{text, std::nullopt}), {});
            const Outcome<DocumentAnalysis> counted = co_await job;
            if (!self)
                co_return;
            // The flag has to be released on this way out too; if it stayed set, every later call
            // would return at the guard and the figures would never change again.
            if (!counted) {
                m_analysing = false;
                co_return;
            }
            result = *counted;
        }
        // Results and their origin are stored together, and only for the current revision.
        // Otherwise the loop repeats with the newer text.
        if (revision == m_revision) {
            m_stats = result.stats;
            m_frequency = result.frequency;
            m_countedOnFile = onFile;
            refresh();
            break;
        }
    }
    m_analysing = false;
}

// Opening a file suspends the coroutine, and the page may be gone when it resumes, hence the
// guarded pointer. An empty result leaves the text and the figures as they were.
QCoro::Task<> DocumentStatsPage::loadFile()
{
    QPointer<DocumentStatsPage> self(this);
    const QStringList extensions{"txt", "md", "json", "xml", "html", "css", "js",   "ts",
                                 "py",  "go", "java", "c",   "cpp",  "h",   "yaml", "yml"};
    auto open = openTextFile(
        this, m_container, extensions,
        i18n::tr(&m_container, QStringLiteral("document_tools.select_text_file"), QStringLiteral("选择文本文件")));
    const std::optional<LoadedTextFile> loaded = co_await open;
    if (!self)
        co_return;
    if (loaded)
        applyFile(*loaded);
}

void DocumentStatsPage::applyFile(const LoadedTextFile &file)
{
    // Path and revision have to be in place before setPlainText(), which emits textChanged
    // synchronously and so runs analyzeText() up to its first await. With m_revision at 4,
    // m_fileRevision becomes 5, and the change then raises m_revision to 5, which selects the
    // count on the file.
    m_loadedPath = file.path;
    // setPlainText is one change of the text.
    m_fileRevision = m_revision + 1;
    m_input->setPlainText(file.text);
    // Covers the case where the text did not change exactly once. If no change had been signalled,
    // m_revision would still be 4 and the user's next keystroke would make it 5, passing edited
    // text off as the file.
    if (m_revision != m_fileRevision)
        m_fileRevision = noRevision;
    refresh();
}

// The path goes first, so that the refresh set off by clearing the editor no longer shows the file
// name. m_fileRevision can keep its value, because the count on the file also requires a path.
void DocumentStatsPage::clear()
{
    m_loadedPath.reset();
    m_input->clear();
    m_stats.reset();
    m_frequency.clear();
    refresh();
}

// Looks only at the input field. The loaded path is not passed on, so this call does not tell text
// from a file apart from typed text.
bool DocumentStatsPage::hasUnsavedWork() const
{
    return LeaveGuards::hasTypedText(m_input);
}

// Hands over clear() as the discarding step, so discarded text takes its figures and file name
// with it. proceed is moved into the request and not called here.
void DocumentStatsPage::confirmLeave(std::function<void()> proceed)
{
    LeaveGuards::askDiscard(
        this, m_container, [this] { clear(); }, std::move(proceed));
}

// The wording is fixed Chinese and does not pass through the translations, unlike the panel's
// labels. The average line length is rounded to one decimal, so 12.34 is written as 12.3. The join
// puts line feeds between the lines, and the last one is added separately.
QString DocumentStatsPage::report(const DocumentStats &stats)
{
    const QStringList lines{
        QStringLiteral("文档统计结果"),
        QStringLiteral("============"),
        QStringLiteral("字符数: %1").arg(stats.charCount),
        QStringLiteral("字符数(无空格): %1").arg(stats.charCountNoSpaces),
        QStringLiteral("单词数: %1").arg(stats.wordCount),
        QStringLiteral("行数: %1").arg(stats.lineCount),
        QStringLiteral("段落数: %1").arg(stats.paragraphCount),
        QStringLiteral("句子数: %1").arg(stats.sentenceCount),
        QString(),
        QStringLiteral("字符分布"),
        QStringLiteral("--------"),
        QStringLiteral("中文字符: %1").arg(stats.chineseChars),
        QStringLiteral("英文字符: %1").arg(stats.englishChars),
        QStringLiteral("数字: %1").arg(stats.digitChars),
        QStringLiteral("标点符号: %1").arg(stats.punctuationChars),
        QString(),
        QStringLiteral("阅读信息"),
        QStringLiteral("--------"),
        QStringLiteral("预计阅读时间: %1").arg(stats.formattedReadingTime()),
        QStringLiteral("最长行: %1 字符").arg(stats.longestLine),
        QStringLiteral("平均行长: %1 字符").arg(stats.averageLineLength, 0, 'f', 1),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DocumentStatsPage::copyStats()
{
    // The copy button appears as soon as there is text, which is before the first analysis has
    // finished, so a click can arrive while there are no figures yet.
    if (!m_stats)
        return;
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(report(*m_stats));
    m_container.notifier(appFeedbackProvider)
        .success(i18n::tr(&m_container, QStringLiteral("document_tools.stats_copied"),
                          QStringLiteral("统计结果已复制到剪贴板")));
}
