#include "protocol/meeting/meeting_rules.h"

#include "base/errors.h"
#include "protocol/speech/voice_session_rules.h"

using namespace tessaramundelion::facade;
using namespace tessaramundelion::facade::meeting;

QString recordingLanguage(const QString &meetingLanguage, const QString &chosenSourceLanguage,
    bool sourceChosenExplicitly, bool bilingualSubtitles)
{
    const QString own = meetingLanguage.trimmed();
    QString language = (sourceChosenExplicitly || own.isEmpty()) ? chosenSourceLanguage : own;
    if (bilingualSubtitles && language == u"auto") {
        language = chosenSourceLanguage;
        if (language == u"auto")
            throw StateError(QStringLiteral("双语字幕需要明确选择原始语言"));
    }
    return language;
}

std::vector<MeetingTranslationEngine> preferredTranslationEngines(MeetingTranslationEngine selected)
{
    if (selected == MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE || selected == MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN)
        return { MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN };
    return { selected, MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN };
}

MeetingLiveConfig meetingLiveConfig(const MeetingRecordingOptions &options)
{
    MeetingLiveConfig config;
    config.set_meeting_id(options.meetingId.toStdString());
    config.set_language_code(options.languageCode.toStdString());
    config.set_enable_interim_results(true);
    config.set_end_of_speech_silence_ms(800);
    *config.mutable_audio_processing() = preferredAudioProcessing();
    auto *translation = config.mutable_translation();
    translation->set_mode(options.bilingualSubtitles ? MEETING_TRANSLATION_MODE_BILINGUAL : MEETING_TRANSLATION_MODE_DISABLED);
    translation->set_target_language(options.bilingualSubtitles ? options.targetLanguage.toStdString() : std::string());
    for (const auto engine : preferredTranslationEngines(options.engine))
        translation->add_preferred_engines(engine);
    config.mutable_interpretation()->set_enabled(options.interpretation);
    return config;
}

void checkCreateMeetingLiveSessionResponse(const CreateMeetingLiveSessionResponse &response)
{
    if (!response.has_session() || !response.has_local_offer())
        throw StateError(QStringLiteral("Node 未能创建会议 WebRTC 会话"));
}

bool MeetingLiveSnapshotHolder::accept(const MeetingLiveSessionResponse &response)
{
    if (!response.has_session())
        throw StateError(QStringLiteral("会议会话响应无效"));
    if (!m_held) {
        m_held = response.session();
        return true;
    }
    // Another session's answer must never replace ours: later control and ICE
    // requests would carry its identity.
    if (response.session().session_id() != m_held->session_id()
        || response.session().session_generation() != m_held->session_generation())
        throw StateError(QStringLiteral("Node 会议会话快照身份冲突"));
    if (response.session().revision() < m_held->revision())
        return false;
    m_held = response.session();
    return true;
}

std::optional<MeetingLiveControlType> interpretationToggle(const MeetingLiveSessionSnapshot &snapshot)
{
    if (!snapshot.interpretation_available())
        return std::nullopt;
    return snapshot.interpretation_enabled() ? MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION
                                             : MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION;
}

bool MeetingPostprocessHolder::accept(const MeetingPostprocessSnapshot &snapshot)
{
    if (m_held && m_held->operation_generation() == snapshot.operation_generation()
        && snapshot.revision() < m_held->revision())
        return false;
    m_held = snapshot;
    return true;
}

ListMeetingsRequest listMeetingsRequest(const QString &pageToken)
{
    ListMeetingsRequest request;
    request.set_page_size(30);
    request.set_page_token(pageToken.toStdString());
    return request;
}

GetUtterancesRequest utterancesRequest(const QString &meetingId, const QString &pageToken)
{
    GetUtterancesRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_page_size(50);
    request.set_page_token(pageToken.toStdString());
    request.set_speaker_id_filter(std::string());
    return request;
}

RegisterSpeakerRequest registerSpeakerRequest(
    const QString &meetingId, const QString &name, const std::optional<QByteArray> &audioSample)
{
    RegisterSpeakerRequest request;
    request.set_meeting_id(meetingId.toStdString());
    auto *registration = request.mutable_registration();
    registration->set_name(name.toStdString());
    if (audioSample)
        registration->set_audio_sample(audioSample->toStdString());
    registration->set_sample_rate_hz(16000);
    return request;
}

StartMeetingPostprocessRequest startPostprocessRequest(
    const QString &requestId, const QString &meetingId, const PostprocessOptions &options)
{
    StartMeetingPostprocessRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_meeting_id(meetingId.toStdString());
    request.set_enable_llm_correction(options.llmCorrection);
    request.set_target_language(options.bilingualSubtitles ? options.targetLanguage.toStdString() : std::string());
    request.set_preferred_translation_engine(options.engine);
    return request;
}

ExportMeetingRequest exportMeetingRequest(const QString &meetingId, const QString &exportDir, MeetingExportFormat format)
{
    ExportMeetingRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_export_dir(exportDir.toStdString());
    request.set_include_transcript(true);
    request.set_include_summary(true);
    request.set_include_recording(false);
    request.set_format(format);
    return request;
}

CreateMeetingRequest createMeetingRequest(const QString &title, const QString &description)
{
    CreateMeetingRequest request;
    request.set_title(title.toStdString());
    request.set_description(description.toStdString());
    request.set_language_code("auto");
    return request;
}

DeleteMeetingRequest deleteMeetingRequest(const QString &meetingId)
{
    DeleteMeetingRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_delete_recording(false);
    return request;
}

UpdateUtteranceRequest updateUtteranceRequest(const QString &meetingId, const QString &utteranceId, const QString &text)
{
    UpdateUtteranceRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_utterance_id(utteranceId.toStdString());
    request.set_text(text.toStdString());
    return request;
}

ListSpeakersRequest listSpeakersRequest(const QString &meetingId)
{
    ListSpeakersRequest request;
    request.set_meeting_id(meetingId.toStdString());
    return request;
}

UpdateSpeakerRequest updateSpeakerRequest(const QString &meetingId, const QString &speakerId, const QString &displayName)
{
    UpdateSpeakerRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_speaker_id(speakerId.toStdString());
    request.set_display_name(displayName.toStdString());
    return request;
}

MergeSpeakersRequest mergeSpeakersRequest(
    const QString &meetingId, const QString &sourceSpeakerId, const QString &targetSpeakerId)
{
    MergeSpeakersRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_source_speaker_id(sourceSpeakerId.toStdString());
    request.set_target_speaker_id(targetSpeakerId.toStdString());
    return request;
}

GenerateSummaryRequest generateSummaryRequest(
    const QString &meetingId, SummaryStyle style, const std::optional<QString> &customPrompt)
{
    GenerateSummaryRequest request;
    request.set_meeting_id(meetingId.toStdString());
    request.set_style(style);
    request.set_extract_action_items(true);
    request.set_extract_decisions(true);
    request.set_custom_prompt(customPrompt ? customPrompt->toStdString() : std::string());
    request.set_provider_id(std::string());
    return request;
}
