#pragma once

#include "core/async/background.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"

#include <QtCore/QCoreApplication>

#include <optional>
#include <vector>

// The pages' built-in texts: no language tables loaded.
inline std::vector<Override> imageToolFallbackTexts()
{
    return {effectiveI18nProvider.overrideWithValue(std::optional<I18nService>())};
}

inline std::optional<AppFeedbackEvent> lastImageToolFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

// Lets the background jobs a page started finish and their results arrive.
inline void settleImageToolWork()
{
    backgroundPool()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The built-in texts and the test's own fakes behind the pages' providers.
inline std::vector<Override> imageToolFallbackTexts(const std::vector<Override> &fakes)
{
    std::vector<Override> overrides = imageToolFallbackTexts();
    overrides.insert(overrides.end(), fakes.begin(), fakes.end());
    return overrides;
}
