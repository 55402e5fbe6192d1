/*
 * Tests how the choice to see or pause promotions is migrated, stored, loaded and timed, and how a
 * placement on a page obeys it. PromotionHarness supplies an in-memory store, a fake clock, a fake
 * gateway and a provider container; start() brings the preference to its first settled state. From
 * there a test acts through the controller, advances the clock and compares both the state and the
 * stored strings. The store holds two separate entries, the migration result and the profile's own
 * choice, and several tests depend on which of them is present. Later tests watch a placement
 * provider and count the requests that reach the gateway.
 */
#include "promotion_harness.h"

#include "core/async/uncaught_error.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

using namespace std::chrono_literals;

class TestPromotionPreferences final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartWritesNoneMarker();
    void legacySwitchOffBecomesPause();
    void migrationRunsOncePerStore();
    void storedChoices_data();
    void storedChoices();
    void refusedWriteFails();
    void secondPauseWhileSavingIsIgnored();
    void pauseEndsByItself();
    void buildLoadsOnceForTheNewestScope();
    void encodedForm();
    void placementPromotion();
    void placementWaitsThreeSeconds();
    void missingGatewayFails();
};

// With no legacy switch in the store, the promotions are on and "none" records that there was
// nothing to carry over. The legacy key must not be created along the way.
void TestPromotionPreferences::firstStartWritesNoneMarker()
{
    PromotionTestSupport::PromotionHarness h;
    QCOMPARE(h.start(), PromotionPreference::of(PromotionPhase::enabled));
    QCOMPARE(h.stored(kPromotionMigrationKey), QStringList{QStringLiteral("none")});
    QVERIFY(!h.store.values.contains(kLegacyPromotionSwitchKey));
}

// A legacy switch set to off turns into a pause of 86,400 seconds, one day from kNow, with a
// notice for the user. The stored form is the version "2", the start and the end, both times in
// milliseconds.
void TestPromotionPreferences::legacySwitchOffBecomesPause()
{
    PromotionTestSupport::PromotionHarness h;
    h.store.setBool(kLegacyPromotionSwitchKey, false);
    const PromotionPreference paused = h.start();
    QCOMPARE(paused.phase, PromotionPhase::paused);
    QCOMPARE(paused.pausedUntil, PromotionTestSupport::kNow.addSecs(86'400));
    QVERIFY(paused.migrationNotice);
    QCOMPARE(h.stored(kPromotionMigrationKey),
             (QStringList{QStringLiteral("2"), PromotionTestSupport::ms(PromotionTestSupport::kNow),
                          PromotionTestSupport::ms(PromotionTestSupport::kNow.addSecs(86'400))}));

    h.clock.advance(5min);
    // Resuming five minutes later writes the profile's own entry, dated kNow + 300 s, with "on" in
    // place of an end time.
    waitForTask(h.controller().resume());
    QCOMPARE(h.state(), PromotionPreference::of(PromotionPhase::enabled));
    QCOMPARE(h.stored(PromotionTestSupport::kProfileKey),
             (QStringList{QStringLiteral("2"), PromotionTestSupport::ms(PromotionTestSupport::kNow.addSecs(300)),
                          QStringLiteral("on")}));
    // The legacy switch is only read.
    QCOMPARE(h.store.getBool(kLegacyPromotionSwitchKey), false);
    // A fresh load finds the profile's choice next to the migration entry, and the choice wins:
    // the notice must not come back.
    waitForTask(h.controller().load());
    QVERIFY(!h.state().migrationNotice);
}

// The result is kept per LocalPromotionPreferences object, and a failed attempt is not kept. The
// steps build on each other: fail, succeed, ask again, then ask through a new object.
void TestPromotionPreferences::migrationRunsOncePerStore()
{
    InMemoryPreferenceStore store;
    LocalPromotionPreferences preferences(&store);
    store.refuseWrites = true;
    // The failed write must reach the caller as an exception and leave no marker behind.
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(preferences.migration(PromotionTestSupport::kNow)));
    QVERIFY(!store.values.contains(kPromotionMigrationKey));

    // After the failure the next call migrates again.
    store.refuseWrites = false;
    store.setBool(kLegacyPromotionSwitchKey, false);
    const std::optional<PromotionChoice> first = waitForTask(preferences.migration(PromotionTestSupport::kNow));
    QCOMPARE(first, PromotionChoice::pause(PromotionTestSupport::kNow));

    // Later calls give the kept result, whatever the store or the time says now.
    store.values.remove(kPromotionMigrationKey);
    // The marker is gone and three days have passed, so a second migration would give a pause with
    // a later date and write the marker again. Neither happens.
    const std::optional<PromotionChoice> second =
        waitForTask(preferences.migration(PromotionTestSupport::kNow.addDays(3)));
    QCOMPARE(second, first);
    QVERIFY(!store.values.contains(kPromotionMigrationKey));

    // Another store instance migrates for itself.
    LocalPromotionPreferences fresh(&store);
    // The new object has nothing kept and finds no marker, so it reads the legacy switch again and
    // dates the pause by the time it is given.
    QCOMPARE(waitForTask(fresh.migration(PromotionTestSupport::kNow.addDays(3))),
             PromotionChoice::pause(PromotionTestSupport::kNow.addDays(3)));
}

// Stored entries and the phase they must load as, seen at kNow. Entries that break the format or
// the time rules end in failed; they are not quietly taken as on.
void TestPromotionPreferences::storedChoices_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("phase");
    // Ten minutes before kNow, so that the choice lies in the past, as a valid one must.
    const QString t = PromotionTestSupport::ms(PromotionTestSupport::kNow.addSecs(-600));
    QTest::newRow("on") << QStringList{"2", t, "on"} << int(PromotionPhase::enabled);
    // The end is 86,400 s after t, which is 85,800 s after kNow, so the pause is still running.
    QTest::newRow("24 h pause")
        << QStringList{"2", t, PromotionTestSupport::ms(PromotionTestSupport::kNow.addSecs(86'400 - 600))}
        << int(PromotionPhase::paused);
    // One millisecond under 24 hours: an end time before the full day is refused, not taken as a
    // shorter pause.
    QTest::newRow("pause 1 ms short") << QStringList{
        "2", t,
        QString::number(PromotionTestSupport::kNow.addSecs(86'400 - 600).toMSecsSinceEpoch()
                        - 1)} << int(PromotionPhase::failed);
    // A full day long and thus valid, but it ended a day ago, so promotions are on again.
    QTest::newRow("pause already over") << QStringList{"2",
                                                       PromotionTestSupport::ms(PromotionTestSupport::kNow.addDays(-2)),
                                                       PromotionTestSupport::ms(PromotionTestSupport::kNow.addDays(-1))}
                                        << int(PromotionPhase::enabled);
    QTest::newRow("dated after the clock")
        << QStringList{"2", PromotionTestSupport::ms(PromotionTestSupport::kNow.addSecs(1)), "on"}
        << int(PromotionPhase::failed);
    QTest::newRow("version 1") << QStringList{"1", t, "on"} << int(PromotionPhase::failed);
    QTest::newRow("two elements") << QStringList{"2", t} << int(PromotionPhase::failed);
    QTest::newRow("not a number") << QStringList{"2", "soon", "on"} << int(PromotionPhase::failed);
    // This number still fits a signed 64-bit integer, so parsing alone would let it through.
    QTest::newRow("out of range") << QStringList{"2", "9000000000000000000", "on"} << int(PromotionPhase::failed);
}

void TestPromotionPreferences::storedChoices()
{
    QFETCH(QStringList, stored);
    QFETCH(int, phase);
    PromotionTestSupport::PromotionHarness h;
    // The marker says that migration is done, so the profile's entry alone decides the phase.
    h.store.values.insert(kPromotionMigrationKey, QStringList{QStringLiteral("none")});
    h.store.values.insert(PromotionTestSupport::kProfileKey, stored);
    const PromotionPreference preference = h.start();
    QCOMPARE(int(preference.phase), phase);
    // An end time is present exactly when the phase is paused, also for the pause that is already
    // over.
    QCOMPARE(preference.pausedUntil.has_value(), preference.phase == PromotionPhase::paused);
    QVERIFY(!preference.migrationNotice);
}

// The controller turns a refused write into the failed phase, so pause() itself ends normally,
// while the storage layer below it throws. Once writes work again, load() gives enabled, because
// the refused pause left nothing in the store.
void TestPromotionPreferences::refusedWriteFails()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    h.store.refuseWrites = true;
    waitForTask(h.controller().pause());
    QCOMPARE(h.state(), PromotionPreference::of(PromotionPhase::failed));
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(h.preferences->local.write(
                                             QStringLiteral("x"), PromotionChoice::on(PromotionTestSupport::kNow))));
    h.store.refuseWrites = false;
    waitForTask(h.controller().load());
    QCOMPARE(h.state().phase, PromotionPhase::enabled);
}

void TestPromotionPreferences::secondPauseWhileSavingIsIgnored()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    // Holds the write open on the fake clock. The calls below can't be waited for, since they
    // would end only after the clock is advanced.
    h.preferences->writeDelay = 1s;
    fireAndForget(h.controller().pause());
    QCOMPARE(h.state().phase, PromotionPhase::saving);
    fireAndForget(h.controller().pause());
    // Both later calls are dropped, not queued: after the save there is still one write, and the
    // resume has not undone the pause.
    fireAndForget(h.controller().resume());
    QCOMPARE(h.preferences->writes, 1);
    h.clock.advance(1s);
    QCOMPARE(h.state().phase, PromotionPhase::paused);
    // Counted from kNow, when pause() was called, and not from the end of the save one second
    // later.
    QCOMPARE(h.state().pausedUntil, PromotionTestSupport::kNow.addSecs(86'400));
    QCOMPARE(h.preferences->writes, 1);
}

// Nothing calls resume() here: 86,399 s leave the pause in force, and one second more completes
// the 86,400.
void TestPromotionPreferences::pauseEndsByItself()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    waitForTask(h.controller().pause());
    QCOMPARE(h.state().phase, PromotionPhase::paused);
    h.clock.advance(std::chrono::seconds(86'399));
    QCOMPARE(h.state().phase, PromotionPhase::paused);
    h.clock.advance(1s);
    QCOMPARE(h.settle(), PromotionPreference::of(PromotionPhase::enabled));
}

// Changes the scope twice before the event loop runs. The read is put off until then, so the first
// scope is never looked up and the store is read once, for "second".
void TestPromotionPreferences::buildLoadsOnceForTheNewestScope()
{
    PromotionTestSupport::PromotionHarness h;
    // The listener does nothing; holding its subscription keeps the provider in use during the
    // test.
    h.keep = h.container->listen(promotionPreferenceProvider,
                                 [](const PromotionPreference *, const PromotionPreference &) {});
    QCOMPARE(h.state(), PromotionPreference::of(PromotionPhase::loading));
    h.container->notifier(PromotionTestSupport::testScopeProvider).set(PromotionScope{1, QStringLiteral("first")});
    h.container->notifier(PromotionTestSupport::testScopeProvider).set(PromotionScope{2, QStringLiteral("second")});
    QCOMPARE(h.state().phase, PromotionPhase::loading);
    QVERIFY(h.preferences->readProfiles.isEmpty());
    QCOMPARE(h.settle().phase, PromotionPhase::enabled);
    QCOMPARE(h.preferences->readProfiles, QStringList{QStringLiteral("second")});
}

// Pins the stored format, since a changed key or layout would make existing entries unreadable. A
// space becomes %20 and a slash %2F, while the marks !*'()~ stay as they are.
void TestPromotionPreferences::encodedForm()
{
    QCOMPARE(LocalPromotionPreferences::profileKey(QStringLiteral("device-local:anonymous")),
             PromotionTestSupport::kProfileKey);
    QCOMPARE(LocalPromotionPreferences::profileKey(QStringLiteral("a b/c!*'()~")),
             QStringLiteral("ads.pause.v2.a%20b%2Fc!*'()~"));
    // The odd 7 ms show that milliseconds survive the round trip.
    const PromotionChoice pause = PromotionChoice::pause(PromotionTestSupport::kNow.addMSecs(7));
    QCOMPARE(LocalPromotionPreferences::decode(LocalPromotionPreferences::encode(pause)), pause);
    // "none" is valid as a migration marker but not as a choice, so decode() must refuse it.
    QVERIFY_THROWS_EXCEPTION(FormatError, LocalPromotionPreferences::decode({QStringLiteral("none")}));
}

namespace {

// The placement's value once it settled, keeping the entry alive meanwhile.
struct PlacementWatch
{
    // Listening starts the provider, so creating a watch may already send a request. It holds a
    // reference to the container, so the harness has to outlive it.
    PlacementWatch(PromotionTestSupport::PromotionHarness &h, const PromotionRequest &request)
        : container(*h.container)
        , subscription(
              h.container->listen(searchPromotionProvider(request),
                                  [](const AsyncValue<PromotionResult> *, const AsyncValue<PromotionResult> &) {}))
        , request(request)
    {
    }
    AsyncValue<PromotionResult> value() const { return container.read(searchPromotionProvider(request)); }

    ProviderContainer &container;
    Subscription subscription;
    PromotionRequest request;
};

} // namespace

// Follows one placement through loading, on, paused and on again, with the gateway's select count
// showing when a request is really sent.
void TestPromotionPreferences::placementPromotion()
{
    PromotionTestSupport::PromotionHarness h;
    const PromotionRequest request(QStringLiteral("merge"), QStringLiteral("zh-CN"), PromotionPage::pdf);
    h.gateway->next = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600));
    {
        // No request while the preference is still loading.
        PlacementWatch watch(h, request);
        QCOMPARE(h.gateway->selects, 0);
        h.start();
        QCOMPARE(h.gateway->selects, 1);
        QVERIFY(watch.value().hasValue());
        QCOMPARE(*watch.value().valueOrNull(), h.gateway->next);
        waitForTask(h.controller().pause());
        // The star takes the result out of the async value and the "!" asks whether that result is
        // empty: the placement is settled, with nothing to show. The count below stays at 1, so
        // pausing sends no request.
        QVERIFY(!*watch.value().valueOrNull());
        QCOMPARE(h.gateway->selects, 1);
        waitForTask(h.controller().resume());
    }
    // A reply that arrives after its display expiry is not shown.
    h.gateway->next = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(1));
    // The promotion expires at kNow + 1 s but is answered at kNow + 2 s. A new request name gives
    // this watch an entry of its own, apart from the one above.
    h.gateway->answerDelay = 2s;
    PlacementWatch late(h, PromotionRequest(QStringLiteral("late"), QStringLiteral("zh-CN"), PromotionPage::pdf));
    h.clock.advance(2s);
    // Checked first, so that an empty result is known to be final and not just still on its way.
    QVERIFY(!late.value().isLoading());
    QVERIFY(!*late.value().valueOrNull());
}

// The fake gateway takes 10 s and has no limit of its own here, so it is the placement that gives
// up at 2999 + 1 = 3000 ms and cancels the call once.
void TestPromotionPreferences::placementWaitsThreeSeconds()
{
    PromotionTestSupport::PromotionHarness h;
    h.start();
    h.gateway->next = PromotionTestSupport::promotionUntil(PromotionTestSupport::kNow.addSecs(600));
    h.gateway->answerDelay = 10s;
    PlacementWatch watch(h, PromotionRequest(QStringLiteral("slow"), QStringLiteral("en-US"), PromotionPage::search));
    h.clock.advance(2999ms);
    QVERIFY(watch.value().isLoading());
    h.clock.advance(1ms);
    QVERIFY(!watch.value().isLoading());
    QVERIFY(!*watch.value().valueOrNull());
    QCOMPARE(h.gateway->cancels, 1);
    // Brings the clock to 13 s, past the moment of the slow answer, which must not replace the
    // empty result.
    h.clock.advance(10s);
    QVERIFY(!*watch.value().valueOrNull());
}

// A container without any setup has no gateway to offer, and reading the provider throws, so a
// forgotten setup shows at once and not as missing promotions.
void TestPromotionPreferences::missingGatewayFails()
{
    ProviderContainer root;
    QVERIFY_THROWS_EXCEPTION(StateError, root.read(promotionGatewayProvider));
}

APP_TEST(TestPromotionPreferences)
#include "test_promotion_preferences.moc"
