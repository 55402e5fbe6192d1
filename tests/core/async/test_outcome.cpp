/*
 * Checks how awaitOutcome() turns a finished operation into a value or a text fit for the user.
 * Operations run on the background pool and end in a value or an exception; the rule passed along
 * decides the wording of a failure. The failures shown as text are AppExceptions, while other
 * exceptions pass through to whoever awaits. The uncaught error sink is swapped for one test and
 * put back there.
 */
#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/local_failure_text.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace {

enum class Ends { value, localFailure, publicFailure };

// The operation as a page awaits it: on the pool, failing the way the tools fail.
QCoro::Task<int> operation(Ends ends)
{
    auto work = runInBackground([ends] {
        if (ends == Ends::localFailure)
            throw FileSystemError(QStringLiteral("open failed"), QStringLiteral("/data/notes/gone.txt"));
        if (ends == Ends::publicFailure)
            throw StateError(QStringLiteral("internal detail the user never reads"));
        return 42;
    });
    co_return co_await work;
}

// The rule has to match the failure: the public one hides details, the local one names the file.
// Ends::value also gets the local rule, which has nothing to word as the operation succeeds.
FailureText ruleFor(Ends ends)
{
    if (ends == Ends::publicFailure)
        return [](const std::exception_ptr &error) { return publicErrorMessage(error); };
    return [](const std::exception_ptr &error) { return localFailureText(nullptr, error); };
}

} // namespace

class TestOutcome final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awaitsIntoValueOrText_data();
    void awaitsIntoValueOrText();
    void voidOperation();
    void faultReachesTheCaller();
};

void TestOutcome::awaitsIntoValueOrText_data()
{
    QTest::addColumn<Ends>("ends");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("value") << Ends::value << true << 42 << QString();
    // The text shows gone.txt, the last part of the path /data/notes/gone.txt, and not the
    // folders.
    QTest::newRow("local failure") << Ends::localFailure << false << 0
                                   << QStringLiteral("无法访问“gone.txt”，请检查文件是否存在以及访问权限");
    // The expected text is built from an error with an empty message, while the operation throws
    // one with a message. They can be equal only if the message has no influence on the public
    // text.
    QTest::newRow("public failure") << Ends::publicFailure << false << 0
                                    << publicErrorMessage(std::make_exception_ptr(StateError(QString())));
}

void TestOutcome::awaitsIntoValueOrText()
{
    QFETCH(Ends, ends);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(QString, text);
    const Outcome<int> outcome = waitForTask(awaitOutcome(operation(ends), ruleFor(ends)));
    QCOMPARE(outcome.ok(), ok);
    if (ok) {
        QCOMPARE(outcome.value(), value);
        return;
    }
    QVERIFY(outcome.error());
    QCOMPARE(outcome.failure(), text);
    // Comparing with the expected text would also pass if both were empty, so this is checked
    // separately.
    QVERIFY(!outcome.failure().isEmpty());
    QVERIFY(!outcome.failure().contains(QStringLiteral("internal detail")));
}

void TestOutcome::voidOperation()
{
    bool ran = false;
    // The flag is a parameter and not a capture: parameters are kept in the coroutine's frame,
    // whereas captures stay in the lambda object and would depend on its lifetime.
    auto work = [](bool &ran) -> QCoro::Task<> {
        auto step = runInBackground([] {});
        co_await step;
        ran = true;
    };
    const Outcome<void> done = waitForTask(awaitOutcome(work(ran), {}));
    QVERIFY(done.ok());
    QVERIFY(ran);
}

// Only the operation's own failures become text; a fault that is no
// AppException goes on to the caller (and, unawaited, to the uncaught path).
void TestOutcome::faultReachesTheCaller()
{
    auto work = [] {
        return runInBackground([]() -> int { throw std::logic_error("a broken invariant, not a failure"); });
    };
    // A text rule is given, yet the exception must come out with its own type, since a logic_error
    // is no AppException.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, waitForTask(awaitOutcome(work(), publicFailure)));
    std::exception_ptr reported;
    const UncaughtAsyncErrorSink previous =
        setUncaughtAsyncErrorSink([&reported](std::exception_ptr error) { reported = std::move(error); });
    // Takes the task by value, so it is moved into the coroutine's frame and lives until the await
    // is over.
    auto awaiting = [](QCoro::Task<int> task) -> QCoro::Task<> {
        auto outcome = awaitOutcome(std::move(task), publicFailure);
        co_await outcome;
    };
    fireAndForget(awaiting(work()));
    QTRY_VERIFY(reported);
    // The sink refers to the local variable, so it is removed before the test returns.
    setUncaughtAsyncErrorSink(previous);
    QVERIFY(exceptionAs<std::logic_error>(reported));
}

APP_TEST(TestOutcome)
#include "test_outcome.moc"
