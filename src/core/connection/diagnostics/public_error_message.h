#pragma once

#include "core/async/outcome.h"

#include <QtCore/QString>

#include <exception>

// The user-facing text for any failure: public failures and refused files
// (FileRefusedError) give their own message; anything else gives the generic
// internal message (QX-2000).
QString publicErrorMessage(const std::exception_ptr &error);
QString publicErrorMessage(const std::exception &error);

// publicErrorMessage as the rule a screen hands to awaitOutcome.
inline const FailureText publicFailure = qOverload<const std::exception_ptr &>(&publicErrorMessage);
