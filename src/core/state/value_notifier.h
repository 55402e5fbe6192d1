#pragma once

#include "core/state/notifier.h"

#include <utility>

// A plain value the user chose, starting at initial(); set() replaces it.
template <typename T, T (*initial)()>
class ValueNotifier final : public Notifier<T>
{
public:
    T build() override { return initial(); }
    void set(T value) { this->setState(std::move(value)); }
};
