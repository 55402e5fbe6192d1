/*
 * Implements the voice state values: text for their phases, the test for a usable session, and the
 * states for a starting session and a failed device query. Changes are made on fresh values or
 * copies, so a state already handed out stays as it was.
 */
#include "features/llm/domain/models/voice/voice_models.h"

QString enumName(VoiceSessionPhase phase)
{
    static const char *const names[] = {"idle",      "creating",   "negotiating", "connected",
                                        "listening", "processing", "speaking",    "interrupting",
                                        "closing",   "closed",     "failed"};
    // The phase indexes the table directly, so it must be a declared enumerator and the table
    // needs one entry for each, in order. listening is 4 and gives "VoiceSessionPhase.listening".
    return QStringLiteral("VoiceSessionPhase.") + QString::fromLatin1(names[static_cast<int>(phase)]);
}

QString enumName(VoiceAssistantActivationPhase phase)
{
    static const char *const names[] = {"loading", "ready", "unavailable"};
    return QStringLiteral("VoiceAssistantActivationPhase.") + QString::fromLatin1(names[static_cast<int>(phase)]);
}

bool VoiceSessionState::ready() const
{
    // A non-null error rules out readiness whatever the phase says; the failure text is not looked
    // at.
    if (error || endpointState != AudioEndpointConnectionState::connected)
        return false;
    switch (phase) {
    case VoiceSessionPhase::connected:
    case VoiceSessionPhase::listening:
    case VoiceSessionPhase::processing:
    case VoiceSessionPhase::speaking:
    case VoiceSessionPhase::interrupting:
        return true;
    // Covers idle, creating, negotiating, closing, closed and failed; a new phase is not ready
    // until it is listed above.
    default:
        return false;
    }
}

VoiceSessionState VoiceSessionState::startingState()
{
    VoiceSessionState state;
    state.phase = VoiceSessionPhase::creating;
    state.endpointState = AudioEndpointConnectionState::connecting;
    return state;
}

VoiceDeviceState VoiceDeviceState::withError(std::exception_ptr failure) const
{
    VoiceDeviceState next = *this;
    next.loading = false;
    next.error = std::move(failure);
    return next;
}
