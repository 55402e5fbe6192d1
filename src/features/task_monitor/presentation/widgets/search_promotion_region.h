#pragma once

#include "features/task_monitor/presentation/providers/promotion_request.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// A promotion slot. Promotions are not part of this edition yet, so the slot
// keeps its request and takes no space.
class SearchPromotionRegion final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchPromotionRegion)

public:
    SearchPromotionRegion(PromotionRequest request, QWidget *focusTarget, QWidget *parent = nullptr);
    ~SearchPromotionRegion() override;

    const PromotionRequest &request() const { return m_request; }
    void setRequest(const PromotionRequest &request);
    // Where the keyboard focus goes when the slot stops showing while it holds it.
    QWidget *focusTarget() const { return m_focusTarget; }

    QSize sizeHint() const override { return {0, 0}; }

private:
    PromotionRequest m_request;
    QPointer<QWidget> m_focusTarget;
};
