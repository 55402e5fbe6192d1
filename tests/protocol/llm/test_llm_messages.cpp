/*
 * Pins the wire format of the assistant's protobuf messages. Tables of names are looked up in the
 * generated descriptor pool, which holds just what is linked in, so initTestCase() first refers to
 * the generated types. Other tests build messages, by hand or with the request builders, serialise
 * them and compare the bytes with expected ones written in hex. A changed field number, type,
 * presence or oneof therefore shows up as a byte difference. The last test goes the other way,
 * from bytes to a message and back.
 */
#include "protocol/llm/llm_messages.h"
#include "protocol/llm/run_requests.h"

#include <QtTest/QTest>

#include <google/protobuf/descriptor.h>

namespace {

// Every message and enumeration of the assistant packages, by name.
const char *const kLlmMessages[] = {
    "AgentComputeAccess",
    "AgentConfig",
    "AgentConfiguredPermissionProfile",
    "AgentDeviceAccess",
    "AgentFailure",
    "AgentFileSystemAccess",
    "AgentMessage",
    "AgentPermissionProfileRef",
    "AgentPermissionRule",
    "AgentPlan",
    "AgentPlanStep",
    "AgentPluginAccess",
    "AgentResourceAccess",
    "AgentTransferAccess",
    "ApprovalReviewerConfig",
    "Attachment",
    "CancelRunRequest",
    "ChatRequest",
    "ClearThreadMessagesRequest",
    "ClearThreadMessagesResult",
    "CompactThreadRequest",
    "ConnectorAction",
    "ConnectorActionAuditEvent",
    "ConnectorActionAuditRecord",
    "ConnectorActionTarget",
    "ConnectorBrowserSession",
    "CorrectProjectMemoryRequest",
    "CreateGoalRequest",
    "CreateRemotePairingRequest",
    "CreateThreadRequest",
    "DeleteProjectRequest",
    "ExternalProjectMemory",
    "ForgetProjectMemoryRequest",
    "ForkThreadRequest",
    "GetProjectConceptGraphRequest",
    "GetProjectRequest",
    "GetProjectResponse",
    "GetRunCostSummaryRequest",
    "GetRunPlanGraphRequest",
    "GetRunRequest",
    "GetRunResponse",
    "GetRunRuntimeMetricsSummaryRequest",
    "GetRunSkillSecretRequirementsRequest",
    "GetRunSnapshotRequest",
    "GetRunWorkspaceRequest",
    "GetThreadAncestryRequest",
    "GetThreadRequest",
    "GetUsageAnalyticsRequest",
    "GoalBudget",
    "GoalConstraint",
    "GoalCriterion",
    "GoalOutcome",
    "GoalSystemVerifier",
    "GuideRunSubAgentRequest",
    "ImportProjectMemoriesRequest",
    "InterruptRunSubAgentRequest",
    "ListConfiguredPermissionProfilesRequest",
    "ListConnectorActionsRequest",
    "ListConnectorActionsResponse",
    "ListGoalsRequest",
    "ListPendingRunApprovalsRequest",
    "ListProjectInboxRequest",
    "ListProjectMemoriesRequest",
    "ListProjectsRequest",
    "ListProjectsResponse",
    "ListRunGuidanceRequest",
    "ListRunPlanRevisionsRequest",
    "ListRunsRequest",
    "ListRunsResponse",
    "ListThreadCheckpointsRequest",
    "ListThreadCollaborationRequest",
    "ListThreadMessagesRequest",
    "ListThreadMessagesResponse",
    "ListThreadTreeRequest",
    "ListThreadsRequest",
    "LocalReferenceFileIdentity",
    "MarkAgentMessagesReadRequest",
    "MarkProjectInboxItemsReadRequest",
    "Message",
    "MutateThreadLifecycleRequest",
    "PreviewProjectMemoryImportRequest",
    "PreviewThreadCheckpointRestoreRequest",
    "Project",
    "ProjectInboxItem",
    "ProjectMemoryCursor",
    "ProjectMemoryImportBundle",
    "ProjectPurgeBlocker",
    "ProjectPurgeReport",
    "ProjectPurgeResourceResult",
    "ProjectSettings",
    "PurgeThreadRequest",
    "RateThreadMessageRequest",
    "RebuildProjectMemoryIndexRequest",
    "Reference",
    "ReferenceFile",
    "RegenerateRunRequest",
    "RemoteDevice",
    "RemoteDeviceDescriptor",
    "RemotePairingChallenge",
    "RemoteReferenceFileIdentity",
    "ResolveRunApprovalRequest",
    "ResolveRunArtifactAccessRequest",
    "ResolveRunStartRequest",
    "ResolveRunStartResponse",
    "RestoreThreadCheckpointRequest",
    "RetryThreadCheckpointRequest",
    "RevokeProjectMemoryRequest",
    "Run",
    "RunApprovalAnswer",
    "RunCancellation",
    "RunExecutionTimingProfile",
    "RunInputContext",
    "RunInstructionSourceSnapshot",
    "RunInterruption",
    "RunSkillSecretInput",
    "RunTermination",
    "SetGoalStatusRequest",
    "SetProjectMemoryTrustRequest",
    "StartRunRequest",
    "StartRunResponse",
    "StreamArtifact",
    "StreamSubAgentInfo",
    "Thread",
    "ThreadCheckpoint",
    "ThreadCheckpointRestorePreview",
    "ThreadCheckpointSummary",
    "ThreadPurgeResult",
    "UpdateGoalRequest",
    "UpdateProjectRequest",
    "UpdateProjectResponse",
    "UpdateThreadRequest",
    "UploadRunAttachmentMetadata",
    "UploadRunAttachmentRequest",
    "UserInputStringList",
    "UserInputValue",
    "ValidateApprovalReviewerRequest",
    "VoiceRunInputBinding",
    "WatchRunRequest",
    "WatchThreadCollaborationRequest",
    "WebSearchMode",
    "WorkspaceInfo",
};

// Looked up as enumerations, so a name in the wrong table is reported missing.
// everyNameIsInThePool() reads this table twice, for the names and for the value 0.
const char *const kLlmEnums[] = {
    "AgentBuiltInPermissionProfile",
    "AgentComputeOperation",
    "AgentDeviceKind",
    "AgentDeviceOperation",
    "AgentFailureOrigin",
    "AgentFileSystemOperation",
    "AgentFileSystemScope",
    "AgentIntegrationKind",
    "AgentIntegrationOperation",
    "AgentMessageDirection",
    "AgentMessageExecutionStatus",
    "AgentMessageKind",
    "AgentMessageReadStatus",
    "AgentMessageStatus",
    "AgentMode",
    "AgentPermissionDecision",
    "AgentPlanStepStatus",
    "AgentPluginOperation",
    "AgentRecoveryAction",
    "AgentTransferOperation",
    "ApprovalReviewerCompatibilityStatus",
    "ApprovalReviewerMode",
    "ArtifactStorageKind",
    "AttachmentContentSource",
    "AttachmentKind",
    "AttachmentStorageKind",
    "ChatMessageStatus",
    "CollaborationMode",
    "ConnectorActionApprovalState",
    "ConnectorActionState",
    "ConnectorActionTerminationReason",
    "ExternalProjectMemoryKind",
    "GoalConstraintKind",
    "GoalCriterionStatus",
    "GoalCriterionVerification",
    "GoalPriority",
    "GoalRevisionSource",
    "GoalStatus",
    "MessageRole",
    "ProjectInboxAttentionKind",
    "ProjectInboxItemKind",
    "ProjectInboxReadStatus",
    "ProjectKind",
    "ProjectPurgeBlockerKind",
    "ProjectPurgeResourceKind",
    "ProjectPurgeResourceOutcome",
    "ProjectPurgeStatus",
    "ProjectWorkspaceDisposition",
    "ReasoningEffort",
    "RemoteDevicePlatform",
    "RemoteDeviceState",
    "RemoteSessionState",
    "RunApprovalDecision",
    "RunArtifactAccessTarget",
    "RunBranchKind",
    "RunCancellationReason",
    "RunGuidanceStatus",
    "RunInputOrigin",
    "RunInstructionSourceKind",
    "RunInstructionTrustLevel",
    "RunInterruptionReason",
    "RunMode",
    "RunOutputPolicy",
    "RunPhase",
    "RunRestartRecoveryDecision",
    "RunStatus",
    "ThreadCheckpointRestoreBlocker",
    "ThreadCheckpointRestoreEligibility",
    "ThreadCheckpointStatus",
    "ThreadCheckpointTrigger",
    "ThreadClearStatus",
    "ThreadKind",
    "ThreadLifecycleAction",
    "ThreadLifecycleFilter",
    "ThreadLifecycleState",
    "ThreadMemoryMode",
    "ThreadPurgeScope",
    "ThreadPurgeStatus",
    "ThreadRelationKind",
    "ThreadStatus",
    "ThreadToolApprovalPolicy",
    "WorkspaceGitState",
    "WorkspaceMemoryRevocationReason",
    "WorkspaceMemoryStatus",
    "WorkspaceMemoryTrustLevel",
    "WorkspaceOwnership",
};

// These belong to the route package and are looked up under a different prefix from the two tables
// above.
const char *const kRouteMessages[] = {
    "ExecutionRouteReadAuthority",
    "ExecutionRouteRunCursor",
    "ListExecutionRoutesForRunRequest",
};

// The byte array takes its length from the string, so zero bytes within a message are kept.
QByteArray wire(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

// Lets expected bytes be written apart, as in "08 01", where 08 is a tag. A tag is the field
// number times 8 plus the wire type: 0 for a varint, 2 for data with a length. So 08 is field 1 as
// a varint and 12 is field 2 with a length.
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace

// The assistant's messages: every name in the descriptor pool, and the bytes
// that field numbers, presence and oneofs put on the wire.
class TestLlmMessages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyNameIsInThePool();
    void goldenBytes_data();
    void goldenBytes();
    void oneofKeepsTheLastMember_data();
    void oneofKeepsTheLastMember();
    void decodeKeepsUnknownEnumNumbers();
};

// QTest runs this once before the other slots. When the generated code sits in a static library,
// an object file nothing refers to is left out and its names would be missing from the pool, so a
// further generated file needs its own check here.
void TestLlmMessages::initTestCase()
{
    // One message per generated file, so that the linker keeps every descriptor.
    QVERIFY(llmpb::ChatRequest::descriptor());
    QVERIFY(llmpb::Run::descriptor());
    QVERIFY(llmpb::Thread::descriptor());
    QVERIFY(llmpb::Project::descriptor());
    QVERIFY(llmpb::ProjectInboxItem::descriptor());
    QVERIFY(llmpb::AgentPermissionRule::descriptor());
    QVERIFY(llmpb::ConnectorAction::descriptor());
    QVERIFY(routepb::ListExecutionRoutesForRunRequest::descriptor());
}

void TestLlmMessages::everyNameIsInThePool()
{
    const google::protobuf::DescriptorPool *pool = google::protobuf::DescriptorPool::generated_pool();
    // Collects the missing names from all three tables, so that one failing run lists them
    // together instead of stopping at the first.
    QStringList missing;
    for (const char *name : kLlmMessages) {
        if (!pool->FindMessageTypeByName(std::string("tessaramundelion.facade.llm.") + name))
            missing.append(QString::fromLatin1(name));
    }
    for (const char *name : kLlmEnums) {
        if (!pool->FindEnumTypeByName(std::string("tessaramundelion.facade.llm.") + name))
            missing.append(QString::fromLatin1(name));
    }
    for (const char *name : kRouteMessages) {
        if (!pool->FindMessageTypeByName(std::string("tessaramundelion.facade.route.") + name))
            missing.append(QString::fromLatin1(name));
    }
    // This must come before the enumeration loop below: an empty list proves that every lookup
    // there gives a descriptor and not null.
    QCOMPARE(missing, QStringList());
    // The lookups cannot notice a name dropped from a table, but the total can. Adding or removing
    // a name means changing this number too. QCOMPARE wants the same type on both sides, hence
    // size_t.
    QCOMPARE(std::size(kLlmMessages) + std::size(kLlmEnums) + std::size(kRouteMessages), size_t(230));

    // Every enumeration starts at 0, its default.
    for (const char *name : kLlmEnums) {
        const auto *type = pool->FindEnumTypeByName(std::string("tessaramundelion.facade.llm.") + name);
        // The name is passed as the message, so a failure tells which enumeration has no value 0.
        QVERIFY2(type->FindValueByNumber(0), name);
    }
}

// wire() takes the bytes at once, so a row is not affected when the same message is changed for
// the next one. The expected bytes come in ascending order of field number, whatever the order of
// the setters.
void TestLlmMessages::goldenBytes_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    ChatRequestFields chat{.threadId = QStringLiteral("t"), .userMessage = QStringLiteral("hi")};
    // The effort ends up as F8 01 02. Tags from field 16 on take two bytes: F8 01 is 0x78 + 1 *
    // 128 = 248, which is 31 * 8 + 0, so field 31 as a varint, with the value 2.
    chat.reasoningEffort = llmpb::REASONING_EFFORT_LOW;
    // Field 32 (tag 82 02) is absent, not a mode with enabled false; the
    // default collaboration mode 0 is not written either.
    QTest::newRow("chat without web search") << wire(buildChatRequest(chat)) << hex("12 01 74 1A 02 68 69 F8 01 02");
    // Adds to the same request, so thread and message stay as before. Web search becomes 82 02 02
    // 08 01: field 32, two bytes long, holding field 1 set to 1.
    chat.webSearchEnabled = true;
    chat.collaborationMode = llmpb::COLLABORATION_MODE_REVIEW;
    // Tools and skills are separate fields: "x" is written under F2 01, field 30, and "s" under 9A
    // 02, field 35. The collaboration mode follows as A0 02 02, field 36 with the value 2.
    chat.selectedToolIds = {QStringLiteral("x")};
    chat.selectedSkillIds = {QStringLiteral("s")};
    QTest::newRow("chat with web search")
        << wire(buildChatRequest(chat))
        << hex("12 01 74 1A 02 68 69 F2 01 01 78 F8 01 02 82 02 02 08 01 9A 02 01 73 A0 02 02");

    // Just two varints, fields 1 and 2, both with the value 1. Nothing is written for field 3,
    // where the next row has its voice binding.
    QTest::newRow("text input context has no voice") << wire(buildTextInputContext()) << hex("08 01 10 01");
    // 1A 09 opens field 3 with nine bytes: three strings of one character, each taking a tag, a
    // length and the letter. The different letters show that the builder does not swap its
    // arguments.
    QTest::newRow("voice input context") << wire(
        buildVoiceInputContext(QStringLiteral("m"), QStringLiteral("g"), QStringLiteral("i")))
                                         << hex("08 02 10 02 1A 09 0A 01 6D 12 01 67 1A 01 69");

    // The empty chat request is still written, as 0A 00, because a message field that is set has
    // presence even with no content. The goal gives two fields, 1A 01 67 for its id and 20 03 for
    // the number 3, and the input context follows as field 6 with four bytes.
    llmpb::StartRunRequest start = buildStartRunRequest(
        llmpb::ChatRequest(), QStringLiteral("r"), buildTextInputContext(), {}, GoalBinding{QStringLiteral("g"), 3});
    QTest::newRow("start with a goal") << wire(start) << hex("0A 00 12 01 72 1A 01 67 20 03 32 04 08 01 10 01");

    llmpb::UpdateProjectRequest chatMode;
    chatMode.set_project_id("p");
    // Chat mode has the number 0 and would be left out of a field without presence. Here it is
    // written as 38 00, field 7, and the pin as 50 00, field 10, so a receiver can tell "set to
    // zero" from "not changed".
    chatMode.set_agent_mode(llmpb::AGENT_MODE_CHAT);
    chatMode.set_is_pinned(false);
    // Optional presence: the chat mode and a switched-off pin still travel.
    QTest::newRow("project update keeps zero choices") << wire(chatMode) << hex("12 01 70 38 00 50 00");

    llmpb::Run run;
    run.set_run_id("r");
    // Field 15 is the last whose tag fits in one byte: the version is 78 02. The creation time,
    // field 20, already needs two, A2 01, followed by a length of 2 and the seconds as 08 01.
    run.set_version(2);
    run.mutable_created_at()->set_seconds(1);
    QTest::newRow("run numbering") << wire(run) << hex("0A 01 72 78 02 A2 01 02 08 01");

    // Three different values in fields 1 to 3, so that two swapped field numbers would change the
    // bytes.
    llmpb::GoalBudget budget;
    budget.set_max_tokens(1);
    budget.set_max_credits(2);
    budget.set_max_duration_seconds(3);
    QTest::newRow("goal budget") << wire(budget) << hex("08 01 10 02 18 03");

    llmpb::ListProjectMemoriesRequest memories;
    // Repeated enumerations are packed: one tag, a length of 2 and then the numbers 1 and 3.
    // Unpacked they would read 18 01 18 03.
    memories.add_trust_levels(llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE);
    memories.add_trust_levels(llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
    QTest::newRow("packed trust levels") << wire(memories) << hex("1A 02 01 03");

    routepb::ExecutionRouteReadAuthority authority;
    // The field numbers have gaps: 10 07 is field 2 with 7, and 20 09 is field 4 with 9.
    authority.set_expected_profile_generation(7);
    authority.set_expected_space_revision(9);
    QTest::newRow("route authority") << wire(authority) << hex("10 07 20 09");

    QTest::newRow("empty message") << wire(llmpb::ChatRequest()) << QByteArray();
}

void TestLlmMessages::goldenBytes()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    // Both sides are compared as spaced hex, so a failure prints the bytes in the form used by the
    // rows.
    QCOMPARE(actual.toHex(' '), expected.toHex(' '));
}

// The rows set one member of a oneof and then another. Setting the second clears the first, so no
// more than the last may reach the wire; bytes of both would mean that the fields no longer share
// a oneof.
void TestLlmMessages::oneofKeepsTheLastMember_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    llmpb::UserInputValue value;
    value.set_text("a");
    // The value -1 is written as the single byte 01 because the field uses zigzag coding, which
    // maps 0, -1, 1 to 0, 1, 2. A plain int64 would take ten bytes for -1. The tag 18 is field 3
    // as a varint.
    value.set_integer(-1);
    QTest::newRow("user input value") << wire(value) << hex("18 01");

    llmpb::RunTermination termination;
    termination.mutable_failure()->set_retryable_without_changes(true);
    // Merely asking for the mutable interruption selects it and drops the failure with its flag.
    // What remains is field 3 with two bytes, 10 01, which is its field 2 set to true.
    termination.mutable_interruption()->set_can_regenerate(true);
    QTest::newRow("run termination") << wire(termination) << hex("1A 02 10 01");

    llmpb::UploadRunAttachmentRequest frame;
    frame.mutable_metadata()->set_name("n");
    // An upload frame carries either metadata or a chunk: the name "n" is gone and 12 01 7A is the
    // chunk "z" in field 2.
    frame.set_chunk("z");
    QTest::newRow("upload frame") << wire(frame) << hex("12 01 7A");

    llmpb::AgentPermissionProfileRef profile;
    profile.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS);
    // The members differ in type, an enumeration and a string, yet the string still displaces the
    // enumeration.
    profile.set_configured_profile_id("c");
    QTest::newRow("permission profile") << wire(profile) << hex("12 01 63");

    llmpb::ConnectorActionTarget target;
    target.set_resource_id("r");
    target.set_browser_origin("o");
    QTest::newRow("connector target") << wire(target) << hex("12 01 6F");

    llmpb::RunInputContext context = buildVoiceInputContext({}, {}, {});
    // Clearing the oneof removes the binding as a whole. Left in place, even a binding with empty
    // ids would add at least 1A 00. Fields 1 and 2 lie outside the oneof and keep their value of
    // 2.
    context.clear_binding();
    QTest::newRow("input context binding cleared") << wire(context) << hex("08 02 10 02");
}

void TestLlmMessages::oneofKeepsTheLastMember()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual.toHex(' '), expected.toHex(' '));
}

// A number this build has no name for must survive decoding and encoding, or a message passed on
// would lose it.
void TestLlmMessages::decodeKeepsUnknownEnumNumbers()
{
    // decision 9 is not an AgentPermissionDecision value.
    const QByteArray bytes = hex("10 09");
    llmpb::AgentPermissionRule rule;
    QVERIFY(rule.ParseFromArray(bytes.constData(), int(bytes.size())));
    // The number has to be in the field itself. Had the parser put it among the unknown fields,
    // decision() would give the default, and the bytes could still come out the same, so the
    // comparison below would not be enough.
    QVERIFY(!llmpb::AgentPermissionDecision_IsValid(rule.decision()));
    QCOMPARE(wire(rule).toHex(' '), bytes.toHex(' '));
}

// Serialising needs no window, so a main function with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLlmMessages)
#include "test_llm_messages.moc"
