#pragma once

#include "tessaramundelion/facade/speech/speech.pb.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

// A capture or playback device as the local endpoint sees it.
struct LocalAudioDevice
{
    QString deviceId;
    QString label;
    bool systemDefault = false;
    bool input = false;
    std::vector<quint32> sampleRatesHz;
    quint32 maximumChannels = 0;

    bool operator==(const LocalAudioDevice &) const = default;
};

tessaramundelion::facade::speech::AudioRouterDevice audioRouterDevice(const LocalAudioDevice &device,
                                                                      quint64 generation);

// Refuses (StateError) a generation of 0 and a topology without an input or an output device.
tessaramundelion::facade::speech::ReportRemoteAudioRouterTopologyRequest topologyReportRequest(
    const QString &requestId, quint64 generation, const std::vector<LocalAudioDevice> &devices);

// Accepted only without error, with settings, echoing the reported generation; else StateError.
void checkTopologyAccepted(const tessaramundelion::facade::speech::ReportRemoteAudioRouterTopologyResponse &response,
                           quint64 generation);

// The device a selection names: only a fixed selection with a non-blank id.
std::optional<QString> selectedDeviceId(const tessaramundelion::facade::speech::AudioRouterDeviceSelection &selection);

// The saved model, else the first installed streaming model, else the first; nothing without models.
std::optional<tessaramundelion::facade::speech::ASRModelInfo> chooseAsrModel(
    const tessaramundelion::facade::speech::GetASRCapabilitiesResponse &response, const QString &savedModelId);

// What a voice-assistant settings answer means for the held profile.
struct VoiceAssistantSettingsReading
{
    enum class Kind { settings, ttsUnavailable, failure };
    Kind kind = Kind::failure;
    tessaramundelion::facade::speech::VoiceAssistantSettings settings;
    tessaramundelion::client::common::Error error; // for failure: becomes the public failure
};

// Settings of another profile or with revision 0 throw StateError.
VoiceAssistantSettingsReading readVoiceAssistantSettings(
    const tessaramundelion::facade::speech::VoiceAssistantSettingsResponse &response, const QString &profileId,
    qint64 profileGeneration);

// Checks the order of the playback watch; a breach throws StateError and ends the watch.
class SystemTtsPlaybackOrder final
{
public:
    explicit SystemTtsPlaybackOrder(qint64 afterSequence = 0)
        : m_lastSequence(afterSequence)
    {
    }
    void accept(const tessaramundelion::facade::speech::SystemTTSPlaybackEvent &event);

private:
    qint64 m_lastSequence = 0;
    qint64 m_lastTerminalSequence = 0;
};
