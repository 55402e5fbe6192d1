/*
 * Checks run approvals and connector actions at two levels. The first class calls the rule
 * functions that decide trust, texts, controls and answer values; the other two put the real
 * widgets on a container of fakes and click them. A click goes to the fake resolution gateway and,
 * for connector approvals, on to the fake connector; the tests then look at the recorded calls,
 * the feedback notice and how often four views were rebuilt. Time moves only when a test advances
 * the fake clock, and drainEvents() lets the coroutines finish before anything is checked. The
 * builders at the top produce approvals that pass the trust checks, and tests damage single fields
 * of them.
 */
#include "llm_provider_fakes.h"

#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/timer_factory_provider.h"
#include "core/widgets/controls/filter_chip.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_approval_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_approval_tile.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_connector_actions.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_content.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace pb = tessaramundelion::facade::llm;

// Lets whole approvals be used as data columns, which Qt Test stores in QVariant.
Q_DECLARE_METATYPE(RunApproval)

namespace {

// The default of 32 bytes is the length the trust checks accept. Tests pass 16, 31 or 33 to get a
// digest of the wrong size; what the bytes hold plays no part.
QByteArray digest(int length = 32)
{
    return QByteArray(length, '\x5a');
}

// Builds a review that the trust checks accept as it stands. A test that needs a refused one
// changes a single field, such as isolated.
RunApprovalReview trustedReview(
    RunApprovalReviewRecommendation recommendation = RunApprovalReviewRecommendation::approve)
{
    RunApprovalReview review;
    review.reviewerKind = RunApprovalReviewerKind::hostPolicy;
    review.recommendation = recommendation;
    review.readOnly = true;
    review.isolated = true;
    review.parameterSafety =
        RunApprovalParameterSafetySummary{RunApprovalParameterValidationKind::boundedStructure, 2, 3, 1, true, true};
    review.history = RunApprovalHistoryEvidence{.windowSize = 20, .advisoryOnly = true};
    return review;
}

// The parameters are plain ints so that protobuf enum values can be handed over directly; they are
// cast back here. The default scope is the project workspace, the one the file change checks
// accept in this test.
AgentResourceAccessValue fileAccess(int operation, int scope = pb::AGENT_FILE_SYSTEM_SCOPE_PROJECT_WORKSPACE)
{
    AgentResourceAccessValue access;
    access.message.mutable_file_system()->set_operation(static_cast<pb::AgentFileSystemOperation>(operation));
    access.message.mutable_file_system()->set_scope(static_cast<pb::AgentFileSystemScope>(scope));
    return access;
}

AgentResourceAccessValue networkAccess(const char *host)
{
    AgentResourceAccessValue access;
    access.message.mutable_network()->set_host(host);
    return access;
}

// The smallest pending approval: no title, binding, quote, questions or request time. For types
// whose binding is checked this is not enough, so an approval straight from here is refused there,
// as the "tool: no binding" row shows.
RunApproval base(RunApprovalType type, const QString &id = QStringLiteral("a1"),
                 const QString &run = QStringLiteral("r1"))
{
    RunApproval approval;
    approval.id = id;
    approval.projectId = QStringLiteral("p1");
    approval.runId = run;
    approval.type = type;
    approval.status = RunApprovalStatus::pending;
    approval.description = QStringLiteral("desc");
    return approval;
}

// The call id is set both on the approval and in its binding, and the two have to match for trust.
// The three revisions are non-zero for the same reason. Tests that need a refusal change one of
// these.
RunApproval toolApproval(const QString &id = QStringLiteral("a1"))
{
    RunApproval approval = base(RunApprovalType::toolExecution, id);
    approval.toolCallId = QStringLiteral("call-1");
    approval.toolBinding = RunToolApprovalBinding{.toolCallId = QStringLiteral("call-1"),
                                                  .toolName = QStringLiteral("shell"),
                                                  .runRevision = 1,
                                                  .toolRevision = 2,
                                                  .policyRevision = 3,
                                                  .untrustedCommand = QStringLiteral("rm -rf build"),
                                                  .riskReasons = {RunToolApprovalRiskReason::shellControlSyntax},
                                                  .review = trustedReview()};
    approval.toolBinding->review->reasons = {RunApprovalReviewReason::permissionAsk};
    return approval;
}

// Asks for a write in the workspace and a network host, and fills the review with the same two
// accesses in the same order. The order counts, because evaluated resources are compared with
// required ones by position.
RunApproval hookApproval()
{
    RunApproval approval = base(RunApprovalType::lifecycleHook);
    RunLifecycleHookApprovalBinding binding;
    binding.invocationId = QStringLiteral("inv-1");
    binding.hookName = QStringLiteral("format");
    binding.handler = QStringLiteral("prettier");
    binding.eventKind = RunLifecycleHookEventKind::postToolUse;
    binding.requiredAccesses = {fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE), networkAccess("example.org")};
    binding.review = trustedReview();
    // Copying from requiredAccesses keeps both lists equal in length and order, so later edits to
    // one side produce exactly one mismatch.
    for (const AgentResourceAccessValue &access : binding.requiredAccesses)
        binding.review->evaluatedResources.append(RunApprovalEvaluatedResource{access});
    approval.lifecycleHookBinding = binding;
    return approval;
}

// The caller chooses both accesses and digest, since these are what the file change checks look
// at.
RunApproval fileApproval(QList<AgentResourceAccessValue> accesses, QByteArray reviewDigest = digest())
{
    RunApproval approval = base(RunApprovalType::fileChanges);
    approval.fileChangesBinding = RunFileChangesApprovalBinding{reviewDigest, std::move(accesses), 2};
    return approval;
}

// Valid as built: the action id matches on both sides, all three digests have 32 bytes, and the
// target names a resource. Clearing the target, shortening a digest or changing the action id is
// each enough to have it refused.
RunApproval connectorApproval(const QString &id = QStringLiteral("a1"), const QString &run = QStringLiteral("r1"))
{
    RunApproval approval = base(RunApprovalType::connectorAction, id, run);
    approval.connectorActionId = QStringLiteral("act-1");
    approval.connectorBinding =
        RunConnectorActionApprovalBinding{.actionId = QStringLiteral("act-1"),
                                          .actionDigest = digest(),
                                          .integrationId = QStringLiteral("mail"),
                                          .integrationKind = pb::AGENT_INTEGRATION_KIND_EMAIL,
                                          .operation = pb::AGENT_INTEGRATION_OPERATION_SEND,
                                          .target = RunConnectorTarget{.resourceId = QStringLiteral("inbox")},
                                          .accountRevision = 1,
                                          .capabilityDigest = digest(),
                                          .permissionProfileRevision = 2,
                                          .permissionProfileDigest = digest()};
    return approval;
}

UserQuestionItem question(const QString &id, UserInputKind kind, bool required = false)
{
    return UserQuestionItem{.id = id, .question = QStringLiteral("Question ") + id, .kind = kind, .required = required};
}

// A default-constructed service gives the Chinese approval texts, but returns the
// connector.actions keys untranslated. That is why the connector rule tests below compare against
// keys.
I18nService zh()
{
    return I18nService();
}

// Records resolutions; holds them while "resolve" is held; fails while a failure is set.
class FakeResolution final : public RunApprovalResolutionGateway
{
public:
    // What one click asked for. The project and run ids are left out because no test compares
    // them.
    struct Call
    {
        QString approvalId;
        RunApprovalDecision decision;
        QList<RunApprovalAnswerInput> answers;
    };

    // The call is recorded before it waits, so a test can count it while it is still held. The
    // failure is read after the wait, so it may be set or cleared while the call is pending.
    QCoro::Task<> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId, QString runId,
                                     QList<RunApprovalAnswerInput> answers) override
    {
        Q_UNUSED(projectId);
        Q_UNUSED(runId);
        calls.append(Call{approvalId, decision, answers});
        co_await holds.pass(QStringLiteral("resolve"));
        if (failure)
            throw StateError(*failure);
    }

    QList<Call> calls;
    // Stays in force for every later call until a test resets it, which is how a retry after a
    // failure is played through.
    std::optional<QString> failure;
    CallHolds holds;
};

class FakeConnector final : public ConnectorGateway
{
public:
    QCoro::Task<llmpb::ListConnectorActionsResponse> listActions(QString) override { co_return {}; }
    // The call is noted as "action id/approval id" before the hold and the failure, so a start
    // that fails is still seen as attempted.
    QCoro::Task<> startAction(llmpb::ConnectorAction action) override
    {
        starts << QString::fromStdString(action.action_id()) + u'/' + QString::fromStdString(action.approval_id());
        co_await holds.pass(QStringLiteral("start"));
        if (failStart)
            throw StateError(kNodeAgentUnavailableText);
    }
    // Completes at once and cannot be held or made to fail. The co_return is what turns the body
    // into a coroutine.
    QCoro::Task<> cancelAction(llmpb::ConnectorAction action) override
    {
        cancels << QString::fromStdString(action.action_id());
        co_return;
    }

    QStringList starts;
    QStringList cancels;
    bool failStart = false;
    CallHolds holds;
};

// Counts rebuilds of the views a decision reloads.
struct Reloads
{
    int runs = 0;
    int workspace = 0;
    int approvals = 0;
    int actions = 0;
};

// Replaces the four views with empty results that count how often they are built. The lambdas keep
// the raw pointer, so the Reloads object has to outlive the container that uses these overrides.
std::vector<Override> reloadOverrides(Reloads *r)
{
    return {currentProjectRunListProvider.overrideWith([r](Ref &) -> QCoro::Task<QList<RunInfo>> {
                ++r->runs;
                co_return {};
            }),
            currentRunWorkspaceProvider.overrideWith([r](Ref &) -> QCoro::Task<RunWorkspace> {
                ++r->workspace;
                co_return {};
            }),
            pendingRunApprovalsProvider.overrideWith([r](Ref &) -> QCoro::Task<QList<RunApproval>> {
                ++r->approvals;
                co_return {};
            }),
            currentConnectorActionsProvider.overrideWith(
                [r](Ref &) -> QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> {
                    ++r->actions;
                    co_return {};
                })};
}

// A container over fakes, fake time and one language's tables, with the
// reloaded views listened to.
struct Harness
{
    // With realResolution set, the resolution gateway keeps its normal wiring, so a decision runs
    // into the unavailable error instead of the fake. Everything else is faked either way.
    explicit Harness(const QString &language = QStringLiteral("zh_CN"), bool realResolution = false)
        : container([&] {
            std::vector<Override> o = Screens::languageOverrides(language);
            for (Override &extra : reloadOverrides(&reloads))
                o.push_back(std::move(extra));
            // One FakeClock serves as both the clock and the timer factory. A single advance()
            // therefore moves the current time and fires the timers that are due, and the two
            // cannot drift apart. The casts give each provider the interface pointer it expects.
            o.push_back(clockProvider.overrideWithValue(static_cast<const Clock *>(&clock)));
            o.push_back(timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)));
            if (!realResolution)
                o.push_back(runApprovalResolutionGatewayProvider.overrideWithValue(
                    static_cast<RunApprovalResolutionGateway *>(&resolution)));
            o.push_back(connectorGatewayProvider.overrideWithValue(static_cast<ConnectorGateway *>(&connector)));
            return o;
        }())
    {
        const auto ignore = [](const auto *, const auto &) {};
        // A counter shows a reload only if the view is rebuilt when it is invalidated, so all four
        // views are listened to for the harness's whole life.
        subscriptions.push_back(container.listen(currentProjectRunListProvider, ignore));
        subscriptions.push_back(container.listen(currentRunWorkspaceProvider, ignore));
        subscriptions.push_back(container.listen(pendingRunApprovalsProvider, ignore));
        subscriptions.push_back(container.listen(currentConnectorActionsProvider, ignore));
        drainEvents();
        // The first builds are finished by now and are taken as the baseline. The reloaded...()
        // methods subtract it, so a test sees only the rebuilds it caused.
        start = reloads;
    }

    // Gives the latest feedback message, or an empty string if there was none. Earlier messages
    // cannot be seen through it.
    QString notice()
    {
        const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
        return event ? event->message : QString();
    }
    int reloadedRuns() const { return reloads.runs - start.runs; }
    int reloadedWorkspace() const { return reloads.workspace - start.workspace; }
    int reloadedApprovals() const { return reloads.approvals - start.approvals; }
    int reloadedActions() const { return reloads.actions - start.actions; }

    // The order of these members matters. The container's initializer takes the addresses of the
    // clock, counters and fakes, so they are declared before it. Destruction runs the other way:
    // subscriptions go first, then the container, then the objects it points to.
    FakeClock clock;
    Reloads reloads;
    Reloads start;
    FakeResolution resolution;
    FakeConnector connector;
    ProviderContainer container;
    std::vector<Subscription> subscriptions;
};

// The window takes over the child, so destroying the returned pointer also deletes the tile.
// Callers have to keep it in a variable while they use the tile. The stretch below the child takes
// up spare height, so the tile is not pulled taller than it needs to be.
std::unique_ptr<QWidget> tileHost(QWidget *child, int width = 420)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(8, 8, 8, 8);
    child->setParent(window.get());
    layout->addWidget(child);
    layout->addStretch(1);
    window->resize(width, 560);
    window->show();
    drainEvents();
    return window;
}

// Makes the window as tall as its wrapped content, for a whole picture.
void fitHeight(QWidget *window)
{
    // Resizing can change how the text wraps and with it the height that is needed, so a second
    // pass measures again after the first one has settled.
    for (int pass = 0; pass < 2; ++pass) {
        // heightForWidth() gives -1 for a layout whose height does not depend on its width. Taking
        // the larger value lets the size hint decide in that case.
        window->resize(window->width(),
                       qMax(window->sizeHint().height(), window->layout()->heightForWidth(window->width())) + 40);
        drainEvents();
    }
}

// Gives null when the tile offers no such button, so a test can use it to check presence. Where a
// test clicks the result directly, it relies on the button being there.
QPushButton *decision(QWidget *root, const QString &id, const char *word)
{
    return root->findChild<QPushButton *>(MCPDebugKeys::llmRunApprovalDecision(id, QString::fromLatin1(word)));
}

// Skips buttons hidden inside the tile. Visibility is judged relative to root, so the result
// doesn't depend on whether the window itself is shown.
QStringList buttonTexts(QWidget *root)
{
    QStringList texts;
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(root))
            texts << button->text();
    }
    return texts;
}

// Gives an empty string while the approval tile has no inner tile to show.
QString detailOf(RunWorkspaceApprovalTile *tile)
{
    return tile->tile() ? tile->tile()->detailText() : QString();
}

} // namespace

// Calls the run_approval functions directly with built values, without widgets or a container.
// Times are passed in as arguments, so nothing here depends on the real clock.
class TestRunApprovalRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Refused rows mostly start from a builder that passes and change one thing, so each shows
    // that this one thing is enough to refuse. The accepted rows make sure the checks don't simply
    // refuse everything.
    void trustChecks_data()
    {
        QTest::addColumn<RunApproval>("approval");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("tool") << toolApproval() << true;
        RunApproval otherCall = toolApproval();
        otherCall.toolCallId = QStringLiteral("call-2");
        QTest::newRow("tool: bound call differs") << otherCall << false;
        RunApproval zeroRevision = toolApproval();
        // The builder uses 1, 2 and 3 for the revisions. Zero is what an unset number looks like,
        // so it is not accepted as a real revision.
        zeroRevision.toolBinding->policyRevision = 0;
        QTest::newRow("tool: revision 0") << zeroRevision << false;
        RunApproval untrustedReview = toolApproval();
        // The binding itself is complete here; the tool approval fails only because its review is
        // not marked as isolated.
        untrustedReview.toolBinding->review->isolated = false;
        QTest::newRow("tool: review not trusted") << untrustedReview << false;
        QTest::newRow("tool: no binding") << base(RunApprovalType::toolExecution) << false;
        QTest::newRow("hook") << hookApproval() << true;
        RunApproval swapped = hookApproval();
        // Both lists still hold the same two accesses, only in another order. The row proves that
        // they are compared by position and not as sets.
        std::swap(swapped.lifecycleHookBinding->review->evaluatedResources[0],
                  swapped.lifecycleHookBinding->review->evaluatedResources[1]);
        QTest::newRow("hook: other order") << swapped << false;
        RunApproval unset = hookApproval();
        // The count still matches, but the second evaluated resource no longer says what was
        // evaluated, so it cannot be matched with the network access.
        unset.lifecycleHookBinding->review->evaluatedResources[1].access.reset();
        QTest::newRow("hook: access not set") << unset << false;
        RunApproval fewer = hookApproval();
        fewer.lifecycleHookBinding->review->evaluatedResources.removeLast();
        QTest::newRow("hook: fewer evaluated") << fewer << false;
        RunApproval noEvent = hookApproval();
        noEvent.lifecycleHookBinding->eventKind = RunLifecycleHookEventKind::unspecified;
        QTest::newRow("hook: no event") << noEvent << false;
        QTest::newRow("files: write") << fileApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)}) << true;
        // Write and delete may appear together once each, while two writes are refused as a
        // duplicate. The check therefore looks at the whole list and not just at each access.
        QTest::newRow("files: write and delete") << fileApproval(
            {fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE), fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_DELETE)})
                                                 << true;
        QTest::newRow("files: two writes") << fileApproval(
            {fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE), fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)})
                                           << false;
        // A file operation has to name the project workspace as its scope; an unspecified scope is
        // refused even for an operation that is otherwise accepted.
        QTest::newRow("files: delete outside workspace") << fileApproval(
            {fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_DELETE, pb::AGENT_FILE_SYSTEM_SCOPE_UNSPECIFIED)})
                                                         << false;
        // The rows with 31 and 33 bytes sit on both sides of the accepted 32, so a check for a
        // minimum length alone would not pass.
        QTest::newRow("files: digest 31")
            << fileApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)}, digest(31)) << false;
        QTest::newRow("files: digest 33")
            << fileApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)}, digest(33)) << false;
        QTest::newRow("files: network access") << fileApproval({networkAccess("x")}) << false;
        QTest::newRow("connector") << connectorApproval() << true;
        RunApproval noTarget = connectorApproval();
        // A connector binding has to say what it acts on; with neither a resource nor an origin it
        // is refused.
        noTarget.connectorBinding->target = {};
        QTest::newRow("connector: no target") << noTarget << false;
        RunApproval shortDigest = connectorApproval();
        shortDigest.connectorBinding->capabilityDigest = digest(16);
        QTest::newRow("connector: short capability digest") << shortDigest << false;
        RunApproval otherAction = connectorApproval();
        otherAction.connectorActionId = QStringLiteral("act-2");
        QTest::newRow("connector: other action") << otherAction << false;
        // Types without a binding to verify pass the trust check as they are, even though base()
        // fills in next to nothing.
        QTest::newRow("agent step has no check") << base(RunApprovalType::agentStep) << true;
    }

    void trustChecks()
    {
        QFETCH(RunApproval, approval);
        QFETCH(bool, trusted);
        QCOMPARE(run_approval::passesTrustCheck(approval), trusted);
        // A refused binding offers no control at all.
        if (!trusted)
            QVERIFY(run_approval::approvalControls(approval).isEmpty());
    }

    // A refused approval shows a fixed sentence in place of its description. The invalid QDateTime
    // is enough as the current time because these types have no countdown.
    void refusedSummaries()
    {
        RunApproval otherCall = toolApproval();
        otherCall.toolCallId = QStringLiteral("call-2");
        QCOMPARE(run_approval::approvalSummary(zh(), otherCall, QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN),
                 QStringLiteral("工具审批元数据不完整，已禁止批准。"));
        RunApproval noTarget = connectorApproval();
        noTarget.connectorBinding->target = {};
        QCOMPARE(run_approval::approvalSummary(zh(), noTarget, QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN),
                 QStringLiteral("连接器动作绑定证据不完整，已禁止批准。"));
        // A target with both a resource id and an origin is not refused. The summary names the
        // origin, not "inbox".
        RunApproval both = connectorApproval();
        both.connectorBinding->target.browserOrigin = QStringLiteral("https://mail.example.org");
        QCOMPARE(run_approval::approvalSummary(zh(), both, QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN),
                 QStringLiteral("mail 将对 https://mail.example.org 执行一次受限动作；批准仅绑定此动作摘要。"));
    }

    // The order of the lines is checked by index: tool name, description, then the result of the
    // review. The raw command comes last, below its own heading, which sets it apart from the text
    // around it.
    void toolSummaryLines()
    {
        const QStringList lines =
            run_approval::approvalSummary(zh(), toolApproval(), QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN)
                .split(u'\n');
        QCOMPARE(lines.at(0), QStringLiteral("工具: shell"));
        QCOMPARE(lines.at(1), QStringLiteral("desc"));
        QCOMPARE(lines.at(2), QStringLiteral("只读安全审查: 建议批准"));
        QVERIFY(lines.contains(QStringLiteral("• 至少一项资源权限要求逐次确认")));
        QVERIFY(lines.contains(QStringLiteral("不可信命令:")));
        QCOMPARE(lines.last(), QStringLiteral("rm -rf build"));
        // The heading for parameters may appear only if there are some; this approval binds a
        // command alone.
        QVERIFY(!lines.contains(QStringLiteral("不可信参数:")));
    }

    void titles_data()
    {
        QTest::addColumn<RunApproval>("approval");
        QTest::addColumn<QString>("title");
        // For data processing the approval's own title is ignored and the fixed one shown, whereas
        // the agent step at the end of the table keeps its own title "Deploy".
        RunApproval data = base(RunApprovalType::dataProcessing);
        data.title = QStringLiteral("Own title");
        QTest::newRow("data processing") << data << QStringLiteral("确认远端数据处理");
        QTest::newRow("unspecified") << base(RunApprovalType::unspecified) << QStringLiteral("未知审批");
        QTest::newRow("cost limit") << base(RunApprovalType::runCostLimit) << QStringLiteral("费用确认");
        QTest::newRow("connector") << base(RunApprovalType::connectorAction) << QStringLiteral("连接器逐动作审批");
        RunApproval own = base(RunApprovalType::agentStep);
        own.title = QStringLiteral("Deploy");
        QTest::newRow("own title") << own << QStringLiteral("Deploy");
    }

    void titles()
    {
        QFETCH(RunApproval, approval);
        QFETCH(QString, title);
        QCOMPARE(run_approval::approvalTitle(zh(), approval), title);
    }

    // Looks mostly at the fallbacks, because values can arrive that have no name in the enum and
    // must still give a text.
    void labels()
    {
        // No risk level means no label at all, so the tile has nothing to show for it.
        QVERIFY(run_approval::riskLabel(zh(), RunApprovalRiskLevel::unspecified).isEmpty());
        QCOMPARE(run_approval::riskLabel(zh(), RunApprovalRiskLevel::high), QStringLiteral("高风险"));
        QCOMPARE(run_approval::reviewReasonLabel(zh(), RunApprovalReviewReason::isolatedAgentOpposes),
                 QStringLiteral("隔离评审器建议拒绝"));
        QCOMPARE(run_approval::reviewReasonLabel(zh(), static_cast<RunApprovalReviewReason>(20)),
                 QStringLiteral("隔离评审器不可用，已仅采用宿主规则"));
        // A recommendation number without a name reads as advice to reject, while unspecified is
        // reported as an invalid result. Neither can be taken for an approval.
        QCOMPARE(run_approval::recommendationLabel(zh(), static_cast<RunApprovalReviewRecommendation>(9)),
                 QStringLiteral("建议拒绝"));
        QCOMPARE(run_approval::recommendationLabel(zh(), RunApprovalReviewRecommendation::unspecified),
                 QStringLiteral("审查结果无效"));
        QCOMPARE(run_approval::parameterValidationLabel(zh(), static_cast<RunApprovalParameterValidationKind>(7)),
                 QStringLiteral("已通过宿主策略分析"));
        // Hook events are shown by their technical name, which stays "stop" in the Chinese
        // interface as well.
        QCOMPARE(run_approval::lifecycleHookEventLabel(zh(), RunLifecycleHookEventKind::stop), QStringLiteral("stop"));
    }

    void costSummaryAndControls()
    {
        // Without a quote the amount is unknown. The summary is then just the description, and the
        // approve control is replaced by the one for insufficient credit.
        RunApproval cost = base(RunApprovalType::runCost);
        QCOMPARE(run_approval::approvalSummary(zh(), cost, QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN),
                 QStringLiteral("desc"));
        QCOMPARE(
            run_approval::approvalControls(cost),
            (QList<run_approval::Control>{run_approval::Control::reject, run_approval::Control::insufficientCredit}));
        // The available 12 equals the required 12, which is just enough to approve. Lowering it to
        // 11 below switches to insufficient credit. The limit of 50 is displayed but stops neither
        // case.
        cost.costQuote = RunCostQuote{.lines = {RunCostQuoteLine{QStringLiteral("model.tokens"), {}, 12}},
                                      .requiredAmount = 12,
                                      .limitAmount = 50,
                                      .availableAmount = 12};
        QCOMPARE(run_approval::approvalControls(cost),
                 (QList<run_approval::Control>{run_approval::Control::reject, run_approval::Control::approveCost}));
        QCOMPARE(run_approval::approvalSummary(zh(), cost, QDateTime(), tessaramundelion::common::LANGUAGE_ZH_CN),
                 QStringLiteral("desc\nmodel.tokens: 12\n可用 12 / 上限 50"));
        cost.costQuote->availableAmount = 11;
        QCOMPARE(
            run_approval::approvalControls(cost),
            (QList<run_approval::Control>{run_approval::Control::reject, run_approval::Control::insufficientCredit}));
        // Manual approvals offer no control at all, so an empty list does not by itself mean that
        // a binding was refused.
        QVERIFY(run_approval::approvalControls(base(RunApprovalType::manual)).isEmpty());
        QCOMPARE(run_approval::approvalControls(base(RunApprovalType::dataProcessing)),
                 (QList<run_approval::Control>{run_approval::Control::dataProcessingReject,
                                               run_approval::Control::dataProcessingApprove}));
    }

    // Checks the remaining time at its edges for a request made at 12:00 with a timeout of 90
    // seconds.
    void countdownText()
    {
        const QDateTime requested(QDate(2024, 1, 1), QTime(12, 0));
        RunApproval ask = base(RunApprovalType::userInput);
        ask.requestedAt = requested;
        ask.autoResolutionTimeout = std::chrono::seconds(90);
        QCOMPARE(run_approval::autoResolutionRemainingSeconds(ask, requested.addSecs(30)), 60);
        // After 89.6 seconds, 0.4 are left. The rest is rounded up to 1, so the display does not
        // reach 0 while an answer is still possible.
        QCOMPARE(run_approval::autoResolutionRemainingSeconds(ask, requested.addMSecs(89'600)), 1);
        // One millisecond before the end the approval is still open; at exactly 90 seconds it has
        // expired.
        QVERIFY(!run_approval::autoResolutionExpired(ask, requested.addMSecs(89'999)));
        QVERIFY(run_approval::autoResolutionExpired(ask, requested.addSecs(90)));
        QCOMPARE(
            run_approval::approvalSummary(zh(), ask, requested.addSecs(30), tessaramundelion::common::LANGUAGE_ZH_CN),
            QStringLiteral("desc\nContinues without an answer in 60s"));
        // The controls disappear at the moment of expiry, although the approval's own status is
        // still pending.
        QVERIFY(run_approval::shownControls(ask, requested.addSecs(90)).isEmpty());
        // A timeout without a request time has no starting point. Such an approval shows no
        // countdown and is not expired even a year later.
        RunApproval noTime = ask;
        noTime.requestedAt.reset();
        QVERIFY(!run_approval::needsCountdown(noTime));
        QVERIFY(!run_approval::autoResolutionExpired(noTime, requested.addYears(1)));
    }

    // The expected column is text of the form "type:value", or "none" if no value results.
    // questionValues() puts its result into the same form, so one string checks both the chosen
    // type and its content.
    void questionValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("structured");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("selections");
        QTest::addColumn<QString>("expected");
        // The kind travels as an int, so UserInputKind needs no meta-type declaration. fromUtf8
        // turns the literals into the QString that the columns require.
        const auto row = [](const char *name, UserInputKind kind, bool structured, const char *text,
                            QStringList selections, const char *expected) {
            QTest::newRow(name) << int(kind) << structured << QString::fromUtf8(text) << selections
                                << QString::fromUtf8(expected);
        };
        row("integer", UserInputKind::integer, true, "12", {}, "integer:12");
        // The text has to parse as a whole: "12a" gives no value and is not cut down to 12.
        row("integer 12a", UserInputKind::integer, true, "12a", {}, "none");
        row("number", UserInputKind::number, true, "-1.5", {}, "number:-1.5");
        row("text", UserInputKind::text, true, "hi", {}, "text:hi");
        row("empty text", UserInputKind::text, true, "", {}, "none");
        // Blanks around a secret can belong to it, so they are kept.
        row("secret", UserInputKind::secret, true, " s ", {}, "secret: s ");
        row("no kind", UserInputKind::unspecified, true, "x", {}, "none");
        row("single choice", UserInputKind::singleChoice, true, "", {"b"}, "text:b");
        // The selections come in as b, a and leave as a, b, so they are sorted and the order of
        // clicking does not show. The legacy row below does the same and joins them with a comma.
        row("multiple choice", UserInputKind::multipleChoice, true, "", {"b", "a"}, "selections:a|b");
        row("legacy selections", UserInputKind::text, false, "", {"b", "a"}, "legacy:a, b");
        // Without a structured request, typed text replaces the selections; it is not added to
        // them.
        row("legacy text wins", UserInputKind::text, false, "own", {"b"}, "legacy:own");
        row("legacy empty", UserInputKind::text, false, "", {}, "none");
    }

    void questionValues()
    {
        QFETCH(int, kind);
        QFETCH(bool, structured);
        QFETCH(QString, text);
        QFETCH(QStringList, selections);
        QFETCH(QString, expected);
        const std::optional<RunApprovalInputValue> value = run_approval::questionInputValue(
            question(QStringLiteral("q"), UserInputKind(kind)), std::nullopt, structured, text, selections);
        QString shown = QStringLiteral("none");
        if (value) {
            // The value is a variant, and the visitor writes the name of the held type in front of
            // its content. The last branch prints a boolean, which no row above produces.
            shown = std::visit(
                [](const auto &v) -> QString {
                    using V = std::decay_t<decltype(v)>;
                    // The branches have to be if constexpr because the types have different
                    // members; values, for example, does not exist on the integer type, and a
                    // plain if would not compile.
                    if constexpr (std::is_same_v<V, RunIntegerInputValue>)
                        return QStringLiteral("integer:") + QString::number(v.value);
                    else if constexpr (std::is_same_v<V, RunNumberInputValue>)
                        return QStringLiteral("number:") + QString::number(v.value);
                    else if constexpr (std::is_same_v<V, RunTextInputValue>)
                        return QStringLiteral("text:") + v.value;
                    else if constexpr (std::is_same_v<V, RunSecretInputValue>)
                        return QStringLiteral("secret:") + v.value;
                    else if constexpr (std::is_same_v<V, RunSelectionsInputValue>)
                        return QStringLiteral("selections:") + v.values.join(u'|');
                    else if constexpr (std::is_same_v<V, RunLegacyTextInputValue>)
                        return QStringLiteral("legacy:") + v.value;
                    else
                        return QStringLiteral("boolean:") + (v.value ? QStringLiteral("1") : QStringLiteral("0"));
                },
                *value);
        }
        QCOMPARE(shown, expected);
    }

    // collectAnswers() has three outcomes that must stay apart: no result if the answers can't be
    // sent, an empty list if every question was skipped, and a list of values. Setting elicitation
    // here selects typed values over legacy text.
    void collectedAnswers()
    {
        RunApproval ask = base(RunApprovalType::userInput);
        ask.elicitation = RunElicitationDetails{};
        ask.questions = {question(QStringLiteral("n"), UserInputKind::integer)};
        run_approval::AnswerInputs inputs;
        inputs.texts.insert(QStringLiteral("n"), QStringLiteral("12a"));
        // A number that does not parse stops even an optional question.
        QVERIFY(!run_approval::collectAnswers(ask, inputs));
        inputs.texts.clear();
        const std::optional<QList<RunApprovalAnswerInput>> skipped = run_approval::collectAnswers(ask, inputs);
        QVERIFY(skipped && skipped->isEmpty());
        // The same empty field that could be skipped before now blocks the submission.
        ask.questions.first().required = true;
        QVERIFY(!run_approval::collectAnswers(ask, inputs));

        RunApproval texts = base(RunApprovalType::userInput);
        texts.elicitation = RunElicitationDetails{};
        UserQuestionItem secret = question(QStringLiteral("s"), UserInputKind::text);
        // The secret flag decides about trimming, not the kind: both questions are of kind text,
        // yet only the first loses the blanks around it.
        secret.secret = true;
        texts.questions = {question(QStringLiteral("t"), UserInputKind::text), secret};
        run_approval::AnswerInputs typed;
        typed.texts = {{QStringLiteral("t"), QStringLiteral("  trimmed  ")},
                       {QStringLiteral("s"), QStringLiteral(" as typed ")}};
        const std::optional<QList<RunApprovalAnswerInput>> answers = run_approval::collectAnswers(texts, typed);
        QVERIFY(answers && answers->size() == 2);
        QCOMPARE(std::get<RunTextInputValue>(answers->at(0).value).value, QStringLiteral("trimmed"));
        QCOMPARE(std::get<RunTextInputValue>(answers->at(1).value).value, QStringLiteral(" as typed "));
    }

    // Single selection behaves like radio buttons: picking b replaces a, and picking a again
    // leaves it chosen. Multiple selection toggles, so the second pick of a empties the set.
    void options()
    {
        UserQuestionItem single = question(QStringLiteral("q"), UserInputKind::singleChoice);
        QCOMPARE(run_approval::toggledOptions(single, {QStringLiteral("a")}, QStringLiteral("a")),
                 QSet<QString>{QStringLiteral("a")});
        QCOMPARE(run_approval::toggledOptions(single, {QStringLiteral("a")}, QStringLiteral("b")),
                 QSet<QString>{QStringLiteral("b")});
        UserQuestionItem multi = single;
        // The kind is still singleChoice here, so it is the multiSelect flag that changes the
        // behaviour.
        multi.multiSelect = true;
        QCOMPARE(run_approval::toggledOptions(multi, {QStringLiteral("a")}, QStringLiteral("b")),
                 (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(run_approval::toggledOptions(multi, {QStringLiteral("a")}, QStringLiteral("a")), QSet<QString>{});
    }

    // Two conditions are kept apart. canAutoApprove() is the wider one; appliesAutomatically() is
    // stricter and also looks at risk, the review's recommendation and the approval type.
    void automaticApproval()
    {
        QVERIFY(run_approval::appliesAutomatically(base(RunApprovalType::agentStep)));
        QVERIFY(run_approval::appliesAutomatically(toolApproval()));
        // High risk leaves the first condition true and turns off the second, so such an approval
        // still waits for a click.
        RunApproval high = toolApproval();
        high.riskLevel = RunApprovalRiskLevel::high;
        QVERIFY(run_approval::canAutoApprove(high));
        QVERIFY(!run_approval::appliesAutomatically(high));
        RunApproval askUser = toolApproval();
        // A review that asks for the user overrides automatic approval, even though everything
        // else in the binding is in order.
        askUser.toolBinding->review->recommendation = RunApprovalReviewRecommendation::requireUser;
        QVERIFY(!run_approval::appliesAutomatically(askUser));
        QVERIFY(run_approval::canAutoApprove(connectorApproval()));
        QVERIFY(!run_approval::appliesAutomatically(connectorApproval()));
        QVERIFY(!run_approval::canAutoApprove(base(RunApprovalType::runCost)));
        // Automatic approval is remembered per run, so an approval with an empty run id has
        // nothing to attach it to.
        QVERIFY(!run_approval::canAutoApprove(base(RunApprovalType::agentStep, QStringLiteral("a"), QString())));
    }

    // Only an https address with a host may be opened. The last row has the right scheme but three
    // slashes, which leaves the host empty.
    void authenticationLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://auth.example.org/login?x=1") << true;
        QTest::newRow("http") << QStringLiteral("http://auth.example.org/") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    }

    void authenticationLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(run_approval::opensAuthenticationUrl(url), opens);
    }

    // Covers the small connector helpers: hex output, initial expansion, which buttons and waiting
    // text go with a state, and which id and target an action shows.
    void connectorRules()
    {
        // Leading zeros have to survive: the bytes 00 ab 10 give six digits, two for each byte.
        QCOMPARE(run_approval::hexText(QByteArray::fromHex("00ab10")), QStringLiteral("00ab10"));
        QCOMPARE(run_approval::hexText(QByteArray::fromHex("0aff")), QStringLiteral("0aff"));
        // States are passed as protobuf numbers to keep the cases short. Approval is a field of
        // the record and separate from the action's state.
        const auto record = [](int state, bool approved = false) {
            llmpb::ConnectorActionAuditRecord r;
            r.mutable_action()->set_state(static_cast<pb::ConnectorActionState>(state));
            if (approved)
                r.set_approval_state(pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED);
            return r;
        };
        // States 4 to 7 leave the section closed. A single record in state 3 among them is enough
        // to open it.
        QVERIFY(!run_approval::connectorSectionStartsExpanded({record(4), record(5), record(6), record(7)}));
        QVERIFY(run_approval::connectorSectionStartsExpanded({record(4), record(3)}));
        // In state 2 the approval decides: with it the action can be started or cancelled, without
        // it only cancelled. The waiting text changes along with it.
        QVERIFY(run_approval::connectorOffersStart(record(2, true))
                && run_approval::connectorOffersCancel(record(2, true)));
        QCOMPARE(run_approval::connectorWaitingText(I18nService(), record(2, true)),
                 std::optional(QStringLiteral("connector.actions.approved_not_started")));
        QVERIFY(!run_approval::connectorOffersStart(record(2)) && run_approval::connectorOffersCancel(record(2)));
        QCOMPARE(run_approval::connectorWaitingText(I18nService(), record(2)),
                 std::optional(QStringLiteral("connector.actions.waiting_approval")));
        QVERIFY(!run_approval::connectorOffersStart(record(3)) && run_approval::connectorOffersCancel(record(3)));
        QVERIFY(!run_approval::connectorOffersStart(record(4)) && !run_approval::connectorOffersCancel(record(4)));
        // State 1 can be started without an approval and shows no waiting text.
        QVERIFY(run_approval::connectorOffersStart(record(1))
                && !run_approval::connectorWaitingText(I18nService(), record(1)));
        // The id of the latest step wins. The three ids are added one after another, and the
        // result moves from the request to the start to the cancel id while the earlier ones stay
        // set.
        llmpb::ConnectorAction snapshot;
        snapshot.set_request_id("req");
        QCOMPARE(run_approval::connectorEventRequestId(snapshot), QStringLiteral("req"));
        snapshot.set_start_request_id("start");
        QCOMPARE(run_approval::connectorEventRequestId(snapshot), QStringLiteral("start"));
        snapshot.set_cancel_request_id("cancel");
        QCOMPARE(run_approval::connectorEventRequestId(snapshot), QStringLiteral("cancel"));
        llmpb::ConnectorAction both;
        both.mutable_target()->set_resource_id("res");
        QCOMPARE(run_approval::connectorTargetLabel(I18nService(), both), QStringLiteral("connector.actions.resource"));
    }
};

// Puts real tiles into windows and clicks their buttons. Notices, gateway calls and reload counts
// come from the Harness, which each test builds anew.
class TestRunApprovalTile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(false); }

    // Follows one countdown to its end. With 2.4 seconds to go the tile says 3s; after one second
    // 1.4 are left and it says 2s; after two, 0.4 are left and it says 1s. The third second passes
    // the deadline.
    void countdown()
    {
        Harness h(QStringLiteral("en_US"));
        RunApproval ask = base(RunApprovalType::userInput);
        ask.questions = {question(QStringLiteral("q"), UserInputKind::text)};
        ask.requestedAt = h.clock.now();
        ask.autoResolutionTimeout = std::chrono::milliseconds(2400);
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        QVERIFY(tile->hasCountdown());
        QVERIFY(detailOf(tile).endsWith(QStringLiteral("in 3s")));
        QVERIFY(decision(tile, QStringLiteral("a1"), "answer"));
        h.clock.advance(std::chrono::milliseconds(1000));
        QVERIFY(detailOf(tile).endsWith(QStringLiteral("in 2s")));
        h.clock.advance(std::chrono::milliseconds(1000));
        QVERIFY(detailOf(tile).endsWith(QStringLiteral("in 1s")));
        // The ticks before the deadline only change the text; none of them may reload a view.
        QCOMPARE(h.reloadedApprovals(), 0);
        h.clock.advance(std::chrono::milliseconds(1000));
        drainEvents();
        QVERIFY(detailOf(tile).endsWith(QStringLiteral("Continuing without an answer…")));
        // The expired tile offers no buttons, so no late answer can be sent while the run goes on
        // by itself.
        QVERIFY(buttonTexts(tile).isEmpty());
        QCOMPARE(h.reloadedRuns(), 1);
        QCOMPARE(h.reloadedWorkspace(), 1);
        QCOMPARE(h.reloadedApprovals(), 1);
        QVERIFY(!tile->hasCountdown());
        // The timer has to be gone after expiry. The next five seconds then cause no second
        // reload.
        QCOMPARE(h.clock.pendingTimerCount(), 0);
        h.clock.advance(std::chrono::seconds(5));
        drainEvents();
        QCOMPARE(h.reloadedApprovals(), 1);
    }

    // The pending timer count shows whether a tile holds a timer. It has to follow the approval
    // that is set: one while it is pending with a timeout, none once it is decided or the tile is
    // gone.
    void countdownLifecycle()
    {
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        ask.requestedAt = h.clock.now();
        ask.autoResolutionTimeout = std::chrono::seconds(30);
        RunApproval approved = ask;
        approved.status = RunApprovalStatus::approved;
        auto *done = new RunWorkspaceApprovalTile(h.container, approved);
        auto doneWindow = tileHost(done);
        QVERIFY(!done->hasCountdown());
        RunApproval noTimeout = ask;
        noTimeout.autoResolutionTimeout.reset();
        auto *plain = new RunWorkspaceApprovalTile(h.container, noTimeout);
        auto plainWindow = tileHost(plain);
        QVERIFY(!plain->hasCountdown());
        // Neither the approved tile nor the one without a timeout may start a timer, although both
        // have a request time.
        QCOMPARE(h.clock.pendingTimerCount(), 0);

        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        QCOMPARE(h.clock.pendingTimerCount(), 1);
        h.clock.advance(std::chrono::seconds(2));
        // Title and request time change while the countdown runs. The countdown goes on, and the
        // tile's time is the fake clock's, two seconds after the first request, not a value
        // restarted with the new approval.
        RunApproval retitled = ask;
        retitled.title = QStringLiteral("Other title");
        retitled.requestedAt = ask.requestedAt->addSecs(1);
        tile->setApproval(retitled);
        QVERIFY(tile->hasCountdown());
        QCOMPARE(tile->now(), ask.requestedAt->addSecs(2));
        tile->setApproval(approved);
        QVERIFY(!tile->hasCountdown());
        QCOMPARE(h.clock.pendingTimerCount(), 0);

        tile->setApproval(ask);
        QCOMPARE(h.clock.pendingTimerCount(), 1);
        // Deleting the tile has to cancel its timer; a timer left behind would call into a
        // destroyed widget. Advancing a full minute, well past the 30 seconds, shows that nothing
        // fires any more.
        delete tile;
        QCOMPARE(h.clock.pendingTimerCount(), 0);
        h.clock.advance(std::chrono::minutes(1));
        QCOMPARE(h.reloadedApprovals(), 0);
    }

    // First checks which buttons four kinds of approval show, then what happens to the buttons
    // while a decision is on its way.
    void controls()
    {
        Harness h;
        auto *cost = new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::runCost, QStringLiteral("c")));
        auto costWindow = tileHost(cost);
        // The insufficient credit control uses the key of the approve button but is disabled, so
        // the lookup by "approve" still finds it.
        QPushButton *insufficient = decision(cost, QStringLiteral("c"), "approve");
        QVERIFY(insufficient);
        QCOMPARE(insufficient->text(), QStringLiteral("积分不足"));
        QVERIFY(!insufficient->isEnabled());
        auto *manual = new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::manual, QStringLiteral("m")));
        auto manualWindow = tileHost(manual);
        QVERIFY(buttonTexts(manual).isEmpty());
        auto *data =
            new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::dataProcessing, QStringLiteral("d")));
        auto dataWindow = tileHost(data);
        QCOMPARE(buttonTexts(data), (QStringList{QStringLiteral("不发送"), QStringLiteral("仅本轮允许")}));
        QCOMPARE(data->tile()->titleText(), QStringLiteral("确认远端数据处理"));
        RunApproval refused = toolApproval(QStringLiteral("t"));
        // Revision 0 fails the trust check, so the tile shows the refusal text and no button.
        refused.toolBinding->runRevision = 0;
        auto *tool = new RunWorkspaceApprovalTile(h.container, refused);
        auto toolWindow = tileHost(tool);
        QVERIFY(buttonTexts(tool).isEmpty());
        QCOMPARE(tool->tile()->detailText(), QStringLiteral("工具审批元数据不完整，已禁止批准。"));

        auto *step = new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::agentStep, QStringLiteral("s")));
        auto stepWindow = tileHost(step);
        // Holding the gateway keeps the decision pending, so the busy state can be looked at. All
        // three buttons are disabled for that time.
        h.resolution.holds.hold(QStringLiteral("resolve"));
        decision(step, QStringLiteral("s"), "approve")->click();
        drainEvents();
        QVERIFY(step->isBusy());
        const QList<QPushButton *> buttons = step->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 3);
        for (QPushButton *button : buttons)
            QVERIFY(!button->isEnabled());
        // click() does nothing on a disabled button. The call count stays at one, so a second
        // decision cannot overtake the first.
        decision(step, QStringLiteral("s"), "reject")->click();
        QCOMPARE(h.resolution.calls.size(), 1);
        h.resolution.holds.release(QStringLiteral("resolve"));
        drainEvents();
        QVERIFY(!step->isBusy());
        QVERIFY(step->isResolved());
        QCOMPARE(h.notice(), QStringLiteral("已通过"));
    }

    // Both decisions end in a notice. Approving also starts the action and rejecting cancels it,
    // which is what the started column tells apart.
    void connectorDecisions_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("started");
        QTest::newRow("approve") << QStringLiteral("approve") << QStringLiteral("已通过") << true;
        QTest::newRow("reject") << QStringLiteral("reject") << QStringLiteral("已拒绝") << false;
    }

    void connectorDecisions()
    {
        QFETCH(QString, word);
        QFETCH(QString, notice);
        QFETCH(bool, started);
        Harness h;
        auto *tile = new RunWorkspaceApprovalTile(h.container, connectorApproval());
        auto window = tileHost(tile);
        // The temporary byte array lives until the end of the whole statement, so the pointer
        // stays valid during the lookup and the click.
        decision(tile, QStringLiteral("a1"), word.toLatin1().constData())->click();
        drainEvents();
        // The start carries the id of this approval along with the action id, giving "act-1/a1".
        QCOMPARE(h.connector.starts, started ? QStringList{QStringLiteral("act-1/a1")} : QStringList{});
        QCOMPARE(h.connector.cancels, started ? QStringList{} : QStringList{QStringLiteral("act-1")});
        // The views are reloaded once for the whole decision, not once for the resolution and
        // again for the connector call.
        QCOMPARE(h.reloadedActions(), 1);
        QCOMPARE(h.reloadedRuns(), 1);
        QCOMPARE(h.reloadedApprovals(), 1);
        QCOMPARE(h.notice(), notice);
    }

    // The decision itself was accepted and only the start after it failed. The tile therefore
    // stays resolved and cannot be decided again, while the notice reports the error and no view
    // is reloaded.
    void failingStartKeepsResolved()
    {
        Harness h;
        h.connector.failStart = true;
        auto *tile = new RunWorkspaceApprovalTile(h.container, connectorApproval());
        auto window = tileHost(tile);
        decision(tile, QStringLiteral("a1"), "approve")->click();
        drainEvents();
        QVERIFY(tile->isResolved());
        QVERIFY(h.notice().startsWith(QStringLiteral("处理失败: ")));
        QCOMPARE(h.reloadedRuns(), 0);
        QCOMPARE(h.reloadedApprovals(), 0);
        QVERIFY(!tile->isBusy());
    }

    // Here the resolution itself fails, so unlike after a failed start the tile is not resolved
    // and its button becomes usable again for another try.
    void editionDecisionFails()
    {
        Harness h(QStringLiteral("zh_CN"), true);
        auto *tile = new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::agentStep));
        auto window = tileHost(tile);
        decision(tile, QStringLiteral("a1"), "approve")->click();
        // The real gateway is in place here, so the test polls until the tile is no longer busy
        // instead of relying on one round of events.
        QTRY_VERIFY(!tile->isBusy());
        QCOMPARE(h.notice(), QStringLiteral("处理失败: ") + publicErrorMessage(StateError(kNodeAgentUnavailableText)));
        QVERIFY(!tile->isResolved());
        QVERIFY(decision(tile, QStringLiteral("a1"), "approve")->isEnabled());
    }

    // Automatic approval is switched on with one click and belongs to that run. The tiles created
    // afterwards check which approvals it covers.
    void automaticApprovalOfTheRun()
    {
        Harness h;
        auto *first = new RunWorkspaceApprovalTile(h.container, base(RunApprovalType::agentStep, QStringLiteral("s1")));
        auto firstWindow = tileHost(first);
        decision(first, QStringLiteral("s1"), "auto_approve")->click();
        drainEvents();
        // The click does two things: it remembers the choice for run r1 and resolves the approval
        // that was clicked.
        QVERIFY(h.container.read(runAutoApprovalProvider(QStringLiteral("r1"))));
        QCOMPARE(h.resolution.calls.size(), 1);

        // Returns the window with the tile because the window owns it; dropping the window would
        // delete the tile at once.
        const auto shown = [&](RunApproval approval) {
            auto *tile = new RunWorkspaceApprovalTile(h.container, std::move(approval));
            return std::pair{tile, tileHost(tile)};
        };
        auto later = shown(base(RunApprovalType::agentStep, QStringLiteral("s2")));
        auto otherRun = shown(base(RunApprovalType::agentStep, QStringLiteral("s3"), QStringLiteral("r2")));
        auto cost = shown(base(RunApprovalType::runCost, QStringLiteral("c1")));
        RunApproval high = toolApproval(QStringLiteral("t1"));
        high.riskLevel = RunApprovalRiskLevel::high;
        auto risky = shown(high);
        auto connector = shown(connectorApproval(QStringLiteral("k1")));
        auto tool = shown(toolApproval(QStringLiteral("t2")));
        drainEvents();
        QStringList resolved;
        for (const FakeResolution::Call &call : h.resolution.calls)
            resolved << call.approvalId;
        // Only s2 and t2 follow without a click. The rest wait for the user: s3 belongs to another
        // run, c1 costs credit, t1 has high risk, and k1 is a connector action.
        QCOMPARE(resolved, (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("t2")}));
        QVERIFY(h.connector.starts.isEmpty());
        QVERIFY(decision(risky.first, QStringLiteral("t1"), "approve")->isEnabled());
    }

    // Shows the difference between a wrong and a missing answer for an optional number: "12a"
    // stops the submission with a notice before the gateway is called, while an empty field goes
    // through with an empty answer list.
    void answers()
    {
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        ask.elicitation = RunElicitationDetails{.serverName = QStringLiteral("calendar")};
        ask.questions = {question(QStringLiteral("n"), UserInputKind::integer)};
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        auto *field = tile->findChild<QPlainTextEdit *>(MCPDebugKeys::llmRunApprovalAnswerN());
        QVERIFY(field);
        field->setPlainText(QStringLiteral("12a"));
        decision(tile, QStringLiteral("a1"), "answer")->click();
        drainEvents();
        QCOMPARE(h.notice(), QStringLiteral("请先完成回答"));
        QVERIFY(h.resolution.calls.isEmpty());
        field->clear();
        decision(tile, QStringLiteral("a1"), "answer")->click();
        drainEvents();
        QCOMPARE(h.resolution.calls.size(), 1);
        QVERIFY(h.resolution.calls.first().answers.isEmpty());
        QCOMPARE(h.notice(), QStringLiteral("回答已提交"));
        QCOMPARE(h.reloadedApprovals(), 1);
    }

    // There is no elicitation on this approval, so the selections are sent as one legacy text and
    // not as a list.
    void legacySelections()
    {
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        UserQuestionItem pick = question(QStringLiteral("q"), UserInputKind::multipleChoice);
        pick.multiSelect = true;
        pick.options = {UserOption{QStringLiteral("a")}, UserOption{QStringLiteral("b")}};
        ask.questions = {pick};
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        // All chips share one object name, so the label tells them apart. The lookup is repeated
        // for each use, so no pointer is kept across a click.
        const auto chip = [&](const QString &label) -> FilterChip * {
            for (FilterChip *c : tile->findChildren<FilterChip *>(MCPDebugKeys::llmRunApprovalOption()))
                if (c->text() == label)
                    return c;
            return nullptr;
        };
        // b is chosen before a, yet the text sent is "a, b"; the click order does not show in the
        // answer.
        chip(QStringLiteral("b"))->click();
        chip(QStringLiteral("a"))->click();
        QVERIFY(chip(QStringLiteral("a"))->isChecked() && chip(QStringLiteral("b"))->isChecked());
        decision(tile, QStringLiteral("a1"), "answer")->click();
        drainEvents();
        QCOMPARE(h.resolution.calls.size(), 1);
        const QList<RunApprovalAnswerInput> sent = h.resolution.calls.first().answers;
        QCOMPARE(sent.size(), 1);
        QCOMPARE(std::get<RunLegacyTextInputValue>(sent.first().value).value, QStringLiteral("a, b"));
    }

    // A boolean question that also carries options shows both the option chips and the yes/no
    // choice, but no field for typing.
    void booleanWithOptions()
    {
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        UserQuestionItem yesNo = question(QStringLiteral("q"), UserInputKind::boolean);
        yesNo.options = {UserOption{QStringLiteral("maybe")}};
        ask.questions = {yesNo};
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        QVERIFY(tile->findChild<QWidget *>(MCPDebugKeys::llmRunApprovalOptions()));
        QVERIFY(tile->findChild<QWidget *>(MCPDebugKeys::llmRunApprovalYesNo()));
        QVERIFY(!tile->findChild<QPlainTextEdit *>());
        QVERIFY(!tile->findChild<QLineEdit *>());
    }

    // Typed answers have three lifetimes: a failed submission keeps them all, a successful one
    // clears the secret and keeps the plain text, and an approval with a new id starts empty.
    void secretsAndNewApprovals()
    {
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        ask.elicitation = RunElicitationDetails{};
        UserQuestionItem secret = question(QStringLiteral("s"), UserInputKind::text, true);
        secret.secret = true;
        ask.questions = {secret, question(QStringLiteral("t"), UserInputKind::text)};
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        auto *secretField = tile->findChild<QLineEdit *>(MCPDebugKeys::llmRunApprovalAnswerS());
        QVERIFY(secretField);
        QCOMPARE(secretField->echoMode(), QLineEdit::Password);
        // The blanks are there on purpose: they have to reach the gateway unchanged, since a
        // secret is not trimmed.
        secretField->setText(QStringLiteral(" token "));
        auto *text = tile->findChild<QPlainTextEdit *>(MCPDebugKeys::llmRunApprovalAnswerT());
        text->setPlainText(QStringLiteral("kept"));
        // A failed submission keeps what was typed.
        h.resolution.failure = QStringLiteral("down");
        decision(tile, QStringLiteral("a1"), "answer")->click();
        drainEvents();
        QVERIFY(h.notice().startsWith(QStringLiteral("提交失败: ")));
        QCOMPARE(tile->answerText(QStringLiteral("s")), QStringLiteral(" token "));
        h.resolution.failure.reset();
        decision(tile, QStringLiteral("a1"), "answer")->click();
        drainEvents();
        QCOMPARE(std::get<RunTextInputValue>(h.resolution.calls.last().answers.first().value).value,
                 QStringLiteral(" token "));
        // The secret is wiped as soon as it was accepted, so it does not remain in the widget.
        QVERIFY(tile->answerText(QStringLiteral("s")).isEmpty());
        QCOMPARE(tile->answerText(QStringLiteral("t")), QStringLiteral("kept"));

        // Only the id changes. That is enough to drop the typed text and to give the tile a new
        // object name, by which debug lookups find it.
        RunApproval next = ask;
        next.id = QStringLiteral("a2");
        tile->setApproval(next);
        drainEvents();
        QVERIFY(tile->answerText(QStringLiteral("t")).isEmpty());
        QCOMPARE(tile->objectName(), MCPDebugKeys::llmRunApproval(QStringLiteral("a2")));
    }

    // The platform fake is built before the harness and so outlives it; it records the addresses
    // that would be opened.
    void authenticationLink()
    {
        FakePlatform platform;
        Harness h;
        RunApproval ask = base(RunApprovalType::userInput);
        ask.elicitation = RunElicitationDetails{.mode = MCPElicitationMode::urlAuthentication,
                                                .authenticationUrl = QStringLiteral("https://auth.example.org/x")};
        auto *tile = new RunWorkspaceApprovalTile(h.container, ask);
        auto window = tileHost(tile);
        decision(tile, QStringLiteral("a1"), "open_authentication")->click();
        QTRY_COMPARE(platform.opener->openedUrls.size(), 1);
        QCOMPARE(platform.opener->openedUrls.first(), QUrl(QStringLiteral("https://auth.example.org/x")));
        RunApproval plain = ask;
        plain.elicitation->authenticationUrl = QStringLiteral("http://auth.example.org/x");
        tile->setApproval(plain);
        decision(tile, QStringLiteral("a1"), "open_authentication")->click();
        QTRY_COMPARE(h.notice(), QStringLiteral("无法打开认证链接"));
        // The count is still one: the http address was refused before it reached the opener, and
        // the user gets a notice instead.
        QCOMPARE(platform.opener->openedUrls.size(), 1);
    }

    // The workspace content sorts approvals into its sections and reuses tiles between updates.
    // Rebuilding a tile on each update would throw away a half-written answer.
    void contentPlaces()
    {
        Harness h;
        auto *content = new RunWorkspaceContent(h.container);
        auto window = tileHost(content, 420);
        RunWorkspaceContentInputs inputs;
        RunApproval ask = base(RunApprovalType::userInput, QStringLiteral("q1"));
        ask.questions = {question(QStringLiteral("t"), UserInputKind::text)};
        RunApproval done = base(RunApprovalType::agentStep, QStringLiteral("s0"));
        done.status = RunApprovalStatus::approved;
        // The approved step comes first in the list but gets no tile; only the pending question
        // does.
        inputs.sources.workspace.approvals = {done, ask};
        content->setInputs(inputs);
        drainEvents();
        QCOMPARE(content->approvalTiles().size(), 1);
        RunWorkspaceApprovalTile *tile = content->approvalTiles().first();
        QVERIFY(content->findChild<QWidget *>(MCPDebugKeys::llmRunWorkspaceEntryPendingApprovals())->isVisible());
        QVERIFY(!content->connectorActions());
        tile->findChild<QPlainTextEdit *>(MCPDebugKeys::llmRunApprovalAnswerT())->setPlainText(QStringLiteral("typed"));
        // An unchanged approval keeps its tile and what was typed.
        inputs.connectorRecords = {llmpb::ConnectorActionAuditRecord()};
        // The section's record count is kept separately from the records themselves, so the test
        // sets both to the same number.
        inputs.sources.connectorRecordCount = 1;
        content->setInputs(inputs);
        drainEvents();
        // Comparing the pointers proves that the tile is the same object and not an equal copy.
        QCOMPARE(content->approvalTiles().first(), tile);
        QCOMPARE(tile->answerText(QStringLiteral("t")), QStringLiteral("typed"));
        QVERIFY(content->connectorActions());
        QVERIFY(content->findChild<QWidget *>(MCPDebugKeys::llmRunWorkspaceEntryConnectorActions())->isVisible());
        // With only a decided approval left, the tile is removed and the whole section is hidden.
        inputs.sources.workspace.approvals = {done};
        content->setInputs(inputs);
        drainEvents();
        QVERIFY(content->approvalTiles().isEmpty());
        QVERIFY(!content->findChild<QWidget *>(MCPDebugKeys::llmRunWorkspaceEntryPendingApprovals())->isVisible());
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }

    // Draws one picture per language and theme with four tiles below each other: a risky tool, a
    // question with a countdown, a data processing request and a refused connector action.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        Harness h(language);
        const bool zhText = language.startsWith(QStringLiteral("zh"));
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        RunApproval tool = toolApproval(QStringLiteral("tool"));
        tool.riskLevel = RunApprovalRiskLevel::high;
        tool.title = zhText ? QStringLiteral("运行构建清理命令") : QStringLiteral("Run the build clean-up command");
        tool.description = zhText ? QStringLiteral("清理旧的构建产物") : QStringLiteral("Removes old build output");
        layout->addWidget(new RunWorkspaceApprovalTile(h.container, tool));
        RunApproval ask = base(RunApprovalType::userInput, QStringLiteral("ask"));
        ask.description = zhText ? QStringLiteral("请选择发布渠道") : QStringLiteral("Choose the release channel");
        UserQuestionItem channel = question(QStringLiteral("channel"), UserInputKind::singleChoice);
        channel.question = zhText ? QStringLiteral("发布到哪个渠道？") : QStringLiteral("Which channel?");
        channel.options = {UserOption{QStringLiteral("stable")}, UserOption{QStringLiteral("beta")}};
        UserQuestionItem note = question(QStringLiteral("note"), UserInputKind::text);
        note.question = zhText ? QStringLiteral("补充说明") : QStringLiteral("Anything else?");
        ask.questions = {channel, note};
        // The fake clock stands still, so the countdown has the same value in each picture.
        ask.requestedAt = h.clock.now();
        ask.autoResolutionTimeout = std::chrono::seconds(45);
        layout->addWidget(new RunWorkspaceApprovalTile(h.container, ask));
        RunApproval data = base(RunApprovalType::dataProcessing, QStringLiteral("data"));
        data.riskLevel = RunApprovalRiskLevel::low;
        data.description.clear();
        layout->addWidget(new RunWorkspaceApprovalTile(h.container, data));
        RunApproval refused = connectorApproval(QStringLiteral("refused"));
        refused.connectorBinding->target = {};
        layout->addWidget(new RunWorkspaceApprovalTile(h.container, refused));
        auto window = tileHost(column, 400);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        fitHeight(window.get());
        QVERIFY(
            Screens::shoot(window.get(), QStringLiteral("llm_run_approval_tiles_") + suffix + QStringLiteral(".png")));
        // The look is shared by the whole application, so it is set back to light for whatever
        // runs next.
        Screens::applyLook(false);
    }
};

namespace {

// Builds a record with one event. The state comes as a protobuf number, and the approval is set
// only on request, so the two can be combined freely.
llmpb::ConnectorActionAuditRecord actionRecord(const char *id, int state, bool approved = false)
{
    llmpb::ConnectorActionAuditRecord record;
    llmpb::ConnectorAction *action = record.mutable_action();
    action->set_action_id(id);
    action->set_run_id("r1");
    action->set_integration_id("mail");
    action->set_operation(pb::AGENT_INTEGRATION_OPERATION_SEND);
    action->set_state(static_cast<pb::ConnectorActionState>(state));
    action->set_approval_id("ap-1");
    // The digest starts with a zero byte. Going through QByteArray keeps its full length, where a
    // C string would end at once.
    action->set_action_sha256(QByteArray::fromHex("00ab10").toStdString());
    action->mutable_target()->set_browser_origin("https://mail.example.org");
    if (approved)
        record.set_approval_state(pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED);
    llmpb::ConnectorActionAuditEvent *event = record.add_events();
    event->set_sequence(1);
    event->set_state(pb::CONNECTOR_ACTION_STATE_PREPARED);
    event->mutable_occurred_at()->set_seconds(1'700'000'000);
    // All three request ids are set on the snapshot, so a test can see which of them the card
    // prefers.
    event->mutable_action_snapshot()->set_request_id("req-1");
    event->mutable_action_snapshot()->set_start_request_id("start-1");
    event->mutable_action_snapshot()->set_cancel_request_id("cancel-1");
    return record;
}

} // namespace

// Tests the connector section by itself, with records passed straight to its constructor. Buttons
// are found through keys that contain the action id, so the ids used here have to fit those keys.
class TestConnectorActions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(false); }

    // States 4 and 7 leave the section closed; replacing the second record with one in state 3
    // opens it. That record can then be cancelled but not started, and the one in state 4 offers
    // no cancel button.
    void expansion()
    {
        Harness h;
        auto *done = new RunWorkspaceConnectorActions(h.container, {actionRecord("x", 4), actionRecord("y", 7)});
        auto doneWindow = tileHost(done);
        QVERIFY(!done->isExpanded());
        auto *running = new RunWorkspaceConnectorActions(h.container, {actionRecord("x", 4), actionRecord("y", 3)});
        auto runningWindow = tileHost(running);
        QVERIFY(running->isExpanded());
        QVERIFY(!running->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartY()));
        QVERIFY(running->findChild<QPushButton *>(MCPDebugKeys::connectorActionCancelY()));
        QVERIFY(!running->findChild<QPushButton *>(MCPDebugKeys::connectorActionCancelX()));
    }

    void cardTexts()
    {
        Harness h(QStringLiteral("en_US"));
        auto *section = new RunWorkspaceConnectorActions(h.container, {actionRecord("w", 2, true)});
        auto window = tileHost(section);
        QVERIFY(section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartW()));
        QVERIFY(section->findChild<QPushButton *>(MCPDebugKeys::connectorActionCancelW()));
        const I18nService i18n = run_workspace::i18nOf(h.container);
        QCOMPARE(section->findChild<QLabel *>(MCPDebugKeys::connectorActionWaiting())->text(),
                 i18n.tr(QStringLiteral("connector.actions.approved_not_started")));
        QCOMPARE(section->findChild<QLabel *>(MCPDebugKeys::connectorActionTarget())->text(),
                 i18n.tr(QStringLiteral("connector.actions.origin"), {},
                         {{QStringLiteral("value"), QStringLiteral("https://mail.example.org")}}));
        const QString subtitle = section->findChild<QLabel *>(MCPDebugKeys::connectorActionEventSubtitle())->text();
        // The card shows the cancel id and leaves out the start id, in line with the rule that the
        // latest step wins.
        QVERIFY(subtitle.contains(QStringLiteral("cancel-1")));
        QVERIFY(!subtitle.contains(QStringLiteral("start-1")));
        // The section itself starts open for state 2, but the list of events inside the card stays
        // closed until it is asked for.
        auto *events = section->findChild<run_workspace::ExpandableEntry *>(MCPDebugKeys::connectorActionEventsW());
        QVERIFY(events && !events->isExpanded());
    }

    // A running start blocks only its own action. While a is held, both of its buttons are
    // disabled and b can still be started.
    void startInFlight()
    {
        Harness h;
        auto *section = new RunWorkspaceConnectorActions(h.container, {actionRecord("a", 1), actionRecord("b", 1)});
        auto window = tileHost(section);
        h.connector.holds.hold(QStringLiteral("start"));
        section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartA())->click();
        drainEvents();
        // The in-flight set holds action ids, which is what allows several actions to run side by
        // side.
        QCOMPARE(section->inFlight(), QSet<QString>{QStringLiteral("a")});
        QVERIFY(!section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartA())->isEnabled());
        QVERIFY(!section->findChild<QPushButton *>(MCPDebugKeys::connectorActionCancelA())->isEnabled());
        QVERIFY(section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartB())->isEnabled());
        QCOMPARE(h.connector.starts, QStringList{QStringLiteral("a/ap-1")});
        h.connector.holds.release(QStringLiteral("start"));
        drainEvents();
        QVERIFY(section->inFlight().isEmpty());
        // The views are reloaded once after the start has finished. Together with the empty
        // in-flight set this shows that the action has been fully completed.
        QCOMPARE(h.reloadedActions(), 1);
        QCOMPARE(h.reloadedWorkspace(), 1);
        QCOMPARE(h.reloadedApprovals(), 1);
    }

    // After a failed start the button has to work again and no view is reloaded, because nothing
    // has changed. The error goes through publicErrorMessage() before it is put into the notice.
    void failure()
    {
        Harness h;
        h.connector.failStart = true;
        auto *section = new RunWorkspaceConnectorActions(h.container, {actionRecord("a", 1)});
        auto window = tileHost(section);
        section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartA())->click();
        drainEvents();
        QCOMPARE(h.notice(),
                 run_workspace::i18nOf(h.container)
                     .tr(QStringLiteral("connector.actions.failed"), {},
                         {{QStringLiteral("error"), publicErrorMessage(StateError(kNodeAgentUnavailableText))}}));
        QVERIFY(section->findChild<QPushButton *>(MCPDebugKeys::connectorActionStartA())->isEnabled());
        QCOMPARE(h.reloadedActions(), 0);
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }

    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        Harness h(language);
        llmpb::ConnectorActionAuditRecord done = actionRecord("done-1", 4);
        // actionRecord() has already set an origin, so this record carries both kinds of target.
        done.mutable_action()->mutable_target()->set_resource_id("calendar/team");
        auto *section = new RunWorkspaceConnectorActions(
            h.container, {actionRecord("send-1", 2, true), actionRecord("run-2", 3), done});
        auto window = tileHost(section, 400);
        // Opens the events of the first card so that their lines are part of the picture. This has
        // to happen before fitHeight(), which measures the content as it is then.
        if (auto *events =
                section->findChild<run_workspace::ExpandableEntry *>(MCPDebugKeys::connectorActionEventsSend1()))
            events->setExpanded(true);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        fitHeight(window.get());
        QVERIFY(
            Screens::shoot(window.get(), QStringLiteral("llm_connector_actions_") + suffix + QStringLiteral(".png")));
        Screens::applyLook(false);
    }
};

APP_TEST(TestRunApprovalRules)
APP_TEST(TestRunApprovalTile)
APP_TEST(TestConnectorActions)
#include "test_run_approval_tile.moc"
