#pragma once

#include "core/feedback/app_feedback_event.h"

#include <QtCore/QMarginsF>

#include <chrono>
#include <optional>

// How long a bar stays: none while it has an action (it waits for the user).
std::optional<std::chrono::milliseconds> snackBarDisplayDuration(AppFeedbackSeverity severity, bool hasAction);

// The margin that keeps a bar right of the sidebar and above the bottom edge.
// screenWidth 0 or less means unknown (560); scaledTwenty is 20 through the
// text scaler.
QMarginsF snackBarMargin(double screenWidth, double leftInset, double bottomSafeInset, double scaledTwenty);
