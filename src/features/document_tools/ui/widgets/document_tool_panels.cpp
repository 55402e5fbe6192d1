/*
 * Builds the two sides of a PDF page's work area, the file list and the output settings, and the
 * widget that holds them. The panels keep no document state of their own: clicks and drags go out
 * as signals, and getters and setters give the page access to the child widgets that show the
 * result. Layouts are built once in the constructors; afterwards only an entry card rearranges
 * itself, when its width crosses the compact limit. The work area takes over Tab inside itself and
 * works out the order of its controls at each key press from the window's focus chain.
 */
#include "features/document_tools/ui/widgets/document_tool_panels.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

DocumentFileListPanel::DocumentFileListPanel(const ThemeData &theme, DocumentFileListOptions options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::documentFileListPanel());
    const ColorScheme &scheme = theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 12, 16, 12);
    auto *badge = new QFrame(bar);
    badge->setObjectName(MCPDebugKeys::documentCountBadge());
    // The selector is a literal and has to match the object name set from the debug key above; if
    // the two differ, the badge loses its tint and rounding.
    badge->setStyleSheet(QStringLiteral("#document_count_badge { background: %1; border-radius: 14px; }")
                             .arg(cssColor(withOpacity(scheme.primary, 0.1))));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 4, 12, 4);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(makeIconLabel(options.badgeIcon, scheme.primary, 16, badge));
    // Starts empty; the text comes later through setCountText, so wording and plural forms stay
    // with the caller.
    m_count = makeTextLabel({}, theme.textTheme.labelLarge, scheme.primary, badge);
    m_count->setObjectName(MCPDebugKeys::documentFileCount());
    badgeRow->addWidget(m_count);
    barRow->addWidget(badge);
    barRow->addStretch();
    QPushButton *add = makeOutlinedButton(options.addText, QStringLiteral("add"), theme, bar);
    add->setObjectName(options.addButtonName);
    connect(add, &QPushButton::clicked, this, &DocumentFileListPanel::addRequested);
    barRow->addWidget(add);
    column->addWidget(bar);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    auto *hintHolder = new QWidget(this);
    auto *hintRow = new QVBoxLayout(hintHolder);
    hintRow->setContentsMargins(16, 12, 16, 4);
    hintRow->addWidget(buildDocumentHintBox(theme, options.hintText, hintHolder));
    column->addWidget(hintHolder);
    // Made without a parent because makeDocumentScroll wraps it below as the scrolled content.
    auto *listHolder = new QWidget;
    auto *listMargin = new QVBoxLayout(listHolder);
    listMargin->setContentsMargins(16, 8, 16, 16);
    m_list = new ReorderableCardList(listHolder);
    // Passed on signal to signal: the panel does not touch the order of the files behind the
    // cards, so whoever listens has to apply the move there.
    connect(m_list, &ReorderableCardList::reordered, this, &DocumentFileListPanel::reordered);
    listMargin->addWidget(m_list);
    // Takes the height left over, so a short list stays at the top instead of spreading over the
    // view.
    listMargin->addStretch();
    // Only this part scrolls and stretches; the bar and the hint above keep their height and stay
    // in sight.
    column->addWidget(makeDocumentScroll(listHolder, this), 1);
}

DocumentFileListPanel::~DocumentFileListPanel() = default;

void DocumentFileListPanel::setCountText(const QString &text)
{
    m_count->setText(text);
}

QString DocumentFileListPanel::countText() const
{
    return m_count->text();
}

// The card takes over `leading`, `detail` and `actions` by making itself their parent, and none of
// them may be null. The first two get a fixed place here; `actions` is put into the grid by
// place(), which also moves it later.
DocumentEntryCard::DocumentEntryCard(const ThemeData &theme, int entryId, QWidget *leading, const QString &name,
                                     QWidget *detail, QWidget *actions, int compactNameLines, QWidget *parent)
    : QFrame(parent)
    , m_entryId(entryId)
    , m_compactNameLines(compactNameLines)
    , m_actions(actions)
{
    setObjectName(MCPDebugKeys::documentEntryCard());
    // The same id goes to the drag handle below and to entryId(), so the property, the handle and
    // the getter name one entry.
    setProperty("entryId", entryId);
    const ColorScheme &scheme = theme.colorScheme;
    setStyleSheet(QStringLiteral("#document_entry_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.7))));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 10, 12, 10);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(6);
    m_grid->addWidget(new ReorderDragHandle(entryId, scheme.onSurfaceVariant, this), 0, 0, Qt::AlignVCenter);
    leading->setParent(this);
    m_grid->addWidget(leading, 0, 1, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = makeTextLabel(name, theme.textTheme.bodyLarge, scheme.onSurface, this);
    m_name->setObjectName(MCPDebugKeys::documentEntryName());
    QFont font = m_name->font();
    font.setWeight(QFont::Medium);
    m_name->setFont(font);
    m_name->setWordWrap(true);
    // The name's height is limited in place(), so a long one can be cut; the tip still shows it
    // whole.
    m_name->setToolTip(name);
    texts->addWidget(m_name);
    detail->setParent(this);
    texts->addWidget(detail);
    m_grid->addLayout(texts, 0, 2);
    m_grid->setColumnStretch(2, 1);
    actions->setParent(this);
    // m_compact is still -1 here, which equals neither mode, so this first call cannot return
    // early and the actions do get a cell.
    place();
}

DocumentEntryCard::~DocumentEntryCard() = default;

void DocumentEntryCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    place();
}

// Chooses between the wide and the compact arrangement from the current width. It runs on each
// resize but does work only when the mode changes, which keeps a layout change made here from
// setting off another round.
void DocumentEntryCard::place()
{
    const int compact = AppLayoutConstraints::isCompact(std::max(width(), 1)) ? 1 : 0;
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Taken out of its old cell before it gets a new one, so the grid holds it once. On the first
    // call it is in no cell yet and nothing is removed.
    m_grid->removeWidget(m_actions);
    // Compact puts the actions in a second row across columns 0 to 2 (handle, leading box, texts);
    // wide puts them in column 3 of the first row.
    if (compact)
        m_grid->addWidget(m_actions, 1, 0, 1, 3, Qt::AlignRight);
    else
        m_grid->addWidget(m_actions, 0, 3, Qt::AlignVCenter);
    const int lines = compact ? m_compactNameLines : 2;
    // Caps the wrapped name at a number of lines: with a line spacing of 20 and two lines the
    // limit is 20 * 2 + 2 = 42 pixels, and further lines are cut off.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * lines + 2);
}

// Fills a scrolled column with the cards from top to bottom, then adds the start button's bar
// outside the scroll area. The folder and start clicks are only relayed; the panel neither stores
// the chosen folder nor starts work.
DocumentOutputSettingsPanel::DocumentOutputSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                                         DocumentOutputSettingsOptions options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::documentSettingsPanel());
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    // Looks up a text by key, with the English fallback beside it. It holds the container by
    // reference and is used only within this constructor.
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(makeIconLabel(QStringLiteral("tune"), scheme.primary, 20, content));
    QLabel *headingLabel = makeTextLabel(options.heading, theme.textTheme.titleMedium, scheme.onSurface, content);
    QFont headingFont = headingLabel->font();
    headingFont.setBold(true);
    headingLabel->setFont(headingFont);
    heading->addWidget(headingLabel, 1);
    column->addLayout(heading);

    auto *nameBox = new QWidget;
    auto *nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(6);
    m_name = new QLineEdit(options.defaultName, nameBox);
    m_name->setObjectName(MCPDebugKeys::documentToolField(options.toolId, QStringLiteral("output_name")));
    m_name->setPlaceholderText(t("document_tools.input_filename_hint", "Enter filename"));
    const QString nameLabel = t("document_tools.output_filename", "Output Filename");
    m_name->setAccessibleName(nameLabel);
    m_name->setMinimumHeight(36);
    // The extension is a label laid over the right end of the field, not part of its text: for
    // "report" shown before ".pdf", nameField()->text() gives "report".
    auto *suffix = new QLabel(QStringLiteral(".pdf"), m_name);
    suffix->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(semantic.textSecondary)));
    auto *fieldRow = new QHBoxLayout(m_name);
    fieldRow->setContentsMargins(0, 0, 10, 0);
    fieldRow->addStretch();
    fieldRow->addWidget(suffix);
    // Keeps typed text from running under the suffix: its width, the row's right margin of 10 and
    // 2 pixels of gap. A suffix 24 wide reserves 36.
    m_name->setTextMargins(0, 0, suffix->sizeHint().width() + 12, 0);
    nameColumn->addWidget(m_name);
    QLabel *safe = makeTextLabel(
        t("document_tools.safe_output_hint", "Existing files are renamed automatically and will not be overwritten"),
        theme.textTheme.bodySmall, semantic.textSecondary, nameBox);
    safe->setWordWrap(true);
    nameColumn->addWidget(safe);
    column->addWidget(
        new OptionCard(theme, nameLabel, QStringLiteral("drive_file_rename_outline"), nameBox, std::nullopt, content));

    m_folder = new OutputFolderSelector(container, theme);
    // A tap only asks for a folder. The row changes when setFolder is called on it, which the page
    // reaches through folderSelector().
    connect(m_folder, &OutputFolderSelector::tapped, this, &DocumentOutputSettingsPanel::selectFolderRequested);
    connect(m_folder, &OutputFolderSelector::clearRequested, this, &DocumentOutputSettingsPanel::clearFolderRequested);
    m_folder->setObjectName(MCPDebugKeys::documentToolAction(options.toolId, QStringLiteral("pick_output_dir")));
    column->addWidget(new OptionCard(theme, t("document_tools.output_dir", "Output Directory"),
                                     QStringLiteral("folder_open"), m_folder, std::nullopt, content));
    // The caller's cards become children of the content here and are destroyed with it. They
    // appear in list order, and a null entry would crash.
    for (QWidget *card : options.extraCards) {
        card->setParent(content);
        column->addWidget(card);
    }
    m_stats = new DocumentStatsBox(theme, options.statLabels, content);
    column->addWidget(m_stats);
    column->addStretch();
    outer->addWidget(makeDocumentScroll(content, this), 1);

    // Has to come after the scroll area is added: the outer column stacks in the order of adding,
    // and this bar belongs at the bottom.
    buildBottomBar(theme, options, outer);
}

void DocumentOutputSettingsPanel::buildBottomBar(const ThemeData &theme, const DocumentOutputSettingsOptions &options,
                                                 QVBoxLayout *outer)
{
    auto *bottom = new QWidget(this);
    bottom->setObjectName(MCPDebugKeys::documentSettingsBottom());
    AppFeedbackListener::keepClearOfNotices(bottom);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(0);
    bottomColumn->addWidget(makeDividerLine(theme, Qt::Horizontal, bottom));
    // The button has its own layout for the side margins, while the divider above it runs the full
    // width of the bar.
    auto *buttonHolder = new QVBoxLayout;
    buttonHolder->setContentsMargins(24, 16, 24, 16);
    m_start = new DocumentStartButton(theme, options.startIcon, options.startText, options.busyText, bottom);
    m_start->setObjectName(MCPDebugKeys::documentToolAction(options.toolId, QStringLiteral("start")));
    connect(m_start, &QPushButton::clicked, this, &DocumentOutputSettingsPanel::startRequested);
    buttonHolder->addWidget(m_start);
    bottomColumn->addLayout(buttonHolder);
    outer->addWidget(bottom);
}

DocumentOutputSettingsPanel::~DocumentOutputSettingsPanel() = default;

namespace {

// Whether Tab may land on a widget. One with a focus proxy is left out, since focus set on it goes
// to the proxy, which counts for itself. A hidden or disabled ancestor rules a widget out too,
// because both states reach down to children.
bool isTabStop(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible()
           && widget->isEnabled();
}

// The first tab stop outside `area` from `from` on in the window's chain.
QWidget *outsideStop(const QWidget *area, QWidget *from, bool next)
{
    // `from` must not be null. The chain is a ring, so the walk starts at the neighbour and ends
    // when it is back at `from`, whichever direction it takes.
    QWidget *widget = from;
    do {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!area->isAncestorOf(widget) && isTabStop(widget))
            return widget;
    } while (widget != from);
    // A full round found no stop outside the area; the caller then wraps inside it.
    return nullptr;
}

AdaptiveSidePanelLayout *sidePanelLayout(const ThemeData &theme, QWidget *list, QWidget *settings,
                                         QWidget *parent = nullptr)
{
    const ColorScheme &scheme = theme.colorScheme;
    // The list is the primary side and the settings the side panel. The named fields have to keep
    // the order in which the options type declares them, or this does not compile.
    return new AdaptiveSidePanelLayout(list, settings,
                                       {.primaryFlex = 3,
                                        .sidePanelFlex = 2,
                                        .minPrimaryWidth = 560,
                                        .minSidePanelWidth = 300,
                                        .maxSidePanelWidth = 380,
                                        .sidePanelWidthFactor = 0.3,
                                        .gap = 0,
                                        .sidePanelColor = scheme.surfaceContainerLowest,
                                        .dividerColor = withOpacity(scheme.outlineVariant, 0.3)},
                                       parent);
}

} // namespace

// `layout` is expected to hold `list` and `settings` already; the two pointers are not laid out
// again here. `list` must not be null, as tabStops() looks inside it.
DocumentWorkArea::DocumentWorkArea(AdaptiveSidePanelLayout *layout, QWidget *list, QWidget *settings, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layout);
}

DocumentWorkArea::~DocumentWorkArea() = default;

// Walks the window's focus chain once and sorts the area's stops into three groups, each keeping
// its chain order. A chain of start button, name field, add button gives add button, name field,
// start button. Nothing is cached, so cards added, hidden or disabled since the last call are
// accounted for.
QList<QWidget *> DocumentWorkArea::tabStops() const
{
    QList<QWidget *> list;
    QList<QWidget *> settings;
    QList<QWidget *> start;
    QWidget *top = window();
    for (QWidget *widget = top->nextInFocusChain(); widget != top; widget = widget->nextInFocusChain()) {
        if (!isAncestorOf(widget) || !isTabStop(widget))
            continue;
        // The order of the tests matters: whatever is inside the list counts as list, then the
        // start button is known by its type, and the remaining stops of the area fall in with the
        // settings.
        if (m_list->isAncestorOf(widget))
            list << widget;
        else if (qobject_cast<DocumentStartButton *>(widget))
            start << widget;
        else
            settings << widget;
    }
    return list + settings + start;
}

// Qt passes a Tab press up through the parents of the focused widget, so one from any child that
// does not handle it itself arrives here.
bool DocumentWorkArea::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const QList<QWidget *> stops = tabStops();
    const qsizetype at = focus ? stops.indexOf(focus) : -1;
    // With no focus, or focus on something that is not one of the stops, there is no place to
    // count from and Qt's own order applies.
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    // Of three stops, forward from the last gives 3 and backward from the first gives -1; both are
    // out of range and lead out of the area.
    const qsizetype to = next ? at + 1 : at - 1;
    QWidget *target = to >= 0 && to < stops.size() ? stops.at(to) : outsideStop(this, focus, next);
    // Nothing else in the window takes focus, so Tab goes round inside the area. The list cannot
    // be empty here, since the focused widget was found in it.
    if (!target)
        target = next ? stops.first() : stops.last();
    // The reason is passed on because widgets act on it: a line edit, for one, selects its text
    // when reached by Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The layout is made without a parent and gets one when the work area adds it to its column.
DocumentWorkArea *buildDocumentWorkArea(const ThemeData &theme, QWidget *list, QWidget *settings, QWidget *parent)
{
    return new DocumentWorkArea(sidePanelLayout(theme, list, settings), list, settings, parent);
}
