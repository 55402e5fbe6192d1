/*
 * Supplies what audio endpoint tests share: a fake WebRTC platform with a known set of devices, an
 * endpoint built over it, and a record of what the endpoint reports. A test makes a rig, adjusts
 * its platform if needed, creates an endpoint and opens a call with an offer. The callbacks passed
 * at opening append to the call's record, which the test reads afterwards. Failures are turned
 * into short strings so that they can be compared in data tables.
 */
#pragma once

#include "features/llm/data/audio/webrtc_audio_endpoint.h"
#include "platform/method_channel.h"
#include "support/fake_webrtc_platform.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

#include <functional>

// The kind is a plain literal such as "audioinput" and is read as Latin-1; the label stays empty
// unless given.
inline WebRtcMediaDeviceInfo mediaDevice(const QString &id, const char *kind, const QString &label = {})
{
    return WebRtcMediaDeviceInfo{id, QString::fromLatin1(kind), label};
}

// The devices of a desk: the system defaults, a USB microphone, speakers.
inline QList<WebRtcMediaDeviceInfo> deskDevices()
{
    return {mediaDevice(QStringLiteral("default"), "audioinput", QStringLiteral("USB Mic")),
            mediaDevice(QStringLiteral("mic-usb"), "audioinput", QStringLiteral("USB Mic")),
            mediaDevice(QStringLiteral("default"), "audiooutput", QStringLiteral("Speakers")),
            mediaDevice(QStringLiteral("speakers"), "audiooutput", QStringLiteral("Speakers"))};
}

// One fake stack, its hub, a counter of its own and one endpoint over them.
struct EndpointRig
{
    EndpointRig()
    {
        // Devices and microphone settings are set in the body, after the hub has been built over
        // the platform, but before a test can create an endpoint.
        platform.devices = deskDevices();
        platform.microphoneSettings = {{QStringLiteral("echoCancellation"), true},
                                       {QStringLiteral("noiseSuppression"), true},
                                       {QStringLiteral("autoGainControl"), true}};
    }

    // Each call passes the same platform, hub and counter, so several endpoints from one rig work
    // over shared state.
    std::shared_ptr<WebRtcAudioEndpoint> makeEndpoint()
    {
        return WebRtcAudioEndpoint::create(platform, hub, generations);
    }

    // The platform is declared first because the hub is constructed from it; destruction then runs
    // in the opposite order.
    FakeWebRtcPlatform platform;
    AudioDeviceChangeHub hub{platform};
    AudioTopologyGenerations generations;
};

// What the endpoint told its caller during one call.
struct CallRecord
{
    QList<AudioEndpointConnectionState> states;
    QList<AudioEndpointIceCandidate> candidates;
    int topologyChanges = 0;
};

// Opens a call and routes its three callbacks into the record. Both the endpoint and the record
// are held by reference, so they must outlive the call and not merely this task, as callbacks may
// arrive after the connection is returned.
inline QCoro::Task<AudioEndpointConnection> openCall(WebRtcAudioEndpoint &endpoint, AudioEndpointOpenRequest request,
                                                     CallRecord &record)
{
    auto opening = endpoint.open(
        std::move(request), [&record](AudioEndpointConnectionState state) { record.states << state; },
        [&record] { ++record.topologyChanges; },
        [&record](const AudioEndpointIceCandidate &candidate) { record.candidates << candidate; });
    auto connection = co_await opening;
    co_return connection;
}

// A minimal audio offer. Leaving input or output as nullopt names no device, which differs from
// passing an empty id.
inline AudioEndpointOpenRequest plainOffer(std::optional<QString> input = std::nullopt,
                                           std::optional<QString> output = std::nullopt)
{
    return AudioEndpointOpenRequest(QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"), {}, std::move(input),
                                    std::move(output));
}

// The failure of a call, as "<type>|<kind>|<message>" ("none" when it
// succeeded), so a table row names exactly what went wrong.
inline QString failureOf(const std::function<void()> &call)
{
    // The first matching handler wins, so the specific types stand before AppException. For the
    // first two the middle part is the kind or code, while the last form has only type and
    // message. Exceptions of other types pass through to the test.
    try {
        call();
    } catch (const AudioEndpointException &error) {
        return QStringLiteral("AudioEndpointException|%1|%2").arg(enumName(error.kind()), error.message());
    } catch (const PlatformException &error) {
        return QStringLiteral("PlatformException|%1|%2").arg(error.code(), error.message());
    } catch (const AppException &error) {
        return QStringLiteral("%1|%2").arg(exceptionTypeName(error), error.message());
    }
    return QStringLiteral("none");
}

// Lets a stored error be described in the same format; a null pointer counts as success and is
// caught here because rethrowing it is not allowed.
inline QString failureOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("none");
    return failureOf([error] { std::rethrow_exception(error); });
}
