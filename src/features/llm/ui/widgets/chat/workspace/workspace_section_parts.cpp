/*
 * Provides the building blocks of the workspace's sections: cards, icon and text labels, a status
 * card that tells assistive technology about its changes, a bulleted list and an entry that opens
 * and closes. The entry pairs a header button with a body, and the button's checked state is the
 * one record of being open. Its toggled signal leads to setExpanded(), which shows or hides the
 * body and swaps the chevron. Style sheet colours are taken from the theme at construction,
 * whereas the header reads the theme each time it paints.
 */
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QAccessible>
#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace run_workspace {

// QLabel derives from QFrame, so the rule names the card's id; a bare QFrame rule would draw a box
// around each label inside. The card comes without a layout, which the caller adds.
QFrame *workspaceCard(QWidget *parent, const QString &objectName)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
            .arg(objectName, theme.colorScheme.outlineVariant.name(), theme.colorScheme.surfaceContainerLow.name()));
    return card;
}

// The label is 4 pixels larger than the icon, so an 18 pixel icon sits centred in a 22 pixel
// square. Without a parent the pixel ratio falls back to 1.0.
QLabel *iconLabel(QWidget *parent, const QString &icon, const QColor &colour, int size)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(AppIcons::pixmap(icon, colour, size, parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

QLabel *smallText(QWidget *parent, const QString &text)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Markup in the text is shown as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Relative to the label's own font: 10 points become 9.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                             .arg(theme.colorScheme.onSurfaceVariant.name()));
    return label;
}

// The layout installs itself on the widget, which must not have one yet.
QVBoxLayout *plainColumn(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The choice between spinner and icon is made once, here; setTexts() later changes only the words.
StatusCard::StatusCard(const QString &icon, const QString &title, const QString &detail, bool busy, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
    , m_busy(busy)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    setObjectName(MCPDebugKeys::llmRunWorkspaceStatusCard());
    // The selector spells the object name out, so it must equal the key set just above; if they
    // differ, the card loses its border and background.
    setStyleSheet(QStringLiteral("QFrame#llm_run_workspace_status_card { border: 1px solid %1; border-radius: 8px; "
                                 "background: %2; }")
                      .arg(theme.colorScheme.outlineVariant.name(), theme.colorScheme.surfaceContainer.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    if (busy) {
        auto *spinner = new ProgressRing(theme.colorScheme.primary, 18, 2.0, this);
        spinner->setObjectName(MCPDebugKeys::llmRunWorkspaceStatusSpinner());
        row->addWidget(spinner, 0, Qt::AlignTop);
    } else {
        row->addWidget(iconLabel(this, icon, theme.colorScheme.onSurfaceVariant, 18), 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    column->addWidget(m_titleLabel);
    m_detailLabel = smallText(this, QString());
    column->addWidget(m_detailLabel);
    row->addLayout(column, 1);
    setAccessibleDescription(QString());
    // Comes last because it writes to both labels and announces the card.
    setTexts(title, detail);
}

// Updates labels and accessible name together, then announces them, even when the texts are the
// same as before.
void StatusCard::setTexts(const QString &title, const QString &detail)
{
    m_title = title;
    m_detail = detail;
    m_titleLabel->setText(title);
    m_detailLabel->setText(detail);
    // Hidden when empty, so no blank line is left under the title.
    m_detailLabel->setVisible(!detail.isEmpty());
    // The inner texts are read through the card's own name only.
    m_titleLabel->setAccessibleName(QStringLiteral(" "));
    // A space rather than an empty string: with an empty name Qt falls back to the label's own
    // text, and it would be read twice.
    m_detailLabel->setAccessibleName(QStringLiteral(" "));
    // Title "A" with detail "B" is read as "A。B"; without a detail the title stands alone.
    setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral("。") + detail);
    announce();
}

// Sends the name change for the card as a whole, which a screen reader can then speak without the
// focus moving.
void StatusCard::announce()
{
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Gives each fact its own row in the order received, duplicates included; an empty list leaves an
// empty widget.
FactWrap::FactWrap(const QStringList &facts, QWidget *parent)
    : QWidget(parent)
    , m_facts(facts)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const QString &fact : facts) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *bullet = new QLabel(QStringLiteral("•"), this);
        bullet->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                  .arg(theme.colorScheme.onSurfaceVariant.name()));
        // Aligned to the top, so the bullet stays beside the first line when the fact wraps.
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(smallText(this, fact), 1);
        column->addLayout(row);
    }
}

// Being checkable is what lets the button hold the open state. The hover attribute makes Qt
// repaint when the pointer enters or leaves, which paintEvent() relies on.
EntryHeaderButton::EntryHeaderButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The button has no text or icon of its own, so its size comes from the layout placed inside it;
// the fixed size serves only until there is one.
QSize EntryHeaderButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QSize(40, 24);
}

QSize EntryHeaderButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QSize(24, 24);
}

bool EntryHeaderButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

// Lets a wrapped title make the header taller on a narrow width; -1 is Qt's answer for a height
// that does not depend on width.
int EntryHeaderButton::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

// Paints only a faint rounded background, as the child labels draw the content. Keyboard focus
// takes precedence over hover: when both apply, the opacity is 0.10 and not 0.06.
void EntryHeaderButton::paintEvent(QPaintEvent *)
{
    const bool focused = hasFocus() && m_keyboardFocus;
    if (!underMouse() && !focused)
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.colorScheme.onSurface;
    fill.setAlphaF(focused ? 0.10 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 6, 6);
}

// Remembers whether focus came by Tab, Shift+Tab or a shortcut. A mouse click also gives focus but
// leaves the flag false, so the focus background does not linger after clicking.
void EntryHeaderButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void EntryHeaderButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// An empty icon name and a null subtitle are both allowed and simply left out. A given subtitle is
// reparented to the header, which then owns it.
ExpandableEntry::ExpandableEntry(const QString &icon, const QString &title, QWidget *subtitle, QWidget *parent)
    : QWidget(parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_header = new EntryHeaderButton(this);
    m_header->setObjectName(MCPDebugKeys::llmRunWorkspaceEntryHeader());
    m_header->setAccessibleName(title);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(4, 4, 4, 4);
    headerRow->setSpacing(8);
    if (!icon.isEmpty())
        headerRow->addWidget(iconLabel(m_header, icon, theme.colorScheme.onSurfaceVariant, 18), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, m_header);
    titleLabel->setWordWrap(true);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    // Lets clicks on the text reach the header button beneath, so the title works as part of it.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (subtitle) {
        subtitle->setParent(m_header);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(subtitle);
    }
    headerRow->addLayout(texts, 1);
    m_chevron = iconLabel(m_header, QStringLiteral("expand_more"), theme.colorScheme.onSurfaceVariant, 18);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(4, 0, 4, 4);
    m_bodyLayout->setSpacing(6);
    // Starts closed, matching the header's unchecked state and the expand_more chevron.
    m_body->setVisible(false);
    column->addWidget(m_body);
    // Mouse and keyboard both toggle the button, so this one connection covers them.
    connect(m_header, &QAbstractButton::toggled, this, [this](bool on) { setExpanded(on); });
}

bool ExpandableEntry::isExpanded() const
{
    return m_header->isChecked();
}

// Serves callers as well as the toggled signal. When called from code on a closed entry,
// setChecked() emits toggled and enters this method a second time; that inner call finds the state
// already equal, updates body and chevron and returns, and the outer call then repeats the same
// update without further effect.
void ExpandableEntry::setExpanded(bool expanded)
{
    const ThemeData &theme = ThemeContextX::of(this);
    if (m_header->isChecked() != expanded)
        m_header->setChecked(expanded);
    m_body->setVisible(expanded);
    m_chevron->setPixmap(AppIcons::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          theme.colorScheme.onSurfaceVariant, 18, devicePixelRatioF()));
}

} // namespace run_workspace
