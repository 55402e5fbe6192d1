#pragma once

#include <QtCore/QString>

#include <iterator>

// A meeting enumeration whose values carry the node agent's wire number. The
// meeting enumerations number their values in declaration order, as the wire
// does, so the wire number is the position. Tag holds `enum Value`, the type
// name and the value names; its values are reached as MeetingStatus::created.
template <typename Tag>
class MeetingEnum final : public Tag
{
public:
    using Value = typename Tag::Value;

    constexpr MeetingEnum(Value value = Value(0)) noexcept // NOLINT: converts like the enum it wraps
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }

    constexpr int value() const noexcept { return int(m_value); }
    // The first value with that wire number; unspecified for any other number.
    static constexpr MeetingEnum fromValue(int wire) noexcept
    {
        return wire >= 0 && wire < int(std::size(Tag::names)) ? MeetingEnum(Value(wire)) : MeetingEnum();
    }
    // "MeetingStatus.created"; a number outside the list prints as the number.
    QString toString() const
    {
        const bool named = value() >= 0 && value() < int(std::size(Tag::names));
        return QLatin1String(Tag::typeName) + QLatin1Char('.')
               + (named ? QString(QLatin1String(Tag::names[value()])) : QString::number(value()));
    }

private:
    Value m_value;
};

struct MeetingStatusTag
{
    enum Value { unspecified, created, recording, paused, completed, processing, finalized, error };
    static constexpr const char *typeName = "MeetingStatus";
    static constexpr const char *names[] = {"unspecified", "created",    "recording", "paused",
                                            "completed",   "processing", "finalized", "error"};
};
using MeetingStatus = MeetingEnum<MeetingStatusTag>;

struct TranslationStatusTag
{
    enum Value { unspecified, notRequested, pending, translating, completed, retryableFailed, finalFailed };
    static constexpr const char *typeName = "TranslationStatus";
    static constexpr const char *names[] = {"unspecified", "notRequested",    "pending",    "translating",
                                            "completed",   "retryableFailed", "finalFailed"};
};
using TranslationStatus = MeetingEnum<TranslationStatusTag>;

struct TranscriptOriginTag
{
    enum Value { unspecified, sherpaRealtime, qwenRefined, llmCorrected, userEdited };
    static constexpr const char *typeName = "TranscriptOrigin";
    static constexpr const char *names[] = {"unspecified", "sherpaRealtime", "qwenRefined", "llmCorrected",
                                            "userEdited"};
};
using TranscriptOrigin = MeetingEnum<TranscriptOriginTag>;

struct SpeakerProcessingStatusTag
{
    enum Value {
        unspecified,
        notRequested,
        pending,
        processing,
        completed,
        retryableFailed,
        lowConfidence,
        finalFailed
    };
    static constexpr const char *typeName = "SpeakerProcessingStatus";
    static constexpr const char *names[] = {"unspecified", "notRequested",    "pending",       "processing",
                                            "completed",   "retryableFailed", "lowConfidence", "finalFailed"};
};
using SpeakerProcessingStatus = MeetingEnum<SpeakerProcessingStatusTag>;

// The recording's own state; it has no wire number.
enum class RecordingState { idle, recording, paused };
// "RecordingState.idle".
QString toString(RecordingState state);
