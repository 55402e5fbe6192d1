/*
 * Tests how an audio endpoint lists devices, numbers its views of them, follows device changes and
 * selects an output. Tests of the whole endpoint set up the fake platform in an EndpointRig, make
 * an endpoint from it and run its tasks with waitForTask. A device change goes from the platform
 * through the hub to the endpoints, which enumerate again and report on their topology streams.
 * That happens asynchronously, so tests wait for it with QTRY_COMPARE. Failures are compared as
 * text made by failureOf, with the exception type first.
 */
#include "audio_endpoint_test_support.h"
#include "support/app_test.h"

#include <limits>

using DeviceList = QList<AudioEndpointDevice>;
using IntList = QList<int>;

namespace {

// Builds the entry expected from an enumeration, with no sample rates and no channel count learned
// yet. The system-default flag follows from the id alone: only the exact id "default" sets it.
AudioEndpointDevice listedDevice(const QString &id, const QString &label, AudioEndpointDeviceKind kind)
{
    return AudioEndpointDevice{id, label, kind, id == QLatin1String("default"), {}, 0};
}

QCoro::Task<> failingNow()
{
    // The co_return below is never reached, but it makes this function a coroutine. The exception
    // is therefore kept in the returned task and appears when that is awaited, not at the call.
    throw StateError(QStringLiteral("listener failed at once"));
    co_return;
}

QCoro::Task<> succeedingNow()
{
    co_return;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its rows, so such a pair must be renamed together.
class TestAudioEndpointDevices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enumerationKeepsAudioDevicesWithIds()
    {
        EndpointRig rig;
        // Six raw devices of which three survive. The blank id, the camera and the kind "audio"
        // are dropped, as only "audioinput" and "audiooutput" count.
        rig.platform.devices = {
            mediaDevice(QStringLiteral("default"), "audioinput", QStringLiteral(" Built-in ")),
            mediaDevice(QStringLiteral("   "), "audioinput", QStringLiteral("blank id")),
            mediaDevice(QStringLiteral("cam-1"), "videoinput", QStringLiteral("Camera")),
            mediaDevice(QStringLiteral(" hdmi "), "audiooutput", QStringLiteral("   ")),
            mediaDevice(QStringLiteral("usb"), "audioinput", QString()),
            mediaDevice(QStringLiteral("midi"), "audio", QStringLiteral("not a media kind")),
        };
        auto endpoint = rig.makeEndpoint();
        const DeviceList devices = waitForTask(endpoint->enumerateDevices());
        // The parentheses around the expected list keep the preprocessor from splitting it at its
        // commas. Labels are trimmed and a blank one is replaced by the id, while the id itself
        // keeps its spaces: " hdmi " stays " hdmi " in both fields.
        QCOMPARE(
            devices,
            (DeviceList{
                listedDevice(QStringLiteral("default"), QStringLiteral("Built-in"), AudioEndpointDeviceKind::input),
                listedDevice(QStringLiteral(" hdmi "), QStringLiteral(" hdmi "), AudioEndpointDeviceKind::output),
                listedDevice(QStringLiteral("usb"), QStringLiteral("usb"), AudioEndpointDeviceKind::input)}));
        QVERIFY(devices.first().isSystemDefault);
        QVERIFY(!devices.at(1).isSystemDefault);
    }

    void uniqueSystemDefault_data()
    {
        QTest::addColumn<DeviceList>("devices");
        QTest::addColumn<QString>("expected");
        const auto in = AudioEndpointDeviceKind::input;
        const auto out = AudioEndpointDeviceKind::output;
        QTest::newRow("one default input")
            << DeviceList{listedDevice(QStringLiteral("default"), QStringLiteral("A"), in),
                          listedDevice(QStringLiteral("usb"), QStringLiteral("B"), in)}
            << QStringLiteral("A");
        // The search is for an input, so a default output must not be found.
        QTest::newRow("only an output default")
            << DeviceList{listedDevice(QStringLiteral("default"), QStringLiteral("A"), out)} << QString();
        QTest::newRow("no device called default")
            << DeviceList{listedDevice(QStringLiteral("usb"), QStringLiteral("B"), in)} << QString();
        // Two candidates are ambiguous, and the expected result is none rather than the first.
        QTest::newRow("two defaults") << DeviceList{listedDevice(QStringLiteral("default"), QStringLiteral("A"), in),
                                                    listedDevice(QStringLiteral("default"), QStringLiteral("C"), in)}
                                      << QString();
    }

    void uniqueSystemDefault()
    {
        QFETCH(DeviceList, devices);
        QFETCH(QString, expected);
        const auto found = uniqueSystemDefaultAudioDevice(devices, AudioEndpointDeviceKind::input);
        // No result is shown as an empty label, so a row that expects a device needs one with a
        // label that is not empty.
        QCOMPARE(found ? found->label : QString(), expected);
    }

    void learnsCapabilitiesFromTrackSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<IntList>("sampleRates");
        QTest::addColumn<int>("maxChannels");
        QTest::newRow("double rate, no channels")
            << QVariantMap{{QStringLiteral("sampleRate"), 48000.0}} << IntList{48000} << 0;
        QTest::newRow("integers") << QVariantMap{{QStringLiteral("sampleRate"), 44100},
                                                 {QStringLiteral("channelCount"), 2}}
                                  << IntList{44100} << 2;
        // Cut off, not rounded: 16000.9 gives 16000 and 1.7 gives 1.
        QTest::newRow("fractions truncate")
            << QVariantMap{{QStringLiteral("sampleRate"), 16000.9}, {QStringLiteral("channelCount"), 1.7}}
            << IntList{16000} << 1;
        // 0.5 and -2 are both below one, so no rate is listed and the channel count is 0.
        QTest::newRow("below one is absent")
            << QVariantMap{{QStringLiteral("sampleRate"), 0.5}, {QStringLiteral("channelCount"), -2}} << IntList{} << 0;
        // A QVariant could turn this text into a number, so the row makes sure that the type is
        // checked and not just whether a conversion works.
        QTest::newRow("texts are no numbers")
            << QVariantMap{{QStringLiteral("sampleRate"), QStringLiteral("48000")}} << IntList{} << 0;
    }

    void learnsCapabilitiesFromTrackSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(IntList, sampleRates);
        QFETCH(int, maxChannels);
        AudioEndpointDevice device =
            listedDevice(QStringLiteral("usb"), QStringLiteral("USB"), AudioEndpointDeviceKind::input);
        // Starting values that no row expects. They show that the settings replace what was known:
        // a row without a usable rate must end with an empty list, not with 8000, and one without
        // channels with 0, not 6.
        device.sampleRates = {8000};
        device.maxChannels = 6;
        const AudioEndpointDevice learned = device.withTrackSettings(settings);
        QCOMPARE(learned.sampleRates, sampleRates);
        QCOMPARE(learned.maxChannels, maxChannels);
        QCOMPARE(learned.id, device.id);
        QCOMPARE(learned.label, device.label);
        QCOMPARE(learned.kind, device.kind);
    }

    void observingTwiceEnumeratesOnce()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        const AudioEndpointTopology first = waitForTask(endpoint->observeTopology());
        const AudioEndpointTopology second = waitForTask(endpoint->observeTopology());
        // The second call is answered from the topology already held: no new enumeration and no
        // new generation.
        QCOMPARE(rig.platform.enumerateCalls, 1);
        QCOMPARE(first.generation, 1);
        QCOMPARE(second, first);
        QCOMPARE(first.devices.size(), 4);
    }

    void anEmptyListIsEnumeratedAgain()
    {
        EndpointRig rig;
        // An empty result still uses up generation 1, but it is not kept as an answer: the next
        // call enumerates again and gets generation 2 with the four devices.
        rig.platform.devices.clear();
        auto endpoint = rig.makeEndpoint();
        waitForTask(endpoint->observeTopology());
        rig.platform.devices = deskDevices();
        const AudioEndpointTopology topology = waitForTask(endpoint->observeTopology());
        QCOMPARE(rig.platform.enumerateCalls, 2);
        QCOMPARE(topology.generation, 2);
        QCOMPARE(topology.devices.size(), 4);
    }

    void oneChangeGivesEachEndpointItsOwnGeneration()
    {
        EndpointRig rig;
        auto first = rig.makeEndpoint();
        auto second = rig.makeEndpoint();
        QList<qint64> seen;
        // Both listeners write to one list, so it shows the order across the two endpoints.
        StreamSubscription a =
            first->topologyChanges().subscribe([&seen](const AudioEndpointTopology &t) { seen << t.generation; });
        StreamSubscription b =
            second->topologyChanges().subscribe([&seen](const AudioEndpointTopology &t) { seen << t.generation; });
        // The endpoints draw from one counter: these calls take generations 1 and 2. Neither
        // reaches the streams, or seen would not start at 3 below.
        waitForTask(first->observeTopology());
        waitForTask(second->observeTopology());
        rig.platform.devices.removeLast();
        rig.platform.fireDeviceChange();
        QTRY_COMPARE(seen.size(), 2);
        // One platform change makes both endpoints enumerate, and each takes a number of its own,
        // the first endpoint 3 and the second 4.
        QCOMPARE(seen, (QList<qint64>{3, 4}));
        const AudioEndpointTopology now = waitForTask(second->observeTopology());
        QCOMPARE(now.generation, 4);
        QCOMPARE(now.devices.size(), 3);
    }

    void aFailedReEnumerationReachesTheStream()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        waitForTask(endpoint->observeTopology());
        QStringList errors;
        int topologies = 0;
        StreamSubscription subscription =
            endpoint->topologyChanges().subscribe([&topologies](const AudioEndpointTopology &) { ++topologies; },
                                                  [&errors](std::exception_ptr error) { errors << failureOf(error); });
        // Set only after the first topology was read, so just the enumeration caused by the change
        // fails.
        rig.platform.enumerationError = QStringLiteral("device server went away");
        rig.platform.fireDeviceChange();
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first(), QStringLiteral("PlatformException|ENUMERATION_FAILED|device server went away"));
        QCOMPARE(topologies, 0);
        // The last good topology stays.
        QCOMPARE(waitForTask(endpoint->observeTopology()).generation, 1);
    }

    void aFailingListenerDoesNotStopTheOthers()
    {
        FakeWebRtcPlatform platform;
        AudioDeviceChangeHub hub(platform);
        QStringList ran;
        // Not a coroutine, as its body has no co_ keyword: it throws out of the call before a task
        // exists. The next listener returns a task that holds its exception. The hub has to
        // survive both kinds.
        auto one = hub.subscribe([&ran]() -> QCoro::Task<> {
            ran << QStringLiteral("throws");
            throw StateError(QStringLiteral("before any task"));
        });
        auto two = hub.subscribe([&ran] {
            ran << QStringLiteral("fails");
            return failingNow();
        });
        auto three = hub.subscribe([&ran] {
            ran << QStringLiteral("works");
            return succeedingNow();
        });
        waitForTask(hub.publish());
        // All three ran, in the order in which they subscribed.
        QCOMPARE(ran, (QStringList{QStringLiteral("throws"), QStringLiteral("fails"), QStringLiteral("works")}));
    }

    void theLastListenerClearsThePlatformHandler()
    {
        FakeWebRtcPlatform platform;
        AudioDeviceChangeHub hub(platform);
        int calls = 0;
        auto listener = [&calls]() -> QCoro::Task<> {
            ++calls;
            co_return;
        };
        QVERIFY(!platform.hasDeviceChangeHandler());
        // subscribe returns a function that ends the subscription. The same listener is subscribed
        // twice and counts as two, so one change raises calls to 2.
        auto first = hub.subscribe(listener);
        auto second = hub.subscribe(listener);
        QVERIFY(platform.hasDeviceChangeHandler());
        platform.fireDeviceChange();
        QTRY_COMPARE(calls, 2);
        // One subscription is left, so the platform handler must stay; it goes only with the
        // second.
        first();
        QVERIFY(platform.hasDeviceChangeHandler());
        second();
        QVERIFY(!platform.hasDeviceChangeHandler());
        second(); // twice is harmless

        // After the hub has been emptied, a new subscription must install the handler again. Only
        // one listener is left now, so calls goes from 2 to 3.
        auto again = hub.subscribe(listener);
        QVERIFY(platform.hasDeviceChangeHandler());
        platform.fireDeviceChange();
        QTRY_COMPARE(calls, 3);
    }

    void theSharedCounterOverflows()
    {
        EndpointRig rig;
        // One number is left to give. The first endpoint takes it and gets the maximum; the second
        // shares the counter and must fail instead of wrapping around.
        AudioTopologyGenerations nearlyFull(std::numeric_limits<qint64>::max() - 1);
        auto first = WebRtcAudioEndpoint::create(rig.platform, rig.hub, nearlyFull);
        auto second = WebRtcAudioEndpoint::create(rig.platform, rig.hub, nearlyFull);
        QCOMPARE(waitForTask(first->observeTopology()).generation, std::numeric_limits<qint64>::max());
        QCOMPARE(failureOf([&] { waitForTask(second->observeTopology()); }),
                 QStringLiteral("StateError|WebRTC 设备拓扑代次溢出"));
        // An open at the maximum fails the same way and stays closed.
        CallRecord record;
        QCOMPARE(failureOf([&] { waitForTask(openCall(*second, plainOffer(), record)); }),
                 QStringLiteral("StateError|WebRTC 设备拓扑代次溢出"));
        QVERIFY(!second->isOpen());
        // The open failed before the microphone was asked for, so no media request is left behind.
        QVERIFY(rig.platform.userMediaRequests.isEmpty());
    }

    void outputSelection_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("selected");
        const QString unavailable =
            QStringLiteral("AudioEndpointException|AudioEndpointFailureKind.deviceUnavailable|");
        const QStringList speakers{QStringLiteral("speakers")};
        // Empty, meaning that the test scripts no answer; the selection then ends up with the id
        // that was requested.
        const std::optional<QString> asRequested;
        // clang-format off
        QTest::newRow("blank id") << QStringLiteral("  ") << asRequested
                                  << unavailable + QStringLiteral("WebRTC 输出设备 ID 为空") << QStringList{} << QString();
        // "none" is what failureOf gives when nothing was thrown. The spaces are removed before
        // the platform is asked, so it sees "speakers".
        QTest::newRow("trimmed request") << QStringLiteral(" speakers ") << asRequested << QStringLiteral("none")
                                         << speakers << QStringLiteral("speakers");
        // The endpoint keeps the id that the platform reports, trimmed, and not the one requested:
        // " hdmi " is kept as "hdmi".
        QTest::newRow("the platform's answer wins")
            << QStringLiteral("speakers") << std::optional<QString>(QStringLiteral(" hdmi ")) << QStringLiteral("none")
            << speakers << QStringLiteral("hdmi");
        // The platform was asked, but its blank answer counts as a failure and the selected id
        // stays empty.
        QTest::newRow("an answer without id")
            << QStringLiteral("speakers") << std::optional<QString>(QStringLiteral(" "))
            << unavailable + QStringLiteral("WebRTC 输出设备选择未返回设备 ID") << speakers << QString();
        // clang-format on
    }

    void outputSelection()
    {
        QFETCH(QString, requested);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, failure);
        QFETCH(QStringList, asked);
        QFETCH(QString, selected);
        EndpointRig rig;
        rig.platform.outputAnswer = answer;
        auto endpoint = rig.makeEndpoint();
        QCOMPARE(failureOf([&] { waitForTask(endpoint->selectAudioOutput(requested)); }), failure);
        // Tells a refusal before the platform call from one after it: for a blank id the list must
        // be empty, in the other rows it holds one request.
        QCOMPARE(rig.platform.outputRequests, asked);
        QCOMPARE(endpoint->outputDeviceId(), selected);
    }

    void disposeLeavesTheHubAndEndsTheStream()
    {
        EndpointRig rig;
        auto endpoint = rig.makeEndpoint();
        waitForTask(endpoint->observeTopology());
        bool done = false;
        int topologies = 0;
        // The empty second argument leaves out the error listener; the third one is called when
        // the stream ends.
        StreamSubscription subscription = endpoint->topologyChanges().subscribe(
            [&topologies](const AudioEndpointTopology &) { ++topologies; }, {}, [&done] { done = true; });
        QVERIFY(rig.platform.hasDeviceChangeHandler());
        waitForTask(endpoint->dispose());
        // Checked without waiting any further: the stream must have ended by the time dispose is
        // finished.
        QVERIFY(done);
        QVERIFY(!rig.platform.hasDeviceChangeHandler());
        // With the endpoint gone from the hub, a change has no effect: no topology arrives and the
        // one enumeration from observeTopology stays the only one.
        rig.platform.fireDeviceChange();
        QCOMPARE(topologies, 0);
        QCOMPARE(rig.platform.enumerateCalls, 1);
    }
};

APP_TEST(TestAudioEndpointDevices)

#include "test_audio_endpoint_devices.moc"
