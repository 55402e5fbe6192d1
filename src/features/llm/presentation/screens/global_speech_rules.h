#pragma once

#include <QtCore/QString>

#include <exception>

// The voice assistant's status over every page, decided without a widget.
enum class GlobalSpeechPhase { hidden, listening, transcribing, executing, speaking, restoring, stopped, error };

enum class GlobalSpeechAction { none, stopPlayback, stopSession, cancelRun, stop, openSettings, resume };

struct GlobalSpeechActions
{
    GlobalSpeechAction main = GlobalSpeechAction::none;
    GlobalSpeechAction secondary = GlobalSpeechAction::none;

    bool operator==(const GlobalSpeechActions &) const = default;
};

struct GlobalSpeechText
{
    const char *key;
    const char *fallback;
};

namespace global_speech_rules {

// The first matching row: a pending control request shows no action.
GlobalSpeechActions actionsFor(GlobalSpeechPhase phase, bool controlPending, bool configurationRequired);
GlobalSpeechText actionText(GlobalSpeechAction action);
QString phaseIcon(GlobalSpeechPhase phase);
// The text of a failed spoken answer (an answer was generated).
GlobalSpeechText answerFailureText(const std::exception_ptr &error);

} // namespace global_speech_rules
