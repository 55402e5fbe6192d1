/*
 * Builds promotion objects behind a shared const pointer and tests whether a choice of on or
 * paused is plausible at a given time.
 */
#include "features/ad/domain/models/promotion_models.h"

SearchPromotion::SearchPromotion(QString title, QString price, QString source, QUrl destination,
                                 QDateTime displayExpiresAt)
    : m_title(std::move(title))
    , m_price(std::move(price))
    , m_source(std::move(source))
    , m_destination(std::move(destination))
    , m_displayExpiresAt(std::move(displayExpiresAt))
{
}

// The constructor is private and open only to this friend, so std::make_shared could not call it
// and the pointer wraps a plain new.
PromotionResult makeSearchPromotion(QString title, QString price, QUrl destination, QDateTime displayExpiresAt)
{
    // "JD" is the display name of the one promotion source the gateway accepts.
    return PromotionResult(new SearchPromotion(std::move(title), std::move(price), QStringLiteral("JD"),
                                               std::move(destination), std::move(displayExpiresAt)));
}

bool PromotionChoice::validAt(const QDateTime &now) const
{
    if (chosenAt > now)
        return false;
    if (!pausedUntil)
        return true;
    // Compared in milliseconds, so a pause of 86,400,001 ms already fails.
    return chosenAt.msecsTo(*pausedUntil) == kPauseSeconds * 1000;
}
