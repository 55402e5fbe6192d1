/*
 * Translates between local audio state and the speech messages of the node, and checks the node's
 * answers. The device functions work as a pair: topologyReportRequest stamps a generation on a
 * report and its devices, and checkTopologyAccepted expects the same generation back. The
 * selection and settings functions reduce an answer to what the caller can act on.
 * SystemTtsPlaybackOrder is the one stateful part and needs the events in the order of their
 * arrival.
 */
#include "protocol/speech/speech_rules.h"

#include "base/errors.h"
#include "protocol/wire/enum_read.h"

#include <algorithm>

namespace speechpb = tessaramundelion::facade::speech;

// The input flag decides the kind and both capability flags, so a record is either capture or
// playback, never both. Hardware that does both needs two LocalAudioDevice entries. Every reported
// device is marked available, so absent devices have to be left out of the list beforehand.
speechpb::AudioRouterDevice audioRouterDevice(const LocalAudioDevice &device, quint64 generation)
{
    speechpb::AudioRouterDevice record;
    record.set_device_id(device.deviceId.toStdString());
    record.set_kind(device.input ? speechpb::AUDIO_ROUTER_DEVICE_KIND_INPUT
                                 : speechpb::AUDIO_ROUTER_DEVICE_KIND_OUTPUT);
    record.set_label(device.label.toStdString());
    record.set_system_default(device.systemDefault);
    record.set_availability(speechpb::AUDIO_ROUTER_DEVICE_AVAILABILITY_AVAILABLE);
    auto *capabilities = record.mutable_capabilities();
    for (const quint32 rate : device.sampleRatesHz)
        capabilities->add_sample_rates_hz(rate);
    capabilities->set_maximum_channels(device.maximumChannels);
    capabilities->set_supports_capture(device.input);
    capabilities->set_supports_playback(!device.input);
    record.set_device_generation(generation);
    return record;
}

speechpb::ReportRemoteAudioRouterTopologyRequest topologyReportRequest(const QString &requestId, quint64 generation,
                                                                       const std::vector<LocalAudioDevice> &devices)
{
    const bool hasInput = std::any_of(devices.begin(), devices.end(), [](const auto &d) { return d.input; });
    const bool hasOutput = std::any_of(devices.begin(), devices.end(), [](const auto &d) { return !d.input; });
    // An empty list fails as well, since any_of is false on an empty range. The check runs before
    // anything is built, so a refused topology yields no partial request.
    if (generation == 0 || !hasInput || !hasOutput)
        throw StateError(QStringLiteral("本机音频输入或输出设备不可用"));
    speechpb::ReportRemoteAudioRouterTopologyRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_device_generation(generation);
    for (const auto &device : devices)
        request.add_devices()->CopyFrom(audioRouterDevice(device, generation));
    return request;
}

void checkTopologyAccepted(const speechpb::ReportRemoteAudioRouterTopologyResponse &response, quint64 generation)
{
    // The generation ties the answer to its report: if generation 4 was reported, an answer that
    // echoes 3 belongs to an earlier report and must not confirm this one.
    if (response.has_error() || !response.has_settings() || response.device_generation() != generation)
        throw StateError(QStringLiteral("Node 未接受本机音频设备拓扑"));
}

std::optional<QString> selectedDeviceId(const speechpb::AudioRouterDeviceSelection &selection)
{
    const QString id = QString::fromStdString(selection.fixed_device_id()).trimmed();
    // The mode is tested as well as the id, because a selection in another mode may still carry an
    // id, which must not be used then. The id is returned trimmed.
    if (readEnum(selection.mode()) != speechpb::AUDIO_ROUTER_SELECTION_MODE_FIXED || id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<speechpb::ASRModelInfo> chooseAsrModel(const speechpb::GetASRCapabilitiesResponse &response,
                                                     const QString &savedModelId)
{
    const auto &models = response.models();
    if (models.empty())
        return std::nullopt;
    for (const auto &model : models) {
        // A saved choice wins even if that model is not installed or cannot stream. The test for
        // an empty saved id keeps "nothing saved" from matching a model whose own id is empty.
        if (!savedModelId.isEmpty() && QString::fromStdString(model.model_id()) == savedModelId)
            return model;
    }
    for (const auto &model : models) {
        if (model.installed() && model.supports_streaming())
            return model;
    }
    // The last resort may be a model that is not installed, so callers must look at installed()
    // themselves. The index is valid because an empty list returned above.
    return models.at(0);
}

VoiceAssistantSettingsReading readVoiceAssistantSettings(const speechpb::VoiceAssistantSettingsResponse &response,
                                                         const QString &profileId, qint64 profileGeneration)
{
    VoiceAssistantSettingsReading reading;
    // Tested before the general failure branch, because such an answer is unsuccessful too and
    // would otherwise be read as an ordinary failure.
    if (!response.success()
        && readEnum(response.failure_code()) == speechpb::VOICE_ASSISTANT_SETTINGS_FAILURE_CODE_TTS_UNAVAILABLE) {
        reading.kind = VoiceAssistantSettingsReading::Kind::ttsUnavailable;
        return reading;
    }
    if (response.has_error() || !response.success() || !response.has_settings()) {
        reading.kind = VoiceAssistantSettingsReading::Kind::failure;
        // An answer can land here without an error record; protobuf then returns the default
        // Error, so the copied error may be empty.
        reading.error = response.error();
        return reading;
    }
    const auto &settings = response.settings();
    // Profile id and generation must both match: settings of the same profile from another
    // generation would describe a state the caller no longer holds.
    if (!settings.has_authority() || QString::fromStdString(settings.authority().profile_id()) != profileId
        || settings.authority().generation() != profileGeneration || settings.revision() <= 0)
        throw StateError(QStringLiteral("Node 返回的语音助手 Profile authority 无效"));
    reading.kind = VoiceAssistantSettingsReading::Kind::settings;
    reading.settings = settings;
    return reading;
}

void SystemTtsPlaybackOrder::accept(const speechpb::SystemTTSPlaybackEvent &event)
{
    // Sequences must be gapless. Constructed with 41, the order takes 42 next; 41 again or 43
    // throws.
    if (event.sequence() != m_lastSequence + 1
        || event.payload_case() == speechpb::SystemTTSPlaybackEvent::PAYLOAD_NOT_SET)
        throw StateError(QStringLiteral("System TTS playback event is out of order"));
    if (event.has_terminal()) {
        const auto &terminal = event.terminal();
        // Terminals have a count of their own, which starts at 1 for each new object, whatever
        // afterSequence was given.
        if (terminal.sequence() != m_lastTerminalSequence + 1
            || readEnum(terminal.status()) == speechpb::SYSTEM_TTS_UTTERANCE_STATUS_UNSPECIFIED)
            throw StateError(QStringLiteral("System TTS utterance terminal is out of order"));
        m_lastTerminalSequence = terminal.sequence();
    } else if (readEnum(event.boundary().reason()) == speechpb::SYSTEM_TTS_PLAYBACK_BOUNDARY_REASON_UNSPECIFIED) {
        throw StateError(QStringLiteral("System TTS boundary reason is unspecified"));
    }
    // Advanced only after every check has passed. A throw leaves both counters unchanged, because
    // the terminal counter too is set after its own checks.
    m_lastSequence = event.sequence();
}
