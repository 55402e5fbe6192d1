/*
 * Works out how long a notice bar stays and which margins place it.
 */
#include "core/feedback/snack_bar_rules.h"

#include <algorithm>

std::optional<std::chrono::milliseconds> snackBarDisplayDuration(AppFeedbackSeverity severity, bool hasAction)
{
    using namespace std::chrono_literals;
    if (hasAction)
        return std::nullopt;
    switch (severity) {
    case AppFeedbackSeverity::success:
    case AppFeedbackSeverity::info:
        return 3000ms;
    case AppFeedbackSeverity::warning:
    case AppFeedbackSeverity::error:
        return 5000ms;
    }
    return 3000ms;
}

QMarginsF snackBarMargin(double screenWidth, double leftInset, double bottomSafeInset, double scaledTwenty)
{
    const double w = screenWidth > 0 ? screenWidth : 560;
    const double t = std::max(scaledTwenty, 34.0);
    const double l = std::clamp(leftInset, 0.0, w);
    // Both cases meet at 592, where 16 a side leaves 560. With w 1280 and l 240, side is (1040 -
    // 560) / 2 = 240, so the margins are 480 and 240.
    const double side = (w - l > 592) ? (w - l - 560) / 2 : 16;
    return QMarginsF(l + side, 0, side, bottomSafeInset + t + 14);
}
