/*
 * Checks that the chat message and chat project value types copy, compare and describe themselves
 * as the rest of the program expects. A fully filled message is the base for the copy tests. A
 * data table pairs a builder of changes with a predicate, and one test body runs each pair through
 * copyWith. The other tests build small objects by hand to pin derived flags, default settings and
 * the text of enum values. No state is shared between tests, so they can run in any order.
 */
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

#include <functional>

namespace {

// Fills each optional that the clearing table looks at, so that clearing one makes a visible
// difference. A new row in the table needs a value here too, or its first check fails before
// copyWith is tried.
ChatMessage fullMessage()
{
    ChatMessage m;
    m.id = QStringLiteral("m1");
    m.role = MessageRole::assistant;
    m.content = QStringLiteral("answer");
    m.timestamp = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
    m.providerId = QStringLiteral("p");
    m.promptTokens = 10;
    m.completionTokens = 20;
    m.rating = 1;
    m.feedback = QStringLiteral("good");
    m.attachments = QStringList{QStringLiteral("a.txt")};
    m.isStreaming = true;
    m.status = MessageStatus::streaming;
    m.errorMessage = QStringLiteral("boom");
    // A default-constructed value is enough: the optional counts as set as soon as it holds an
    // object, whatever that object contains.
    m.failure = AgentFailureInfo{};
    m.currentPhase = StreamPhase::llmDelta;
    m.intentRouteResult = IntentRouteResult{QStringLiteral("chat"), QStringLiteral("r"), 0.5};
    m.ragResult = RAGResultInfo{{ReferenceChunk{.referenceId = QStringLiteral("ref")}}};
    m.agentPlan = AgentPlan{.planId = QStringLiteral("plan")};
    m.currentStep = AgentStepInfo{.index = 1};
    m.webSearchResult = WebSearchResult{.query = QStringLiteral("q")};
    // Only the id is given, so the changeset is present but lists no changes. The row for it must
    // therefore test presence, not hasFileChanges().
    m.fileChangeset = FileChangeset{.id = QStringLiteral("cs")};
    m.subAgentInfo = SubAgentInfo{.id = QStringLiteral("s")};
    m.userQuestion = UserQuestion{.id = QStringLiteral("u")};
    m.operationalNotice = OperationalNotice{.code = QStringLiteral("n")};
    m.toolSourceReadiness = ToolSourceReadiness{.ready = true};
    m.cancellation = RunCancellation{RunCancellationReason::userRequested};
    m.usage = UsageInfo{1, 2, 3};
    m.thinkingContent = QStringLiteral("thinking");
    return m;
}

using Clear = std::function<ChatMessageChanges()>;
using IsSet = std::function<bool(const ChatMessage &)>;

} // namespace

// Lets QTest carry the two std::function types as table columns and hand them back through QFETCH.
// The macro specialises a template of the global namespace, so it has to stand outside the
// anonymous one.
Q_DECLARE_METATYPE(Clear)
Q_DECLARE_METATYPE(IsSet)

class TestChatModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this table with clearableFields by the _data suffix and runs that slot once
    // for each row.
    void clearableFields_data()
    {
        // The column name and type must match the QFETCH in the test body; a mismatch shows up at
        // run time, not when compiling.
        QTest::addColumn<Clear>("clear");
        QTest::addColumn<IsSet>("isSet");
        // The typed parameters turn each lambda into the std::function of its column. Streamed
        // directly, a lambda would have its own unique type and would not fit the column.
        auto row = [](const char *name, Clear clear, IsSet isSet) { QTest::newRow(name) << clear << isSet; };
        // Here std::nullopt has to mean "given as none", which differs from leaving the field out.
        // A plain optional of an optional would not do: initialised with std::nullopt it is empty
        // on the outside, just like a field left out.
        row(
            "promptTokens", [] { return ChatMessageChanges{.promptTokens = std::nullopt}; },
            [](const ChatMessage &m) { return m.promptTokens.has_value(); });
        row(
            "completionTokens", [] { return ChatMessageChanges{.completionTokens = std::nullopt}; },
            [](const ChatMessage &m) { return m.completionTokens.has_value(); });
        row(
            "rating", [] { return ChatMessageChanges{.rating = std::nullopt}; },
            [](const ChatMessage &m) { return m.rating.has_value(); });
        row(
            "errorMessage", [] { return ChatMessageChanges{.errorMessage = std::nullopt}; },
            [](const ChatMessage &m) { return m.errorMessage.has_value(); });
        row(
            "failure", [] { return ChatMessageChanges{.failure = std::nullopt}; },
            [](const ChatMessage &m) { return m.failure.has_value(); });
        row(
            "currentPhase", [] { return ChatMessageChanges{.currentPhase = std::nullopt}; },
            [](const ChatMessage &m) { return m.currentPhase.has_value(); });
        row(
            "intentRouteResult", [] { return ChatMessageChanges{.intentRouteResult = std::nullopt}; },
            [](const ChatMessage &m) { return m.intentRouteResult.has_value(); });
        row(
            "ragResult", [] { return ChatMessageChanges{.ragResult = std::nullopt}; },
            [](const ChatMessage &m) { return m.ragResult.has_value(); });
        row(
            "agentPlan", [] { return ChatMessageChanges{.agentPlan = std::nullopt}; },
            [](const ChatMessage &m) { return m.agentPlan.has_value(); });
        row(
            "currentStep", [] { return ChatMessageChanges{.currentStep = std::nullopt}; },
            [](const ChatMessage &m) { return m.currentStep.has_value(); });
        row(
            "webSearchResult", [] { return ChatMessageChanges{.webSearchResult = std::nullopt}; },
            [](const ChatMessage &m) { return m.webSearchResult.has_value(); });
        // Presence is asked with has_value() because hasFileChanges() is already false for the
        // base message, whose changeset is empty.
        row(
            "fileChangeset", [] { return ChatMessageChanges{.fileChangeset = std::nullopt}; },
            [](const ChatMessage &m) { return m.fileChangeset.has_value(); });
        row(
            "subAgentInfo", [] { return ChatMessageChanges{.subAgentInfo = std::nullopt}; },
            [](const ChatMessage &m) { return m.subAgentInfo.has_value(); });
        row(
            "userQuestion", [] { return ChatMessageChanges{.userQuestion = std::nullopt}; },
            [](const ChatMessage &m) { return m.userQuestion.has_value(); });
        row(
            "operationalNotice", [] { return ChatMessageChanges{.operationalNotice = std::nullopt}; },
            [](const ChatMessage &m) { return m.operationalNotice.has_value(); });
        row(
            "toolSourceReadiness", [] { return ChatMessageChanges{.toolSourceReadiness = std::nullopt}; },
            [](const ChatMessage &m) { return m.toolSourceReadiness.has_value(); });
        row(
            "cancellation", [] { return ChatMessageChanges{.cancellation = std::nullopt}; },
            [](const ChatMessage &m) { return m.cancellation.has_value(); });
        // A field that becomes clearable needs a row of its own in this table, since the test body
        // knows no field by name.
        row(
            "usage", [] { return ChatMessageChanges{.usage = std::nullopt}; },
            [](const ChatMessage &m) { return m.usage.has_value(); });
    }

    void clearableFields()
    {
        QFETCH(Clear, clear);
        QFETCH(IsSet, isSet);
        const ChatMessage original = fullMessage();
        // Guards against an empty pass: if the field were unset from the start, the check after
        // clearing would succeed without proving anything.
        QVERIFY(isSet(original));
        // Given as none: cleared, nothing else touched.
        const ChatMessage cleared = original.copyWith(clear());
        QVERIFY(!isSet(cleared));
        // Also shows that equality takes this field into account. If it did not, the last
        // comparison below could not tell whether the field was kept.
        QVERIFY(cleared != original);
        // Left out: kept.
        QCOMPARE(original.copyWith({}), original);
    }

    void copyWithSetsAndKeeps()
    {
        const ChatMessage original = fullMessage();
        // Designated initialisers must follow the order in which ChatMessageChanges declares its
        // fields, so a new one has to be put in its place in that order.
        const ChatMessage changed = original.copyWith({.content = QStringLiteral("new"),
                                                       .isStreaming = std::nullopt,
                                                       .errorMessage = QStringLiteral("other"),
                                                       .thinkingContent = QStringLiteral("t2")});
        QCOMPARE(changed.content, QStringLiteral("new"));
        // The expected value is wrapped because the field is an optional and QCOMPARE wants the
        // same type on both sides.
        QCOMPARE(changed.errorMessage, std::optional<QString>(QStringLiteral("other")));
        QCOMPARE(changed.thinkingContent, QStringLiteral("t2"));
        // None for the streaming flag keeps it.
        QCOMPARE(changed.isStreaming, true);
        // From here on come fields the change set does not name; they must equal the original's
        // values.
        QCOMPARE(changed.role, original.role);
        QCOMPARE(changed.timestamp, original.timestamp);
        QCOMPARE(changed.feedback, original.feedback);
        QCOMPARE(changed.attachments, original.attachments);
        QCOMPARE(changed.status, original.status);
    }

    // Goes through three stages: nothing set, results set but empty, and one entry in each. A flag
    // that only looked at presence would fail in the middle stage.
    void derivedValues()
    {
        ChatMessage m;
        QVERIFY(!m.hasError() && !m.hasArtifacts() && !m.hasFileChanges());
        m.fileChangeset = FileChangeset{};
        m.webSearchResult = WebSearchResult{};
        m.ragResult = RAGResultInfo{};
        QVERIFY(!m.hasFileChanges());
        QVERIFY(!m.hasWebSearchResults());
        QVERIFY(!m.hasReferences());
        // One entry is enough to turn a flag on, even a default-constructed one as in the next
        // lines.
        m.fileChangeset->changes.append(FileChangeItem{.path = QStringLiteral("a")});
        m.webSearchResult->results.append(WebSearchItem{});
        m.ragResult->references.append(ReferenceChunk{});
        m.artifacts.append(ArtifactInfo{});
        // The status alone makes hasError() true; errorMessage and failure stay unset in this
        // test.
        m.status = MessageStatus::error;
        QVERIFY(m.hasFileChanges() && m.hasWebSearchResults() && m.hasReferences() && m.hasArtifacts() && m.hasError());
    }

    void projectCopyWith()
    {
        ChatProject project;
        project.id = QStringLiteral("p1");
        project.lastMessageAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        project.title = QStringLiteral("old");
        project.isPinned = true;
        // For lastMessageAt std::nullopt means "keep", unlike the clearable message fields, so a
        // project's last message time cannot be removed this way.
        const ChatProject kept = project.copyWith({.lastMessageAt = std::nullopt, .title = QStringLiteral("new")});
        QCOMPARE(kept.lastMessageAt, project.lastMessageAt);
        QCOMPARE(kept.title, QStringLiteral("new"));
        QCOMPARE(kept.isPinned, true);
        const QDateTime later(QDate(2024, 2, 2), QTime(1, 0));
        QCOMPARE(project.copyWith({.lastMessageAt = later}).lastMessageAt, std::optional<QDateTime>(later));
        QCOMPARE(project.copyWith({}), project);
    }

    // Counts ids by a case-sensitive "kb/" prefix: of the four ids "kb/a" and "kb/b" count, while
    // "KB/c" and "x" do not, which gives 2.
    void kbToolCount()
    {
        ChatProject project;
        project.selectedToolIds = {QStringLiteral("kb/a"), QStringLiteral("kb/b"), QStringLiteral("KB/c"),
                                   QStringLiteral("x")};
        QCOMPARE(project.selectedKBToolCount(), 2);
        QVERIFY(!project.isAgent());
        QVERIFY(project.copyWith({.agentMode = AgentMode::agent}).isAgent());
    }

    // Pins the values a default-constructed settings object carries, so that changing a default is
    // a deliberate step that also touches this test.
    void projectDefaults()
    {
        const ProjectSettings settings;
        QCOMPARE(settings.maxTokens, 262144);
        // QCOMPARE compares doubles with a small relative tolerance, so the binary rounding of 0.7
        // does not matter.
        QCOMPARE(settings.temperature, 0.7);
        QCOMPARE(AgentConfig{}.maxSteps, 10);
        QVERIFY(WorkspaceInfo{}.gitEnabled);
    }

    // The expected form is the type name, a dot and the value name. The text is worked out while
    // the table is built, so the test body only compares two strings.
    void enumText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status") << enumName(MessageStatus::error) << "MessageStatus.error";
        QTest::newRow("role") << enumName(MessageRole::tool) << "MessageRole.tool";
        QTest::newRow("kind") << enumName(ProjectKind::voiceInteraction) << "ProjectKind.voiceInteraction";
        QTest::newRow("git") << enumName(WorkspaceGitState::dirty) << "WorkspaceGitState.dirty";
        QTest::newRow("reviewer") << enumName(ApprovalReviewerMode::loopbackOllama)
                                  << "ApprovalReviewerMode.loopbackOllama";
        // Two values of the same enum are listed, so a conversion that gave one fixed name for the
        // whole type would fail.
        QTest::newRow("phase") << enumName(StreamPhase::init) << "StreamPhase.init";
        QTest::newRow("last phase") << enumName(StreamPhase::routeInvalidation) << "StreamPhase.routeInvalidation";
        QTest::newRow("action") << enumName(AgentRecoveryAction::checkNetwork) << "AgentRecoveryAction.checkNetwork";
        QTest::newRow("origin") << enumName(RunInputOrigin::voice) << "RunInputOrigin.voice";
        QTest::newRow("lifecycle") << enumName(LLMRunLifecycle::connectionInterrupted)
                                   << "LLMRunLifecycle.connectionInterrupted";
    }

    void enumText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output must be included after it in the same
// source; without that its meta-object code would not be linked.
APP_TEST(TestChatModels)
#include "test_chat_models.moc"
