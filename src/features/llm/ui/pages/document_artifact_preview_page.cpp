/*
 * Shows the text of one artifact file under a bar of file actions. The constructor builds the bar
 * and a stack of pages, with a progress ring at index 0 and a failure label at index 1, then
 * starts the read, which works off the UI thread. Back on the UI thread, read() ends in either
 * showFailure, which switches to index 1, or showText, which builds a content page and adds it to
 * the stack. Both record the state and the shown text, and applyWidths fits the content whenever
 * it appears or the page is resized.
 */
#include "features/llm/ui/pages/document_artifact_preview_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/navigation/navigator.h"
#include "core/theme/monospace_font.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/markdown/markdown_preview.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

namespace {

// The fallbacks are Chinese literals, so they need the UTF-8 conversion. args fill placeholders
// such as {error} or {size} by name.
QString previewText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

} // namespace

// m_markdown is worked out from the member, since the parameter has been moved from by then.
// Members initialise in declaration order, so m_artifact must stay declared ahead of m_markdown.
DocumentArtifactPreviewPage::DocumentArtifactPreviewPage(ProviderContainer &container, ArtifactInfo artifact,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_artifact(std::move(artifact))
    , m_markdown(chat_screens::previewsAsMarkdown(m_artifact.openPath()))
{
    setObjectName(MCPDebugKeys::llmDocumentPreviewPage());
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The id selector keeps the background from cascading to the children. It must match the
    // object name set above.
    setStyleSheet(QStringLiteral("#llm_document_preview_page { background: %1; }").arg(scheme.surface.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Both calls append to the column, so their order puts the bar on top.
    buildAppBar(column);
    buildBody(column);
    // Started last, because the outcome is written into the label and the stack that buildBody
    // makes.
    fireAndForget(read());
}

void DocumentArtifactPreviewPage::buildAppBar(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);
    QToolButton *back = iconToolButton(this, QStringLiteral("llm_document_preview_back"), QStringLiteral("arrow_back"),
                                       previewText(m_container, "common.back", "返回"), 22);
    // The navigator is looked up at the click, when the page has its place in the widget tree;
    // without one the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    bar->addWidget(back);
    m_title = new ElidingLabel(this);
    m_title->setObjectName(MCPDebugKeys::llmDocumentPreviewTitle());
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 600));
    m_title->setFullText(title());
    bar->addWidget(m_title, 1);
    // The button handlers capture copies of these two paths, so they don't reach into the artifact
    // later.
    const QString openPath = m_artifact.openPath();
    const QString folder = m_artifact.openDirPath();
    QToolButton *copy = iconToolButton(this, MCPDebugKeys::llmDocumentPreviewCopyPath(), QStringLiteral("content_copy"),
                                       previewText(m_container, "document.preview.copy_path", "复制路径"));
    connect(copy, &QToolButton::clicked, this, [openPath] {
        // A platform may provide no clipboard; the click then has no effect.
        if (Clipboard *clipboard = Platform::instance().clipboard.get())
            clipboard->setText(openPath);
    });
    bar->addWidget(copy);
    QToolButton *openFolder =
        iconToolButton(this, MCPDebugKeys::llmDocumentPreviewOpenDirectory(), QStringLiteral("folder_open"),
                       previewText(m_container, "document.preview.open_directory", "打开所在目录"));
    // An artifact without a known folder leaves the button visible but disabled.
    openFolder->setEnabled(!folder.isEmpty());
    connect(openFolder, &QToolButton::clicked, this,
            [this, folder] { fireAndForget(m_container.read(fileUtilsServiceProvider)->openDirectory(folder)); });
    bar->addWidget(openFolder);
    QToolButton *open = iconToolButton(this, MCPDebugKeys::llmDocumentPreviewOpenSystemApp(),
                                       QStringLiteral("open_in_new"),
                                       previewText(m_container, "document.preview.open_system_app", "用系统应用打开"));
    connect(open, &QToolButton::clicked, this,
            [this, openPath] { fireAndForget(m_container.read(fileUtilsServiceProvider)->openFile(openPath)); });
    bar->addWidget(open);
    column->addLayout(bar);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant.name()));
    column->addWidget(line);
}

void DocumentArtifactPreviewPage::buildBody(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *bodyHolder = new QWidget(this);
    m_body = new QStackedLayout(bodyHolder);
    auto *reading = new QWidget(bodyHolder);
    auto *readingLayout = new QVBoxLayout(reading);
    readingLayout->addWidget(new ProgressRing(scheme.primary, 36, 3, reading), 0, Qt::AlignCenter);
    // A stacked layout makes its first widget current, so the ring shows until the read ends.
    m_body->addWidget(reading);
    auto *failed = new QWidget(bodyHolder);
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(24, 24, 24, 24);
    m_failure = new QLabel(failed);
    m_failure->setObjectName(MCPDebugKeys::llmDocumentPreviewFailure());
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    // Lets the user select and copy the failure sentence.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.error));
    // Caps the label at six text lines plus 4 pixels, so a long error can't fill the page: a line
    // spacing of 18 gives 112.
    m_failure->setMaximumHeight(m_failure->fontMetrics().lineSpacing() * 6 + 4);
    failedLayout->addWidget(m_failure, 0, Qt::AlignCenter);
    // Must stay the second widget added, since showFailure selects it by index 1.
    m_body->addWidget(failed);
    column->addWidget(bodyHolder, 1);
}

DocumentArtifactPreviewPage::~DocumentArtifactPreviewPage() = default;

// Falls back to the last part of the path when the artifact has no name.
QString DocumentArtifactPreviewPage::title() const
{
    if (!m_artifact.name.isEmpty())
        return m_artifact.name;
    return chat_screens::artifactBasename(m_artifact.openPath());
}

QString DocumentArtifactPreviewPage::shownText() const
{
    return m_shown;
}

// Suspends while a worker reads the file, then resumes to update the widgets. The page can be
// destroyed in between, which is why the steps guard the use of this.
QCoro::Task<> DocumentArtifactPreviewPage::read()
{
    // Turns null when the page is destroyed, which a plain this would not show.
    QPointer<DocumentArtifactPreviewPage> self(this);
    // Copied so that the worker uses its own string and never touches the widget.
    const QString path = m_artifact.openPath();
    auto job = awaitOutcome(runInBackground([path] { return chat_screens::readPreviewText(path); }), publicFailure);
    const Outcome<chat_screens::PreviewText> preview = co_await job;
    // Must come first after the wait: past this point members are used, and the page may be gone.
    if (!self)
        co_return;
    if (!preview)
        showFailure(preview.failure());
    else
        showText(preview->text, preview->truncated);
}

void DocumentArtifactPreviewPage::showFailure(const QString &message)
{
    m_state = State::failed;
    // Kept besides the label so that shownText() returns the same translated sentence the user
    // sees.
    m_shown = previewText(m_container, "document.preview.read_failed", "无法读取文件：{error}",
                          {{QStringLiteral("error"), message}});
    m_failure->setText(m_shown);
    m_body->setCurrentIndex(1);
}

void DocumentArtifactPreviewPage::showText(const QString &content, bool truncated)
{
    // Holds the content alone in m_shown; the truncation note is a separate label and is not part
    // of shownText().
    m_state = State::read;
    m_truncated = truncated;
    m_shown = content;
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // Made without a parent. Adding it to the holder's row hands it to the holder, and adding the
    // holder to the stack hands both to the body.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    if (truncated) {
        // The size comes from the same constant that names the preview limit, so the sentence
        // follows a change of it.
        m_note = new QLabel(previewText(m_container, "document.preview.truncated", "文件较大，仅显示前 {size}",
                                        {{QStringLiteral("size"),
                                          formatBytes(chat_screens::kPreviewMaxBytes, byte_sizes::tenthsToMega)}}),
                            page);
        m_note->setObjectName(MCPDebugKeys::llmDocumentPreviewTruncated());
        m_note->setWordWrap(true);
        m_note->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px 12px; }")
                .arg(ThemeContextX::cssColor(scheme.tertiaryContainer),
                     ThemeContextX::cssColor(scheme.onTertiaryContainer)));
        column->addWidget(m_note);
    }
    QWidget *view = nullptr;
    if (m_markdown) {
        auto *markdown = new MarkdownPreview(theme, page);
        markdown->setObjectName(MCPDebugKeys::llmDocumentPreviewMarkdown());
        markdown->render(content);
        view = markdown;
    } else {
        auto *plain = new QPlainTextEdit(page);
        plain->setObjectName(MCPDebugKeys::llmDocumentPreviewText());
        plain->setReadOnly(true);
        plain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        plain->setFrameShape(QFrame::NoFrame);
        plain->setFont(monospaceFont(int(theme.textTheme.bodyMedium.size)));
        plain->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                                 .arg(scheme.surface.name(), scheme.onSurface.name()));
        // Set as plain text, so HTML or other markup in the file appears literally.
        plain->setPlainText(content);
        view = plain;
    }
    column->addWidget(view, 1);
    // applyWidths returns early while this is null, so it must be set before the call at the end.
    m_content = page;
    // Centred, at most 980 wide on a wide page.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(page);
    m_body->addWidget(holder);
    m_body->setCurrentWidget(holder);
    // No resize need follow the end of the read, so the new content has to be fitted here.
    applyWidths();
}

void DocumentArtifactPreviewPage::applyWidths()
{
    // Resizes also arrive while reading or after a failure, when there is no content to fit.
    if (!m_content)
        return;
    const bool wide = AppLayoutConstraints::isWide(width());
    // The large value lifts the 980 cap again when a wide page becomes narrow.
    m_content->setMaximumWidth(wide ? 980 : QWIDGETSIZE_MAX);
    // The parent is the holder from showText, whose row carries the side margins.
    if (QLayout *row = m_content->parentWidget()->layout()) {
        const int side = wide ? 32 : 16;
        row->setContentsMargins(side, 0, side, 0);
    }
}

void DocumentArtifactPreviewPage::resizeEvent(QResizeEvent *event)
{
    // width() already returns the new size in a resize event, so applyWidths can use it.
    QWidget::resizeEvent(event);
    applyWidths();
}
