/*
 * Builds the meeting's audio endpoint and the recording controller, and holds the controller's
 * device, elapsed time and shutdown parts. The factory reads what the controller needs from
 * providers and ties dispose() to the provider's end. From there the controller reports by writing
 * to providers: device lists, cleared selections, the last error and the elapsed time. m_disposed
 * is the shared stop sign: code that resumes after a wait and timer ticks test it before they
 * write, because the container may be gone by then.
 */
#include "features/meeting/presentation/providers/recording_providers.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "features/llm/data/audio/audio_endpoint_providers.h"
#include "features/llm/data/audio/webrtc_audio_endpoint.h"

namespace speechpb = tessaramundelion::facade::speech;

namespace {

// Used both as the exception's message and as the text the user sees.
const QString kNoDevices = QStringLiteral("没有可用的会议输入或输出设备");

// Keeps the hub alive until the endpoint that left it is gone (members go in
// reverse order: the endpoint first).
struct OwnedMeetingEndpoint
{
    std::shared_ptr<AudioDeviceChangeHub> hub;
    std::shared_ptr<WebRtcAudioEndpoint> endpoint;
};

// There is no default branch, so compilers that check switches can point out a new enumerator. A
// value outside the enum also ends as unavailable.
speechpb::VoiceRealtimeFeatureState endpointFeatureState(AudioEndpointFeatureState state)
{
    switch (state) {
    case AudioEndpointFeatureState::enabled:
        return speechpb::VOICE_REALTIME_FEATURE_STATE_ENABLED;
    case AudioEndpointFeatureState::disabled:
        return speechpb::VOICE_REALTIME_FEATURE_STATE_DISABLED;
    case AudioEndpointFeatureState::unavailable:
        break;
    }
    return speechpb::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE;
}

QList<AudioDeviceEntry> entriesOf(const QList<AudioEndpointDevice> &devices, AudioEndpointDeviceKind kind)
{
    QList<AudioDeviceEntry> entries;
    for (const AudioEndpointDevice &device : devices) {
        if (device.kind == kind)
            entries.append({device.id, device.label});
    }
    return entries;
}

} // namespace

std::shared_ptr<AudioEndpoint> makeMeetingAudioEndpoint(Ref &ref)
{
    WebRtcPlatform *platform = ref.read(webRtcPlatformProvider);
    if (!platform)
        throw StateError(QStringLiteral("WebRTC platform is not installed"));
    auto owned = std::make_shared<OwnedMeetingEndpoint>();
    // Set before the endpoint, whose creation already takes a reference to the hub.
    owned->hub = ref.read(audioDeviceChangeHubProvider);
    owned->endpoint = WebRtcAudioEndpoint::create(*platform, *owned->hub);
    // Aliasing pointer: it points at the endpoint but shares ownership of the whole struct.
    // Returning owned->endpoint itself would let the hub go at the end of this function, unless
    // someone else held it.
    return std::shared_ptr<AudioEndpoint>(owned, owned->endpoint.get());
}

speechpb::VoiceRealtimeAudioProcessingResult meetingProcessingResult(const AudioEndpointProcessingEvidence &evidence)
{
    speechpb::VoiceRealtimeAudioProcessingResult result;
    result.set_acoustic_echo_cancellation(endpointFeatureState(evidence.echoCancellation));
    result.set_noise_suppression(endpointFeatureState(evidence.noiseSuppression));
    result.set_automatic_gain_control(endpointFeatureState(evidence.autoGainControl));
    result.set_discontinuous_transmission(endpointFeatureState(evidence.dtx));
    result.set_in_band_fec(endpointFeatureState(evidence.fec));
    // The duplex mode is fixed here and does not come from the evidence.
    result.set_duplex_mode(speechpb::VOICE_REALTIME_DUPLEX_MODE_HALF_DUPLEX);
    return result;
}

std::shared_ptr<RecordingController> makeRecordingController(Ref &ref)
{
    MeetingGrpcService *service = ref.read(meetingGrpcServiceProvider);
    std::shared_ptr<AudioEndpoint> endpoint = ref.read(meetingAudioEndpointProvider);
    TimerFactory *timers = ref.read(meetingTimersProvider);
    const Clock *clock = ref.read(meetingClockProvider);
    // Must be made as a shared pointer: the timer and the post-processing watch rely on
    // weak_from_this(), which yields an empty pointer for an object no shared_ptr owns.
    auto controller =
        std::make_shared<RecordingController>(ref.container(), *service, std::move(endpoint), *timers, *clock);
    // The callback holds its own shared pointer, so the controller is still alive when dispose()
    // is due, even if the other holders have let go.
    ref.onDispose([controller] { controller->dispose(); });
    return controller;
}

RecordingController::RecordingController(ProviderContainer &container, MeetingGrpcService &service,
                                         std::shared_ptr<AudioEndpoint> endpoint, TimerFactory &timers,
                                         const Clock &clock)
    : m_container(container)
    , m_service(service)
    , m_endpoint(std::move(endpoint))
    , m_timers(timers)
    , m_clock(clock)
{
    m_drainChain.resolve();
}

RecordingController::~RecordingController() = default;

const TaggedLogger &RecordingController::logger()
{
    static const TaggedLogger log(QStringLiteral("MeetingRecording"));
    return log;
}

QString RecordingController::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    // Once disposed the container may be gone: the built-in text then.
    return i18n::tr(m_disposed ? nullptr : &m_container, key, fallback, args);
}

QCoro::Task<> RecordingController::refreshInputDevices()
{
    auto self = retain();
    // Tells the catch block that the exception is the one thrown below, whose text may be shown as
    // it stands.
    bool noDevices = false;
    try {
        auto enumerating = m_endpoint->enumerateDevices();
        const QList<AudioEndpointDevice> devices = co_await enumerating;
        if (m_disposed)
            co_return;
        const QList<AudioDeviceEntry> inputs = entriesOf(devices, AudioEndpointDeviceKind::input);
        const QList<AudioDeviceEntry> outputs = entriesOf(devices, AudioEndpointDeviceKind::output);
        // Both directions are needed: two microphones and no speaker count as no devices, and the
        // throw leads to the same clean-up as a failed enumeration.
        if (inputs.isEmpty() || outputs.isEmpty()) {
            noDevices = true;
            throw AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable, kNoDevices);
        }
        write(audioInputDevicesProvider, inputs);
        write(audioOutputDevicesProvider, outputs);
        // Runs only after a complete enumeration, so a choice is dropped because its device is
        // missing and not because listing failed.
        clearMissingSelection(selectedInputDeviceIdProvider, inputs,
                              QStringLiteral("所选麦克风已移除，已恢复为系统默认设备"));
        clearMissingSelection(selectedOutputDeviceIdProvider, outputs,
                              QStringLiteral("所选扬声器已移除，已恢复为系统默认设备"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().e(QStringLiteral("枚举 WebRTC 输入设备失败"), error);
        if (!m_disposed) {
            // Empties both lists so that no stale device can be picked. The chosen ids are left
            // alone and are checked again at the next successful refresh.
            write(audioInputDevicesProvider, QList<AudioDeviceEntry>());
            write(audioOutputDevicesProvider, QList<AudioDeviceEntry>());
            // Our own refusal says what is missing; anything else stays generic.
            write(recordingLastErrorProvider,
                  std::optional<QString>(noDevices ? kNoDevices : publicErrorMessage(error)));
        }
    }
}

void RecordingController::clearMissingSelection(const NotifierProvider<RecordingTextNotifier> &provider,
                                                const QList<AudioDeviceEntry> &entries, const QString &message)
{
    if (m_disposed)
        return;
    const std::optional<QString> chosen = m_container.read(provider);
    // No chosen id means the system default, which cannot go missing from the list.
    if (!chosen)
        return;
    for (const AudioDeviceEntry &entry : entries) {
        // Matched by id, so a device whose label changed stays selected.
        if (entry.id == *chosen)
            return;
    }
    write(provider, std::optional<QString>());
    write(recordingLastErrorProvider, std::optional<QString>(message));
}

void RecordingController::startElapsedTimer()
{
    cancelElapsedTimer();
    // The controller owns the timer; a shared pointer in the callback would form a cycle and keep
    // both alive.
    std::weak_ptr<RecordingController> weak = weak_from_this();
    m_elapsedTimer = m_timers.periodic(std::chrono::seconds(1), [weak] {
        auto controller = weak.lock();
        // Without a segment start the tick writes nothing, and the last elapsed time stays on
        // show.
        if (!controller || controller->m_disposed || !controller->m_segmentStart)
            return;
        // Measured from the clock instead of counting ticks, so late or skipped ticks add no
        // error. With 60 s from earlier segments and a segment begun 5 s ago, 65 s is written.
        const auto segment = std::chrono::milliseconds(controller->m_segmentStart->msecsTo(controller->m_clock.now()));
        controller->write(recordingElapsedProvider, controller->m_elapsedBefore + segment);
    });
}

void RecordingController::cancelElapsedTimer()
{
    m_elapsedTimer.reset();
}

void RecordingController::dispose()
{
    if (m_disposed)
        return;
    // Set before the steps below, so that whatever they trigger already sees a disposed
    // controller; text() stops using the container from here on. It also makes a second call do
    // nothing.
    m_disposed = true;
    cancelElapsedTimer();
    dropPostprocess();
    // dispose() cannot wait, so the transport is reset by a task that may still be running after
    // this returns.
    fireAndForget(resetTransport(true));
}
