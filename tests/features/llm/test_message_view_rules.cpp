/*
 * Checks the rules that decide what the chat message view shows: chip layout, shortened text,
 * visibility flags, token and rating values, failure wording, source labels and file names. Most
 * tests are tables: Qt Test runs the slot ending in _data first, then runs the slot of the same
 * name once for each row, and that slot fetches its columns by name. The small builders at the top
 * supply valid messages, failures and route ids, so that a row states just what differs. The
 * download test at the end is a sequence on one object, where each step depends on the state left
 * by the step before.
 */
#include "core/i18n/i18n_service.h"
#include "features/llm/presentation/screens/message_view_rules.h"
#include "llm_test_metatypes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace lan = tessaramundelion::facade::lan_share;

namespace {

// No tables: every text is its built-in fallback.
const I18nService kMessageViewFallbacks;

// Builds a failure from a plain number, so that a table row can pass codes such as 0 and 1 that
// the failure text replaces with another number.
AgentFailureInfo agentFailure(int code, AgentRecoveryAction action, bool retry = false)
{
    AgentFailureInfo info;
    info.code = LlmErrorCode(code);
    info.recoveryAction = action;
    info.retryableWithoutChanges = retry;
    return info;
}

// Builds a route id that counts as current at the default epoch 1; another epoch, such as 2, gives
// an id that differs in that one field and is refused for download.
ReferenceRouteId currentRoute(int epoch = 1)
{
    ReferenceRouteId id;
    id.algorithmVersion = 1;
    id.keyEpoch = epoch;
    // 32 equal bytes become 64 hex digits when the id is written out, which is what the identity
    // check in sourceLabels builds by repeating 0f.
    id.digest = QByteArray(32, '\x0f');
    return id;
}

// Gives a completed assistant message with the fixed id "a"; isStreaming is not touched here, so a
// row for a running answer has to set it as well as the status.
ChatMessage assistant(const QString &content, MessageStatus status = MessageStatus::completed)
{
    ChatMessage m;
    m.id = QStringLiteral("a");
    m.role = MessageRole::assistant;
    m.content = content;
    m.status = status;
    return m;
}

} // namespace

// Lets QVariant carry the optional, which the failureTexts table needs to store and fetch it. The
// macro has to stand outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<AgentFailureInfo>)

class TestMessageViewRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quickPromptsRow_data()
    {
        // Column names are the link between the two slots: QFETCH and QTEST look a value up by
        // this text, and the type given there must match the one declared here.
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("row");
        // Three chips of 100 have two gaps of 10 between them, so they need 100 + 100 + 100 + 20 =
        // 320. Exactly that much room is still a row, and 319 is not.
        QTest::newRow("fits exactly") << QList<int>{100, 100, 100} << 320 << true;
        QTest::newRow("one short") << QList<int>{100, 100, 100} << 319 << false;
        // Every chip fits in 528 by itself, but 250 + 180 + 210 + 20 = 660 does not, so it is the
        // sum that decides.
        QTest::newRow("one wide chip") << QList<int>{250, 180, 210} << 528 << false;
        // One chip has no gap to pay for: 300 fits in 300, which would fail if the spacing were
        // counted per chip.
        QTest::newRow("single") << QList<int>{300} << 300 << true;
    }
    void quickPromptsRow()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, room);
        // The spacing is fixed at 10 here, so the widths and room of a new row must be worked out
        // with that number.
        QTEST(chat_screens::quickPromptsInARow(widths, 10, room), "row");
    }

    void elidedAtLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("expected");
        const QString english = QStringLiteral("Research and explain a question");
        QTest::newRow("fits") << english << 40 << english;
        // "Research and explain" is 20 characters and the mark makes it 21, within 22. Taking in
        // the next word "a" would give 23.
        QTest::newRow("ends at a space") << english << 22 << QStringLiteral("Research and explain…");
        // With room for 19, a cut by length alone would land inside "explain". The result goes
        // back to the last break that fits, "Research and…" with 13 characters.
        QTest::newRow("never mid-word") << english << 19 << QStringLiteral("Research and…");
        // "Research…" would need 9 characters and there are 6, so no word is kept and the mark
        // stands alone.
        QTest::newRow("first word too long") << english << 6 << QStringLiteral("…");
        // Han text may break between any two of these characters without a space: four of the nine
        // plus the mark fill the room of 5 exactly.
        QTest::newRow("between Han characters")
            << QStringLiteral("研究并解释一个问题") << 5 << QStringLiteral("研究并解…");
    }
    // Room counted in characters, "…" included.
    void elidedAtLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(int, room);
        // The rule doesn't measure text itself but asks the caller whether a candidate fits. The
        // candidate already contains the mark, so a predicate must not reserve space for it again.
        QTEST(chat_screens::elidedAtLineBreak(text, [room](const QString &shown) { return shown.size() <= room; }),
              "expected");
    }

    // The limit is 180 UTF-16 units of the original text. The three dots come on top, so a
    // shortened text can be 183 units long.
    void shortErrors_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("boom") << QStringLiteral("boom");
        // One leading prefix is removed and the second stays, so stripping must not be done in a
        // loop.
        QTest::newRow("prefix once") << QStringLiteral("Exception: Exception: x") << QStringLiteral("Exception: x");
        QTest::newRow("500") << QString(500, u'a') << QString(180, u'a') + QStringLiteral("...");
        // The limit is inclusive: a text of exactly 180 units comes back without dots.
        QTest::newRow("180 stays") << QString(180, u'b') << QString(180, u'b');
        // A pair straddling the cut is left out whole.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The emoji takes two UTF-16 units, here at positions 179 and 180 counted from zero. A cut
        // after 180 units would keep the first half alone, so the text ends at 179 units instead.
        QTest::newRow("surrogate") << QString(179, u'c') + emoji + QStringLiteral("tail")
                                   << QString(179, u'c') + QStringLiteral("...");
        // With 178 letters before it, the pair fills units 179 and 180 and ends right at the
        // limit, so it is kept whole and just the tail goes.
        QTest::newRow("pair before cut") << QString(178, u'c') + emoji + QStringLiteral("tail")
                                         << QString(178, u'c') + emoji + QStringLiteral("...");
    }
    void shortErrors()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(chat_screens::shortErrorText(input), expected);
    }

    // The rows sit on both sides of each step: 169 gives one placeholder and 170 two, 259 gives
    // two and 260 three. The two steps are 90 apart.
    void skeletonCounts_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("count");
        QTest::newRow("150") << 150.0 << 1;
        QTest::newRow("169") << 169.0 << 1;
        QTest::newRow("170") << 170.0 << 2;
        QTest::newRow("259") << 259.0 << 2;
        QTest::newRow("260") << 260.0 << 3;
        QTest::newRow("300") << 300.0 << 3;
    }
    void skeletonCounts()
    {
        QFETCH(double, height);
        QFETCH(int, count);
        QCOMPARE(chat_screens::skeletonPlaceholderCount(height), count);
    }

    // The two flags are independent: a message can have actions without visible content, and
    // visible content without actions. The rows cover all four combinations.
    void viewStates_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("actions");
        QTest::newRow("empty completed") << assistant(QString()) << false << false;
        ChatMessage withRef = assistant(QString());
        // A single reference, even one with no fields filled in, is enough to offer actions on an
        // answer without text.
        withRef.ragResult = RAGResultInfo{{ReferenceChunk{}}};
        QTest::newRow("empty with reference") << withRef << false << true;
        ChatMessage tool = assistant(QStringLiteral("<tool_calls>{\"name\":\"x\"}</tool_calls>"));
        // The state is built from the content as given, so the text is first passed through
        // displayedText, as a caller would have to do. With the tool call markup removed nothing
        // is left, and the row expects the same result as an empty answer.
        tool.content = chat_screens::displayedText(tool);
        QTest::newRow("tool call only") << tool << false << false;
        QTest::newRow("text") << assistant(QStringLiteral("hi")) << true << true;
        ChatMessage streaming = assistant(QStringLiteral("hi"), MessageStatus::streaming);
        // The builder sets just the status; this flag is a separate field, and a running answer
        // carries both. Its text is shown while the actions wait.
        streaming.isStreaming = true;
        QTest::newRow("streaming") << streaming << true << false;
        // An interrupted answer keeps its text on screen but offers no actions, although it is no
        // longer streaming.
        QTest::newRow("interrupted") << assistant(QStringLiteral("hi"), MessageStatus::connectionInterrupted) << true
                                     << false;
        // An error offers actions even when no text arrived, unlike an empty completed answer.
        QTest::newRow("error") << assistant(QString(), MessageStatus::error) << false << true;
        ChatMessage user = assistant(QStringLiteral("hi"));
        // The role alone changes the outcome: the same completed text as in the "text" row has
        // actions for an assistant and none for a user.
        user.role = MessageRole::user;
        QTest::newRow("user") << user << true << false;
        ChatMessage cancelled = assistant(QString(), MessageStatus::cancelled);
        QTest::newRow("cancelled no record") << cancelled << false << false;
        // A cancelled status is not enough by itself. It is the cancellation record that turns the
        // actions on, so this row and the one above differ in that field alone.
        cancelled.cancellation = RunCancellation{RunCancellationReason::userRequested};
        QTest::newRow("cancelled record") << cancelled << false << true;
    }
    void viewStates()
    {
        QFETCH(ChatMessage, message);
        QFETCH(bool, visible);
        QFETCH(bool, actions);
        const chat_screens::LLMMessageViewState state = chat_screens::LLMMessageViewState::fromMessage(message);
        QCOMPARE(state.hasVisibleContent, visible);
        QCOMPARE(state.showActions, actions);
    }

    // Steps build on one message, so the order matters: the prompt and completion counts set first
    // are still there when usage is added, and show which source wins.
    void tokensAndRatings()
    {
        ChatMessage m = assistant(QStringLiteral("x"));
        QCOMPARE(chat_screens::messageTokenCount(m), 0);
        m.promptTokens = 12;
        m.completionTokens = 30;
        QCOMPARE(chat_screens::messageTokenCount(m), 42);
        m.usage = UsageInfo{5, 5, 0};
        // Once usage is present its total is taken as it stands, even zero: neither its own 5 + 5
        // nor the earlier 12 + 30 = 42 is used instead.
        QCOMPARE(chat_screens::messageTokenCount(m), 0);
        m.usage = UsageInfo{5, 5, 11};
        // The reported total of 11 wins over the sum of its parts, 10.
        QCOMPARE(chat_screens::messageTokenCount(m), 11);
        // Pressing the button that is already active clears the rating to 0; pressing the other
        // one switches straight over, from -1 to 1 or from 1 to -1.
        QCOMPARE(chat_screens::likePressRating(1), 0);
        QCOMPARE(chat_screens::likePressRating(-1), 1);
        QCOMPARE(chat_screens::likePressRating(std::nullopt), 1);
        QCOMPARE(chat_screens::dislikePressRating(1), -1);
        QCOMPARE(chat_screens::dislikePressRating(-1), 0);
        // A stored value outside the usual range counts as "not disliked yet", so the press sets
        // -1 rather than clearing.
        QCOMPARE(chat_screens::dislikePressRating(7), -1);
    }

    // An expected text has three parts: a sentence chosen by the code, a space and a hint chosen
    // by the recovery action, then the diagnostic number. Code and action vary independently, as
    // in the quota row with its storage hint.
    void failureTexts_data()
    {
        QTest::addColumn<std::optional<AgentFailureInfo>>("info");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("timeout network")
            << std::optional(agentFailure(4003, AgentRecoveryAction::checkNetwork))
            << QStringLiteral("AI 请求超时，已有内容会保留，请稍后重试 请检查网络连接后重试。（诊断编号：QX-4003）");
        QTest::newRow("quota storage")
            << std::optional(agentFailure(6004, AgentRecoveryAction::freeStorage))
            << QStringLiteral(
                   "当前额度或服务容量不足，请稍后重试或检查积分 请释放本机存储空间后重试。（诊断编号：QX-6004）");
        QTest::newRow("credentials")
            << std::optional(agentFailure(3005, AgentRecoveryAction::updateCredentials))
            << QStringLiteral("登录状态或模型凭据不可用，请检查配置后重试 请更新模型凭据后重试。（诊断编号：QX-3005）");
        // Codes 0 and 1 get the general sentence and are shown as 2000, so neither raw number
        // reaches the user.
        QTest::newRow("code 0")
            << std::optional(agentFailure(0, AgentRecoveryAction::retryRun))
            << QStringLiteral(
                   "AI 请求未能完成，已有内容会保留，请重试或联系支持 请直接重试本轮任务。（诊断编号：QX-2000）");
        QTest::newRow("code 1") << std::optional(agentFailure(1, AgentRecoveryAction::contactSupport))
                                << QStringLiteral("AI 请求未能完成，已有内容会保留，请重试或联系支持 "
                                                  "若问题持续，请联系支持并提供诊断编号。（诊断编号：QX-2000）");
        // 2002 shares the leading 2 with the general number 2000 but has its own sentence and
        // keeps its own number.
        QTest::newRow("2002 is connection")
            << std::optional(agentFailure(2002, AgentRecoveryAction::restartNodeAgent))
            << QStringLiteral(
                   "暂时无法连接 AI 服务，已有内容会保留，请稍后重试 请重启 Node Agent 后重试。（诊断编号：QX-2002）");
        // An absent failure reads exactly like code 1 with contactSupport, so the user is still
        // given a hint and a number to quote.
        QTest::newRow("none")
            << std::optional<AgentFailureInfo>()
            << QStringLiteral("AI 请求未能完成，已有内容会保留，请重试或联系支持 若问题持续，请联系支持并提供诊断编号。（诊断编号：QX-2000）");
        // clang-format on
    }
    void failureTexts()
    {
        QFETCH(std::optional<AgentFailureInfo>, info);
        QFETCH(QString, expected);
        QCOMPARE(chat_screens::localizedStreamFailureMessage(kMessageViewFallbacks, info), expected);
    }

    void toolFailureTexts()
    {
        QCOMPARE(chat_screens::localizedToolFailureMessage(kMessageViewFallbacks, 4001),
                 QStringLiteral("工具执行失败；本轮已有内容已保留，可检查工具配置后重试（诊断编号：QX-4001）"));
        // Without a code the number falls back to 2000, the same one that code 1 gets with the
        // English table below.
        QVERIFY(chat_screens::localizedToolFailureMessage(kMessageViewFallbacks, std::nullopt)
                    .endsWith(QStringLiteral("（诊断编号：QX-2000）")));
        // A table's own wording is used with both placeholders.
        const I18nService english(
            {{QStringLiteral("llm.tool_failure.message"), QStringLiteral("Tool failed")},
             {QStringLiteral("llm.tool_failure.with_diagnostic"), QStringLiteral("{message} (ID: {code})")}},
            tessaramundelion::common::LANGUAGE_EN_US);
        QCOMPARE(chat_screens::localizedToolFailureMessage(english, 1), QStringLiteral("Tool failed (ID: QX-2000)"));
        QCOMPARE(chat_screens::cancellationText(kMessageViewFallbacks, RunCancellationReason::superseded),
                 QStringLiteral("Run was replaced by a newer request"));
    }

    void sourceLabels()
    {
        WebSearchResult result;
        // The title is left empty, so the address has to serve as the title. The separate address
        // line is then dropped, as it would show the same text twice.
        result.results = {WebSearchItem{QString(), QStringLiteral("https://a.example/x"), QString()}};
        QCOMPARE(chat_screens::webSearchStorageKey(result), QStringLiteral("web-search--1-0"));
        QCOMPARE(chat_screens::webResultTitle(result.results[0]), QStringLiteral("https://a.example/x"));
        QVERIFY(!chat_screens::webResultShowsUrlLine(result.results[0]));
        QVERIFY(
            chat_screens::webResultShowsUrlLine(WebSearchItem{QStringLiteral("T"), QStringLiteral("u"), QString()}));
        QCOMPARE(chat_screens::relevancePercent(0.42), std::optional(42));
        // Halves round up: 0.875 is 87.5 percent and gives 88, and 0.005 is 0.5 percent and gives
        // 1 rather than 0.
        QCOMPARE(chat_screens::relevancePercent(0.875), std::optional(88));
        QCOMPARE(chat_screens::relevancePercent(0.005), std::optional(1));
        // Zero and negative scores give no percentage at all, so a caller must handle the empty
        // case instead of printing 0.
        QCOMPARE(chat_screens::relevancePercent(0), std::nullopt);
        QCOMPARE(chat_screens::relevancePercent(-1), std::nullopt);

        ReferenceChunk reference;
        reference.documentId = QStringLiteral("doc");
        // With no file attached, the heading falls back to the document id; once a file is set
        // below, its trimmed name takes over.
        QCOMPARE(chat_screens::referenceHeading(reference), QStringLiteral("doc"));
        // The flag decides what can appear: without it both references get the open mark, and with
        // it the answer is a download or nothing.
        QCOMPARE(chat_screens::referenceTrailing(reference, false), chat_screens::ReferenceTrailing::openMark);
        QCOMPARE(chat_screens::referenceTrailing(reference, true), chat_screens::ReferenceTrailing::none);
        ReferenceFile file;
        file.fileName = QStringLiteral(" a.pdf ");
        file.providerPeerIds = {QStringLiteral("peer")};
        file.knowledgeBaseRouteId = currentRoute();
        file.fileContentRouteId = currentRoute(2);
        reference.file = file;
        QCOMPARE(chat_screens::referenceHeading(reference), QStringLiteral("a.pdf"));
        // Key epoch 2 is not current: no download.
        QCOMPARE(chat_screens::referenceTrailing(reference, false), chat_screens::ReferenceTrailing::openMark);
        QCOMPARE(chat_screens::referenceTrailing(reference, true), chat_screens::ReferenceTrailing::none);
        // Just the content route changes here, from epoch 2 to 1, and that alone turns "none" into
        // a download. The knowledge base route was current all along.
        reference.file->fileContentRouteId = currentRoute();
        QCOMPARE(chat_screens::referenceTrailing(reference, true), chat_screens::ReferenceTrailing::download);
        // The identity is algorithm version, key epoch and digest in hex, joined by dashes.
        // Replacing the 32 pairs of zeros with 0f writes out the digest of 32 bytes.
        QCOMPARE(chat_screens::referenceDownloadIdentity(currentRoute()),
                 QStringLiteral("1-1-") + QString(64, u'0').replace(QStringLiteral("00"), QStringLiteral("0f")));
    }

    // Outer blanks are trimmed and each forbidden mark becomes one underscore, so the length is
    // kept: nine marks give nine underscores. " a:b?.pdf " loses its two blanks and becomes
    // "a_b_.pdf".
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // clang-format off
        QTest::newRow("trim and colon") << QStringLiteral(" a:b?.pdf ") << QStringLiteral("a_b_.pdf");
        QTest::newRow("all marks") << QStringLiteral("/\\:*?\"<>|") << QStringLiteral("_________");
        // A name with nothing left after trimming gets a fixed fallback, so the result is not
        // empty.
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("download");
        QTest::newRow("empty") << QString() << QStringLiteral("download");
        QTest::newRow("unicode kept") << QStringLiteral("报告 v2.docx") << QStringLiteral("报告 v2.docx");
        // clang-format on
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(chat_screens::safeReferenceFileName(name), safe);
    }

    // Follows one machine through declining, approving, failing, pausing and completing. A
    // destination, a transfer id and a consent belong together: they survive a failure or a pause
    // and are dropped together on declining or completing.
    void downloadMachine()
    {
        chat_screens::ReferenceDownloadMachine machine;
        int drawn = 0;
        // Numbering the ids makes it visible how often the machine asked for one. The id must be
        // drawn just when a new declaration is needed.
        const auto newId = [&] { return QStringLiteral("id-%1").arg(++drawn); };
        QVERIFY(!machine.busy());
        QCOMPARE(machine.startDestination(), QString());
        machine.setPicking(true);
        QVERIFY(machine.busy());
        machine.setPicking(false);
        // A new destination asks; declining forgets everything.
        QVERIFY(machine.needsDeclaration(QStringLiteral("/d/a.pdf"), newId));
        machine.setConfirming(true);
        machine.declined();
        QVERIFY(!machine.busy());
        QCOMPARE(machine.hold().destination(), QString());
        QCOMPARE(machine.hold().transferId(), QString());
        // Approve, download, fail: resumable with the same id and consent.
        QVERIFY(machine.needsDeclaration(QStringLiteral("/d/a.pdf"), newId));
        lan::P2PFileTransferConsent consent;
        // The first id went to the declined attempt, so this transfer is the second one drawn. The
        // consent has to name that same id.
        consent.set_transfer_id("id-2");
        machine.approved(consent);
        machine.started();
        QCOMPARE(machine.phase(), chat_screens::ReferenceDownloadMachine::Phase::downloading);
        QVERIFY(!machine.resumable());
        machine.failed();
        QVERIFY(machine.resumable());
        QCOMPARE(machine.startDestination(), QStringLiteral("/d/a.pdf"));
        // Same destination and a consent still held: no new question. No id is drawn either, or
        // the declaration near the end would get id-4 instead of id-3.
        QVERIFY(!machine.needsDeclaration(machine.startDestination(), newId));
        QCOMPARE(machine.hold().transferId(), QStringLiteral("id-2"));
        QCOMPARE(machine.consent()->transfer_id(), "id-2");
        // Pause keeps it too.
        machine.started();
        machine.paused();
        QVERIFY(machine.resumable());
        QCOMPARE(machine.startDestination(), QStringLiteral("/d/a.pdf"));
        // A completed stream forgets the transfer: path and declaration again.
        machine.started();
        machine.completed();
        QVERIFY(!machine.resumable());
        QCOMPARE(machine.startDestination(), QString());
        // The same path as before, but the completed transfer was forgotten, so it counts as new
        // and must be declared again.
        QVERIFY(machine.needsDeclaration(QStringLiteral("/d/a.pdf"), newId));
        QCOMPARE(machine.hold().transferId(), QStringLiteral("id-3"));
        // The new id exists before the user has agreed; the consent stays empty until approved is
        // called, and the old one must not carry over.
        QVERIFY(!machine.consent());
    }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp has its meta code
// compiled in the same unit, after the class.
APP_TEST(TestMessageViewRules)
#include "test_message_view_rules.moc"
