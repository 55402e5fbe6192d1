#pragma once

#include "core/async/clock.h"
#include "features/ad/data/services/local_promotion_preferences.h"
#include "features/ad/presentation/providers/promotion_providers.h"
#include "promotion_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

namespace PromotionTestSupport {

// The scope tests change while things run.
class TestScopeNotifier final : public Notifier<PromotionScope>
{
public:
    PromotionScope build() override { return PromotionScope{0, QStringLiteral("device-local:anonymous")}; }
    // The container's scope provider watches this one, so a new scope reaches the controller as a
    // real change would.
    void set(PromotionScope scope) { setState(std::move(scope)); }
};
// Being inline, this is one object for every source file that includes the header.
inline const NotifierProvider<TestScopeNotifier> testScopeProvider;

// The real store over memory, counting calls; writes may take fake time.
class CountingPreferences final : public PromotionPreferences
{
public:
    CountingPreferences(PreferenceStore *store, FakeClock &clock)
        : local(store)
        , m_clock(clock)
    {
    }

    // Calls made on this member directly are neither counted nor delayed.
    LocalPromotionPreferences local;
    QStringList readProfiles;
    int writes = 0;
    std::chrono::milliseconds writeDelay{0};

    // The profile is taken by value, so it lives in the coroutine frame across the wait.
    QCoro::Task<std::optional<PromotionChoice>> read(QString profile) override
    {
        readProfiles.append(profile);
        auto reading = local.read(profile);
        co_return co_await reading;
    }
    QCoro::Task<> write(QString profile, PromotionChoice choice) override
    {
        // Counted before any delay. With writeDelay at 200 ms, writes is already 1 while the store
        // stays unchanged until the fake clock has moved on by 200 ms.
        ++writes;
        if (writeDelay.count() > 0)
            co_await delay(m_clock, writeDelay);
        auto writing = local.write(profile, choice);
        co_await writing;
    }
    // Passed straight through, without a count or a delay.
    QCoro::Task<std::optional<PromotionChoice>> migration(QDateTime now) override
    {
        auto migrating = local.migration(now);
        co_return co_await migrating;
    }

private:
    FakeClock &m_clock;
};

// Hands out one fixed promotion per select, after answerDelay of fake time,
// and counts selects and cancels.
class ScriptedGateway final : public PromotionGateway
{
public:
    PromotionResult next;
    int selects = 0;
    int cancels = 0;
    QStringList locales;
    QList<PromotionPage> pages;
    // When null, answers come at once, whatever answerDelay says.
    FakeClock *clock = nullptr;
    std::chrono::milliseconds answerDelay{0};

    PromotionCall select(QString locale, PromotionPage page) override
    {
        ++selects;
        locales.append(locale);
        pages.append(page);
        // The result is copied here, so changing next later does not affect an answer already
        // under way.
        auto result = answer(next, clock, answerDelay);
        // The callback only counts; it does not stop the waiting answer. It captures this, so the
        // gateway must outlive the call.
        return PromotionCall(std::move(result), [this] { ++cancels; });
    }

private:
    static QCoro::Task<PromotionResult> answer(PromotionResult value, FakeClock *clock, std::chrono::milliseconds wait)
    {
        if (clock && wait.count() > 0)
            co_await delay(*clock, wait);
        co_return value;
    }
};

// A container with fake time, a memory store, a scripted gateway and launcher.
struct PromotionHarness
{
    // The overrides capture this and hold addresses of members, so the harness must stay where it
    // was built.
    explicit PromotionHarness(std::vector<Override> extra = {})
        : clock(kNow)
        , preferences(std::make_shared<CountingPreferences>(&store, clock))
        , gateway(std::make_shared<ScriptedGateway>())
    {
        gateway->clock = &clock;
        std::vector<Override> overrides{
            promotionScopeProvider.overrideWith([](Ref &ref) { return ref.watch(testScopeProvider); }),
            promotionClockProvider.overrideWithValue([this] { return clock.now(); }),
            promotionTimersProvider.overrideWithValue(&clock),
            promotionPreferencesProvider.overrideWithValue(preferences),
            promotionGatewayProvider.overrideWithValue(gateway),
            promotionLauncherProvider.overrideWithValue([this](QUrl url) { return launch(url); }),
        };
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    QCoro::Task<bool> launch(QUrl url)
    {
        // Recorded before any wait, so a test sees the attempt while its answer is pending.
        launched.append(url);
        // Uses the real timers, so advancing the fake clock cannot end this wait. It comes before
        // launchDelay and therefore wins over it.
        if (launchNever) {
            // Never answers: waits on a timer nobody advances to.
            co_await delay(systemTimers(), std::chrono::hours(24));
        }
        if (launchDelay.count() > 0)
            co_await delay(clock, launchDelay);
        // Read after the wait, so a test can still change the answer while a launch is pending.
        co_return launchAnswer;
    }

    // Keeps the controller alive and lets its first load run.
    PromotionPreference start()
    {
        // The callback is empty because only the subscription matters.
        keep = container->listen(promotionPreferenceProvider,
                                 [](const PromotionPreference *, const PromotionPreference &) {});
        return settle();
    }

    // Runs several rounds, as handling one event may queue another. Fake time does not move here,
    // so delayed work stays pending until the clock is advanced.
    PromotionPreference settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return state();
    }

    PromotionPreference state() const { return container->read(promotionPreferenceProvider); }
    PromotionPreferenceController &controller() { return container->notifier(promotionPreferenceProvider); }
    // A missing key reads as an empty list.
    QStringList stored(const QString &key) const { return store.values.value(key).toStringList(); }

    // Declaration order matters: clock and store exist before the fakes that point to them.
    // Destruction runs backwards, so the subscription goes first, then the container, then what it
    // uses.
    FakeClock clock;
    InMemoryPreferenceStore store;
    std::shared_ptr<CountingPreferences> preferences;
    std::shared_ptr<ScriptedGateway> gateway;
    QList<QUrl> launched;
    bool launchAnswer = true;
    bool launchNever = false;
    std::chrono::milliseconds launchDelay{0};
    std::unique_ptr<ProviderContainer> container;
    Subscription keep;
};

// Milliseconds since the epoch as decimal text: one second after the epoch gives "1000".
inline QString ms(const QDateTime &instant)
{
    return QString::number(instant.toMSecsSinceEpoch());
}

// Holds the profile from TestScopeNotifier::build with its colon percent-encoded as %3A, so the
// two must change together.
inline const QString kProfileKey = QStringLiteral("ads.pause.v2.device-local%3Aanonymous");

} // namespace PromotionTestSupport
