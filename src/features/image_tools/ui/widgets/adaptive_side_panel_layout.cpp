/*
 * Places a primary widget and a panel by setting their geometry directly instead of using a Qt
 * layout. The constructor takes both in as children, and each resize runs arrange(), which gets
 * the mode from sideBySideFor() and the panel width from panelWidthFor(). arrangementChanged goes
 * out last, when geometry and stored mode already agree, so a listener can read isSideBySide() at
 * once.
 */
#include "features/image_tools/ui/widgets/adaptive_side_panel_layout.h"

#include "core/layout/app_layout_constraints.h"

#include <QtGui/QResizeEvent>

#include <algorithm>
#include <cmath>

AdaptiveSidePanelOptions editorSidePanelOptions()
{
    return {.primaryFlex = 3,
            .minPrimaryWidth = 560,
            .sidePanelWidthFactor = 0.3,
            .minSidePanelWidth = 300,
            .maxSidePanelWidth = 360,
            .gap = 0,
            .maxStackedPanelHeight = 380};
}

AdaptiveSidePanelLayout::AdaptiveSidePanelLayout(QWidget *primary, QWidget *panel, AdaptiveSidePanelOptions options,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_primary(primary)
    , m_panel(panel)
    , m_options(options)
{
    m_primary->setParent(this);
    m_panel->setParent(this);
    // Stores the mode before the first arrange(), so that call sees no change and emits nothing
    // during construction.
    m_sideBySide = sideBySideFor(width());
    arrange();
}

AdaptiveSidePanelLayout::~AdaptiveSidePanelLayout() = default;

double AdaptiveSidePanelLayout::panelWidthFor(double width) const
{
    return AppLayoutConstraints::proportionalWidth(width, m_options.sidePanelWidthFactor, m_options.minSidePanelWidth,
                                                   m_options.maxSidePanelWidth);
}

bool AdaptiveSidePanelLayout::sideBySideFor(double width) const
{
    return AppLayoutConstraints::canUseAdaptiveSidePanel(width, m_options.gap, m_options.maxSidePanelWidth,
                                                         m_options.minPrimaryWidth, m_options.minSidePanelWidth,
                                                         m_options.sidePanelWidthFactor);
}

std::optional<Qt::Orientation> AdaptiveSidePanelLayout::maybeAxisOf(const QWidget *widget)
{
    // A widget on the primary side does not match its own layout; the climb goes on and may still
    // match an outer one.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (const auto *layout = qobject_cast<const AdaptiveSidePanelLayout *>(parent)) {
            if (layout->panel() == w)
                return layout->isSideBySide() ? Qt::Horizontal : Qt::Vertical;
        }
    }
    return std::nullopt;
}

void AdaptiveSidePanelLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void AdaptiveSidePanelLayout::arrange()
{
    const int w = width();
    const int h = height();
    const bool side = sideBySideFor(w);
    if (side) {
        const int panel = int(std::lround(panelWidthFor(w)));
        const int gap = int(std::lround(m_options.gap));
        m_primary->setGeometry(0, 0, std::max(0, w - panel - gap), h);
        m_panel->setGeometry(w - panel, 0, panel, h);
    } else {
        // With a limit of 380 and a size hint of 250, h 600 gives max(250, 300) = 300, and h 900
        // gives 450 cut to 380. Without a limit, primaryFlex 3 and h 500 give 500 * 2 / 5 = 200.
        int panelHeight = 0;
        if (m_options.maxStackedPanelHeight)
            panelHeight = std::min(int(*m_options.maxStackedPanelHeight),
                                   std::max(m_panel->sizeHint().height(), h / 2));
        else
            panelHeight = h * 2 / (2 + std::max(1, m_options.primaryFlex));
        // A size hint of 250 in a height of 200 is cut to 200, so the primary's height reaches 0
        // but not below.
        panelHeight = std::clamp(panelHeight, 0, h);
        m_primary->setGeometry(0, 0, w, h - panelHeight);
        m_panel->setGeometry(0, h - panelHeight, w, panelHeight);
    }
    if (side != m_sideBySide) {
        m_sideBySide = side;
        Q_EMIT arrangementChanged(side);
    }
}
