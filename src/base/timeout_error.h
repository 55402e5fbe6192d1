#pragma once

#include "base/errors.h"

#include <chrono>

// A wait ran past its limit; duration() is the limit that was exceeded.
class TimeoutError : public AppException
{
public:
    TimeoutError(QString message, std::chrono::milliseconds duration)
        : AppException(std::move(message))
        , m_duration(duration)
    {
    }

    std::chrono::milliseconds duration() const noexcept { return m_duration; }

private:
    std::chrono::milliseconds m_duration;
};
