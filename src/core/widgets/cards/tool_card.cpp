/*
 * Draws tool cards, groups them into titled sections and filters them by a search query. A section
 * asks the scope class which of its cards match, and that climbs the parent chain to the nearest
 * scope, so the answer depends on where the section sits at that moment. Cards and sections set
 * their icons and styles in applyTheme, which runs at the end of building the children and again
 * on a theme change. A card keeps its full texts as members, because its labels may hold shortened
 * ones.
 */
#include "core/widgets/cards/tool_card.h"

#include "core/debug/keys/convert.h"
#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_restyle.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {
// Doesn't shorten anything itself: the label wraps, and callers cap its height or replace its
// text. Plain text format shows any markup in the text literally.
QLabel *elidedLabel(QWidget *parent, const QString &text, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// At most two lines: the label is capped to two line heights of its font.
void capToTwoLines(QLabel *label)
{
    // Uses the font the label has now, so it has to run again when the font changes. A line
    // spacing of 18 gives a cap of 38.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
}

// The text broken into at most two lines of font within width (anywhere when
// a word is longer than a line); a longer text ends its second line with an
// ellipsis.
QString inTwoLines(const QString &text, const QFont &font, int width, bool *cut)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int secondStart = 0;
    *cut = false;
    // A third line is created just to learn that the text goes on. It sets the cut flag and is not
    // stored.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read, as it decides how much text the
        // line takes.
        line.setLineWidth(width);
        if (lines.size() == 2) {
            *cut = true;
            break;
        }
        if (lines.size() == 1)
            secondStart = line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Elides everything from the start of the second line, not that line alone, so the ellipsis
    // comes where the width runs out. With lines "Convert", "images and" and "files", the second
    // becomes "images and files" cut to the width.
    if (*cut)
        lines.last() = QFontMetrics(font).elidedText(text.mid(secondStart).simplified(), Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// Shows text in the label in at most two lines of its styled font.
void setTwoLineText(QLabel *label, const QString &text, int width)
{
    // A style sheet's font reaches the label when it is polished. Without this the text could be
    // measured in the old font.
    label->ensurePolished();
    bool cut = false;
    label->setText(inTwoLines(text, label->font(), width, &cut));
    // The full text is offered as a tooltip when it was cut; otherwise an empty one clears what an
    // earlier call left.
    label->setToolTip(cut ? text : QString());
    capToTwoLines(label);
}
} // namespace

ToolCard::ToolCard(const QString &icon, const QString &title, const QString &description, std::function<void()> onTap,
                   const std::optional<QString> &semanticLabel, int width, QWidget *parent)
    : TappableCard(std::move(onTap), parent)
    , m_iconName(icon)
    , m_title(title)
    , m_description(description)
{
    setObjectName(MCPDebugKeys::toolCard());
    // Has to come before applyTheme, which breaks the texts for this width.
    setFixedWidth(width);
    setAccessibleName(semanticLabel.value_or(title));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_icon = new QLabel(this);
    column->addWidget(m_icon);
    m_titleLabel = elidedLabel(this, title, "tool_card_title");
    column->addWidget(m_titleLabel);
    m_descriptionLabel = elidedLabel(this, description, "tool_card_description");
    column->addWidget(m_descriptionLabel);
    // The lines are broken here, so the labels never wrap them again.
    m_titleLabel->setWordWrap(false);
    m_descriptionLabel->setWordWrap(false);
    column->addStretch();
    applyTheme();
}

ToolCard::~ToolCard() = default;

void ToolCard::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_icon->setPixmap(AppIcons::pixmap(m_iconName, scheme.primary, 28, devicePixelRatioF()));
    m_titleLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 700));
    m_descriptionLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant));
    const QMargins margins = layout()->contentsMargins();
    // The default card of 180 leaves 180 - 16 - 16 = 148 for text.
    const int textWidth = width() - margins.left() - margins.right();
    // Runs after the style sheets are set, since the breaks depend on the font, and starts from
    // the stored texts, since the labels' own may already hold line breaks and an ellipsis.
    setTwoLineText(m_titleLabel, m_title, textWidth);
    setTwoLineText(m_descriptionLabel, m_description, textWidth);
    update();
}

void ToolCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const bool dark = scheme.isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(scheme.outlineVariant, dark ? 0.3 : 0.5), 1));
    painter.setBrush(dark ? ThemeContextX::of(this).card.fill : scheme.surfaceContainerLowest);
    // The half-pixel inset centres the 1-wide pen on the outermost pixels, so the border stays
    // sharp and isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (hasFocus()) {
        // The keyboard ring: over the border, in the focus colour.
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half of the 2-wide pen, so the ring fills the outer two pixels and hides the
        // border beneath.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

void ToolCard::changeEvent(QEvent *event)
{
    TappableCard::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

ToolCatalogSearchScope::ToolCatalogSearchScope(const QString &query, QWidget *parent)
    : QWidget(parent)
    , m_query(query)
{
}

ToolCatalogSearchScope::~ToolCatalogSearchScope() = default;

QString ToolCatalogSearchScope::queryOf(const QWidget *context)
{
    // The context itself is checked first, so a scope passed in answers with its own query.
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (const auto *scope = qobject_cast<const ToolCatalogSearchScope *>(w))
            return scope->query();
    return {};
}

std::vector<ToolCard *> ToolCatalogSearchScope::visibleTools(const QWidget *context, const QString &sectionTitle,
                                                             const std::vector<ToolCard *> &tools)
{
    const QString query = queryOf(context).trimmed();
    // A query of spaces is empty after trimming and filters nothing. A match in the section title
    // keeps every tool: "ima" shows all of a section named "Image tools", whatever the cards say.
    if (query.isEmpty() || sectionTitle.contains(query, Qt::CaseInsensitive))
        return tools;
    std::vector<ToolCard *> visible;
    for (ToolCard *tool : tools)
        if (tool->title().contains(query, Qt::CaseInsensitive)
            || tool->description().contains(query, Qt::CaseInsensitive))
            visible.push_back(tool);
    return visible;
}

// The accent is taken as a colour of the theme found through the parent, and a copy of that theme
// is kept so applyTheme can later tell whether the theme has changed.
ToolSection::ToolSection(const QString &title, const QString &icon, const QColor &accent, std::vector<ToolCard *> tools,
                         QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_iconName(icon)
    , m_accent(accent)
    , m_accentTheme(std::make_shared<const ThemeData>(ThemeContextX::of(parent)))
    , m_tools(std::move(tools))
{
    setObjectName(MCPDebugKeys::toolSection());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_header = new QWidget(this);
    m_header->setAccessibleName(title);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(36, 36);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);
    m_titleLabel = elidedLabel(m_header, title, MCPDebugKeys::text::toolSectionTitle);
    row->addWidget(m_titleLabel, 1);
    column->addWidget(m_header);
    auto *grid = new QWidget(this);
    auto *wrap = new WrapLayout(grid, 16, 16);
    // Adding a card makes it a child of the grid. This must happen before refreshVisibleTools, as
    // showing a card without a parent would open it as a window. The cards all stay in the layout,
    // which skips hidden ones.
    for (ToolCard *tool : m_tools)
        wrap->addWidget(tool);
    column->addWidget(grid);
    applyTheme();
    // Sees just the scopes above the parent given here, so moving the section under another scope
    // calls for a new refresh.
    refreshVisibleTools();
}

ToolSection::~ToolSection() = default;

// Shows the matching cards and hides the section when none match. It is shown again only if the
// previous call had found no match, so a section that other code hid while it had matches stays
// hidden.
void ToolSection::refreshVisibleTools()
{
    const std::vector<ToolCard *> visible = ToolCatalogSearchScope::visibleTools(this, m_title, m_tools);
    for (ToolCard *tool : m_tools)
        tool->setVisible(std::find(visible.begin(), visible.end(), tool) != visible.end());
    // Hidden, the section takes no room in its parent's layout.
    if (visible.empty())
        hide();
    else if (isHidden() && m_hiddenByScope)
        show();
    m_hiddenByScope = visible.empty();
}

int ToolSection::visibleToolCount() const
{
    // Counts by the filter, not by what is on screen, so the number also holds while the section
    // or its page is hidden.
    return static_cast<int>(ToolCatalogSearchScope::visibleTools(this, m_title, m_tools).size());
}

void ToolSection::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Equal themes leave the accent alone, so it isn't mapped twice. The mapping needs the old
    // theme, which is why the stored copy is replaced after it.
    if (!(*m_accentTheme == theme)) {
        m_accent = ThemeRestyle(*m_accentTheme, theme).color(m_accent, true);
        m_accentTheme = std::make_shared<const ThemeData>(theme);
    }
    m_icon->setPixmap(AppIcons::pixmap(m_iconName, m_accent, 20, devicePixelRatioF()));
    m_icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(ThemeContextX::cssColor(m_accent, 0.1)));
    m_titleLabel->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface, 1.0, 700));
    capToTwoLines(m_titleLabel);
}

void ToolSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
