#pragma once

#include "features/ad/domain/models/promotion_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <optional>

class PreferenceStore;

// Where the user's promotion choice is kept.
class PromotionPreferences
{
public:
    virtual ~PromotionPreferences();

    virtual QCoro::Task<std::optional<PromotionChoice>> read(QString profile) = 0;
    virtual QCoro::Task<> write(QString profile, PromotionChoice choice) = 0;
    // The choice carried over from the earlier version's switch; runs once per store.
    virtual QCoro::Task<std::optional<PromotionChoice>> migration(QDateTime now) = 0;
};

inline const QString kPromotionMigrationKey = QStringLiteral("ads.migration.v2");
inline const QString kLegacyPromotionSwitchKey = QStringLiteral("search.ad.enabled");

// The choice as string lists in the key-value store: ["2", chosenAt ms, "on" or pausedUntil ms].
class LocalPromotionPreferences final : public PromotionPreferences
{
public:
    explicit LocalPromotionPreferences(PreferenceStore *store);
    ~LocalPromotionPreferences() override;

    static QString profileKey(const QString &profile);
    // Throws FormatError "invalid preference" for a list of another shape.
    static PromotionChoice decode(const QStringList &list);
    static QStringList encode(const PromotionChoice &choice);

    QCoro::Task<std::optional<PromotionChoice>> read(QString profile) override;
    // Throws StateError "save failed" when the store does not keep it.
    QCoro::Task<> write(QString profile, PromotionChoice choice) override;
    // Throws StateError "migration failed" when the marker is not kept; the next call tries again.
    QCoro::Task<std::optional<PromotionChoice>> migration(QDateTime now) override;

private:
    PreferenceStore &store() const;
    std::optional<PromotionChoice> migrate(const QDateTime &now);

    PreferenceStore *m_store;
    std::optional<std::optional<PromotionChoice>> m_migrated;
};
