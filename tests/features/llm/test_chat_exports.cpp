#include "chat_test_fakes.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/file_write_error.h"
#include "core/i18n/language_providers.h"
#include "features/llm/data/services/conversation_export_service.h"
#include "features/llm/domain/diagnostic_export.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <deque>

namespace {

const QDateTime kExportedAt(QDate(2026, 3, 1), QTime(9, 5, 7));

ChatMessage exportMessage(const QString &id, MessageRole role, const QString &content)
{
    ChatMessage m;
    m.id = id;
    m.role = role;
    m.content = content;
    m.status = MessageStatus::completed;
    return m;
}

QString lookup(const QString &key)
{
    static const QHash<QString, QString> texts{{QStringLiteral("llm.export.exported_at"), QStringLiteral("导出时间")},
                                               {QStringLiteral("llm.export.role.user"), QStringLiteral("用户")},
                                               {QStringLiteral("llm.export.role.assistant"), QStringLiteral("助手")},
                                               {QStringLiteral("llm.export.tokens"), QStringLiteral("Token 数")}};
    return texts.value(key, key);
}

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// The tables the controller's texts come from.
Override translations()
{
    const QHash<QString, QString> table{
        {QStringLiteral("llm.provider.switch_failed"), QStringLiteral("切换模型服务失败：{error}")},
        {QStringLiteral("llm.project.create_failed"), QStringLiteral("创建项目失败：{error}")},
        {QStringLiteral("llm.export.failed_file_system"), QStringLiteral("导出失败：{error}")},
        {QStringLiteral("llm.export.failed"), QStringLiteral("导出失败")},
        {QStringLiteral("llm.export.succeeded"), QStringLiteral("导出成功")},
        {QStringLiteral("llm.export"), QStringLiteral("导出对话")},
        {QStringLiteral("llm.export.default_title"), QStringLiteral("对话记录")},
        {QStringLiteral("llm.diagnostic_export.title"), QStringLiteral("导出诊断")},
    };
    return effectiveI18nProvider.overrideWithValue(
        std::optional<I18nService>(I18nService(table, tessaramundelion::common::LANGUAGE_ZH_CN)));
}

// A save dialog that answers scripted paths and records what it showed.
struct ScriptedDialog
{
    std::deque<std::optional<QString>> answers;
    QStringList shown;

    std::shared_ptr<ConversationExportService> service()
    {
        return std::make_shared<FileConversationExportService>(
            [this](QString title, QString name) -> QCoro::Task<std::optional<QString>> {
                shown.append(title + QLatin1Char('|') + name);
                std::optional<QString> answer;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                co_return answer;
            });
    }
};

} // namespace

// The conversation and diagnostic exports and the chat controller.
class TestChatExports final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversationMarkdown();
    void fileNames_data();
    void fileNames();
    void savingMarkdown();
    void masking_data();
    void masking();
    void reportSections();
    void reportHeaderAndMessages();
    void controllerExports();
    void otherProjectsSnapshotExportsNothing();
    void newSessionReportsFailures();
    void diagnosticExportWrites();
    void liteEditionController();
};

void TestChatExports::conversationMarkdown()
{
    ChatMessage withUsage = exportMessage(QStringLiteral("a"), MessageRole::assistant, QStringLiteral("答案"));
    withUsage.promptTokens = 5;
    withUsage.completionTokens = 7;
    withUsage.usage = UsageInfo{5, 7, 0};
    ChatMessage counted = exportMessage(QStringLiteral("b"), MessageRole::assistant, QStringLiteral("second"));
    counted.promptTokens = 5;
    counted.completionTokens = 7;
    const QList<ChatMessage> messages{
        exportMessage(QStringLiteral("u"), MessageRole::user, QStringLiteral("问题")), withUsage,
        exportMessage(QStringLiteral("s"), MessageRole::system, QStringLiteral("hidden")), counted};
    const QString expected = QStringLiteral("# 标题\n\n"
                                            "> 导出时间: 2026-03-01 09:05:07\n\n"
                                            "## 👤 用户\n\n问题\n\n---\n\n"
                                            "## 🤖 助手\n\n答案\n\n---\n\n"
                                            "## 🤖 助手\n\nsecond\n\n*Token 数: 12*\n\n---\n\n");
    QCOMPARE(buildConversationMarkdown(QStringLiteral("标题"), messages, kExportedAt, lookup), expected);
}

void TestChatExports::fileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("wildcards") << "x*y?"
                               << ".md"
                               << "x_y_.md";
    QTest::newRow("separators") << "a/b:c"
                                << ".md"
                                << "a_b_c.md";
    QTest::newRow("all") << "\\\"<>|"
                         << "_diagnostic.md"
                         << "______diagnostic.md";
    // clang-format on
}

void TestChatExports::fileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QCOMPARE(exportFileName(title, suffix), name);
}

void TestChatExports::savingMarkdown()
{
    QTemporaryDir dir;
    ScriptedDialog dialog;
    const QString target = dir.filePath(QStringLiteral("out.md"));
    dialog.answers = {QStringLiteral("   "), std::nullopt, target, dir.filePath(QStringLiteral("missing/out.md"))};
    const std::shared_ptr<ConversationExportService> service = dialog.service();
    QCOMPARE(waitForTask(service->saveMarkdown(QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("n.md"))),
             ConversationSaveOutcome::cancelled);
    QCOMPARE(waitForTask(service->saveMarkdown(QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("n.md"))),
             ConversationSaveOutcome::cancelled);
    QCOMPARE(waitForTask(service->saveMarkdown(QStringLiteral("内容\n"), QStringLiteral("T"), QStringLiteral("n.md"))),
             ConversationSaveOutcome::saved);
    QCOMPARE(readFile(target), QStringLiteral("内容\n"));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, waitForTask(service->saveMarkdown(
                                                  QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("n.md"))));
    QCOMPARE(dialog.shown.first(), QStringLiteral("T|n.md"));
}

void TestChatExports::masking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    // clang-format off
    QTest::newRow("token list") << "token:abc,def"
                                << "token=<redacted>,def";
    QTest::newRow("spaced") << "api-key = s3cr3t; next"
                            << "api-key=<redacted>; next";
    QTest::newRow("apikey") << "APIKEY=zzz"
                            << "APIKEY=<redacted>";
    QTest::newRow("password") << "password: hunter2 ok"
                              << "password=<redacted> ok";
    QTest::newRow("prefixed key") << "access_token=abc"
                                  << "access_token=<redacted>";
    QTest::newRow("client secret") << "client_secret: q1w2"
                                   << "client_secret=<redacted>";
    QTest::newRow("bearer") << "auth bearer abc.def-1"
                            << "auth Bearer <redacted>";
    QTest::newRow("basic") << "Authorization Basic dXNlcjpwYXNz"
                           << "Authorization Basic <redacted>";
    QTest::newRow("secret key") << "key sk-abcdefgh1234 end"
                                << "key <redacted-secret> end";
    QTest::newRow("short key") << "sk-abc"
                               << "sk-abc";
    QTest::newRow("jwt") << "t eyJhbGciOiJIUzI1.eyJzdWIiOiIx.c2lnbmF0dXJl"
                         << "t <token-redacted>";
    QTest::newRow("private key") << "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----"
                                 << "<private-key-redacted>";
    QTest::newRow("deep path") << "see /home/u/docs/report.txt now"
                               << "see <path>/report.txt now";
    QTest::newRow("drive path") << "C:\\Users\\me\\a.txt"
                                << "<path>/a.txt";
    QTest::newRow("shallow path") << "at /tmp now"
                                  << "at /tmp now";
    QTest::newRow("empty") << ""
                           << "";
    // clang-format on
}

void TestChatExports::masking()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(diagnosticText(text), masked);
}

void TestChatExports::reportSections()
{
    const QList<ChatMessage> none;
    RunExecutionTiming timing;
    timing.totalDurationMs = 1500;
    timing.timeToFirstOutputMs = 20;
    timing.modelRequestCount = 2;
    timing.restartRecoveryDecision = RunRestartRecoveryDecision::resumedFromCheckpoint;
    RunCostSummary cost;
    cost.reservedAmount = 10;
    cost.settledAmount = 8;
    cost.releasedAmount = 2;
    cost.settlement = RunCostSettlementState::settled;
    RunRuntimeMetricsSummary metrics;
    metrics.aggregatedRunCount = 3;
    metrics.windowRunCount = 50;
    metrics.totalTokenCount = 900;
    const DiagnosticExportOptions state{false, true, false};

    const QString noEntries = buildDiagnosticExport(cost, timing, none, state, QStringLiteral("p"), QStringLiteral("T"),
                                                    metrics, kExportedAt);
    QVERIFY(!noEntries.contains(QStringLiteral("## Run 费用")));
    QVERIFY(noEntries.contains(QStringLiteral("\n\n## Run 运行时健康（宿主强类型计数）\n\n- 总耗时：1500 ms\n"
                                              "- 首次输出：20 ms\n- 模型请求：2\n")));
    QVERIFY(noEntries.contains(QStringLiteral("- 重启恢复决议：resumedFromCheckpoint\n")));
    QVERIFY(noEntries.contains(
        QStringLiteral("\n\n## 项目运行健康（有界强类型聚合）\n\n- 聚合 Run：3/50\n- 总 Token：900\n")));

    cost.entries = {RunCostLine{.featureKey = QStringLiteral("model"), .settledAmount = 8}};
    const QString withCost = buildDiagnosticExport(cost, std::nullopt, none, state, QStringLiteral("p"),
                                                   QStringLiteral("T"), RunRuntimeMetricsSummary{}, kExportedAt);
    QVERIFY(withCost.contains(QStringLiteral("\n\n## Run 费用（权威结算汇总）\n\n- 预留：10\n- 已结算：8\n- 已释放：2\n"
                                             "- 未收取：0\n- 结算状态：settled\n")));
    QVERIFY(!withCost.contains(QStringLiteral("## Run 运行时健康")));
    QVERIFY(!withCost.contains(QStringLiteral("## 项目运行健康")));

    const QString visibleOnly = buildDiagnosticExport(cost, timing, none, {true, false, false}, QStringLiteral("p"),
                                                      QStringLiteral("T"), metrics, kExportedAt);
    QVERIFY(!visibleOnly.contains(QStringLiteral("## Run")));
}

void TestChatExports::reportHeaderAndMessages()
{
    ChatMessage user = exportMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("token:abc,def"));
    user.currentPhase = std::nullopt;
    ChatMessage answer = exportMessage(QStringLiteral("a1"), MessageRole::assistant, QStringLiteral("ok"));
    answer.status = MessageStatus::error;
    answer.currentPhase = StreamPhase::llmDelta;
    answer.providerId = QStringLiteral("prov");
    answer.promptTokens = 3;
    answer.errorMessage = QStringLiteral("password=x");
    answer.ragResult = RAGResultInfo{{ReferenceChunk{}, ReferenceChunk{}}};
    answer.thinkingContent = QStringLiteral("think /a/b/c.txt");
    ToolCallInfo call;
    call.name = QStringLiteral("shell");
    call.arguments = QStringLiteral("{\"cmd\":\"ls\"}");
    call.result = QStringLiteral("secret=1");
    answer.toolCalls = {call};
    ArtifactInfo artifact;
    artifact.name = QStringLiteral("out.txt");
    artifact.path = QStringLiteral("/w/x/out.txt");
    artifact.sizeBytes = 42;
    answer.artifacts = {artifact};

    const QString report = buildDiagnosticExport(std::nullopt, std::nullopt, {user, answer}, {true, true, true},
                                                 QStringLiteral("p-1"), QStringLiteral("Title /x/y/z"), std::nullopt,
                                                 kExportedAt);
    const QString expected =
        QStringLiteral("# AI 工作台诊断报告\n\n"
                       "- 项目：Title <path>/z\n"
                       "- 项目 ID：p-1\n"
                       "- 导出时间：2026-03-01T09:05:07.000\n"
                       "- 敏感信息脱敏：已启用（不可关闭）\n"
                       "\n## user · u1\n\ntoken=<redacted>,def\n\n"
                       "- 状态：completed\n- 阶段：unknown\n- Provider：\n- Token：0\n"
                       "\n## assistant · a1\n\nok\n\n"
                       "- 状态：error\n- 阶段：llmDelta\n- Provider：prov\n- Token：3\n- 错误：password=<redacted>\n"
                       "- RAG 引用：2\n- Artifact：1\n"
                       "\n### Thinking\nthink <path>/c.txt\n"
                       "\n### Tool · shell\n- 参数：{\"cmd\":\"ls\"}\n- 结果：secret=<redacted>\n"
                       "\n### Artifact · out.txt\n- 路径：<path>/out.txt\n- 大小：42 bytes\n");
    QCOMPARE(report, expected);
}

void TestChatExports::controllerExports()
{
    QTemporaryDir dir;
    ScriptedDialog dialog;
    ChatHarness h({translations(), conversationExportServiceProvider.overrideWithValue(dialog.service())});
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                     messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"))})};
    h.show();
    LLMChatController &controller = h.container.notifier(llmChatControllerProvider);

    dialog.answers = {std::nullopt};
    QCOMPARE(waitForTask(controller.exportConversation()), ConversationExportActionOutcome::cancelled);
    QCOMPARE(dialog.shown, QStringList{QStringLiteral("导出对话|P.md")});
    QCOMPARE(h.preferences->resultsSaved, 0);

    const QString target = dir.filePath(QStringLiteral("c.md"));
    dialog.answers = {target};
    QCOMPARE(waitForTask(controller.exportConversation()), ConversationExportActionOutcome::saved);
    QVERIFY(readFile(target).startsWith(QStringLiteral("# P\n\n> ")));
    QVERIFY(readFile(target).endsWith(QStringLiteral("## 🤖 ") + QStringLiteral("llm.export.role.assistant")
                                      + QStringLiteral("\n\nx\n\n---\n\n")));
    QCOMPARE(h.preferences->resultsSaved, 1);
    QCOMPARE(h.container.read(appFeedbackProvider)->message, QStringLiteral("导出成功"));
    QCOMPARE(h.container.read(exportErrorProvider), std::nullopt);

    dialog.answers = {dir.filePath(QStringLiteral("missing/c.md"))};
    QCOMPARE(waitForTask(controller.exportConversation()), ConversationExportActionOutcome::failed);
    QCOMPARE(h.container.read(exportErrorProvider), std::optional<QString>(QStringLiteral("导出失败")));
}

void TestChatExports::otherProjectsSnapshotExportsNothing()
{
    ChatMessage done = exportMessage(QStringLiteral("a"), MessageRole::assistant, QStringLiteral("x"));
    ScriptedDialog dialog;
    ProviderContainer container({currentMessageSnapshotProvider.overrideWithValue(
                                     CurrentMessageSnapshot{QStringLiteral("q"), QStringLiteral("t"), {done}}),
                                 conversationExportServiceProvider.overrideWithValue(dialog.service())});
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
    QCOMPARE(waitForTask(container.notifier(llmChatControllerProvider).exportConversation()),
             ConversationExportActionOutcome::noContent);
    QVERIFY(dialog.shown.isEmpty());
}

void TestChatExports::diagnosticExportWrites()
{
    QTemporaryDir dir;
    ScriptedDialog dialog;
    ChatHarness h({translations(), conversationExportServiceProvider.overrideWithValue(dialog.service())});
    h.runs.pages = {messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q"))})};
    h.show();
    LLMChatController &controller = h.container.notifier(llmChatControllerProvider);

    waitForTask(controller.exportDiagnostic({}));
    QVERIFY(dialog.shown.isEmpty());

    const QString target = dir.filePath(QStringLiteral("d.md"));
    dialog.answers = {target};
    waitForTask(controller.exportDiagnostic({true, false, false}));
    QCOMPARE(dialog.shown, QStringList{QStringLiteral("导出诊断|P_diagnostic.md")});
    QVERIFY(readFile(target).startsWith(QStringLiteral("# AI 工作台诊断报告\n\n- 项目：P\n- 项目 ID：p\n")));
    QVERIFY(readFile(target).endsWith(QStringLiteral("\n## user · u\n\nq\n")));

    const QString blocked = dir.filePath(QStringLiteral("missing/d.md"));
    QSaveFile probe(blocked);
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    dialog.answers = {blocked};
    waitForTask(controller.exportDiagnostic({true, true, true}));
    // The failure names the file and why (its folder is missing).
    QCOMPARE(h.container.read(exportErrorProvider),
             std::optional<QString>(QStringLiteral("导出失败：") + FileWriteError(blocked, ENOENT).message()));
}

void TestChatExports::liteEditionController()
{
    int providerLoads = 0;
    ProviderContainer container({translations(), llmProviderListProvider.overrideWith([&providerLoads](Ref &) {
                                     ++providerLoads;
                                     return []() -> QCoro::Task<QList<ProviderDetail>> {
                                         co_return QList<ProviderDetail>{};
                                     }();
                                 })});
    LLMChatController &controller = container.notifier(llmChatControllerProvider);
    const QString generic = publicErrorMessage(std::make_exception_ptr(StateError(kNodeAgentUnavailableText)));

    waitForTask(controller.switchProvider(QStringLiteral("p"), QStringLiteral("prov")));
    QCOMPARE(container.read(exportErrorProvider),
             std::optional<QString>(QStringLiteral("切换模型服务失败：") + generic));
    container.notifier(exportErrorProvider).clear();

    QTRY_VERIFY(!container.read(llmProviderListProvider).isLoading());
    const int loads = providerLoads;
    waitForTask(controller.createNewSession());
    QTRY_VERIFY(!container.read(llmProviderListProvider).isLoading());
    QCOMPARE(providerLoads, loads + 1);
    QCOMPARE(container.read(exportErrorProvider), std::nullopt);

    QCOMPARE(waitForTask(controller.exportConversation()), ConversationExportActionOutcome::noContent);
    waitForTask(controller.handleMenuAction(QStringLiteral("clear")));
    waitForTask(controller.handleMenuAction(QStringLiteral("other")));
    QCOMPARE(container.read(exportErrorProvider), std::nullopt);
}

void TestChatExports::newSessionReportsFailures()
{
    ProviderContainer failing({translations(), llmProviderListProvider.overrideWith([](Ref &) {
                                   return []() -> QCoro::Task<QList<ProviderDetail>> {
                                       throw StateError(kNodeAgentUnavailableText);
                                       co_return QList<ProviderDetail>{};
                                   }();
                               })});
    QTRY_VERIFY(!failing.read(llmProviderListProvider).isLoading());
    const QString generic = publicErrorMessage(std::make_exception_ptr(StateError(kNodeAgentUnavailableText)));
    waitForTask(failing.notifier(llmChatControllerProvider).createNewSession());
    const QString text = QStringLiteral("创建项目失败：") + generic;
    QCOMPARE(failing.read(exportErrorProvider), std::optional<QString>(text));
    QCOMPARE(failing.read(appFeedbackProvider)->message, text);

    ProviderDetail provider;
    provider.id = QStringLiteral("prov");
    provider.enabled = true;
    ProviderContainer listed(
        {translations(), llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{provider})});
    QTRY_VERIFY(!listed.read(llmProviderListProvider).isLoading());
    waitForTask(listed.notifier(llmChatControllerProvider).createNewSession());
    QCOMPARE(listed.read(exportErrorProvider), std::optional<QString>(text));
    QCOMPARE(listed.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);
}

APP_TEST(TestChatExports)
#include "test_chat_exports.moc"
