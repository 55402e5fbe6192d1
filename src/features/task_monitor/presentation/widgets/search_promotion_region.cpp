/*
 * Keeps a promotion request and a weak focus target in a hidden widget; a new request is only
 * stored and redraws nothing.
 */
#include "features/task_monitor/presentation/widgets/search_promotion_region.h"

SearchPromotionRegion::SearchPromotionRegion(PromotionRequest request, QWidget *focusTarget, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_focusTarget(focusTarget)
{
    setObjectName(QStringLiteral("search_promotion_region"));
    // Even a later show() would give it no height.
    setFixedHeight(0);
    hide();
}

SearchPromotionRegion::~SearchPromotionRegion() = default;

void SearchPromotionRegion::setRequest(const PromotionRequest &request)
{
    m_request = request;
}
