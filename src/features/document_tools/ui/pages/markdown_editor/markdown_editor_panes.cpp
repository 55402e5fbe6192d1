/*
 * Builds an editor pane and a preview pane inside one box layout and flips that layout between a
 * row and a column as the width changes. The constructor creates every widget once, taking both
 * pane headers from buildPaneHeader(), and ends with arrange(), which each resize then calls
 * again. Nothing here copies the text into the preview or fills the line count: callers do that
 * through the accessors.
 */
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_panes.h"

#include "core/debug/keys/document_tools.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

MarkdownEditorPanes::MarkdownEditorPanes(const ThemeData &theme, const QString &editorTitle,
                                         const QString &previewTitle, const QString &hint, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    // m_theme already holds the theme at this point, which matters because buildPaneHeader() reads
    // the member, not the constructor's parameter.
    keepThemeCurrent(this, m_theme);
    const ColorScheme &scheme = theme.colorScheme;
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_editorPane = new QWidget(this);
    auto *editorColumn = new QVBoxLayout(m_editorPane);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(0);
    // Created without a parent: buildPaneHeader() puts it into the header, which then owns it. It
    // stays empty until someone writes to it through lineCountLabel().
    m_lineCount = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary);
    editorColumn->addWidget(buildPaneHeader(QStringLiteral("code"), scheme.primary, editorTitle, m_lineCount));
    m_editor = new QPlainTextEdit(m_editorPane);
    m_editor->setObjectName(MCPDebugKeys::markdownEditorInput());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(hint);
    m_editor->setAccessibleName(editorTitle);
    // The Tab key types a tab into the document instead of moving the focus to the next widget.
    m_editor->setTabChangesFocus(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    m_editor->setFont(mono);
    m_editor->document()->setDocumentMargin(12);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                                .arg(cssColor(scheme.surface), cssColor(scheme.onSurface)));
    editorColumn->addWidget(m_editor, 1);

    auto *previewPane = new QWidget(this);
    auto *previewColumn = new QVBoxLayout(previewPane);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    previewColumn->addWidget(buildPaneHeader(QStringLiteral("preview"), scheme.secondary, previewTitle, nullptr));
    m_preview = new MarkdownPreview(theme, previewPane);
    m_preview->setObjectName(MCPDebugKeys::markdownPreview());
    m_preview->setAccessibleName(previewTitle);
    m_preview->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; color: %2; }")
                                 .arg(cssColor(scheme.surface), cssColor(scheme.onSurface)));
    previewColumn->addWidget(m_preview, 1);

    m_layout->addWidget(m_editorPane, 1);
    // Both dividers exist from the start, at layout positions 1 and 2. arrange() finds them by
    // those numbers, so adding or moving an item here means changing the indexes there.
    m_layout->addWidget(makeDividerLine(theme, Qt::Vertical, this));
    m_layout->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    m_layout->addWidget(previewPane, 1);
    // Sets the direction and hides one of the two dividers before any resize event has arrived.
    arrange();
}

MarkdownEditorPanes::~MarkdownEditorPanes() = default;

void MarkdownEditorPanes::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Returns a box with the header row and a divider under it. trailing may be null; otherwise it
// lands at the right edge, pushed there by the stretch after the title.
QWidget *MarkdownEditorPanes::buildPaneHeader(const QString &icon, const QColor &color, const QString &title,
                                              QLabel *trailing)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(box);
    header->setObjectName(MCPDebugKeys::markdownPaneHeader());
    header->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, so the background stays off the labels inside. The name in
    // the string has to equal the one set above, or the header loses its colour.
    header->setStyleSheet(
        QStringLiteral("#markdown_pane_header { background: %1; }").arg(cssColor(scheme.surfaceContainerLow)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addWidget(makeIconLabel(icon, color, 16, header));
    QLabel *titleLabel = makeTextLabel(title, m_theme.textTheme.titleSmall, scheme.onSurface, header);
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    row->addWidget(titleLabel);
    row->addStretch(1);
    if (trailing) {
        trailing->setParent(header);
        row->addWidget(trailing);
    }
    column->addWidget(header);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, box));
    return box;
}

void MarkdownEditorPanes::arrange()
{
    const bool sideBySide = AppLayoutConstraints::isMediumOrWider(width());
    // m_arranged lets the first call through. A first width of 600 gives sideBySide false, equal
    // to the initial m_sideBySide, and without the flag the layout would stay a row with both
    // dividers showing. Later calls stop here unless the width crossed the limit.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->itemAt(1)->widget()->setVisible(sideBySide);
    m_layout->itemAt(2)->widget()->setVisible(!sideBySide);
}
