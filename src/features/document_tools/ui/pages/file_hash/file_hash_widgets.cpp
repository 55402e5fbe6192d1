/*
 * Builds the widgets of the hash page: the file selector, one row per hash value, the group of
 * five rows, and the box where a value is pasted for checking. None of them picks a file, hashes
 * or compares. They take state through setState, setResult and setMessage, and report user actions
 * by signals that their owner handles. Heights are set by hand, because Qt's own size hints don't
 * follow wrapped text or the visible page closely enough here. Each fit method must therefore run
 * again when text or width changes, which the setters, the text handler and the resize events see
 * to.
 */
#include "features/document_tools/ui/pages/file_hash/file_hash_widgets.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The system's fixed-width font gives each digit the same advance. FileHashRow::fitValue relies on
// that when it works out line counts from the width of a single zero.
QFont monospace(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// The laid-out lines of a plain text box, each block at least one.
int laidOutLines(const QPlainTextEdit *edit)
{
    int lines = 0;
    // A block that has not been laid out yet reports 0 lines and is counted as 1, so an empty box
    // still measures one line. A block wrapped into three lines followed by an empty one gives 4.
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::max(1, lines);
}

// The height that shows `lines` lines of the box whole: the frame (border
// and padding of its style sheet, both sides) and the document's margins.
int heightForLines(const QPlainTextEdit *edit, int lines, int frame)
{
    // With a line spacing of 16, two lines, no frame and no document margin this is 32 + 0 + 0 + 2
    // = 34 pixels. The margin may be fractional, so it is rounded up rather than cut.
    return lines * edit->fontMetrics().lineSpacing() + frame + int(std::ceil(2 * edit->document()->documentMargin()))
           + 2;
}

// The #name selector limits the background and border to the one widget with that object name.
// Without it the rule would also reach child widgets. The name passed in must therefore equal the
// widget's objectName, or the card is drawn without any of this.
QString cardStyle(const char *name, const ColorScheme &scheme)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
        .arg(QString::fromLatin1(name), cssColor(scheme.surfaceContainerLow),
             cssColor(withOpacity(scheme.outlineVariant, 0.6)));
}

} // namespace

// The order matters: both pages must exist before arrange, which moves the buttons within the
// second page, and before setState, which writes to that page's labels even when the prompt is the
// one shown.
FileHashSelector::FileHashSelector(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    setObjectName(MCPDebugKeys::fileHashSelector());
    setStyleSheet(cardStyle(MCPDebugKeys::text::fileHashSelector, scheme));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // The prompt becomes index 0 and the chosen file index 1. setState switches by these numbers,
    // so the two calls can't be swapped on their own.
    m_stack->addWidget(buildEmpty(container, theme));
    m_stack->addWidget(buildSelected(container, theme));
    arrange();
    setState(std::nullopt, std::nullopt, false);
}

// The page is created without a parent, and the stack takes ownership when the constructor adds
// it. The texts are looked up once, while the page is built.
QWidget *FileHashSelector::buildEmpty(ProviderContainer &container, const ThemeData &theme)
{
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 12, 0, 12);
    emptyColumn->setSpacing(8);
    QLabel *uploadIcon = makeIconLabel(QStringLiteral("upload_file"), scheme.primary, 48, empty);
    uploadIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(uploadIcon, 0, Qt::AlignHCenter);
    QLabel *prompt = makeTextLabel(t("document_tools.select_file_for_hash", "Select a file to calculate hash"),
                                   theme.textTheme.titleMedium, scheme.onSurface, empty);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    emptyColumn->addWidget(prompt);
    QLabel *any = makeTextLabel(t("document_tools.any_file_type", "Any file type is supported"),
                                theme.textTheme.bodySmall, semantic.textSecondary, empty);
    any->setAlignment(Qt::AlignCenter);
    any->setWordWrap(true);
    emptyColumn->addWidget(any);
    emptyColumn->addSpacing(8);
    QPushButton *select =
        makeFilledButton(t("document_tools.select_file", "Select File"), QStringLiteral("folder_open"), theme, empty);
    // The click is only passed on as a signal. The page changes when the owner answers with
    // setState.
    connect(select, &QPushButton::clicked, this, &FileHashSelector::selectRequested);
    emptyColumn->addWidget(select, 0, Qt::AlignHCenter);
    return empty;
}

// Creates the labels and buttons that setState updates later. The button group is left out of the
// grid here, because its cell depends on the width and arrange places it.
QWidget *FileHashSelector::buildSelected(ProviderContainer &container, const ThemeData &theme)
{
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    m_selected = new QWidget;
    auto *grid = new QGridLayout(m_selected);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    auto *info = new QWidget(m_selected);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->setSpacing(12);
    infoRow->addWidget(makeIconLabel(QStringLiteral("insert_drive_file"), scheme.primary, 36, info), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = makeTextLabel({}, theme.textTheme.titleMedium, scheme.onSurface, info);
    m_name->setObjectName(MCPDebugKeys::fileHashFileName());
    m_name->setWordWrap(true);
    // An explicit minimum replaces the label's own minimum size hint, so a long name without a
    // place to break can't keep the whole card wide.
    m_name->setMinimumWidth(40);
    texts->addWidget(m_name);
    m_size = makeTextLabel({}, theme.textTheme.bodySmall, semantic.textSecondary, info);
    m_size->setObjectName(MCPDebugKeys::fileHashFileSize());
    texts->addWidget(m_size);
    infoRow->addLayout(texts, 1);
    m_actions = new QWidget(m_selected);
    m_actions->setObjectName(MCPDebugKeys::fileHashFileActions());
    auto *actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(4);
    // The spinner shares the row with the two buttons. setState shows either the spinner or the
    // buttons, so neither can be clicked during a calculation.
    m_spinner = new ProgressRing(scheme.primary, 24, 2.5, m_actions);
    m_spinner->setObjectName(MCPDebugKeys::fileHashSpinner());
    actionRow->addWidget(m_spinner);
    m_recalculate = makeIconButton(QStringLiteral("refresh"), t("document_tools.recalculate", "Recalculate"),
                                   scheme.onSurfaceVariant, m_actions);
    m_recalculate->setObjectName(MCPDebugKeys::fileHashRecalculate());
    connect(m_recalculate, &QToolButton::clicked, this, &FileHashSelector::recalculateRequested);
    actionRow->addWidget(m_recalculate);
    m_clear =
        makeIconButton(QStringLiteral("close"), t("document_tools.clear", "Clear"), scheme.onSurfaceVariant, m_actions);
    m_clear->setObjectName(MCPDebugKeys::fileHashClear());
    connect(m_clear, &QToolButton::clicked, this, &FileHashSelector::clearRequested);
    actionRow->addWidget(m_clear);
    grid->addWidget(info, 0, 0);
    return m_selected;
}

FileHashSelector::~FileHashSelector() = default;

// Sets the whole display from its arguments and keeps nothing from the previous call, so the owner
// has to pass the complete state each time. The labels are filled even without a name, which
// clears the text of a file that was dropped from the page.
void FileHashSelector::setState(const std::optional<QString> &name, const std::optional<QString> &size,
                                bool calculating)
{
    m_stack->setCurrentIndex(name ? 1 : 0);
    m_name->setText(name.value_or(QString()));
    // At most two lines.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 2);
    m_size->setText(size.value_or(QString()));
    // Hidden rather than left blank, so that a missing size takes no line under the name.
    m_size->setVisible(size.has_value());
    m_spinner->setVisible(calculating);
    m_recalculate->setVisible(!calculating);
    m_clear->setVisible(!calculating);
    // Comes last, because the texts and the visibility set above change the height that the page
    // asks for.
    fitStack();
}

// A stacked widget's own hint follows its largest page, which would leave empty space under the
// smaller one. The height is fixed to the current page instead. Activating the layout first makes
// the hint include changes made just before this call.
void FileHashSelector::fitStack()
{
    m_stack->currentWidget()->layout()->activate();
    m_stack->setFixedHeight(m_stack->currentWidget()->sizeHint().height());
}

// The widget already has its new width when this event arrives, so arrange can read it. A height
// change made by arrange may cause another resize, but that one ends at the early return because
// the layout kind is the same.
void FileHashSelector::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange();
}

// Puts the buttons beside the name in a wide card and under it in a compact one. It does nothing
// while the kind of layout stays the same, which keeps a drag of the window edge cheap.
void FileHashSelector::arrange()
{
    const int compact = AppLayoutConstraints::isCompact(width()) ? 1 : 0;
    // m_compact starts at -1, which equals neither 0 nor 1, so the first call always places the
    // buttons.
    if (compact == m_compact)
        return;
    m_compact = compact;
    auto *grid = static_cast<QGridLayout *>(m_selected->layout());
    // Removing takes the group out of its old cell but leaves it a child of the page. On the first
    // call it is in no cell yet and this has no effect.
    grid->removeWidget(m_actions);
    if (compact)
        grid->addWidget(m_actions, 1, 0, Qt::AlignRight);
    else
        grid->addWidget(m_actions, 0, 1, Qt::AlignVCenter);
    // The name column takes the spare width, which keeps the buttons at the right edge.
    grid->setColumnStretch(0, 1);
    fitStack();
}

// isLong affects only the vertical alignment chosen in arrange. How many lines the value gets is
// worked out from its text and the width, whatever this flag says.
FileHashRow::FileHashRow(ProviderContainer &container, const ThemeData &theme, const QString &label, bool isLong,
                         QWidget *parent)
    : QWidget(parent)
    , m_labelText(label)
    , m_long(isLong)
{
    const ColorScheme &scheme = theme.colorScheme;
    m_label = makeTextLabel(label, theme.textTheme.labelMedium, scheme.primary, this);
    // The label, value and copy button have the same object names in each of the five rows, so a
    // lookup by name has to start from a particular row.
    m_label->setObjectName(MCPDebugKeys::fileHashLabel());
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    // One fixed width for the labels makes the values of all rows start at the same x position in
    // the wide layout.
    m_label->setFixedWidth(80);
    // Read-only text that wraps anywhere: a long digest shows whole, in the
    // same font as the short ones, and stays selectable.
    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(MCPDebugKeys::fileHashValue());
    // Read by the algorithm beside it, as on screen.
    m_value->setAccessibleName(label);
    m_value->setReadOnly(true);
    m_value->setFrameShape(QFrame::NoFrame);
    m_value->setFont(monospace(13));
    m_value->setWordWrapMode(QTextOption::WrapAnywhere);
    m_value->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_value->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a document margin and with the border off in the style sheet, the text fills the
    // box. That is why the height calls for this box pass a frame of 0.
    m_value->document()->setDocumentMargin(0);
    m_value->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }")
                               .arg(cssColor(scheme.onSurface)));
    // One line until setValue or a resize supplies a text and a width to measure.
    m_value->setFixedHeight(heightForLines(m_value, 1, 0));
    m_copy = makeIconButton(QStringLiteral("content_copy"),
                            i18n::tr(&container, QStringLiteral("document_tools.copy"), QStringLiteral("Copy")),
                            scheme.onSurfaceVariant, this);
    m_copy->setObjectName(MCPDebugKeys::fileHashCopy());
    // The value is read at the moment of the click, so the connection stays right after each
    // setValue.
    connect(m_copy, &QToolButton::clicked, this, [this] { Q_EMIT copyRequested(m_labelText, value()); });
    // The grid is installed empty. It must be in place before arrange, which casts layout() to a
    // grid and fills it.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 6, 4, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    arrange();
}

FileHashRow::~FileHashRow() = default;

// The text goes in first, because fitValue measures what the box holds.
void FileHashRow::setValue(const QString &value)
{
    m_value->setPlainText(value);
    fitValue();
}

QString FileHashRow::value() const
{
    return m_value->toPlainText();
}

void FileHashRow::fitValue()
{
    // Digits of one fixed width: the lines follow from the width alone, not
    // from a layout that may not have run yet.
    const int advance = std::max(1, m_value->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // A few pixels are kept back, so the count errs towards more lines rather than a cut-off last
    // one. With a width of 404 and an advance of 8 this gives (404 - 4) / 8 = 50 digits per line.
    const int perLine = std::max(1, (m_value->width() - 4) / advance);
    const int length = int(m_value->toPlainText().size());
    // Division rounded up: 128 digits at 50 per line give (128 + 49) / 50 = 3 lines. An empty
    // value and a box with no width yet both give 1.
    const int lines = m_value->width() > 0 ? std::max(1, (length + perLine - 1) / perLine) : 1;
    m_value->setFixedHeight(heightForLines(m_value, lines, 0));
}

// The queued call has this row as its context object, so it is dropped if the row is destroyed
// first. A new height can resize the row and queue another pass, but at an unchanged width that
// pass sets the same height and the cycle ends.
void FileHashRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
    // The lines follow the new width once the text has been laid out again.
    QMetaObject::invokeMethod(
        this, [this] { fitValue(); }, Qt::QueuedConnection);
}

// Lays the three widgets over three columns. Wide, they stand side by side; compact, the label and
// the button share the first line and the value spans all columns of the second. As in the
// selector, -1 in m_compact lets the first call through.
void FileHashRow::arrange()
{
    const int compact = AppLayoutConstraints::isCompact(width()) ? 1 : 0;
    if (compact == m_compact)
        return;
    m_compact = compact;
    auto *grid = static_cast<QGridLayout *>(layout());
    for (QWidget *widget :
         {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_copy)})
        grid->removeWidget(widget);
    // A long value is expected to wrap, so its label and button stay level with the first line
    // instead of floating at the middle of the block.
    const Qt::Alignment align = m_long ? Qt::AlignTop : Qt::AlignVCenter;
    if (compact) {
        grid->addWidget(m_label, 0, 0, Qt::AlignVCenter);
        grid->addWidget(m_copy, 0, 2, Qt::AlignVCenter);
        grid->addWidget(m_value, 1, 0, 1, 3);
    } else {
        grid->addWidget(m_label, 0, 0, align);
        grid->addWidget(m_value, 0, 1, align);
        grid->addWidget(m_copy, 0, 2, align);
    }
    // The middle column takes the spare width in both layouts. In the wide one that widens the
    // value; in the compact one it is the gap that pushes the copy button to the right.
    grid->setColumnStretch(1, 1);
}

// Builds the five rows once, without values. Later results only replace their texts, so the rows
// and their connections live as long as this widget.
FileHashResults::FileHashResults(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeIconLabel(QStringLiteral("tag"), scheme.primary, 20, this));
    QLabel *title =
        makeTextLabel(i18n::tr(&container, QStringLiteral("document_tools.hash_values"), QStringLiteral("Hash Values")),
                      theme.textTheme.titleMedium, scheme.onSurface, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto *box = new QFrame(this);
    box->setObjectName(MCPDebugKeys::fileHashValues());
    box->setStyleSheet(cardStyle(MCPDebugKeys::text::fileHashValues, scheme));
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(4, 6, 4, 6);
    rows->setSpacing(0);
    // The order here must match the array in setResult, which pairs values with rows by position
    // only. The label is also what a row sends along when its copy button is pressed.
    const struct
    {
        const char *label;
        bool isLong;
    } labels[] = {{"MD5", false}, {"SHA-1", false}, {"SHA-256", false}, {"SHA-512", true}, {"CRC32", false}};
    for (const auto &entry : labels) {
        // A divider goes before each row but the first, so five rows get four lines.
        if (!m_rows.isEmpty())
            rows->addWidget(makeDividerLine(theme, Qt::Horizontal, box));
        auto *row = new FileHashRow(container, theme, QString::fromLatin1(entry.label), entry.isLong, box);
        connect(row, &FileHashRow::copyRequested, this, &FileHashResults::copyRequested);
        m_rows << row;
        rows->addWidget(row);
    }
    column->addWidget(box);
}

FileHashResults::~FileHashResults() = default;

// Overwrites all five texts, so nothing of an earlier file remains. The array, the loop bound and
// the table in the constructor have to change together when a value is added.
void FileHashResults::setResult(const HashResult &result)
{
    const QString values[] = {result.md5, result.sha1, result.sha256, result.sha512, result.crc32};
    for (int i = 0; i < 5; ++i)
        m_rows[i]->setValue(values[i]);
}

// Keeps its own copy of the theme, because setMessage and applyBorder need colours long after the
// constructor's reference may have gone.
FileHashVerifyBox::FileHashVerifyBox(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::fileHashVerifyBox());
    const ColorScheme &scheme = theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_input = new QPlainTextEdit(this);
    m_input->setFont(monospace(13));
    m_input->setPlaceholderText(i18n::tr(&container, QStringLiteral("document_tools.hash_verify_hint"),
                                         QStringLiteral("Paste a hash value to verify...")));
    // Tab moves on to the next control instead of being typed into the value, so the keyboard can
    // leave the box.
    m_input->setTabChangesFocus(true);
    // Named by the section title above the box.
    m_input->setAccessibleName(
        i18n::tr(&container, QStringLiteral("document_tools.verify_hash"), QStringLiteral("Verify Hash")));
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 8px; padding: 2px 4px; }"
                                          "QPlainTextEdit:focus { border: 2px solid %4; }")
                               .arg(cssColor(scheme.surface), cssColor(scheme.onSurface), cssColor(scheme.outline),
                                    cssColor(scheme.primary)));
    // Runs for typing, pasting and clearing by code alike. The height is fitted before the signal
    // goes out, so listeners see a box that already suits its text.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        fitInput();
        Q_EMIT edited();
    });
    column->addWidget(m_input);
    m_message = new QFrame(this);
    m_message->setObjectName(MCPDebugKeys::fileHashVerifyMessage());
    auto *row = new QHBoxLayout(m_message);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_messageIcon = new QLabel(m_message);
    row->addWidget(m_messageIcon);
    m_messageText = makeTextLabel({}, theme.textTheme.bodyMedium, scheme.onSurface, m_message);
    m_messageText->setWordWrap(true);
    row->addWidget(m_messageText, 1);
    column->addWidget(m_message);
    // Hides the message and draws the thin border. It needs the message widgets created above.
    setMessage(std::nullopt, std::nullopt);
    fitInput();
}

FileHashVerifyBox::~FileHashVerifyBox() = default;

QString FileHashVerifyBox::text() const
{
    return m_input->toPlainText();
}

// Goes through the same textChanged handler as typing, so a listener to edited must expect to be
// called from inside this method.
void FileHashVerifyBox::clearText()
{
    m_input->clear();
}

// Shows or hides the result and matches the outer border to it. A message without a matched value
// is shown as a failure. Without a message the old icon and text stay in the hidden frame, which
// is why messageText checks visibility first.
void FileHashVerifyBox::setMessage(const std::optional<QString> &message, std::optional<bool> matched)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    m_message->setVisible(message.has_value());
    if (!message) {
        applyBorder(withOpacity(scheme.outlineVariant, 0.6), 1);
        return;
    }
    const bool ok = matched.value_or(false);
    const QColor colour = ok ? status.success : status.error;
    const QColor background = ok ? status.successContainer : status.errorContainer;
    m_messageIcon->setPixmap(
        AppIcons::pixmap(ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), colour, 20));
    m_messageText->setText(*message);
    applyTextStyle(m_messageText, m_theme.textTheme.bodyMedium,
                   ok ? status.onSuccessContainer : status.onErrorContainer);
    m_message->setStyleSheet(
        QStringLiteral("#file_hash_verify_message { background: %1; border-radius: 8px; }").arg(cssColor(background)));
    applyBorder(colour, 2);
}

QString FileHashVerifyBox::messageText() const
{
    // isHidden looks at this widget's own flag. isVisible would also be false while a parent isn't
    // shown, and would report no message on a page that is merely in the background.
    return m_message->isHidden() ? QString() : m_messageText->text();
}

bool FileHashVerifyBox::showsMessage() const
{
    return !m_message->isHidden();
}

// Remembers the width for borderWidth() and replaces the box's whole style sheet, so the
// background has to be given again each time.
void FileHashVerifyBox::applyBorder(const QColor &color, int width)
{
    m_borderWidth = width;
    setStyleSheet(
        QStringLiteral("#file_hash_verify_box { background: %1; border: %2px solid %3; border-radius: 14px; }")
            .arg(cssColor(m_theme.colorScheme.surfaceContainerLow))
            .arg(width)
            .arg(cssColor(color)));
}

// A new width wraps the pasted text differently and may also change the line limit, so the height
// is worked out again.
void FileHashVerifyBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitInput();
}

void FileHashVerifyBox::fitInput()
{
    // As tall as the text, up to six lines in a narrow box and two otherwise.
    const int maxLines = AppLayoutConstraints::isCompact(width()) ? 6 : 2;
    const int lines = laidOutLines(m_input);
    // Border (2 when focused) and padding on both sides; a bar only once the
    // text is taller than the box may grow.
    m_input->setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The frame is counted with the 2 pixel focus border even when the thinner one is drawn, so
    // the box doesn't change height on focus. With a line spacing of 16, Qt's default document
    // margin of 4 and two lines: 32 + 8 + 8 + 2 = 50.
    m_input->setFixedHeight(heightForLines(m_input, std::min(lines, maxLines), 2 * 2 + 2 * 2));
}
