/*
 * Pins the outcome of the pure request builders, response checks and snapshot holders behind
 * meetings, support, translation, LAN sharing, P2P download and persona editing. Each test builds
 * protobuf messages in memory, calls one or more rules and compares fields, encoded bytes or the
 * error text. Refusals are read through appErrorOf, which gives an empty string when the call
 * succeeds, so one comparison covers both outcomes. Tests share no state, but inside a test the
 * steps often build on one message or holder, so their order matters. The run function at the end
 * hands the whole class to QtTest.
 */
#include "protocol/identity/persona_request.h"
#include "protocol/knowledge/lan_search_catalogue.h"
#include "protocol/lan_share/lan_share_requests.h"
#include "protocol/lan_share/p2p_file_download.h"
#include "protocol/meeting/meeting_rules.h"
#include "protocol/support/support_requests.h"
#include "protocol/translation/translation_rules.h"

#include "protocol/protocol_test_support.h"

#include <QtTest/QtTest>

namespace meetingpb = tessaramundelion::facade::meeting;

// QtTest runs the private slots in declaration order and treats a slot named like another plus
// _data as its table: the table function runs first, then the test runs once per row. Renaming one
// half of such a pair breaks the link, and QFETCH then finds no data.
class TestSessionRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordingLanguage_data();
    void recordingLanguage();
    void preferredEngines_data();
    void preferredEngines();
    void liveConfig();
    void liveSnapshots();
    void liveSnapshotIdentity_data();
    void liveSnapshotIdentity();
    void postprocessSnapshots();
    void meetingRequests();
    void meetingBuilders();
    void supportRequests();
    void translationResults();
    void lanSwitches_data();
    void lanSwitches();
    void lanRequests();
    void assetSync();
    void p2pDownload();
    void lanSearchCatalogue_data();
    void lanSearchCatalogue();
    void persona();
};

// An empty expected value marks a row that must be refused, so the table needs no separate error
// column.
void TestSessionRules::recordingLanguage_data()
{
    QTest::addColumn<QString>("meeting");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("explicitChoice");
    QTest::addColumn<bool>("bilingual");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("meeting language") << " en-US " << "zh-CN" << false << false << "en-US";
    // The explicitChoice flag decides between two usable languages: with it the chosen ja-JP beats
    // the meeting's en-US, while without it, as in the first row, the meeting's language wins and
    // its surrounding blanks are trimmed.
    QTest::newRow("explicit choice") << "en-US" << "ja-JP" << true << false << "ja-JP";
    QTest::newRow("meeting without language") << "" << "zh-CN" << false << false << "zh-CN";
    QTest::newRow("auto allowed without subtitles") << "auto" << "auto" << false << false << "auto";
    // Bilingual subtitles need a concrete source language. Here the meeting says auto, so the rule
    // moves on to the chosen zh-CN; in the next row both are auto, nothing concrete is left and
    // the call is refused.
    QTest::newRow("bilingual falls back") << "auto" << "zh-CN" << false << true << "zh-CN";
    QTest::newRow("bilingual auto refused") << "auto" << "auto" << false << true << "";
    // clang-format on
}

void TestSessionRules::recordingLanguage()
{
    QFETCH(QString, meeting);
    QFETCH(QString, chosen);
    QFETCH(bool, explicitChoice);
    QFETCH(bool, bilingual);
    QFETCH(QString, expected);
    QString language;
    // The leading :: is required, because inside this member function the plain name would find
    // the test slot itself and not the free function. If the call is refused, the assignment never
    // happens and language stays empty, which is what the refused row expects.
    const QString error =
        appErrorOf([&] { language = ::recordingLanguage(meeting, chosen, explicitChoice, bilingual); });
    QCOMPARE(language, expected);
    QCOMPARE(error, expected.isEmpty() ? QStringLiteral("双语字幕需要明确选择原始语言") : QString());
}

// Engines pass through the table as int and are cast back to the enum in the test. The expected
// order matters: the selected engine comes first and the local plug-in follows as fallback. The
// built-in free engine is replaced by the plug-in, and selecting the plug-in itself must not list
// it twice.
void TestSessionRules::preferredEngines_data()
{
    using namespace tessaramundelion::facade::meeting;
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("engines");
    QTest::newRow("DeepL") << int(meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL)
                           << QList<int>{meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL,
                                         meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
    QTest::newRow("built-in free") << int(meetingpb::MEETING_TRANSLATION_ENGINE_NODE_BUILTIN_FREE)
                                   << QList<int>{meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
    QTest::newRow("local plug-in") << int(MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN)
                                   << QList<int>{MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN};
}

void TestSessionRules::preferredEngines()
{
    QFETCH(int, selected);
    QFETCH(QList<int>, engines);
    QList<int> actual;
    // The returned sequence is copied into a QList<int> so that it can be compared with the
    // fetched column, element by element and in order.
    for (const auto engine : preferredTranslationEngines(static_cast<meetingpb::MeetingTranslationEngine>(selected)))
        actual.append(engine);
    QCOMPARE(actual, engines);
}

void TestSessionRules::liveConfig()
{
    using namespace tessaramundelion::facade::meeting;
    // Translation is off here although a target language and an engine are passed. The config must
    // then carry mode DISABLED and an empty target, so a leftover "en" does not travel, while
    // interpretation is switched on independently by the last flag.
    auto config = meetingLiveConfig({"m1", "zh-CN", false, "en", meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE, true});
    QVERIFY(config.enable_interim_results());
    QCOMPARE(config.end_of_speech_silence_ms(), 800u);
    QCOMPARE(config.audio_processing().in_band_fec(),
             tessaramundelion::facade::speech::VOICE_REALTIME_FEATURE_REQUIREMENT_PREFERRED);
    QCOMPARE(config.translation().mode(), meetingpb::MEETING_TRANSLATION_MODE_DISABLED);
    QVERIFY(config.translation().target_language().empty());
    QVERIFY(config.interpretation().enabled());
    config = meetingLiveConfig({"m1", "zh-CN", true, "en", meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE, false});
    QCOMPARE(config.translation().mode(), meetingpb::MEETING_TRANSLATION_MODE_BILINGUAL);
    QCOMPARE(config.translation().target_language(), std::string("en"));
    // Google gets two entries, the same count as the DeepL row in preferredEngines_data, where the
    // local plug-in follows the selected engine.
    QCOMPARE(config.translation().preferred_engines_size(), 2);

    meetingpb::CreateMeetingLiveSessionResponse created;
    // In protobuf, calling a mutable_ accessor is enough to make a submessage present, even with
    // no field set. The response thus has a session but no offer and is refused; touching the
    // offer below is all that changes before it passes.
    created.mutable_session();
    QCOMPARE(appErrorOf([&] { checkCreateMeetingLiveSessionResponse(created); }),
             QStringLiteral("Node 未能创建会议 WebRTC 会话"));
    created.mutable_local_offer();
    QCOMPARE(appErrorOf([&] { checkCreateMeetingLiveSessionResponse(created); }), QString());
}

void TestSessionRules::liveSnapshots()
{
    using namespace tessaramundelion::facade::meeting;
    MeetingLiveSnapshotHolder empty;
    meetingpb::MeetingLiveSessionResponse first;
    first.mutable_session()->set_revision(1);
    // This response has revision 1 and no session id, which suffices because there is no earlier
    // snapshot to compare with.
    QVERIFY(empty.accept(first)); // nothing held: any revision
    meetingpb::MeetingLiveSessionSnapshot initial;
    initial.set_revision(5);
    MeetingLiveSnapshotHolder holder(initial);
    meetingpb::MeetingLiveSessionResponse response;
    // A response without a session is an error, unlike an outdated one, which is dropped by
    // returning false. Callers have to handle both outcomes.
    QCOMPARE(appErrorOf([&] { holder.accept(response); }), QStringLiteral("会议会话响应无效"));
    response.mutable_session()->set_revision(4);
    response.mutable_session()->set_interpretation_available(true);
    // Revision 4 is below the held 5, so the response is dropped. Its interpretation_available
    // flag must not leak into the held snapshot, which is why the toggle still has no value on the
    // next line.
    QVERIFY(!holder.accept(response));
    QVERIFY(!interpretationToggle(*holder.held()).has_value());
    response.mutable_session()->set_revision(6);
    QVERIFY(holder.accept(response));
    // The toggle names the control that would change the current state: available but not enabled
    // gives ENABLE, and once the held snapshot says enabled it gives DISABLE.
    QCOMPARE(interpretationToggle(*holder.held()),
             std::optional(meetingpb::MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION));
    response.mutable_session()->set_interpretation_enabled(true);
    QVERIFY(holder.accept(response)); // same revision replaces
    QCOMPARE(interpretationToggle(*holder.held()),
             std::optional(meetingpb::MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION));
    holder.clear();
    QVERIFY(!holder.held());
}

// The holder in the test starts with session s1, generation g1 and revision 5. Identity outranks
// revision: with a different session or generation even revision 9 is refused with an error, while
// for the same identity 4 is dropped quietly and 5 or 6 is taken.
void TestSessionRules::liveSnapshotIdentity_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("generation");
    QTest::addColumn<int>("revision");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("lower") << "s1" << "g1" << 4 << false << false;
    QTest::newRow("equal") << "s1" << "g1" << 5 << true << false;
    QTest::newRow("higher") << "s1" << "g1" << 6 << true << false;
    QTest::newRow("other session, lower") << "s2" << "g1" << 1 << false << true;
    QTest::newRow("other session, equal") << "s2" << "g1" << 5 << false << true;
    QTest::newRow("other session, higher") << "s2" << "g1" << 9 << false << true;
    QTest::newRow("other generation, lower") << "s1" << "g2" << 1 << false << true;
    QTest::newRow("other generation, equal") << "s1" << "g2" << 5 << false << true;
    QTest::newRow("other generation, higher") << "s1" << "g2" << 9 << false << true;
    // clang-format on
}

void TestSessionRules::liveSnapshotIdentity()
{
    using namespace tessaramundelion::facade::meeting;
    QFETCH(QString, sessionId);
    QFETCH(QString, generation);
    QFETCH(int, revision);
    QFETCH(bool, accepted);
    QFETCH(bool, refused);
    meetingpb::MeetingLiveSessionSnapshot initial;
    initial.set_session_id("s1");
    initial.set_session_generation("g1");
    initial.set_revision(5);
    MeetingLiveSnapshotHolder holder(initial);
    meetingpb::MeetingLiveSessionResponse response;
    auto *session = response.mutable_session();
    session->set_session_id(sessionId.toStdString());
    session->set_session_generation(generation.toStdString());
    session->set_revision(static_cast<quint64>(revision));
    // Starts as false because a refused call throws before the assignment. Rows with refused set
    // therefore also expect accepted to be false.
    bool result = false;
    const QString error = appErrorOf([&] { result = holder.accept(response); });
    QCOMPARE(error.isEmpty(), !refused);
    if (refused)
        QCOMPARE(error, QStringLiteral("Node 会议会话快照身份冲突"));
    QCOMPARE(result, accepted);
    // The held snapshot keeps its identity whatever arrived.
    QCOMPARE(holder.held()->session_id(), std::string("s1"));
    QCOMPARE(holder.held()->session_generation(), std::string("g1"));
    // An accepted row moves the held revision to the incoming one, 5 or 6; in the other rows it
    // must remain at the initial 5.
    QCOMPARE(holder.held()->revision(), quint64(accepted ? revision : 5));

    // An empty holder takes any session first; a cleared one starts again.
    MeetingLiveSnapshotHolder empty;
    QVERIFY(empty.accept(response));
    QCOMPARE(empty.held()->session_id(), sessionId.toStdString());
    // Clearing drops the identity along with the snapshot. A response that was refused a moment
    // ago, for example one for s2, is then accepted as the first of a new session.
    holder.clear();
    QVERIFY(holder.accept(response));
    QCOMPARE(holder.held()->session_generation(), generation.toStdString());
}

// Revisions are comparable only within one operation generation. After g1 at revision 7, g1 at 6
// is stale, but g2 at 6 replaces it although the number is lower. This differs from the live
// holder, which refuses a changed generation.
void TestSessionRules::postprocessSnapshots()
{
    using namespace tessaramundelion::facade::meeting;
    MeetingPostprocessHolder holder;
    meetingpb::MeetingPostprocessSnapshot snapshot;
    snapshot.set_operation_generation("g1");
    snapshot.set_revision(7);
    QVERIFY(holder.accept(snapshot));
    snapshot.set_revision(6);
    QVERIFY(!holder.accept(snapshot));
    snapshot.set_operation_generation("g2");
    QVERIFY(holder.accept(snapshot));
    QCOMPARE(holder.held()->revision(), quint64(6));
}

void TestSessionRules::meetingRequests()
{
    using namespace tessaramundelion::facade::meeting;
    // The first page's empty token travels: page size 30 (08 1e), then field 2 empty (12 00).
    const auto meetings = listMeetingsRequest({});
    QCOMPARE(meetings.page_size(), 30);
    // The has_ check matters separately from the value: an absent token and a present but empty
    // one read the same through page_token(), yet they encode differently.
    QVERIFY(meetings.has_page_token() && meetings.page_token().empty());
    QCOMPARE(meetings.status_filter(), meetingpb::MEETING_STATUS_UNSPECIFIED);
    QCOMPARE(encodedBytes(meetings), QByteArray::fromHex("081e1200"));
    QCOMPARE(listMeetingsRequest("p2").page_token(), std::string("p2"));
    // Meeting id, page size 50, then the empty token and speaker filter; no time filters.
    const auto utterances = utterancesRequest("m1", {});
    QCOMPARE(utterances.page_size(), 50);
    QVERIFY(utterances.has_page_token() && utterances.has_speaker_id_filter());
    // Read by tag: 0a 02 6d 31 is field 1 holding the two bytes of "m1", 10 32 is field 2 with
    // 0x32 = 50, and 1a 00 and 22 00 are fields 3 and 4, present with length zero. The missing
    // tags after them show that no further field was written.
    QCOMPARE(encodedBytes(utterances), QByteArray::fromHex("0a026d311032") + QByteArray::fromHex("1a002200"));
    const auto exported = exportMeetingRequest("m1", "/tmp/out", meetingpb::MEETING_EXPORT_FORMAT_MARKDOWN);
    QVERIFY(exported.include_transcript() && exported.include_summary() && !exported.include_recording());

    // Non-ASCII titles must arrive as UTF-8, which the comparison with the std::string literal
    // below confirms. The language is auto because the caller passes none.
    const auto created = createMeetingRequest("周会", "说明");
    QCOMPARE(created.language_code(), std::string("auto"));
    QCOMPARE(created.speaker_registrations_size(), 0);
    QCOMPARE(created.title(), std::string("周会"));
    // Deleting a meeting leaves its recording alone unless that is asked for separately; this
    // builder does not set the flag.
    QVERIFY(!deleteMeetingRequest("m1").delete_recording());
    const auto edit = updateUtteranceRequest("m1", "u1", "新文本");
    QCOMPARE(edit.utterance_id(), std::string("u1"));
    QCOMPARE(edit.text(), std::string("新文本"));
    // A text edit must leave the speaker empty. In the same way the rename below sends only the
    // display name and keeps colour and avatar empty.
    QVERIFY(edit.speaker_id().empty());
    const auto rename = updateSpeakerRequest("m1", "s1", "李四");
    QCOMPARE(rename.display_name(), std::string("李四"));
    QVERIFY(rename.color().empty() && rename.avatar_url().empty());
    const auto merge = mergeSpeakersRequest("m1", "s1", "s2");
    // Joining the two ids checks their direction as well: swapped source and target would give
    // "s2s1".
    QCOMPARE(merge.source_speaker_id() + merge.target_speaker_id(), std::string("s1s2"));

    // Without a custom prompt the field is still present, only empty, and so is the provider id.
    // The has_ checks below would fail if the builder merely skipped the fields.
    auto summary = generateSummaryRequest("m1", meetingpb::SUMMARY_STYLE_DETAILED, std::nullopt);
    QVERIFY(summary.extract_action_items() && summary.extract_decisions());
    QVERIFY(summary.has_custom_prompt() && summary.custom_prompt().empty());
    QVERIFY(summary.has_provider_id() && summary.provider_id().empty());
    QCOMPARE(summary.style(), meetingpb::SUMMARY_STYLE_DETAILED);
    summary = generateSummaryRequest("m1", meetingpb::SUMMARY_STYLE_BRIEF, QStringLiteral("只列待办"));
    QCOMPARE(summary.custom_prompt(), std::string("只列待办"));
}

void TestSessionRules::meetingBuilders()
{
    using namespace tessaramundelion::facade::meeting;
    // Without a sample the registration still states 16000 Hz, but the format stays unspecified
    // and the audio empty. With a sample, the bytes are passed through unchanged.
    auto speaker = registerSpeakerRequest("m1", "张三", std::nullopt);
    QCOMPARE(speaker.registration().sample_rate_hz(), 16000);
    QCOMPARE(speaker.registration().audio_format(), meetingpb::SPEECH_AUDIO_FORMAT_UNSPECIFIED);
    QVERIFY(speaker.registration().audio_sample().empty());
    speaker = registerSpeakerRequest("m1", "张三", QByteArray("RIFF"));
    QCOMPARE(speaker.registration().audio_sample(), std::string("RIFF"));

    auto start = startPostprocessRequest("r", "m1", {});
    // The switch travels also when off (field 5 = 0), the local plug-in engine by default.
    QVERIFY(start.has_enable_llm_correction() && !start.enable_llm_correction());
    QCOMPARE(start.preferred_translation_engine(), meetingpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN);
    // Both switches are off here, yet the caller still supplies "en". The target language must be
    // left out in that case, whereas the DeepL choice is kept. Only the later call with both
    // switches on sends "en".
    start = startPostprocessRequest("r", "m1", {false, false, "en", meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL});
    QVERIFY(start.has_enable_llm_correction() && !start.enable_llm_correction());
    QVERIFY(start.target_language().empty());
    QCOMPARE(start.preferred_translation_engine(), meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL);
    QCOMPARE(start.target_chunk_duration_ms() + start.chunk_overlap_ms(), 0);
    start = startPostprocessRequest("r", "m1", {true, true, "en", meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE});
    QVERIFY(start.enable_llm_correction());
    QCOMPARE(start.target_language(), std::string("en"));
}

void TestSessionRules::supportRequests()
{
    using namespace tessaramundelion::facade::support;
    const auto cases = supportCasesRequest("t2", tessaramundelion::facade::support::SUPPORT_CASE_DELIVERY_ROLE_TARGET);
    QCOMPARE(cases.page_size(), 100);
    QCOMPARE(cases.kind_filters_size(), 0);
    // The id is trimmed before the emptiness test, so two blanks yield no reference at all, while
    // " op-1 " yields one holding "op-1".
    QVERIFY(!diagnosticOperationReference(tessaramundelion::facade::support::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK, "  ")
                 .has_value());
    const auto reference =
        diagnosticOperationReference(tessaramundelion::facade::support::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK, " op-1 ");
    QVERIFY(reference.has_value());
    QCOMPARE(reference->operation_id(), std::string("op-1"));

    tessaramundelion::facade::support::GetSupportCaseResponse response;
    // A resolution made only of whitespace counts as not resolved, which spares callers from
    // showing a blank text.
    response.set_resolution(" \n\t");
    QVERIFY(!caseResolution(response).has_value());
    response.set_resolution("已处理");
    QCOMPARE(caseResolution(response), std::optional<QString>(QStringLiteral("已处理")));
}

void TestSessionRules::translationResults()
{
    tessaramundelion::facade::translation::TranslateBatchResponse response;
    response.add_results()->set_translated_text("Hello");
    // Pairing goes by position and the result has one entry per source text. With two sources and
    // one result, the second entry exists but has no translation, so a short answer cannot shift
    // or drop a source.
    const auto paired = pairBatchResults({"你好", "世界"}, response);
    QCOMPARE(paired.size(), size_t(2));
    QCOMPARE(paired[0].translation, std::optional<QString>(QStringLiteral("Hello")));
    QVERIFY(!paired[1].translation.has_value());
    response.add_results()->set_translated_text("World");
    response.add_results()->set_translated_text("extra");
    // Now there are three results for two sources; the surplus one is ignored, and the size still
    // follows the sources.
    QCOMPARE(pairBatchResults({"你好", "世界"}, response).size(), size_t(2));
    // A present error, even with no field set, voids the whole batch: the result is empty although
    // the response still holds three translations.
    response.mutable_error();
    QVERIFY(pairBatchResults({"你好"}, response).empty());

    tessaramundelion::facade::translation::DetectedLanguage detected;
    detected.set_language_code("ja");
    // The language code is the label only while the name is empty; once a name is set it takes
    // over.
    QCOMPARE(detectedLanguageLabel(detected), QStringLiteral("ja"));
    detected.set_name("日本語");
    QCOMPARE(detectedLanguageLabel(detected), QStringLiteral("日本語"));
}

// Each wire value is one protobuf varint field: a tag byte, which is the field number times eight,
// then the value. For example 18 is field 3 and 38 is field 7, followed by 00 for off or 01 for
// on. An explicit off must appear on the wire, since leaving it out would mean no change.
void TestSessionRules::lanSwitches_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("enabled off") << 0 << QByteArray::fromHex("0800");
    QTest::newRow("share compute off") << 1 << QByteArray::fromHex("1800");
    QTest::newRow("share knowledge on") << 2 << QByteArray::fromHex("2001");
    QTest::newRow("asset sync off") << 3 << QByteArray::fromHex("2800");
    QTest::newRow("api key sharing off") << 4 << QByteArray::fromHex("3800");
}

void TestSessionRules::lanSwitches()
{
    QFETCH(int, which);
    QFETCH(QByteArray, wire);
    LanConfigChange change;
    // The pointers have to stand in the same order as the which column. Only index 2 is switched
    // on, matching the single row whose wire value ends in 01, and the other switches stay unset
    // so that exactly one field is encoded.
    std::optional<bool> *switches[] = {&change.enabled, &change.shareCompute, &change.shareKnowledge,
                                       &change.shareAnalysisAssetSync, &change.allowApiKeySharing};
    *switches[which] = which == 2;
    // Both sides are turned into hex so that a mismatch is printed as readable digits; the
    // comparison itself is equally strict.
    QCOMPARE(encodedBytes(updateLanConfigRequest(change)).toHex(), wire.toHex());
    // With no switch chosen the message encodes to zero bytes, so an untouched change cannot
    // overwrite any setting.
    QCOMPARE(encodedBytes(updateLanConfigRequest({})), QByteArray());
}

void TestSessionRules::lanRequests()
{
    // 08 01 is field 1 set to one, and nothing else is sent.
    QCOMPARE(encodedBytes(listPeersRequest()), QByteArray::fromHex("0801"));
    const auto directory = remoteDirectoryRequest("peer", "Mac", "share", "/docs");
    QCOMPARE(directory.page_size(), 200);
    // These optional fields must be absent, not merely false or empty, which only the has_
    // accessors can tell apart. The path "/docs" is likewise not split into path segments.
    QVERIFY(!directory.has_page_token() && !directory.has_recursive() && !directory.has_include_hidden());
    QCOMPARE(directory.directory().path_segments_size(), 0);
    QCOMPARE(completedDeliveriesRequest({}).page_size(), 100);
}

void TestSessionRules::assetSync()
{
    using namespace tessaramundelion::facade::analysis;
    // An empty selection means every syncable type, not none. The numeric list below fixes both
    // the set and its order, so adding a type to the default selection requires a change here too.
    const auto all = analysisAssetFilter("space", {}, "zh");
    QList<int> types;
    for (const int type : all.types())
        types.append(type);
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping and would split the macro arguments at the commas.
    QCOMPARE(types, (QList<int>{1, 2, 3, 10, 11, 12, 20, 21, 22, 30, 40}));
    QCOMPARE(all.worker_type(), tessaramundelion::client::plugins::WORKER_TYPE_ANALYSIS);
    QVERIFY(all.model_id().empty());
    const auto chosen =
        analysisAssetFilter("space", {tessaramundelion::facade::analysis::ANALYSIS_ASSET_TYPE_KG_SCHEMA}, "zh");
    QCOMPARE(chosen.types_size(), 1);

    // The first argument selects all eligible peers, in which case no peer ids are sent. With
    // false, as in the second request, the scope becomes SELECTED and the two given ids travel.
    auto request = syncAnalysisAssetsRequest(true, all, {}, AnalysisSyncConflictChoice::mergeAppendOnly, 2);
    QCOMPARE(request.peer_scope(), tessaramundelion::facade::lan_share::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE);
    QCOMPARE(request.peer_ids_size(), 0);
    QCOMPARE(request.conflict_policy(),
             tessaramundelion::facade::lan_share::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY);
    QCOMPARE(request.concurrency_limit(), 2);
    QVERIFY(!request.dry_run());
    request = syncAnalysisAssetsRequest(false, all, QStringList{"p1", "p2"}, AnalysisSyncConflictChoice::overwrite, 5);
    QCOMPARE(request.peer_scope(), tessaramundelion::facade::lan_share::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
    QCOMPARE(request.peer_ids_size(), 2);
    QCOMPARE(request.concurrency_limit(), 5);
    QCOMPARE(request.conflict_policy(), tessaramundelion::facade::lan_share::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE);
}

void TestSessionRules::p2pDownload()
{
    using namespace tessaramundelion::facade::lan_share;
    P2PReferenceFile file;
    file.spaceId = "space-1";
    file.providerPeerIds = {"peer-a"};
    file.fileContentRouteId.set_algorithm_version(1);
    file.fileContentRouteId.set_key_epoch(1);
    file.fileContentRouteId.set_digest(std::string(32, '\x07'));

    int drawn = 0;
    // Counts how many ids are drawn, so the test can tell a reused transfer id from a new one by
    // its number.
    const auto newId = [&] { return QStringLiteral("transfer-%1").arg(++drawn); };
    P2PTransferHold hold;
    // The first begin for a path draws transfer-1 and returns nothing, because no consent has been
    // confirmed yet. The order is then fixed: build the consent with the hold's transfer id, and
    // confirm it so that a retry can find it.
    QVERIFY(!hold.begin("/tmp/a.pdf", newId).has_value());
    const auto declaration = lawfulUseDeclaration(
        tessaramundelion::facade::lan_share::P2P_FILE_LAWFUL_USE_BASIS_LICENSED, "zh-CN", 1'700'000'000'123);
    QVERIFY(declaration.lawful_access_confirmed() && declaration.audit_record_understood());
    QCOMPARE(declaration.statement_id(), std::string("p2p-file-download-lawful-use"));
    const auto consent = transferConsent(hold.transferId(), file, declaration);
    // The consent takes its decision time from the declaration and not from a clock, which keeps
    // the two times equal and the message reproducible.
    QCOMPARE(consent.decided_at_unix_ms(), declaration.declared_at_unix_ms());
    QCOMPARE(consent.schema_version(), 2u);
    hold.confirm(consent);

    const auto first = p2pFileDownloadRequest(file, "/tmp/a.pdf", consent);
    // Starting again with the same path returns the stored consent and draws no new id. The
    // retried request must then match the first byte for byte, so it continues the same transfer.
    const auto retried = hold.begin("/tmp/a.pdf", newId);
    QVERIFY(retried.has_value());
    const auto second = p2pFileDownloadRequest(file, "/tmp/a.pdf", *retried);
    QCOMPARE(encodedBytes(second), encodedBytes(first));
    QCOMPARE(first.transfer_id(), std::string("transfer-1"));
    QVERIFY(first.resume() && !first.overwrite_existing());
    // Overwriting has to be asked for through the last argument; without it the request resumes
    // and keeps an existing file.
    QVERIFY(p2pFileDownloadRequest(file, "/tmp/a.pdf", consent, true).overwrite_existing());
    QCOMPARE(first.file_content_route_id().digest(), file.fileContentRouteId.digest());
    QCOMPARE(first.permission_profile().built_in(),
             tessaramundelion::facade::llm::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);

    // Another path is a new transfer, so the earlier consent no longer applies and a fresh id is
    // drawn. It is transfer-2, which also proves that the retry above used none.
    QVERIFY(!hold.begin("/tmp/b.pdf", newId).has_value());
    QCOMPARE(hold.transferId(), QStringLiteral("transfer-2"));
    hold.cancel();
    QVERIFY(hold.transferId().isEmpty());

    const QString refused = QStringLiteral("Space ID 必须非空且不能包含首尾空白");
    // A space id with surrounding blanks is refused, not trimmed as names are in the persona test.
    // The loop changes file itself, so checks that need the valid id must stay above it.
    for (const QString &space : {QStringLiteral(" space-1"), QStringLiteral(""), QStringLiteral("  ")}) {
        file.spaceId = space;
        QCOMPARE(appErrorOf([&] { p2pFileDownloadRequest(file, "/tmp/a.pdf", consent); }), refused);
    }
}

void TestSessionRules::lanSearchCatalogue_data()
{
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QString>("error");
    QTest::newRow("valid") << QByteArray(32, '\x01') << QString();
    QTest::newRow("all zero") << QByteArray(32, '\0') << QStringLiteral("LAN 目录引用非法");
    // One byte short of the required 32. The count survives the conversion to std::string, so the
    // length check sees 31.
    QTest::newRow("31 bytes") << QByteArray(31, '\x01') << QStringLiteral("LAN 目录引用非法");
}

void TestSessionRules::lanSearchCatalogue()
{
    QFETCH(QByteArray, digest);
    QFETCH(QString, error);
    tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse response;
    // The success flag defaults to false, and that is refused before any target is looked at, even
    // with an empty list.
    QCOMPARE(appErrorOf([&] { readLanSearchCatalogue(response); }), QStringLiteral("LAN 目录不可用"));
    response.set_success(true);
    auto *target = response.add_targets()->mutable_target();
    target->set_peer_node_id("peer");
    target->set_knowledge_base_id("kb");
    target->set_execution_identity_sha256(digest.toStdString());
    // The inner QCOMPARE sits in a lambda, so on a mismatch it returns from the lambda only,
    // though QtTest still records the failure. In refused rows the read throws before the
    // comparison is reached.
    QCOMPARE(appErrorOf([&] { QCOMPARE(readLanSearchCatalogue(response).size(), size_t(1)); }), error);
    // Only a valid entry can show the duplicate rule, since a bad digest would be refused first.
    // Copying the entry gives two targets with the same identity, which makes the whole catalogue
    // invalid.
    if (error.isEmpty()) {
        response.add_targets()->CopyFrom(response.targets(0));
        QCOMPARE(appErrorOf([&] { readLanSearchCatalogue(response); }), QStringLiteral("LAN 目录身份重复"));
    }
}

void TestSessionRules::persona()
{
    const auto edit =
        normalizedPersonaEdit({"  老板 ", " 小助 ", tessaramundelion::facade::identity::PERSONALITY_PRESET_WARM,
                               "\r\n line1\r\nline2\rline3 \n"});
    QCOMPARE(edit.preferredUserAddress, QStringLiteral("老板"));
    QCOMPARE(edit.assistantName, QStringLiteral("小助"));
    QCOMPARE(edit.customInstructions, QStringLiteral("line1\nline2\nline3"));
    // Two different numbers are used so that swapping generation and revision would be noticed.
    const auto request = updatePersonaRequest("r", 3, 9, edit);
    QCOMPARE(request.expected_profile_generation(), quint64(3));
    QCOMPARE(request.expected_revision(), quint64(9));

    tessaramundelion::facade::space_management::AccountQuota quota;
    quota.set_private_space_limit(3);
    quota.set_private_space_used(3);
    // A used count equal to the limit, 3 of 3, already blocks creation; 2 of 3 leaves room for one
    // more.
    QVERIFY(!canCreatePrivateSpace(quota));
    quota.set_private_space_used(2);
    QVERIFY(canCreatePrivateSpace(quota));
}

// Runs the class through QtTest and returns its result, which is 0 when no test failed. The object
// lives on the stack for the whole run.
int runSessionRuleTests(int argc, char **argv)
{
    TestSessionRules tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_session_rules.moc"
