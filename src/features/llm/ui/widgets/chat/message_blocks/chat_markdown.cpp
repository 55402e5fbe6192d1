/*
 * Turns the Markdown of chat messages into painted rich text and keeps the cost low while a
 * message is still growing. A layout scans the text line by line, seals long finished stretches
 * into parts with their own documents, and rebuilds just the open tail when text is appended. A
 * part imports its Markdown, restyles the result and paints code backgrounds and quote bars
 * beneath the text. The cache hands out shared layouts by message and style, and the view widget
 * measures and paints one of them. A part must be measured for a width before it is painted,
 * because painting reuses that width.
 */
#include "features/llm/ui/widgets/chat/message_blocks/chat_markdown.h"

#include "core/theme/theme_data.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <cmath>

namespace {

QColor withAlpha(QColor colour, double opacity)
{
    // Multiplies the alpha the colour already has, so a colour at 0.5 taken with opacity 0.4 ends
    // at 0.2, not 0.4.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QFont markdownFontOf(const TextStyle &style, std::optional<int> weight = std::nullopt)
{
    QFont font;
    font.setPixelSize(int(std::lround(style.size)));
    font.setWeight(QFont::Weight(weight.value_or(style.weight)));
    return font;
}

// Nothing a message names is fetched: images and other resources stay empty.
class InertDocument final : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Any one of the three marks is enough. styleDocument, paint and trailingMargin all rely on this
// test, so the marks have to survive restyling.
bool isCodeBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage)
           || format.nonBreakableLines();
}

int quoteLevel(const QTextBlock &block)
{
    return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel);
}

// styleDocument uses this for the text margin and paint for the bar positions, so the two must
// stay equal. At level 2 the text starts at 30 and the bars stand at 0 and 15.
constexpr int kQuoteIndent = 15; // 3-pixel bar and 12 pixels of space

// Restyles an imported document in place: first the blocks outside tables, with their links and
// inline code, then the tables. Code blocks get just margins here; their background is drawn later
// by ChatMarkdownPart::paint, which reads the padding back from those margins.
void styleDocument(QTextDocument *document, const ChatMarkdownStyleSheet &sheet, ChatMarkdownJoin join)
{
    QTextCursor cursor(document);
    // Groups the many format changes into one edit, so the document is not laid out again after
    // each of them.
    cursor.beginEditBlock();
    QTextBlock previous;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Table cells keep the table's own spacing.
        if (QTextCursor(block).currentTable())
            continue;
        QTextBlockFormat format = block.blockFormat();
        QTextCharFormat chars;
        const int heading = format.headingLevel();
        const bool code = isCodeBlock(block);
        const int quote = quoteLevel(block);
        if (code) {
            format.setLeftMargin(sheet.codePadding);
            format.setRightMargin(sheet.codePadding);
            // A run of neighbouring code blocks is treated as one box: just its first block gets
            // top padding and just its last one bottom padding.
            const bool first = !previous.isValid() || !isCodeBlock(previous);
            const QTextBlock next = block.next();
            // The extra 4 pixels are space outside the background, which paint subtracts again.
            // With a padding of 8 the margin is 12 and the background reaches 8 pixels above the
            // text.
            const bool last = !next.isValid() || !isCodeBlock(next);
            // A block cut across parts has no padding where it goes on.
            format.setTopMargin(first && !(join.above && !previous.isValid()) ? sheet.codePadding + 4 : 0);
            format.setBottomMargin(last && !(join.below && !next.isValid()) ? sheet.codePadding + 4 : 0);
            // A block background would be drawn with the text, on top of the rounded box that
            // paint puts down first.
            format.clearBackground();
            chars.setFont(sheet.code, QTextCharFormat::FontPropertiesAll);
            chars.setForeground(sheet.text);
        } else if (heading > 0) {
            QFont font = sheet.body;
            // Levels 1 to 6 map to indexes 0 to 5; the clamp keeps a deeper level inside the
            // array.
            font.setPixelSize(int(std::lround(sheet.headingSizes[std::min(heading, 6) - 1])));
            font.setWeight(QFont::DemiBold);
            // Merging just the specified properties keeps emphasis such as italics inside the
            // heading, which the full set would overwrite.
            chars.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            // The Markdown importer enlarges headings through this property; zero leaves the pixel
            // size set above as the final one.
            chars.setProperty(QTextFormat::FontSizeAdjustment, 0);
            chars.setForeground(sheet.text);
            format.setTopMargin(heading <= 2 ? 12 : 8);
            format.setBottomMargin(6);
        } else {
            format.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
            if (quote > 0) {
                format.setLeftMargin(kQuoteIndent * quote);
                format.setTopMargin(4);
                format.setBottomMargin(4);
                chars.setFontItalic(true);
                chars.setForeground(sheet.quoteText);
            }
        }
        cursor.setPosition(block.position());
        // This replaces the whole block format. It works because format began as a copy of the
        // block's own, so list, heading, quote and code marks are kept.
        cursor.setBlockFormat(format);
        if (chars.propertyCount() > 0) {
            // A block's length counts its paragraph separator, so one is taken off: "hello" has
            // length 6 and 5 characters are selected.
            cursor.setPosition(block.position() + std::max(0, block.length() - 1), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(chars);
        }
        // Links and inline code, fragment by fragment.
        if (!code) {
            // Runs after the block-wide merge so that link and inline code colours win over the
            // heading or quote colour.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat current = fragment.charFormat();
                QTextCharFormat change;
                // Links are tested first, so code inside a link looks like a link and gets no code
                // background.
                if (current.isAnchor()) {
                    change.setForeground(sheet.link);
                    change.setFontUnderline(true);
                } else if (current.fontFixedPitch()) {
                    QFont inlineCode = sheet.code;
                    // One pixel smaller than block code but not below 10: 13 becomes 12, and 10
                    // stays 10.
                    inlineCode.setPixelSize(std::max(10, sheet.code.pixelSize() - 1));
                    change.setFont(inlineCode, QTextCharFormat::FontPropertiesSpecifiedOnly);
                    change.setBackground(sheet.codeBackground);
                    change.setForeground(sheet.text);
                } else {
                    continue;
                }
                QTextCursor span(document);
                span.setPosition(fragment.position());
                span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                span.mergeCharFormat(change);
            }
        }
        previous = block;
    }
    // Tables: thin collapsed borders, a bold head.
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(sheet.tableBorder);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(6);
        format.setTopMargin(8);
        format.setBottomMargin(8);
        table->setFormat(format);
        // The importer may open a cell with an empty paragraph; it would push
        // the cell's text down a line.
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextCursor first = cell.firstCursorPosition();
                // Length 1 means the block holds nothing but its separator. The position test
                // leaves a truly empty cell alone; otherwise deleting the separator pulls the
                // following text up into the first line.
                if (first.block().length() == 1 && first.position() < cell.lastCursorPosition().position())
                    first.deleteChar();
            }
        }
        // Row 0 is the head. Merging the weight alone keeps the link and code formats set earlier.
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCursor head = cell.firstCursorPosition();
            head.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            head.mergeCharFormat(bold);
        }
    }
    cursor.endEditBlock();
}

struct LineView
{
    QStringView text;
    bool blank;
};

// Recognises a fence line: up to three spaces, then at least three backticks or tildes in a row.
// Text after the run is accepted, so callers that need a closing fence must check for it. The
// outputs are written just on success, which lets scanLine pass its own state directly.
bool isFence(QStringView line, QChar *marker, int *length)
{
    int indent = 0;
    while (indent < line.size() && indent < 4 && line.at(indent) == u' ')
        ++indent;
    if (indent > 3 || indent >= line.size())
        return false;
    const QChar c = line.at(indent);
    if (c != u'`' && c != u'~')
        return false;
    int run = 0;
    while (indent + run < line.size() && line.at(indent + run) == c)
        ++run;
    if (run < 3)
        return false;
    *marker = c;
    *length = run;
    return true;
}

// Tells whether a line after a blank one surely begins a new block at the left edge. Indented
// lines, quotes, table rows and list items may continue what came before, so they answer false; so
// does "3.14 metres", because its start looks like a list number. A false answer merely postpones
// a cut. The line must not be empty, as its first character is read unchecked.
bool startsTopLevelBlock(QStringView line)
{
    const QChar first = line.at(0);
    if (first == u' ' || first == u'\t' || first == u'>' || first == u'|')
        return false;
    // A marker needs a space or the line's end after it: "- item" is a list item, while "*bold*
    // text" may start a block.
    if ((first == u'-' || first == u'*' || first == u'+') && (line.size() == 1 || line.at(1) == u' '))
        return false;
    int digits = 0;
    while (digits < line.size() && digits < 10 && line.at(digits).isDigit())
        ++digits;
    if (digits > 0 && digits < line.size() && (line.at(digits) == u'.' || line.at(digits) == u')'))
        return false;
    // A link reference definition belongs to the whole text.
    if (first == u'[' && line.contains(QStringLiteral("]:")))
        return false;
    return true;
}

// Smallest stretch sealed at a block boundary, so that short paragraphs don't each become a
// document of their own.
constexpr qsizetype kMinPartChars = 1024;
// Once the open part reaches this length inside a fence, it is cut at the end of the current code
// line.
constexpr qsizetype kFenceChunkChars = 4096;

} // namespace

QString ChatMarkdownStyleSheet::key() const
{
    // Sheets that agree in these five fields share a cached layout. The colour format includes
    // alpha, so a change of opacity alone gives a new key. Passing the values to one arg call
    // keeps a percent sign in a font string from being taken for a placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(text.name(QColor::HexArgb), link.name(QColor::HexArgb), codeBackground.name(QColor::HexArgb),
             body.toString(), code.toString());
}

// Derives the colours from the surface the text sits on: the primary colour for a user bubble, the
// normal surface otherwise. Theme colours that may be unset are tested with isValid and replaced
// by a fallback.
ChatMarkdownStyleSheet buildChatMarkdownStyleSheet(const ThemeData &theme, bool onUserBubble)
{
    const ColorScheme &c = theme.colorScheme;
    const TextTheme &t = theme.textTheme;
    ChatMarkdownStyleSheet sheet;
    sheet.text = onUserBubble ? c.onPrimary : c.onSurface;
    sheet.accent = onUserBubble ? c.onPrimary : c.primary;
    sheet.link = onUserBubble ? (c.inversePrimary.isValid() ? c.inversePrimary : c.onPrimary) : c.primary;
    if (onUserBubble)
        sheet.codeBackground = withAlpha(c.onPrimary, 0.15);
    else
        sheet.codeBackground = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    sheet.quoteBar = withAlpha(sheet.accent, 0.4);
    sheet.quoteText = withAlpha(sheet.text, 0.85);
    sheet.rule = onUserBubble ? withAlpha(c.onPrimary, 0.3)
                              : (c.outlineVariant.isValid() ? c.outlineVariant : c.onSurface);
    sheet.tableBorder = sheet.rule;
    sheet.body = markdownFontOf(t.bodyMedium);
    sheet.code = markdownFontOf(t.bodySmall);
    sheet.code.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                            QStringLiteral("Courier New"), QStringLiteral("monospace")});
    // Family names are tried in order; the hint and fixed pitch steer font matching when none of
    // them is installed.
    sheet.code.setStyleHint(QFont::Monospace);
    sheet.code.setFixedPitch(true);
    // Index 0 belongs to heading level 1; styleDocument looks sizes up as level minus one.
    sheet.headingSizes[0] = t.headlineSmall.size;
    sheet.headingSizes[1] = t.titleLarge.size;
    sheet.headingSizes[2] = t.titleMedium.size;
    sheet.headingSizes[3] = t.titleSmall.size;
    sheet.headingSizes[4] = t.bodyLarge.size;
    sheet.headingSizes[5] = t.bodyMedium.size;
    return sheet;
}

namespace {

// One complete line of the scan: whether the text may be cut before it, and
// whether it is a line of code inside a fence (not the fence lines).
struct ScannedLine
{
    bool breakBefore = false;
    bool code = false;
};

// Advances the scan by one line, given without its line end. Lines must be passed once and in
// order, because fence state and the blank-line flag carry over from one call to the next.
ScannedLine scanLine(ChatMarkdownLayout::Scan &scan, QStringView line, bool first)
{
    ScannedLine result;
    if (scan.inFence) {
        QChar closing;
        int closingLength = 0;
        // A closing fence uses the opening character, is at least as long and has nothing but
        // blanks around it. Inside a fence of four backticks, a line of three is therefore still
        // code.
        if (isFence(line, &closing, &closingLength) && closing == scan.marker && closingLength >= scan.markerLength
            && line.trimmed().size() == closingLength) {
            scan.inFence = false;
            scan.fenceOpening.clear();
        } else {
            result.code = true;
        }
        // Blank lines inside a fence don't count as separators, and text right after the closing
        // fence needs a blank line before a cut is possible.
        scan.previousBlank = false;
        return result;
    }
    const bool blank = line.trimmed().isEmpty();
    // The first line of a stretch is excluded since a cut there would produce an empty part. The
    // test precedes the fence check, so a cut may fall right before an opening fence.
    if (!blank && scan.previousBlank && !first && startsTopLevelBlock(line))
        result.breakBefore = true;
    if (!blank && isFence(line, &scan.marker, &scan.markerLength)) {
        scan.inFence = true;
        // Only a block at the left edge is cut: an indented one may belong to a list.
        scan.fenceOpening = line.at(0) == scan.marker ? line.toString() : QString();
    }
    scan.previousBlank = blank;
    return result;
}

} // namespace

// Returns the ascending offsets, counted from the start of text, at which it may be cut. The scan
// starts fresh, so from must be a line start outside a fence. For "a", a blank line and "b", each
// ended by a line break, the result is 3. Unless complete is set, a last line without its end is
// ignored because it may still grow.
std::vector<qsizetype> markdownStableBreaks(const QString &text, qsizetype from, bool complete)
{
    std::vector<qsizetype> breaks;
    ChatMarkdownLayout::Scan scan;
    qsizetype pos = from;
    const qsizetype length = text.size();
    while (pos < length) {
        const qsizetype newline = text.indexOf(u'\n', pos);
        if (newline < 0 && !complete)
            break;
        const qsizetype end = newline < 0 ? length : newline;
        if (scanLine(scan, QStringView(text).mid(pos, end - pos), pos == from).breakBefore)
            breaks.push_back(pos);
        pos = end + 1;
    }
    return breaks;
}

ChatMarkdownPart::ChatMarkdownPart(const QString &markdown, const ChatMarkdownStyleSheet &sheet, ChatMarkdownJoin join)
    : m_markdown(markdown)
    , m_document(std::make_unique<InertDocument>())
    , m_join(join)
{
    // With no document margin, parts stack without gaps and block positions start at the part's
    // own edge.
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(sheet.body);
    m_document->setUndoRedoEnabled(false);
    m_document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Must follow setMarkdown, which replaces the content and its formats.
    styleDocument(m_document.get(), sheet, join);
}

ChatMarkdownPart::~ChatMarkdownPart() = default;

double ChatMarkdownPart::heightForWidth(double width)
{
    // Layout is the costly step, so it is repeated just for a new width. paint reads m_width too,
    // hence this has to run first.
    if (width != m_width) {
        m_document->setTextWidth(width);
        m_width = width;
    }
    return m_document->size().height();
}

double ChatMarkdownPart::trailingMargin() const
{
    const QTextBlock last = m_document->lastBlock();
    // The bottom margin of a code block holds its padding, which the background covers, so it must
    // not be trimmed away.
    if (!last.isValid() || isCodeBlock(last) || QTextCursor(last).currentTable())
        return 0;
    return last.blockFormat().bottomMargin();
}

QString ChatMarkdownPart::plainText() const
{
    return m_document->toPlainText();
}

// Works in the part's own coordinates, clip included. Backgrounds and bars go down first so that
// the text lands on top.
void ChatMarkdownPart::paint(QPainter *painter, const QRectF &clip, const ChatMarkdownStyleSheet &sheet)
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The rounded code background and the quote bars.
    QRectF codeRun;
    const double height = m_document->size().height();
    const auto flushCode = [&] {
        if (codeRun.isNull())
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(sheet.codeBackground);
        // A side that goes on in the next part is drawn past the edge, where
        // its rounded corners are cut off.
        painter->save();
        // Half a pixel absorbs rounding. With a radius of 6 and a height of 300, a box open on
        // both sides spans -12 to 312 and the clip hides its corners.
        if (m_join.above && codeRun.top() <= 0.5)
            codeRun.setTop(-2.0 * sheet.codeRadius);
        if (m_join.below && codeRun.bottom() >= height - 0.5)
            codeRun.setBottom(height + 2.0 * sheet.codeRadius);
        if (m_join.above || m_join.below)
            painter->setClipRect(QRectF(0, 0, m_width, height), Qt::IntersectClip);
        painter->drawRoundedRect(codeRun, sheet.codeRadius, sheet.codeRadius);
        painter->restore();
        codeRun = QRectF();
    };
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (isCodeBlock(block)) {
            const QTextBlockFormat format = block.blockFormat();
            // The margins hold the padding (less 4 pixels of space outside): the background covers them.
            const double above = std::max(0.0, format.topMargin() - 4);
            const double below = std::max(0.0, format.bottomMargin() - 4);
            QRectF full(0, rect.top() - above, m_width, rect.height() + above + below);
            // Joining the rectangles gives one rounded box for the run instead of one per block.
            codeRun = codeRun.isNull() ? full : codeRun.united(full);
            continue;
        }
        flushCode();
        const int quote = quoteLevel(block);
        if (quote > 0 && rect.intersects(clip)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(sheet.quoteBar);
            for (int level = 0; level < quote; ++level)
                painter->drawRect(QRectF(level * kQuoteIndent, rect.top(), 3, rect.height()));
        }
    }
    // A run that reaches the end of the document has no later block to trigger its drawing.
    flushCode();
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Plain paragraphs carry no colour of their own and take this one. Qt draws horizontal rules
    // with the Dark colour.
    context.palette.setColor(QPalette::Text, sheet.text);
    context.palette.setColor(QPalette::Dark, sheet.rule);
    layout->draw(painter, context);
    painter->restore();
}

ChatMarkdownLayout::ChatMarkdownLayout(ChatMarkdownStyleSheet sheet)
    : m_sheet(std::move(sheet))
{
}

ChatMarkdownLayout::~ChatMarkdownLayout() = default;

// Turns the text from m_openStart up to end into a finished part. It reads m_openPrefix both as
// leading text and as the sign that the part continues a code block, so callers change the prefix
// only afterwards.
void ChatMarkdownLayout::seal(qsizetype end, QString closing, bool below)
{
    QString markdown = m_openPrefix;
    markdown.append(QStringView(m_text).mid(m_openStart, end - m_openStart));
    markdown.append(closing);
    const ChatMarkdownJoin join{!m_openPrefix.isEmpty(), below};
    m_parts.push_back(std::make_unique<ChatMarkdownPart>(markdown, m_sheet, join));
    ++m_partsBuilt;
    m_openStart = end;
}

// Takes the whole message text, not just the addition, and resumes scanning at m_stableEnd.
// complete says that no more text is expected, so a last line without a line end is scanned as
// well.
void ChatMarkdownLayout::setText(const QString &text, bool complete)
{
    // The same text still needs work when it is now complete and its last line was left unscanned
    // in the tail.
    if (text == m_text && (!complete || m_stableEnd == m_text.size() || !m_tail))
        return;
    // Only a text that keeps every scanned line may reuse the parts; a last
    // line scanned without its line end (a finished text) may have grown.
    if (m_openStart > text.size() || (m_scannedOpenLine && text.size() != m_text.size())
        || QStringView(text).left(m_stableEnd) != QStringView(m_text).left(m_stableEnd)) {
        // Parts, offsets, prefix and scan state describe the same scanned text, so they are reset
        // together and scanning restarts at 0.
        m_parts.clear();
        m_tail.reset();
        m_stableEnd = 0;
        m_openStart = 0;
        m_openPrefix.clear();
        m_scan = {};
        m_scannedOpenLine = false;
    }
    const QString previousTail = m_tail ? m_tail->markdown() : QString();
    m_text = text;
    const qsizetype length = m_text.size();
    qsizetype pos = m_stableEnd;
    while (pos < length) {
        const qsizetype newline = m_text.indexOf(u'\n', pos);
        // An unfinished line waits: two backticks may become a fence with the next character.
        if (newline < 0 && !complete)
            break;
        const qsizetype end = newline < 0 ? length : newline;
        const ScannedLine line = scanLine(m_scan, QStringView(m_text).mid(pos, end - pos), pos == m_openStart);
        // A boundary 900 characters into the open part is passed over, one at 1100 is used. The
        // line itself then opens the next part, and no fence is open there, so the prefix is
        // cleared.
        if (line.breakBefore && pos - m_openStart >= kMinPartChars) {
            seal(pos, QString(), false);
            m_openPrefix.clear();
        }
        // Skips the line end; the limit matters for a last line that has none.
        pos = std::min(length, end + 1);
        // A long open block is cut after a line: the rest opens like it.
        if (line.code && !m_scan.fenceOpening.isEmpty() && pos - m_openStart >= kFenceChunkChars) {
            // The sealed piece gets a made-up closing fence of the same character and length, and
            // the next piece starts with the original opening line, so both parse as code.
            seal(pos, QString(m_scan.markerLength, m_scan.marker) + u'\n', true);
            m_openPrefix = m_scan.fenceOpening + u'\n';
        }
        if (newline < 0) {
            m_scannedOpenLine = true;
            break;
        }
    }
    m_stableEnd = pos;
    const QStringView rest = QStringView(m_text).mid(m_openStart);
    QString tail = m_openPrefix;
    tail.append(rest);
    // Blank remains get no document. Otherwise the tail is rebuilt just when its Markdown differs;
    // a fence still open in it runs to the end of the tail.
    if (rest.trimmed().isEmpty()) {
        m_tail.reset();
    } else if (!m_tail || tail != previousTail) {
        m_tail = std::make_unique<ChatMarkdownPart>(tail, m_sheet, ChatMarkdownJoin{!m_openPrefix.isEmpty(), false});
        ++m_partsBuilt;
    }
}

double ChatMarkdownLayout::heightForWidth(double width)
{
    double height = 0;
    for (const auto &part : m_parts)
        height += part->heightForWidth(width);
    if (m_tail)
        height += m_tail->heightForWidth(width);
    const ChatMarkdownPart *last = m_tail ? m_tail.get() : (m_parts.empty() ? nullptr : m_parts.back().get());
    // The last block's bottom margin would show as empty space under the message, so it is taken
    // off.
    return last ? std::max(0.0, height - last->trailingMargin()) : height;
}

double ChatMarkdownLayout::idealWidth(double width)
{
    double ideal = 0;
    for (const auto &part : m_parts) {
        // Called for its effect: the ideal width is only meaningful once the document is laid out
        // for this width.
        part->heightForWidth(width);
        ideal = std::max(ideal, part->document()->idealWidth());
    }
    if (m_tail) {
        m_tail->heightForWidth(width);
        ideal = std::max(ideal, m_tail->document()->idealWidth());
    }
    return ideal;
}

void ChatMarkdownLayout::paint(QPainter *painter, const QRectF &clip, double width)
{
    double top = 0;
    // Parts outside the clip are still measured, since their heights place the ones below. With
    // heights 300 and 200 and a clip from 350 to 400, the second part is painted at 300 with a
    // clip from 50 to 100.
    const auto paintPart = [&](ChatMarkdownPart &part) {
        const double height = part.heightForWidth(width);
        const QRectF area(0, top, width, height);
        if (area.intersects(clip)) {
            painter->save();
            painter->translate(0, top);
            part.paint(painter, clip.translated(0, -top), m_sheet);
            painter->restore();
        }
        top += height;
    };
    for (const auto &part : m_parts)
        paintPart(*part);
    if (m_tail)
        paintPart(*m_tail);
}

QString ChatMarkdownLayout::plainText() const
{
    QStringList texts;
    for (const auto &part : m_parts)
        texts.append(part->plainText());
    if (m_tail)
        texts.append(m_tail->plainText());
    return texts.join(u'\n');
}

ChatMarkdownCache &ChatMarkdownCache::instance()
{
    static ChatMarkdownCache cache;
    return cache;
}

// Entries are ordered by last use: a hit moves to the back, and at 256 entries the front one is
// dropped. A new layout holds no text until setText is called on it.
std::shared_ptr<ChatMarkdownLayout> ChatMarkdownCache::layoutFor(const QString &messageId,
                                                                 const ChatMarkdownStyleSheet &sheet)
{
    constexpr std::size_t kKept = 256;
    // The null character keeps the message id and the style key from running into each other.
    const QString key = messageId + QChar(0) + sheet.key();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            // The entry is moved out before erase, which invalidates the iterator; returning at
            // once avoids using it again.
            Entry entry = std::move(*it);
            m_entries.erase(it);
            m_entries.push_back(std::move(entry));
            return m_entries.back().layout;
        }
    }
    if (m_entries.size() >= kKept)
        m_entries.erase(m_entries.begin());
    m_entries.push_back({key, std::make_shared<ChatMarkdownLayout>(sheet)});
    return m_entries.back().layout;
}

void ChatMarkdownCache::clear()
{
    // Views that hold a layout keep it alive through their shared pointer.
    m_entries.clear();
}

ChatMarkdownView::ChatMarkdownView(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets Qt layouts ask heightForWidth, since wrapped text gets taller as it gets narrower.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ChatMarkdownView::~ChatMarkdownView() = default;

void ChatMarkdownView::setLayoutSource(std::shared_ptr<ChatMarkdownLayout> layout)
{
    m_layout = std::move(layout);
    refresh();
}

// A layout doesn't notify its view, so call this after its text changes: the first call has the
// size asked for again, the second repaints.
void ChatMarkdownView::refresh()
{
    updateGeometry();
    update();
}

int ChatMarkdownView::heightForWidth(int width) const
{
    // Rounded up so that a fractional last line isn't cut off.
    return m_layout ? int(std::ceil(m_layout->heightForWidth(width))) : 0;
}

QSize ChatMarkdownView::sizeHint() const
{
    // Before the widget has a width, 400 stands in so that a height can be computed.
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize ChatMarkdownView::minimumSizeHint() const
{
    return QSize(40, 0);
}

void ChatMarkdownView::paintEvent(QPaintEvent *event)
{
    if (!m_layout)
        return;
    QPainter painter(this);
    m_layout->paint(&painter, event->rect(), width());
}
