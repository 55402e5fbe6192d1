#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QTextDocument;
class ThemeData;

// The one Markdown look of the message bubbles and the document preview.
// QTextDocument takes the fonts and colours; the quote bar and the rounded
// code background are drawn by the view that paints the document.
struct ChatMarkdownStyleSheet
{
    QColor text;
    QColor accent;
    QColor link;
    QColor codeBackground;
    QColor quoteBar;
    QColor quoteText;
    QColor rule;
    QColor tableBorder;
    QFont body;
    QFont code;
    double headingSizes[6] = {24, 22, 16, 14, 16, 14};
    int codeRadius = 8;
    int codePadding = 12;

    // Tells cached layouts of different looks apart.
    QString key() const;
};

ChatMarkdownStyleSheet buildChatMarkdownStyleSheet(const ThemeData &theme, bool onUserBubble);

// Where a Markdown text may be cut into parts that render the same apart:
// after a blank line outside a fence whose next line is complete and starts
// a new top-level block (no indent, no list item, no quote, no table row).
// Gives the ends of the stable parts, in order; complete says the text will
// not grow (its last line counts as complete).
std::vector<qsizetype> markdownStableBreaks(const QString &text, qsizetype from, bool complete);

// A code block cut across parts: the part's first block continues one from
// the part above, its last one goes on in the part below. Joined sides have
// no padding and square corners, so the pieces look like one block.
struct ChatMarkdownJoin
{
    bool above = false;
    bool below = false;
};

// One laid-out part: a document made from GitHub-dialect Markdown with
// resource loading off and links inert, styled by the sheet.
class ChatMarkdownPart final
{
public:
    ChatMarkdownPart(const QString &markdown, const ChatMarkdownStyleSheet &sheet, ChatMarkdownJoin join = {});
    ~ChatMarkdownPart();
    ChatMarkdownPart(const ChatMarkdownPart &) = delete;
    ChatMarkdownPart &operator=(const ChatMarkdownPart &) = delete;

    double heightForWidth(double width);
    void paint(QPainter *painter, const QRectF &clip, const ChatMarkdownStyleSheet &sheet);
    const QString &markdown() const { return m_markdown; }
    // Space below the last paragraph: left out at the end of a message.
    double trailingMargin() const;
    QString plainText() const;
    QTextDocument *document() const { return m_document.get(); }

private:
    QString m_markdown;
    std::unique_ptr<QTextDocument> m_document;
    ChatMarkdownJoin m_join;
    double m_width = -1;
};

// A message's text as parts: every stable part laid out once and kept; a
// text that grows re-lays out only its unfinished tail. A long code block
// that is still open is cut between its lines into parts of a few kilobytes,
// so the tail stays short however long the block grows; each line of the
// text is scanned once.
class ChatMarkdownLayout final
{
public:
    explicit ChatMarkdownLayout(ChatMarkdownStyleSheet sheet);
    ~ChatMarkdownLayout();

    // complete: the text will not grow any more.
    void setText(const QString &text, bool complete);
    const QString &text() const { return m_text; }
    double heightForWidth(double width);
    // The widest line once laid out at heightForWidth's last width.
    double idealWidth(double width);
    void paint(QPainter *painter, const QRectF &clip, double width);
    const ChatMarkdownStyleSheet &sheet() const { return m_sheet; }
    // Parts laid out since creation: what a publish cost.
    int partsBuilt() const { return m_partsBuilt; }
    int partCount() const { return int(m_parts.size()) + (m_tail ? 1 : 0); }
    QString plainText() const;

    // Where the line scan stands between updates.
    struct Scan
    {
        bool inFence = false;
        QChar marker;
        int markerLength = 0;
        bool previousBlank = false;
        QString fenceOpening; // the opening line of an unindented open fence
    };

private:
    static constexpr int kPartGap = 0;

    void seal(qsizetype end, QString closing, bool below);

    ChatMarkdownStyleSheet m_sheet;
    QString m_text;
    qsizetype m_stableEnd = 0; // m_text[0, m_stableEnd) has been scanned
    Scan m_scan;
    bool m_scannedOpenLine = false; // the scan took a last line without its line end
    qsizetype m_openStart = 0;      // start of the scanned text not yet sealed into a part
    QString m_openPrefix;           // the fence's opening line when the open text continues a cut block
    std::vector<std::unique_ptr<ChatMarkdownPart>> m_parts;
    std::unique_ptr<ChatMarkdownPart> m_tail;
    int m_partsBuilt = 0;
};

// Layouts shared by every bubble: one per message id and look, so a row that
// scrolls away and back, or a rebuilt list, reuses the laid-out text.
class ChatMarkdownCache final
{
public:
    static ChatMarkdownCache &instance();
    std::shared_ptr<ChatMarkdownLayout> layoutFor(const QString &messageId, const ChatMarkdownStyleSheet &sheet);
    void clear();

private:
    struct Entry
    {
        QString key;
        std::shared_ptr<ChatMarkdownLayout> layout;
    };
    std::vector<Entry> m_entries; // most recent last
};

// Paints a ChatMarkdownLayout at its height for the width; not selectable,
// links do nothing.
class ChatMarkdownView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatMarkdownView)

public:
    explicit ChatMarkdownView(QWidget *parent = nullptr);
    ~ChatMarkdownView() override;

    void setLayoutSource(std::shared_ptr<ChatMarkdownLayout> layout);
    // Re-reads the layout after its text changed.
    void refresh();
    ChatMarkdownLayout *layoutSource() const { return m_layout.get(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<ChatMarkdownLayout> m_layout;
};
