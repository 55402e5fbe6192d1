/*
 * Decides whether a placement may show a promotion, and fetches it. PromotionPreferenceController
 * loads the stored choice, saves new ones and reloads when a pause ends; searchPromotionProvider
 * watches its state and asks the gateway only in the enabled phase. Build, load, save and disposal
 * each raise m_generation, and an operation that resumes after a co_await gives up if the number
 * has moved on. Phases therefore run from loading or saving to enabled, paused or failed, set by
 * the newest operation alone.
 */
#include "features/ad/presentation/providers/promotion_providers.h"

#include "base/errors.h"
#include "core/async/await_within.h"
#include "core/async/uncaught_error.h"
#include "core/i18n/language_providers.h"
#include "core/utils/file_utils_providers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

std::shared_ptr<PromotionGateway> missingPromotionGateway()
{
    throw StateError(QStringLiteral("advertising composition missing"));
}

const Provider<std::shared_ptr<PromotionPreferences>> promotionPreferencesProvider{
    [](Ref &) -> std::shared_ptr<PromotionPreferences> {
        return std::make_shared<LocalPromotionPreferences>(platformPreferenceStore());
    }};

const Provider<PromotionLauncher> promotionLauncherProvider{[](Ref &ref) -> PromotionLauncher {
    FileUtilsService *files = ref.read(fileUtilsServiceProvider);
    return [files](QUrl url) -> QCoro::Task<bool> {
        auto opened = files->openUrl(url.toString(QUrl::FullyEncoded), UrlOrigin::outside);
        const bool result = co_await opened;
        co_return result;
    };
}};

PromotionPreference PromotionPreferenceController::build()
{
    // Watched, not just read, so that a change of scope builds the state anew and loads the choice
    // of the new profile.
    ref().watch(promotionScopeProvider);
    const std::uint64_t generation = ++m_generation;
    m_pauseTimer.reset();
    // Raising the number on disposal makes a suspended operation stale, so it leaves the state
    // alone when it resumes.
    ref().onDispose([this] {
        ++m_generation;
        m_pauseTimer.reset();
    });
    // The state a load sets must not land inside the build, so the first
    // load runs from the event loop, and only if nothing overtook it.
    std::weak_ptr<NotifierBase> weak = retain();
    auto start = [weak, generation] {
        auto self = std::static_pointer_cast<PromotionPreferenceController>(weak.lock());
        if (self && self->isCurrent(generation))
            fireAndForget(self->load());
    };
    // Without an application object there is no event loop to run the first load, and the phase
    // stays at loading until load, pause or resume is called.
    if (auto *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(start));
    return PromotionPreference::of(PromotionPhase::loading);
}

bool PromotionPreferenceController::isCurrent(std::uint64_t generation) const
{
    return mounted() && m_generation == generation;
}

QDateTime PromotionPreferenceController::now()
{
    return ref().read(promotionClockProvider)().toUTC();
}

QCoro::Task<> PromotionPreferenceController::load()
{
    // Keeps the controller alive while the coroutine is suspended; otherwise the members used
    // after a co_await could be gone.
    auto self = retain();
    if (!mounted())
        co_return;
    const std::uint64_t generation = ++m_generation;
    m_pauseTimer.reset();
    setState(PromotionPreference::of(PromotionPhase::loading));
    try {
        const PromotionScope scope = ref().read(promotionScopeProvider);
        const std::shared_ptr<PromotionPreferences> store = ref().read(promotionPreferencesProvider);
        const QDateTime at = now();
        auto migrating = store->migration(at);
        const std::optional<PromotionChoice> migrated = co_await migrating;
        // Needed after each co_await, since a newer load or save may have started in the meantime
        // and now owns the state.
        if (!isCurrent(generation))
            co_return;
        auto reading = store->read(scope.profile);
        const std::optional<PromotionChoice> own = co_await reading;
        if (!isCurrent(generation))
            co_return;
        // The profile's own choice wins. A migrated one counts only when there is none, and only
        // then is the notice set.
        apply(own ? own : migrated, !own && migrated);
    } catch (...) {
        // An error from an overtaken operation is dropped, so it cannot cover the newer one's
        // state.
        if (isCurrent(generation))
            setState(PromotionPreference::of(PromotionPhase::failed));
    }
}

void PromotionPreferenceController::apply(const std::optional<PromotionChoice> &choice, bool notice)
{
    // The clock is read again because time has passed while the store was awaited.
    const QDateTime at = now();
    if (choice && !choice->validAt(at)) {
        setState(PromotionPreference::of(PromotionPhase::failed));
        return;
    }
    // A pause that has run out falls through to enabled without a write to the store, and so does
    // having no choice at all.
    if (choice && choice->pausedUntil && *choice->pausedUntil > at) {
        setState(PromotionPreference{PromotionPhase::paused, choice->pausedUntil, notice});
        std::weak_ptr<NotifierBase> weak = retain();
        // The timer loads again and does not simply switch to enabled. Should it fire a little
        // early by the clock, the pause still lies ahead and this method arms a timer for the
        // rest. The weak pointer keeps the timer from extending the controller's life.
        m_pauseTimer = ref()
                           .read(promotionTimersProvider)
                           ->singleShot(std::chrono::milliseconds(at.msecsTo(*choice->pausedUntil)), [weak] {
                               auto self = std::static_pointer_cast<PromotionPreferenceController>(weak.lock());
                               if (self && self->mounted())
                                   fireAndForget(self->load());
                           });
        return;
    }
    setState(PromotionPreference::of(PromotionPhase::enabled));
}

QCoro::Task<> PromotionPreferenceController::save(bool pause)
{
    auto self = retain();
    // A pause or resume asked for during a save is dropped, not queued.
    if (!mounted() || state().phase == PromotionPhase::saving)
        co_return;
    const std::uint64_t generation = ++m_generation;
    m_pauseTimer.reset();
    setState(PromotionPreference::of(PromotionPhase::saving));
    try {
        const PromotionScope scope = ref().read(promotionScopeProvider);
        const QDateTime at = now();
        const PromotionChoice choice = pause ? PromotionChoice::pause(at) : PromotionChoice::on(at);
        auto writing = ref().read(promotionPreferencesProvider)->write(scope.profile, choice);
        // The new choice is applied only once the write has finished, so a failed write ends in
        // the failed phase and never shows as paused or enabled.
        co_await writing;
        if (isCurrent(generation))
            apply(choice, false);
    } catch (...) {
        if (isCurrent(generation))
            setState(PromotionPreference::of(PromotionPhase::failed));
    }
}

const FutureProviderFamily<PromotionResult, PromotionRequest> searchPromotionProvider{
    [](Ref &ref, const PromotionRequest &request) -> QCoro::Task<PromotionResult> {
        ref.watch(promotionScopeProvider);
        const PromotionPreference preference = ref.watch(promotionPreferenceProvider);
        // No request goes out in any other phase. Because the preference is watched, a later
        // change to enabled runs this again.
        if (preference.phase != PromotionPhase::enabled)
            co_return PromotionResult();
        const std::shared_ptr<PromotionGateway> gateway = ref.read(promotionGatewayProvider);
        TimerFactory *timers = ref.read(promotionTimersProvider);
        // Everything needed from ref is fetched before the first co_await, so ref is not touched
        // after the coroutine has been suspended.
        const PromotionClock clock = ref.read(promotionClockProvider);
        auto call = std::make_shared<PromotionCall>(gateway->select(request.locale, request.page));
        // Shared between the dispose callback and the coroutine, as either may outlast the other.
        auto disposed = std::make_shared<bool>(false);
        ref.onDispose([call, disposed] {
            *disposed = true;
            fireAndForget(call->cancel());
        });
        std::optional<PromotionResult> answer;
        try {
            auto waiting = awaitWithin(call->takeResult(), *timers, std::chrono::milliseconds(3000));
            answer = co_await waiting;
        } catch (...) {
            answer.reset();
        }
        // An exception and a missing answer end alike: the call is cancelled and the placement
        // gets no promotion instead of an error.
        if (!answer) {
            auto cancelling = call->cancel();
            co_await cancelling;
            co_return PromotionResult();
        }
        const PromotionResult promotion = *answer;
        // Expiry is tested again here, since the promotion may have run out, or the provider been
        // disposed, during the wait.
        if (*disposed || !promotion || !(promotion->displayExpiresAt() > clock()))
            co_return PromotionResult();
        co_return promotion;
    },
    {.autoDispose = true,
     .dependencies = {&promotionScopeProvider, &promotionPreferenceProvider, &promotionGatewayProvider}}};

const Provider<PromotionScope> promotionScopeProvider{[](Ref &) { return PromotionScope(); }};
const Provider<std::shared_ptr<PromotionGateway>> promotionGatewayProvider{
    [](Ref &) { return missingPromotionGateway(); }};
const Provider<PromotionClock> promotionClockProvider{
    [](Ref &) -> PromotionClock { return [] { return QDateTime::currentDateTimeUtc(); }; }};
const NotifierProvider<PromotionPreferenceController> promotionPreferenceProvider{
    {.dependencies = {&promotionScopeProvider}}};
