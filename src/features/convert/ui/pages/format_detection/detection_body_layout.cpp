/*
 * Places a file area and an optional side panel by hand, leaving one pixel between them that
 * paintEvent() fills with the divider colour. A new size or a new panel runs arrange(), and
 * painting reads the panel's geometry back, so the line follows the gap.
 */
#include "features/convert/ui/pages/format_detection/detection_body_layout.h"

#include "core/debug/keys/convert.h"
#include "core/layout/app_layout_constraints.h"
#include "core/widgets/cards/deferred_delete.h"

#include <QtGui/QPainter>

#include <cmath>

DetectionBodyLayout::DetectionBodyLayout(QWidget *fileArea, const QColor &divider, QWidget *parent)
    : QWidget(parent)
    , m_fileArea(fileArea)
    , m_divider(divider)
{
    setObjectName(MCPDebugKeys::detectionBody());
    m_fileArea->setParent(this);
    arrange();
}

DetectionBodyLayout::~DetectionBodyLayout() = default;

void DetectionBodyLayout::setSidePanel(QWidget *panel)
{
    // Setting the same panel again must not go on, or the panel would be retired and kept at once.
    if (panel == m_panel)
        return;
    if (m_panel)
        deleteWidgetLater(m_panel);
    m_panel = panel;
    if (m_panel) {
        m_panel->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_panel->show();
    }
    arrange();
    update();
}

bool DetectionBodyLayout::isSideBySide() const
{
    return m_panel && AppLayoutConstraints::isMediumOrWider(width());
}

QRect DetectionBodyLayout::sidePanelGeometry() const
{
    return m_panel ? m_panel->geometry() : QRect();
}

void DetectionBodyLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DetectionBodyLayout::paintEvent(QPaintEvent *)
{
    if (!m_panel)
        return;
    QPainter painter(this);
    const QRect panel = m_panel->geometry();
    if (isSideBySide())
        painter.fillRect(QRect(panel.left() - 1, 0, 1, height()), m_divider);
    else
        painter.fillRect(QRect(0, panel.top() - 1, width(), 1), m_divider);
}

void DetectionBodyLayout::arrange()
{
    const int w = width();
    const int h = height();
    if (!m_panel) {
        m_fileArea->setGeometry(0, 0, w, h);
        return;
    }
    if (isSideBySide()) {
        // At a width of 1000 the panel takes 320 and the file area 679, which leaves column 679
        // for the line.
        const int panelWidth = int(std::lround(AppLayoutConstraints::toolSidePanelWidth(w, 0.32, 320)));
        m_fileArea->setGeometry(0, 0, w - panelWidth - 1, h);
        m_panel->setGeometry(w - panelWidth, 0, panelWidth, h);
    } else {
        const int listHeight = h * 3 / 5;
        m_fileArea->setGeometry(0, 0, w, listHeight);
        // A height of 500 gives 300 to the files, row 300 to the line and 199 to the panel. At
        // height 0 the sum is -1, hence the lower bound.
        m_panel->setGeometry(0, listHeight + 1, w, std::max(0, h - listHeight - 1));
    }
}
