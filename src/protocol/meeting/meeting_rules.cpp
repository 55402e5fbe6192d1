/*
 * Builds the protobuf requests for meetings and decides which answers of the node may replace the
 * state a client holds. The builders are pure: each fills one message from its arguments and
 * returns it, so sending it and reading the answer stay with the caller. For a live recording,
 * recordingLanguage yields a language code, which the caller can put into MeetingRecordingOptions,
 * and meetingLiveConfig turns those options into the session config. The create answer is then
 * checked, and later session answers go through MeetingLiveSnapshotHolder. The two holders are the
 * stateful part: they compare each incoming snapshot with the held one by identity and revision.
 */
#include "protocol/meeting/meeting_rules.h"

#include "base/errors.h"
#include "protocol/speech/voice_session_rules.h"

namespace meetingpb = tessaramundelion::facade::meeting;

QString recordingLanguage(const QString &meetingLanguage, const QString &chosenSourceLanguage,
                          bool sourceChosenExplicitly, bool bilingualSubtitles)
{
    const QString own = meetingLanguage.trimmed();
    // A meeting language of blanks only is empty after trimming and counts as none. With meeting
    // language " en " and chosen source "ja", the result is "en", or "ja" once the user has chosen
    // the source explicitly.
    QString language = (sourceChosenExplicitly || own.isEmpty()) ? chosenSourceLanguage : own;
    // Meeting language "auto" with chosen source "en" gives "en" when bilingual subtitles are on,
    // and stays "auto" when they are off. If the language already came from the chosen source, the
    // assignment changes nothing and the inner test throws.
    if (bilingualSubtitles && language == u"auto") {
        language = chosenSourceLanguage;
        if (language == u"auto")
            throw StateError(QStringLiteral("双语字幕需要明确选择原始语言"));
    }
    return language;
}

std::vector<meetingpb::MeetingTranslationEngine> preferredTranslationEngines(
    meetingpb::MeetingTranslationEngine selected)
{
    // The local plug-in ends the list in both branches, as the last resort. Selecting it directly
    // must not list it twice, and the built-in free engine is replaced by it instead of being
    // tried first. Any other engine X gives {X, LOCAL_PLUGIN}.
    if (selected == meetingpb::MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE
        || selected == meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN)
        return {meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
    return {selected, meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
}

meetingpb::MeetingLiveConfig meetingLiveConfig(const MeetingRecordingOptions &options)
{
    meetingpb::MeetingLiveConfig config;
    config.set_meeting_id(options.meetingId.toStdString());
    config.set_language_code(options.languageCode.toStdString());
    config.set_enable_interim_results(true);
    // The silence, in milliseconds, that ends an utterance; it is fixed here and not taken from
    // the options.
    config.set_end_of_speech_silence_ms(800);
    *config.mutable_audio_processing() = preferredAudioProcessing();
    auto *translation = config.mutable_translation();
    translation->set_mode(options.bilingualSubtitles ? meetingpb::MEETING_TRANSLATION_MODE_BILINGUAL
                                                     : meetingpb::MEETING_TRANSLATION_MODE_DISABLED);
    // The options may still carry a target language while subtitles are off. It is dropped here,
    // so that a disabled translation never travels with a target.
    translation->set_target_language(options.bilingualSubtitles ? options.targetLanguage.toStdString() : std::string());
    // The order of the repeated field is the order of preference, so the engines must be added as
    // the list gives them. They are sent even when the mode is DISABLED.
    for (const auto engine : preferredTranslationEngines(options.engine))
        translation->add_preferred_engines(engine);
    config.mutable_interpretation()->set_enabled(options.interpretation);
    return config;
}

void checkCreateMeetingLiveSessionResponse(const meetingpb::CreateMeetingLiveSessionResponse &response)
{
    // Both parts are needed to go on: the session gives the identity for later requests, the offer
    // is what the client has to answer. Only their presence is tested here, not their content.
    if (!response.has_session() || !response.has_local_offer())
        throw StateError(QStringLiteral("Node 未能创建会议 WebRTC 会话"));
}

// The order of the tests matters: presence first, then identity, then revision. Revisions of two
// different sessions say nothing about each other, so they are compared only once the identity
// matches. Every throw happens before an assignment and leaves the held snapshot as it was.
bool MeetingLiveSnapshotHolder::accept(const meetingpb::MeetingLiveSessionResponse &response)
{
    if (!response.has_session())
        throw StateError(QStringLiteral("会议会话响应无效"));
    // The first snapshot is taken without a look at its id or revision; it sets the identity that
    // later ones must match until clear() is called.
    if (!m_held) {
        m_held = response.session();
        return true;
    }
    // Another session's answer must never replace ours: later control and ICE
    // requests would carry its identity.
    if (response.session().session_id() != m_held->session_id()
        || response.session().session_generation() != m_held->session_generation())
        throw StateError(QStringLiteral("Node 会议会话快照身份冲突"));
    // With revision 7 held, 6 is dropped as a late answer, while 7 and 8 both replace it. An equal
    // revision thus returns true, unlike in VoiceSnapshotHolder, where it returns false.
    if (response.session().revision() < m_held->revision())
        return false;
    m_held = response.session();
    return true;
}

// Derives the control from the state the snapshot reports, so a caller should pass the newest one:
// an outdated snapshot would ask for the state that already holds. No value means that there is
// nothing to toggle.
std::optional<meetingpb::MeetingLiveControlType> interpretationToggle(
    const meetingpb::MeetingLiveSessionSnapshot &snapshot)
{
    if (!snapshot.interpretation_available())
        return std::nullopt;
    return snapshot.interpretation_enabled() ? meetingpb::MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION
                                             : meetingpb::MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION;
}

bool MeetingPostprocessHolder::accept(const meetingpb::MeetingPostprocessSnapshot &snapshot)
{
    // Revisions are compared only within one generation. With revision 9 held, revision 8 of the
    // same generation is dropped, but revision 1 of another generation is taken, because a new run
    // counts on its own. Nothing here throws, and an equal revision replaces the held snapshot.
    if (m_held && m_held->operation_generation() == snapshot.operation_generation()
        && snapshot.revision() < m_held->revision())
        return false;
    m_held = snapshot;
    return true;
}

meetingpb::ListMeetingsRequest listMeetingsRequest(const QString &pageToken)
{
    meetingpb::ListMeetingsRequest request;
    request.set_page_size(30);
    request.set_page_token(pageToken.toStdString());
    return request;
}

meetingpb::GetUtterancesRequest utterancesRequest(const QString &meetingId, const QString &pageToken)
{
    meetingpb::GetUtterancesRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_page_size(50);
    request.set_page_token(pageToken.toStdString());
    // The empty filter restricts the page to no particular speaker.
    request.set_speaker_id_filter(std::string());
    return request;
}

meetingpb::RegisterSpeakerRequest registerSpeakerRequest(const QString &meetingId, const QString &name,
                                                         const std::optional<QByteArray> &audioSample)
{
    meetingpb::RegisterSpeakerRequest request;
    request.set_meeting_id(meetingId.toStdString());
    auto *registration = request.mutable_registration();
    registration->set_name(name.toStdString());
    // A sample that is present but empty still sets the field; only a missing optional leaves it
    // unset. The sample rate below is set in both cases.
    if (audioSample)
        registration->set_audio_sample(audioSample->toStdString());
    registration->set_sample_rate_hz(16000);
    return request;
}

meetingpb::StartMeetingPostprocessRequest startPostprocessRequest(const QString &requestId, const QString &meetingId,
                                                                  const PostprocessOptions &options)
{
    meetingpb::StartMeetingPostprocessRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_meeting_id(meetingId.toStdString());
    request.set_enable_llm_correction(options.llmCorrection);
    request.set_target_language(options.bilingualSubtitles ? options.targetLanguage.toStdString() : std::string());
    // One engine travels here, exactly as selected: the fallback list of
    // preferredTranslationEngines applies to live sessions only.
    request.set_preferred_translation_engine(options.engine);
    return request;
}

meetingpb::ExportMeetingRequest exportMeetingRequest(const QString &meetingId, const QString &exportDir,
                                                     meetingpb::MeetingExportFormat format)
{
    meetingpb::ExportMeetingRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_export_dir(exportDir.toStdString());
    request.set_include_transcript(true);
    request.set_include_summary(true);
    // The export covers the texts; the audio is left out whatever the format.
    request.set_include_recording(false);
    request.set_format(format);
    return request;
}

meetingpb::CreateMeetingRequest createMeetingRequest(const QString &title, const QString &description)
{
    meetingpb::CreateMeetingRequest request;
    request.set_title(title.toStdString());
    request.set_description(description.toStdString());
    request.set_language_code("auto");
    return request;
}

meetingpb::DeleteMeetingRequest deleteMeetingRequest(const QString &meetingId)
{
    meetingpb::DeleteMeetingRequest request;
    request.set_meeting_id(meetingId.toStdString());
    // Set explicitly, so that the request states that the audio outlives the meeting record.
    request.set_delete_recording(false);
    return request;
}

meetingpb::UpdateUtteranceRequest updateUtteranceRequest(const QString &meetingId, const QString &utteranceId,
                                                         const QString &text)
{
    meetingpb::UpdateUtteranceRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_utterance_id(utteranceId.toStdString());
    request.set_text(text.toStdString());
    return request;
}

meetingpb::ListSpeakersRequest listSpeakersRequest(const QString &meetingId)
{
    meetingpb::ListSpeakersRequest request;
    request.set_meeting_id(meetingId.toStdString());
    return request;
}

meetingpb::UpdateSpeakerRequest updateSpeakerRequest(const QString &meetingId, const QString &speakerId,
                                                     const QString &displayName)
{
    meetingpb::UpdateSpeakerRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_speaker_id(speakerId.toStdString());
    request.set_display_name(displayName.toStdString());
    return request;
}

meetingpb::MergeSpeakersRequest mergeSpeakersRequest(const QString &meetingId, const QString &sourceSpeakerId,
                                                     const QString &targetSpeakerId)
{
    meetingpb::MergeSpeakersRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_source_speaker_id(sourceSpeakerId.toStdString());
    request.set_target_speaker_id(targetSpeakerId.toStdString());
    return request;
}

meetingpb::GenerateSummaryRequest generateSummaryRequest(const QString &meetingId, meetingpb::SummaryStyle style,
                                                         const std::optional<QString> &customPrompt)
{
    meetingpb::GenerateSummaryRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_style(style);
    request.set_extract_action_items(true);
    request.set_extract_decisions(true);
    // A missing prompt and an empty one give the same request, so the node cannot tell them apart.
    request.set_custom_prompt(customPrompt ? customPrompt->toStdString() : std::string());
    request.set_provider_id(std::string());
    return request;
}
