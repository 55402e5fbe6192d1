/*
 * Tests the path of a method call: a MethodChannel passes a method name and arguments to the
 * handler its registry holds for the channel name, and the handler's MethodResult comes back as a
 * value or an exception. Calling the registry directly gives the raw result, while the channel
 * turns an error into PlatformException and a missing answer into MissingPluginException. Handlers
 * are coroutines, so an answer can arrive after the call has returned. The last test uses the
 * process-wide Platform instance and resets it; the others have a registry of their own.
 */
#include "core/async/clock.h"
#include "platform/method_channel.h"
#include "platform/platform.h"
#include "support/fake_clock.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

using namespace std::chrono_literals;

class TestMethodChannel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unknownChannelAnswersNotImplemented();
    void handlerSeesMethodAndArguments();
    void errorAnswerBecomesPlatformException();
    void unknownMethodBecomesMissingPluginException();
    void throwingHandlerAnswersAnError();
    void asynchronousHandlerAnswersLater();
    void replacingAndRemovingHandlers();
    void defaultRegistryIsThePlatforms();
};

void TestMethodChannel::unknownChannelAnswersNotImplemented()
{
    MethodChannelRegistry registry;
    // At registry level a missing handler is an ordinary result, not an exception.
    const MethodResult result = waitForTask(registry.invoke(QStringLiteral("nobody/here"), QStringLiteral("x")));
    QCOMPARE(result.kind(), MethodResult::Kind::notImplemented);

    MethodChannel channel(QStringLiteral("nobody/here"), registry);
    try {
        waitForTask(channel.invokeMethod(QStringLiteral("readImage")));
        // Reached only if the call did not throw; QFAIL then records the failure and leaves the
        // test.
        QFAIL("expected MissingPluginException");
    } catch (const MissingPluginException &e) {
        // The message has to name both the method and the channel, so that a log line is enough to
        // find the missing handler.
        QVERIFY(e.message().contains(QStringLiteral("readImage")));
        QVERIFY(e.message().contains(QStringLiteral("nobody/here")));
    }
}

void TestMethodChannel::handlerSeesMethodAndArguments()
{
    MethodChannelRegistry registry;
    // Echoes what it received, so the answer shows whether name and arguments arrived unchanged.
    registry.setHandler(QStringLiteral("echo"), [](const MethodCall &call) -> QCoro::Task<MethodResult> {
        co_return MethodResult::success(
            QVariantMap{{QStringLiteral("method"), call.method}, {QStringLiteral("args"), call.arguments}});
    });
    MethodChannel channel(QStringLiteral("echo"), registry);
    const QVariantMap args{{QStringLiteral("path"), QStringLiteral("/a")}, {QStringLiteral("n"), 3}};
    const QVariant answer = waitForTask(channel.invokeMethod(QStringLiteral("doIt"), args));
    QCOMPARE(answer.toMap().value(QStringLiteral("method")).toString(), QStringLiteral("doIt"));
    QCOMPARE(answer.toMap().value(QStringLiteral("args")).toMap(), args);
}

void TestMethodChannel::errorAnswerBecomesPlatformException()
{
    MethodChannelRegistry registry;
    registry.setHandler(QStringLiteral("failing"), [](const MethodCall &) -> QCoro::Task<MethodResult> {
        // Code, message and details are three different texts, so a mix-up between the exception's
        // fields would be noticed.
        co_return MethodResult::error(QStringLiteral("INVALID_ARGS"), QStringLiteral("path required"),
                                      QStringLiteral("detail"));
    });
    MethodChannel channel(QStringLiteral("failing"), registry);
    try {
        waitForTask(channel.invokeMethod(QStringLiteral("createBookmark")));
        QFAIL("expected PlatformException");
    } catch (const PlatformException &e) {
        QCOMPARE(e.code(), QStringLiteral("INVALID_ARGS"));
        QCOMPARE(e.message(), QStringLiteral("path required"));
        QCOMPARE(e.details().toString(), QStringLiteral("detail"));
    }
}

void TestMethodChannel::unknownMethodBecomesMissingPluginException()
{
    MethodChannelRegistry registry;
    registry.setHandler(QStringLiteral("one"), [](const MethodCall &call) -> QCoro::Task<MethodResult> {
        if (call.method == QLatin1String("known"))
            co_return MethodResult::success(true);
        // A handler that exists but does not know the method ends in the same exception as a
        // channel without a handler.
        co_return MethodResult::notImplemented();
    });
    MethodChannel channel(QStringLiteral("one"), registry);
    QCOMPARE(waitForTask(channel.invokeMethod(QStringLiteral("known"))), QVariant(true));
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, waitForTask(channel.invokeMethod(QStringLiteral("other"))));
}

void TestMethodChannel::throwingHandlerAnswersAnError()
{
    MethodChannelRegistry registry;
    registry.setHandler(QStringLiteral("throws"), [](const MethodCall &) -> QCoro::Task<MethodResult> {
        // The co_return below is never reached, but it makes the lambda a coroutine. Without it
        // the exception would leave the call directly instead of being carried by the task.
        throw StateError(QStringLiteral("坏了"));
        co_return MethodResult::success();
    });
    const MethodResult result = waitForTask(registry.invoke(QStringLiteral("throws"), QStringLiteral("m")));
    QCOMPARE(result.kind(), MethodResult::Kind::error);
    // The code is the fixed text "error", since the thrown StateError brings only a message, which
    // is kept as it is.
    QCOMPARE(result.error().code, QStringLiteral("error"));
    QCOMPARE(result.error().message, QStringLiteral("坏了"));
}

void TestMethodChannel::asynchronousHandlerAnswersLater()
{
    FakeClock clock;
    MethodChannelRegistry registry;
    registry.setHandler(QStringLiteral("slow"), [&clock](const MethodCall &) -> QCoro::Task<MethodResult> {
        // The captured clock lives in the lambda object, not in the coroutine's own frame. It is
        // used before the wait, so the part that resumes later needs no capture.
        co_await delay(clock, 50ms);
        co_return MethodResult::success(42);
    });
    MethodChannel channel(QStringLiteral("slow"), registry);
    std::optional<QVariant> answer;
    // The handler runs as far as its delay and stops there, so the answer is still empty on the
    // next line.
    auto pending = channel.invokeMethod(QStringLiteral("m")).then([&](QVariant v) { answer = v; });
    QVERIFY(!answer);
    // The handler may be replaced while a call is in flight.
    registry.removeHandler(QStringLiteral("slow"));
    // Advancing by exactly the 50 ms delay is enough, and the answer must be there as soon as
    // advance returns, with no event loop run in between.
    clock.advance(50ms);
    QVERIFY(answer);
    QCOMPARE(*answer, QVariant(42));
}

void TestMethodChannel::replacingAndRemovingHandlers()
{
    MethodChannelRegistry registry;
    // Builds handlers that differ only in the number they answer, which tells them apart.
    auto answering = [](int value) {
        return [value](const MethodCall &) -> QCoro::Task<MethodResult> { co_return MethodResult::success(value); };
    };
    registry.setHandler(QStringLiteral("c"), answering(1));
    // The second handler takes the place of the first: the call below answers 2, not 1.
    registry.setHandler(QStringLiteral("c"), answering(2));
    QCOMPARE(waitForTask(registry.invoke(QStringLiteral("c"), QStringLiteral("m"))).value(), QVariant(2));
    QVERIFY(registry.hasHandler(QStringLiteral("c")));
    registry.removeHandler(QStringLiteral("c"));
    QVERIFY(!registry.hasHandler(QStringLiteral("c")));
    QCOMPARE(waitForTask(registry.invoke(QStringLiteral("c"), QStringLiteral("m"))).kind(),
             MethodResult::Kind::notImplemented);
}

void TestMethodChannel::defaultRegistryIsThePlatforms()
{
    // Registered with the process-wide platform, because the channel below is built without a
    // registry and must find this one by default.
    Platform::instance().methodChannels.setHandler(
        QStringLiteral("host/echo"),
        [](const MethodCall &call) -> QCoro::Task<MethodResult> { co_return MethodResult::success(call.arguments); });
    const MethodChannel channel(QStringLiteral("host/echo"));
    const QVariant answer = waitForTask(channel.invokeMethod(QStringLiteral("m"), 7));
    // The reset comes before the comparison because a failing QCOMPARE returns at once and would
    // leave the handler behind for later tests.
    Platform::instance().reset();
    QCOMPARE(answer, QVariant(7));
}

APP_TEST(TestMethodChannel)
#include "test_method_channel.moc"
