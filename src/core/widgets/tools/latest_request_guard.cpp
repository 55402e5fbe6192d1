/*
 * Hands out numbers from a shared counter; as take and invalidate both raise it, an earlier
 * ticket's number no longer matches.
 */
#include "core/widgets/tools/latest_request_guard.h"

LatestRequestGuard::Ticket::Ticket(std::weak_ptr<const quint64> serial, quint64 value)
    : m_serial(std::move(serial))
    , m_value(value)
{
}

bool LatestRequestGuard::Ticket::isCurrent() const
{
    const std::shared_ptr<const quint64> serial = m_serial.lock();
    return serial && m_value != 0 && *serial == m_value;
}

LatestRequestGuard::Ticket LatestRequestGuard::take()
{
    return Ticket(m_serial, ++*m_serial);
}

void LatestRequestGuard::invalidate()
{
    ++*m_serial;
}
