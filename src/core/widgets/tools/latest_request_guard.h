#pragma once

#include <QtCore/QtGlobal>

#include <memory>

// Orders overlapping loads: each load takes a ticket, and only the ticket
// taken last is current. A result whose ticket is no longer current is
// dropped. A ticket outlives the guard safely: it is never current once the
// guard is gone.
class LatestRequestGuard final
{
public:
    class Ticket final
    {
    public:
        Ticket() = default;
        bool isCurrent() const;

    private:
        friend class LatestRequestGuard;
        Ticket(std::weak_ptr<const quint64> serial, quint64 value);

        std::weak_ptr<const quint64> m_serial;
        quint64 m_value = 0;
    };

    LatestRequestGuard() = default;
    Q_DISABLE_COPY_MOVE(LatestRequestGuard)

    // Supersedes every ticket taken before.
    Ticket take();
    // No ticket is current any more (the page dropped what it was loading).
    void invalidate();

private:
    std::shared_ptr<quint64> m_serial = std::make_shared<quint64>(0);
};
