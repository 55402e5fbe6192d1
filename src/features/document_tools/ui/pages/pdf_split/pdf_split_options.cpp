/*
 * Builds the controls for a split once in the constructor and afterwards only restyles, shows or
 * hides them from a PdfSplitOptionsValues. User input leaves as signals carrying the requested
 * value, and nothing is marked as chosen here; PdfSplitPage stores the value and calls
 * setValues(), which makes the choice visible. The builders record tiles, number buttons and cards
 * in members that setValues() walks, so they must all exist before its first call at the end of
 * the constructor. resizeEvent() works apart from that path and moves the custom number field
 * between two layouts as the window width changes.
 */
#include "features/document_tools/ui/pages/pdf_split/pdf_split_options.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Passed to the key helpers for the options column, folder selector and both text fields, so their
// automation names change together with it.
const QString kSplitTool = QStringLiteral("split_pdf");

// Gives the suffix of a mode tile's object name, for example "pdf_split_mode_byRange". Changing a
// string here renames the tile for whatever looks it up by name.
QString modeName(PdfSplitMode mode)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new mode
    // that has no name yet.
    switch (mode) {
    case PdfSplitMode::byPageCount:
        return QStringLiteral("byPageCount");
    case PdfSplitMode::byRange:
        return QStringLiteral("byRange");
    case PdfSplitMode::everyPage:
        // The tile's automation name stays as it was.
        return QStringLiteral("eachPage");
    }
    // Reached only for a value outside the three modes above; the tile name would then end in the
    // bare prefix.
    return {};
}

// Labels inside a button leave the clicks to it.
QLabel *passive(QLabel *label)
{
    // Mouse events skip the label and go to the tile under it. Returning the same pointer lets the
    // call wrap a label factory in place.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Creates the start button and the column first, then fills the column from top to bottom in the
// order the user sees. Both mode cards are created whatever the mode is; setValues() decides which
// of them shows.
PdfSplitOptionsPanel::PdfSplitOptionsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::pdfSplitOptions());
    // Looks up a translation by key, with the Chinese text as fallback. Both literals are UTF-8,
    // hence fromUtf8.
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = theme.colorScheme;
    // Kept as a member because the start button takes it here and setValues() hands the same text
    // to the progress display on each push. It has to be set before the button is built.
    m_splittingText = t("document_tools.splitting", "正在拆分...");
    m_start = new DocumentStartButton(theme, QStringLiteral("call_split"), t("document_tools.start_split", "开始拆分"),
                                      m_splittingText, nullptr, scheme.primary, scheme.onPrimary);
    m_column = buildPdfOptionsColumn(this, theme, kSplitTool, m_start, QStringLiteral("settings"),
                                     t("document_tools.split_options", "拆分选项"));
    // Forwarded as it is: the checks on whether a split may start are made by the page, not here.
    connect(m_start, &QPushButton::clicked, this, &PdfSplitOptionsPanel::startRequested);

    QWidget *content = m_column->content();
    QVBoxLayout *column = m_column->column();

    auto *modes = new QWidget;
    auto *modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(8);
    modeColumn->addWidget(buildModeTile(PdfSplitMode::byPageCount, QStringLiteral("filter_none"),
                                        t("document_tools.split_by_page_count", "按页数拆分"),
                                        t("document_tools.split_by_page_count_desc", "每个文件固定页数")));
    modeColumn->addWidget(buildModeTile(PdfSplitMode::byRange, QStringLiteral("linear_scale"),
                                        t("document_tools.split_by_range", "按范围拆分"),
                                        t("document_tools.split_by_range_desc", "指定页面范围")));
    modeColumn->addWidget(buildModeTile(PdfSplitMode::everyPage, QStringLiteral("description"),
                                        t("document_tools.split_each_page", "每页一个文件"),
                                        t("document_tools.split_each_page_desc", "将每页保存为单独文件")));
    column->addWidget(
        new OptionCard(theme, t("document_tools.split_mode", "拆分方式"), QStringLiteral("call_split"), modes));

    m_pagesCard = buildPagesPerFileCard();
    column->addWidget(m_pagesCard);
    m_rangeCard = buildRangeCard();
    column->addWidget(m_rangeCard);

    auto *output = new QWidget;
    auto *outputColumn = new QVBoxLayout(output);
    outputColumn->setContentsMargins(0, 0, 0, 0);
    outputColumn->setSpacing(12);
    QLabel *hint = makeTextLabel(t("document_tools.split_output_hint",
                                   "输出文件将按源文件名和页码范围自动命名，重名时自动追加序号，避免覆盖已有文件。"),
                                 theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, output);
    hint->setWordWrap(true);
    outputColumn->addWidget(hint);
    // The selector reports a tap or a clear and the panel passes both on. The folder it displays
    // changes only when setValues() brings the new one back.
    m_folder = new OutputFolderSelector(m_container, theme, output,
                                        {.emptyIcon = QStringLiteral("folder"),
                                         .setIcon = QStringLiteral("folder_open"),
                                         .emptyText = t("document_tools.select_output_folder", "选择输出文件夹"),
                                         .setText = t("document_tools.output_dir", "输出目录")});
    connect(m_folder, &OutputFolderSelector::tapped, this, &PdfSplitOptionsPanel::folderPickRequested);
    connect(m_folder, &OutputFolderSelector::clearRequested, this, &PdfSplitOptionsPanel::folderCleared);
    m_folder->setObjectName(MCPDebugKeys::documentToolAction(kSplitTool, QStringLiteral("pick_output_dir")));
    outputColumn->addWidget(m_folder);
    column->addWidget(
        new OptionCard(theme, t("document_tools.output_settings", "输出设置"), QStringLiteral("folder_open"), output));

    // The helper returns the box and also fills m_estimate with the label inside it. setValues()
    // hides the box but writes to the label, so both pointers are kept.
    m_estimateBox = buildPdfSummaryBox(theme, QStringLiteral("pdf_split_estimate"), &m_estimate, content);
    column->addWidget(m_estimateBox);
    // The stretch takes the spare height, so the cards stay together at the top.
    column->addStretch();
    // Applies the defaults: the page count mode with 1 page per file, no folder, no estimate and a
    // disabled start button. It must stay last, since setValues() uses the tiles, cards, folder
    // selector and estimate box without null checks.
    setValues({});
}

PdfSplitOptionsPanel::~PdfSplitOptionsPanel() = default;

// Lays out icon box, two texts and check mark inside a plain push button and registers the tile in
// m_modeTiles. The background and border are left to setValues(), which sets them by whether the
// tile's mode is the current one.
QWidget *PdfSplitOptionsPanel::buildModeTile(PdfSplitMode mode, const QString &icon, const QString &title,
                                             const QString &description)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *tile = new QPushButton;
    tile->setObjectName(QStringLiteral("pdf_split_mode_") + modeName(mode));
    // The button has no text of its own, only child labels, so assistive tools need the title and
    // description set explicitly.
    tile->setAccessibleName(title);
    tile->setAccessibleDescription(description);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setFlat(true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    QLabel *box = passive(makeIconLabel(icon, scheme.primary, 20, tile));
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                           .arg(cssColor(withOpacity(scheme.primary, 0.1))));
    row->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = passive(makeTextLabel(title, m_theme.textTheme.bodyMedium, scheme.onSurface, tile));
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    // The variant text colour: the muted one reads below 4.5:1 on the chosen tile's tint in the dark themes.
    QLabel *descriptionLabel =
        passive(makeTextLabel(description, m_theme.textTheme.bodySmall, scheme.onSurfaceVariant, tile));
    descriptionLabel->setWordWrap(true);
    // Caps the description at two lines plus 2 pixels: a line spacing of 16 gives 16 * 2 + 2 = 34.
    // Longer translations are cut off there instead of stretching the tile.
    descriptionLabel->setMaximumHeight(descriptionLabel->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);
    QLabel *check = passive(makeIconLabel(QStringLiteral("check_circle"), scheme.primary, 20, tile));
    // All the tiles use this same name for their check mark; setValues() finds the right one by
    // searching inside one tile at a time.
    check->setObjectName(MCPDebugKeys::pdfSplitModeCheck());
    row->addWidget(check);
    // The button's own size follows the texts it holds.
    tile->setMinimumHeight(64);
    // Vertically the size hint acts as a floor: the layout may make the tile taller but not
    // squeeze it below that.
    tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The mode is captured by value for each tile. The click changes nothing on the tile itself;
    // the highlight moves when the page answers with setValues().
    connect(tile, &QPushButton::clicked, this, [this, mode] { Q_EMIT modeChanged(mode); });
    m_modeTiles.append({mode, tile});
    return tile;
}

// Puts the preset buttons and the custom field in a wrapping row, and that row in a column. The
// column looks needless on a wide window, but resizeEvent() needs it as the place below the row
// where the field goes on a compact one.
QWidget *PdfSplitOptionsPanel::buildPagesPerFileCard()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *body = new QWidget;
    m_pagesColumn = new QVBoxLayout(body);
    m_pagesColumn->setContentsMargins(0, 0, 0, 0);
    m_pagesColumn->setSpacing(8);
    m_pagesRow = new QWidget(body);
    auto *wrap = new WrapLayout(m_pagesRow, 8, 8);
    m_pagesColumn->addWidget(m_pagesRow);
    // To offer another preset, add it to this list; the signal, the object name and the highlight
    // all follow from the number.
    for (int number : {1, 5, 10}) {
        auto *button = new QPushButton(QString::number(number), m_pagesRow);
        button->setObjectName(QStringLiteral("pdf_split_pages_%1").arg(number));
        button->setFixedSize(44, 44);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, number] { Q_EMIT pagesPerFileChanged(number); });
        m_numberButtons.append({number, button});
        wrap->addWidget(button);
    }
    // The field starts inside the row, which is the wide arrangement. resizeEvent() tells the two
    // arrangements apart by this parent alone.
    m_custom = new QLineEdit(m_pagesRow);
    m_custom->setObjectName(MCPDebugKeys::documentToolField(kSplitTool, QStringLiteral("pages_per_file")));
    m_custom->setPlaceholderText(
        i18n::tr(&m_container, QStringLiteral("document_tools.custom"), QStringLiteral("自定义")));
    m_custom->setAccessibleName(
        i18n::tr(&m_container, QStringLiteral("document_tools.pages_per_file"), QStringLiteral("每个文件的页数")));
    m_custom->setFixedSize(120, 44);
    m_custom->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; "
                                           "background: %2; }")
                                .arg(cssColor(scheme.outlineVariant), cssColor(scheme.surface)));
    // textEdited fires for typing but not for setText(), so filling the field from code would not
    // echo back as a user choice.
    connect(m_custom, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        // Surrounding spaces are accepted, so " 12 " gives 12. An empty text, "0", "-3", "4a" or a
        // number too large for int emits nothing, and the page keeps the last count it accepted.
        const int value = text.trimmed().toInt(&ok);
        if (ok && value > 0)
            Q_EMIT pagesPerFileChanged(value);
    });
    wrap->addWidget(m_custom);
    return new OptionCard(
        m_theme,
        i18n::tr(&m_container, QStringLiteral("document_tools.pages_per_file"), QStringLiteral("每个文件的页数")),
        QStringLiteral("filter_none"), body);
}

// Emits the raw text on each edit without judging it. The page reads the ranges, since that also
// takes the page count of the loaded file.
QWidget *PdfSplitOptionsPanel::buildRangeCard()
{
    m_range = new QLineEdit;
    m_range->setObjectName(MCPDebugKeys::documentToolField(kSplitTool, QStringLiteral("page_range")));
    m_range->setPlaceholderText(i18n::tr(&m_container, QStringLiteral("document_tools.page_range_example"),
                                         QStringLiteral("例如: 1-5, 8, 10-15")));
    const QString label =
        i18n::tr(&m_container, QStringLiteral("document_tools.page_range"), QStringLiteral("页面范围"));
    m_range->setAccessibleName(label);
    m_range->setMinimumHeight(36);
    // A refused range is corrected here while its notice shows.
    AppFeedbackListener::keepClearOfNotices(m_range);
    connect(m_range, &QLineEdit::textEdited, this, &PdfSplitOptionsPanel::rangeTextChanged);
    return new OptionCard(m_theme, label, QStringLiteral("linear_scale"), m_range,
                          i18n::tr(&m_container, QStringLiteral("document_tools.comma_separated_hint"),
                                   QStringLiteral("使用逗号分隔多个范围")));
}

// Repaints the panel from one complete set of values, so calling it again with the same set is
// harmless. It never writes to the custom or range field, which lets it run after each keystroke
// and progress step without disturbing the text or cursor.
void PdfSplitOptionsPanel::setValues(const PdfSplitOptionsValues &values)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    for (const auto &[mode, tile] : std::as_const(m_modeTiles)) {
        const bool current = mode == values.mode;
        // The styles below do not select on this property; it only exposes the state to code that
        // inspects the tile.
        tile->setProperty("current", current);
        // The keyboard ring is wider than the chosen tile's border.
        const QString focus =
            QStringLiteral("QPushButton:focus { border: 3px solid %1; }").arg(cssColor(scheme.primary));
        // The focus rule is appended after the base rule in both cases, so the keyboard ring shows
        // on chosen and unchosen tiles alike.
        tile->setStyleSheet(
            (current
                 ? QStringLiteral(
                       "QPushButton { background: %1; border: 2px solid %2; border-radius: 12px; text-align: left; }")
                       .arg(cssColor(withOpacity(scheme.primary, 0.08)), cssColor(scheme.primary))
                 : QStringLiteral(
                       "QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; text-align: left; }")
                       .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.8))))
            + focus);
        // The search starts at the tile because the check marks share one name. The result is used
        // unchecked, so buildModeTile() has to keep giving the label exactly this name.
        tile->findChild<QLabel *>(MCPDebugKeys::pdfSplitModeCheck())->setVisible(current);
    }
    for (const auto &[number, button] : std::as_const(m_numberButtons)) {
        // A typed number can match a preset: entering 5 highlights the 5 button, while 7 leaves
        // all of them plain.
        const bool chosen = number == values.pagesPerFile;
        button->setProperty("chosen", chosen);
        // Both variants come to 44 pixels: the chosen one has no border and a width of 44, the
        // plain one is 42 plus a 1 pixel border on each side. Changing a border without its sizes
        // would make the buttons jump when chosen.
        button->setStyleSheet(
            chosen
                ? QStringLiteral(
                      "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 0; "
                      "min-width: 44px; max-width: 44px; min-height: 44px; max-height: 44px; font-weight: 600; }")
                      .arg(cssColor(scheme.primary), cssColor(scheme.onPrimary))
                : QStringLiteral(
                      "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 0; "
                      "min-width: 42px; max-width: 42px; min-height: 42px; max-height: 42px; }")
                      .arg(cssColor(scheme.surface), cssColor(scheme.onSurface), cssColor(scheme.outlineVariant)));
    }
    // At most one of the two cards shows; with everyPage both are hidden because that mode has
    // nothing to set.
    m_pagesCard->setVisible(values.mode == PdfSplitMode::byPageCount);
    m_rangeCard->setVisible(values.mode == PdfSplitMode::byRange);
    m_folder->setFolder(values.outputFolder);
    // Without an estimate the label keeps its old text, which stays unseen because its box is
    // hidden.
    m_estimateBox->setVisible(values.estimate.has_value());
    if (values.estimate)
        m_estimate->setText(i18n::tr(&m_container, QStringLiteral("document_tools.estimated_output_files"),
                                     QStringLiteral("预计生成 {count} 个文件"),
                                     {{QStringLiteral("count"), *values.estimate}}));
    m_column->setProgress(values.processing, values.progress, m_splittingText);
    m_start->setBusy(values.processing);
    // A running split disables the button even though canStart is still true for the loaded file.
    m_start->setEnabled(values.canStart && !values.processing);
}

// Moves the one custom field between the wrapping row and the column below it, rather than keeping
// two fields in step. Text and connections stay with the field. The window's width decides, not
// the panel's own, and is raised to at least 1 before the check.
void PdfSplitOptionsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On a compact window the custom field takes a full row of its own.
    const bool compact = AppLayoutConstraints::isCompact(std::max(window()->width(), 1));
    // The right side is true when the field already sits outside the row. Compact with the field
    // in the row compares true with false and goes on; at the next resize it is true with true and
    // returns. Without this, each resize would reparent the field again.
    if (compact == (m_custom->parentWidget() != m_pagesRow))
        return;
    if (compact) {
        // Taken out of the old layout before the parent changes, so that layout no longer manages
        // a widget living elsewhere.
        m_pagesRow->layout()->removeWidget(m_custom);
        m_custom->setParent(m_pagesRow->parentWidget());
        // The fixed width of 120 set both the minimum and the maximum, so both are released to let
        // the field fill the row. The height stays fixed at 44.
        m_custom->setMinimumWidth(0);
        m_custom->setMaximumWidth(QWIDGETSIZE_MAX);
        m_pagesColumn->addWidget(m_custom);
    } else {
        m_pagesColumn->removeWidget(m_custom);
        m_custom->setParent(m_pagesRow);
        m_custom->setFixedWidth(120);
        m_pagesRow->layout()->addWidget(m_custom);
    }
    // setParent() hides a widget, so both branches need this. If the card is hidden at the time,
    // the field appears together with it later.
    m_custom->show();
}
