/*
 * Two widgets for comparing a pair of texts: a panel for one side and a bar that sums up the
 * result. A panel stacks an editor and a block list in one place and shows one at a time;
 * showBlocks makes the switch. It loads and clears nothing itself: its buttons and scroll bars
 * only emit signals, and the owner answers by calling back into the panel. The stats bar builds
 * its labels empty, and setResult fills them by position, so the constructor and setResult must
 * list the counts in the same order.
 */
#include "features/document_tools/ui/pages/text_diff/text_diff_panels.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/text_diff/diff_line_model.h"
#include "features/document_tools/ui/widgets/text_tool_support.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

DiffSidePanel::DiffSidePanel(ProviderContainer &container, const ThemeData &theme, DiffSide side, QWidget *parent)
    : QWidget(parent)
{
    // Start of the object names on this side: the left editor becomes "text_diff_left_input" and
    // the right list "text_diff_right_blocks", so two panels in one page stay apart.
    const QString prefix = side == DiffSide::left ? QStringLiteral("text_diff_left")
                                                  : QStringLiteral("text_diff_right");
    setObjectName(prefix + QStringLiteral("_panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString title =
        side == DiffSide::left
            ? i18n::tr(&container, QStringLiteral("document_tools.original_text"), QStringLiteral("Original Text"))
            : i18n::tr(&container, QStringLiteral("document_tools.comparison_text"), QStringLiteral("Comparison Text"));
    // The two build calls also set m_clear, m_fileName, m_editor, m_list and m_body, which the
    // connections below dereference, so they come first. The body's stretch of 1 gives it all the
    // spare height.
    column->addWidget(buildHeader(container, theme, side, prefix, title));
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    column->addWidget(buildBody(container, theme, prefix, title), 1);

    // Makes a slot tied to one view. The check runs at the time of the signal, so a hidden view
    // whose range or position changes, such as the list while its model is being refilled, does
    // not pass as the user scrolling.
    auto report = [this](QWidget *view) {
        return [this, view](int value) {
            if (m_body->currentWidget() == view)
                Q_EMIT scrolled(value);
        };
    };
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this, report(m_editor));
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, report(m_list));
    // The clear button follows the editor's content, however it got there: typing, pasting or
    // setPlainText. Asking the document whether it is empty avoids copying a long text on each
    // keystroke.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_clear->setVisible(!m_editor->document()->isEmpty()); });
    // The new editor is empty and has emitted no textChanged yet, so the first state is set by
    // hand.
    m_clear->hide();
}

// Fills m_fileName and m_clear along the way. The prefix names only the parts that differ by side;
// the header itself has the same object name on both sides, which its style sheet relies on.
QWidget *DiffSidePanel::buildHeader(ProviderContainer &container, const ThemeData &theme, DiffSide side,
                                    const QString &prefix, const QString &titleText)
{
    const bool left = side == DiffSide::left;
    const ColorScheme &scheme = theme.colorScheme;
    auto *header = new QWidget(this);
    header->setObjectName(MCPDebugKeys::textDiffPanelHeader());
    header->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name so the background stays off the labels and buttons inside.
    // The name is written out here and must equal the one set above, or the rule matches nothing.
    header->setStyleSheet(
        QStringLiteral("#text_diff_panel_header { background: %1; }").arg(cssColor(scheme.surfaceContainerLow)));
    header->setMinimumHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    row->addWidget(
        makeIconLabel(left ? QStringLiteral("description") : QStringLiteral("file_copy"), scheme.primary, 18, header));
    QLabel *title = makeTextLabel(titleText, theme.textTheme.titleSmall, scheme.onSurface, header);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    row->addWidget(title);
    m_fileName = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, header);
    m_fileName->setObjectName(prefix + QStringLiteral("_file_name"));
    // A label normally asks for the width of its text. With no minimum and an ignored size hint, a
    // long file name is cut off instead of pushing the buttons out or widening the panel.
    m_fileName->setMinimumWidth(0);
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fileName->hide();
    row->addWidget(m_fileName, 1);
    // While the file name is hidden, this spacer takes the free width and keeps the buttons at the
    // right edge.
    row->addStretch();
    QPushButton *open =
        makeTextButton(i18n::tr(&container, QStringLiteral("document_tools.open_file"), QStringLiteral("Open File")),
                       QStringLiteral("folder_open"), scheme.primary, header);
    open->setObjectName(prefix + QStringLiteral("_open"));
    connect(open, &QPushButton::clicked, this, &DiffSidePanel::openRequested);
    row->addWidget(open);
    m_clear = makeIconButton(QStringLiteral("clear"),
                             i18n::tr(&container, QStringLiteral("document_tools.clear"), QStringLiteral("Clear")),
                             scheme.onSurfaceVariant, header);
    m_clear->setObjectName(prefix + QStringLiteral("_clear"));
    connect(m_clear, &QToolButton::clicked, this, &DiffSidePanel::clearRequested);
    row->addWidget(m_clear);
    return header;
}

// Creates both views of the stack together with the list's model and delegate. Neither view is
// ever rebuilt; the editor keeps its text while the list is in front.
QWidget *DiffSidePanel::buildBody(ProviderContainer &container, const ThemeData &theme, const QString &prefix,
                                  const QString &titleText)
{
    m_body = new QStackedWidget(this);
    m_editor =
        makeMonospaceEditor(theme, 13,
                            i18n::tr(&container, QStringLiteral("document_tools.paste_or_open_hint"),
                                     QStringLiteral("Paste text here or click the button above to open a file...")),
                            m_body);
    m_editor->setObjectName(prefix + QStringLiteral("_input"));
    m_editor->setAccessibleName(titleText);
    // Unwrapped lines keep the two sides' scroll offsets comparable.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A stacked widget shows the first page added, so the panel starts on the editor.
    m_body->addWidget(m_editor);
    m_list = new QListView(m_body);
    m_list->setObjectName(prefix + QStringLiteral("_blocks"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The list is for reading only: it takes no selection and no keyboard focus.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The bar then counts pixels instead of rows, so a tall block can be scrolled through bit by
    // bit.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are laid out in batches between events, so a long result does not freeze the window.
    // The scroll range can therefore still grow shortly after the blocks are set.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A view does not take ownership of its model or delegate; making the list their parent is
    // what frees them.
    m_model = new DiffLineModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiffLineDelegate(theme, m_list));
    m_body->addWidget(m_list);
    return m_body;
}

DiffSidePanel::~DiffSidePanel() = default;

void DiffSidePanel::setFileName(const QString &name)
{
    m_fileName->setText(name);
    // The label may be too narrow for the name, so the tooltip carries it whole.
    m_fileName->setToolTip(name);
    m_fileName->setVisible(!name.isEmpty());
}

// Both branches change the model while the list is hidden: it is filled before the switch to the
// list and emptied after the switch away. The scroll moves this causes are thus dropped by the
// check in the constructor's slots and do not reach the other side.
void DiffSidePanel::showBlocks(const QList<DiffBlock> *blocks, const QString &text)
{
    if (blocks) {
        m_model->setBlocks(*blocks, text);
        m_body->setCurrentWidget(m_list);
    } else {
        m_body->setCurrentWidget(m_editor);
        // Empties the model so that it no longer holds the blocks of a dropped result.
        m_model->setBlocks({});
    }
}

// Read from the stack rather than from a separate flag, so the answer cannot drift from what is on
// screen.
bool DiffSidePanel::showsBlocks() const
{
    return m_body->currentWidget() == m_list;
}

// The unit depends on the view: the list's bar counts pixels, the editor's counts lines. Values
// from two panels can be compared only while both show the same kind of view.
QScrollBar *DiffSidePanel::activeScrollBar() const
{
    return showsBlocks() ? m_list->verticalScrollBar() : m_editor->verticalScrollBar();
}

DiffStatsBar::DiffStatsBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::textDiffStats());
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#text_diff_stats { background: %1; }").arg(cssColor(theme.colorScheme.surfaceContainerLow)));
    auto *flow = new WrapLayout(this, 12, 8);
    flow->setContentsMargins(16, 10, 16, 10);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // The order is same, added, removed, modified. setResult writes its texts by index, so a chip
    // moved here must move there too.
    const struct
    {
        const char *icon;
        QColor color;
    } chips[] = {{"check_circle_outline", status.neutral},
                 {"add_circle_outline", status.success},
                 {"remove_circle_outline", status.error},
                 {"edit", status.warning}};
    for (const auto &chip : chips) {
        auto *box = new QFrame(this);
        box->setObjectName(MCPDebugKeys::textDiffStatChip());
        // Fill and border are the chip's own colour at 10% and 35% opacity, so one colour per chip
        // is enough.
        box->setStyleSheet(QStringLiteral("#text_diff_stat_chip { background: %1; border: 1px solid %2; "
                                          "border-radius: 12px; }")
                               .arg(cssColor(withOpacity(chip.color, 0.1)), cssColor(withOpacity(chip.color, 0.35))));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 4, 12, 4);
        row->setSpacing(6);
        row->addWidget(makeIconLabel(QString::fromLatin1(chip.icon), chip.color, 16, box));
        QLabel *label = makeTextLabel({}, theme.textTheme.bodySmall, chip.color, box);
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        label->setFont(font);
        row->addWidget(label);
        flow->addWidget(box);
        m_chipLabels << label;
    }
    m_similarity = makeTextLabel({}, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_similarity->setObjectName(MCPDebugKeys::textDiffSimilarity());
    m_similarity->setMinimumHeight(28);
    flow->addWidget(m_similarity);
}

DiffStatsBar::~DiffStatsBar() = default;

// Takes a fraction from 0 to 1, not a percentage, and both limits belong to the better colour. It
// compares the unrounded value: 0.8996 is displayed as 90.0% but still gets the warning colour.
QColor DiffStatsBar::similarityColorFor(const ThemeData &theme, double similarity)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    if (similarity >= 0.9)
        return status.success;
    return similarity >= 0.5 ? status.warning : status.error;
}

void DiffStatsBar::setResult(const DiffResult &result)
{
    const struct
    {
        const char *key;
        const char *fallback;
        int count;
    } chips[] = {{"document_tools.same_lines", "Same", result.sameLines},
                 {"document_tools.added_lines", "Added", result.addedLines},
                 {"document_tools.removed_lines", "Removed", result.removedLines},
                 {"document_tools.modified_lines", "Modified", result.modifiedLines}};
    // The index runs over the labels but also reads the local table, so the constructor must not
    // create more chips than there are rows here.
    for (qsizetype i = 0; i < m_chipLabels.size(); ++i) {
        const QString label =
            i18n::tr(&m_container, QString::fromLatin1(chips[i].key), QString::fromLatin1(chips[i].fallback));
        // The count is translated on its own and then joined to the label: 12 equal lines read
        // "Same: 12 lines" with the built-in texts.
        const QString count = i18n::tr(&m_container, QStringLiteral("document_tools.line_count_display"),
                                       QStringLiteral("{count} lines"), {{QStringLiteral("count"), chips[i].count}});
        m_chipLabels.at(i)->setText(label + QStringLiteral(": ") + count);
    }
    // The fraction becomes a percentage with one decimal, so 0.875 gives "87.5".
    m_similarity->setText(i18n::tr(&m_container, QStringLiteral("document_tools.similarity"),
                                   QStringLiteral("Similarity: {value}%"),
                                   {{QStringLiteral("value"), QString::number(result.similarity * 100.0, 'f', 1)}}));
    // Bold is added to the font the label has after this call. In the reverse order, a font set by
    // the style could undo it.
    applyTextStyle(m_similarity, m_theme.textTheme.bodyMedium, similarityColorFor(m_theme, result.similarity));
    QFont font = m_similarity->font();
    font.setBold(true);
    m_similarity->setFont(font);
}
