/*
 * Shows one content widget and one settings widget in either of two arrangements that are both
 * built up front. The constructor creates a side-by-side host and a stacked scroll view as pages
 * of one stacked layout, and arrange() moves the two widgets into the page that fits.
 * resizeEvent() makes that choice again from the current width, so the same widgets, with their
 * state, survive each switch. Whichever page is hidden holds neither of them.
 */
#include "features/convert/ui/widgets/convert_tool_layout.h"

#include "core/debug/keys/convert.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

QScrollArea *scrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The inner widget follows the viewport's width; with the horizontal bar off, whatever is
    // still wider gets cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// A holder whose margins give the content its padding.
QWidget *padded(QWidget *child, int padding)
{
    auto *holder = new QWidget;
    // arrange() knows this throwaway holder by its object name and deletes it on the next switch,
    // so the name must stay unique to holders.
    holder->setObjectName(MCPDebugKeys::convertPadded());
    paintThemeBackground({holder});
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addWidget(child);
    column->addStretch();
    return holder;
}

} // namespace

ConvertToolLayout::ConvertToolLayout(const ThemeData &theme, QWidget *appBar, QWidget *content, QWidget *settings,
                                     QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_content(content)
    , m_settings(settings)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::convertToolLayout());
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    appBar->setParent(this);
    column->addWidget(appBar);
    m_body = new QWidget(this);
    auto *modes = new QStackedLayout(m_body);

    m_sideHost = new QWidget(m_body);
    auto *row = new QHBoxLayout(m_sideHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideMain = scrollArea(m_sideHost);
    m_sideMain->setObjectName(MCPDebugKeys::convertMainScroll());
    // Only this area has a stretch factor; the pane gets a fixed width, so the main area takes all
    // the width that is left.
    row->addWidget(m_sideMain, 3);
    m_divider = makeDividerLine(theme, Qt::Vertical, m_sideHost);
    row->addWidget(m_divider);
    m_sidePane = scrollArea(m_sideHost);
    m_sidePane->setObjectName(MCPDebugKeys::convertSettingsScroll());
    row->addWidget(m_sidePane);
    modes->addWidget(m_sideHost);

    m_stacked = scrollArea(m_body);
    m_stacked->setObjectName(MCPDebugKeys::convertStackedScroll());
    m_stackedColumn = new QWidget;
    m_stackedColumn->setObjectName(MCPDebugKeys::convertStackedColumn());
    paintThemeBackground({m_stackedColumn});
    auto *stackedLayout = new QVBoxLayout(m_stackedColumn);
    stackedLayout->setContentsMargins(24, 24, 24, 24);
    stackedLayout->setSpacing(16);
    m_paneFrame = new QFrame(m_stackedColumn);
    m_paneFrame->setObjectName(MCPDebugKeys::convertSettingsFrame());
    // The id selector limits the border to this frame and must match the object name set above, or
    // no border is drawn.
    m_paneFrame->setStyleSheet(QStringLiteral("#convert_settings_frame { border: 1px solid %1; border-radius: 12px; }")
                                   .arg(cssColor(theme.divider.color)));
    auto *paneColumn = new QVBoxLayout(m_paneFrame);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    m_stacked->setWidget(m_stackedColumn);
    modes->addWidget(m_stacked);
    column->addWidget(m_body, 1);
    // No real width is known yet, so 1280 stands in for it; the first resize event puts a wrong
    // guess right.
    arrange(AppLayoutConstraints::canUseToolSidePanel(1280));
}

ConvertToolLayout::~ConvertToolLayout() = default;

// The answer changes when the arrangement flips, so ask again after a resize instead of keeping
// the pointer.
QScrollArea *ConvertToolLayout::mainScroll() const
{
    return m_sideBySide ? m_sideMain : m_stacked;
}

void ConvertToolLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // arrange() returns early while the mode stays the same, so the pane's width has to be updated
    // here on each resize.
    arrange(AppLayoutConstraints::canUseToolSidePanel(width()));
    if (m_sideBySide)
        m_sidePane->setFixedWidth(int(AppLayoutConstraints::toolSidePanelWidth(width())));
}

void ConvertToolLayout::arrange(bool sideBySide)
{
    // m_arranged lets the very first call through even when it asks for stacked, which equals the
    // initial false of m_sideBySide.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    // Take both views out of wherever they stand now.
    if (QWidget *old = m_sideMain->takeWidget())
        old->setParent(nullptr);
    if (QWidget *old = m_sidePane->takeWidget())
        old->setParent(nullptr);
    // Deleting a layout item leaves its widget alive, so the content and the pane frame outlast
    // this loop.
    auto *stackedLayout = static_cast<QVBoxLayout *>(m_stackedColumn->layout());
    while (QLayoutItem *item = stackedLayout->takeAt(0))
        delete item;
    m_paneFrame->layout()->removeWidget(m_settings);
    // The parent is read before it is cleared, and the content leaves the holder before the
    // delete, which would otherwise destroy it too. The name check spares other parents, such as
    // the stacked column.
    QWidget *mainHolder = m_content->parentWidget();
    m_content->setParent(nullptr);
    if (mainHolder && mainHolder->objectName() == MCPDebugKeys::convertPadded())
        delete mainHolder;
    m_settings->setParent(nullptr);
    m_paneFrame->hide();

    auto *modes = static_cast<QStackedLayout *>(m_body->layout());
    if (sideBySide) {
        m_sideMain->setWidget(padded(m_content, 24));
        m_sidePane->setWidget(m_settings);
        m_sidePane->setFixedWidth(int(AppLayoutConstraints::toolSidePanelWidth(std::max(width(), 1))));
        modes->setCurrentWidget(m_sideHost);
    } else {
        stackedLayout->addWidget(m_content);
        m_paneFrame->layout()->addWidget(m_settings);
        stackedLayout->addWidget(m_paneFrame);
        stackedLayout->addStretch();
        m_paneFrame->show();
        modes->setCurrentWidget(m_stacked);
    }
    // Changing a widget's parent hides it, so both must be shown again explicitly.
    m_content->show();
    m_settings->show();
}
