/*
 * Checks how wire records become meeting models and how failures become shown text and page
 * blocks. The first test class converts protobuf meetings and utterances, then compares plain
 * fields and derived values such as durations, times and colours. The second passes strings,
 * exceptions and error records to the error functions and looks at up to three results: the
 * translation key, the visible text and the optional access block. A slot with a _data partner
 * runs once per table row, and the tests share nothing but the constant and helper at the top.
 */
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/provider_build_error.h"
#include "features/meeting/domain/models/meeting_errors.h"
#include "features/meeting/domain/models/meeting_models.h"

#include "features/meeting/meeting_test_fakes.h"
#include "support/app_test.h"

#include <QtTest/QTest>

namespace {

// Expected fallback when a failure leaves nothing to show: blank text, a bare label, or a null
// exception pointer.
const QString kOperationFailed = QStringLiteral("操作失败，请稍后重试。");

// Nests a failure inside a ProviderBuildError, so a test can check that the error functions look
// through the wrapper to its cause. Calls can be stacked; pageBlocks uses two layers.
std::exception_ptr wrapped(std::exception_ptr inner)
{
    return std::make_exception_ptr(ProviderBuildError(std::move(inner), QStringLiteral("meetingListProvider")));
}

} // namespace

// Qt Test pairs a slot with its _data slot by name. QFETCH then looks a column up by name and
// type, so a column and its fetch have to change together.
class TestMeetingModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // From one hour upwards the text has hours and minutes and drops the seconds: 3'900'000 ms is
    // 3900 s, or 1 h and 300 s, hence "1h5m". Below that it has minutes and seconds, and under a
    // minute seconds alone.
    void formattedDuration_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("hours drop seconds") << qint64(3'900'000) << "1h5m";
        QTest::newRow("one hour") << qint64(3'600'000) << "1h0m";
        QTest::newRow("minutes and seconds") << qint64(187'000) << "3m7s";
        QTest::newRow("one minute") << qint64(60'000) << "1m0s";
        QTest::newRow("seconds") << qint64(42'000) << "42s";
        // Part seconds are cut off, not rounded: 59'999 ms stays "59s" and does not become "1m0s".
        QTest::newRow("just under a minute") << qint64(59'999) << "59s";
        QTest::newRow("nothing") << qint64(0) << "0s";
    }
    void formattedDuration()
    {
        QFETCH(qint64, durationMs);
        QFETCH(QString, text);
        MeetingInfo meeting;
        meeting.durationMs = durationMs;
        QCOMPARE(meeting.formattedDuration(), text);
    }

    // Unlike durations, these times pad each field to two digits and keep the seconds. The hour
    // field appears once an hour is reached: 3'723'000 ms is 3600 + 120 + 3 s, hence "01:02:03".
    void formattedTime_data()
    {
        QTest::addColumn<qint64>("startTimeMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << qint64(307'000) << "05:07";
        QTest::newRow("one minute five") << qint64(65'000) << "01:05";
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("hours") << qint64(3'723'000) << "01:02:03";
        QTest::newRow("ten hours") << qint64(36'000'000) << "10:00:00";
    }
    void formattedTime()
    {
        QFETCH(qint64, startTimeMs);
        QFETCH(QString, text);
        UtteranceItem item;
        item.startTimeMs = startTimeMs;
        QCOMPARE(item.formattedTime(), text);
    }

    // Six hexadecimal digits are accepted in either case, with or without the hash, and come out
    // opaque. The other rows expect the grey 0xFF9E9E9E, including the eight-digit form, whose
    // alpha is not used.
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        QTest::newRow("hex") << "#1E88E5" << 0xFF1E88E5u;
        QTest::newRow("lower case without hash") << "1e88e5" << 0xFF1E88E5u;
        QTest::newRow("empty") << "" << 0xFF9E9E9Eu;
        QTest::newRow("not hexadecimal") << "#GG0000" << 0xFF9E9E9Eu;
        QTest::newRow("too short") << "#FFF" << 0xFF9E9E9Eu;
        QTest::newRow("with alpha") << "#801E88E5" << 0xFF9E9E9Eu;
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        UtteranceItem item;
        item.speakerColor = text;
        // rgba() packs the colour as 0xAARRGGBB, so a single comparison covers the alpha and the
        // three channels.
        QCOMPARE(item.color().rgba(), argb);
        QCOMPARE(item.color().alpha(), 255);
        // Speakers and utterances have to read the same text as the same colour, fallback
        // included.
        SpeakerInfo speaker;
        speaker.color = text;
        QCOMPARE(speaker.colorValue().rgba(), argb);
    }

    void enumerationsReadWireNumbers()
    {
        // Numbers without a matching enumerator, negative ones too, read as unspecified. The int
        // casts let the wrapper type and its enumerators be compared as plain numbers.
        QCOMPARE(int(MeetingStatus::fromValue(42)), int(MeetingStatus::unspecified));
        QCOMPARE(int(MeetingStatus::fromValue(-1)), int(MeetingStatus::unspecified));
        QCOMPARE(int(MeetingStatus::fromValue(6)), int(MeetingStatus::finalized));
        QCOMPARE(MeetingStatus(MeetingStatus::error).value(), int(meetingpb::MEETING_STATUS_ERROR));
        QCOMPARE(MeetingStatus(MeetingStatus::finalized).toString(), QStringLiteral("MeetingStatus.finalized"));
        // The wire name and the model name differ here, so the pairing can't be told from the
        // names and is pinned by this comparison.
        QCOMPARE(int(TranscriptOrigin::fromValue(meetingpb::TRANSCRIPT_ORIGIN_POSTPROCESS_ASR)),
                 int(TranscriptOrigin::qwenRefined));
        QCOMPARE(int(TranslationStatus::fromValue(meetingpb::TRANSLATION_STATUS_FINAL_FAILURE)),
                 int(TranslationStatus::finalFailed));
        QCOMPARE(int(SpeakerProcessingStatus::fromValue(meetingpb::SPEAKER_PROCESSING_STATUS_LOW_CONFIDENCE)),
                 int(SpeakerProcessingStatus::lowConfidence));
        QCOMPARE(SpeakerProcessingStatus(SpeakerProcessingStatus::retryableFailed).toString(),
                 QStringLiteral("SpeakerProcessingStatus.retryableFailed"));
        // Building the status from a cast value goes around fromValue, so 42 is kept and toString
        // prints the number where a name would stand.
        QCOMPARE(MeetingStatus(MeetingStatus::Value(42)).toString(), QStringLiteral("MeetingStatus.42"));
        QCOMPARE(toString(RecordingState::paused), QStringLiteral("RecordingState.paused"));
    }

    void meetingsConvertFromTheWire()
    {
        meetingpb::Meeting record = meetingRecord(QStringLiteral("m1"), QStringLiteral("评审"));
        // 42 matches no known status; the conversion has to turn it into unspecified instead of
        // carrying it along.
        record.set_status(static_cast<meetingpb::MeetingStatus>(42));
        // Larger than a 32-bit integer can hold (2'147'483'647), so a narrowing step in the
        // conversion would change the value.
        record.set_duration_ms(5'000'000'000LL);
        record.set_summary("纪要");
        record.set_language_code("zh-CN");
        record.mutable_created_at()->set_seconds(1'700'000'000);
        // Nanoseconds add to the seconds as milliseconds: 1'700'000'000 s and 250'000'000 ns give
        // 1'700'000'000'250 ms.
        record.mutable_created_at()->set_nanos(250'000'000);
        const MeetingInfo meeting = meetingFromProto(record);
        QCOMPARE(meeting.id, QStringLiteral("m1"));
        QCOMPARE(meeting.title, QStringLiteral("评审"));
        QCOMPARE(int(meeting.status), int(MeetingStatus::unspecified));
        QCOMPARE(meeting.durationMs, 5'000'000'000LL);
        QCOMPARE(meeting.summary, QStringLiteral("纪要"));
        QCOMPARE(meeting.languageCode, QStringLiteral("zh-CN"));
        QCOMPARE(meeting.createdAt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'250LL, Qt::UTC));
        // QDateTime equality compares moments and ignores the time spec, so UTC needs its own
        // check.
        QCOMPARE(meeting.createdAt.timeSpec(), Qt::UTC);

        record.clear_created_at();
        // Without created_at the conversion falls back to the current local time. The clock is
        // read first, so the result can't be earlier than this apart from the one second of slack
        // allowed below.
        const QDateTime before = QDateTime::currentDateTime();
        const MeetingInfo undated = meetingFromProto(record);
        QCOMPARE(undated.createdAt.timeSpec(), Qt::LocalTime);
        QVERIFY(undated.createdAt >= before.addSecs(-1));
    }

    void utterancesConvertFromTheWire()
    {
        // Fields that could be mixed up get different values, such as 0.5 and 0.75 for the two
        // confidences and 3 and 4 for the two revisions, so a swapped assignment fails.
        meetingpb::Utterance record = utteranceRecord(QStringLiteral("u1"), 12, QStringLiteral("大家好"));
        record.set_speaker_name("张三");
        record.set_speaker_color("#43A047");
        record.set_start_time_ms(65'000);
        record.set_confidence(0.5);
        record.set_is_edited(true);
        record.set_speaker_processing_status(meetingpb::SPEAKER_PROCESSING_STATUS_COMPLETED);
        record.set_speaker_confidence(0.75);
        record.set_realtime_text("大家号");
        record.set_transcript_origin(meetingpb::TRANSCRIPT_ORIGIN_LLM_CORRECTED);
        record.set_translated_text("Hello everyone");
        record.set_target_language("en");
        record.set_translated_source_revision(3);
        record.set_translation_revision(4);
        // Another number without an enumerator; it is expected back as unspecified.
        record.set_translation_status(static_cast<meetingpb::TranslationStatus>(99));
        record.set_translation_engine_id("deepl");
        const UtteranceItem item = utteranceFromProto(record);
        QCOMPARE(item.id, QStringLiteral("u1"));
        QCOMPARE(item.sequence, 12);
        QCOMPARE(item.speakerName, QStringLiteral("张三"));
        QCOMPARE(item.color().rgba(), 0xFF43A047u);
        QCOMPARE(item.text, QStringLiteral("大家好"));
        QCOMPARE(item.formattedTime(), QStringLiteral("01:05"));
        QCOMPARE(item.confidence, 0.5);
        QVERIFY(item.isEdited);
        QCOMPARE(int(item.speakerProcessingStatus), int(SpeakerProcessingStatus::completed));
        QCOMPARE(item.speakerConfidence, 0.75);
        QCOMPARE(item.realtimeText, QStringLiteral("大家号"));
        QCOMPARE(int(item.transcriptOrigin), int(TranscriptOrigin::llmCorrected));
        QCOMPARE(item.translatedText, QStringLiteral("Hello everyone"));
        QCOMPARE(item.targetLanguage, QStringLiteral("en"));
        QCOMPARE(item.translatedSourceRevision, 3);
        QCOMPARE(item.translationRevision, 4);
        QCOMPARE(int(item.translationStatus), int(TranslationStatus::unspecified));
        QCOMPARE(item.translationEngineId, QStringLiteral("deepl"));
        QVERIFY(!item.isPartial);

        // The arguments are the text, the edited flag and the partial flag. Both flags are the
        // reverse of the source's, which shows that false is taken as a value and not as "leave
        // unchanged".
        const UtteranceItem edited = item.copyWith(QStringLiteral("新"), false, true);
        QCOMPARE(edited.text, QStringLiteral("新"));
        QVERIFY(!edited.isEdited && edited.isPartial);
        // Comparing with a copy that differs in just these three fields shows that copyWith leaves
        // the other compared fields alone.
        UtteranceItem expected = item;
        expected.text = edited.text;
        expected.isEdited = false;
        expected.isPartial = true;
        QCOMPARE(edited, expected);
        QCOMPARE(item.copyWith(), item);
    }
};

class TestMeetingErrors final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteStateErrorIsShownAsItStands()
    {
        // This text matches no key and no block reason, so it reaches the user unchanged.
        const auto error = std::make_exception_ptr(StateError(kNodeAgentUnavailableText));
        QCOMPARE(meetingUserVisibleError(error), QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        QVERIFY(!meetingUserVisibleErrorKey(error));
        QVERIFY(!meetingAccessBlockFromError(error));
        // The wrapper must not add its own wording or the provider's name to the text.
        QCOMPARE(meetingUserVisibleError(wrapped(error)), kNodeAgentUnavailableText);
    }

    // An empty key column means that no key is expected. Rows with a key replace the whole text by
    // a fixed message; rows without one show the cleaned text or the general fallback.
    void userVisibleTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("only a label") << "Exception:   " << "" << kOperationFailed;
        QTest::newRow("blank") << "  " << "" << kOperationFailed;
        // Leading labels are removed one after another, then the blanks around the rest are
        // trimmed.
        QTest::newRow("both labels") << "Bad state: Exception: 出错了 " << "" << "出错了";
        // The leading space keeps the label from being at the start, so it stays and just the
        // space goes. Trimming before removing labels would break this row.
        QTest::newRow("label not at the start") << " Exception: 出错了" << "" << "Exception: 出错了";
        // The marker is found in the middle of a longer text, so the match is not tied to the
        // whole string.
        QTest::newRow("deadline") << "call DeadlineExceeded after 5s" << "meeting.error.timeout" << "请求超时，请稍后重试。";
        QTest::newRow("deadline status") << "DEADLINE_EXCEEDED" << "meeting.error.timeout" << "请求超时，请稍后重试。";
        QTest::newRow("refused") << "Connection refused" << "meeting.error.backend_unavailable"
                                 << "无法连接本地处理服务，请稍后重试。";
        QTest::newRow("not signed in") << "UNAUTHENTICATED" << "meeting.error.unauthenticated"
                                       << "请先登录账号，然后重新加载当前页面。";
        // clang-format on
    }
    void userVisibleTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        // A missing key is read as an empty string to fit the table column.
        QCOMPARE(meetingUserVisibleErrorKey(text).value_or(QString()), key);
        QCOMPARE(meetingUserVisibleError(text), shown);
    }

    void exceptionsUseTheirTextForm()
    {
        // An exception whose text form is "Exception:" and blanks.
        QCOMPARE(meetingUserVisibleError(std::make_exception_ptr(AppException(QStringLiteral("  ")))),
                 kOperationFailed);
        QCOMPARE(meetingUserVisibleError(std::make_exception_ptr(std::runtime_error("磁盘已满"))),
                 QStringLiteral("磁盘已满"));
        // A null exception pointer is accepted: it gives the fallback text and no block.
        QCOMPARE(meetingUserVisibleError(std::exception_ptr()), kOperationFailed);
        QVERIFY(!meetingAccessBlockFromError(std::exception_ptr()));
        // Public failures are classified by kind: status 16 is a missing login.
        const auto transport = std::make_exception_ptr(GrpcTransportError(16, QStringLiteral("expired")));
        // The text "expired" does not name a login problem; the key has to come from the status
        // number.
        QCOMPARE(meetingUserVisibleErrorKey(transport),
                 std::optional<QString>(QStringLiteral("meeting.error.unauthenticated")));
        const auto unavailable = std::make_exception_ptr(GrpcTransportError(14));
        QCOMPARE(meetingUserVisibleError(unavailable), QStringLiteral("无法连接本地处理服务，请稍后重试。"));
    }

    void recordsGiveTheirBlockButNeverTheServerText()
    {
        // An expired token gives a login block with an empty message and the caller's space id,
        // while a failed connection gives a block that carries a message.
        const auto login =
            meetingAccessBlockFromError(errorRecord(commonpb::ERROR_CODE_TOKEN_EXPIRED), QStringLiteral("s1"));
        QVERIFY(login);
        QCOMPARE(login->reason, AccessBlockReason::unauthenticated);
        QCOMPARE(login->message, QString());
        QCOMPARE(login->spaceId, QStringLiteral("s1"));
        const auto offline = meetingAccessBlockFromError(errorRecord(commonpb::ERROR_CODE_CONNECTION_FAILED));
        QVERIFY(offline);
        QCOMPARE(offline->reason, AccessBlockReason::nodeAgentUnavailable);
        QVERIFY(!offline->message.isEmpty());

        // An internal error doesn't block the page. Its text shows the code, so the user has
        // something to quote, without the server's wording.
        const MeetingError internal(errorRecord(commonpb::ERROR_CODE_INTERNAL_ERROR));
        QVERIFY(!meetingAccessBlockFromError(internal));
        QVERIFY(!meetingUserVisibleError(internal).contains(QStringLiteral("server text")));
        QVERIFY(meetingUserVisibleError(internal).contains(QStringLiteral("QX-2000")));
    }

    void pageBlocks()
    {
        // The block starts with its own space id, "old", so the test can tell a replaced id from a
        // kept one.
        const AccessBlock block{AccessBlockReason::nodeAgentUnavailable, QStringLiteral("old"), kMeetingFeatureName,
                                QStringLiteral("本地服务未启动"), QStringLiteral("/meeting")};
        const auto blocked = std::make_exception_ptr(MeetingAccessBlockedException(block));
        // Two wrappers show that the search for the block goes deeper than a single layer.
        const auto fromWrapper = meetingAccessBlockFromError(wrapped(wrapped(blocked)), QStringLiteral("space-7"));
        QVERIFY(fromWrapper);
        // The given space id replaces the block's own, and the remaining fields must come through
        // unchanged.
        AccessBlock expected = block;
        expected.spaceId = QStringLiteral("space-7");
        QCOMPARE(*fromWrapper, expected);
        // Without a space id the block keeps its own.
        QCOMPARE(meetingAccessBlockFromError(blocked)->spaceId, QStringLiteral("old"));

        const auto unauthenticated = meetingAccessBlockFromError(
            std::make_exception_ptr(StateError(QStringLiteral("UNAUTHENTICATED: 令牌过期"))),
            QStringLiteral("space-7"));
        QVERIFY(unauthenticated);
        QCOMPARE(unauthenticated->reason, AccessBlockReason::unauthenticated);
        QCOMPARE(unauthenticated->message, QString());
        QCOMPARE(unauthenticated->spaceId, QStringLiteral("space-7"));

        // A refused connection keeps the raw text as the block's message, unlike the login block
        // above, whose message is empty.
        const auto refused = meetingAccessBlockFromError(QStringLiteral("SocketException: Connection refused"));
        QVERIFY(refused);
        QCOMPARE(refused->reason, AccessBlockReason::nodeAgentUnavailable);
        QCOMPARE(refused->message, QStringLiteral("SocketException: Connection refused"));
    }

    void notifierTextsFallBackWithoutTables()
    {
        // A provider whose build hands out its Ref for one-time lookups.
        const Provider<QStringList> texts{[](Ref &ref) {
            const QString timeout = localizedMeetingUserVisibleError(ref, QStringLiteral("DeadlineExceeded"));
            const QString plain = localizedMeetingUserVisibleError(ref, QStringLiteral("Bad state: 无效"));
            // The inserted value has braces of its own and must appear literally as {x}, not be
            // taken for another placeholder.
            const QString more = meetingText(ref, QStringLiteral("meeting.load_more_meetings_failed"),
                                             {{QStringLiteral("error"), QStringLiteral("{x}")}},
                                             QStringLiteral("加载更多会议失败：{error}"));
            const auto block = meetingAccessBlockFor(ref, QStringLiteral("UNAVAILABLE"));
            const auto login = meetingAccessBlockFor(ref, QStringLiteral("未登录"));
            // The brackets separate a block with an empty message, "[]", from no block at all,
            // which gives an empty string.
            return QStringList{timeout, plain, more, block ? block->message : QString(),
                               login ? QStringLiteral("[%1]").arg(login->message) : QString()};
        }};
        MeetingHarness h;
        // This service holds just two entries. Texts with an entry come out in English, while the
        // unavailable message has none and keeps its built-in Chinese wording.
        ProviderContainer english{{effectiveI18nProvider.overrideWithValue(
            I18nService({{QStringLiteral("meeting.error.timeout"), QStringLiteral("Timed out.")},
                         {QStringLiteral("meeting.load_more_meetings_failed"), QStringLiteral("More failed: {error}")}},
                        tessaramundelion::common::LANGUAGE_EN_US))}};
        // Each container builds the provider for itself, so one definition yields the fallback
        // texts here and the translated ones below.
        QCOMPARE(h.container.read(texts),
                 (QStringList{QStringLiteral("请求超时，请稍后重试。"), QStringLiteral("无效"),
                              QStringLiteral("加载更多会议失败：{x}"),
                              QStringLiteral("无法连接本地处理服务，请稍后重试。"), QStringLiteral("[]")}));
        QCOMPARE(english.read(texts),
                 (QStringList{QStringLiteral("Timed out."), QStringLiteral("无效"), QStringLiteral("More failed: {x}"),
                              QStringLiteral("无法连接本地处理服务，请稍后重试。"), QStringLiteral("[]")}));
    }
};

// The Q_OBJECT classes are defined in this .cpp, so the generated moc code is included at the end,
// after their definitions.
APP_TEST(TestMeetingModels)
APP_TEST(TestMeetingErrors)
#include "test_meeting_models.moc"
