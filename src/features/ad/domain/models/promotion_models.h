#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

// Where a promotion band stands: the PDF tool page or the search results.
enum class PromotionPage { pdf, search };

class SearchPromotion;
// A promotion or none; one object per reply, so "the same promotion" is the same pointer.
using PromotionResult = std::shared_ptr<const SearchPromotion>;

// One fully checked promotion. Only validatedPromotion makes them.
class SearchPromotion final
{
public:
    const QString &title() const { return m_title; }
    const QString &price() const { return m_price; }
    const QString &source() const { return m_source; }
    const QUrl &destination() const { return m_destination; }
    const QDateTime &displayExpiresAt() const { return m_displayExpiresAt; }

private:
    friend PromotionResult makeSearchPromotion(QString title, QString price, QUrl destination,
                                               QDateTime displayExpiresAt);
    SearchPromotion(QString title, QString price, QString source, QUrl destination, QDateTime displayExpiresAt);

    QString m_title;
    QString m_price;
    QString m_source;
    QUrl m_destination;
    QDateTime m_displayExpiresAt;
};

// What a placement asks for. A new identity, locale or page is a new request.
struct PromotionRequest
{
    PromotionRequest(QString identity = {}, QString locale = {}, PromotionPage page = PromotionPage::search)
        : identity(std::move(identity))
        , locale(std::move(locale))
        , page(page)
    {
    }

    QString identity;
    QString locale; // BCP 47, e.g. "zh-CN"
    PromotionPage page;

    bool operator==(const PromotionRequest &) const = default;
};

inline size_t qHash(const PromotionRequest &request, size_t seed = 0)
{
    return qHashMulti(seed, request.identity, request.locale, int(request.page));
}

// Whose choice applies.
struct PromotionScope
{
    int generation = 0;
    QString profile = QStringLiteral("guest");

    bool operator==(const PromotionScope &) const = default;
};

enum class PromotionPhase { loading, enabled, paused, saving, failed };

struct PromotionPreference
{
    PromotionPhase phase = PromotionPhase::loading;
    std::optional<QDateTime> pausedUntil; // only while paused
    bool migrationNotice = false;         // the pause shown comes from the legacy switch

    static PromotionPreference of(PromotionPhase phase) { return {phase, std::nullopt, false}; }
    bool operator==(const PromotionPreference &) const = default;
};

// The user's choice: on (no pause) or paused for exactly 24 hours from chosenAt.
struct PromotionChoice
{
    static constexpr qint64 kPauseSeconds = 86'400;

    QDateTime chosenAt;
    std::optional<QDateTime> pausedUntil;

    static PromotionChoice pause(const QDateTime &now) { return {now, now.addSecs(kPauseSeconds)}; }
    static PromotionChoice on(const QDateTime &now) { return {now, std::nullopt}; }

    // False when chosen in the future or when a pause is not exactly 24 hours long.
    bool validAt(const QDateTime &now) const;
    bool operator==(const PromotionChoice &) const = default;
};
