#pragma once

// Everything a provider declaration or a screen needs.
#include "core/state/async_notifier.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/state/provider_container.h"
#include "core/state/ref.h"
