/*
 * Runs the knowledge base list notifier inside a ProviderContainer and checks what the list
 * provider holds after creates, updates, deletes and refreshes. Tests that use the fake service
 * queue its answers before the first read, since that read takes the first answer and a refresh
 * takes the next. A change or refresh returns a task that waitForTask runs to its end, after which
 * the provider is read again. Where loads must be slow or overlap, the service gets a FakeClock,
 * and its delayed answers arrive when the test advances that clock. The last test overrides
 * nothing and expects the default service's error.
 */
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "knowledge_base_test_support.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

using ListValue = AsyncValue<QList<KnowledgeBase>>;

// The ids go through fromLatin1, so they must stay plain Latin-1 text. Their order is kept, and
// the tests compare that order.
QList<KnowledgeBase> listOf(std::initializer_list<const char *> ids)
{
    QList<KnowledgeBase> list;
    for (const char *id : ids)
        list << knowledgeBaseNamed(QString::fromLatin1(id));
    return list;
}

// Gives an empty list both for a value with no entries and for no value at all. Tests that must
// tell the two apart also check hasValue or hasError.
QStringList idsOf(const ListValue &value)
{
    QStringList ids;
    if (const auto *list = value.valueOrNull()) {
        for (const KnowledgeBase &knowledgeBase : *list)
            ids << knowledgeBase.id;
    }
    return ids;
}

// Rethrows the stored exception to get at its text. The value must hold an error, because
// rethrowing a null exception_ptr is undefined; callers check hasError first. The rethrow leaves
// the try block in every case, so no return is needed after it, and an exception not derived from
// std::exception goes on to the caller.
QString errorText(const ListValue &value)
{
    try {
        std::rethrow_exception(value.error());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// Sets the name alone; the other form values keep their defaults.
KnowledgeBaseFormValues formNamed(const QString &name)
{
    KnowledgeBaseFormValues values;
    values.name = name;
    return values;
}

} // namespace

class TestKnowledgeBaseList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createInDataPutsTheNewOneFirst();
    void changesWhileInErrorLeaveTheError_data();
    void changesWhileInErrorLeaveTheError();
    void changesOfAnUnknownIdGiveAnEqualList();
    void updateReplacesByIdAndDeleteRemoves();
    void refreshPassesThroughPlainLoading();
    void refreshStoresItsFailure();
    void laterOfTwoOverlappingRefreshesWins();
    void liteServiceFailsWithoutLogging();
};

void TestKnowledgeBaseList::createInDataPutsTheNewOneFirst()
{
    FakeKnowledgeBaseService service;
    service.listAnswers.push_back({listOf({"a", "b"})});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), (QStringList{"a", "b"}));

    auto create = container.notifier(knowledgeBaseListProvider).createKnowledgeBase(formNamed(QStringLiteral("新库")));
    const KnowledgeBase created = waitForTask(std::move(create));
    QCOMPARE(created.name, QStringLiteral("新库"));
    // "created" is the id the fake service gives a new base. The notifier puts the returned base
    // in front of the list it already holds: a, b becomes created, a, b.
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), (QStringList{"created", "a", "b"}));
    QCOMPARE(service.listCalls, 1); // no reload after a change
}

// Qt Test finds this function by the _data suffix and runs the test of the same name once for each
// row, so both names must change together.
void TestKnowledgeBaseList::changesWhileInErrorLeaveTheError_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("create") << "create";
    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
}

void TestKnowledgeBaseList::changesWhileInErrorLeaveTheError()
{
    QFETCH(QString, operation);
    FakeKnowledgeBaseService service;
    // The second member of an answer is its error text; with it set, the load fails and the empty
    // list beside it is not used.
    service.listAnswers.push_back({{}, QStringLiteral("list failed")});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    // Without a clock the fake answers at once, so the first read already shows the error and no
    // waiting is needed.
    const ListValue before = container.read(knowledgeBaseListProvider);
    QVERIFY(before.hasError());

    KnowledgeBaseListNotifier &notifier = container.notifier(knowledgeBaseListProvider);
    if (operation == QLatin1String("create")) {
        auto create = notifier.createKnowledgeBase(formNamed(QStringLiteral("x")));
        // The create itself succeeds and hands the new base to the caller, even though there is no
        // list to put it into.
        QCOMPARE(waitForTask(std::move(create)).id, QStringLiteral("created"));
    } else if (operation == QLatin1String("update")) {
        auto update = notifier.updateKnowledgeBase(QStringLiteral("a"), formNamed(QStringLiteral("x")));
        waitForTask(std::move(update));
    } else {
        auto remove = notifier.deleteKnowledgeBase(QStringLiteral("a"));
        waitForTask(std::move(remove));
    }
    const ListValue after = container.read(knowledgeBaseListProvider);
    QVERIFY(after.hasError());
    // A change must not build a list out of the error state. A list holding just the new base
    // would hide that the load failed.
    QVERIFY(!after.hasValue());
    QCOMPARE(errorText(after), QStringLiteral("list failed"));
}

void TestKnowledgeBaseList::changesOfAnUnknownIdGiveAnEqualList()
{
    FakeKnowledgeBaseService service;
    service.listAnswers.push_back({listOf({"a", "b"})});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    const ListValue before = container.read(knowledgeBaseListProvider);
    // Counts notifications after the first load. Updating or deleting "missing" turns a, b into an
    // equal a, b, and an equal value must not wake the listeners, so the count stays at 0.
    int changes = 0;
    Subscription watch =
        container.listen(knowledgeBaseListProvider, [&changes](const ListValue *, const ListValue &) { ++changes; });
    KnowledgeBaseListNotifier &notifier = container.notifier(knowledgeBaseListProvider);
    auto update = notifier.updateKnowledgeBase(QStringLiteral("missing"), formNamed(QStringLiteral("x")));
    waitForTask(std::move(update));
    auto remove = notifier.deleteKnowledgeBase(QStringLiteral("missing"));
    waitForTask(std::move(remove));
    QVERIFY(container.read(knowledgeBaseListProvider) == before);
    QCOMPARE(changes, 0);
}

void TestKnowledgeBaseList::updateReplacesByIdAndDeleteRemoves()
{
    FakeKnowledgeBaseService service;
    service.listAnswers.push_back({listOf({"a", "b", "c"})});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    // Read for its effect: the list a, b, c is loaded before the changes below are applied to it.
    container.read(knowledgeBaseListProvider);
    KnowledgeBaseListNotifier &notifier = container.notifier(knowledgeBaseListProvider);
    auto update = notifier.updateKnowledgeBase(QStringLiteral("b"), formNamed(QStringLiteral("改名")));
    waitForTask(std::move(update));
    const ListValue updated = container.read(knowledgeBaseListProvider);
    QCOMPARE(idsOf(updated), (QStringList{"a", "b", "c"}));
    // The pointer can be used unchecked because the comparison above leaves the test unless there
    // are three ids.
    QCOMPARE(updated.valueOrNull()->at(1).name, QStringLiteral("改名"));
    auto remove = notifier.deleteKnowledgeBase(QStringLiteral("a"));
    waitForTask(std::move(remove));
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), (QStringList{"b", "c"}));

    // A failed change reaches the caller and leaves the list.
    service.changeFailure = QStringLiteral("refused");
    auto failing = notifier.deleteKnowledgeBase(QStringLiteral("b"));
    // The failure comes out where the task is awaited, so the call that starts the delete stands
    // outside the macro.
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(std::move(failing)));
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), (QStringList{"b", "c"}));
}

void TestKnowledgeBaseList::refreshPassesThroughPlainLoading()
{
    FakeClock clock;
    FakeKnowledgeBaseService service(&clock);
    service.listAnswers.push_back({listOf({"a"})});
    // The third member is the delay on the fake clock, so the second load stays open until 100 ms
    // have been added.
    service.listAnswers.push_back({listOf({"b"}), std::nullopt, 100ms});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), QStringList{"a"});

    auto refresh = container.notifier(knowledgeBaseListProvider).refresh();
    // Read before the task is awaited: refresh has already switched the state to loading by the
    // time the call returns.
    const ListValue during = container.read(knowledgeBaseListProvider);
    QVERIFY(during.isLoading());
    QVERIFY(!during.hasValue()); // the old list is not kept
    // The clock has to move before the wait, since nothing else here would bring the delayed
    // answer.
    clock.advance(100ms);
    waitForTask(std::move(refresh));
    const ListValue after = container.read(knowledgeBaseListProvider);
    QVERIFY(!after.isLoading());
    QCOMPARE(idsOf(after), QStringList{"b"});
}

void TestKnowledgeBaseList::refreshStoresItsFailure()
{
    FakeKnowledgeBaseService service;
    service.listAnswers.push_back({listOf({"a"})});
    service.listAnswers.push_back({{}, QStringLiteral("gone")});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    container.read(knowledgeBaseListProvider);
    auto refresh = container.notifier(knowledgeBaseListProvider).refresh();
    waitForTask(std::move(refresh)); // never throws
    const ListValue after = container.read(knowledgeBaseListProvider);
    QVERIFY(after.hasError());
    // The failure replaces the earlier list a as well; it is not kept beside the error.
    QVERIFY(!after.hasValue());
    QCOMPARE(errorText(after), QStringLiteral("gone"));
}

void TestKnowledgeBaseList::laterOfTwoOverlappingRefreshesWins()
{
    FakeClock clock;
    FakeKnowledgeBaseService service(&clock);
    service.listAnswers.push_back({listOf({"first"})});
    // The earlier refresh answers last.
    service.listAnswers.push_back({listOf({"older"}), std::nullopt, 200ms});
    service.listAnswers.push_back({listOf({"newer"}), std::nullopt, 100ms});
    ProviderContainer container({knowledgeBaseServiceProvider.overrideWithValue(&service)});
    container.read(knowledgeBaseListProvider);
    KnowledgeBaseListNotifier &notifier = container.notifier(knowledgeBaseListProvider);
    // The call order hands out the answers: this refresh takes the 200 ms one and the next takes
    // the 100 ms one. At 100 ms "newer" is stored, and at 200 ms "older" arrives and must be
    // dropped.
    auto older = notifier.refresh();
    auto newer = notifier.refresh();
    clock.advance(100ms);
    waitForTask(std::move(newer));
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), QStringList{"newer"});
    clock.advance(100ms);
    // The overtaken task still finishes. Waiting for it makes sure its late answer was handled
    // before the list is compared once more.
    waitForTask(std::move(older));
    QCOMPARE(idsOf(container.read(knowledgeBaseListProvider)), QStringList{"newer"});
}

void TestKnowledgeBaseList::liteServiceFailsWithoutLogging()
{
    // Set up before the container, so lines logged during the first load would be caught too.
    LogCapture log;
    ProviderContainer container;
    Subscription watch = container.listen(knowledgeBaseListProvider, [](const ListValue *, const ListValue &) {});
    QTRY_VERIFY(!container.read(knowledgeBaseListProvider).isLoading());
    const ListValue value = container.read(knowledgeBaseListProvider);
    QVERIFY(value.hasError());
    QCOMPARE(errorText(value), QStringLiteral("gRPC service unavailable"));
    // The captured lines double as the failure message, so a stray log line shows up in the test
    // output.
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

APP_TEST(TestKnowledgeBaseList)

#include "test_knowledge_base_list.moc"
