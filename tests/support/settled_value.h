#pragma once

#include "core/state/providers.h"

#include <QtCore/QCoreApplication>

// The provider's value once it stopped loading (it is listened to meanwhile).
template <typename T>
AsyncValue<T> settled(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    auto keep = container.listen(provider, [](const auto *, const auto &) {});
    for (int i = 0; i < 100 && container.read(provider).isLoading(); ++i)
        QCoreApplication::processEvents();
    return container.read(provider);
}
