#pragma once

#include "base/errors.h"
#include "base/timeout_error.h"
#include "core/update/update_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <chrono>

// The program could not be started (missing, not executable).
class ProcessStartError : public AppException
{
public:
    using AppException::AppException;
};

// Each of a process's output streams is read up to this size; a component
// that prints more is ended and the run fails.
inline constexpr qsizetype kBoundedProcessOutputLimit = 1024 * 1024;

// Runs program to completion within timeout and collects its exit code and
// output (strict UTF-8). On time-out the process is asked to terminate, killed
// two seconds later if still there, and TimeoutError "Process timed out:
// <program> <args>" is thrown. Throws ProcessStartError when it cannot start
// and StateError when it prints more than the output limit.
QCoro::Task<ProcessResult> runBoundedProcess(QString program, QStringList arguments,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
