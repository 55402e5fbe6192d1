/*
 * Checks how the LAN sharing settings notifier loads, changes and reloads its record when login,
 * active space and agent replies vary. Each test builds a provider container whose login and space
 * come from small settable notifiers and whose timers come from a fake clock. Calls go from the
 * notifier through the service to a fake client that records them, and the tests compare those
 * calls, the published record and the encoded requests. Most tests start watching the provider and
 * wait for the first load before changing anything, since a change made while loading is ignored.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/timer_factory_provider.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"

#include "features/lan_sharing/lan_test_doubles.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Starts logged out; `set` publishes a new value, and whatever watches the provider sees it as a
// real login change.
class LoginNotifier final : public Notifier<bool>
{
public:
    bool build() override { return false; }
    void set(bool value) { setState(value); }
};

class SpaceNotifier final : public Notifier<QString>
{
public:
    QString build() override { return QString(); }
    void set(QString value) { setState(std::move(value)); }
};

inline const NotifierProvider<LoginNotifier> testLoginProvider;
inline const NotifierProvider<SpaceNotifier> testSpaceProvider;

using ConfigValue = AsyncValue<LanGlobalConfig>;

// The wait is registered as soon as the loader runs, so a test can answer it by index, with 0 for
// the first load. A free coroutine copies its pointer parameter into its own frame, whereas the
// captures of a coroutine lambda would stay in the lambda object.
QCoro::Task<LanGlobalConfig> heldLoad(PendingReplies<LanGlobalConfig> *replies)
{
    auto reply = replies->wait();
    co_return co_await reply;
}

// A container with a fake node agent behind the real notifier, a login and
// a space the test sets, and fake time.
struct ConfigHarness
{
    // The container's overrides hold the addresses of `clock` and `service` and capture `this`.
    // Members are destroyed in reverse order, so both must stay declared before `container` to
    // outlive it, and a harness must stay where it was built.
    FakeClock clock;
    std::shared_ptr<FakeLanGlobalConfigClient> client = std::make_shared<FakeLanGlobalConfigClient>();
    LanGlobalConfigGrpcService service{client};
    // Counts loader runs, not agent calls: it goes up before the loader is chosen, so a loader
    // that throws is counted too.
    int loads = 0;
    // Looked up on every load, so a test can swap it between loads. While it is empty, loads go
    // through the service to the fake client.
    std::function<QCoro::Task<LanGlobalConfig>()> loader;
    ProviderContainer container;
    QList<ConfigValue> states;
    // Declared last so that it is destroyed first, before the `states` list its callback writes to
    // and the container it listens to.
    std::optional<Subscription> watching;

    explicit ConfigHarness(bool loggedIn = true, const QString &space = QStringLiteral("space-1"))
        : container({isLoggedInProvider.overrideWith([](Ref &ref) { return ref.watch(testLoginProvider); }),
                     activeSpaceIdProvider.overrideWith([](Ref &ref) { return ref.watch(testSpaceProvider); }),
                     timerFactoryProvider.overrideWithValue(&clock),
                     lanGlobalConfigGrpcServiceProvider.overrideWithValue(&service),
                     lanShareConfigLoaderProvider.overrideWithValue([this] {
                         ++loads;
                         return loader ? loader() : service.loadConfig();
                     })})
    {
        // Login and space are set before `watch()` is called, so the first build already sees both
        // and the tests start without a pending scope change.
        container.notifier(testLoginProvider).set(loggedIn);
        container.notifier(testSpaceProvider).set(space);
    }

    void watch()
    {
        watching.emplace(container.listen(lanShareConfigProvider,
                                          [this](const ConfigValue *, const ConfigValue &next) { states << next; }));
    }
    ConfigValue value() { return container.read(lanShareConfigProvider); }
    LanGlobalConfig record()
    {
        const ConfigValue v = value();
        return v.valueOrNull() ? *v.valueOrNull() : LanGlobalConfig{.displayName = QStringLiteral("<none>")};
    }
    LanShareNotifier &notifier() { return container.notifier(lanShareConfigProvider); }
};

// Gives the serialized request as hex, which shows exactly which fields were sent. In protobuf
// encoding the tag byte is the field number times 8 plus the wire type, so field 1 set to true
// reads `0801`: tag 1 * 8 + 0, then the value 1.
QByteArray wire(const lanpb::UpdateLANConfigRequest &request)
{
    return QByteArray::fromStdString(request.SerializeAsString()).toHex();
}

} // namespace

class TestLanShareConfig final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row breaks one condition only: a valid space without a login, or a login with a space
    // that is empty or just blanks.
    void notUsable_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("space");
        // clang-format off
        QTest::newRow("logged out") << false << "space-1";
        QTest::newRow("blank space") << true << "  ";
        QTest::newRow("no space") << true << "";
        // clang-format on
    }
    void notUsable()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, space);
        ConfigHarness h(loggedIn, space);
        // Differs from the default on purpose: if any load reached the agent, the record would no
        // longer equal `LanGlobalConfig{}`.
        h.client->stored.enabled = true;
        h.watch();
        QVERIFY(!h.value().isLoading());
        QCOMPARE(h.record(), LanGlobalConfig{});
        waitForTask(h.notifier().toggle(QStringLiteral("enabled"), true));
        // An empty result means no error text, so these calls report nothing even though no
        // request is sent, as the empty call list below confirms.
        QVERIFY(!waitForTask(h.notifier().setPassword(QStringLiteral("password1"))));
        QVERIFY(!waitForTask(h.notifier().enableWithPassword(QStringLiteral("password1"))));
        waitForTask(h.notifier().refresh());
        QCOMPARE(h.record(), LanGlobalConfig{});
        QCOMPARE(h.loads, 0);
        QVERIFY(h.client->calls.isEmpty());
    }

    void scopeChangesReloadOnce()
    {
        ConfigHarness h(false, QString());
        h.client->stored.displayName = QStringLiteral("Studio");
        h.watch();
        QCOMPARE(h.record(), LanGlobalConfig{});
        // A login that also sets the space: one turn, one reload.
        h.container.notifier(testLoginProvider).set(true);
        h.container.notifier(testSpaceProvider).set(QStringLiteral("space-1"));
        // The reload waits on a zero-delay timer. Under the fake clock that fires only on
        // `advance`, which lets both changes above fall into the same turn and share one reload.
        QCOMPARE(h.loads, 0);
        h.clock.advance(0ms);
        QCOMPARE(h.loads, 1);
        QCOMPARE(h.record().displayName, QStringLiteral("Studio"));
        // Two changes in one turn raise the epoch by one, not two.
        QCOMPARE(h.container.read(lanShareScopeEpochProvider), 1);
        // The same id again is no change.
        h.container.notifier(testSpaceProvider).set(QStringLiteral("space-1"));
        // Checked before the clock moves, to show that no reload was even scheduled, not merely
        // that one ran without effect.
        QCOMPARE(h.clock.pendingTimerCount(), 0);
        h.clock.advance(0ms);
        QCOMPARE(h.loads, 1);
        h.container.notifier(testSpaceProvider).set(QStringLiteral("space-2"));
        h.clock.advance(0ms);
        QCOMPARE(h.loads, 2);
        // Logging out reloads into the default without asking the agent.
        h.container.notifier(testLoginProvider).set(false);
        h.clock.advance(0ms);
        // The count stays at 2 because the logged-out path gives the default without running the
        // loader.
        QCOMPARE(h.loads, 2);
        QCOMPARE(h.record(), LanGlobalConfig{});
    }

    // Three ways for a load to fail: before a task exists, inside the task, and in the client
    // below the real service. All must end as plain default data with no error state and no second
    // attempt.
    void failingLoaderGivesDefault_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("throws a number") << 0;
        QTest::newRow("standard exception in the task") << 1;
        QTest::newRow("transport error") << 2;
    }
    void failingLoaderGivesDefault()
    {
        QFETCH(int, how);
        ConfigHarness h;
        if (how == 0) {
            // Without a `co_` keyword this lambda is an ordinary function, so the exception leaves
            // the call itself and no task is ever returned. It is also not a `std::exception`, so
            // a handler for that type alone would miss it.
            h.loader = []() -> QCoro::Task<LanGlobalConfig> { throw 42; };
        } else if (how == 1) {
            h.loader = []() -> QCoro::Task<LanGlobalConfig> {
                throw std::runtime_error("broken");
                // Never reached, but it makes the lambda a coroutine. The exception is then stored
                // in the task and surfaces when the task is awaited; removing this line would turn
                // the case into a synchronous throw.
                co_return LanGlobalConfig{};
            };
        } else {
            h.client->failures.insert(QStringLiteral("loadConfig"), 14);
        }
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        QVERIFY(!h.value().hasError());
        QCOMPARE(h.record(), LanGlobalConfig{});
        QCOMPARE(h.loads, 1);
    }

    void toggleIsOptimistic()
    {
        ConfigHarness h;
        h.client->stored.allowApiKeySharing = true;
        h.client->stored.hasPassword = true;
        h.watch();
        QTRY_VERIFY(h.record().allowApiKeySharing);
        // From here on updates stay unanswered until the test completes or fails them by index,
        // which makes the state between request and reply visible.
        h.client->holdUpdates = true;
        auto task = h.notifier().toggle(QStringLiteral("allow_api_key_sharing"), false);
        // The new value shows while the reply is still outstanding.
        QVERIFY(!h.record().allowApiKeySharing);
        QCOMPARE(h.client->updates.size(), 1);
        // Field 7 only, present although false.
        QCOMPARE(wire(h.client->updates.first()), QByteArray("3800"));
        // Answers the first update with a failure; the toggled field must go back to true while
        // the rest of the record stays as loaded.
        h.client->updateReplies.fail(0, std::make_exception_ptr(GrpcTransportError(14)));
        waitForTask(std::move(task));
        QVERIFY(h.record().allowApiKeySharing);
        QVERIFY(h.record().hasPassword);

        // A success shows the agent's record.
        LanGlobalConfig stored = h.record();
        // The name is something the toggle never touched, so seeing it afterwards proves that the
        // whole record comes from the reply and not just the switched field.
        stored.shareCompute = true;
        stored.displayName = QStringLiteral("from agent");
        auto next = h.notifier().toggle(QStringLiteral("share_compute"), true);
        // Field 3 set to true: tag 3 * 8 = 24, which is hex 18, then 01. Fields left alone are
        // absent from the request.
        QCOMPARE(wire(h.client->updates.last()), QByteArray("1801"));
        h.client->updateReplies.complete(1, stored);
        waitForTask(std::move(next));
        QCOMPARE(h.record(), stored);
    }

    void toggleIgnored()
    {
        ConfigHarness h;
        // This loader bypasses the service, so the fake client's call list stays empty unless the
        // notifier itself sends something.
        PendingReplies<LanGlobalConfig> loads;
        h.loader = [&loads] { return heldLoad(&loads); };
        h.watch();
        QVERIFY(h.value().isLoading());
        // Still loading: nothing changes, nothing is sent.
        waitForTask(h.notifier().toggle(QStringLiteral("enabled"), true));
        QVERIFY(!waitForTask(h.notifier().enableWithPassword(QStringLiteral("password1"))));
        QVERIFY(h.value().isLoading());
        loads.complete(0, LanGlobalConfig{});
        QVERIFY(!h.value().isLoading());
        // Remembers how many states were published, because an unknown key must not publish even
        // an identical record.
        const int published = int(h.states.size());
        waitForTask(h.notifier().toggle(QStringLiteral("share_everything"), true));
        QCOMPARE(h.states.size(), published);
        QVERIFY(h.client->calls.isEmpty());
        QVERIFY(h.client->updates.isEmpty());
    }

    // Two toggles overlap and are answered in reverse order. The late failure may undo only its
    // own field: restoring the full record from before the first toggle would also drop
    // `shareKnowledge`, which the agent has already confirmed.
    void failedToggleKeepsOtherSuccess()
    {
        ConfigHarness h;
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        h.client->holdUpdates = true;
        auto computeToggle = h.notifier().toggle(QStringLiteral("share_compute"), true);
        auto knowledgeToggle = h.notifier().toggle(QStringLiteral("share_knowledge"), true);
        QVERIFY(h.record().shareCompute && h.record().shareKnowledge);
        LanGlobalConfig afterKnowledge;
        afterKnowledge.shareKnowledge = true;
        // Index 1 is the knowledge update, the second one sent; index 0 is still waiting.
        h.client->updateReplies.complete(1, afterKnowledge);
        waitForTask(std::move(knowledgeToggle));
        h.client->updateReplies.fail(0, std::make_exception_ptr(GrpcTransportError(14)));
        waitForTask(std::move(computeToggle));
        QVERIFY(!h.record().shareCompute);
        QVERIFY(h.record().shareKnowledge);
    }

    void enableWithPassword()
    {
        ConfigHarness h;
        h.client->stored.displayName = QStringLiteral("Studio");
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        // Changed only after the first load, so these flags can reach the notifier only through
        // the calls made by `enableWithPassword`.
        h.client->stored.enabled = true;
        h.client->stored.hasPassword = true;
        QVERIFY(!waitForTask(h.notifier().enableWithPassword(QStringLiteral("password1"))));
        // The order matters: the password is set first, sharing is switched on next, and the
        // record is loaded again last. The first entry is the initial load.
        QCOMPARE(h.client->calls, (QStringList{QStringLiteral("loadConfig"), QStringLiteral("setPassword"),
                                               QStringLiteral("updateConfig"), QStringLiteral("loadConfig")}));
        QCOMPARE(h.client->passwords, QStringList{QStringLiteral("password1")});
        QCOMPARE(wire(h.client->updates.first()), QByteArray("0801"));
        QVERIFY(h.record().enabled && h.record().hasPassword);
    }

    // Each row names the failing step and the calls expected up to it. A failed password stops
    // before the update, and a failed update stops before the reload.
    void enableWithPasswordFailures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logged");
        QTest::newRow("setPassword") << "setPassword"
                                     << QStringList{QStringLiteral("loadConfig"), QStringLiteral("setPassword")}
                                     << "[LanGlobalConfigGrpc] - setPassword 失败";
        QTest::newRow("updateConfig") << "updateConfig"
                                      << QStringList{QStringLiteral("loadConfig"), QStringLiteral("setPassword"),
                                                     QStringLiteral("updateConfig")}
                                      << "[LanGlobalConfigGrpc] - updateConfig 失败: code=UNAVAILABLE";
    }
    void enableWithPasswordFailures()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        QFETCH(QString, logged);
        ConfigHarness h;
        h.client->stored.shareCompute = true;
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        const LanGlobalConfig before = h.record();
        h.client->failures.insert(failing, 14);
        // Created before the call because a task may run up to its first suspension straight away,
        // and lines written then must be captured too.
        LogCapture log;
        auto task = h.notifier().enableWithPassword(QStringLiteral("password1"));
        const std::optional<QString> text = waitForTask(std::move(task));
        // The caller gets the public message for status 14, whichever step failed.
        QCOMPARE(text.value_or(QString()), GrpcPublicFailure::forStatus(14).message());
        QCOMPARE(h.client->calls, calls);
        QCOMPARE(h.record(), before);
        const QStringList lines = log.settledLinesWith(logged);
        QCOMPARE(lines.size(), 1);
        // The password never reaches the log, nor does a code for setPassword.
        QVERIFY(log.settledLinesWith(QStringLiteral("password1")).isEmpty());
        // One comparison covers both rows: the line must have a code for `updateConfig` and must
        // have none for `setPassword`.
        QCOMPARE(lines.first().contains(QStringLiteral("code=")), failing == QLatin1String("updateConfig"));
    }

    void setPassword()
    {
        ConfigHarness h;
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        h.client->stored.hasPassword = true;
        QVERIFY(!waitForTask(h.notifier().setPassword(QStringLiteral("password1"))));
        QVERIFY(h.record().hasPassword);
        h.client->failures.insert(QStringLiteral("setPassword"), 7);
        // A trap for an unwanted reload: if the failed call loaded again, the record's
        // `hasPassword` would turn false.
        h.client->stored.hasPassword = false;
        QCOMPARE(waitForTask(h.notifier().setPassword(QStringLiteral("password2"))).value_or(QString()),
                 GrpcPublicFailure::forStatus(7).message());
        // Nothing reloads after a failure.
        QVERIFY(h.record().hasPassword);
        // The initial load plus the one after the successful password change.
        QCOMPARE(h.client->count(QStringLiteral("loadConfig")), 2);
    }

    void refreshShowsLoading()
    {
        ConfigHarness h;
        h.watch();
        QTRY_VERIFY(!h.value().isLoading());
        PendingReplies<LanGlobalConfig> loads;
        // Swapped in after the initial load has finished, so the refresh is reply 0 of this new
        // queue and the loading state can be observed before it is answered.
        h.loader = [&loads] { return heldLoad(&loads); };
        auto task = h.notifier().refresh();
        QVERIFY(h.value().isLoading());
        LanGlobalConfig fresh;
        fresh.shareKnowledge = true;
        loads.complete(0, fresh);
        waitForTask(std::move(task));
        QVERIFY(!h.value().isLoading());
        QCOMPARE(h.record(), fresh);
    }

    void liteWiring()
    {
        // The real service and loader: every load ends with the default, every
        // password call with the generic text.
        FakeClock clock;
        // Only login, space and timers are replaced here. The clock is declared first because the
        // container keeps its address.
        ProviderContainer container({isLoggedInProvider.overrideWithValue(true),
                                     activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1")),
                                     timerFactoryProvider.overrideWithValue(&clock)});
        auto watching = container.listen(lanShareConfigProvider, [](const ConfigValue *, const ConfigValue &) {});
        QTRY_VERIFY(!container.read(lanShareConfigProvider).isLoading());
        QCOMPARE(*container.read(lanShareConfigProvider).valueOrNull(), LanGlobalConfig{});
        const std::optional<QString> text =
            waitForTask(container.notifier(lanShareConfigProvider).setPassword(QStringLiteral("password1")));
        QVERIFY(text && text->contains(QStringLiteral("QX-2000")));
        // The toggle gives back no text, so its result can only be judged by the record, which
        // must still be the default.
        waitForTask(container.notifier(lanShareConfigProvider).toggle(QStringLiteral("enabled"), true));
        QCOMPARE(*container.read(lanShareConfigProvider).valueOrNull(), LanGlobalConfig{});
    }
};

// The `.moc` include that follows is required because the `Q_OBJECT` class is defined in a source
// file and not in a header.
APP_TEST(TestLanShareConfig)

#include "test_lan_share_config.moc"
