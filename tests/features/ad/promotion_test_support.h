/*
 * Builds the fixed instant, gateway reply and ready-made promotion that the promotion tests share.
 * The time-dependent values are derived from kNow or from a given expiry, so a test on a fake
 * clock started at kNow gets the same result on any day. A test edits the reply as a JSON object
 * and turns it into bytes last, which lets it change one field and leave the others valid.
 */
#pragma once

#include "features/ad/data/services/promotion_wire.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace PromotionTestSupport {

// The trailing Z in the text makes Qt read it as UTC, so the machine's time zone has no influence.
inline QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Initialised by calling at(), so it has to stay below that function.
inline const QDateTime kNow = at("2024-01-01T12:00:00Z");

inline QString isoZ(const QDateTime &instant)
{
    // Milliseconds are written even when zero: kNow becomes 2024-01-01T12:00:00.000Z.
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// A reply the gateway accepts at kNow, as a JSON object to edit.
inline QJsonObject validReply(const QDateTime &expires = kNow.addSecs(600))
{
    // The amount is a string and the digit count a number: "1999" with 2 fraction digits stands
    // for 19.99.
    const QJsonObject price{{QStringLiteral("currencyCode"), QStringLiteral("CNY")},
                            {QStringLiteral("minorUnits"), QStringLiteral("1999")},
                            {QStringLiteral("fractionDigits"), 2}};
    const QJsonObject product{{QStringLiteral("source"), QStringLiteral("AD_SOURCE_JD")},
                              {QStringLiteral("title"), QStringLiteral("降噪耳机 Pro")},
                              {QStringLiteral("destinationUrl"), QStringLiteral("https://item.example.com/100.html")},
                              {QStringLiteral("price"), price}};
    return QJsonObject{{QStringLiteral("status"), QStringLiteral("AD_SELECTION_STATUS_FILLED")},
                       {QStringLiteral("source"), QStringLiteral("AD_SOURCE_JD")},
                       {QStringLiteral("resolvedCountryCode"), QStringLiteral("CN")},
                       {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("product"), product}}}},
                       {QStringLiteral("generatedAt"), isoZ(kNow)},
                       {QStringLiteral("displayExpiresAt"), isoZ(expires)}};
}

inline QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A promotion as the gateway would give it, expiring at expires.
inline PromotionResult promotionUntil(const QDateTime &expires, const QString &title = QStringLiteral("降噪耳机 Pro"))
{
    // The other two instants move with expires: for 12:10:00 they are 12:00:00 and 12:05:00.
    return validatedPromotion(QStringLiteral("CNY"), 2, expires, expires.addSecs(-600), QStringLiteral("1999"),
                              expires.addSecs(-300), title, QStringLiteral("https://item.example.com/100.html"));
}

} // namespace PromotionTestSupport
