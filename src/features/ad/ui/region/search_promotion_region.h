#pragma once

#include "core/state/providers.h"
#include "features/ad/domain/models/promotion_models.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class PromotionTile;
class QVBoxLayout;

// The slot a page puts into its content: the tile of its request's
// promotion while promotions are on, else nothing. A dismissal lasts until
// promotions are turned on again.
class SearchPromotionRegion final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchPromotionRegion)

public:
    // focusNode: the page's node that takes the focus when the tile goes from under it.
    SearchPromotionRegion(ProviderContainer &container, PromotionRequest request, QWidget *focusNode,
                          QWidget *parent = nullptr);
    ~SearchPromotionRegion() override;

    const PromotionRequest &request() const { return m_request; }
    void setRequest(const PromotionRequest &request);
    QWidget *focusNode() const { return m_focusNode; }
    PromotionTile *tile() const { return m_tile; }

    // Whether widget lies inside any promotion region.
    static bool containsFocusWidget(const QWidget *widget);

private:
    void onPreference(const PromotionPreference *previous, const PromotionPreference &next);
    void refresh();
    void showPromotion(const AsyncValue<PromotionResult> &value);
    void removeTile();

    ProviderContainer &m_container;
    PromotionRequest m_request;
    QPointer<QWidget> m_focusNode;
    bool m_dismissed = false;
    QVBoxLayout *m_layout = nullptr;
    PromotionTile *m_tile = nullptr;
    Subscription m_preference;
    std::optional<Subscription> m_promotion;
};
