/*
 * Builds the widgets of a page that works on a single PDF: a preview side that swaps a drop zone
 * for a file card and page grid, and an options column with a scrolling body above a fixed start
 * bar. State flows inward through showFile(), which copies the loader's values into the card, the
 * grid model and the loading row; clicks, drops and the toggle flow outward as signals. Nothing
 * here listens to the loader, so the caller has to call showFile() again after a change. The file
 * card, preview box and start button are created by the caller and reparented into these layouts.
 */
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

PdfFileInfoCard::PdfFileInfoCard(const ThemeData &theme, const QColor &accent, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    // The stored theme is needed after construction too, as setChips() and setProblem() build new
    // widgets from it.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::pdfFileInfoCard());
    const ColorScheme &scheme = theme.colorScheme;
    // The selector has to match the object name set above, or the card loses its background and
    // border.
    setStyleSheet(QStringLiteral("#pdf_file_info_card { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(cssColor(scheme.surfaceContainerLow), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    QLabel *box = makeIconLabel(QStringLiteral("picture_as_pdf"), accent, 28, this);
    box->setFixedSize(56, 56);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(cssColor(withOpacity(accent, 0.12))));
    row->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    // Kept so that setProblem() can later add its mark below the chips.
    m_texts = texts;
    m_name = makeTextLabel({}, theme.textTheme.titleMedium, scheme.onSurface, this);
    m_name->setObjectName(MCPDebugKeys::pdfFileName());
    QFont font = m_name->font();
    font.setWeight(QFont::DemiBold);
    m_name->setFont(font);
    m_name->setWordWrap(true);
    texts->addWidget(m_name);
    m_chips = new QWidget(this);
    // The layout installs itself on m_chips; setChips() gets it back through layout().
    new WrapLayout(m_chips, 8, 6);
    texts->addWidget(m_chips);
    row->addLayout(texts, 1);
    fitName();
}

PdfFileInfoCard::~PdfFileInfoCard() = default;

// The label's height is capped by fitName(), so a long name can be cut off; the tooltip carries it
// whole.
void PdfFileInfoCard::setName(const QString &name)
{
    m_name->setText(name);
    m_name->setToolTip(name);
}

QString PdfFileInfoCard::name() const
{
    return m_name->text();
}

void PdfFileInfoCard::setChips(const QList<PdfInfoChip> &chips)
{
    // Pages refresh often (progress, typing); equal chips keep their widgets.
    if (chips == m_shown)
        return;
    // Remembered for the comparison in the next call. The order counts too: the same chips in
    // another order are built anew.
    m_shown = chips;
    QLayout *wrap = m_chips->layout();
    clearLayout(wrap);
    // The old labels go with their chips, so these pointers must be dropped as well, or
    // chipTexts() would read deleted widgets.
    m_chipTexts.clear();
    for (const PdfInfoChip &chip : chips) {
        auto *box = new QFrame(m_chips);
        box->setObjectName(MCPDebugKeys::pdfInfoChip());
        // The chip's own colour at 10 % makes the background, and at full strength the icon and
        // text.
        box->setStyleSheet(QStringLiteral("#pdf_info_chip { background: %1; border-radius: 8px; }")
                               .arg(cssColor(withOpacity(chip.color, 0.1))));
        auto *chipRow = new QHBoxLayout(box);
        chipRow->setContentsMargins(8, 4, 10, 4);
        chipRow->setSpacing(6);
        chipRow->addWidget(makeIconLabel(chip.icon, chip.color, 14, box));
        QLabel *text = makeTextLabel(chip.text, m_theme.textTheme.labelMedium, chip.color, box);
        text->setObjectName(MCPDebugKeys::pdfInfoChipText());
        chipRow->addWidget(text);
        m_chipTexts << text;
        wrap->addWidget(box);
    }
}

void PdfFileInfoCard::setProblem(ProviderContainer &container, const std::optional<QString> &reason)
{
    // The mark's tooltip serves as the record of the reason shown, so a refresh with the same
    // reason keeps the widget.
    if (m_problem && reason && m_problem->toolTip() == *reason)
        return;
    // Deleting the widget also takes it out of m_texts, and deleting null does nothing, so the
    // first call and a call without a reason need no case of their own.
    delete m_problem;
    m_problem = nullptr;
    if (!reason)
        return;
    m_problem = makeDocumentUnreadableMark(container, m_theme, *reason, this);
    m_problem->setObjectName(MCPDebugKeys::pdfFileUnreadable());
    m_texts->addWidget(m_problem, 0, Qt::AlignLeft);
}

QStringList PdfFileInfoCard::chipTexts() const
{
    QStringList texts;
    for (QLabel *label : m_chipTexts)
        texts << label->text();
    return texts;
}

void PdfFileInfoCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A new width can move the window across the compact limit, which changes the number of lines
    // allowed.
    fitName();
}

void PdfFileInfoCard::fitName()
{
    // The window's width decides, not the card's, and is raised to at least 1. A compact window
    // allows 4 lines, others 2: with a line spacing of 20 px the name may be 82 px or 42 px high,
    // the last 2 px being slack.
    const int lines = AppLayoutConstraints::isCompact(std::max(window()->width(), 1)) ? 4 : 2;
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * lines + 2);
}

PdfPagePreviewBox::PdfPagePreviewBox(const ThemeData &theme, const QColor &accent, PdfPagePreviewOptions options,
                                     QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::pdfPagePreview());
    const ColorScheme &scheme = theme.colorScheme;
    setStyleSheet(QStringLiteral("#pdf_page_preview { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(cssColor(scheme.surfaceContainerLow), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 12, 12);
    headerRow->setSpacing(8);
    headerRow->addWidget(makeIconLabel(QStringLiteral("grid_view"), accent, 20, header));
    QLabel *title = makeTextLabel(options.title, theme.textTheme.titleSmall, scheme.onSurface, header);
    title->setObjectName(MCPDebugKeys::pdfPagePreviewTitle());
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    headerRow->addWidget(title);
    // The note is optional; without it the title is followed directly by the stretch.
    if (options.note) {
        QLabel *note = makeTextLabel(*options.note, theme.textTheme.bodySmall,
                                     ThemeDataVisualX::semantic(theme).textSecondary, header);
        note->setObjectName(MCPDebugKeys::pdfPagePreviewNote());
        headerRow->addWidget(note);
    }
    headerRow->addStretch();
    // The button exists only when the options ask for it, so code that sets its text or state has
    // to allow for a box without one. It starts with no text.
    if (options.withToggle) {
        m_toggle = makeTextButton({}, QStringLiteral("select_all"), accent, header);
        m_toggle->setObjectName(MCPDebugKeys::pdfPageSelectToggle());
        connect(m_toggle, &QPushButton::clicked, this, &PdfPagePreviewBox::toggleClicked);
        headerRow->addWidget(m_toggle);
    }
    column->addWidget(header);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));

    m_loadingRow = new QWidget(this);
    m_loadingRow->setObjectName(MCPDebugKeys::pdfPagePreviewLoadingRow());
    auto *loadingColumn = new QVBoxLayout(m_loadingRow);
    loadingColumn->setContentsMargins(16, 12, 16, 0);
    loadingColumn->setSpacing(6);
    m_bar = new QProgressBar(m_loadingRow);
    m_bar->setObjectName(MCPDebugKeys::pdfPagePreviewProgress());
    // A progress of 0 to 1 is shown in thousandths, which moves the thin bar in finer steps than
    // whole percents would.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                             .arg(cssColor(scheme.surfaceContainerHighest), cssColor(accent)));
    loadingColumn->addWidget(m_bar);
    m_loadingText =
        makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, m_loadingRow);
    m_loadingText->setObjectName(MCPDebugKeys::pdfPagePreviewLoading());
    loadingColumn->addWidget(m_loadingText);
    column->addWidget(m_loadingRow);
    // Hidden until setLoading() shows it; a hidden row takes no height, so the grid starts right
    // below the divider.
    m_loadingRow->hide();

    m_grid = new PdfPageGridView(theme, accent, this);
    m_grid->setAccessibleName(options.title);
    // Signal to signal: the page number passes through unchanged, and the box itself keeps no
    // selection.
    connect(m_grid, &PdfPageGridView::pageClicked, this, &PdfPagePreviewBox::pageClicked);
    // The only stretch in this column, so the grid takes the height that the header and loading
    // row leave.
    column->addWidget(m_grid, 1);
}

PdfPagePreviewBox::~PdfPagePreviewBox() = default;

void PdfPagePreviewBox::setLoading(bool loading, double progress, const QString &text)
{
    m_loadingRow->setVisible(loading);
    // Values outside 0 to 1 are clamped first and the rest is cut to a whole step: 0.375 gives
    // 375, 1.2 gives 1000. The bar and text are set even while the row is hidden, so they are up
    // to date when it appears.
    m_bar->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
    m_loadingText->setText(text);
}

PdfPreviewSide::PdfPreviewSide(const ThemeData &theme, PdfPreviewZone zone, PdfFileInfoCard *card,
                               PdfPagePreviewBox *preview, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_preview(preview)
{
    setObjectName(MCPDebugKeys::pdfPreviewSide());
    // Below the options a short window leaves little height: the side
    // scrolls rather than squeeze its boxes.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent because makeDocumentScroll() places it in the scroll area.
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(16);
    outer->addWidget(makeDocumentScroll(content, this));
    // The order of the pages matters: the drop zone is added first as index 0 and the loaded view
    // second as index 1, and setFileLoaded() switches by these numbers.
    m_stack = new QStackedWidget(content);
    m_zone = new DocumentDropZone(theme,
                                  {.title = zone.title,
                                   .subtitle = zone.subtitle,
                                   .icon = zone.icon,
                                   .accentColor = zone.accentColor,
                                   .allowedExtensions = {QStringLiteral("pdf")},
                                   .minHeight = 280},
                                  m_stack);
    connect(m_zone, &DocumentDropZone::tapped, this, &PdfPreviewSide::pickRequested);
    // Only the first of several dropped files is passed on, as the page works on one PDF. first()
    // needs a list that is not empty.
    connect(m_zone, &DocumentDropZone::filesDropped, this,
            [this](const QStringList &paths) { Q_EMIT fileDropped(paths.first()); });
    m_stack->addWidget(m_zone);
    auto *loaded = new QWidget(m_stack);
    auto *loadedColumn = new QVBoxLayout(loaded);
    loadedColumn->setContentsMargins(0, 0, 0, 0);
    loadedColumn->setSpacing(24);
    // The new parent takes over ownership of the caller's card, and of the preview below, so both
    // are destroyed with this side.
    card->setParent(loaded);
    loadedColumn->addWidget(card);
    preview->setParent(loaded);
    // The preview takes the spare height, while the card keeps the height its content asks for.
    loadedColumn->addWidget(preview, 1);
    m_stack->addWidget(loaded);
    m_column->addWidget(m_stack, 1);
    // The window's width is not settled yet, so the padding starts from a width of 1280;
    // resizeEvent() replaces it with one for the real window.
    const int padding = int(AppLayoutConstraints::pagePadding(1280));
    m_column->setContentsMargins(padding, padding, padding, padding);
}

PdfPreviewSide::~PdfPreviewSide() = default;

void PdfPreviewSide::setFileLoaded(bool loaded)
{
    m_stack->setCurrentIndex(loaded ? 1 : 0);
}

void PdfPreviewSide::showFile(const PdfPreviewLoader &file, const QString &loadingText)
{
    // The path decides, not the page count: an unreadable file has a path and 0 pages, and its
    // card must stay visible. After the loader's clear() the path is gone and the drop zone
    // returns.
    setFileLoaded(file.path().has_value());
    m_card->setName(file.name().value_or(QString()));
    // The model is refreshed in place, so the grid view and its connections stay the same from
    // file to file.
    PdfPageGridModel *model = m_preview->grid()->pageModel();
    model->setPageCount(file.pageCount());
    model->setLoading(file.isLoading());
    model->setThumbnails(file.thumbnails());
    m_preview->setLoading(file.isLoading(), file.progress(), loadingText);
}

// Null only removes the card shown now. A card passed in must be a new one, since the current one
// is scheduled for deletion first.
void PdfPreviewSide::setResultCard(QWidget *card)
{
    if (m_result)
        deleteWidgetLater(m_result);
    m_result = card;
    if (card) {
        // Added after the stack, the card lies below the preview and scrolls with it.
        m_column->addWidget(card);
        card->show();
    }
}

void PdfPreviewSide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Padding follows the width of the whole window, as this side may be only a part of it; the
    // lower bound of 1 covers a window without a width.
    const int padding = int(AppLayoutConstraints::pagePadding(std::max(window()->width(), 1)));
    m_column->setContentsMargins(padding, padding, padding, padding);
}

PdfOptionsColumn::PdfOptionsColumn(const ThemeData &theme, DocumentStartButton *start, QWidget *parent)
    : QWidget(parent)
    , m_start(start)
{
    setObjectName(MCPDebugKeys::pdfOptionsColumn());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Options go into this inner widget, which scrolls; the bar below is a sibling of the scroll
    // area, so the start button stays in view however long the options grow.
    m_content = new QWidget;
    m_content->setObjectName(MCPDebugKeys::pdfOptionsContent());
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
    // The stretch gives the options all height that the divider and bar do not need.
    outer->addWidget(makeDocumentScroll(m_content, this), 1);
    outer->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    auto *bar = new QWidget(this);
    AppFeedbackListener::keepClearOfNotices(bar);
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(24, 16, 24, 16);
    barColumn->setSpacing(16);
    m_progress = new ProcessProgressIndicator(theme, 0, {}, bar);
    // Hidden until setProgress() reports work, so an idle bar holds just the start button.
    m_progress->hide();
    barColumn->addWidget(m_progress);
    // Moves the caller's button into the bar, which owns it from here on.
    start->setParent(bar);
    barColumn->addWidget(start);
    outer->addWidget(bar);
}

PdfOptionsColumn::~PdfOptionsColumn() = default;

void PdfOptionsColumn::setProgress(bool working, double progress, const QString &message)
{
    // The values are passed on even when the indicator is hidden, so the last call's progress and
    // message are the ones it shows when it reappears.
    m_progress->setVisible(working);
    m_progress->setProgress(progress, message);
}

PdfOptionsColumn *buildPdfOptionsColumn(QWidget *panel, const ThemeData &theme, const QString &tool,
                                        DocumentStartButton *start, const QString &headingIcon, const QString &heading)
{
    // The tool's name is part of the object name, so the start buttons of different tools can be
    // told apart.
    start->setObjectName(MCPDebugKeys::documentToolAction(tool, QStringLiteral("start")));
    auto *column = new PdfOptionsColumn(theme, start, panel);
    // The panel must not have a layout yet, because Qt refuses a second one on the same widget.
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(column);
    // The heading becomes the first row. Callers add their options to the same layout through
    // column(), and these follow below it.
    column->column()->addWidget(buildPdfPanelHeading(theme, headingIcon, heading, column->content()));
    return column;
}

QWidget *buildPdfPanelHeading(const ThemeData &theme, const QString &icon, const QString &title, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeIconLabel(icon, theme.colorScheme.primary, 20, heading));
    QLabel *label = makeTextLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, heading);
    label->setObjectName(MCPDebugKeys::pdfPanelHeading());
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    // The label takes the rest of the row, which gives its word wrap a width to break a long title
    // at.
    row->addWidget(label, 1);
    return heading;
}

QWidget *buildPdfSummaryBox(const ThemeData &theme, const QString &objectName, QLabel **label, QWidget *parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    // One name serves as both selector and object name, so it has to be a valid style sheet id.
    // For the name "summary" the rule is "#summary", and it does not match the inner label
    // "summary_text", because ids are compared whole. The three values are filled in by one arg()
    // call, so a percent sign in one of them is not taken as a place marker.
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(objectName, cssColor(withOpacity(scheme.primary, 0.08)), cssColor(withOpacity(scheme.primary, 0.25))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(makeIconLabel(QStringLiteral("info_outline"), scheme.primary, 18, box));
    QLabel *text = makeTextLabel({}, theme.textTheme.bodyMedium, scheme.onSurface, box);
    text->setObjectName(objectName + QStringLiteral("_text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // The text starts empty and the caller fills it through this pointer; null is allowed when the
    // label is not needed. The label belongs to the box, so the pointer is valid only as long as
    // the box lives.
    if (label)
        *label = text;
    return box;
}
