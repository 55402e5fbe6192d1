#include "core/layout/centred_page_scroll.h"

#include "core/layout/app_layout_constraints.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

CentredPageScroll::CentredPageScroll(QWidget *parent, Column column)
    : QScrollArea(parent), m_column(column)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    if (m_column.top)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QVBoxLayout(page);
    if (!m_column.top)
        centre->addStretch();
    m_content = new QWidget(page);
    centre->addWidget(m_content, 0, Qt::AlignHCenter);
    centre->addStretch();
    setWidget(page);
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
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(width()));
    // A form page scrolls: its column leaves room for the scroll bar, so it
    // never has to scroll sideways.
    const int available = m_column.top ? width() - verticalScrollBar()->sizeHint().width() : width();
    m_content->setFixedWidth(contentWidthFor(available, m_column));
    widget()->layout()->setContentsMargins(padding, padding, padding, padding);
}
