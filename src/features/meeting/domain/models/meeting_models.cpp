/*
 * Converts meeting messages from the node agent into the app's value types and formats their times
 * and colours for display. The three FromProto functions copy field by field, turning UTF-8
 * strings into QString and wire numbers into MeetingEnum values, where an unlisted number becomes
 * unspecified. The formatting helpers work on milliseconds and round down to whole seconds. All
 * functions are stateless, though a meeting without a creation time takes the current clock.
 */
#include "features/meeting/domain/models/meeting_models.h"

#include "protocol/wire/enum_read.h"

#include "tessaramundelion/facade/meeting/meeting.pb.h"

#include <algorithm>

namespace pb = tessaramundelion::facade::meeting;

namespace {

QString fromWire(const std::string &text)
{
    return QString::fromStdString(text);
}

// Pads but does not cut: 7 gives "07" and 123 gives "123".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QColor meetingColorFromText(const QString &text)
{
    QString hex = text;
    // Only the first hash is removed, wherever it stands; a second one fails the digit check
    // below.
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // Checking length and digits first means the conversion below cannot fail, so its result needs
    // no test. Short forms and eight-digit forms with alpha get the fallback colour.
    if (hex.size() != 6 || !std::all_of(hex.cbegin(), hex.cend(), isHexDigit))
        return QColor::fromRgba(kMeetingFallbackColor);
    // The top byte makes the colour opaque: "#1A2B3C" becomes 0xFF1A2B3C.
    return QColor::fromRgba(0xFF000000u | hex.toUInt(nullptr, 16));
}

// Shows the two largest units and drops the rest: 3725000 ms is 3725 s and gives "1h2m", 65000 ms
// gives "1m5s", and 45999 ms gives "45s".
QString MeetingInfo::formattedDuration() const
{
    const qint64 totalSeconds = durationMs / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 % 60;
    const qint64 seconds = totalSeconds % 60;
    if (hours > 0)
        return QStringLiteral("%1h%2m").arg(hours).arg(minutes);
    if (minutes == 0)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1m%2s").arg(minutes).arg(seconds);
}

MeetingInfo meetingFromProto(const pb::Meeting &meeting)
{
    MeetingInfo info;
    info.id = fromWire(meeting.id());
    info.title = fromWire(meeting.title());
    // The raw number: one the schema does not know is unspecified too.
    info.status = MeetingStatus::fromValue(int(meeting.status()));
    info.languageCode = fromWire(meeting.language_code());
    info.durationMs = meeting.duration_ms();
    info.summary = fromWire(meeting.summary());
    if (meeting.has_created_at()) {
        const auto &at = meeting.created_at();
        // Nanoseconds are cut to milliseconds: 5 seconds and 250000000 nanos give 5250.
        info.createdAt = QDateTime::fromMSecsSinceEpoch(at.seconds() * 1000 + at.nanos() / 1000000, Qt::UTC);
    } else {
        info.createdAt = QDateTime::currentDateTime();
    }
    return info;
}

// Negative input counts as zero and gives "00:00". Hours appear only when there are any: 65000 ms
// gives "01:05" and 3725000 ms gives "01:02:05".
QString formatMeetingClock(qint64 milliseconds)
{
    const qint64 totalSeconds = std::max<qint64>(0, milliseconds) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const QString minutesSeconds = twoDigits(totalSeconds / 60 % 60) + QLatin1Char(':') + twoDigits(totalSeconds % 60);
    return hours > 0 ? twoDigits(hours) + QLatin1Char(':') + minutesSeconds : minutesSeconds;
}

QString UtteranceItem::formattedTime() const
{
    return formatMeetingClock(startTimeMs);
}

// An absent argument keeps the current value, while a present empty text or false replaces it. The
// original item is not changed.
UtteranceItem UtteranceItem::copyWith(std::optional<QString> nextText, std::optional<bool> nextEdited,
                                      std::optional<bool> nextPartial) const
{
    UtteranceItem copy = *this;
    if (nextText)
        copy.text = std::move(*nextText);
    if (nextEdited)
        copy.isEdited = *nextEdited;
    if (nextPartial)
        copy.isPartial = *nextPartial;
    return copy;
}

UtteranceItem utteranceFromProto(const pb::Utterance &utterance)
{
    UtteranceItem item;
    item.id = fromWire(utterance.id());
    item.sequence = utterance.sequence();
    item.speakerName = fromWire(utterance.speaker_name());
    item.speakerColor = fromWire(utterance.speaker_color());
    item.text = fromWire(utterance.text());
    item.startTimeMs = utterance.start_time_ms();
    item.confidence = utterance.confidence();
    item.isEdited = utterance.is_edited();
    // readEnum takes the number from the message and fromValue bounds it, so the name table is not
    // indexed past its end.
    item.speakerProcessingStatus =
        SpeakerProcessingStatus::fromValue(int(readEnum(utterance.speaker_processing_status())));
    item.speakerConfidence = utterance.speaker_confidence();
    item.realtimeText = fromWire(utterance.realtime_text());
    item.transcriptOrigin = TranscriptOrigin::fromValue(int(readEnum(utterance.transcript_origin())));
    item.translatedText = fromWire(utterance.translated_text());
    item.targetLanguage = fromWire(utterance.target_language());
    item.translatedSourceRevision = utterance.translated_source_revision();
    item.translationRevision = utterance.translation_revision();
    item.translationStatus = TranslationStatus::fromValue(int(readEnum(utterance.translation_status())));
    item.translationEngineId = fromWire(utterance.translation_engine_id());
    // A converted utterance counts as final; a partial one has to be marked through copyWith or
    // directly.
    item.isPartial = false;
    return item;
}

// The colour stays as the text received and is not checked here; meetingColorFromText is what
// copes with unreadable values.
SpeakerInfo speakerFromProto(const pb::Speaker &speaker)
{
    SpeakerInfo info;
    info.id = QString::fromStdString(speaker.id());
    info.displayName = QString::fromStdString(speaker.display_name());
    info.color = QString::fromStdString(speaker.color());
    info.isRegistered = speaker.registered();
    info.utteranceCount = speaker.utterance_count();
    info.totalSpeakingMs = speaker.total_duration_ms();
    return info;
}
