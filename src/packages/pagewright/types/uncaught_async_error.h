#pragma once

#include <exception>
#include <functional>

// Where asynchronous failures that nobody handles end up. The default logs
// them at error level; the application keeps running.
void reportUncaughtAsyncError(const std::exception_ptr &error);

using UncaughtAsyncErrorHandler = std::function<void(const std::exception_ptr &)>;
// Replaces the handler (an empty one restores the default); returns the old one.
UncaughtAsyncErrorHandler setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler);
