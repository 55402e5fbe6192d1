#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"
#include "core/state/timer_factory_provider.h"
#include "features/ad/data/services/local_promotion_preferences.h"
#include "features/ad/data/services/promotion_gateway.h"
#include "features/ad/domain/models/promotion_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <memory>

using PromotionClock = std::function<QDateTime()>;
// Opens a promotion's page; true when the system did.
using PromotionLauncher = std::function<QCoro::Task<bool>(QUrl)>;

// Whose choice applies; start-up sets the device's anonymous profile.
extern const Provider<PromotionScope> promotionScopeProvider;

std::shared_ptr<PromotionGateway> missingPromotionGateway();
// Start-up puts the real gateway in the root view's scope; without it reading fails.
extern const Provider<std::shared_ptr<PromotionGateway>> promotionGatewayProvider;

extern const Provider<PromotionClock> promotionClockProvider;
// The application's timer provider under the name the promotion code reads.
inline const Provider<TimerFactory *> &promotionTimersProvider = timerFactoryProvider;

// One store per container, over the platform's preferences.
extern const Provider<std::shared_ptr<PromotionPreferences>> promotionPreferencesProvider;

// Opens with the desktop, as an address from outside the application.
extern const Provider<PromotionLauncher> promotionLauncherProvider;

// The user's promotion preference: loads after its build, pauses for 24
// hours and resumes. Only the newest operation may set the state.
class PromotionPreferenceController final : public Notifier<PromotionPreference>
{
public:
    PromotionPreference build() override;

    QCoro::Task<> load();
    QCoro::Task<> pause() { return save(true); }
    QCoro::Task<> resume() { return save(false); }

private:
    QCoro::Task<> save(bool pause);
    void apply(const std::optional<PromotionChoice> &choice, bool notice);
    bool isCurrent(std::uint64_t generation) const;
    QDateTime now();

    std::uint64_t m_generation = 0;
    std::unique_ptr<Timer> m_pauseTimer;
};

extern const NotifierProvider<PromotionPreferenceController> promotionPreferenceProvider;

// The promotion a placement shows, or none; never fails once the gateway is there.
extern const FutureProviderFamily<PromotionResult, PromotionRequest> searchPromotionProvider;
