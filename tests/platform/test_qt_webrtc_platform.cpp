/*
 * Checks how audio devices are presented as WebRTC media devices, and how output selection, change
 * notices and unsupported calls behave. The mapping is tested as a plain function from a snapshot
 * to a list; the other tests go through a QtWebRtcPlatform built on an audio device object, mostly
 * the fake one. Tasks are run to their end with waitForTask, and errors are turned into short
 * texts so that they can be compared. The device object is declared before the platform that uses
 * it and is therefore destroyed after it.
 */
#include "platform/method_channel.h"
#include "platform/qt/qt_audio_devices.h"
#include "platform/qt/qt_webrtc_platform.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro must stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AudioDeviceSnapshot)

namespace {

using Devices = QList<WebRtcMediaDeviceInfo>;

AudioDeviceInfo device(const QString &id, const QString &label, bool isDefault = false)
{
    return AudioDeviceInfo{id, label, isDefault};
}

WebRtcMediaDeviceInfo entry(const QString &id, const char *kind, const QString &label)
{
    return WebRtcMediaDeviceInfo{id, QString::fromLatin1(kind), label};
}

// Gives the error code and whether a message came with it, such as "UNSUPPORTED:message", so tests
// do not depend on the wording. A call that throws nothing gives "no error"; exceptions of other
// types pass through and fail the test.
QString platformErrorCode(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PlatformException &error) {
        return error.code() + QLatin1Char(':')
               + (error.message().isEmpty() ? QStringLiteral("no message") : QStringLiteral("message"));
    }
    return QStringLiteral("no error");
}

} // namespace

class TestQtWebRtcPlatform final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Snapshots are filled in the order inputs, outputs, default input, default output.
    void mapsQtDevicesToMediaDevices_data()
    {
        QTest::addColumn<AudioDeviceSnapshot>("snapshot");
        QTest::addColumn<Devices>("expected");

        const AudioDeviceInfo mic = device(QStringLiteral("alsa_input.usb"), QStringLiteral("USB Mic"), true);
        const AudioDeviceInfo webcam = device(QStringLiteral("alsa_input.cam"), QStringLiteral("Webcam"));
        const AudioDeviceInfo speakers = device(QStringLiteral("alsa_output.pci"), QStringLiteral("Speakers"), true);

        QTest::newRow("no devices") << AudioDeviceSnapshot{} << Devices{};
        // Two inputs and one output become five entries: a default device is listed under the id
        // "default" and again under its own id, and inputs come before outputs.
        QTest::newRow("defaults first, per kind")
            << AudioDeviceSnapshot{{mic, webcam}, {speakers}, mic, speakers}
            << Devices{entry(QStringLiteral("default"), "audioinput", QStringLiteral("USB Mic")),
                       entry(mic.id, "audioinput", mic.label), entry(webcam.id, "audioinput", webcam.label),
                       entry(QStringLiteral("default"), "audiooutput", QStringLiteral("Speakers")),
                       entry(speakers.id, "audiooutput", speakers.label)};
        // The speakers carry the isDefault flag, yet no "default" entry is expected: the
        // snapshot's default fields decide, not the flag.
        QTest::newRow("no default, no default entry")
            << AudioDeviceSnapshot{{webcam}, {speakers}, std::nullopt, std::nullopt}
            << Devices{entry(webcam.id, "audioinput", webcam.label), entry(speakers.id, "audiooutput", speakers.label)};
        // The microphone is flagged as default while the snapshot names the webcam, so the
        // "default" entry takes the webcam's label. The device order stays as given.
        QTest::newRow("default label follows the system's choice")
            << AudioDeviceSnapshot{{mic, webcam}, {}, webcam, std::nullopt}
            << Devices{entry(QStringLiteral("default"), "audioinput", QStringLiteral("Webcam")),
                       entry(mic.id, "audioinput", mic.label), entry(webcam.id, "audioinput", webcam.label)};
        // A real device whose id is already "default" would appear twice if it were listed again
        // under its own id; two entries with one id could not be told apart by a caller.
        const AudioDeviceInfo namedDefault = device(QStringLiteral("default"), QStringLiteral("ALSA default"), true);
        QTest::newRow("a device called default is the default entry only")
            << AudioDeviceSnapshot{{namedDefault, webcam}, {}, namedDefault, std::nullopt}
            << Devices{entry(QStringLiteral("default"), "audioinput", QStringLiteral("ALSA default")),
                       entry(webcam.id, "audioinput", webcam.label)};
    }

    void mapsQtDevicesToMediaDevices()
    {
        QFETCH(AudioDeviceSnapshot, snapshot);
        QFETCH(Devices, expected);
        QCOMPARE(webRtcMediaDevicesFrom(snapshot), expected);
    }

    void enumeratesAndSelectsOutputsThroughTheAudioSeam()
    {
        FakePlatform fake;
        fake.audioDevices->inputs = {device(QStringLiteral("in-1"), QStringLiteral("Mic"), true)};
        fake.audioDevices->outputs = {device(QStringLiteral("out-1"), QStringLiteral("Speakers"), true),
                                      device(QStringLiteral("out-2"), QStringLiteral("Headset"))};
        fake.audioDevices->defaultInput = fake.audioDevices->inputs.first();
        fake.audioDevices->defaultOutput = fake.audioDevices->outputs.first();
        QtWebRtcPlatform platform(*fake.audioDevices);

        const Devices listed = waitForTask(platform.enumerateDevices());
        // One input, two outputs and a "default" entry for both kinds make five. A wrong size ends
        // the test here, before at(0) could read from an empty list.
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.at(0), entry(QStringLiteral("default"), "audioinput", QStringLiteral("Mic")));

        // The answer repeats the id asked for: "default" stays "default" and is not resolved to
        // "out-1".
        QCOMPARE(waitForTask(platform.selectAudioOutput(QStringLiteral("out-2"))).deviceId, QStringLiteral("out-2"));
        QCOMPARE(waitForTask(platform.selectAudioOutput(QStringLiteral("default"))).deviceId,
                 QStringLiteral("default"));
        // Inputs are no outputs; unknown ids answer no id.
        QCOMPARE(waitForTask(platform.selectAudioOutput(QStringLiteral("in-1"))).deviceId, QString());
        QCOMPARE(waitForTask(platform.selectAudioOutput(QStringLiteral("gone"))).deviceId, QString());
    }

    // The fake calls its handler directly, so the counter can be compared without waiting.
    void forwardsDeviceChangesWhileAHandlerIsSet()
    {
        FakePlatform fake;
        QtWebRtcPlatform platform(*fake.audioDevices);
        QVERIFY(!platform.hasDeviceChangeHandler());
        int changes = 0;
        platform.setDeviceChangeHandler([&changes] { ++changes; });
        QVERIFY(platform.hasDeviceChangeHandler());
        fake.audioDevices->simulateChange();
        QCOMPARE(changes, 1);

        // An empty function removes the handler. The platform must also let go of the audio device
        // object's handler, which the check on the fake shows; a further change then leaves the
        // counter at 1.
        platform.setDeviceChangeHandler({});
        QVERIFY(!platform.hasDeviceChangeHandler());
        QVERIFY(!fake.audioDevices->changeHandler);
        fake.audioDevices->simulateChange();
        QCOMPARE(changes, 1);
    }

    void captureAndPeerConnectionsAreUnsupported()
    {
        FakePlatform fake;
        QtWebRtcPlatform platform(*fake.audioDevices);
        // The wait belongs inside the lambda: an error carried by the task is thrown when the task
        // is waited for, and has to surface within the try block.
        QCOMPARE(platformErrorCode([&] { waitForTask(platform.getUserMedia({})); }),
                 QStringLiteral("UNSUPPORTED:message"));
        QCOMPARE(platformErrorCode([&] { waitForTask(platform.createPeerConnection({}, {})); }),
                 QStringLiteral("UNSUPPORTED:message"));
    }

    void enumeratesNothingWithoutAnAudioServer()
    {
        // No sound server to reach, as on a build machine: Qt lists no device.
        qputenv("PULSE_SERVER", "unix:/nonexistent/orvane-test-pulse");
        // Uses the real device class, created after the variable is set so that it sees the
        // unreachable server. The variable stays set for the whole process; this slot is declared
        // last, and QTest runs slots in order of declaration.
        QtAudioDevices devices;
        QtWebRtcPlatform platform(devices);
        QCOMPARE(waitForTask(platform.enumerateDevices()), Devices{});
    }
};

APP_TEST(TestQtWebRtcPlatform)

#include "test_qt_webrtc_platform.moc"
