#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>

class ProviderContainer;

// What a failed local job (a file read, decoded or written on this machine)
// tells the user: what happened to which file, in the interface language.
// Local work never involves the service, so it never gets the service's
// guidance and diagnostic id; the technical text goes to the log.
QString localFailureText(ProviderContainer *container, const std::exception_ptr &error, const QString &path = {});
// localFailureText as the rule a tool page hands to awaitOutcome (a
// FailureText, core/async/outcome.h).
std::function<QString(const std::exception_ptr &)> localFailure(ProviderContainer *container, const QString &path = {});
