#include "features/auth/domain/models/auth_models.h"

bool AuthStatus::certExpiringSoon(const QDateTime &now) const
{
    if (!nearestExpiry)
        return false;
    // Whole days towards zero: 6 d 23 h is 6, one hour past is 0.
    const qint64 days = now.msecsTo(*nearestExpiry) / (24LL * 60 * 60 * 1000);
    return days < 7;
}
