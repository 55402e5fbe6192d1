/*
 * Holds the values that describe a realtime voice session, the audio devices and the activation of
 * the voice assistant. Each state starts from its member defaults, which stand for idle or
 * loading, so the default initializers are part of the behaviour. A session's readiness is worked
 * out from its phase, endpoint state and error whenever it is asked for, and is not stored.
 */
#pragma once

#include "features/identity/domain/profile_identity.h"
#include "features/llm/data/audio/audio_endpoint.h"
#include "tessaramundelion/facade/speech/speech.pb.h"
#include "tessaramundelion/facade/speech/voice_realtime.pb.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <optional>

// The order must match the name table in voice_models.cpp, which is indexed by these values.
enum class VoiceSessionPhase {
    idle,
    creating,
    negotiating,
    connected,
    listening,
    processing,
    speaking,
    interrupting,
    closing,
    closed,
    failed,
};
QString enumName(VoiceSessionPhase phase);

struct VoiceFinalTranscript
{
    QString sessionId;
    QString sessionGeneration;
    QString inputTurnId;
    QString text;

    bool operator==(const VoiceFinalTranscript &) const = default;
};

// The realtime voice session as the screens see it. Values are copied and
// changed field by field; snapshots and capabilities are deep copies.
struct VoiceSessionState
{
    VoiceSessionPhase phase = VoiceSessionPhase::idle;
    // Empty until a snapshot is set, as in the idle and starting states; test it before reading.
    std::optional<tessaramundelion::facade::speech::VoiceRealtimeSessionSnapshot> snapshot;
    AudioEndpointConnectionState endpointState = AudioEndpointConnectionState::closed;
    QString interimTranscript;
    QString interimInputTurnId;
    QString finalTranscript;
    QString finalInputTurnId;
    QList<VoiceFinalTranscript> finalTranscripts;
    std::optional<QString> turn;
    std::optional<tessaramundelion::facade::speech::VoiceRealtimeOutputEvent> output;
    // Separate from error below: ready() does not consult this text, so setting it alone leaves a
    // connected session ready.
    std::optional<QString> failure;
    std::optional<tessaramundelion::facade::speech::VoiceRealtimeCapabilities> capabilities;
    quint64 lastEventSequence = 0;
    // Null means no error. Copies of the state share the same exception object.
    std::exception_ptr error;

    // No error, the endpoint connected and the session past negotiation.
    bool ready() const;

    // Relies on the defaults above; changing one changes what idle means.
    static VoiceSessionState idleState() { return {}; }
    static VoiceSessionState startingState();
};

// The agent's view of this machine's audio devices.
struct VoiceDeviceState
{
    // Starts true so that a default value already is the loading state, which loadingState()
    // depends on. An empty device list with loading set means not known yet, not that there are no
    // devices.
    bool loading = true;
    QList<tessaramundelion::facade::speech::AudioRouterDevice> devices;
    std::optional<tessaramundelion::facade::speech::AudioRouterDeviceSettings> settings;
    quint64 generation = 0;
    quint64 sequence = 0;
    std::exception_ptr error;

    static VoiceDeviceState loadingState() { return {}; }
    // Clears loading; keeps devices and settings.
    VoiceDeviceState withError(std::exception_ptr failure) const;
};

enum class VoiceAssistantActivationPhase { loading, ready, unavailable };
QString enumName(VoiceAssistantActivationPhase phase);

struct VoiceAssistantActivationState
{
    // Begins as loading with both switches off, so a default value does not pass for an activated
    // assistant.
    VoiceAssistantActivationPhase phase = VoiceAssistantActivationPhase::loading;
    bool enabled = false;
    bool secondaryEnabled = false;
    qint64 revision = 0;
    std::optional<ProfileIdentityScope> scope;
    std::optional<QString> error;

    bool operator==(const VoiceAssistantActivationState &) const = default;
};
