#include "core/state/providers.h"

#include <QtTest/QTest>

class CounterNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    void increment() { setState(state() + 1); }
};

inline const NotifierProvider<CounterNotifier> counterProvider;
inline const Provider<int> doubledProvider{[](Ref &ref) { return ref.watch(counterProvider) * 2; }};

class TestProviderContainer final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smoke()
    {
        ProviderContainer c;
        QCOMPARE(c.read(doubledProvider), 0);
        auto s = c.listen(doubledProvider, [](const int *, const int &) {});
        c.notifier(counterProvider).increment();
        QCOMPARE(c.read(doubledProvider), 2);
    }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "test_provider_container.moc"
