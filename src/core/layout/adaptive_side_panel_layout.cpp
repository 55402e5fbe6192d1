/*
 * Places a primary widget and a side panel next to each other when there is room, and stacks them
 * with the panel below when there is not. Each resize runs arrange(), which makes that choice,
 * sets both geometries by hand and tells the scope its axis. The scope wraps the panel, paints its
 * fill and divider, and lets widgets inside find the current axis through maybeAxisOf.
 */
#include "core/layout/adaptive_side_panel_layout.h"

#include "core/debug/keys/core.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

AdaptiveSidePanelScope::AdaptiveSidePanelScope(QWidget *panel, std::optional<QColor> fill,
                                               std::optional<QColor> divider, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_divider(std::move(divider))
{
    setObjectName(MCPDebugKeys::adaptiveSidePanel());
    std::vector<QColor *> colors;
    for (std::optional<QColor> *color : {&m_fill, &m_divider}) {
        // These pointers lead into the two members, so an optional that has a value here must not
        // be cleared while the colours are being followed.
        if (color->has_value())
            colors.push_back(&color->value());
    }
    keepColorsCurrent(this, std::move(colors));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (panel)
        layout->addWidget(panel);
}

AdaptiveSidePanelScope::~AdaptiveSidePanelScope() = default;

void AdaptiveSidePanelScope::setAxis(Qt::Orientation axis)
{
    // arrange() calls this on every resize; returning early keeps axisChanged to real changes.
    if (axis == m_axis)
        return;
    m_axis = axis;
    // The divider moves to the side that faces the primary content.
    if (m_divider)
        layout()->setContentsMargins(axis == Qt::Horizontal ? 1 : 0, axis == Qt::Vertical ? 1 : 0, 0, 0);
    update();
    Q_EMIT axisChanged(axis);
}

std::optional<Qt::Orientation> AdaptiveSidePanelScope::maybeAxisOf(const QWidget *context)
{
    // The search starts at the widget itself and goes outwards, so the nearest enclosing scope
    // answers when scopes are nested.
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (const auto *scope = qobject_cast<const AdaptiveSidePanelScope *>(w))
            return scope->axis();
    return std::nullopt;
}

void AdaptiveSidePanelScope::paintEvent(QPaintEvent *)
{
    if (!isDecorated())
        return;
    QPainter painter(this);
    if (m_fill)
        painter.fillRect(rect(), *m_fill);
    if (m_divider) {
        // The line fills the one-pixel margin that setAxis leaves free: the left edge when side by
        // side, the top edge when stacked.
        if (m_axis == Qt::Horizontal)
            painter.fillRect(QRect(0, 0, 1, height()), *m_divider);
        else
            painter.fillRect(QRect(0, 0, width(), 1), *m_divider);
    }
}

AdaptiveSidePanelLayout::AdaptiveSidePanelLayout(QWidget *primary, QWidget *sidePanel, AdaptiveSidePanelOptions options,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_primary(primary)
    , m_options(std::move(options))
{
    setObjectName(MCPDebugKeys::adaptiveSidePanelLayout());
    if (m_primary)
        m_primary->setParent(this);
    m_scope = new AdaptiveSidePanelScope(sidePanel, m_options.sidePanelColor, m_options.dividerColor, this);
    // setAxis does nothing for an unchanged axis, so the top margin of the stacked form is set
    // here as well.
    if (m_options.dividerColor)
        m_scope->layout()->setContentsMargins(0, 1, 0, 0);
}

AdaptiveSidePanelLayout::~AdaptiveSidePanelLayout() = default;

double AdaptiveSidePanelLayout::sidePanelWidthFor(double width) const
{
    return AppLayoutConstraints::proportionalWidth(width, m_options.sidePanelWidthFactor, m_options.minSidePanelWidth,
                                                   m_options.maxSidePanelWidth);
}

QSize AdaptiveSidePanelLayout::sizeHint() const
{
    const QSize primary = m_primary ? m_primary->sizeHint() : QSize();
    const QSize panel = m_scope->sizeHint();
    return QSize(std::max(primary.width(), panel.width()), primary.height() + panel.height());
}

QSize AdaptiveSidePanelLayout::minimumSizeHint() const
{
    // The width stays 0 so that a parent can shrink this widget far enough to make it stack. The
    // height is reserved only when stacked: a primary minimum of 200.5 counts as 201, plus the
    // panel's own minimum.
    if (m_sideBySide || !m_options.stackedPrimaryMinHeight)
        return QSize(0, 0);
    return QSize(0,
                 static_cast<int>(std::ceil(*m_options.stackedPrimaryMinHeight)) + m_scope->minimumSizeHint().height());
}

void AdaptiveSidePanelLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void AdaptiveSidePanelLayout::arrange()
{
    const double w = width();
    const int h = height();
    const AdaptiveSidePanelOptions &o = m_options;
    const bool wasSideBySide = m_sideBySide;
    m_sideBySide = AppLayoutConstraints::canUseAdaptiveSidePanel(w, o.gap, o.maxSidePanelWidth, o.minPrimaryWidth,
                                                                 o.minSidePanelWidth, o.sidePanelWidthFactor);
    // minimumSizeHint depends on the arrangement once a primary minimum is set, so the parent
    // layout has to ask again when it flips.
    if (m_sideBySide != wasSideBySide && o.stackedPrimaryMinHeight)
        updateGeometry();
    if (m_sideBySide) {
        const int panel = static_cast<int>(std::lround(sidePanelWidthFor(w)));
        const int gap = o.gap > 0 ? static_cast<int>(std::lround(o.gap)) : 0;
        // The panel and gap are rounded first and the primary takes the rest, so no stray pixel
        // appears: width 1000, panel 320 and gap 16 leave 664, and the panel starts at 680.
        const int primary = std::max(0, width() - panel - gap);
        if (m_primary)
            m_primary->setGeometry(0, 0, primary, h);
        m_scope->setGeometry(primary + gap, 0, panel, h);
        m_scope->setAxis(Qt::Horizontal);
        return;
    }
    int panelHeight = 0;
    if (o.stackedSidePanelMaxHeight) {
        const int natural = m_scope->sizeHint().height();
        // The smallest limit wins: a natural height of 300, a maximum of 240.8 and an available
        // height of 500 give 240.
        panelHeight = std::min({natural, static_cast<int>(std::floor(*o.stackedSidePanelMaxHeight)), h});
    } else {
        // At least 1, so two zero flex values do not divide by zero. Flex 2 and 1 at height 600
        // give the panel 200.
        const int total = std::max(1, o.primaryFlex + o.sidePanelFlex);
        panelHeight = h * o.sidePanelFlex / total;
    }
    if (o.stackedPrimaryMinHeight) {
        const int primaryMin = static_cast<int>(std::ceil(*o.stackedPrimaryMinHeight));
        // The panel gives way to the primary, but not below its own minimum. At height 500 with a
        // primary minimum of 300, a panel of 260 shrinks to 200; at height 350 with a panel
        // minimum of 120 it keeps 120, and the primary gets 230.
        panelHeight = std::min(panelHeight, std::max(h - primaryMin, m_scope->minimumSizeHint().height()));
    }
    if (m_primary)
        m_primary->setGeometry(0, 0, width(), h - panelHeight);
    m_scope->setGeometry(0, h - panelHeight, width(), panelHeight);
    m_scope->setAxis(Qt::Vertical);
}
