#include "core/layout/centred_page_scroll.h"

#include "core/layout/app_layout_constraints.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

CentredPageScroll::CentredPageScroll(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *page = new QWidget;
    auto *centre = new QVBoxLayout(page);
    centre->addStretch();
    m_content = new QWidget(page);
    centre->addWidget(m_content, 0, Qt::AlignHCenter);
    centre->addStretch();
    setWidget(page);
}

CentredPageScroll::~CentredPageScroll() = default;

int CentredPageScroll::contentWidthFor(int width)
{
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(width));
    const int maxWidth = AppLayoutConstraints::isCompact(width) ? 560 : 760;
    return std::max(0, std::min(maxWidth, width - 2 * padding));
}

void CentredPageScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int padding = static_cast<int>(AppLayoutConstraints::pagePadding(width()));
    m_content->setFixedWidth(contentWidthFor(width()));
    widget()->layout()->setContentsMargins(padding, padding, padding, padding);
}
