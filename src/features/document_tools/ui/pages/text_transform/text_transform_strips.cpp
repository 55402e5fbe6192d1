/*
 * Builds two strips of buttons from the transform catalogue: category tabs that scroll sideways,
 * and transform chips that wrap. The buttons are created once, in the constructors; later calls
 * change which are checked or shown. The strips don't know each other: a tab click can end in
 * currentChanged and a chip click ends in chosen, and the owner answers through showCategory. The
 * tab strip starts with no tab marked, so a first setCurrentIndex call is needed to mark one.
 */
#include "features/document_tools/ui/pages/text_transform/text_transform_strips.h"

#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_catalog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace {

// A transparent row inside a sideways-scrolling area.
QHBoxLayout *makeStripRow(QScrollArea *area, const ThemeData &theme, const QMargins &margins, int spacing)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0 16px 2px 16px; }"
                       "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 40px; }"
                       "QScrollBar::handle:horizontal:hover { background: %2; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                       "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
            .arg(cssColor(withOpacity(theme.colorScheme.outline, 0.35)),
                 cssColor(withOpacity(theme.colorScheme.outline, 0.6))));
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::textTransformStripContent());
    // The id selector keeps the rule off the buttons inside. It matches as long as the object name
    // set above is this same text.
    content->setStyleSheet(QStringLiteral("#text_transform_strip_content { background: transparent; }"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // setWidget switches autoFillBackground on for the widget it takes, so this has to come after
    // it, or the content would fill itself with the palette colour.
    content->setAutoFillBackground(false);
    return row;
}

} // namespace

TextTransformTabStrip::TextTransformTabStrip(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(MCPDebugKeys::textTransformTabs());
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHBoxLayout *row = makeStripRow(this, theme, QMargins(16, 0, 16, 0), 4);
    const ColorScheme &scheme = theme.colorScheme;
    // An unchecked tab already has a 2px bottom border, a transparent one, so checking it colours
    // the line without making the button taller.
    const QString style =
        QStringLiteral("QPushButton { border: none; border-bottom: 2px solid transparent; border-radius: 0; "
                       "padding: 10px 16px; background: transparent; color: %1; font-size: 14px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:checked { color: %2; border-bottom-color: %2; font-weight: 600; }")
            .arg(cssColor(scheme.onSurfaceVariant), cssColor(scheme.primary),
                 cssColor(withOpacity(scheme.primary, 0.06)));
    const QList<TextTransformCategory> &categories = TextTransformCatalog::categories();
    // A button's place in m_tabs is its category's place in the catalogue, and currentChanged
    // reports that number.
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const TextTransformCategory &category = categories.at(i);
        auto *tab = new QPushButton(i18n::tr(&container, category.labelKey, category.label), widget());
        tab->setObjectName(MCPDebugKeys::textTransformCategory(category.id));
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setStyleSheet(style);
        const int index = int(i);
        connect(tab, &QPushButton::clicked, this, [this, index] { setCurrentIndex(index); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    row->addStretch();
    // Room for the horizontal scroll bar is reserved up front, so the tabs are not squeezed when
    // the bar appears in a narrow window.
    setFixedHeight(widget()->sizeHint().height() + horizontalScrollBar()->sizeHint().height());
}

TextTransformTabStrip::~TextTransformTabStrip() = default;

void TextTransformTabStrip::setCurrentIndex(int index)
{
    // An index outside the tabs is ignored: the marked tab stays and nothing is emitted.
    if (index < 0 || index >= m_tabs.size())
        return;
    // This runs before the check for an unchanged index on purpose. A click on the current tab has
    // already unchecked it; with tab 2 current, the loop checks tab 2 again, and the return below
    // then skips the signal.
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs.at(i)->setChecked(i == index);
    if (index == m_current)
        return;
    // Stored before the signal, so a slot that reads currentIndex() gets the new tab.
    m_current = index;
    ensureWidgetVisible(m_tabs.at(index), 16, 0);
    Q_EMIT currentChanged(index);
}

TextTransformOptionStrip::TextTransformOptionStrip(ProviderContainer &container, const ThemeData &theme,
                                                   QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(MCPDebugKeys::textTransformOptions());
    setFocusPolicy(Qt::NoFocus);
    // The chips wrap onto further rows: a row that ran on past the right edge
    // hid the options that did not fit.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::textTransformStripContent());
    content->setStyleSheet(QStringLiteral("#text_transform_strip_content { background: transparent; }"));
    m_wrap = new WrapLayout(content, 8, 8);
    m_wrap->setContentsMargins(16, 8, 16, 8);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // Chips for the whole catalogue are made here, whatever their category; showCategory later
    // picks the visible ones. m_chips finds a chip by key, while m_order keeps the catalogue order
    // that a hash would lose.
    for (const TextTransformInfo &info : TextTransformCatalog::transforms()) {
        QPushButton *chip = makeChoiceChip(theme, TextTransformCatalog::label(&container, info), info.icon, content);
        chip->setObjectName(MCPDebugKeys::textTransformOption(info.key));
        const QString key = info.key;
        connect(chip, &QPushButton::clicked, this, [this, chip, key] {
            // A checkable button has toggled itself by the time clicked arrives, so this puts the
            // earlier state back. It must precede the signal, or it would undo what a slot sets
            // through showCategory.
            chip->setChecked(!chip->isChecked()); // the page decides what is checked
            Q_EMIT chosen(key);
        });
        m_wrap->addWidget(chip);
        m_chips.insert(key, chip);
        m_order << chip;
    }
    fitHeight();
}

void TextTransformOptionStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The height depends on the width, so the resize that this causes at the same width arrives at
    // the same height and settles.
    fitHeight();
}

void TextTransformOptionStrip::fitHeight()
{
    // Before the first layout the width may be 0, and 600 stands in for it. With no frame and both
    // scroll bars off, the strip's own width is also the width the chips have.
    const int w = width() > 0 ? width() : 600;
    setFixedHeight(std::max(1, m_wrap->heightForWidth(w)));
}

TextTransformOptionStrip::~TextTransformOptionStrip() = default;

void TextTransformOptionStrip::showCategory(const QString &category, const QString &selected)
{
    for (const TextTransformInfo &info : TextTransformCatalog::transforms()) {
        // Relies on the catalogue still holding the keys it had at construction, since value()
        // gives null for a key without a chip. A selected key from another category is checked but
        // stays hidden.
        QPushButton *chip = m_chips.value(info.key);
        chip->setVisible(info.category == category);
        chip->setChecked(info.key == selected);
    }
    // The set of visible chips has changed, so remembered layout sizes are dropped before the
    // height is measured again.
    m_wrap->invalidate();
    fitHeight();
}

QStringList TextTransformOptionStrip::shownKeys() const
{
    QStringList keys;
    for (QPushButton *chip : m_order) {
        // isHidden reflects what showCategory asked for, even while the page itself is not on
        // screen; isVisible would be false until the ancestors are shown too.
        if (!chip->isHidden())
            keys << m_chips.key(chip);
    }
    return keys;
}
