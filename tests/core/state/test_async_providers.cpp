/*
 * Checks how providers turn coroutines and streams into AsyncValue states, from first load through
 * reload, failure and disposal. Most builds suspend on the shared gate: listening or reading
 * starts a build, which takes the next slot, and the test then resumes that slot by index and
 * reads the provider again. The stream test pushes events through controllers that the builds
 * leave in a global list. Those globals are cleared before a test runs, so slot and controller
 * indices start at 0. Only the timer and auto-dispose checks need the event loop.
 */
#include "base/errors.h"
#include "core/state/providers.h"
#include "support/app_test.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QTest>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Hands values to awaiting builds by hand: each co_await gate.next() waits
// until the test completes that slot.
class Gate final
{
public:
    // Shared by the gate and the awaiter, so a suspended build still has its slot after reset()
    // drops the gate's reference.
    struct Slot
    {
        std::coroutine_handle<> handle;
        std::optional<int> value;
        std::exception_ptr error;
    };

    struct Awaiter
    {
        std::shared_ptr<Slot> slot;
        bool await_ready() const noexcept { return false; }
        // Returning void leaves the coroutine suspended and hands control back to whoever started
        // the build.
        void await_suspend(std::coroutine_handle<> handle) noexcept { slot->handle = handle; }
        int await_resume() const
        {
            // The error comes first because a failed slot has no value to dereference. Rethrowing
            // here raises it inside the build, at its co_await.
            if (slot->error)
                std::rethrow_exception(slot->error);
            return *slot->value;
        }
    };

    Awaiter next()
    {
        // The slot is added when next() is called, so indices follow the order in which builds
        // reach the gate: the first build gets 0, its rebuild 1.
        m_slots.push_back(std::make_shared<Slot>());
        return {m_slots.back()};
    }
    // Completed slots stay in the list, so this counts the next() calls since reset(), not just
    // the builds still suspended.
    int waiting() const { return int(m_slots.size()); }
    void complete(int index, int value)
    {
        // The value must be stored before the resume, because await_resume() reads it inside
        // resume(). The build then runs on this call stack, so its result is in place when
        // complete() returns. Complete a slot once: its handle is spent afterwards.
        m_slots.at(index)->value = value;
        m_slots.at(index)->handle.resume();
    }
    void fail(int index, std::exception_ptr error)
    {
        // Same order as in complete(): the error has to be there before the build wakes up.
        m_slots.at(index)->error = std::move(error);
        m_slots.at(index)->handle.resume();
    }
    // Slot numbering restarts at 0. A build still suspended can no longer be resumed through the
    // gate.
    void reset() { m_slots.clear(); }

private:
    std::vector<std::shared_ptr<Slot>> m_slots;
};

Gate gate;
// Raised and lowered by ScoreNotifier's constructor and destructor. init() does not reset it, so a
// notifier that stayed alive would show in a later count.
int liveNotifiers = 0;
int streamDisposals = 0;
// Holds the controllers beyond the builds that made them, in build order, so a test can still push
// events into a replaced build's stream.
std::vector<std::shared_ptr<StreamController<int>>> controllers;

class AsyncCounterNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    void set(int value) { setState(value); }
};

inline const NotifierProvider<AsyncCounterNotifier> asyncCounterProvider;

inline const FutureProvider<int> loadProvider{[](Ref &) -> QCoro::Task<int> { co_return co_await gate.next(); }};

// Can fail in two ways: gate.fail() throws at the co_await, while a negative value resumes
// normally and makes the build itself throw.
inline const FutureProvider<int> failingLoadProvider{[](Ref &) -> QCoro::Task<int> {
    const int value = co_await gate.next();
    if (value < 0)
        throw ArgumentError(QStringLiteral("negative"));
    co_return value;
}};

inline const FutureProvider<int> dependentLoadProvider{[](Ref &ref) -> QCoro::Task<int> {
    // Watched before the first suspension, so the dependency exists while the build waits. The
    // base is fixed at that moment: with counter 1 and gate value 5 the result is 1 * 1000 + 5 =
    // 1005.
    const int base = ref.watch(asyncCounterProvider);
    co_return base * 1000 + co_await gate.next();
}};

inline const FutureProvider<QString> sleepyProvider{[](Ref &) -> QCoro::Task<QString> {
    // Waits on a real timer, so it finishes only while the event loop runs.
    co_await QCoro::sleepFor(5ms);
    co_return QStringLiteral("awake");
}};

inline const FutureProviderFamily<int, int> doubleFamily{
    [](Ref &, const int &n) -> QCoro::Task<int> { co_return n * 2; }};

// Touches its own members after the await: it must outlive a late completion.
class ScoreNotifier final : public AsyncNotifier<int>
{
public:
    ScoreNotifier() { ++liveNotifiers; }
    ~ScoreNotifier() override { --liveNotifiers; }

    QCoro::Task<int> build() override
    {
        // The read of m_bonus below goes through this after the resume, possibly long after the
        // provider's state is gone. A gate value of 10 gives 11.
        const int base = co_await gate.next();
        co_return base + m_bonus;
    }
    // Needs a state that holds data, since value() throws for a plain loading or error state.
    void addLocal(int n) { setState(AsyncValue<int>::data(state().value() + n)); }

private:
    int m_bonus = 1;
};

// Auto-dispose lets the state go while a build is still suspended, which
// asyncNotifierOutlivedByItsBuild() depends on.
inline const AsyncNotifierProvider<ScoreNotifier> scoreProvider{ProviderOptions{.autoDispose = true}};

inline const StreamProvider<int> tickerProvider{[](Ref &ref) {
    auto controller = std::make_shared<StreamController<int>>();
    controllers.push_back(controller);
    // Registered anew by each build, so the counter tells how many builds have been torn down.
    ref.onDispose([] { ++streamDisposals; });
    return controller->stream();
}};

// Names for the states under test, so that a data row can carry an enum and make() builds the
// value.
enum class Shape { loading, data, error, reloading, errorAfterData, reloadingAfterError };

AsyncValue<int> make(Shape shape)
{
    const auto failure = std::make_exception_ptr(ArgumentError(QStringLiteral("bad")));
    switch (shape) {
    case Shape::loading:
        return AsyncValue<int>::loading();
    case Shape::data:
        return AsyncValue<int>::data(4);
    case Shape::error:
        return AsyncValue<int>::error(failure);
    case Shape::reloading:
        // The new state is the receiver and the old one the argument: loading laid over data(4) is
        // still loading but keeps the 4.
        return AsyncValue<int>::loading().copyWithPrevious(AsyncValue<int>::data(4));
    case Shape::errorAfterData:
        return AsyncValue<int>::error(failure).copyWithPrevious(AsyncValue<int>::data(4));
    case Shape::reloadingAfterError:
        return AsyncValue<int>::loading().copyWithPrevious(AsyncValue<int>::error(failure));
    }
    // Not reached for the shapes listed; it gives the function a return on every path.
    return {};
}

} // namespace

// Lets Qt Test store the enum in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Shape)

class TestAsyncProviders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        gate.reset();
        controllers.clear();
        streamDisposals = 0;
    }

    void asyncValueShapes_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<bool>("hasError");
        // 0: value() gives 4, 1: rethrows ArgumentError, 2: StateError
        QTest::addColumn<int>("valueOutcome");
        QTest::newRow("loading") << Shape::loading << true << false << false << 2;
        QTest::newRow("data") << Shape::data << false << true << false << 0;
        QTest::newRow("error") << Shape::error << false << false << true << 1;
        QTest::newRow("reloading keeps data") << Shape::reloading << true << true << false << 0;
        // Having a value does not mean value() returns it: valueOrNull() still gives 4 here, while
        // value() rethrows the error.
        QTest::newRow("error keeps data") << Shape::errorAfterData << false << true << true << 1;
        QTest::newRow("reloading keeps error") << Shape::reloadingAfterError << true << false << true << 1;
    }

    void asyncValueShapes()
    {
        QFETCH(Shape, shape);
        QFETCH(bool, loading);
        QFETCH(bool, hasValue);
        QFETCH(bool, hasError);
        QFETCH(int, valueOutcome);
        const AsyncValue<int> v = make(shape);
        QCOMPARE(v.isLoading(), loading);
        QCOMPARE(v.hasValue(), hasValue);
        QCOMPARE(v.hasError(), hasError);
        QCOMPARE(v.valueOrNull() != nullptr, hasValue);
        if (hasValue)
            QCOMPARE(*v.valueOrNull(), 4);
        if (valueOutcome == 0)
            QCOMPARE(v.value(), 4);
        else if (valueOutcome == 1)
            QVERIFY_THROWS_EXCEPTION(ArgumentError, v.value());
        else
            QVERIFY_THROWS_EXCEPTION(StateError, v.value());
    }

    void asyncValueEquality()
    {
        QVERIFY(AsyncValue<int>::data(1) == AsyncValue<int>::data(1));
        QVERIFY(AsyncValue<int>::data(1) != AsyncValue<int>::data(2));
        QVERIFY(AsyncValue<int>::loading() == AsyncValue<int>());
        // Equality covers the loading flag as well as the data, so a reload that keeps 4 differs
        // from a settled 4.
        QVERIFY(make(Shape::reloading) != AsyncValue<int>::data(4));
        const auto e = std::make_exception_ptr(StateError(QStringLiteral("x")));
        // Both sides share one exception_ptr, so they refer to the same exception object.
        QVERIFY(AsyncValue<int>::error(e) == AsyncValue<int>::error(e));
        // Fresh data takes nothing from the previous state; the 9 leaves no trace.
        QVERIFY(AsyncValue<int>::data(4).copyWithPrevious(AsyncValue<int>::data(9)) == AsyncValue<int>::data(4));
    }

    void futureLoadsThenHoldsData()
    {
        ProviderContainer c;
        std::vector<AsyncValue<int>> seen;
        auto sub =
            c.listen(loadProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) { seen.push_back(next); });
        QVERIFY(c.read(loadProvider).isLoading());
        // Listening already started the build and the read joined it, so only one slot was taken.
        QCOMPARE(gate.waiting(), 1);
        gate.complete(0, 42);
        const AsyncValue<int> now = c.read(loadProvider);
        QVERIFY(!now.isLoading());
        QCOMPARE(now.value(), 42);
        // The listener hears the change to data, but not the initial loading state.
        QCOMPARE(seen.size(), size_t(1));
    }

    void futureWithARealTimer()
    {
        ProviderContainer c;
        auto sub = c.listen(sleepyProvider, [](const AsyncValue<QString> *, const AsyncValue<QString> &) {});
        QVERIFY(c.read(sleepyProvider).isLoading());
        // Spins the event loop until the timer fires; a plain check would still see loading.
        QTRY_VERIFY(c.read(sleepyProvider).hasValue());
        QCOMPARE(c.read(sleepyProvider).value(), QStringLiteral("awake"));
    }

    void reloadKeepsPreviousData()
    {
        ProviderContainer c;
        auto sub = c.listen(loadProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        gate.complete(0, 1);
        // The listener makes the provider rebuild, and the second build waits in slot 1.
        c.invalidate(loadProvider);
        const AsyncValue<int> reloading = c.read(loadProvider);
        QVERIFY(reloading.isLoading());
        QVERIFY(reloading.hasValue());
        QCOMPARE(*reloading.valueOrNull(), 1);
        gate.complete(1, 2);
        QCOMPARE(c.read(loadProvider), AsyncValue<int>::data(2));
    }

    void lateResultAfterInvalidateIsDropped()
    {
        ProviderContainer c;
        auto sub = c.listen(loadProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        c.invalidate(loadProvider);
        // Both builds are now suspended: slot 0 belongs to the replaced one, slot 1 to the current
        // one.
        QCOMPARE(gate.waiting(), 2);
        gate.complete(0, 111); // the first build's result, after the invalidate
        QVERIFY(c.read(loadProvider).isLoading());
        QVERIFY(!c.read(loadProvider).hasValue());
        gate.complete(1, 222);
        QCOMPARE(c.read(loadProvider).value(), 222);
    }

    void lateResultAfterDependencyChangeIsDropped()
    {
        ProviderContainer c;
        auto sub = c.listen(dependentLoadProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        c.notifier(asyncCounterProvider).set(1);
        QCOMPARE(gate.waiting(), 2);
        // Completed out of order on purpose. The current build, with base 1, gives 1005; the
        // replaced one had base 0 and would give 7, which must not overwrite it.
        gate.complete(1, 5);
        QCOMPARE(c.read(dependentLoadProvider).value(), 1005);
        gate.complete(0, 7);
        QCOMPARE(c.read(dependentLoadProvider).value(), 1005);
    }

    void errorKeepsItsTypeAndThePreviousData()
    {
        ProviderContainer c;
        auto sub = c.listen(failingLoadProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        gate.complete(0, 3);
        c.invalidate(failingLoadProvider);
        gate.fail(1, std::make_exception_ptr(FileSystemError(QStringLiteral("gone"), QStringLiteral("/x"))));
        AsyncValue<int> v = c.read(failingLoadProvider);
        QVERIFY(v.hasError());
        QVERIFY(!v.isLoading());
        // The 3 from the first build survives the failed reload.
        QCOMPARE(*v.valueOrNull(), 3);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, v.value());

        c.invalidate(failingLoadProvider);
        gate.complete(2, -1); // thrown by the build itself
        v = c.read(failingLoadProvider);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, v.value());
        // Still 3 after a second failure in a row: an error hands on the data it inherited.
        QCOMPARE(*v.valueOrNull(), 3);
    }

    void asyncNotifierOutlivedByItsBuild()
    {
        {
            ProviderContainer c;
            auto sub = c.listen(scoreProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
            gate.complete(0, 10);
            QCOMPARE(c.read(scoreProvider).value(), 11);
            c.notifier(scoreProvider).addLocal(5);
            QCOMPARE(c.read(scoreProvider).value(), 16);

            // Reload, then lose the last listener while the build is under way.
            c.invalidate(scoreProvider);
            QCOMPARE(*c.read(scoreProvider).valueOrNull(), 16);
            sub.close();
            // The state is dropped from the event loop some time after the last listener leaves,
            // hence the retry.
            QTRY_VERIFY(!c.exists(scoreProvider));
            QCOMPARE(liveNotifiers, 1); // its build still runs
        }
        // Completes after both the state and the container are gone.
        gate.complete(1, 20);
        QCOMPARE(liveNotifiers, 0);
    }

    void streamProviderFollowsItsStream()
    {
        ProviderContainer c;
        std::vector<int> seen;
        auto sub = c.listen(tickerProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) {
            // Error and reloading states may carry the previous data too. Only settled values may
            // count, and value() would rethrow on an error.
            if (next.hasValue() && !next.isLoading() && !next.hasError())
                seen.push_back(next.value());
        });
        QVERIFY(c.read(tickerProvider).isLoading());
        QCOMPARE(controllers.size(), size_t(1));
        controllers[0]->add(1);
        controllers[0]->add(2);
        // Events arrive during add(), with no event loop turn in between.
        QCOMPARE(seen, (std::vector<int>{1, 2}));

        controllers[0]->addError(std::make_exception_ptr(StateError(QStringLiteral("lost"))));
        QVERIFY(c.read(tickerProvider).hasError());
        QCOMPARE(*c.read(tickerProvider).valueOrNull(), 2);

        // A rebuild cancels the old subscription: the old stream no longer lands.
        c.invalidate(tickerProvider);
        QCOMPARE(streamDisposals, 1);
        QVERIFY(!controllers[0]->hasListener());
        QCOMPARE(controllers.size(), size_t(2));
        // Goes to the replaced build's stream, so 99 must be missing from seen below.
        controllers[0]->add(99);
        controllers[1]->add(3);
        QCOMPARE(seen, (std::vector<int>{1, 2, 3}));
    }

    void futureFamilyAndValueOverride()
    {
        ProviderContainer c;
        QCOMPARE(c.read(doubleFamily(4)).value(), 8); // finished during the build
        QCOMPARE(c.read(doubleFamily(5)).value(), 10);

        ProviderContainer overridden({loadProvider.overrideWithValue(77)});
        QCOMPARE(overridden.read(loadProvider).value(), 77);
        // The override stands in for the build, so the gate was never asked for a slot.
        QCOMPARE(gate.waiting(), 0);
    }
};

APP_TEST(TestAsyncProviders)
#include "test_async_providers.moc"
