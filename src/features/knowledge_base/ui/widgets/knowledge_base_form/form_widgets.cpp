/*
 * Provides the building blocks of a form: a labelled text field, a notice box, a section title, a
 * removable label chip, an information chip and a switch row. Widgets are created without most of
 * their texts, which setters or the caller fill in later. Colours are written into style sheets
 * and pixmaps as plain values, so the classes with an applyTheme method run it at the end of
 * construction and need it again to pick up another theme. The two chips take their colours once,
 * on creation.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

// Weight and colour go into one style sheet, which replaces whatever sheet the label had before.
void styleSmallText(QLabel *label, const QColor &color, bool strong)
{
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; %1 color: %2;")
            .arg(strong ? QStringLiteral("font-weight: 600;") : QString(), ThemeContextX::cssColor(color)));
}

// Creates exactly one editor: a plain text edit for more than one line, otherwise a line edit. The
// other methods pick between them by testing m_line. Suffix and error labels always exist but stay
// hidden until they have text.
FormTextField::FormTextField(const QString &key, int lines, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(this);
    column->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    if (lines > 1) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setObjectName(key);
        // Lets Tab move on to the next field instead of inserting a tab character.
        m_plain->setTabChangesFocus(true);
        m_plain->setProperty("variant", QStringLiteral("input"));
        const int lineHeight = m_plain->fontMetrics().lineSpacing();
        // Height for the wanted number of lines plus 18 pixels of allowance: 3 lines at a line
        // spacing of 16 give 16 * 3 + 18 = 66.
        m_plain->setFixedHeight(lineHeight * lines + 18);
        connect(m_plain, &QPlainTextEdit::textChanged, this, &FormTextField::textEdited);
        m_label->setBuddy(m_plain);
        row->addWidget(m_plain, 1);
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(key);
        // Bound to textChanged, so despite its name the field's textEdited signal is also emitted
        // when setText changes the content from code.
        connect(m_line, &QLineEdit::textChanged, this, &FormTextField::textEdited);
        m_label->setBuddy(m_line);
        row->addWidget(m_line, 1);
    }
    m_suffix = new QLabel(this);
    m_suffix->hide();
    row->addWidget(m_suffix);
    column->addLayout(row);
    m_error = new QLabel(this);
    // Derived from the field's key, so a key "name" gives an error label called "name-error".
    m_error->setObjectName(key + QStringLiteral("-error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    // Comes last because it styles the label, suffix and error widgets created above.
    applyTheme();
}

FormTextField::~FormTextField() = default;

QString FormTextField::text() const
{
    return m_line ? m_line->text() : m_plain->toPlainText();
}

void FormTextField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_plain->setPlainText(text);
}

// Can be called again with other texts, for example after a language change. An empty suffix hides
// its label, so it takes no room beside the editor.
void FormTextField::setTexts(const QString &label, const QString &hint, const QString &suffix)
{
    m_label->setText(label);
    if (m_line)
        m_line->setPlaceholderText(hint);
    else
        m_plain->setPlaceholderText(hint);
    m_suffix->setText(suffix);
    m_suffix->setVisible(!suffix.isEmpty());
}

// An empty message clears the error and hides its label.
void FormTextField::setError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

QString FormTextField::error() const
{
    // Asks for visibility relative to the field, so an error is reported even while the form
    // around it is hidden or not yet shown; isVisible would be false then.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void FormTextField::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    styleSmallText(m_label, ThemeContextX::semantic(this).textSecondary, true);
    styleSmallText(m_error, theme.colorScheme.error);
    m_suffix->setStyleSheet(
        QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(theme.colorScheme.onSurfaceVariant)));
}

FormNoticeBox::FormNoticeBox(const QString &key, const QString &icon, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
{
    // Has to be set before applyTheme, which builds its style sheet selector from the object name.
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_mark = new QLabel(this);
    m_mark->setAlignment(Qt::AlignTop);
    row->addWidget(m_mark, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);
    applyTheme();
}

// Reuses labels and adds more when needed, but never deletes any: going from 3 lines to 1 leaves
// three labels, two of them hidden. Line colours are set here and not in applyTheme, so they
// follow a new theme with the next call.
void FormNoticeBox::setLines(const QList<Line> &lines)
{
    // Item 0 of the row is the icon and item 1 the text column. The cast depends on the order in
    // which the constructor adds them.
    auto *column = static_cast<QVBoxLayout *>(layout()->itemAt(1)->layout());
    while (m_labels.size() < lines.size()) {
        auto *label = new QLabel(this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
        m_labels.append(label);
    }
    const SemanticColors semantic = ThemeContextX::semantic(this);
    for (int i = 0; i < m_labels.size(); ++i) {
        QLabel *label = m_labels.at(i);
        const bool used = i < lines.size();
        label->setVisible(used);
        // A hidden label keeps its old text, which is why texts() filters by visibility.
        if (!used)
            continue;
        const Line &line = lines.at(i);
        label->setText(line.text);
        label->setStyleSheet(
            QStringLiteral("%1 %2 color: %3;")
                .arg(line.strong ? QStringLiteral("font-weight: 600;") : QString(),
                     line.small ? QStringLiteral("font-size: 12px;") : QString(),
                     ThemeContextX::cssColor(line.strong ? semantic.textPrimary : semantic.textSecondary)));
    }
}

QStringList FormNoticeBox::texts() const
{
    QStringList texts;
    for (const QLabel *label : m_labels) {
        if (label->isVisibleTo(this))
            texts << label->text();
    }
    return texts;
}

void FormNoticeBox::applyTheme()
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // Limited to this object by name, because QLabel derives from QFrame and a plain QFrame rule
    // would draw the border around every line as well.
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
                      .arg(objectName(), ThemeContextX::cssColor(semantic.border),
                           ThemeContextX::cssColor(semantic.surfaceSubtle)));
    m_mark->setPixmap(AppIcons::pixmap(m_icon, semantic.textSecondary, 18, devicePixelRatioF()));
}

// Takes a function for the colour instead of a value, so that applyTheme can ask for it anew and
// get the one of the current theme. The function must be callable, since the constructor already
// runs applyTheme.
FormSectionTitle::FormSectionTitle(const QString &icon, ColorOf color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(std::move(color))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_mark = new QLabel(this);
    row->addWidget(m_mark);
    m_title = new ElidingLabel(this);
    row->addWidget(m_title, 1);
    applyTheme();
}

void FormSectionTitle::setTitle(const QString &title)
{
    m_title->setFullText(title);
}

QString FormSectionTitle::title() const
{
    // Gives the whole title even when the label shows it shortened.
    return m_title->fullText();
}

void FormSectionTitle::applyTheme()
{
    m_mark->setPixmap(AppIcons::pixmap(m_icon, m_color(this), 18, devicePixelRatioF()));
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
}

FormLabelChip::FormLabelChip(const QString &label, const QString &deleteTip, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::knowledgeLabelChip());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The selector spells the name out, so it must equal what knowledgeLabelChip() returns; if
    // they differ, the chip loses its border.
    setStyleSheet(QStringLiteral("QFrame#knowledge-label-chip { border: 1px solid %1; border-radius: 8px; }")
                      .arg(ThemeContextX::cssColor(semantic.border)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 4, 2);
    row->setSpacing(2);
    auto *text = new QLabel(label, this);
    text->setObjectName(MCPDebugKeys::knowledgeLabelChipText());
    row->addWidget(text);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(MCPDebugKeys::knowledgeLabelChipDelete());
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(deleteTip);
    // The button has an icon and no text, so screen readers need a name for it.
    m_delete->setAccessibleName(deleteTip);
    m_delete->setIcon(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 16));
    m_delete->setIconSize(QSize(16, 16));
    // The chip just reports the request; removing the label and the chip is up to the receiver.
    connect(m_delete, &QToolButton::clicked, this, &FormLabelChip::deleteRequested);
    row->addWidget(m_delete);
}

// Label "Size" and value "3" give the text "Size: 3" and the object name
// "knowledge-info-chip-Size". The name contains the label as passed in, so it changes when the
// label does.
QLabel *formInfoChip(const QString &label, const QString &value, QWidget *parent)
{
    auto *chip = new QLabel(label + QStringLiteral(": ") + value, parent);
    chip->setObjectName(QStringLiteral("knowledge-info-chip-") + label);
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    chip->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; padding: 3px 8px; border-radius: 6px;"
                                       " border: 1px solid %1; background: %2; color: %3; }")
                            .arg(ThemeContextX::cssColor(semantic.border),
                                 ThemeContextX::cssColor(semantic.surfaceMuted),
                                 ThemeContextX::cssColor(semantic.textPrimary)));
    return chip;
}

// Returns the row and hands out its three inner widgets through the pointers, which are written
// without a check and must not be null. The row is their parent and deletes them with itself.
// Title and subtitle start empty for the caller to fill.
QWidget *formSwitchRow(QWidget *parent, const QString &key, QLabel **title, QLabel **subtitle, ToggleSwitch **toggle)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    *title = new QLabel(row);
    (*title)->setWordWrap(true);
    texts->addWidget(*title);
    *subtitle = new QLabel(row);
    (*subtitle)->setWordWrap(true);
    texts->addWidget(*subtitle);
    // The texts take the free width and wrap within it, while the switch keeps its size at the
    // right edge.
    layout->addLayout(texts, 1);
    *toggle = new ToggleSwitch(row);
    (*toggle)->setObjectName(key);
    layout->addWidget(*toggle, 0, Qt::AlignVCenter);
    return row;
}
