/*
 * Checks the texts, icons and widgets that present one run: its route receipts, context window,
 * timing, instruction sources, tool calls, artifacts, metrics and concept graph. The builder
 * functions at the top make fully populated sample values, and the tests copy one, change the
 * fields under test and compare the result. The first class calls the label functions directly,
 * while the second builds the widgets from the same samples and reads back what they show.
 * Expected strings come from an i18n service without tables, except in the screenshot test, which
 * loads a real language and renders each section to an image.
 */
#include "core/debug/keys/llm.h"
#include "core/i18n/i18n_service.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/presentation/screens/message_view_rules.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"
#include "features/llm/ui/widgets/chat/workspace/concept_graph_section.h"
#include "features/llm/ui/widgets/chat/workspace/execution_route_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_context_sections.h"
#include "features/llm/ui/widgets/chat/workspace/run_entity_tiles.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtGui/QAccessible>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>

namespace tc = tessaramundelion::common;

namespace {

// No tables: every text is its built-in (zh_CN) fallback.
const I18nService kSectionFallbacks;

// Baseline receipt whose numbers reappear in the expected texts: revision 3 becomes "版本 3", and
// the three time limits become one fact line. Charge and failure fields keep their defaults, so a
// test that needs a charge or failure text must set them itself. Changing a value here breaks
// literals in several tests.
ExecutionRouteReceiptView sectionReceipt(const QString &id)
{
    ExecutionRouteReceiptView r;
    r.receiptId = id;
    r.runId = QStringLiteral("run-1");
    r.revision = 3;
    r.route = ExecutionRouteKind::lan;
    r.state = RouteReceiptState::executing;
    r.cleanupState = RouteCleanupState::inProgress;
    r.queueMillisBudget = 100;
    r.executionMillisBudget = 2000;
    r.cpuMillisBudget = 1500;
    r.requestBytesBudget = 4096;
    r.responseBytesBudget = 8192;
    r.gpuBytesBudget = 0;
    // The texts show how many attempts there are, not their ids: these two give "尝试 2" in the
    // audit line.
    r.attempts = {QStringLiteral("a1"), QStringLiteral("a2")};
    r.digest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    return r;
}

// Builds the state a route section is constructed from. The defaults describe a state with no
// receipts, no failure code and polling still running, so each call names just what departs from
// that.
ExecutionRouteViewState routeState(ExecutionRoutePhase phase, QList<ExecutionRouteReceiptView> receipts = {},
                                   std::optional<ExecutionRouteFailureCode> failure = std::nullopt,
                                   bool exhausted = false)
{
    ExecutionRouteViewState s;
    s.phase = phase;
    s.receipts = std::move(receipts);
    s.failure = failure;
    s.pollingExhausted = exhausted;
    return s;
}

// Sample with each optional part of the facts line filled in, so tests can clear fields and watch
// parts vanish. With 48000 used, a limit of 192000 gives a bar of exactly 0.25, which is why the
// section test replaces the limit set here.
RunContextWindowInfo contextWindow()
{
    RunContextWindowInfo info;
    info.metadataSource = RunContextWindowMetadataSource::verifiedProvider;
    info.modelWindowTokens = 200000;
    info.usedTokens = 48000;
    info.compactionThresholdTokens = 150000;
    info.limitTokens = 160000;
    info.recentTargetTokens = 24000;
    // Longer than the eight characters a short id keeps, so it shows as "win-abcd". The previous
    // id below has exactly eight characters and shows whole.
    info.currentWindowId = QStringLiteral("win-abcdef123");
    info.previousWindowId = QStringLiteral("win-0987");
    info.lifecycle = RunContextWindowLifecycle::checkpointCreated;
    info.compressionRecommended = true;
    return info;
}

// The six phases add up to the total: 420 + 6400 + 3100 + 900 + 1200 + 325 = 12345. Prompt and
// completion tokens add up too, 18000 + 2400 = 20400. Keep both sums when editing, or the sample
// stops describing a consistent run. Counters not set here are expected to print as 0.
RunExecutionTiming timing()
{
    RunExecutionTiming t;
    t.totalDurationMs = 12345;
    t.timeToFirstOutputMs = 850;
    t.beforeFirstModelRequestMs = 420;
    t.modelSamplingMs = 6400;
    t.toolBlockingMs = 3100;
    t.concurrentModelToolMs = 900;
    t.betweenModelRequestsMs = 1200;
    t.afterLastModelRequestMs = 325;
    t.modelRequestCount = 4;
    t.modelRetryCount = 1;
    t.toolCallCount = 6;
    t.promptTokenCount = 18000;
    t.completionTokenCount = 2400;
    t.totalTokenCount = 20400;
    t.restartRecoveryDecision = RunRestartRecoveryDecision::resumedFromCheckpoint;
    return t;
}

// The order matters, because tests pick entries by index: the first is an untruncated platform
// source, the second a truncated project file. The braces fill fields by position, so reordering
// the members of RunInstructionSource would change what these values mean.
QList<RunInstructionSource> sources()
{
    return {
        {QStringLiteral("platform:policy"), RunInstructionSourceKind::platformPolicy,
         RunInstructionTrustLevel::platform,
         QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"), 2048, false},
        {QStringLiteral("project/Instructions.md"), RunInstructionSourceKind::projectInstructions,
         RunInstructionTrustLevel::userConfigured,
         QStringLiteral("60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752"), 131072, true},
    };
}

// A call that finished normally, with no terminal, source or failure code. It leaves the success
// flag at its default, and the tile test expects such a call to show neither failure text nor an
// error icon.
RunToolCall toolCall(const QString &name)
{
    RunToolCall call;
    call.id = QStringLiteral("call-1");
    call.name = name;
    call.status = RunToolCallStatus::completed;
    call.outcome = ToolCallOutcome::completed;
    return call;
}

// Builds concepts n1 to n<nodes> and a chain of relations n1 → n2 → n3 and so on. The two counts
// are independent: with edges equal to or above nodes, some relations end at an id that has no
// concept, which is how the raw id fallback gets tested. Odd concepts get a summary and odd
// relations get a label; even ones leave them empty to exercise the fallbacks.
ProjectConceptGraph graph(int nodes, int edges, bool english = false)
{
    ProjectConceptGraph g;
    // Indexed by i % 5 with i starting at 1, so n1 is a task, n2 a decision and n5 the first file.
    // The section test relies on this for its icon and tooltip checks.
    static const char *const kKinds[] = {"file", "task", "decision", "term", "other"};
    for (int i = 1; i <= nodes; ++i)
        g.concepts.append({QStringLiteral("n%1").arg(i),
                           (english ? QStringLiteral("Node %1") : QStringLiteral("节点 %1")).arg(i),
                           QString::fromLatin1(kKinds[i % 5]), i % 2 ? QStringLiteral("摘要 %1").arg(i) : QString()});
    for (int i = 1; i <= edges; ++i)
        g.relations.append({QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i + 1),
                            QStringLiteral("depends_on"),
                            i % 2 ? (english ? QStringLiteral("depends on") : QStringLiteral("依赖")) : QString(),
                            QString(), (english ? QStringLiteral("Secondary %1") : QStringLiteral("次要 %1")).arg(i)});
    return g;
}

// Adding the content to the layout makes it a child of the returned frame, so deleting the frame
// deletes the content too. The caller owns the frame. The stretch takes up spare height, which
// keeps the content at the top instead of spread out.
QWidget *frameAt(int width, QWidget *content)
{
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(content);
    column->addStretch(1);
    // The height of 100 is a placeholder. The screenshot test replaces it once the real height for
    // this width can be measured.
    frame->resize(width, 100);
    return frame;
}

// The section's re-read button, found by its key.
QToolButton *routeRefreshButton(const QWidget &section)
{
    // findChild searches nested children as well and returns null when none carries the key.
    // Callers use the result directly, so the section has to build its button in the phase under
    // test.
    return section.findChild<QToolButton *>(MCPDebugKeys::llmExecutionRoutesRetry());
}

} // namespace

// Tests of functions that turn run data into text or icon values, without building a widget. Qt
// Test runs each private slot as a test, and a slot ending in _data supplies the rows for the slot
// with the same name minus that ending, so the two must be renamed together.
class TestRunWorkspaceLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // enumName yields the type name, a dot and the value name. The strings are written out in
    // full, so renaming an enum or one of its values fails here.
    void enumerationTexts()
    {
        QCOMPARE(enumName(RouteDhtChargeDisposition::paid), QStringLiteral("RouteDhtChargeDisposition.paid"));
        QCOMPARE(enumName(RouteFailureReason::circuitOpen), QStringLiteral("RouteFailureReason.circuitOpen"));
        QCOMPARE(enumName(RunContextWindowLifecycle::checkpointRestored),
                 QStringLiteral("RunContextWindowLifecycle.checkpointRestored"));
        QCOMPARE(enumName(RunContextWindowMetadataSource::conservativeFallback),
                 QStringLiteral("RunContextWindowMetadataSource.conservativeFallback"));
        QCOMPARE(enumName(TerminalIsolationMode::workspaceWrite),
                 QStringLiteral("TerminalIsolationMode.workspaceWrite"));
        QCOMPARE(enumName(TerminalProcessState::orphaned), QStringLiteral("TerminalProcessState.orphaned"));
        QCOMPARE(enumName(TerminalMode::pty), QStringLiteral("TerminalMode.pty"));
        QCOMPARE(enumName(ToolCallOutcome::blocked), QStringLiteral("ToolCallOutcome.blocked"));
        // Pins the numeric values as well as the names. Inserting a value earlier in either enum
        // would shift these numbers and fail the test, even though the names still match.
        QCOMPARE(int(RouteDhtChargeDisposition::paid), 2);
        QCOMPARE(int(RouteFailureReason::circuitOpen), 15);
    }

    // Samples one or two entries from each route table. The last two checks cast numbers that have
    // no entry, so the lookups have to handle a value outside their table and return the "未知" text
    // rather than index with it directly.
    void routeTables()
    {
        QCOMPARE(run_workspace::routeKindLabel(kSectionFallbacks, ExecutionRouteKind::sharingNetworkPendingChoice),
                 QStringLiteral("显式共享算力（等待节点）"));
        QCOMPARE(run_workspace::routeKindLabel(kSectionFallbacks, ExecutionRouteKind::sharingNetwork),
                 QStringLiteral("共享算力执行"));
        QCOMPARE(run_workspace::routeStateLabel(kSectionFallbacks, RouteReceiptState::reservingResources),
                 QStringLiteral("正在预留资源"));
        QCOMPARE(run_workspace::routeStateLabel(kSectionFallbacks, RouteReceiptState::resultUnknown),
                 QStringLiteral("结果未知"));
        QCOMPARE(run_workspace::routeStageLabel(kSectionFallbacks, RouteFailureStage::dhtResolution),
                 QStringLiteral("共享算力解析"));
        QCOMPARE(run_workspace::routeReasonLabel(kSectionFallbacks, RouteFailureReason::sensitiveDataLocalOnly),
                 QStringLiteral("敏感数据禁止远程路由"));
        QCOMPARE(run_workspace::routeCleanupLabel(kSectionFallbacks, RouteCleanupState::failed),
                 QStringLiteral("失败"));
        QCOMPARE(run_workspace::routeChargeLabel(kSectionFallbacks, RouteDhtChargeDisposition::zeroPrice),
                 QStringLiteral("零价共享算力"));
        // Values outside a table read the generic fallback.
        QCOMPARE(run_workspace::routeReasonLabel(kSectionFallbacks, RouteFailureReason(99)), QStringLiteral("未知"));
        QCOMPARE(run_workspace::routeChargeLabel(kSectionFallbacks, RouteDhtChargeDisposition(7)),
                 QStringLiteral("未知"));
    }

    // A row holds the code as an int, with -1 meaning that no code was given. That case and the
    // internal failure expect the same general text.
    void failureLabels_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << -1 << QStringLiteral("无法读取权威回执");
        QTest::newRow("transport") << int(ExecutionRouteFailureCode::transport)
                                   << QStringLiteral("Node Agent 连接不可用");
        QTest::newRow("protocol") << int(ExecutionRouteFailureCode::protocolViolation)
                                  << QStringLiteral("回执完整性校验失败");
        QTest::newRow("authority") << int(ExecutionRouteFailureCode::authorityChanged)
                                   << QStringLiteral("身份或空间已变化");
        QTest::newRow("notFound") << int(ExecutionRouteFailureCode::notFound) << QStringLiteral("Run 或回执不存在");
        QTest::newRow("timeout") << int(ExecutionRouteFailureCode::timeout) << QStringLiteral("读取回执超时");
        QTest::newRow("unavailable") << int(ExecutionRouteFailureCode::unavailable)
                                     << QStringLiteral("路由审计暂不可用");
        QTest::newRow("internal") << int(ExecutionRouteFailureCode::internal) << QStringLiteral("无法读取权威回执");
    }
    void failureLabels()
    {
        QFETCH(int, code);
        // Turns the -1 marker into an empty optional before the cast, so the label function never
        // sees -1 as a code. The explicit std::optional on the right gives both branches a common
        // type.
        const auto failure = code < 0 ? std::nullopt : std::optional(ExecutionRouteFailureCode(code));
        // QTEST compares the value with the column of that name in the current row, so the string
        // has to match the name passed to addColumn.
        QTEST(run_workspace::routeFailureLabel(kSectionFallbacks, failure), "label");
    }

    // Shows which parts of the subtitle are conditional. State and revision are in each row. The
    // usage part needs a limit above zero: limit 5 with 2 used gives "电量 2/5", while limit 0 drops
    // it. The disposition text is left out for notApplicable but kept for zeroPrice.
    void receiptTexts_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("charge");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QStringList>("subtitle");
        QTest::addColumn<QString>("audit");
        QTest::newRow("paid, no limit") << qint64(0) << qint64(0) << int(RouteDhtChargeDisposition::paid)
                                        << QStringLiteral("abc")
                                        << QStringList{QStringLiteral("执行中"), QStringLiteral("版本 3"),
                                                       QStringLiteral("付费共享算力")}
                                        << QStringLiteral("尝试 2 · 回执 abc");
        // Sixty-four characters of digest are cut to twelve in the audit line. The other two rows
        // cover the edges: a digest of three characters and one of exactly twelve both appear
        // unchanged.
        QTest::newRow("limit 5") << qint64(5) << qint64(2) << int(RouteDhtChargeDisposition::notApplicable)
                                 << QString(64, QLatin1Char('f'))
                                 << QStringList{QStringLiteral("执行中"), QStringLiteral("版本 3"),
                                                QStringLiteral("电量 2/5")}
                                 << QStringLiteral("尝试 2 · 回执 ffffffffffff");
        QTest::newRow("twelve") << qint64(1) << qint64(1) << int(RouteDhtChargeDisposition::zeroPrice)
                                << QStringLiteral("0123456789ab")
                                << QStringList{QStringLiteral("执行中"), QStringLiteral("版本 3"),
                                               QStringLiteral("电量 1/1"), QStringLiteral("零价共享算力")}
                                << QStringLiteral("尝试 2 · 回执 0123456789ab");
    }
    void receiptTexts()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, used);
        QFETCH(int, charge);
        QFETCH(QString, digest);
        ExecutionRouteReceiptView r = sectionReceipt(QStringLiteral("r1"));
        r.maximumChargeUnits = limit;
        r.usedChargeUnits = used;
        r.chargeDisposition = RouteDhtChargeDisposition(charge);
        r.digest = digest;
        QTEST(run_workspace::receiptSubtitleParts(kSectionFallbacks, r), "subtitle");
        // The audit line is read from the end because an optional failure fact can shift the
        // positions of the facts before it.
        QTEST(run_workspace::receiptFacts(kSectionFallbacks, r).last(), "audit");
    }

    // Without a failure there are four facts: cleanup, time limits, data limits and audit. A
    // failure stage and reason add a fifth at index 1, straight after cleanup, so code that reads
    // later facts by index has to allow for the shift.
    void receiptFailureFact()
    {
        ExecutionRouteReceiptView r = sectionReceipt(QStringLiteral("r1"));
        QStringList facts = run_workspace::receiptFacts(kSectionFallbacks, r);
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts.at(0), QStringLiteral("资源清理：进行中"));
        QCOMPARE(facts.at(1), QStringLiteral("时间上限：排队 100 ms · 执行 2000 ms · CPU 1500 ms"));
        QCOMPARE(facts.at(2), QStringLiteral("数据上限：请求 4096 B · 响应 8192 B · GPU 0 B"));
        // The receipt still has its default charge disposition here, so the accessible label ends
        // after the cleanup text, with no charge name and no usage figures.
        QCOMPARE(run_workspace::receiptAccessibleLabel(kSectionFallbacks, r),
                 QStringLiteral("局域网执行，执行中，资源清理：进行中"));

        // Sets failure and charge together to fix their order in the accessible label: failure
        // stage and reason first, then the charge name, then used over limit as "2/5".
        r.failureStage = RouteFailureStage::reservation;
        r.failureReason = RouteFailureReason::noSlotAvailable;
        r.chargeDisposition = RouteDhtChargeDisposition::paid;
        r.maximumChargeUnits = 5;
        r.usedChargeUnits = 2;
        facts = run_workspace::receiptFacts(kSectionFallbacks, r);
        QCOMPARE(facts.size(), 5);
        QCOMPARE(facts.at(1), QStringLiteral("失败：资源预留 · 没有可用槽位"));
        QCOMPARE(run_workspace::receiptAccessibleLabel(kSectionFallbacks, r),
                 QStringLiteral("局域网执行，执行中，资源清理：进行中，资源预留，没有可用槽位，付费共享算力，2/5"));
    }

    // The rows sit on both sides of each format change: whole milliseconds below 1000, two
    // decimals of a second below 10000, one decimal from there on.
    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 ms");
        QTest::newRow("500") << qint64(500) << QStringLiteral("500 ms");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999 ms");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1.00 s");
        QTest::newRow("1234") << qint64(1234) << QStringLiteral("1.23 s");
        // The format is chosen from the milliseconds before rounding. 9999 is still in the
        // two-decimal range, and 9.999 then rounds up to "10.00 s", while 10000 gives "10.0 s".
        QTest::newRow("9999") << qint64(9999) << QStringLiteral("10.00 s");
        QTest::newRow("10000") << qint64(10000) << QStringLiteral("10.0 s");
        QTest::newRow("12345") << qint64(12345) << QStringLiteral("12.3 s");
        QTest::newRow("59999") << qint64(59999) << QStringLiteral("60.0 s");
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QTEST(run_workspace::durationLabel(ms), "text");
    }

    // Blanks are trimmed before the cut to eight characters. If the cut came first, the leading
    // blank in the first row would use up one place and leave seven letters. An id made of blanks
    // alone becomes an empty string.
    void windowIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shortId");
        // clang-format off
        QTest::newRow("trimmed") << QStringLiteral(" abcdefghij ") << QStringLiteral("abcdefgh");
        QTest::newRow("eight") << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgh");
        QTest::newRow("nine") << QStringLiteral("abcdefghi") << QStringLiteral("abcdefgh");
        QTest::newRow("short") << QStringLiteral("  ab ") << QStringLiteral("ab");
        QTest::newRow("empty") << QStringLiteral("   ") << QString();
        // clang-format on
    }
    void windowIds()
    {
        QFETCH(QString, id);
        QTEST(run_workspace::shortWindowId(id), "shortId");
    }

    // A zero or negative limit gives 0.0, so no division by zero reaches a progress bar. Otherwise
    // the ratio is held between 0 and 1: 300 of 200 gives 1.0, -3 of 200 gives 0.0, and 50 of 200
    // stays 0.25.
    void fractions()
    {
        QCOMPARE(run_workspace::clampedFraction(100, 0), 0.0);
        QCOMPARE(run_workspace::clampedFraction(100, -5), 0.0);
        QCOMPARE(run_workspace::clampedFraction(300, 200), 1.0);
        QCOMPARE(run_workspace::clampedFraction(-3, 200), 0.0);
        QCOMPARE(run_workspace::clampedFraction(50, 200), 0.25);
    }

    // One info value is changed step by step, and each comparison inherits the earlier changes.
    // Moving or removing a step alters the text expected by those after it.
    void contextWindowFactsTable()
    {
        RunContextWindowInfo info = contextWindow();
        QCOMPARE(run_workspace::contextWindowSummary(kSectionFallbacks, info), QStringLiteral("48000 / 160000 Tokens"));
        QCOMPARE(run_workspace::contextWindowFacts(kSectionFallbacks, info),
                 QStringLiteral("AI 服务已验证 · 模型窗口 200000 · 自动压缩阈值 150000 · 近期上下文目标 24000 · "
                                "本轮已整理上下文 · 窗口 win-abcd ← win-0987 · 已达到后台压缩阈值"));
        // Each cleared field has its own effect. A model window of 0, a missing lifecycle and an
        // unset recommendation drop their parts, an unspecified source still prints "未知", and an
        // empty previous id prints "-" because the current id is there to point from.
        info.modelWindowTokens = 0;
        info.previousWindowId.clear();
        info.metadataSource = RunContextWindowMetadataSource::unspecified;
        info.lifecycle.reset();
        info.compressionRecommended = false;
        QCOMPARE(run_workspace::contextWindowFacts(kSectionFallbacks, info),
                 QStringLiteral("未知 · 自动压缩阈值 150000 · 近期上下文目标 24000 · 窗口 win-abcd ← -"));
        // A current id made of blanks counts as missing and removes the whole window part, even
        // though a previous id is set on the next line.
        info.currentWindowId = QStringLiteral("  ");
        info.previousWindowId = QStringLiteral("prev");
        info.metadataSource = RunContextWindowMetadataSource::conservativeFallback;
        info.lifecycle = RunContextWindowLifecycle::initial;
        QCOMPARE(run_workspace::contextWindowFacts(kSectionFallbacks, info),
                 QStringLiteral("宿主保守边界 · 自动压缩阈值 150000 · 近期上下文目标 24000 · 初始窗口"));
        // The summary prints a limit of 0 as it is; the zero case is handled where the bar
        // fraction is computed, not in this text.
        info.limitTokens = 0;
        QCOMPARE(run_workspace::contextWindowSummary(kSectionFallbacks, info), QStringLiteral("48000 / 0 Tokens"));
        info.lifecycle = RunContextWindowLifecycle::checkpointRestored;
        // The lifecycle text can be checked at the end of the line because the earlier steps have
        // removed the window id part and the compression hint, which would otherwise follow it.
        QVERIFY(run_workspace::contextWindowFacts(kSectionFallbacks, info)
                    .endsWith(QStringLiteral("已恢复整理后的上下文")));
    }

    // The rows use plain numbers, so they also fix the numeric order of the decisions. 0 is a real
    // entry meaning not applicable and differs from 9, which is outside the table and reads "未知".
    void restartDecisions_data()
    {
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("label");
        QTest::newRow("unspecified") << 0 << QStringLiteral("不适用");
        QTest::newRow("resumed") << 1 << QStringLiteral("已从上下文存档恢复");
        QTest::newRow("checkpoint") << 2 << QStringLiteral("上下文存档不可用，已中断");
        QTest::newRow("unsafe") << 3 << QStringLiteral("不可安全重放，已中断");
        QTest::newRow("secret") << 4 << QStringLiteral("需要重新安全输入，已中断");
        QTest::newRow("beyond") << 9 << QStringLiteral("未知");
    }
    void restartDecisions()
    {
        QFETCH(int, decision);
        QTEST(run_workspace::restartDecisionLabel(kSectionFallbacks, RunRestartRecoveryDecision(decision)), "label");
    }

    // Checks the timing sample as one summary, six phases in the order the run passes through
    // them, and four lines of counters. Index 3 is the time when model and tools ran together, 900
    // ms in the sample.
    void timingTexts()
    {
        const RunExecutionTiming t = timing();
        QCOMPARE(run_workspace::timingSummary(kSectionFallbacks, t), QStringLiteral("总计 12.3 s · 首次输出 850 ms"));
        const QList<run_workspace::TimingPhase> phases = run_workspace::timingPhases(kSectionFallbacks, t);
        QCOMPARE(phases.size(), 6);
        QCOMPARE(phases.at(0).label, QStringLiteral("模型调用前"));
        QCOMPARE(phases.at(5).label, QStringLiteral("末次模型调用后"));
        QCOMPARE(phases.at(3).milliseconds, qint64(900));
        const QStringList lines = run_workspace::timingLines(kSectionFallbacks, t);
        QCOMPARE(lines.at(0), QStringLiteral("模型请求 4 · 重试 1 · 工具 6"));
        QCOMPARE(lines.at(1), QStringLiteral("Token 输入 18000 · 输出 2400 · 总计 20400"));
        QCOMPARE(lines.at(2), QStringLiteral("恢复 0 · 工具阻止 0 · 工具失败 0 · 重放 0 · 延迟激活 0 · 压缩 0/0"));
        QCOMPARE(lines.at(3), QStringLiteral("沙箱拒绝 0 · 重启决议 已从上下文存档恢复"));
    }

    void instructionSourceTexts()
    {
        // at() returns a reference into a temporary list that is gone after this statement.
        // Declaring the source by value makes a copy, which is also what lets the test modify it
        // below.
        RunInstructionSource source = sources().at(1);
        QCOMPARE(run_workspace::instructionKindLabel(kSectionFallbacks, source.kind), QStringLiteral("项目指令"));
        QCOMPARE(run_workspace::instructionSourceSubtitle(kSectionFallbacks, source),
                 QStringLiteral("用户配置 · 131072 B · 已截断\nSHA-256 ") + source.effectiveContentSha256);
        source.truncated = false;
        source.effectiveContentSha256.clear();
        source.kind = RunInstructionSourceKind::unspecified;
        source.trustLevel = RunInstructionTrustLevel::unspecified;
        // With an unspecified trust level the first line reads "未知", and the truncation note
        // disappears with its flag. The SHA-256 line stays even when the hash is empty, so the
        // subtitle keeps its two lines.
        QCOMPARE(run_workspace::instructionSourceSubtitle(kSectionFallbacks, source),
                 QStringLiteral("未知 · 131072 B\nSHA-256 "));
        QCOMPARE(run_workspace::instructionKindLabel(kSectionFallbacks, source.kind), QStringLiteral("未知"));
        QCOMPARE(run_workspace::instructionKindLabel(kSectionFallbacks, RunInstructionSourceKind(42)),
                 QStringLiteral("未知"));
        QCOMPARE(run_workspace::instructionTrustLabel(kSectionFallbacks, RunInstructionTrustLevel(42)),
                 QStringLiteral("未知"));
        QCOMPARE(run_workspace::instructionKindLabel(kSectionFallbacks, RunInstructionSourceKind::skillBundle),
                 QStringLiteral("已选择技能"));
        QCOMPARE(run_workspace::instructionKindLabel(kSectionFallbacks, RunInstructionSourceKind::persona),
                 QStringLiteral("身份与个性化"));
    }

    // Each row sets outcome, status, success flag and terminal state separately, because label,
    // icon and detail weigh them differently. In the process column -1 means the call has no
    // terminal at all, which is not the same as a terminal in state 0.
    void toolCallLabels_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("detail");
        const QString failure =
            QStringLiteral("工具执行失败；本轮已有内容已保留，可检查工具配置后重试（诊断编号：QX-2000）");
        // A terminal that is still running takes precedence over a failed outcome, a failed status
        // and a false success flag: label, icon and detail all describe the running process.
        QTest::newRow("running terminal, failed outcome")
            << int(ToolCallOutcome::failed) << int(RunToolCallStatus::failed) << false
            << int(TerminalProcessState::running) << QStringLiteral("执行中") << int(run_workspace::ToolCallIcon::sync)
            << QStringLiteral("后台终端进程仍在执行");
        // The label follows the outcome and still says completed, while the false success flag
        // alone switches the icon to error and brings in the failure text. With no code on the
        // call, that text carries the number 2000.
        QTest::newRow("completed, not successful")
            << int(ToolCallOutcome::completed) << int(RunToolCallStatus::completed) << false << -1
            << QStringLiteral("已完成") << int(run_workspace::ToolCallIcon::error) << failure;
        // When the outcome is unspecified the label comes from the status instead. The icon stays
        // the plain tool one and there is no detail.
        QTest::newRow("pending") << int(ToolCallOutcome::unspecified) << int(RunToolCallStatus::pending) << true << -1
                                 << QStringLiteral("等待执行") << int(run_workspace::ToolCallIcon::tool) << QString();
        QTest::newRow("unknown") << int(ToolCallOutcome::unspecified) << int(RunToolCallStatus::unspecified) << true
                                 << -1 << QStringLiteral("状态未知") << int(run_workspace::ToolCallIcon::tool)
                                 << QString();
        // A status number with no entry reads "已取消", unlike the unspecified status of the row
        // above, which has its own text.
        QTest::newRow("status beyond the table")
            << int(ToolCallOutcome::unspecified) << 12 << true << -1 << QStringLiteral("已取消")
            << int(run_workspace::ToolCallIcon::tool) << QString();
        QTest::newRow("blocked") << int(ToolCallOutcome::blocked) << int(RunToolCallStatus::blocked) << true << -1
                                 << QStringLiteral("已阻止") << int(run_workspace::ToolCallIcon::shield)
                                 << QStringLiteral("shell 已被宿主安全策略阻止");
        QTest::newRow("aborted") << int(ToolCallOutcome::aborted) << int(RunToolCallStatus::aborted) << true << -1
                                 << QStringLiteral("已取消") << int(run_workspace::ToolCallIcon::cancel)
                                 << QStringLiteral("shell 调用已取消");
        // The failed outcome is enough for the error icon although the success flag is true. The
        // detail explains the lost terminal process and takes the place of the general failure
        // text.
        QTest::newRow("orphaned") << int(ToolCallOutcome::failed) << int(RunToolCallStatus::failed) << true
                                  << int(TerminalProcessState::orphaned) << QStringLiteral("失败")
                                  << int(run_workspace::ToolCallIcon::error)
                                  << QStringLiteral("Node Agent 已重启，无法安全续接此前的终端进程");
    }
    void toolCallLabels()
    {
        QFETCH(int, outcome);
        QFETCH(int, status);
        QFETCH(bool, success);
        QFETCH(int, process);
        RunToolCall call = toolCall(QStringLiteral("shell"));
        call.outcome = ToolCallOutcome(outcome);
        call.status = RunToolCallStatus(status);
        call.success = success;
        // The terminal is created for rows that give a process state, with its other fields left
        // at their defaults. Those defaults must add no isolation or size text, because the
        // expected details contain none.
        if (process >= 0)
            call.terminal = RunTerminalInfo{.processState = TerminalProcessState(process)};
        QTEST(run_workspace::toolCallOutcomeLabel(kSectionFallbacks, call), "label");
        QTEST(int(run_workspace::toolCallIcon(call)), "icon");
        QTEST(run_workspace::toolCallDetail(kSectionFallbacks, call), "detail");
    }

    // Fixes the order in which the detail parts are joined: source, isolation, terminal size,
    // replay note, truncation note. The size is written columns first, so 30 rows and 120 columns
    // become "PTY 120×30".
    void toolCallFacts()
    {
        RunToolCall call = toolCall(QStringLiteral("shell"));
        call.source = ToolCallSource::subAgent;
        call.terminal = RunTerminalInfo{.processState = TerminalProcessState::exited,
                                        .isolationMode = TerminalIsolationMode::readOnly,
                                        .mode = TerminalMode::pty,
                                        .rows = 30,
                                        .columns = 120};
        call.replayed = true;
        call.resultTruncated = true;
        call.untruncatedResultBytes = 65536;
        QCOMPARE(run_workspace::toolCallDetail(kSectionFallbacks, call),
                 QStringLiteral("子 Agent 调用 · 只读隔离 · PTY 120×30 · shell 已从执行日志恢复 · "
                                "结果已按边界截断（原始 65536 字节）"));
        // A failure code on the call replaces the default number in the message, so 3006 shows up
        // as QX-3006 at the end of the detail.
        call.outcome = ToolCallOutcome::failed;
        call.failureCode = 3006;
        QVERIFY(
            run_workspace::toolCallDetail(kSectionFallbacks, call).endsWith(QStringLiteral("（诊断编号：QX-3006）")));
        // Unknown numbers do not share one fallback here. An unknown source reads as a runtime
        // call, an unknown isolation mode reads as workspace write isolation, and an unspecified
        // source yields an empty string so that its part can be left out.
        QCOMPARE(run_workspace::toolSourceLabel(kSectionFallbacks, ToolCallSource(9)), QStringLiteral("运行时调用"));
        QCOMPARE(run_workspace::terminalIsolationLabel(kSectionFallbacks, TerminalIsolationMode(9)),
                 QStringLiteral("工作区写入隔离"));
        QCOMPARE(run_workspace::terminalIsolationLabel(kSectionFallbacks, TerminalIsolationMode::dangerFullAccess),
                 QStringLiteral("完整主机权限"));
        QCOMPARE(run_workspace::toolSourceLabel(kSectionFallbacks, ToolCallSource::unspecified), QString());
        // A call without a name is titled by its id, so the tile never has an empty title as long
        // as the id is set.
        RunToolCall nameless = toolCall(QString());
        QCOMPARE(run_workspace::toolCallTitle(nameless), QStringLiteral("call-1"));
    }

    // An absent code, 0 and 1 carry no usable failure information, so all three fall back to the
    // number 2000. Any other tested code, here 4001, is printed as given.
    void toolFailureMessage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("none") << -1 << QStringLiteral("（诊断编号：QX-2000）");
        QTest::newRow("unspecified") << 0 << QStringLiteral("（诊断编号：QX-2000）");
        QTest::newRow("success") << 1 << QStringLiteral("（诊断编号：QX-2000）");
        QTest::newRow("code") << 4001 << QStringLiteral("（诊断编号：QX-4001）");
    }
    void toolFailureMessage()
    {
        QFETCH(int, code);
        QFETCH(QString, suffix);
        const QString text =
            chat_screens::localizedToolFailureMessage(kSectionFallbacks, code < 0 ? std::nullopt : std::optional(code));
        QCOMPARE(text, QStringLiteral("工具执行失败；本轮已有内容已保留，可检查工具配置后重试") + suffix);
    }

    // Fills in the artifact fields from the weakest to the strongest. The title prefers the name,
    // then the path, then the local path. The detail ignores the name and uses the path, or the
    // local path when there is none.
    void artifactsMetricsHead()
    {
        ArtifactInfo artifact;
        artifact.localPath = QStringLiteral("/work/out/report.pdf");
        artifact.kind = QStringLiteral("pdf");
        QCOMPARE(run_workspace::artifactTitle(artifact), artifact.localPath);
        QCOMPARE(run_workspace::artifactDetail(artifact), artifact.localPath);
        artifact.path = QStringLiteral("out/report.pdf");
        QCOMPARE(run_workspace::artifactTitle(artifact), artifact.path);
        artifact.name = QStringLiteral("报告");
        QCOMPARE(run_workspace::artifactTitle(artifact), QStringLiteral("报告"));
        QCOMPARE(run_workspace::artifactDetail(artifact), artifact.path);

        // Sets some of the counters and leaves the rest at their defaults, so the expected lines
        // also show that zero counters are printed rather than skipped.
        RunRuntimeMetricsSummary summary;
        summary.aggregatedRunCount = 3;
        summary.windowRunCount = 50;
        summary.promptTokenCount = 10;
        summary.completionTokenCount = 5;
        summary.totalTokenCount = 15;
        summary.toolCallCount = 7;
        summary.sandboxDenialCount = 1;
        summary.replayRefusedCount = 2;
        QCOMPARE(run_workspace::runtimeMetricsSummaryLine(kSectionFallbacks, summary),
                 QStringLiteral("最近 3/50 次终态运行"));
        // The extra parentheses around the expected list are needed because the preprocessor would
        // otherwise treat the commas inside the braces as separators between macro arguments.
        QCOMPARE(run_workspace::runtimeMetricsLines(kSectionFallbacks, summary),
                 (QStringList{QStringLiteral("Token 输入 10 · 输出 5 · 总计 15"),
                              QStringLiteral("模型请求 0 · 重试 0 · 恢复 0"),
                              QStringLiteral("工具 7 · 阻止 0 · 失败 0 · 沙箱拒绝 1"),
                              QStringLiteral("重启恢复 0 · 存档中断 0 · 禁止重放 2 · 需重新安全输入 0")}));

        // A hash is cut to seven characters. The six- and seven-character inputs below come back
        // unchanged, so short values need no padding.
        QCOMPARE(chat_screens::shortHead(QStringLiteral("0123456789abcdef0123456789abcdef01234567")),
                 QStringLiteral("0123456"));
        QCOMPARE(chat_screens::shortHead(QStringLiteral("abcdef")), QStringLiteral("abcdef"));
        QCOMPARE(chat_screens::shortHead(QStringLiteral("abcdefg")), QStringLiteral("abcdefg"));
    }

    void conceptGraphTables()
    {
        QCOMPARE(run_workspace::conceptNodeIcon(QStringLiteral("file")), run_workspace::ConceptNodeIcon::document);
        QCOMPARE(run_workspace::conceptNodeIcon(QStringLiteral("task")), run_workspace::ConceptNodeIcon::checklist);
        QCOMPARE(run_workspace::conceptNodeIcon(QStringLiteral("decision")), run_workspace::ConceptNodeIcon::gavel);
        QCOMPARE(run_workspace::conceptNodeIcon(QStringLiteral("term")), run_workspace::ConceptNodeIcon::tag);
        // Kinds are matched with case taken into account: "Task" is not "task" and gets the circle
        // icon used for unknown kinds.
        QCOMPARE(run_workspace::conceptNodeIcon(QStringLiteral("Task")), run_workspace::ConceptNodeIcon::circle);
        // Two concepts share the id "a" on purpose. The map is filled in list order, so the later
        // label "后" replaces the earlier one.
        ProjectConceptGraph g;
        g.concepts = {{QStringLiteral("a"), QStringLiteral("先"), QStringLiteral("task"), QString()},
                      {QStringLiteral("a"), QStringLiteral("后"), QStringLiteral("term"), QStringLiteral("说明")}};
        const QHash<QString, QString> labels = run_workspace::conceptLabelMap(g);
        QCOMPARE(labels.value(QStringLiteral("a")), QStringLiteral("后"));
        // This edge points at an id that no concept has, so the title shows the raw "zz". It also
        // has no label or summary, which makes the status fall back to the relation type and the
        // detail to the secondary text.
        const ProjectConceptRelation edge{QStringLiteral("a"), QStringLiteral("zz"),  QStringLiteral("uses"), QString(),
                                          QString(),           QStringLiteral("次要")};
        QCOMPARE(run_workspace::conceptEdgeTitle(edge, labels), QStringLiteral("后 → zz"));
        QCOMPARE(run_workspace::conceptEdgeStatus(edge), QStringLiteral("uses"));
        QCOMPARE(run_workspace::conceptEdgeDetail(edge), QStringLiteral("次要"));
        // With label and summary present, both win over the relation type and the secondary text.
        const ProjectConceptRelation labelled{QStringLiteral("a"),    QStringLiteral("a"),    QStringLiteral("uses"),
                                              QStringLiteral("使用"), QStringLiteral("摘要"), QStringLiteral("次要")};
        QCOMPARE(run_workspace::conceptEdgeStatus(labelled), QStringLiteral("使用"));
        QCOMPARE(run_workspace::conceptEdgeDetail(labelled), QStringLiteral("摘要"));
        // The first concept has an empty summary, so its tooltip shows the kind instead; the
        // second one shows its summary.
        QCOMPARE(run_workspace::conceptNodeTooltip(g.concepts.at(0)), QStringLiteral("task"));
        QCOMPARE(run_workspace::conceptNodeTooltip(g.concepts.at(1)), QStringLiteral("说明"));
    }
};

// Builds the real widgets and reads their state through accessors, object names and accessible
// names. Most checks need no visible window; the screenshot test is the one that shows its
// widgets.
class TestRunWorkspaceSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks through the phases, one block per section, so each widget is destroyed before the next
    // is built. The blocks check three things together: which status card appears, whether
    // receipts stay visible, and whether the refresh button can be used.
    void routeSectionPhases()
    {
        // Shared by all blocks, so the count at the end covers the whole walk. It is declared
        // outside them because each connected lambda keeps a reference to it.
        int reloads = 0;
        const auto reload = [&reloads] { ++reloads; };
        {
            // During the first load there is nothing to show and a second read would be pointless,
            // so the button is disabled and a single busy card stands in for the receipts.
            run_workspace::ExecutionRouteSection section(kSectionFallbacks, routeState(ExecutionRoutePhase::loading));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.objectName(), MCPDebugKeys::llmExecutionRoutes());
            QCOMPARE(section.accessibleName(), QStringLiteral("执行路由"));
            auto *button = section.findChild<QToolButton *>(MCPDebugKeys::llmExecutionRoutesRetry());
            QVERIFY(button);
            QVERIFY(!button->isEnabled());
            QCOMPARE(section.statusCards().size(), 1);
            QCOMPARE(section.statusCards().at(0)->title(), QStringLiteral("正在读取 Node Agent 权威回执"));
            QVERIFY(section.statusCards().at(0)->busy());
            QVERIFY(section.receiptTiles().isEmpty());
        }
        {
            // Reconciling is busy as well, but the receipts already known stay on screen and the
            // button remains usable, unlike in the loading phase.
            run_workspace::ExecutionRouteSection section(
                kSectionFallbacks,
                routeState(ExecutionRoutePhase::reconciling, {sectionReceipt(QStringLiteral("r1"))}));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.statusCards().size(), 1);
            QCOMPARE(section.statusCards().at(0)->title(), QStringLiteral("连接已恢复，正在只读对账"));
            QVERIFY(section.statusCards().at(0)->busy());
            QCOMPARE(section.receiptTiles().size(), 1);
            QVERIFY(routeRefreshButton(section)->isEnabled());
        }
        {
            // A failed read does not remove earlier receipts: the error card and the tile appear
            // together. The card takes its detail from the failure code and is not busy.
            run_workspace::ExecutionRouteSection section(
                kSectionFallbacks, routeState(ExecutionRoutePhase::failed, {sectionReceipt(QStringLiteral("r1"))},
                                              ExecutionRouteFailureCode::protocolViolation));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.statusCards().size(), 1);
            run_workspace::StatusCard *card = section.statusCards().at(0);
            QCOMPARE(card->title(), QStringLiteral("无法读取执行路由回执"));
            QCOMPARE(card->detail(), QStringLiteral("回执完整性校验失败"));
            QCOMPARE(card->accessibleName(), QStringLiteral("无法读取执行路由回执。回执完整性校验失败"));
            QVERIFY(!card->busy());
            QCOMPARE(card->iconName(), QStringLiteral("error"));
            QVERIFY(routeRefreshButton(section)->isEnabled());
            QCOMPARE(section.receiptTiles().size(), 1);
        }
        {
            run_workspace::ExecutionRouteSection section(
                kSectionFallbacks, routeState(ExecutionRoutePhase::failed, {}, ExecutionRouteFailureCode::transport));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.statusCards().at(0)->detail(), QStringLiteral("Node Agent 连接不可用"));
            QVERIFY(routeRefreshButton(section)->isEnabled());
            // A click sends reloadRequested and nothing else; reading the receipts again is up to
            // whoever is connected. This is the one click in the test.
            routeRefreshButton(section)->click();
            QCOMPARE(reloads, 1);
        }
        {
            // A ready state whose polling has given up still lists its receipts, with a card that
            // points to the manual refresh.
            run_workspace::ExecutionRouteSection section(
                kSectionFallbacks,
                routeState(ExecutionRoutePhase::ready,
                           {sectionReceipt(QStringLiteral("r1")), sectionReceipt(QStringLiteral("r2"))}, std::nullopt,
                           true));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.statusCards().size(), 1);
            run_workspace::StatusCard *paused = section.statusCards().at(0);
            QCOMPARE(paused->title(), QStringLiteral("自动对账已暂停，可手动刷新"));
            QCOMPARE(paused->accessibleName(), paused->title());
            auto *column = qobject_cast<QVBoxLayout *>(section.layout());
            // The paused notice has to come before the receipts in the layout, so that it is read
            // first and not lost below a long list.
            QVERIFY(column->indexOf(paused) < column->indexOf(section.receiptTiles().at(0)));
            QCOMPARE(section.receiptTiles().size(), 2);
            QCOMPARE(section.receiptTiles().at(0)->objectName(), MCPDebugKeys::llmExecutionRouteReceiptR1());
        }
        {
            // Ready without receipts is a normal result, not an error: one card with the info icon
            // says that the run has no managed route.
            run_workspace::ExecutionRouteSection section(kSectionFallbacks, routeState(ExecutionRoutePhase::ready));
            QObject::connect(&section, &run_workspace::ExecutionRouteSection::reloadRequested, &section, reload);
            QCOMPARE(section.statusCards().size(), 1);
            QCOMPARE(section.statusCards().at(0)->title(), QStringLiteral("此 Run 没有托管执行路由"));
            QCOMPARE(section.statusCards().at(0)->iconName(), QStringLiteral("info"));
        }
        // The count is still the 1 from the click in the failed block, so no other section asked
        // for a reload once it was connected.
        QCOMPARE(reloads, 1);
    }

    // The accessible name joins title and detail with "。" and leaves the separator out when the
    // detail is empty. setTexts has to refresh that name along with the visible labels, or a
    // screen reader would keep announcing the old state.
    void statusCardAnnouncesNames()
    {
        run_workspace::StatusCard card(QStringLiteral("info"), QStringLiteral("标题"), QString(), false);
        QCOMPARE(card.accessibleName(), QStringLiteral("标题"));
        card.setTexts(QStringLiteral("新标题"), QStringLiteral("细节"));
        QCOMPARE(card.accessibleName(), QStringLiteral("新标题。细节"));
    }

    // The id contains a slash, a blank and capitals, so the test also covers how an id becomes
    // part of the tile's object name.
    void receiptTile()
    {
        ExecutionRouteReceiptView r = sectionReceipt(QStringLiteral("Route/Receipt 7"));
        r.chargeDisposition = RouteDhtChargeDisposition::paid;
        r.maximumChargeUnits = 0;
        run_workspace::ExecutionRouteReceiptTile tile(kSectionFallbacks, r);
        QCOMPARE(tile.objectName(), MCPDebugKeys::llmExecutionRouteReceiptRouteReceipt7());
        QCOMPARE(tile.iconName(), QStringLiteral("lan"));
        QVERIFY(tile.subtitleParts().contains(QStringLiteral("付费共享算力")));
        // With a limit of 0 the visible subtitle leaves out the usage part, yet the accessible
        // label below still ends in "0/0" because the receipt is marked as paid. The two texts
        // follow different rules and should not be merged.
        QVERIFY(!tile.subtitleParts().join(QString()).contains(QStringLiteral("电量")));
        QVERIFY(!tile.entry()->isExpanded());
        QCOMPARE(tile.accessibleName(), QStringLiteral("局域网执行，执行中，资源清理：进行中，付费共享算力，0/0"));
        tile.entry()->header()->click();
        QVERIFY(tile.entry()->isExpanded());
        QCOMPARE(tile.facts().size(), 4);
    }

    // The bar compares used tokens with limitTokens, not with the size of the model window. 48000
    // used gives 0.0 for a limit of 0, a clamped 1.0 for 1000, and 48000 / 192000 = 0.25 for the
    // last section.
    void contextWindowSection()
    {
        RunContextWindowInfo info = contextWindow();
        info.limitTokens = 0;
        {
            run_workspace::RunWorkspaceContextWindow section(kSectionFallbacks, info);
            QCOMPARE(section.objectName(), MCPDebugKeys::llmRunContextWindow());
            QVERIFY(!section.entry()->isExpanded());
            QCOMPARE(section.summary(), QStringLiteral("48000 / 0 Tokens"));
            QCOMPARE(run_workspace::barFraction(section.bar()), 0.0);
        }
        info.limitTokens = 1000;
        {
            run_workspace::RunWorkspaceContextWindow section(kSectionFallbacks, info);
            QCOMPARE(run_workspace::barFraction(section.bar()), 1.0);
        }
        info.limitTokens = 192000;
        run_workspace::RunWorkspaceContextWindow section(kSectionFallbacks, info);
        QCOMPARE(run_workspace::barFraction(section.bar()), 0.25);
    }

    void timingSection()
    {
        RunExecutionTiming t = timing();
        // A total of 0 must not be used as a divisor: each phase bar stays at 0.0 while the
        // duration texts still show the measured values.
        t.totalDurationMs = 0;
        run_workspace::RunWorkspaceExecutionTiming section(kSectionFallbacks, t);
        QCOMPARE(section.objectName(), MCPDebugKeys::llmRunExecutionTiming());
        QVERIFY(!section.entry()->isExpanded());
        const QList<run_workspace::TimingPhaseRow *> rows = section.rows();
        QCOMPARE(rows.size(), 6);
        QStringList durations;
        for (run_workspace::TimingPhaseRow *row : rows) {
            QCOMPARE(run_workspace::barFraction(row->bar()), 0.0);
            durations << row->duration();
        }
        QCOMPARE(durations,
                 (QStringList{QStringLiteral("420 ms"), QStringLiteral("6.40 s"), QStringLiteral("3.10 s"),
                              QStringLiteral("900 ms"), QStringLiteral("1.20 s"), QStringLiteral("325 ms")}));
        QCOMPARE(section.summary(), QStringLiteral("总计 0 ms · 首次输出 850 ms"));
        run_workspace::RunWorkspaceExecutionTiming full(kSectionFallbacks, timing());
        // Index 1 is model sampling: 6400 / 12345 is about 0.5184, and the bar reports 0.518, so
        // its fraction is kept to three decimals. A bar with a different number of steps would
        // fail this comparison.
        QCOMPARE(run_workspace::barFraction(full.rows().at(1)->bar()), 0.518);
    }

    // Also fixes the object names of the tiles: a constant prefix followed by the source id
    // unchanged, with its slash, colon and capitals kept. UI tests that look up tiles by name
    // depend on that.
    void instructionSourcesSection()
    {
        run_workspace::RunWorkspaceInstructionSources section(kSectionFallbacks, sources());
        QVERIFY(!section.entry()->isExpanded());
        const QList<run_workspace::InstructionSourceTile *> tiles = section.tiles();
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.at(1)->objectName(), QStringLiteral("llm_run_instruction_source_project/Instructions.md"));
        QCOMPARE(tiles.at(0)->objectName(), QStringLiteral("llm_run_instruction_source_platform:policy"));
        QCOMPARE(tiles.at(0)->title(), QStringLiteral("平台策略"));
        QVERIFY(!tiles.at(0)->subtitle().contains(QStringLiteral("已截断")));
        // The truncation note must close the first line of the subtitle, directly before the line
        // break that leads to the hash.
        QVERIFY(tiles.at(1)->subtitle().contains(QStringLiteral(" · 已截断\n")));
    }

    // Repeats a few label cases through the tiles, to show that a tile passes the texts on and
    // turns the icon value into an icon name: sync for a running process, error for a failure,
    // build for a plain tool.
    void toolCallAndArtifactTiles()
    {
        RunToolCall call = toolCall(QStringLiteral("run_shell"));
        call.terminal = RunTerminalInfo{
            .processState = TerminalProcessState::running, .mode = TerminalMode::pty, .rows = 30, .columns = 120};
        run_workspace::RunWorkspaceToolCallTile tile(kSectionFallbacks, call);
        QCOMPARE(tile.statusText(), QStringLiteral("执行中"));
        QCOMPARE(tile.iconName(), QStringLiteral("sync"));
        QCOMPARE(tile.detailText(), QStringLiteral("PTY 120×30 · 后台终端进程仍在执行"));
        QCOMPARE(tile.titleText(), QStringLiteral("run_shell"));

        // Has neither a name nor success, so it checks both fallbacks at once: the id as title and
        // 2000 as the diagnostic number.
        RunToolCall failed = toolCall(QString());
        failed.success = false;
        run_workspace::RunWorkspaceToolCallTile failedTile(kSectionFallbacks, failed);
        QCOMPARE(failedTile.iconName(), QStringLiteral("error"));
        QCOMPARE(failedTile.titleText(), QStringLiteral("call-1"));
        QVERIFY(failedTile.detailText().endsWith(QStringLiteral("（诊断编号：QX-2000）")));

        run_workspace::RunWorkspaceToolCallTile quiet(kSectionFallbacks, toolCall(QStringLiteral("read")));
        QCOMPARE(quiet.detailText(), QString());
        QCOMPARE(quiet.iconName(), QStringLiteral("build"));

        // With just a local path, title and detail show the same text. The status column holds the
        // artifact's kind, as an artifact has no state of its own here.
        ArtifactInfo artifact;
        artifact.kind = QStringLiteral("markdown");
        artifact.localPath = QStringLiteral("/tmp/notes.md");
        run_workspace::RunWorkspaceArtifactTile artifactTile(kSectionFallbacks, artifact);
        QCOMPARE(artifactTile.titleText(), QStringLiteral("/tmp/notes.md"));
        QCOMPARE(artifactTile.detailText(), QStringLiteral("/tmp/notes.md"));
        QCOMPARE(artifactTile.statusText(), QStringLiteral("markdown"));
        QCOMPARE(artifactTile.iconName(), QStringLiteral("description"));
    }

    // The four metric lines are present even when nearly all counters are zero, so the section
    // does not change its shape for a new workspace.
    void metricsSection()
    {
        RunRuntimeMetricsSummary summary;
        summary.aggregatedRunCount = 3;
        summary.windowRunCount = 50;
        run_workspace::RunWorkspaceRuntimeMetricsSummary section(kSectionFallbacks, summary);
        QVERIFY(!section.entry()->isExpanded());
        QCOMPARE(section.subtitle(), QStringLiteral("最近 3/50 次终态运行"));
        QCOMPARE(section.lines().size(), 4);
    }

    // The section limits what it draws: 12 concepts give 10 chips and 9 relations give 8 edge
    // tiles. Both inputs are just above the limits, so a changed limit shows up in the counts.
    void conceptGraph()
    {
        ProjectConceptGraph g = graph(12, 9);
        // Points the first edge at a concept beyond the ten chips. Its title still reads "节点 12",
        // so labels must be looked up in the whole graph and not among the chips that are drawn.
        g.relations[0].toId = QStringLiteral("n12");
        run_workspace::ConceptGraphSection section(kSectionFallbacks, g);
        QVERIFY(!section.entry()->isExpanded());
        QCOMPARE(section.chips().size(), 10);
        const QList<run_workspace::ConceptEdgeTile *> tiles = section.edgeTiles();
        QCOMPARE(tiles.size(), 8);
        QCOMPARE(tiles.at(0)->titleText(), QStringLiteral("节点 1 → 节点 12"));
        QCOMPARE(tiles.at(0)->statusText(), QStringLiteral("依赖"));
        // The second relation is even and has no label, so its type appears in place of "依赖".
        QCOMPARE(tiles.at(1)->statusText(), QStringLiteral("depends_on"));
        QCOMPARE(section.chips().at(0)->toolTip(), QStringLiteral("摘要 1"));
        // n2 has no summary, so its chip shows the kind as tooltip. The chip before it belongs to
        // n1, an odd concept with a summary.
        QCOMPARE(section.chips().at(1)->toolTip(), QStringLiteral("decision"));
        QCOMPARE(section.chips().at(0)->iconName(), QStringLiteral("checklist"));

        // A graph with relations but no concepts still counts as activity and is displayed. No
        // label can be found for its ends, so the edge title uses the raw ids.
        ProjectConceptGraph edgesOnly = graph(0, 2);
        QVERIFY(edgesOnly.hasActivity());
        run_workspace::ConceptGraphSection bare(kSectionFallbacks, edgesOnly);
        QCOMPARE(bare.chips().size(), 0);
        QCOMPARE(bare.edgeTiles().at(0)->titleText(), QStringLiteral("n1 → n2"));

        ProjectConceptGraph odd;
        odd.concepts = {{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("Task"), QString()}};
        run_workspace::ConceptGraphSection oddSection(kSectionFallbacks, odd);
        QCOMPARE(oddSection.chips().at(0)->iconName(), QStringLiteral("circle"));
        QCOMPARE(oddSection.chips().at(0)->toolTip(), QStringLiteral("Task"));
    }

    // The dark look is rendered in Chinese alone; the language and the colours are independent
    // enough for three rows instead of four.
    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << false;
        QTest::newRow("en_US") << QStringLiteral("en_US") << false;
        QTest::newRow("dark") << QStringLiteral("zh_CN") << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Real language tables are loaded here, unlike in the other tests, so the images show the
        // translated texts and their actual lengths.
        const I18nService i18n =
            I18nService::load(language == QLatin1String("en_US") ? tc::LANGUAGE_EN_US : tc::LANGUAGE_ZH_CN);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        // All widgets are built again for each width, because a finished shot has already deleted
        // its content.
        for (int width : {360, 600}) {
            // Takes ownership of the content: it goes into a frame that is destroyed when this
            // lambda returns. Pointers to the content or its entries must not be used after the
            // call. Pass nullptr for content without an entry to open.
            const auto shoot = [&](const QString &name, QWidget *content, run_workspace::ExpandableEntry *open) {
                std::unique_ptr<QWidget> frame(frameAt(width, content));
                // The entry is opened before the height is measured, so that the frame becomes
                // tall enough for the expanded part.
                if (open)
                    open->setExpanded(true);
                frame->show();
                // Replaces the placeholder height with the one the content needs at this width.
                // Measuring before the frame is shown or the entry opened could cut off the bottom
                // of the image.
                frame->resize(width, frame->heightForWidth(width));
                // By default a failed check returns from this lambda, not from the test, so the
                // remaining images are still attempted. A file name reads like
                // llm_run_workspace_routes_360_zh_CN_dark.png, which keeps widths, languages and
                // looks apart.
                QVERIFY(Screens::shoot(
                    frame.get(), QStringLiteral("llm_run_workspace_%1_%2_%3.png").arg(name).arg(width).arg(suffix)));
            };
            ExecutionRouteReceiptView failed = sectionReceipt(QStringLiteral("r2"));
            failed.route = ExecutionRouteKind::sharingNetwork;
            failed.state = RouteReceiptState::failed;
            failed.failureStage = RouteFailureStage::dhtResolution;
            failed.failureReason = RouteFailureReason::noSlotAvailable;
            failed.chargeDisposition = RouteDhtChargeDisposition::paid;
            failed.maximumChargeUnits = 5;
            failed.usedChargeUnits = 2;
            // Combines a transport failure, exhausted polling and two receipts in one image. The
            // second tile is the one opened below, because it carries the failure and charge
            // texts.
            auto *routes = new run_workspace::ExecutionRouteSection(
                i18n, routeState(ExecutionRoutePhase::failed, {sectionReceipt(QStringLiteral("r1")), failed},
                                 ExecutionRouteFailureCode::transport, true));
            shoot(QStringLiteral("routes"), routes, routes->receiptTiles().at(1)->entry());
            auto *loading = new run_workspace::ExecutionRouteSection(i18n, routeState(ExecutionRoutePhase::loading));
            shoot(QStringLiteral("routes_loading"), loading, nullptr);
            auto *window = new run_workspace::RunWorkspaceContextWindow(i18n, contextWindow());
            shoot(QStringLiteral("context_window"), window, window->entry());
            auto *timingSection = new run_workspace::RunWorkspaceExecutionTiming(i18n, timing());
            shoot(QStringLiteral("timing"), timingSection, timingSection->entry());
            auto *instructions = new run_workspace::RunWorkspaceInstructionSources(i18n, sources());
            shoot(QStringLiteral("instruction_sources"), instructions, instructions->entry());

            // The tiles have no common section, so a plain widget holds them. Its margins are zero
            // because the surrounding frame already adds 12 on each side.
            auto *tiles = new QWidget;
            auto *column = new QVBoxLayout(tiles);
            column->setContentsMargins(0, 0, 0, 0);
            RunToolCall running = toolCall(QStringLiteral("run_shell_command"));
            running.source = ToolCallSource::model;
            running.terminal = RunTerminalInfo{.processState = TerminalProcessState::running,
                                               .isolationMode = TerminalIsolationMode::workspaceWrite,
                                               .mode = TerminalMode::pty,
                                               .rows = 30,
                                               .columns = 120};
            column->addWidget(new run_workspace::RunWorkspaceToolCallTile(i18n, running, tiles));
            // Together with the running call above and the blocked one below, this shows three
            // different outcomes next to each other. Status stays at completed in both, as the
            // outcome decides the label.
            RunToolCall broken = toolCall(QStringLiteral("write_file"));
            broken.outcome = ToolCallOutcome::failed;
            broken.success = false;
            broken.replayed = true;
            column->addWidget(new run_workspace::RunWorkspaceToolCallTile(i18n, broken, tiles));
            RunToolCall blocked = toolCall(QStringLiteral("network_fetch"));
            blocked.outcome = ToolCallOutcome::blocked;
            column->addWidget(new run_workspace::RunWorkspaceToolCallTile(i18n, blocked, tiles));
            ArtifactInfo artifact;
            artifact.name = QStringLiteral("quarterly-report-final-version.pdf");
            // Names and paths are the user's own and stay as they are in every language.
            artifact.kind = QStringLiteral("pdf");
            artifact.path = QStringLiteral("outputs/reports/2026/quarterly-report-final-version.pdf");
            column->addWidget(new run_workspace::RunWorkspaceArtifactTile(i18n, artifact, tiles));
            shoot(QStringLiteral("tiles"), tiles, nullptr);

            RunRuntimeMetricsSummary summary;
            summary.aggregatedRunCount = 3;
            summary.windowRunCount = 50;
            summary.promptTokenCount = 182000;
            summary.completionTokenCount = 24100;
            summary.totalTokenCount = 206100;
            summary.modelRequestCount = 41;
            summary.toolCallCount = 63;
            summary.toolFailedCount = 2;
            auto *metrics = new run_workspace::RunWorkspaceRuntimeMetricsSummary(i18n, summary);
            shoot(QStringLiteral("metrics"), metrics, metrics->entry());
            // Concept labels are data and do not pass through the language tables, so the sample
            // graph needs its own English texts.
            const bool english = language == QLatin1String("en_US");
            ProjectConceptGraph g = graph(12, 9, english);
            // Index 2 is the third concept, well within the ten chips, so its long label is drawn
            // and the image shows how a chip shortens it.
            g.concepts[2].label = english
                                      ? QStringLiteral("A very long concept label that has to be cut with an ellipsis")
                                      : QStringLiteral("一个很长很长的概念标签名称需要被省略号截断才能放进芯片里");
            auto *concepts = new run_workspace::ConceptGraphSection(i18n, g);
            shoot(QStringLiteral("concept_graph"), concepts, concepts->entry());
        }
        // The look is set outside this test's own widgets, so the light one is restored here;
        // otherwise the dark row would carry over into whatever runs next.
        Screens::applyLook(false);
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the generated .moc file has to be included
// after their definitions; without it their slots and meta-objects would be missing at link time.
APP_TEST(TestRunWorkspaceLabels)
APP_TEST(TestRunWorkspaceSections)
#include "test_run_workspace_sections.moc"
