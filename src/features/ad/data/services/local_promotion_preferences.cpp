#include "features/ad/data/services/local_promotion_preferences.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "platform/preference_store.h"

#include <QtCore/QUrl>

namespace {

// The range of instants the stored form can hold (±100,000,000 days).
constexpr qint64 kMaxInstantMs = 8'640'000'000'000'000;

QDateTime instantOf(const QString &text)
{
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("invalid number: ") + text);
    if (ms < -kMaxInstantMs || ms > kMaxInstantMs)
        throw FormatError(QStringLiteral("invalid preference"));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Writes throw in some stores and answer false in others; both are a refusal.
bool kept(PreferenceStore &store, const QString &key, const QStringList &value)
{
    try {
        return store.setStringList(key, value);
    } catch (...) {
        // A refusal, as from a store that answers false.
        Log::w(QStringLiteral("推广设置未写入"), LogError(std::current_exception()));
        return false;
    }
}

} // namespace

PromotionPreferences::~PromotionPreferences() = default;

LocalPromotionPreferences::LocalPromotionPreferences(PreferenceStore *store)
    : m_store(store)
{
}

LocalPromotionPreferences::~LocalPromotionPreferences() = default;

QString LocalPromotionPreferences::profileKey(const QString &profile)
{
    // As a URI component: letters, digits and -_.!~*'() stay.
    return QStringLiteral("ads.pause.v2.") + QString::fromLatin1(QUrl::toPercentEncoding(profile, "!*'()"));
}

PromotionChoice LocalPromotionPreferences::decode(const QStringList &list)
{
    if (list.size() != 3 || list.at(0) != QLatin1String("2"))
        throw FormatError(QStringLiteral("invalid preference"));
    PromotionChoice choice;
    choice.chosenAt = instantOf(list.at(1));
    if (list.at(2) != QLatin1String("on"))
        choice.pausedUntil = instantOf(list.at(2));
    return choice;
}

QStringList LocalPromotionPreferences::encode(const PromotionChoice &choice)
{
    return {QStringLiteral("2"), QString::number(choice.chosenAt.toMSecsSinceEpoch()),
            choice.pausedUntil ? QString::number(choice.pausedUntil->toMSecsSinceEpoch()) : QStringLiteral("on")};
}

PreferenceStore &LocalPromotionPreferences::store() const
{
    if (!m_store)
        throw StateError(QStringLiteral("preference store unavailable"));
    return *m_store;
}

QCoro::Task<std::optional<PromotionChoice>> LocalPromotionPreferences::read(QString profile)
{
    const std::optional<QStringList> list = store().getStringList(profileKey(profile));
    if (!list)
        co_return std::nullopt;
    co_return decode(*list);
}

QCoro::Task<> LocalPromotionPreferences::write(QString profile, PromotionChoice choice)
{
    if (!kept(store(), profileKey(profile), encode(choice)))
        throw StateError(QStringLiteral("save failed"));
    co_return;
}

QCoro::Task<std::optional<PromotionChoice>> LocalPromotionPreferences::migration(QDateTime now)
{
    // The store answers at once, so keeping the result is keeping the future;
    // a failure keeps nothing and the next call migrates again.
    if (!m_migrated)
        m_migrated.emplace(migrate(now));
    // A copy first: g++ 12 moves from an lvalue written in co_return.
    const std::optional<PromotionChoice> kept = *m_migrated;
    co_return kept;
}

std::optional<PromotionChoice> LocalPromotionPreferences::migrate(const QDateTime &now)
{
    PreferenceStore &preferences = store();
    const std::optional<QStringList> marker = preferences.getStringList(kPromotionMigrationKey);
    if (!marker) {
        std::optional<PromotionChoice> choice;
        if (preferences.getBool(kLegacyPromotionSwitchKey) == false)
            choice = PromotionChoice::pause(now);
        const QStringList written = choice ? encode(*choice) : QStringList{QStringLiteral("none")};
        if (!kept(preferences, kPromotionMigrationKey, written))
            throw StateError(QStringLiteral("migration failed"));
        return choice;
    }
    if (*marker == QStringList{QStringLiteral("none")})
        return std::nullopt;
    return decode(*marker);
}
