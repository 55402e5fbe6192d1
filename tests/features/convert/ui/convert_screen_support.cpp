/*
 * Reads the latest notice from a provider container and looks for a ring's colour in a grabbed
 * picture of a widget.
 */
#include "convert_screen_support.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>

namespace ConvertScreens {

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

int lastFeedbackId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = lastFeedback(container);
    return event ? event->id : 0;
}

bool ringsLeftOf(QWidget *widget, const QRect &tile, int reach, const QColor &ring)
{
    const QImage image = widget->grab().toImage();
    // A grab on a high-density screen holds more pixels than the widget has units: at scale 2, x
    // 10 is read at pixel 20.
    const double scale = double(image.width()) / std::max(1, widget->width());
    for (int x = tile.left() - reach; x < tile.left(); ++x) {
        const QColor pixel = image.pixelColor(int(std::max(0, x) * scale), int(tile.center().y() * scale));
        // The channel differences are summed: 20 off in each makes 60, which no longer matches.
        if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green())
                + std::abs(pixel.blue() - ring.blue())
            < 60)
            return true;
    }
    return false;
}

} // namespace ConvertScreens
