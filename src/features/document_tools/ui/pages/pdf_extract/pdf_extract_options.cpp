/*
 * Builds the column of option cards for a page extraction and turns user input into signals,
 * without keeping any extraction state itself. Data comes in through setValues(), which redraws
 * everything from one snapshot, and through setRangeText(), which writes the range field. Clicks
 * and typing go out as signals; the receiver changes its own state and calls setValues() again, so
 * a click alone alters nothing shown here.
 */
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_options.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Goes into the object names of the range field and the save location picker, so changing it
// changes the names by which those widgets are found.
const QString kExtractTool = QStringLiteral("extract_pdf_pages");

} // namespace

PdfExtractOptionsPanel::PdfExtractOptionsPanel(ProviderContainer &container, const ThemeData &theme,
                                               const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::pdfExtractOptions());
    // Takes UTF-8 literals: the translation key and the English text handed along as its fallback.
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = theme.colorScheme;
    m_extractingText = t("document_tools.extracting", "Extracting...");
    // Picks the text colour that belongs to the accent. Only the tertiary colour is recognised;
    // any other accent gets onSecondary, so a caller passing a third colour would need another
    // case here.
    const QColor onAccent = accent == scheme.tertiary ? scheme.onTertiary : scheme.onSecondary;
    m_start = new DocumentStartButton(theme, QStringLiteral("content_cut"),
                                      t("document_tools.extract_pages_btn", "Extract Pages"), m_extractingText, nullptr,
                                      accent, onAccent);
    m_column = buildPdfOptionsColumn(this, theme, kExtractTool, m_start, QStringLiteral("tune"),
                                     t("document_tools.extract_options", "Extract options"));
    connect(m_start, &QPushButton::clicked, this, &PdfExtractOptionsPanel::startRequested);
    QWidget *content = m_column->content();
    QVBoxLayout *column = m_column->column();

    auto *rangeBody = new QWidget;
    auto *rangeColumn = new QVBoxLayout(rangeBody);
    rangeColumn->setContentsMargins(0, 0, 0, 0);
    rangeColumn->setSpacing(6);
    m_range = new QLineEdit(rangeBody);
    m_range->setObjectName(MCPDebugKeys::documentToolField(kExtractTool, QStringLiteral("page_range")));
    m_range->setPlaceholderText(t("document_tools.page_range_example", "For example: 1-5, 8, 10-15"));
    m_range->setAccessibleName(t("document_tools.page_range", "Page Range"));
    m_range->setMinimumHeight(36);
    // textEdited fires for the user's edits only, not for setText(). With textChanged,
    // setRangeText() would come back as rangeTyped and the text just generated from the selection
    // would be parsed again.
    connect(m_range, &QLineEdit::textEdited, this, &PdfExtractOptionsPanel::rangeTyped);
    rangeColumn->addWidget(m_range);
    m_line = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, rangeBody);
    m_line->setObjectName(MCPDebugKeys::pdfExtractRangeLine());
    m_line->setWordWrap(true);
    // Room for two wrapped lines plus 2 pixels: a line spacing of 16 allows 34. A longer message
    // is cut off instead of pushing the cards below further down.
    m_line->setMaximumHeight(m_line->fontMetrics().lineSpacing() * 2 + 2);
    rangeColumn->addWidget(m_line);
    column->addWidget(
        new OptionCard(theme, t("document_tools.page_range", "Page Range"), QStringLiteral("linear_scale"), rangeBody,
                       t("document_tools.page_range_hint", "Click pages on the left or enter page ranges")));

    auto *chips = new QWidget;
    auto *wrap = new WrapLayout(chips, 8, 8);
    // Each entry gives the selection kind sent with the signal, the suffix of the chip's object
    // name, and the label. The suffix is not translated, so the object names are the same in every
    // language.
    const QList<std::tuple<QuickPageSelection, QString, QString>> quick{
        {QuickPageSelection::oddPages, QStringLiteral("odd"), t("document_tools.odd_pages", "Odd pages")},
        {QuickPageSelection::evenPages, QStringLiteral("even"), t("document_tools.even_pages", "Even pages")},
        {QuickPageSelection::firstFive, QStringLiteral("first_5"), t("document_tools.first_5_pages", "First 5 pages")},
        {QuickPageSelection::lastFive, QStringLiteral("last_5"), t("document_tools.last_5_pages", "Last 5 pages")},
    };
    for (const auto &[kind, name, label] : quick) {
        QPushButton *chip = makeOutlinedButton(label, {}, theme, chips, accent);
        chip->setObjectName(QStringLiteral("pdf_extract_quick_") + name);
        // kind refers into the local list, which is gone when the constructor returns, while the
        // button lives on. The init capture gives each lambda its own copy.
        connect(chip, &QPushButton::clicked, this, [this, kind = kind] { Q_EMIT quickSelectRequested(kind); });
        m_chips << chip;
        wrap->addWidget(chip);
    }
    column->addWidget(
        new OptionCard(theme, t("document_tools.quick_select", "Quick select"), QStringLiteral("bolt"), chips));

    m_output = new OutputFolderSelector(m_container, theme, nullptr,
                                        {.emptyIcon = QStringLiteral("save"),
                                         .setIcon = QStringLiteral("check_circle"),
                                         .emptyText = t("document_tools.select_save_location", "Select save location"),
                                         .setText = t("document_tools.save_location", "Save location")});
    connect(m_output, &OutputFolderSelector::tapped, this, &PdfExtractOptionsPanel::outputPickRequested);
    connect(m_output, &OutputFolderSelector::clearRequested, this, &PdfExtractOptionsPanel::outputCleared);
    m_output->setObjectName(MCPDebugKeys::documentToolAction(kExtractTool, QStringLiteral("pick_output_path")));
    column->addWidget(new OptionCard(theme, t("document_tools.output_settings", "Output settings"),
                                     QStringLiteral("folder_open"), m_output));

    // m_summary is passed by address for the builder to fill in; setValues() later writes its text
    // through that pointer.
    m_summaryBox = buildPdfSummaryBox(theme, QStringLiteral("pdf_extract_summary"), &m_summary, content);
    column->addWidget(m_summaryBox);
    column->addStretch();
    Q_UNUSED(scheme);
    // Default values give the state without a file: quick chips disabled, summary hidden, start
    // button disabled.
    setValues({});
}

PdfExtractOptionsPanel::~PdfExtractOptionsPanel() = default;

// Every call needs the complete set of values, because a field left at its default is shown as
// such: omitting outputPath, for instance, passes an empty folder to the selector.
void PdfExtractOptionsPanel::setValues(const PdfExtractOptionsValues &values)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    // An error takes the place of the hint whatever the page count. Without one, a 12-page file
    // shows "Valid range: 1-12", and a page count of 0 shows the general hint about commas. The
    // style is set on both paths so that the error colour doesn't stay behind.
    if (values.rangeError) {
        m_line->setText(*values.rangeError);
        m_line->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(m_theme.colorScheme.error)));
    } else {
        m_line->setText(values.pageCount > 0
                            ? i18n::tr(&m_container, QStringLiteral("document_tools.valid_range"),
                                       QStringLiteral("Valid range: 1-{max}, comma separated"),
                                       {{QStringLiteral("max"), values.pageCount}})
                            : i18n::tr(&m_container, QStringLiteral("document_tools.comma_separated_hint"),
                                       QStringLiteral("Use commas to separate multiple ranges")));
        m_line->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(semantic.textSecondary)));
    }
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setEnabled(values.pageCount >= 1);
    m_output->setFolder(values.outputPath);
    const bool summary = values.fileLoaded && values.selectedCount > 0;
    m_summaryBox->setVisible(summary);
    // The text is left alone while the box is hidden; it is written again before the box is next
    // of use.
    if (summary)
        m_summary->setText(i18n::tr(&m_container, QStringLiteral("document_tools.extract_page_count"),
                                    QStringLiteral("Extract {count} pages to a new PDF file"),
                                    {{QStringLiteral("count"), values.selectedCount}}));
    m_column->setProgress(values.extracting, 0, m_extractingText);
    m_start->setBusy(values.extracting);
    // Comes after setBusy(), so this condition has the last word on the enabled state. A range
    // error is not part of it: if pages are still selected the click goes through, and the page
    // answers with a failure card.
    m_start->setEnabled(values.fileLoaded && values.selectedCount > 0 && !values.extracting);
}

void PdfExtractOptionsPanel::setRangeText(const QString &text)
{
    // setText() moves the cursor to the end and drops the undo history, so an unchanged text is
    // not written again.
    if (m_range->text() != text)
        m_range->setText(text);
}
