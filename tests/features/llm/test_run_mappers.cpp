/*
 * Feeds hand-built protobuf run messages to the mapping functions and compares the app-side values
 * that come out. The tables walk through enum numbers, including some without a matching name,
 * which must end in a fixed fallback instead of passing through. Other tests cover copied fields,
 * digest bytes turned into hex text, and the difference between an absent submessage and an empty
 * one. Each test builds its own messages, so they share no state.
 */
#include "features/llm/data/services/run_mappers.h"
#include "llm_test_metatypes.h"
#include "protocol/llm/llm_messages.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace common = tessaramundelion::client::common;

class TestRunMappers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The status column is a plain int so that a row can hold a number outside the enum. Both 0
    // and 42 have to give "unspecified", which means a status added by a newer server shows up as
    // unspecified rather than as an error.
    void runStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("unspecified") << 0 << "unspecified";
        QTest::newRow("pending") << int(llmpb::RUN_STATUS_PENDING) << "pending";
        QTest::newRow("running") << int(llmpb::RUN_STATUS_RUNNING) << "running";
        QTest::newRow("waiting") << int(llmpb::RUN_STATUS_WAITING_USER) << "waiting_user";
        QTest::newRow("completed") << int(llmpb::RUN_STATUS_COMPLETED) << "completed";
        QTest::newRow("failed") << int(llmpb::RUN_STATUS_FAILED) << "failed";
        QTest::newRow("cancelled") << int(llmpb::RUN_STATUS_CANCELLED) << "cancelled";
        QTest::newRow("interrupted") << int(llmpb::RUN_STATUS_INTERRUPTED) << "interrupted";
        QTest::newRow("unknown number") << 42 << "unspecified";
    }

    void runStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        llmpb::Run run;
        // The cast lets 42 into the message; proto3 enums are open and keep numbers they have no
        // name for.
        run.set_status(static_cast<llmpb::RunStatus>(status));
        QCOMPARE(mapRunInfo(run).status, text);
    }

    // Gives most fields a distinct value, so that two swapped assignments in the mapper would
    // show. The second source sets little more than an unknown kind, to check the fallback next to
    // a fully filled entry.
    void runFields()
    {
        llmpb::Run run;
        run.set_run_id("r1");
        run.set_thread_id("t1");
        run.set_user_message_id("u1");
        run.set_assistant_message_id("a1");
        run.set_version(7);
        auto *source = run.add_instruction_sources();
        source->set_source_id("s1");
        source->set_kind(llmpb::RUN_INSTRUCTION_SOURCE_KIND_GOAL);
        source->set_trust_level(llmpb::RUN_INSTRUCTION_TRUST_LEVEL_USER_CONFIGURED);
        // The explicit length is needed: built from the literal alone, the string would end at the
        // zero byte and be empty.
        source->set_effective_content_sha256(std::string("\x00\x10", 2));
        source->set_effective_content_bytes(99);
        source->set_truncated(true);
        auto *unknown = run.add_instruction_sources();
        // 77 has no name in the enum and must come out as unspecified, with the source kept in the
        // list rather than dropped.
        unknown->set_kind(static_cast<llmpb::RunInstructionSourceKind>(77));
        unknown->set_effective_content_sha256(std::string("\x0a\xff", 2));

        const RunInfo info = mapRunInfo(run);
        QCOMPARE(info.runId, QStringLiteral("r1"));
        QCOMPARE(info.threadId, QStringLiteral("t1"));
        QCOMPARE(info.userMessageId, QStringLiteral("u1"));
        QCOMPARE(info.assistantMessageId, QStringLiteral("a1"));
        QCOMPARE(info.version, qint64(7));
        QCOMPARE(info.instructionSources.size(), 2);
        const RunInstructionSource &first = info.instructionSources.at(0);
        // Two hex digits per byte, with leading zeros kept: the bytes 00 and 10 give "0010".
        QCOMPARE(first.effectiveContentSha256, QStringLiteral("0010"));
        QCOMPARE(first.kind, RunInstructionSourceKind::goal);
        QCOMPARE(first.trustLevel, RunInstructionTrustLevel::userConfigured);
        QCOMPARE(first.effectiveContentBytes, qint64(99));
        QVERIFY(first.truncated);
        // Covers a byte above 0x7f, which must stay two digits even where char is signed, and
        // fixes the digits as lower case.
        QCOMPARE(info.instructionSources.at(1).effectiveContentSha256, QStringLiteral("0aff"));
        QCOMPARE(info.instructionSources.at(1).kind, RunInstructionSourceKind::unspecified);
        // No timing record and no creation time: none, not zeros.
        QVERIFY(!info.executionTiming.has_value());
        QVERIFY(!info.createdAt.has_value());
    }

    // Presence decides whether the optional fields are filled: here both submessages are set,
    // while runFields covers the case where neither is.
    void timingAndCreation()
    {
        llmpb::Run run;
        auto *timing = run.mutable_execution_timing();
        timing->set_total_duration_ms(1500);
        timing->set_sandbox_denial_count(3);
        timing->set_restart_recovery_decision(llmpb::RUN_RESTART_RECOVERY_DECISION_INTERRUPTED_UNSAFE_TO_REPLAY);
        run.mutable_created_at()->set_seconds(1700000000);
        run.mutable_created_at()->set_nanos(250000000);
        const RunInfo info = mapRunInfo(run);
        QVERIFY(info.executionTiming.has_value());
        QCOMPARE(info.executionTiming->totalDurationMs, qint64(1500));
        QCOMPARE(info.executionTiming->sandboxDenialCount, qint64(3));
        QCOMPARE(info.executionTiming->restartRecoveryDecision, RunRestartRecoveryDecision::interruptedUnsafeToReplay);
        // Seconds and nanoseconds join into milliseconds: 1700000000 × 1000 + 250000000 / 1000000
        // = 1700000000250.
        QCOMPARE(info.createdAt->toMSecsSinceEpoch(), qint64(1700000000250));

        llmpb::Run empty;
        // Calling the mutable accessor marks the submessage as present without setting anything in
        // it. The result must then be a record with default values, not an empty optional.
        empty.mutable_execution_timing();
        QCOMPARE(mapRunInfo(empty).executionTiming, std::optional<RunExecutionTiming>(RunExecutionTiming{}));
    }

    // The rows use raw wire numbers, so renumbering a status in the schema would make them fail. 0
    // and the unassigned 9 share the unspecified result.
    void planSteps_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<AgentPlanStepStatus>("mapped");
        QTest::newRow("0") << 0 << AgentPlanStepStatus::unspecified;
        QTest::newRow("pending") << 1 << AgentPlanStepStatus::pending;
        QTest::newRow("running") << 2 << AgentPlanStepStatus::running;
        QTest::newRow("completed") << 3 << AgentPlanStepStatus::completed;
        QTest::newRow("failed") << 4 << AgentPlanStepStatus::failed;
        QTest::newRow("skipped") << 5 << AgentPlanStepStatus::skipped;
        QTest::newRow("unknown") << 9 << AgentPlanStepStatus::unspecified;
    }

    // Only the step status changes from row to row; the other fields stay fixed and are checked
    // again each time.
    void planSteps()
    {
        QFETCH(int, status);
        QFETCH(AgentPlanStepStatus, mapped);
        llmpb::AgentPlan plan;
        plan.set_plan_id("p");
        plan.set_requires_approval(true);
        plan.add_risks("risk");
        plan.add_assumptions("assume");
        plan.add_success_criteria("done");
        auto *step = plan.add_steps();
        step->set_step_number(2);
        step->set_title("t");
        step->set_description("d");
        step->set_status(static_cast<llmpb::AgentPlanStepStatus>(status));
        step->add_depends_on(1);
        step->set_read_only(true);
        step->set_expected_output("out");
        const AgentPlan result = mapAgentPlan(plan);
        QCOMPARE(result.planId, QStringLiteral("p"));
        QVERIFY(result.requiresApproval);
        QCOMPARE(result.risks, QStringList{QStringLiteral("risk")});
        QCOMPARE(result.assumptions, QStringList{QStringLiteral("assume")});
        QCOMPARE(result.successCriteria, QStringList{QStringLiteral("done")});
        QCOMPARE(result.steps.size(), 1);
        // Compared as a whole, so a field lost by the mapper fails the test. The initialisers
        // follow the declaration order of AgentPlanStep: number, title, description, status,
        // dependencies, read-only flag and expected output.
        const AgentPlanStep expected{2,    QStringLiteral("t"),  QStringLiteral("d"), mapped, {1},
                                     true, QStringLiteral("out")};
        QCOMPARE(result.steps.front(), expected);
    }

    // Reuses one cancellation message: first with a known reason, then with 40, which has no name
    // and falls back to unspecified.
    void termination()
    {
        llmpb::RunCancellation cancellation;
        cancellation.set_reason(llmpb::RUN_CANCELLATION_REASON_BUDGET_DECLINED);
        QCOMPARE(mapRunCancellation(cancellation).reason, RunCancellationReason::budgetDeclined);
        cancellation.set_reason(static_cast<llmpb::RunCancellationReason>(40));
        QCOMPARE(mapRunCancellation(cancellation).reason, RunCancellationReason::unspecified);
        llmpb::RunInterruption interruption;
        interruption.set_can_regenerate(true);
        QVERIFY(mapRunInterruption(interruption).canRegenerate);
    }

    // Each row pairs raw input numbers with the complete expected failure. The fallbacks differ by
    // field: a code that names no error becomes the internal error, an unknown origin becomes
    // orchestration and an unknown action becomes contactSupport.
    void streamFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<AgentFailureInfo>("expected");
        // Success makes no sense as the code of a failure, so it is replaced, while the retry
        // action and its true flag are kept. Origin 0 shows the orchestration fallback.
        QTest::newRow("success becomes internal")
            << int(common::ERROR_CODE_SUCCESS) << 0 << int(llmpb::AGENT_RECOVERY_ACTION_RETRY_RUN) << true
            << AgentFailureInfo{common::ERROR_CODE_INTERNAL_ERROR, AgentFailureOrigin::orchestration,
                                AgentRecoveryAction::retryRun, true};
        // The retry flag goes in as true and comes out as false, unlike in the row above, which
        // has a different code, origin and action.
        QTest::newRow("unspecified becomes internal")
            << 0 << int(llmpb::AGENT_FAILURE_ORIGIN_NETWORK) << int(llmpb::AGENT_RECOVERY_ACTION_CHECK_NETWORK) << true
            << AgentFailureInfo{common::ERROR_CODE_INTERNAL_ERROR, AgentFailureOrigin::network,
                                AgentRecoveryAction::checkNetwork, false};
        QTest::newRow("code kept, unknown action")
            << int(common::ERROR_CODE_CONNECTION_FAILED) << int(llmpb::AGENT_FAILURE_ORIGIN_TOOL_SOURCE) << 0 << false
            << AgentFailureInfo{common::ERROR_CODE_CONNECTION_FAILED, AgentFailureOrigin::toolSource,
                                AgentRecoveryAction::contactSupport, false};
        // Origin 33 has no name and gives the same result as origin 0 in the first row; code and
        // action are kept beside it.
        QTest::newRow("unknown origin") << int(common::ERROR_CODE_SERVICE_UNAVAILABLE) << 33
                                        << int(llmpb::AGENT_RECOVERY_ACTION_RESTART_NODE_AGENT) << false
                                        << AgentFailureInfo{common::ERROR_CODE_SERVICE_UNAVAILABLE,
                                                            AgentFailureOrigin::orchestration,
                                                            AgentRecoveryAction::restartNodeAgent, false};
    }

    void streamFailure()
    {
        QFETCH(int, code);
        QFETCH(int, origin);
        QFETCH(int, action);
        QFETCH(bool, retryable);
        QFETCH(AgentFailureInfo, expected);
        llmpb::AgentFailure failure;
        failure.set_code(static_cast<common::ErrorCode>(code));
        failure.set_origin(static_cast<llmpb::AgentFailureOrigin>(origin));
        failure.set_recovery_action(static_cast<llmpb::AgentRecoveryAction>(action));
        failure.set_retryable_without_changes(retryable);
        // The second argument decides whether there is a failure at all. With false the result is
        // empty even though the message is filled in, as the next check shows.
        QCOMPARE(mapStreamFailure(failure, true), std::optional<AgentFailureInfo>(expected));
        QVERIFY(!mapStreamFailure(failure, false).has_value());
    }
};

APP_TEST(TestRunMappers)
#include "test_run_mappers.moc"
