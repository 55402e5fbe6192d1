#pragma once

#include "features/ad/domain/models/promotion_models.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

// The ad service's wire format and the checks every promotion passes.
// Nothing here reports an error: a doubtful value means no promotion.

inline constexpr qsizetype kPromotionMaxBodyBytes = 65'536;
inline constexpr int kPromotionMaxTitleCodePoints = 512;

// The request body: members in the order the service documents.
QByteArray encodePromotionRequest(const QString &locale, PromotionPage page, const QString &requestId);

// The reply body (already strict UTF-8) read at now.
PromotionResult decodePromotion(const QString &body, const QDateTime &now);

PromotionResult validatedPromotion(const QString &currencyCode, int fractionDigits, const QDateTime &displayExpiresAt,
                                   const QDateTime &generatedAt, const QString &minorUnits, const QDateTime &now,
                                   const QString &title, const QString &destination);

// An https address on a public host name (port 443 at most), or nothing.
std::optional<QUrl> safePromotionUri(const QString &text);

// "CNY 19.99" from ("CNY", "1999", 2), or nothing.
std::optional<QString> promotionMoney(const QString &currencyCode, const QString &minorUnits, int fractionDigits);
