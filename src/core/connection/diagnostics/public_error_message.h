#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>

// The user-facing text for any failure: public failures and refused files
// (FileRefusedError) give their own message; anything else gives the generic
// internal message (QX-2000).
QString publicErrorMessage(const std::exception_ptr &error);
QString publicErrorMessage(const std::exception &error);

// publicErrorMessage as the rule a screen hands to awaitOutcome (a
// FailureText, core/async/outcome.h, spelled out so that this header does not
// bring Outcome into every file that says a public failure).
inline const std::function<QString(const std::exception_ptr &)> publicFailure =
    qOverload<const std::exception_ptr &>(&publicErrorMessage);
