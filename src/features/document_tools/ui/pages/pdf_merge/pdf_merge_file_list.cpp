/*
 * Builds the widgets for single entries of the merge list: the card that shows a file and the
 * dialog that edits its page range. Both read the entry while they are being built and keep no
 * link to it, so a later change shows only on a newly built card. User actions go outward, from
 * the cards as signals with the entry id and from the dialog through a callback, and the receiver
 * is the one that changes the list.
 */
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_file_list.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/utils/format_utils.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// Uses the same format setting as the merge page's total size, so the two figures read alike.
QString PDFFile::formattedSize() const
{
    return formatBytes(size, byte_sizes::tenthsToMega);
}

// Both arguments are kept as references, not copied, so the container and the theme must outlive
// this object.
PdfMergeFileCards::PdfMergeFileCards(ProviderContainer &container, const ThemeData &theme, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_theme(theme)
{
}

PdfMergeFileCards::~PdfMergeFileCards() = default;

// The theme is read afresh on each call, so a card built after a theme change has the new colours.
// Nothing here remembers the card; it is the caller's to place.
QWidget *PdfMergeFileCards::card(const PDFFile &file)
{
    ProviderContainer &container = m_container;
    const ThemeData &theme = m_theme;
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto t = [&container](const char *key, const char *fallback, const TrArgs &args = {}) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
    };
    QLabel *box = makeIconLabel(QStringLiteral("picture_as_pdf"), status.error, 22);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColor(withOpacity(status.error, 0.1))));

    auto *detail = new QWidget;
    auto *detailRow = new QHBoxLayout(detail);
    detailRow->setContentsMargins(0, 0, 0, 0);
    detailRow->setSpacing(8);
    detailRow->addWidget(
        makeTextLabel(file.formattedSize(), theme.textTheme.bodySmall, semantic.textSecondary, detail));
    // An entry gets either the mark or the page tag: with a problem set, its page count is not
    // shown.
    if (file.problem) {
        QLabel *mark = makeDocumentUnreadableMark(container, theme, *file.problem, detail);
        mark->setObjectName(MCPDebugKeys::pdfMergeFileUnreadable());
        detailRow->addWidget(mark);
    } else {
        QLabel *tag = makeTextLabel(
            t("document_tools.total_pages_label", "Total Pages: {count}", {{QStringLiteral("count"), file.pageCount}}),
            theme.textTheme.labelSmall, scheme.primary, detail);
        tag->setObjectName(MCPDebugKeys::pdfMergeTotalPagesTag());
        tag->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 1px 6px; }")
                               .arg(cssColor(withOpacity(scheme.primary, 0.1))));
        detailRow->addWidget(tag);
    }
    detailRow->addStretch();

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(2);
    // The click handlers run after this call has ended, when the reference to the entry may no
    // longer hold, so they capture the id by value.
    const int id = file.entryId;
    // The button also displays the current range: the typed text as it stands, or the "All Pages"
    // text when none is set.
    QPushButton *range = makeTextButton(file.pageRange ? *file.pageRange : t("document_tools.all_pages", "All Pages"),
                                        QStringLiteral("filter_list"), scheme.primary, buttons);
    range->setObjectName(MCPDebugKeys::pdfMergeRangeButton());
    // With this object as the context, the connection ends when either it or the button is
    // destroyed, so the captured pointer is not used after that.
    connect(range, &QPushButton::clicked, this, [this, id] { Q_EMIT rangeRequested(id); });
    buttonRow->addWidget(range);
    QToolButton *preview = makeIconButton(QStringLiteral("visibility"), t("document_tools.preview", "Preview"),
                                          scheme.onSurfaceVariant, buttons);
    preview->setObjectName(MCPDebugKeys::pdfMergePreview());
    connect(preview, &QToolButton::clicked, this, [this, id] { Q_EMIT previewRequested(id); });
    buttonRow->addWidget(preview);
    QToolButton *remove =
        makeIconButton(QStringLiteral("close"), t("document_tools.delete", "Delete"), scheme.onSurfaceVariant, buttons);
    remove->setObjectName(MCPDebugKeys::pdfMergeDelete());
    connect(remove, &QToolButton::clicked, this, [this, id] { Q_EMIT removeRequested(id); });
    buttonRow->addWidget(remove);

    auto *card = new DocumentEntryCard(theme, file.entryId, box, file.name, detail, buttons, 2);
    card->setObjectName(MCPDebugKeys::pdfMergeFileCard());
    // The rule selects by object name, which keeps the border and background off the child
    // widgets. It takes effect only while the name set above is the same as the one written in the
    // sheet.
    card->setStyleSheet(
        QStringLiteral("#pdf_merge_file_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.7))));
    return card;
}

// Returns without waiting for an answer. OK delivers the text later through onAccepted; Cancel
// calls nothing. The text is not checked here, so telling a usable range from a faulty one is left
// to the receiver. The entry is read only during this call and may change or vanish while the
// dialog is open.
ResponsiveDialog *openPageRangeDialog(ProviderContainer &container, const ThemeData &theme, QWidget *parent,
                                      const PDFFile &file, std::function<void(const QString &)> onAccepted)
{
    auto t = [&container](const char *key, const char *fallback, const TrArgs &args = {}) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
    };
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::pdfMergeRangeDialog());
    dialog->setTitle(t("document_tools.set_page_range", "Set Page Range"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *name = makeTextLabel(t("document_tools.file_label", "File: {name}", {{QStringLiteral("name"), file.name}}),
                                 theme.textTheme.bodyMedium, theme.colorScheme.onSurface, content);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addWidget(makeTextLabel(
        t("document_tools.total_pages_label", "Total Pages: {count}", {{QStringLiteral("count"), file.pageCount}}),
        theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, content));
    column->addSpacing(16);
    const QString label = t("document_tools.page_range", "Page Range");
    column->addWidget(makeTextLabel(label, theme.textTheme.labelLarge, theme.colorScheme.onSurface, content));
    // An unset range and an empty one look the same in the field, so the receiver has to take
    // empty text as "no range".
    auto *field = new QLineEdit(file.pageRange.value_or(QString()), content);
    field->setObjectName(MCPDebugKeys::pdfMergeRangeField());
    field->setAccessibleName(label);
    field->setPlaceholderText(
        t("document_tools.page_range_hint", "Click pages on the left to select, or enter page ranges"));
    field->setMinimumHeight(36);
    column->addWidget(field);
    dialog->setContent(content);
    QPushButton *cancel = makeTextButton(t("document_tools.cancel", "Cancel"), {}, theme.colorScheme.primary, dialog);
    cancel->setObjectName(MCPDebugKeys::pdfMergeRangeCancel());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    QPushButton *ok = makeFilledButton(t("document_tools.ok", "OK"), {}, theme, dialog);
    ok->setObjectName(MCPDebugKeys::pdfMergeRangeOk());
    // The callback is moved into the handler, which keeps it alive past the end of this function.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, onAccepted = std::move(onAccepted)] {
        // The text is taken before accept(), so the callback needs neither the field nor the
        // dialog once it has closed.
        const QString text = field->text().trimmed();
        dialog->accept();
        onAccepted(text);
    });
    dialog->addAction(ok);
    // open() is window-modal but does not block as exec() would, so the caller gets the pointer
    // while the dialog is still showing.
    dialog->open();
    return dialog;
}
