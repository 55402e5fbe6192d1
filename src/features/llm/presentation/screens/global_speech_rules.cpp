/*
 * Turns a speech phase, an action or a caught error into display data: a pair of actions, a
 * translation key with its fallback text, or an icon name. The functions are pure and share no
 * state, so they can be called in any order. An action returned by actionsFor can be handed to
 * actionText to get its wording. The switches have no default branch; values without a result of
 * their own leave the switch and reach the empty return below it.
 */
#include "features/llm/presentation/screens/global_speech_rules.h"

#include "base/timeout_error.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"

namespace global_speech_rules {

// A pending control request wins over the phase. Otherwise error with configurationRequired true
// gives openSettings, and with false resume; the flag has no effect in other phases.
GlobalSpeechActions actionsFor(GlobalSpeechPhase phase, bool controlPending, bool configurationRequired)
{
    using A = GlobalSpeechAction;
    if (controlPending)
        return {};
    switch (phase) {
    case GlobalSpeechPhase::speaking:
        return {A::stopPlayback, A::stopSession};
    case GlobalSpeechPhase::executing:
        return {A::cancelRun, A::stopSession};
    case GlobalSpeechPhase::listening:
    case GlobalSpeechPhase::transcribing:
        return {A::stop, A::none};
    case GlobalSpeechPhase::error:
        return {configurationRequired ? A::openSettings : A::resume, A::none};
    case GlobalSpeechPhase::stopped:
        return {A::resume, A::none};
    case GlobalSpeechPhase::hidden:
    case GlobalSpeechPhase::restoring:
        break;
    }
    return {};
}

GlobalSpeechText actionText(GlobalSpeechAction action)
{
    switch (action) {
    case GlobalSpeechAction::stopPlayback:
        return {"llm.voice.action.stop_playback", "停止播报"};
    case GlobalSpeechAction::stopSession:
        return {"llm.voice.action.stop_session", "关闭语音会话"};
    case GlobalSpeechAction::cancelRun:
        return {"llm.voice.action.cancel_run", "取消本轮"};
    case GlobalSpeechAction::stop:
        return {"llm.voice.action.stop", "停止语音助手"};
    case GlobalSpeechAction::openSettings:
        return {"llm.voice.action.open_settings", "打开设置"};
    case GlobalSpeechAction::resume:
        return {"llm.voice.action.resume", "恢复唤醒"};
    case GlobalSpeechAction::none:
        break;
    }
    // Empty strings instead of null pointers, so both fields can still be read as C strings.
    return {"", ""};
}

QString phaseIcon(GlobalSpeechPhase phase)
{
    switch (phase) {
    case GlobalSpeechPhase::listening:
        return QStringLiteral("hearing");
    case GlobalSpeechPhase::transcribing:
        return QStringLiteral("graphic_eq");
    case GlobalSpeechPhase::executing:
        return QStringLiteral("auto_awesome");
    case GlobalSpeechPhase::speaking:
        return QStringLiteral("volume_up");
    case GlobalSpeechPhase::restoring:
        return QStringLiteral("sync");
    case GlobalSpeechPhase::stopped:
        return QStringLiteral("mic_off");
    case GlobalSpeechPhase::error:
        return QStringLiteral("error_outline");
    case GlobalSpeechPhase::hidden:
        break;
    }
    return {};
}

// An exception_ptr cannot be inspected directly, so the error is rethrown here and sorted by the
// handler that catches it.
GlobalSpeechText answerFailureText(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined behaviour; a null error skips the throw and gets
        // the general text at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const SpeechOutputFailure &failure) {
        // Other kinds return nothing here and also continue to the general text.
        if (failure.kind() == SpeechOutputFailureKind::cancelled)
            return {"llm.voice.status.tts_cancelled", "回答已生成，播报已取消，已恢复唤醒"};
    } catch (const TimeoutError &) {
        return {"llm.voice.status.tts_timeout", "回答已生成，但未收到播报终态，已恢复唤醒"};
    } catch (...) {
        return {"llm.voice.status.tts_failed", "回答已生成但未播报，已恢复唤醒"};
    }
    return {"llm.voice.status.tts_failed", "回答已生成但未播报，已恢复唤醒"};
}

} // namespace global_speech_rules
