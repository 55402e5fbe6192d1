/*
 * Checks the container that builds, caches, rebuilds and disposes provider states. File-level
 * providers form small dependency graphs, and their builds and dispose callbacks bump global
 * counters, so a test can tell a cached read from a rebuild. A test typically listens or reads,
 * changes a notifier through the container, then compares values and counters. Later tests replace
 * builds through overrides, nest containers as scopes, and cover failing builds, cycles and
 * objects kept beyond their container. The counters are reset before each test, and states live in
 * the test's own containers.
 */
#include "base/errors.h"
#include "core/state/providers.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <optional>
#include <vector>

namespace {

// Build and dispose counters, reset by init().
int doubledBuilds = 0;
int diamondBuilds = 0;
int nameLengthBuilds = 0;
int sharedBuilds = 0;
int titleBuilds = 0;
int resourceDisposals = 0;
// Shared by autoProvider and keptProvider, so a test that reads it should use only one of them.
int autoDisposals = 0;
int leafDisposals = 0;

// Left open for StartingCounterNotifier, which replaces the starting value and inherits the rest.
class CounterNotifier : public Notifier<int>
{
public:
    int build() override { return 0; }
    void increment() { setState(state() + 1); }
    void set(int value) { setState(value); }
};

class StartingCounterNotifier final : public CounterNotifier
{
public:
    int build() override { return 40; }
};

inline const NotifierProvider<CounterNotifier> counterProvider;

inline const Provider<int> doubledProvider{[](Ref &ref) {
    // Counts runs of the build, which is how the tests tell a rebuild from a cached read.
    ++doubledBuilds;
    return ref.watch(counterProvider) * 2;
}};

// A diamond: bottom watches counter directly and through doubled.
inline const Provider<int> diamondProvider{[](Ref &ref) {
    ++diamondBuilds;
    // With counter at 3 this gives 3 + 3 * 2 = 9; a stale doubled value would give a smaller sum.
    return ref.watch(counterProvider) + ref.watch(doubledProvider);
}};

// A build that holds a resource until the build is replaced.
inline const Provider<int> resourceProvider{[](Ref &ref) {
    const int value = ref.watch(counterProvider);
    // Belongs to the current build only. The next build registers its own callback, so each
    // replaced build adds one.
    ref.onDispose([] { ++resourceDisposals; });
    return value;
}};

struct Person
{
    QString name;
    int age = 0;
    bool operator==(const Person &) const = default;
};

// Each setter copies the other field from the current state, so exactly one part of the person
// changes at a time.
class PersonNotifier final : public Notifier<Person>
{
public:
    Person build() override { return {QStringLiteral("Ada"), 36}; }
    void setName(const QString &name) { setState({name, state().age}); }
    void setAge(int age) { setState({state().name, age}); }
};

inline const NotifierProvider<PersonNotifier> personProvider;

inline const Provider<int> nameLengthProvider{[](Ref &ref) {
    ++nameLengthBuilds;
    // Watches the name alone through select(), so a new age does not rebuild this provider.
    return int(ref.watch(personProvider.select([](const Person &p) { return p.name; })).size());
}};

// A value type without operator==: every set notifies.
struct Blob
{
    int value = 0;
};

class BlobNotifier final : public Notifier<Blob>
{
public:
    Blob build() override { return {}; }
    void set(int value) { setState({value}); }
};

inline const NotifierProvider<BlobNotifier> blobProvider;

inline const ProviderFamily<int, QString> lengthFamily{[](Ref &, const QString &text) { return int(text.size()); }};

// The family argument reaches the constructor, and build() returns it, so a rebuilt member falls
// back to its own start value.
class TallyNotifier final : public Notifier<int>
{
public:
    explicit TallyNotifier(int start)
        : m_start(start)
    {
    }
    int build() override { return m_start; }
    void add(int n) { setState(state() + n); }

private:
    int m_start;
};

inline const NotifierProviderFamily<TallyNotifier, int> tallyFamily;

// An argument hashed only by qHash.
struct ProfileScope
{
    QString profileId;
    int generation = 0;
    bool operator==(const ProfileScope &) const = default;
};

// Mixes the same two fields that operator== compares, so equal scopes hash alike. It sits beside
// the type so that argument-dependent lookup finds it.
size_t qHash(const ProfileScope &scope, size_t seed = 0)
{
    return qHashMulti(seed, scope.profileId, scope.generation);
}

inline const ProviderFamily<QString, ProfileScope> scopeLabelFamily{
    [](Ref &, const ProfileScope &scope) { return scope.profileId + QString::number(scope.generation); }};

// Auto-disposed, so it lasts only while something such as autoProvider watches it.
inline const Provider<int> leafProvider{[](Ref &ref) {
                                            ref.onDispose([] { ++leafDisposals; });
                                            return 7;
                                        },
                                        {.autoDispose = true}};

inline const Provider<int> autoProvider{[](Ref &ref) {
                                            ref.onDispose([] { ++autoDisposals; });
                                            return ref.watch(leafProvider) + 1;
                                        },
                                        {.autoDispose = true}};

inline const Provider<int> keptProvider{[](Ref &ref) {
                                            // Cancels the effect of the autoDispose option below
                                            // for this build.
                                            ref.keepAlive();
                                            ref.onDispose([] { ++autoDisposals; });
                                            return 1;
                                        },
                                        {.autoDispose = true}};

// A service behind a provider, so tests can put a fake behind it.
class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString greet(const QString &name) const { return QStringLiteral("你好, ") + name; }
};

class FakeGreeter final : public Greeter
{
public:
    QString greet(const QString &name) const override { return QStringLiteral("fake ") + name; }
};

Greeter &realGreeter()
{
    // The provider hands out a plain pointer, so the object must outlast the containers that use
    // it; a function-local static does.
    static Greeter instance;
    return instance;
}

inline const Provider<Greeter *> greeterProvider{[](Ref &) { return &realGreeter(); }};
inline const Provider<QString> greetingProvider{
    [](Ref &ref) { return ref.watch(greeterProvider)->greet(QStringLiteral("Ada")); }};

// A start-up style scope: the language is known only inside the scope.
inline const Provider<QString> languageProvider{[](Ref &) { return QStringLiteral("zh"); }};
// Naming languageProvider in the dependencies is what gives a scope its own title when it
// overrides the language.
inline const Provider<QString> titleProvider{[](Ref &ref) {
                                                 ++titleBuilds;
                                                 return QStringLiteral("title.") + ref.watch(languageProvider);
                                             },
                                             {.dependencies = {&languageProvider}}};
// Watches the language without declaring it: it lives in the root.
inline const Provider<QString> undeclaredTitleProvider{
    [](Ref &ref) { return QStringLiteral("title.") + ref.watch(languageProvider); }};
inline const Provider<int> sharedProvider{[](Ref &) {
    ++sharedBuilds;
    return 5;
}};
// Depends on the language only through titleProvider, yet a scope that overrides just the language
// must get its own greeting.
inline const Provider<QString> scopedGreetingProvider{
    [](Ref &ref) { return ref.watch(greeterProvider)->greet(ref.watch(titleProvider)); },
    {.dependencies = {&greeterProvider, &titleProvider}}};

inline const ProviderFamily<QString, int> labelFamily{[](Ref &, const int &n) { return QString::number(n); }};
// Declares the whole family, not the member for 1, so an override of the family in a scope applies
// here.
inline const Provider<QString> labelOfOneProvider{[](Ref &ref) { return ref.watch(labelFamily(1)); },
                                                  {.dependencies = {&labelFamily}}};

// Switches failingProvider between throwing and returning 3; init() turns it back on.
bool failBuild = true;
inline const Provider<int> failingProvider{[](Ref &) -> int {
    if (failBuild)
        throw ArgumentError(QStringLiteral("bad input"));
    return 3;
}};
// Has no failure of its own: the error comes out of the watch().
inline const Provider<int> failingDependantProvider{[](Ref &ref) { return ref.watch(failingProvider) * 10; }};

// Declared ahead because the two lambdas name each other. They run only when a container builds
// them, so defining the cycle is harmless until a read.
extern const Provider<int> cycleBProvider;
inline const Provider<int> cycleAProvider{[](Ref &ref) { return ref.watch(cycleBProvider); }};
inline const Provider<int> cycleBProvider{[](Ref &ref) { return ref.watch(cycleAProvider); }};

// Not among the values init() resets; the test that uses it clears it first.
std::vector<int> echoed;
inline const Provider<int> echoProvider{[](Ref &ref) {
    // Listens without watching, so a counter change calls the callback but does not rebuild this
    // provider.
    ref.listen(counterProvider, [](const int *, const int &next) { echoed.push_back(next); });
    return 0;
}};

} // namespace

class TestProviderContainer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Without this reset the exact build counts below would depend on which tests ran before.
        doubledBuilds = diamondBuilds = nameLengthBuilds = sharedBuilds = titleBuilds = 0;
        resourceDisposals = autoDisposals = leafDisposals = 0;
        failBuild = true;
    }

    void watcherRebuildsOnlyOnRealChange()
    {
        ProviderContainer c;
        std::vector<int> seen;
        // Listening builds the provider at once but does not report that first value.
        auto sub = c.listen(doubledProvider, [&](const int *, const int &next) { seen.push_back(next); });
        QCOMPARE(doubledBuilds, 1);
        // The counter already holds 0, so the equality check stops the change before it reaches
        // the dependants.
        c.notifier(counterProvider).set(0); // same value: nothing happens
        QCOMPARE(doubledBuilds, 1);
        c.notifier(counterProvider).increment();
        QCOMPARE(doubledBuilds, 2);
        QCOMPARE(c.read(doubledProvider), 2);
        QCOMPARE(doubledBuilds, 2); // read does not rebuild an up-to-date state
        // Only the change to 1 * 2 = 2 was reported; the initial 0 was not.
        QCOMPARE(seen, (std::vector<int>{2}));
    }

    void diamondRebuildsOnce()
    {
        ProviderContainer c;
        auto sub = c.listen(diamondProvider, [](const int *, const int &) {});
        QCOMPARE(c.read(diamondProvider), 0);
        QCOMPARE(diamondBuilds, 1);
        // The change reaches the bottom provider along two paths and must still cause one build,
        // which sees both inputs up to date: 3 + 6 = 9.
        c.notifier(counterProvider).set(3);
        QCOMPARE(diamondBuilds, 2);
        QCOMPARE(c.read(diamondProvider), 9);
    }

    void unwatchedDependantRebuildsLazily()
    {
        ProviderContainer c;
        QCOMPARE(c.read(doubledProvider), 0);
        // With no listener the two changes only mark the dependant as outdated. The next read
        // catches up with a single build, 2 * 2 = 4.
        c.notifier(counterProvider).set(1);
        c.notifier(counterProvider).set(2);
        QCOMPARE(doubledBuilds, 1);
        QCOMPARE(c.read(doubledProvider), 4);
        QCOMPARE(doubledBuilds, 2);
    }

    void listenGetsPreviousAndNext()
    {
        ProviderContainer c;
        std::vector<std::pair<std::optional<int>, int>> calls;
        // The previous value comes as a pointer, null when there is none. It is copied into an
        // optional because the record is kept beyond the call.
        auto record = [&](const int *previous, const int &next) {
            calls.emplace_back(previous ? std::optional<int>(*previous) : std::nullopt, next);
        };
        auto sub = c.listen(counterProvider, record);
        QVERIFY(calls.empty()); // no call until a change
        c.notifier(counterProvider).increment();
        c.notifier(counterProvider).increment();
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0], std::make_pair(std::optional<int>(0), 1));
        QCOMPARE(calls[1], std::make_pair(std::optional<int>(1), 2));

        // The third argument asks for a call right away with the current value. Nothing came
        // before it for this listener, so previous is null.
        auto immediate = c.listen(counterProvider, record, true);
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[2], std::make_pair(std::optional<int>(), 2));

        sub.close();
        // Assigning an empty Subscription ends the old one, just as close() does for sub.
        immediate = Subscription();
        c.notifier(counterProvider).increment();
        QCOMPARE(calls.size(), size_t(3));
    }

    void typesWithoutEqualityAlwaysNotify()
    {
        ProviderContainer c;
        int calls = 0;
        auto sub = c.listen(blobProvider, [&](const Blob *, const Blob &) { ++calls; });
        // The value is the same 0 as before, but without operator== the container cannot tell, so
        // both sets notify.
        c.notifier(blobProvider).set(0);
        c.notifier(blobProvider).set(0);
        QCOMPARE(calls, 2);
    }

    void selectNotifiesOnlyWhenThePartChanges()
    {
        ProviderContainer c;
        std::vector<int> ages;
        auto byAge = c.listen(personProvider.select([](const Person &p) { return p.age; }),
                              [&](const int *previous, const int &next) {
                                  // This listener did not ask for an immediate call, so a previous
                                  // age must exist. The age goes from 36 to 37, one step.
                                  QVERIFY(previous);
                                  QCOMPARE(*previous + 1, next);
                                  ages.push_back(next);
                              });
        // The listener keeps this provider rebuilding at once; otherwise the build count would
        // move only on a read.
        auto byLength = c.listen(nameLengthProvider, [](const int *, const int &) {});
        QCOMPARE(nameLengthBuilds, 1);

        c.notifier(personProvider).setAge(37);
        QCOMPARE(ages, (std::vector<int>{37}));
        QCOMPARE(nameLengthBuilds, 1); // the name did not change

        c.notifier(personProvider).setName(QStringLiteral("Grace"));
        // Changing the name must not reach the listener on the age.
        QCOMPARE(ages.size(), size_t(1));
        QCOMPARE(nameLengthBuilds, 2);
        QCOMPARE(c.read(nameLengthProvider), 5);
        QCOMPARE(c.read(personProvider.select([](const Person &p) { return p.name; })), QStringLiteral("Grace"));
    }

    void familyGivesOneStatePerArgument()
    {
        ProviderContainer c;
        // Compared by address: equal arguments have to yield the same provider object, and a
        // different argument another one.
        QCOMPARE(&lengthFamily(QStringLiteral("abc")), &lengthFamily(QStringLiteral("abc")));
        QVERIFY(&lengthFamily(QStringLiteral("abc")) != &lengthFamily(QStringLiteral("ab")));
        QCOMPARE(c.read(lengthFamily(QStringLiteral("abc"))), 3);
        QCOMPARE(c.read(lengthFamily(QStringLiteral(""))), 0);

        // Asking for the notifier creates the state, so 10 + 5 = 15 without an earlier read. The
        // member for 20 is left alone.
        c.notifier(tallyFamily(10)).add(5);
        QCOMPARE(c.read(tallyFamily(10)), 15);
        QCOMPARE(c.read(tallyFamily(20)), 20);
        QCOMPARE(&c.notifier(tallyFamily(10)), &c.notifier(tallyFamily(10)));

        const ProfileScope a{QStringLiteral("p"), 1};
        // A separately built but equal scope finds the same member; a different generation alone
        // is enough for another.
        QCOMPARE(&scopeLabelFamily(a), &scopeLabelFamily(ProfileScope{QStringLiteral("p"), 1}));
        QVERIFY(&scopeLabelFamily(a) != &scopeLabelFamily(ProfileScope{QStringLiteral("p"), 2}));
        QCOMPARE(c.read(scopeLabelFamily(a)), QStringLiteral("p1"));

        // Invalidating the family rebuilds every member.
        c.invalidate(tallyFamily);
        // The 5 added earlier is gone, because build() starts from 10 again.
        QCOMPARE(c.read(tallyFamily(10)), 10);
    }

    void rebuildDisposesTheOldBuild()
    {
        ProviderContainer c;
        auto sub = c.listen(resourceProvider, [](const int *, const int &) {});
        QCOMPARE(resourceDisposals, 0);
        // The watched counter changed, so the first build is replaced and its callback runs once.
        c.notifier(counterProvider).increment();
        QCOMPARE(resourceDisposals, 1);
        c.invalidate(resourceProvider);
        QCOMPARE(resourceDisposals, 2);
        // The counter still holds 1, so the value is unchanged, but refresh() replaces the build
        // and disposes the old one all the same.
        QCOMPARE(c.refresh(resourceProvider), 1);
        QCOMPARE(resourceDisposals, 3);
    }

    void refListenEndsWithTheBuild()
    {
        ProviderContainer c;
        echoed.clear();
        auto sub = c.listen(echoProvider, [](const int *, const int &) {});
        c.notifier(counterProvider).set(1);
        // Ends the first build's inner listener and sets up another. If the old one stayed, 2
        // would be recorded twice.
        c.invalidate(echoProvider);
        c.notifier(counterProvider).set(2);
        QCOMPARE(echoed, (std::vector<int>{1, 2}));
        sub.close();
        // Gives any pending disposal a chance to run before the check that the inner listener
        // still works.
        QCoreApplication::processEvents();
        c.notifier(counterProvider).set(3);
        QCOMPARE(echoed, (std::vector<int>{1, 2, 3})); // not auto-dispose: still alive
    }

    void invalidateAndRefresh()
    {
        ProviderContainer c;
        QCOMPARE(c.read(doubledProvider), 0);
        c.invalidate(doubledProvider); // nothing listens: rebuilt on the next read
        QCOMPARE(doubledBuilds, 1);
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(doubledBuilds, 2);
        // Unlike invalidate(), refresh() rebuilds at once and returns the new value.
        QCOMPARE(c.refresh(doubledProvider), 0);
        QCOMPARE(doubledBuilds, 3);

        // A notifier's state goes back to build().
        c.notifier(counterProvider).set(9);
        QCOMPARE(c.refresh(counterProvider), 0);
    }

    void autoDisposeWhenTheLastListenerGoes()
    {
        ProviderContainer c;
        auto first = c.listen(autoProvider, [](const int *, const int &) {});
        auto second = c.listen(autoProvider, [](const int *, const int &) {});
        QCOMPARE(c.read(autoProvider), 8);
        first.close();
        // Runs the event loop so that a disposal wrongly triggered by the first close would show
        // up; the second listener must hold the state.
        QCoreApplication::processEvents();
        QVERIFY(c.exists(autoProvider));
        QCOMPARE(autoDisposals, 0);

        second.close();
        // Disposal waits for the event loop, so the count is retried rather than read straight
        // after close().
        QTRY_COMPARE(autoDisposals, 1);
        QVERIFY(!c.exists(autoProvider));
        // What it watched goes with it.
        QTRY_COMPARE(leafDisposals, 1);
        QVERIFY(!c.exists(leafProvider));

        // A new listener starts a new state.
        auto again = c.listen(autoProvider, [](const int *, const int &) {});
        QVERIFY(c.exists(autoProvider));
        QCOMPARE(c.read(autoProvider), 8);
    }

    void readAloneDoesNotKeepAnAutoDisposeState()
    {
        ProviderContainer c;
        QCOMPARE(c.read(autoProvider), 8);
        // The read built the state but left no listener behind, so it goes once the event loop
        // runs.
        QTRY_VERIFY(!c.exists(autoProvider));
        QCOMPARE(autoDisposals, 1);
    }

    void keepAlivePreventsAutoDispose()
    {
        ProviderContainer c;
        {
            // The subscription is destroyed at the end of this block, which leaves the provider
            // without a listener.
            auto sub = c.listen(keptProvider, [](const int *, const int &) {});
        }
        QCoreApplication::processEvents();
        // A second turn, in case a disposal would take more than one.
        QCoreApplication::processEvents();
        QVERIFY(c.exists(keptProvider));
        QCOMPARE(autoDisposals, 0);
    }

    void overrideReplacesAServiceForTheWholeContainer()
    {
        // Declared before the containers so that it is destroyed after them; they hold only a
        // pointer to it.
        FakeGreeter fake;
        ProviderContainer plain;
        QCOMPARE(plain.read(greetingProvider), QStringLiteral("你好, Ada"));

        // Only the service is overridden; greetingProvider picks up the fake through its watch.
        ProviderContainer c({greeterProvider.overrideWithValue(&fake)});
        QCOMPARE(c.read(greetingProvider), QStringLiteral("fake Ada"));

        // The return type is spelled out because the lambda would otherwise return a FakeGreeter
        // pointer.
        ProviderContainer viaFactory({greeterProvider.overrideWith([&fake](Ref &) -> Greeter * { return &fake; })});
        QCOMPARE(viaFactory.read(greetingProvider), QStringLiteral("fake Ada"));
    }

    void overrideANotifier()
    {
        // The override supplies another notifier object. It starts at 40, one increment gives 41,
        // and the dependant doubles that to 82.
        ProviderContainer c({counterProvider.overrideWith([] { return std::make_shared<StartingCounterNotifier>(); })});
        QCOMPARE(c.read(counterProvider), 40);
        c.notifier(counterProvider).increment();
        QCOMPARE(c.read(doubledProvider), 82);
    }

    void overrideAFamily()
    {
        // Replaces the build for the whole family: "ab" has two characters, so 2 * 100 = 200.
        ProviderContainer c(
            {lengthFamily.overrideWith([](Ref &, const QString &text) { return int(text.size()) * 100; })});
        QCOMPARE(c.read(lengthFamily(QStringLiteral("ab"))), 200);
    }

    void childScopeOverridesOnlyItsSubtree()
    {
        ProviderContainer root;
        // Builds the root's title first, so the scope is tested against a state it could wrongly
        // reuse.
        QCOMPARE(root.read(titleProvider), QStringLiteral("title.zh"));
        QCOMPARE(root.read(sharedProvider), 5);
        {
            // The second argument is the parent. The scopes live in this block so that they end
            // before the root does.
            ProviderContainer scope({languageProvider.overrideWithValue(QStringLiteral("en"))}, &root);
            ProviderContainer sibling({}, &root);
            QCOMPARE(scope.read(languageProvider), QStringLiteral("en"));
            // Declared on the language: created again inside the scope.
            QCOMPARE(scope.read(titleProvider), QStringLiteral("title.en"));
            // One build in the root and one in the scope.
            QCOMPARE(titleBuilds, 2);
            QVERIFY(scope.exists(titleProvider));
            // Transitively too.
            QCOMPARE(scope.read(scopedGreetingProvider), QStringLiteral("你好, title.en"));
            // Not declared: resolves in the root, with the root's language.
            QCOMPARE(scope.read(undeclaredTitleProvider), QStringLiteral("title.zh"));
            // Unrelated providers are shared with the root.
            QCOMPARE(scope.read(sharedProvider), 5);
            // The scope's read found the root's state instead of building its own.
            QCOMPARE(sharedBuilds, 1);
            QCOMPARE(sibling.read(titleProvider), QStringLiteral("title.zh"));
            QCOMPARE(root.read(titleProvider), QStringLiteral("title.zh"));
            // The sibling overrides nothing, so it used the root's title and added no build.
            QCOMPARE(titleBuilds, 2);

            // A change in the root reaches the scope's own dependant.
            auto sub = scope.listen(scopedGreetingProvider, [](const QString *, const QString &) {});
            FakeGreeter fake;
            // A third level: the greeter comes from here and the title from the scope in between,
            // giving "fake title.en".
            ProviderContainer inner({greeterProvider.overrideWithValue(&fake)}, &scope);
            QCOMPARE(inner.read(scopedGreetingProvider), QStringLiteral("fake title.en"));
            QCOMPARE(scope.read(scopedGreetingProvider), QStringLiteral("你好, title.en"));
        }
        // The scope's states went with it; the root's stayed.
        QCOMPARE(root.read(titleProvider), QStringLiteral("title.zh"));
        // No further build, so the root's title was kept throughout.
        QCOMPARE(titleBuilds, 2);
    }

    void scopedFamily()
    {
        ProviderContainer root;
        ProviderContainer scope(
            {labelFamily.overrideWith([](Ref &, const int &n) { return QStringLiteral("#%1").arg(n); })}, &root);
        QCOMPARE(scope.read(labelFamily(1)), QStringLiteral("#1"));
        // The scope gets its own copy of this provider, because it declares the overridden family
        // as a dependency.
        QCOMPARE(scope.read(labelOfOneProvider), QStringLiteral("#1"));
        QCOMPARE(root.read(labelOfOneProvider), QStringLiteral("1"));
    }

    void buildErrorsKeepTheirType()
    {
        ProviderContainer c;
        QVERIFY_THROWS_EXCEPTION(ArgumentError, c.read(failingProvider));
        // The failure passes through the dependant and still arrives as ArgumentError, not as a
        // wrapper type.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, c.read(failingDependantProvider));
        failBuild = false;
        // Invalidating the source is enough: the failed dependant is built again on its next read
        // and gives 3 * 10 = 30.
        c.invalidate(failingProvider);
        QCOMPARE(c.read(failingDependantProvider), 30);
    }

    void dependencyCycleIsAStateError()
    {
        ProviderContainer c;
        // Building A needs B, which needs A again; this must end in an exception, not in endless
        // recursion.
        QVERIFY_THROWS_EXCEPTION(StateError, c.read(cycleAProvider));
    }

    void subscriptionOutlivesItsContainer()
    {
        // Declared outside the block so that it is still there after the container is destroyed.
        Subscription sub;
        {
            ProviderContainer c;
            sub = c.listen(counterProvider, [](const int *, const int &) {});
            QVERIFY(sub.isActive());
        }
        QVERIFY(!sub.isActive());
        // Closing a subscription that has already ended must be accepted too.
        sub.close();
    }

    void notifierAfterDisposal()
    {
        std::shared_ptr<NotifierBase> kept;
        {
            ProviderContainer c;
            // retain() yields a shared pointer, which keeps the notifier object itself alive after
            // the container is gone.
            kept = c.notifier(counterProvider).retain();
            QVERIFY(kept->mounted());
        }
        QVERIFY(!kept->mounted());
        // The cast holds because counterProvider is not overridden here, so the object really is a
        // CounterNotifier.
        auto &counter = static_cast<CounterNotifier &>(*kept);
        // Fails because increment() has to read state() first. The set() below only writes, and
        // that write is ignored.
        QVERIFY_THROWS_EXCEPTION(StateError, counter.increment());
        counter.set(3); // dropped
    }

    void listenerChangingStateSeesConsistentValues()
    {
        ProviderContainer c;
        std::vector<int> seen;
        auto bump = c.listen(counterProvider, [&](const int *, const int &next) {
            // The condition ends the chain: the nested set(10) calls this listener again, and 10
            // does not match.
            if (next == 1)
                c.notifier(counterProvider).set(10);
        });
        auto watch = c.listen(doubledProvider, [&](const int *, const int &next) { seen.push_back(next); });
        c.notifier(counterProvider).set(1);
        QCOMPARE(c.read(counterProvider), 10);
        QCOMPARE(c.read(doubledProvider), 20);
        // Only the last value is checked, so an extra call for the passing counter value of 1 is
        // allowed. What counts is that the listener ends on 10 * 2 = 20.
        QCOMPARE(seen.back(), 20);
    }
};

APP_TEST(TestProviderContainer)
#include "test_provider_container.moc"
