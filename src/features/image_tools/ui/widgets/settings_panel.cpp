/*
 * Lays out the settings side of a tool page: headed groups of widgets, stacked in a framed panel
 * that scrolls below a fixed header. Callers build the setting widgets first, pass them to
 * sections, and pass the sections to the panel; the layouts take them over as children. Folding a
 * section only hides its body, so the widgets inside keep their state. The panel works out on each
 * paint which side its edge line belongs to, so it follows a change of layout.
 */
#include "features/image_tools/ui/widgets/settings_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// Without collapsible there is no toggle, initiallyExpanded is ignored and the body stays visible.
SettingsSection::SettingsSection(const ThemeData &theme, const QString &title, const QString &icon,
                                 const QList<QWidget *> &children, const QString &subtitle, bool collapsible,
                                 bool initiallyExpanded, QWidget *parent)
    : QWidget(parent)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(makeIconLabel(icon, theme.colorScheme.primary, 20, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleLabel = makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, this);
    titleLabel->setObjectName(MCPDebugKeys::settingsSectionTitle());
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    titles->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = makeTextLabel(subtitle, theme.textTheme.bodySmall, semantic.textSecondary, this);
        sub->setWordWrap(true);
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    QToolButton *toggle = nullptr;
    if (collapsible) {
        toggle = makeIconButton(QStringLiteral("expand_more"), title, semantic.textSecondary, this);
        header->addWidget(toggle);
    }
    column->addLayout(header);
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, collapsible ? 12 : 16, 0, 0);
    bodyColumn->setSpacing(12);
    // The layout belongs to m_body, so the children become its children and are hidden and
    // destroyed with it.
    for (QWidget *child : children)
        bodyColumn->addWidget(child);
    column->addWidget(m_body);
    // The toggle is null unless the section is collapsible, so it is connected only here, after
    // m_body exists for setExpanded().
    if (collapsible) {
        setExpanded(initiallyExpanded);
        connect(toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    }
}

SettingsSection::~SettingsSection() = default;

// A hidden body takes no room in the column, so the sections below move up.
void SettingsSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
}

SettingsPanel::SettingsPanel(const ThemeData &theme, const QString &title, const QList<QWidget *> &sections,
                             QWidget *trailing, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::settingsPanel());
    auto *column = new QVBoxLayout(this);
    // One pixel is kept free at the left and at the top, because child widgets paint over their
    // parent and would cover the edge line. Both sides are reserved since the line can change
    // sides.
    column->setContentsMargins(1, 1, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(10);
    headerRow->addWidget(makeIconLabel(QStringLiteral("tune"), theme.colorScheme.primary, 20, header));
    auto *titleLabel = makeTextLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, header);
    titleLabel->setObjectName(MCPDebugKeys::settingsPanelTitle());
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    // A long title beside the trailing tabs ("Watermark Settings") wraps rather than being cut.
    titleLabel->setWordWrap(true);
    headerRow->addWidget(titleLabel, 1);
    if (trailing) {
        trailing->setParent(header);
        headerRow->addWidget(trailing);
    }
    column->addWidget(header);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    // A scroll area takes focus by default, which would add a tab stop that is not a setting.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Content follows the width of the view, which matters because there is no horizontal scroll
    // bar to reach anything beyond it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::settingsPanelContent());
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(0);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // Three sections get two dividers; one or none gets no divider.
        if (i > 0) {
            list->addSpacing(20);
            QWidget *divider = makeDividerLine(theme, Qt::Horizontal, content);
            divider->setObjectName(MCPDebugKeys::settingsPanelDivider());
            list->addWidget(divider);
            list->addSpacing(20);
            ++m_dividers;
        }
        list->addWidget(sections[i]);
    }
    // Takes up the spare height when the sections are shorter than the view, so they stay at the
    // top unstretched.
    list->addStretch();
    // The scroll area takes ownership of the content. The layout has to be installed before this
    // call for the content to be sized properly.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    setAttribute(Qt::WA_StyledBackground);
    // setWidget() makes the content fill its own background, which would cover the panel's, so
    // both get the same colour. A theme without a valid card fill falls back to the surface
    // colour.
    paintThemeBackground({this, content}, [](const ThemeData &now) {
        return now.card.fill.isValid() ? now.card.fill : now.colorScheme.surface;
    });
}

SettingsPanel::~SettingsPanel() = default;

// An enclosing side panel layout decides if there is one; otherwise the panel judges by its own
// width. Horizontal means it stands beside the primary area.
Qt::Orientation SettingsPanel::orientation() const
{
    if (const std::optional<Qt::Orientation> axis = AdaptiveSidePanelScope::maybeAxisOf(this))
        return *axis;
    return AppLayoutConstraints::isWide(width()) ? Qt::Horizontal : Qt::Vertical;
}

// The line is drawn after the frame so that it stays on top, at x = 0 or y = 0 within the margin
// the constructor keeps free.
void SettingsPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(m_theme.divider.color, 1));
    if (orientation() == Qt::Horizontal)
        painter.drawLine(0, 0, 0, height());
    else
        painter.drawLine(0, 0, width(), 0);
}
