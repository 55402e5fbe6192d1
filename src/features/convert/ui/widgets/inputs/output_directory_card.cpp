/*
 * Builds two framed rows for the output settings: one to edit a file name, one to show a folder
 * and ask for another. Neither touches the disk or opens a picker; they emit edited or
 * chooseRequested and leave the work to whoever is connected. The folder row keeps the full path
 * apart from the shortened text on screen and recomputes that text whenever the folder or the
 * card's size changes.
 */
#include "features/convert/ui/widgets/inputs/output_directory_card.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The selector is built from the card's object name, so the name must be set before this call.
// Selecting by name also keeps the border and background off the labels inside the card, which a
// bare property list would pass on to them.
void styleCard(QFrame *card, const ThemeData &theme)
{
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), cssColor(theme.colorScheme.surfaceContainerLow),
                                 cssColor(withOpacity(theme.colorScheme.outlineVariant, 0.6))));
}

} // namespace

OutputFileNameCard::OutputFileNameCard(ProviderContainer &container, const ThemeData &theme, const QString &fieldKey,
                                       QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::convertOutputFileNameCard());
    styleCard(this, theme);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // Pinned to the top because the text column beside it grows when the helper text wraps.
    row->addWidget(makeIconLabel(QStringLiteral("drive_file_rename_outline"), theme.colorScheme.primary, 22, this), 0,
                   Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    const QString label =
        i18n::tr(&container, QStringLiteral("document_tools.output_filename"), QStringLiteral("输出文件名"));
    column->addWidget(makeTextLabel(label, theme.textTheme.bodySmall, muted, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(fieldKey);
    m_field->setAccessibleName(label);
    m_field->setClearButtonEnabled(false);
    // textEdited fires for typing but not for setText, so a name filled in by code does not come
    // back as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &OutputFileNameCard::edited);
    // Return ends the input.
    connect(m_field, &QLineEdit::returnPressed, m_field, &QLineEdit::clearFocus);
    column->addWidget(m_field);
    QLabel *helper = makeTextLabel(i18n::tr(&container, QStringLiteral("document_tools.safe_output_hint"),
                                            QStringLiteral("文件已存在时会自动重命名，不会覆盖原文件")),
                                   theme.textTheme.bodySmall, muted, this);
    helper->setWordWrap(true);
    column->addWidget(helper);
    row->addLayout(column, 1);
}

OutputFileNameCard::~OutputFileNameCard() = default;

void OutputFileNameCard::setEditable(bool editable)
{
    // Both states move together: a disabled field also drops out of the tab order. Code can still
    // change the text with setText while the field is locked.
    m_field->setReadOnly(!editable);
    m_field->setEnabled(editable);
}

OutputFolderCard::OutputFolderCard(ProviderContainer &container, const ThemeData &theme, const QString &buttonKey,
                                   QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::convertOutputFolderCard());
    styleCard(this, theme);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(makeIconLabel(QStringLiteral("folder"), theme.colorScheme.primary, 22, this));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        makeTextLabel(i18n::tr(&container, QStringLiteral("document_tools.output_dir"), QStringLiteral("输出目录")),
                      theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this));
    m_path = makeTextLabel({}, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_path->setObjectName(MCPDebugKeys::convertOutputFolderPath());
    m_path->setMinimumWidth(40);
    // With the Ignored policy the text's own width has no say in the layout. Otherwise a long path
    // would widen the card, and the label could not shrink to the point where elide shortens it.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_path);
    row->addLayout(column, 1);
    m_choose = makeOutlinedButton(i18n::tr(&container, QStringLiteral("common.select"), QStringLiteral("选择")),
                                  QStringLiteral("folder_open"), theme, this);
    m_choose->setObjectName(buttonKey);
    connect(m_choose, &QPushButton::clicked, this, &OutputFolderCard::chooseRequested);
    row->addWidget(m_choose);
}

OutputFolderCard::~OutputFolderCard() = default;

void OutputFolderCard::setFolder(const QString &folder)
{
    // The full path goes into the field and the tooltip; only the label gets the shortened form.
    m_folder = folder;
    m_path->setToolTip(folder);
    elide();
}

QString OutputFolderCard::folderText() const
{
    // Read from the field, since the label's text may have its middle cut out.
    return m_folder;
}

void OutputFolderCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The layout has already given the label its new width when this handler runs, so the text is
    // cut for the current size.
    elide();
}

void OutputFolderCard::elide()
{
    // Cutting starts from m_folder each time, so a path shortened in a narrow card comes back in
    // full when the card widens. The floor of 40 matches the label's minimum width: a width of 25
    // is treated as 40.
    m_path->setText(m_path->fontMetrics().elidedText(m_folder, Qt::ElideMiddle, std::max(40, m_path->width())));
}
