/*
 * Checks how a ProviderWatcher ties provider callbacks to the life of a widget. Both tests push
 * values through one counter notifier and look at what the callbacks saw: first with the watcher
 * as a member of the label it updates, then with a watcher that outlives the widget it was given.
 * Either way the widget's end must stop the updates.
 */
#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "support/app_test.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <memory>

namespace {

class WatchedCounterNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    void set(int value) { setState(value); }
};

inline const NotifierProvider<WatchedCounterNotifier> watchedCounterProvider;
// autoDispose lets the container drop this value once nothing watches it, which the last check of
// the second test uses to see that the subscriptions are gone.
inline const Provider<int> squareProvider{
    [](Ref &ref) { return ref.watch(watchedCounterProvider) * ref.watch(watchedCounterProvider); },
    {.autoDispose = true}};

class CounterLabel final : public QLabel
{
public:
    CounterLabel(ProviderContainer &container, int *updates)
        : m_watch(container, this)
    {
        m_watch.watch(watchedCounterProvider, [this, updates](const int &value) {
            ++*updates;
            setText(QString::number(value));
        });
    }

private:
    ProviderWatcher m_watch;
};

} // namespace

class TestProviderWatcher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updatesNowAndOnChangeUntilDestroyed()
    {
        ProviderContainer c;
        int updates = 0;
        auto label = std::make_unique<CounterLabel>(c, &updates);
        QCOMPARE(updates, 1);
        QCOMPARE(label->text(), QStringLiteral("0"));
        c.notifier(watchedCounterProvider).set(4);
        QCOMPARE(label->text(), QStringLiteral("4"));
        // Setting 4 again is no change, so the count stays at 2: one call from watch itself and
        // one from the move from 0 to 4.
        c.notifier(watchedCounterProvider).set(4);
        QCOMPARE(updates, 2);

        label.reset();
        c.notifier(watchedCounterProvider).set(5);
        QCOMPARE(updates, 2);
    }

    void watcherOutlivingItsWidgetStops()
    {
        ProviderContainer c;
        auto widget = std::make_unique<QWidget>();
        ProviderWatcher watcher(c, widget.get());
        int parity = -1;
        int calls = 0;
        watcher.watch(watchedCounterProvider.select([](const int &v) { return v % 2; }), [&](const int &p) {
            parity = p;
            ++calls;
        });
        watcher.watch(squareProvider, [](const int &) {});
        QVERIFY(c.exists(squareProvider));
        QCOMPARE(parity, 0);
        c.notifier(watchedCounterProvider).set(2);
        QCOMPARE(calls, 1); // same parity
        c.notifier(watchedCounterProvider).set(3);
        QCOMPARE(parity, 1);

        widget.reset();
        // 4 has parity 0, so a callback still alive would turn parity from 1 back to 0 and raise
        // calls to 3.
        c.notifier(watchedCounterProvider).set(4);
        QCOMPARE(parity, 1);
        QCOMPARE(calls, 2);
        // The subscriptions were let go, not only muted.
        QTRY_VERIFY(!c.exists(squareProvider));
    }
};

APP_TEST(TestProviderWatcher)
#include "test_provider_watcher.moc"
