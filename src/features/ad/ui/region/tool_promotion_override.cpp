/*
 * Supplies the tool pages with a promotion region and a settings button by overriding
 * toolPromotionProvider with two factory functions. The region gets its first request from the
 * current locale, and a watcher then sends it a new one with the same placement.
 */
#include "features/ad/ui/region/tool_promotion_override.h"

#include "core/i18n/language_providers.h"
#include "core/state/provider_watcher.h"
#include "core/widgets/tools/tool_promotion.h"
#include "features/ad/ui/region/search_promotion_region.h"
#include "features/ad/ui/settings/promotion_settings_page.h"

#include <QtCore/QLocale>

namespace {

// Tool pages ask for PDF promotions.
PromotionRequest toolRequest(const QString &placement, const QLocale &locale)
{
    return PromotionRequest(placement, locale.bcp47Name(), PromotionPage::pdf);
}

QWidget *makeRegion(ProviderContainer &container, const QString &placement, QWidget *focusNode, QWidget *parent)
{
    auto *region =
        new SearchPromotionRegion(container, toolRequest(placement, container.read(localeProvider)), focusNode, parent);
    // The region's member in all but name: it goes with the region.
    auto *watcher = new ProviderWatcher(container, region);
    // The lambda holds the only pointer to the watcher that makeRegion() leaves behind, so this
    // connection is what frees it.
    QObject::connect(region, &QObject::destroyed, [watcher] { delete watcher; });
    // placement is captured by value because the callback runs long after makeRegion() has
    // returned.
    watcher->watch(localeProvider,
                   [region, placement](const QLocale &locale) { region->setRequest(toolRequest(placement, locale)); });
    return region;
}

} // namespace

Override toolPromotionOverride()
{
    return toolPromotionProvider.overrideWithValue(ToolPromotion{
        .region = makeRegion,
        .settingsButton = [](ProviderContainer &container, QWidget *focusNode, QWidget *parent) -> QWidget * {
            return new PromotionSettingsButton(container, focusNode, parent);
        },
    });
}
