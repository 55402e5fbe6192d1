#include "core/layout/centred_page_scroll.h"

#include "core/layout/app_layout_constraints.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

CentredPageScroll::CentredPageScroll(QWidget *parent, Column column)
    : QScrollArea(parent)
    , m_column(column)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A frame, not a stop: Tab goes to the controls inside, which scroll into view.
    setFocusPolicy(Qt::NoFocus);
    if (m_column.top)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QVBoxLayout(page);
    if (!m_column.top)
        centre->addStretch();
    m_content = new QWidget(page);
    // Placed by the side margins, not by an alignment: the layouts then
    // measure wrapped text at the column's own width.
    centre->addWidget(m_content);
    centre->addStretch();
    setWidget(page);
    viewport()->installEventFilter(this);
}

CentredPageScroll::~CentredPageScroll() = default;

int CentredPageScroll::contentWidthFor(int width, Column column)
{
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(width));
    const int maxWidth = AppLayoutConstraints::isCompact(width) ? column.compactMaxWidth : column.maxWidth;
    return std::max(0, std::min(maxWidth, width - 2 * padding));
}

void CentredPageScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeColumn();
}

bool CentredPageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QScrollArea::eventFilter(watched, event);
}

void CentredPageScroll::placeColumn()
{
    // The viewport leaves out a shown scroll bar; the page fills it.
    const int page = viewport()->width();
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(page));
    const int column = contentWidthFor(page, m_column);
    const int left = std::max(padding, (page - column) / 2);
    const int right = std::max(padding, page - column - left);
    m_content->setFixedWidth(column);
    widget()->layout()->setContentsMargins(left, padding, right, padding);
}
