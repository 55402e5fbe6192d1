/*
 * Describes the contract of streams and their controllers through what listeners record. A
 * controller feeds data, errors and the end into its stream, and a subscription object keeps a
 * listener attached until it is cancelled or destroyed. The default kind takes one listener and
 * keeps events until it arrives; the broadcast kind takes several and drops what nobody hears.
 * Delivery happens inside add(), addError(), close() and subscribe(), so the tests compare right
 * after the call, with no event loop.
 */
#include "base/errors.h"
#include "core/async/stream.h"
#include "core/async/uncaught_error.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

#include <stdexcept>

namespace {

// What one listener saw, as text: "1", "error:<message>", "done".
struct Recorder
{
    QStringList events;

    // The callbacks hold this, so a recorder must stay in place and outlive its subscription; the
    // tests declare it first for that reason.
    StreamSubscription listen(const Stream<int> &stream)
    {
        return stream.subscribe([this](const int &v) { events << QString::number(v); },
                                [this](std::exception_ptr e) {
                                    try {
                                        // Rethrowing is the way to get at the message inside an
                                        // exception_ptr. Only AppException is caught, so the tests
                                        // send errors of that family to a recorder.
                                        std::rethrow_exception(e);
                                    } catch (const AppException &error) {
                                        events << QStringLiteral("error:") + error.message();
                                    }
                                },
                                [this] { events << QStringLiteral("done"); });
    }
};

QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result << QString::fromUtf8(item);
    return result;
}

} // namespace

class TestStream final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversDataErrorAndDoneInOrder();
    void cancelStopsDeliveryAndRunsOnCancel();
    void subscriptionCancelsWhenDestroyed();
    void singleStreamKeepsEventsUntilListened();
    void singleStreamRefusesASecondListener();
    void broadcastListenersSeeOnlyLaterEvents();
    void listenerMayCancelAnotherDuringDelivery();
    void addAfterCloseThrows();
    void unhandledErrorReachesTheApplicationHandler();
    void defaultStreamIsDoneAtOnce();
};

void TestStream::deliversDataErrorAndDoneInOrder()
{
    StreamController<int> controller;
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    controller.add(1);
    controller.addError(std::make_exception_ptr(StateError(QStringLiteral("boom"))));
    controller.add(2); // an error does not end the stream
    controller.close();
    QCOMPARE(recorder.events, list({"1", "error:boom", "2", "done"}));
    // The end of the stream also detaches the listener, although its subscription object still
    // exists.
    QVERIFY(!controller.hasListener());
}

void TestStream::cancelStopsDeliveryAndRunsOnCancel()
{
    StreamController<int> controller(StreamKind::broadcast);
    int listens = 0;
    int cancels = 0;
    controller.setOnListen([&] { ++listens; });
    controller.setOnCancel([&] { ++cancels; });
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    QCOMPARE(listens, 1);
    controller.add(1);
    subscription.cancel();
    subscription.cancel(); // idempotent
    controller.add(2);
    QCOMPARE(recorder.events, list({"1"}));
    // Two calls to cancel() run the handler once.
    QCOMPARE(cancels, 1);
    QVERIFY(!controller.hasListener());
}

void TestStream::subscriptionCancelsWhenDestroyed()
{
    StreamController<int> controller;
    Recorder recorder;
    {
        auto subscription = recorder.listen(controller.stream());
        // Moving hands over the listening: the value 1 still arrives afterwards, and the listener
        // is dropped when the new owner goes at the end of the block.
        StreamSubscription moved = std::move(subscription);
        controller.add(1);
    }
    QVERIFY(!controller.hasListener());
    controller.add(2);
    QCOMPARE(recorder.events, list({"1"}));
}

void TestStream::singleStreamKeepsEventsUntilListened()
{
    StreamController<int> controller;
    // Nobody listens yet, so both values and the end are kept and delivered in order during the
    // subscribe call.
    controller.add(1);
    controller.add(2);
    controller.close();
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    QCOMPARE(recorder.events, list({"1", "2", "done"}));
}

void TestStream::singleStreamRefusesASecondListener()
{
    StreamController<int> controller;
    Recorder first;
    auto subscription = first.listen(controller.stream());
    Recorder second;
    // The second listener is refused with an exception, even though the stream has sent nothing so
    // far.
    QVERIFY_THROWS_EXCEPTION(StateError, second.listen(controller.stream()));
}

void TestStream::broadcastListenersSeeOnlyLaterEvents()
{
    StreamController<int> controller(StreamKind::broadcast);
    QVERIFY(controller.stream().isBroadcast());
    controller.add(0); // nobody listens: dropped
    Recorder a;
    auto sa = a.listen(controller.stream());
    controller.add(1);
    Recorder b;
    auto sb = b.listen(controller.stream());
    controller.add(2);
    controller.close();
    QCOMPARE(a.events, list({"1", "2", "done"}));
    QCOMPARE(b.events, list({"2", "done"}));

    Recorder late;
    auto sl = late.listen(controller.stream());
    // A broadcast stream that is already closed tells a new listener so at once, without replaying
    // the 1 and 2 it missed.
    QCOMPARE(late.events, list({"done"}));
}

void TestStream::listenerMayCancelAnotherDuringDelivery()
{
    StreamController<int> controller(StreamKind::broadcast);
    Recorder second;
    // Declared before the first listener, whose callback refers to it, but filled after it. The
    // first listener is therefore served first and can cancel the second before its turn.
    StreamSubscription secondSubscription;
    QStringList firstSaw;
    auto first = controller.stream().subscribe([&](const int &v) {
        firstSaw << QString::number(v);
        secondSubscription.cancel();
    });
    secondSubscription = second.listen(controller.stream());
    controller.add(1);
    controller.add(2);
    QCOMPARE(firstSaw, list({"1", "2"}));
    // Even the 1 that was being delivered at the time of the cancel does not reach the second
    // listener.
    QVERIFY(second.events.isEmpty());
}

void TestStream::addAfterCloseThrows()
{
    StreamController<int> controller(StreamKind::broadcast);
    controller.close();
    QVERIFY(controller.isClosed());
    // Adding to a closed controller is a mistake by the caller and throws, where a further close()
    // does nothing.
    QVERIFY_THROWS_EXCEPTION(StateError, controller.add(1));
    controller.close(); // closing twice is harmless
}

void TestStream::unhandledErrorReachesTheApplicationHandler()
{
    QStringList caught;
    const auto previous = setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << exceptionTypeName(e); });
    StreamController<int> controller(StreamKind::broadcast);
    // Neither of these two listeners has an error callback, so one error is reported twice, once
    // for each.
    auto noErrorCallback = controller.stream().subscribe([](const int &) {});
    auto throwingListener =
        controller.stream().subscribe([](const int &) { throw std::runtime_error("listener failed"); });
    controller.addError(std::make_exception_ptr(ArgumentError(QStringLiteral("bad"))));
    // The listener's exception goes to the handler and does not come out of add(), so the sender
    // is not disturbed. The other listener ignores the value, which leaves one runtime_error after
    // the two ArgumentErrors.
    controller.add(1);
    setUncaughtAsyncErrorSink(previous);
    QCOMPARE(caught, (QStringList{QStringLiteral("ArgumentError"), QStringLiteral("ArgumentError"),
                                  QStringLiteral("std::runtime_error")}));
}

void TestStream::defaultStreamIsDoneAtOnce()
{
    Recorder recorder;
    // A stream without a controller ends during the subscribe call, so a listener is not left
    // waiting for events that cannot come.
    auto subscription = recorder.listen(Stream<int>());
    QCOMPARE(recorder.events, list({"done"}));
}

APP_TEST(TestStream)
#include "test_stream.moc"
