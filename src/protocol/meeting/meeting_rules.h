#pragma once

#include "tessaramundelion/facade/meeting/meeting.pb.h"
#include "tessaramundelion/facade/meeting/meeting_live.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

// The language a recording runs in: the meeting's own (trimmed) unless the
// user chose the source explicitly or the meeting has none. Bilingual
// subtitles need a real language: "auto" falls back to the chosen source,
// and throws StateError when that is "auto" too.
QString recordingLanguage(const QString &meetingLanguage, const QString &chosenSourceLanguage,
                          bool sourceChosenExplicitly, bool bilingualSubtitles);

// The engines to try, in order, for the selected engine.
std::vector<tessaramundelion::facade::meeting::MeetingTranslationEngine> preferredTranslationEngines(
    tessaramundelion::facade::meeting::MeetingTranslationEngine selected);

struct MeetingRecordingOptions
{
    QString meetingId;
    QString languageCode;
    bool bilingualSubtitles = false;
    QString targetLanguage;
    tessaramundelion::facade::meeting::MeetingTranslationEngine engine{};
    bool interpretation = false;
};

tessaramundelion::facade::meeting::MeetingLiveConfig meetingLiveConfig(const MeetingRecordingOptions &options);

// A create answer without session or offer throws StateError (an answer with
// error set is the caller's public failure).
void checkCreateMeetingLiveSessionResponse(
    const tessaramundelion::facade::meeting::CreateMeetingLiveSessionResponse &response);

// Holds the live session snapshot a recording works with, or none. The
// caller tests a response's error record first.
class MeetingLiveSnapshotHolder final
{
public:
    MeetingLiveSnapshotHolder() = default;
    explicit MeetingLiveSnapshotHolder(const tessaramundelion::facade::meeting::MeetingLiveSessionSnapshot &initial)
        : m_held(initial)
    {
    }
    // A response without session throws StateError "会议会话响应无效".
    // While a snapshot is held, one of another session id or generation
    // throws StateError "Node 会议会话快照身份冲突" whatever its revision and
    // leaves the held one; a lower revision is ignored (false); an equal or
    // higher one replaces it (true). An empty holder takes the first one: a
    // new session starts from clear().
    bool accept(const tessaramundelion::facade::meeting::MeetingLiveSessionResponse &response);
    void clear() { m_held.reset(); }
    const std::optional<tessaramundelion::facade::meeting::MeetingLiveSessionSnapshot> &held() const { return m_held; }

private:
    std::optional<tessaramundelion::facade::meeting::MeetingLiveSessionSnapshot> m_held;
};

// The interpretation toggle: offered only while available; disables when on.
std::optional<tessaramundelion::facade::meeting::MeetingLiveControlType> interpretationToggle(
    const tessaramundelion::facade::meeting::MeetingLiveSessionSnapshot &snapshot);

// Holds the post-processing snapshot of a meeting.
class MeetingPostprocessHolder final
{
public:
    // A lower revision of the same generation is ignored (false); another
    // generation always replaces the held snapshot.
    bool accept(const tessaramundelion::facade::meeting::MeetingPostprocessSnapshot &snapshot);
    void clear() { m_held.reset(); }
    const std::optional<tessaramundelion::facade::meeting::MeetingPostprocessSnapshot> &held() const { return m_held; }

private:
    std::optional<tessaramundelion::facade::meeting::MeetingPostprocessSnapshot> m_held;
};

// Page requests and the export request with the values the meeting screens fix.
tessaramundelion::facade::meeting::ListMeetingsRequest listMeetingsRequest(const QString &pageToken);
tessaramundelion::facade::meeting::GetUtterancesRequest utterancesRequest(const QString &meetingId,
                                                                          const QString &pageToken);
// Registers a speaker at 16000 Hz; the sample only when one is given, the format left unset.
tessaramundelion::facade::meeting::RegisterSpeakerRequest registerSpeakerRequest(
    const QString &meetingId, const QString &name, const std::optional<QByteArray> &audioSample);

// Post-processing of a finished recording; the chunk fields stay unset, the
// correction switch travels also when off, the target only with bilingual
// subtitles.
struct PostprocessOptions
{
    bool llmCorrection = false;
    bool bilingualSubtitles = false;
    QString targetLanguage;
    tessaramundelion::facade::meeting::MeetingTranslationEngine engine =
        tessaramundelion::facade::meeting::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN;
};

tessaramundelion::facade::meeting::StartMeetingPostprocessRequest startPostprocessRequest(
    const QString &requestId, const QString &meetingId, const PostprocessOptions &options);

tessaramundelion::facade::meeting::ExportMeetingRequest exportMeetingRequest(
    const QString &meetingId, const QString &exportDir, tessaramundelion::facade::meeting::MeetingExportFormat format);

// Meeting records: a new meeting in "auto" language without registrations, a
// deletion that keeps the recording, and the edits of one meeting's records
// (the unnamed fields stay unset).
tessaramundelion::facade::meeting::CreateMeetingRequest createMeetingRequest(const QString &title,
                                                                             const QString &description);
tessaramundelion::facade::meeting::DeleteMeetingRequest deleteMeetingRequest(const QString &meetingId);
tessaramundelion::facade::meeting::UpdateUtteranceRequest updateUtteranceRequest(const QString &meetingId,
                                                                                 const QString &utteranceId,
                                                                                 const QString &text);
tessaramundelion::facade::meeting::ListSpeakersRequest listSpeakersRequest(const QString &meetingId);
tessaramundelion::facade::meeting::UpdateSpeakerRequest updateSpeakerRequest(const QString &meetingId,
                                                                             const QString &speakerId,
                                                                             const QString &displayName);
tessaramundelion::facade::meeting::MergeSpeakersRequest mergeSpeakersRequest(const QString &meetingId,
                                                                             const QString &sourceSpeakerId,
                                                                             const QString &targetSpeakerId);

// A summary with action items and decisions, by the node's default model; the
// prompt travels empty when there is none.
tessaramundelion::facade::meeting::GenerateSummaryRequest generateSummaryRequest(
    const QString &meetingId, tessaramundelion::facade::meeting::SummaryStyle style,
    const std::optional<QString> &customPrompt);
