/*
 * Shows at most one promotion tile inside a page and takes it away again. Two subscriptions drive
 * it: the one on the preference lasts as long as the widget, the one on the promotion exists only
 * while promotions are enabled and not dismissed. refresh opens or drops the second, showPromotion
 * turns its values into a tile or none, and removeTile clears up and hides the region.
 */
#include "features/ad/ui/region/search_promotion_region.h"

#include "core/debug/keys/ad.h"
#include "features/ad/presentation/providers/promotion_providers.h"
#include "features/ad/ui/tile/promotion_tile.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

SearchPromotionRegion::SearchPromotionRegion(ProviderContainer &container, PromotionRequest request, QWidget *focusNode,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_request(std::move(request))
    , m_focusNode(focusNode)
{
    setObjectName(MCPDebugKeys::searchPromotionRegion());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Nothing to show takes no room in the page.
    hide();
    m_preference = m_container.listen(
        promotionPreferenceProvider,
        [this](const PromotionPreference *previous, const PromotionPreference &next) { onPreference(previous, next); },
        true);
}

SearchPromotionRegion::~SearchPromotionRegion()
{
    m_promotion.reset();
}

bool SearchPromotionRegion::containsFocusWidget(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const SearchPromotionRegion *>(w))
            return true;
    }
    return false;
}

void SearchPromotionRegion::setRequest(const PromotionRequest &request)
{
    if (request == m_request)
        return;
    m_request = request;
    // The old subscription has to go first, because refresh returns early while one is held.
    m_promotion.reset();
    refresh();
}

void SearchPromotionRegion::onPreference(const PromotionPreference *previous, const PromotionPreference &next)
{
    const bool enabled = next.phase == PromotionPhase::enabled;
    // Only the change into enabled clears a dismissal; a repeated enabled state leaves it in
    // force.
    if (enabled && (!previous || previous->phase != PromotionPhase::enabled))
        m_dismissed = false;
    // This must come before refresh, while the focus is still inside the tile. Once the tile is
    // hidden, Qt picks the next focus widget itself.
    if (!enabled && m_focusNode && m_focusNode->isEnabled() && m_focusNode->isVisible()
        && m_focusNode->focusPolicy() != Qt::NoFocus && containsFocusWidget(QApplication::focusWidget()))
        m_focusNode->setFocus(Qt::OtherFocusReason);
    refresh();
}

void SearchPromotionRegion::refresh()
{
    const PromotionPreference preference = m_container.read(promotionPreferenceProvider);
    if (preference.phase != PromotionPhase::enabled || m_dismissed) {
        m_promotion.reset();
        removeTile();
        return;
    }
    if (m_promotion)
        return;
    m_promotion.emplace(m_container.listen(
        searchPromotionProvider(m_request),
        [this](const AsyncValue<PromotionResult> *, const AsyncValue<PromotionResult> &next) { showPromotion(next); },
        true));
}

void SearchPromotionRegion::showPromotion(const AsyncValue<PromotionResult> &value)
{
    const PromotionResult *promotion = value.valueOrNull();
    if (value.isLoading() || value.hasError() || !promotion || !*promotion) {
        removeTile();
        return;
    }
    // A tile already shown is kept and given the new promotion, so it is not rebuilt.
    if (m_tile) {
        m_tile->setPromotion(*promotion);
        return;
    }
    m_tile = new PromotionTile(m_container, *promotion, m_focusNode, this);
    connect(m_tile, &PromotionTile::dismissed, this, [this] {
        m_dismissed = true;
        refresh();
    });
    m_layout->addWidget(m_tile);
    m_tile->show();
    show();
}

void SearchPromotionRegion::removeTile()
{
    if (!m_tile)
        return;
    PromotionTile *tile = m_tile;
    // Cleared before a widget is touched, so a call that comes back here during hide finds nothing
    // left to remove.
    m_tile = nullptr;
    hide();
    // The tile may be the one whose close button is being delivered.
    tile->hide();
    // Takes the tile out of the region at once, while deleteLater puts off its destruction until
    // control is back in the event loop.
    tile->setParent(nullptr);
    tile->deleteLater();
}
