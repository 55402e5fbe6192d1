#pragma once

#include "core/state/providers.h"

#include <QtCore/QString>

#include <functional>

class QWidget;

// How a tool page shows promotions: the tile below its title and the button
// to their settings in its title row. The ad feature makes both and
// supplies them by override (toolPromotionOverride()), which the application
// scope installs; without it a tool page shows neither.
struct ToolPromotion
{
    // The tile of placement's promotions, following the interface language;
    // focusNode takes the focus when the tile goes from under it.
    std::function<QWidget *(ProviderContainer &, const QString &placement, QWidget *focusNode, QWidget *parent)> region;
    std::function<QWidget *(ProviderContainer &, QWidget *focusNode, QWidget *parent)> settingsButton;
};

extern const Provider<ToolPromotion> toolPromotionProvider;
