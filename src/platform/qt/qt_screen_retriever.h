/*
 * Reads the displays from Qt anew on each call and caches nothing.
 */
#pragma once

#include "platform/screen_retriever.h"

// QGuiApplication::screens().
class QtScreenRetriever final : public ScreenRetriever
{
public:
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> primaryScreen() const override;
};
