/*
 * Turns Markdown into a text document and restyles it in the theme's colours and sizes. renderInto
 * does the work on a given document: Qt's importer builds the blocks, a loop restyles each by its
 * kind, and styleTables handles the tables. The widget's render stores the source text before
 * calling it, so the theme callback from the constructor can render that text again. Each run
 * replaces the whole content, so styles from an earlier theme do not pile up.
 */
#include "core/widgets/markdown/markdown_preview.h"

#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextList>
#include <QtGui/QTextTable>

namespace {

// Headings 1 to 6 in the six largest headline and title sizes.
double headingSize(const TextTheme &text, int level)
{
    // Levels 1 and 2 have no size of their own in the theme and are scaled from headlineSmall: 24
    // gives 32 and 28, and 30 gives 40 and 35.
    const double headline = text.headlineSmall.size;
    switch (level) {
    case 1:
        return headline * 32.0 / 24.0;
    case 2:
        return headline * 28.0 / 24.0;
    case 3:
        return headline;
    case 4:
        return text.titleLarge.size;
    case 5:
        return text.titleMedium.size;
    default:
        return text.titleSmall.size;
    }
}

// Decides what counts as inline code. Without the fixed-pitch flag the first family listed is
// looked up, and a format that names no family is ordinary text.
bool isMonospace(const QTextCharFormat &format)
{
    if (format.fontFixedPitch())
        return true;
    const QStringList families = format.fontFamilies().toStringList();
    return !families.isEmpty() && QFontDatabase::isFixedPitch(families.first());
}

// Taken before any change: a format change may merge fragments under an iterator.
QList<QTextFragment> fragmentsOf(const QTextBlock &block)
{
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid())
            fragments << it.fragment();
    }
    return fragments;
}

// Recurses through the child frames, so a table inside another frame or inside a table cell is
// styled as well.
void styleTables(QTextFrame *frame, const ColorScheme &scheme)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderBrush(scheme.outlineVariant);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            format.setCellPadding(6);
            format.setCellSpacing(0);
            table->setFormat(format);
            // Row 0 holds the header of a Markdown table. Merging just the weight leaves links and
            // other formats in those cells as they are.
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(0, column);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                cursor.mergeCharFormat(bold);
            }
        }
        styleTables(child, scheme);
    }
}

} // namespace

MarkdownPreview::MarkdownPreview(const ThemeData &theme, QWidget *parent)
    : QTextBrowser(parent)
    , m_theme(theme)
{
    // With no text stored there is nothing to recolour, and the callback does nothing.
    keepThemeCurrent(this, m_theme, [this] {
        if (!m_markdown.isEmpty())
            render(m_markdown);
    });
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own that for a text browser
    // include link access. These two leave selection only.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(16);
    QFont font = this->font();
    // Text that gets no size in renderInto, such as a plain paragraph, uses this font. renderInto
    // sets neither the font nor the margin above, so a document used for measuring needs the same
    // values to come out at the same height.
    font.setPixelSize(int(theme.textTheme.bodyMedium.size));
    document()->setDefaultFont(font);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::render(const QString &markdown)
{
    m_markdown = markdown;
    renderInto(document(), markdown, m_theme);
}

// QTextBrowser's own version reads local files; the invalid QVariant returned here supplies no
// data for the name asked for.
QVariant MarkdownPreview::loadResource(int, const QUrl &)
{
    return {};
}

void MarkdownPreview::renderInto(QTextDocument *document, const QString &markdown, const ThemeData &theme)
{
    document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const ColorScheme &scheme = theme.colorScheme;
    const QColor raised = scheme.surfaceContainerHighest;
    QTextCursor cursor(document);
    // Groups all format changes up to endEditBlock, tables included, into one edit, so the
    // document is not laid out again after each.
    cursor.beginEditBlock();
    // The loop changes formats and never text, so block and fragment positions stay valid while it
    // runs.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        cursor.setPosition(block.position());
        if (const int level = blockFormat.headingLevel(); level > 0) {
            // The importer's size adjustment would win over a pixel size, so
            // each fragment gets its format back without it.
            for (const QTextFragment &fragment : fragmentsOf(block)) {
                QTextCharFormat heading = fragment.charFormat();
                heading.clearProperty(QTextFormat::FontSizeAdjustment);
                heading.setProperty(QTextFormat::FontPixelSize, int(headingSize(theme.textTheme, level)));
                heading.setFontWeight(QFont::Bold);
                QTextCursor part(document);
                part.setPosition(fragment.position());
                part.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                // Set rather than merged, because a merge cannot remove the property cleared
                // above.
                part.setCharFormat(heading);
            }
            blockFormat.setTopMargin(level <= 2 ? 16 : 12);
            blockFormat.setBottomMargin(8);
            cursor.setBlockFormat(blockFormat);
            continue;
        }
        // Either mark makes the block a code block. Leaving the loop early keeps the wider line
        // height and the inline code style off it.
        if (blockFormat.hasProperty(QTextFormat::BlockCodeFence) || blockFormat.nonBreakableLines()) {
            blockFormat.setBackground(raised);
            blockFormat.setLeftMargin(8);
            cursor.setBlockFormat(blockFormat);
            continue;
        }
        // A quote does not end here: it also gets the line height, bullet and inline code steps of
        // ordinary text.
        if (blockFormat.hasProperty(QTextFormat::BlockQuoteLevel))
            blockFormat.setBackground(withOpacity(scheme.primary, 0.08));
        // In percent: a line that is naturally 20 pixels high takes 32.
        blockFormat.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(blockFormat);
        if (block.textList()) {
            // The bullet is drawn in the block's own character format.
            QTextCharFormat bullet = block.charFormat();
            bullet.setForeground(scheme.primary);
            cursor.setBlockCharFormat(bullet);
        }
        for (const QTextFragment &fragment : fragmentsOf(block)) {
            if (!isMonospace(fragment.charFormat()))
                continue;
            QTextCursor code(document);
            code.setPosition(fragment.position());
            code.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat inlineCode;
            inlineCode.setBackground(raised);
            inlineCode.setProperty(QTextFormat::FontPixelSize, 13);
            // Merged, so code that is also bold or part of a link keeps that format and changes
            // only its background and size.
            code.mergeCharFormat(inlineCode);
        }
    }
    styleTables(document->rootFrame(), scheme);
    cursor.endEditBlock();
}
