/*
 * Turns a recording state into its qualified name, with one case per enumerator and no default.
 */
#include "features/meeting/domain/models/meeting_enums.h"

QString toString(RecordingState state)
{
    switch (state) {
    case RecordingState::idle:
        return QStringLiteral("RecordingState.idle");
    case RecordingState::recording:
        return QStringLiteral("RecordingState.recording");
    case RecordingState::paused:
        return QStringLiteral("RecordingState.paused");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which reads as
    // idle.
    return QStringLiteral("RecordingState.idle");
}
