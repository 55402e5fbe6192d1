#pragma once

#include "features/meeting/domain/models/meeting_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace tessaramundelion::facade::meeting {
class Meeting;
class Speaker;
class Utterance;
} // namespace tessaramundelion::facade::meeting

// The grey a colour text that cannot be read shows as.
inline constexpr QRgb kMeetingFallbackColor = 0xFF9E9E9E;

// A colour text "#RRGGBB" (the first "#" removed) read as an opaque colour;
// anything but six hexadecimal digits gives the fallback grey.
QColor meetingColorFromText(const QString &text);

// A time on the meeting screens: "05:07" under an hour, "01:02:03" from one
// hour on (three digits of hours from 100 hours).
QString formatMeetingClock(qint64 milliseconds);

// One meeting as the list shows it.
struct MeetingInfo
{
    QString id;
    QString title;
    MeetingStatus status;
    QString languageCode;
    qint64 durationMs = 0;
    QString summary;
    QDateTime createdAt; // UTC when the node gave it, else the local time of conversion

    // "1h5m" from one hour on (seconds dropped), "42s" under a minute, else "3m7s".
    QString formattedDuration() const;

    bool operator==(const MeetingInfo &) const = default;
};

MeetingInfo meetingFromProto(const tessaramundelion::facade::meeting::Meeting &meeting);

// One transcript line.
struct UtteranceItem
{
    QString id;
    int sequence = 0;
    QString speakerName;
    QString speakerColor;
    QString text;
    qint64 startTimeMs = 0;
    double confidence = 0;
    bool isEdited = false;
    SpeakerProcessingStatus speakerProcessingStatus;
    double speakerConfidence = 0;
    QString realtimeText;
    TranscriptOrigin transcriptOrigin;
    QString translatedText;
    QString targetLanguage;
    qint64 translatedSourceRevision = 0;
    qint64 translationRevision = 0;
    TranslationStatus translationStatus;
    QString translationEngineId;
    // Only interim lines kept in the transcript cache are partial.
    bool isPartial = false;

    // "05:07" under an hour, else "01:02:03".
    QString formattedTime() const;
    QColor color() const { return meetingColorFromText(speakerColor); }
    UtteranceItem copyWith(std::optional<QString> text = std::nullopt, std::optional<bool> isEdited = std::nullopt,
                           std::optional<bool> isPartial = std::nullopt) const;

    bool operator==(const UtteranceItem &) const = default;
};

UtteranceItem utteranceFromProto(const tessaramundelion::facade::meeting::Utterance &utterance);

// One speaker of a meeting.
struct SpeakerInfo
{
    QString id;
    QString displayName;
    QString color;
    bool isRegistered = false;
    int utteranceCount = 0;
    qint64 totalSpeakingMs = 0;

    QColor colorValue() const { return meetingColorFromText(color); }

    bool operator==(const SpeakerInfo &) const = default;
};

SpeakerInfo speakerFromProto(const tessaramundelion::facade::meeting::Speaker &speaker);
