/*
 * Checks the answers that plain runtime structs derive from their own fields, such as activity,
 * expiry, folder paths, validity and short text. Much of it runs as Qt data-driven pairs: a slot
 * ending in _data fills rows of input and expected answer, and the slot of the same base name runs
 * once per row and compares. Many rows copy one accepted value and change a single field, so a
 * failing row points to the rule for that field. Values are built inside the slots or by two
 * helper functions, so no state passes from one slot to another.
 */
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// Gives a route id that isRemote accepts: both numbers are 1 and the digest has 32 bytes. The rows
// of remoteReference_data change one of these parts at a time.
ReferenceRouteId currentRouteId()
{
    return {1, 1, QByteArray(32, 'x')};
}

// Gives a history that isTrustedProjection accepts: one approval, a last decision together with
// its time, a window of 10 and the advisory flag. Callers take a copy and alter one field, so
// adding a second deviation here would blur what their rows show.
RunApprovalHistoryEvidence trustedHistory()
{
    return {.approvedCount = 1,
            .lastDecision = RunApprovalHistoryDecision::approved,
            .lastDecisionAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
            .windowSize = 10,
            .advisoryOnly = true};
}

} // namespace

// addColumn and QFETCH pass these structs through Qt's metatype system. The macro has to stand at
// global scope, which is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(RunWorkspace)
Q_DECLARE_METATYPE(ReferenceFile)
Q_DECLARE_METATYPE(RunInputBinding)
Q_DECLARE_METATYPE(RunApprovalHistoryEvidence)
Q_DECLARE_METATYPE(RunApprovalParameterSafetySummary)

class TestRuntimeModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row streams its values in the order in which the columns were added, with exactly the
    // column types; a mismatch stops the test at run time, not at compile time.
    void workspaceActivity_data()
    {
        QTest::addColumn<RunWorkspace>("workspace");
        QTest::addColumn<bool>("active");
        QTest::newRow("empty") << RunWorkspace{} << false;
        QTest::newRow("context window only") << RunWorkspace{.contextWindow = RunContextWindow{1, 2}} << true;
        // A run that merely exists is not activity. It takes timing or an instruction source, as
        // the next two rows show.
        QTest::newRow("run without details") << RunWorkspace{.run = RunInfo{}} << false;
        // The timing is default-built, so its presence counts and not its contents.
        QTest::newRow("run with timing") << RunWorkspace{.run = RunInfo{.executionTiming = RunExecutionTiming{}}}
                                         << true;
        QTest::newRow("run with sources")
            << RunWorkspace{.run = RunInfo{.instructionSources = {RunInstructionSource{}}}} << true;
        QTest::newRow("approval") << RunWorkspace{.approvals = {RunApproval{}}} << true;
        QTest::newRow("subtask") << RunWorkspace{.subAgents = {RunSubAgent{}}} << true;
    }

    void workspaceActivity()
    {
        // QFETCH declares a local variable and looks up the column with the same name, so renaming
        // one means renaming the other.
        QFETCH(RunWorkspace, workspace);
        QFETCH(bool, active);
        QCOMPARE(workspace.hasActivity(), active);
    }

    void pendingApprovalsKeepOrder()
    {
        RunWorkspace workspace;
        // The approved entry stands between two pending ones, so the filter has to skip it and
        // still return "a" before "c".
        workspace.approvals = {RunApproval{.id = QStringLiteral("a"), .status = RunApprovalStatus::pending},
                               RunApproval{.id = QStringLiteral("b"), .status = RunApprovalStatus::approved},
                               RunApproval{.id = QStringLiteral("c"), .status = RunApprovalStatus::pending}};
        const QList<RunApproval> pending = workspace.pendingApprovals();
        // A failed QCOMPARE leaves the slot, so the size check also keeps at(1) from being reached
        // on a shorter list.
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).id, QStringLiteral("a"));
        QCOMPARE(pending.at(1).id, QStringLiteral("c"));
    }

    void planAndGraphActivity()
    {
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the comma between the braces. A plan needs both a revision above 0 and
        // a step: revision 0 with one step and revision 1 without steps are inactive.
        QVERIFY(!(RunPlan{.revision = 0, .steps = {RunPlanNode{}}}.hasActivity()));
        QVERIFY(!RunPlan{.revision = 1}.hasActivity());
        QVERIFY((RunPlan{.revision = 1, .steps = {RunPlanNode{}}}.hasActivity()));
        QVERIFY(!ProjectConceptGraph{}.hasActivity());
        // One relation is enough, even with no other part of the graph filled in.
        QVERIFY(ProjectConceptGraph{.relations = {ProjectConceptRelation{}}}.hasActivity());
    }

    // The expiry is in whole seconds since the epoch while the current time is in milliseconds, so
    // the rows also pin down the conversion.
    void memoryExpiry_data()
    {
        QTest::addColumn<qint64>("expiresAt");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<bool>("expired");
        // 1000999 ms lies within second 1000, and an expiry equal to the current second counts as
        // expired.
        QTest::newRow("at the current second") << qint64(1000) << qint64(1000'999) << true;
        // Here the expiry is 1 ms away. Rounding the time up to second 1001 would wrongly turn
        // this row true.
        QTest::newRow("one second before") << qint64(1001) << qint64(1000'999) << false;
        QTest::newRow("past") << qint64(10) << qint64(1000'000) << true;
        // Zero and negative values mean no expiry. A bare comparison would report them as long
        // past, since 0 is less than 1000.
        QTest::newRow("never (0)") << qint64(0) << qint64(1000'000) << false;
        QTest::newRow("never (negative)") << qint64(-5) << qint64(1000'000) << false;
    }

    void memoryExpiry()
    {
        QFETCH(qint64, expiresAt);
        QFETCH(qint64, nowMs);
        QFETCH(bool, expired);
        ProjectMemory memory;
        memory.expiresAt = expiresAt;
        QCOMPARE(memory.isExpired(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC)), expired);
    }

    void parentFolder_data()
    {
        // QTestData stores a plain character literal as a QString, so the rows below fit these
        // columns without conversion. In the first row backslashes come back as forward slashes:
        // C:\dir\file.txt gives C:/dir.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        // clang-format off
        QTest::newRow("windows") << "C:\\dir\\file.txt" << "C:/dir";
        QTest::newRow("posix") << "/home/u/a.txt" << "/home/u";
        // A file directly under the root yields an empty parent, not "/", the same answer as for a
        // name without a folder.
        QTest::newRow("root file") << "/a.txt" << "";
        QTest::newRow("bare name") << "a.txt" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void parentFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QCOMPARE(artifactParentFolder(path), parent);
        ArtifactInfo artifact;
        artifact.path = path;
        // With no localDirectory set, the method must agree with the free function for the same
        // path.
        QCOMPARE(artifact.openDirPath(), parent);
    }

    // The steps build on one artifact, so their order matters: each added field has to win over
    // those set before it.
    void artifactPaths()
    {
        ArtifactInfo artifact;
        artifact.fallbackPath = QStringLiteral("/f/only.txt");
        // The fallback is used while path and accessPath are both empty.
        QCOMPARE(artifact.openPath(), QStringLiteral("/f/only.txt"));
        artifact.path = QStringLiteral("/p/x.txt");
        artifact.accessPath = QStringLiteral("/access/x.txt");
        // accessPath wins over path once both are set.
        QCOMPARE(artifact.openPath(), QStringLiteral("/access/x.txt"));
        artifact.localDirectory = QStringLiteral("/dir");
        // An explicit directory replaces the folder derived from a path; otherwise this would be
        // /p or /access.
        QCOMPARE(artifact.openDirPath(), QStringLiteral("/dir"));

        // The result is a changed copy. Its openPath gives the new location while path and
        // fallbackPath keep their values, so the resolved location is held apart from them. The
        // directory follows the new path, here /local/y instead of the earlier /dir.
        const ArtifactInfo resolved = artifact.withResolvedPath(QStringLiteral("/local/y/x.txt"));
        QCOMPARE(resolved.openPath(), QStringLiteral("/local/y/x.txt"));
        QCOMPARE(resolved.localDirectory, QStringLiteral("/local/y"));
        QVERIFY(resolved.accessPath.isEmpty());
        QVERIFY(resolved.exists);
        QCOMPARE(resolved.path, artifact.path);
        QCOMPARE(resolved.fallbackPath, artifact.fallbackPath);
    }

    void remoteReference_data()
    {
        QTest::addColumn<ReferenceFile>("file");
        QTest::addColumn<bool>("remote");
        // Both route ids are set and one peer is listed. The rows below work on copies, so this
        // value stays intact for the next one.
        const ReferenceFile good{.knowledgeBaseRouteId = currentRouteId(),
                                 .fileContentRouteId = currentRouteId(),
                                 .providerPeerIds = {QStringLiteral("peer")}};
        QTest::newRow("current") << good << true;
        ReferenceFile noPeers = good;
        noPeers.providerPeerIds.clear();
        QTest::newRow("no peers") << noPeers << false;
        ReferenceFile shortDigest = good;
        // The arrow needs a filled optional, which the copy has from the accepted value. 31 bytes
        // is one short of the accepted digest.
        shortDigest.fileContentRouteId->digest = QByteArray(31, 'x');
        QTest::newRow("31-byte digest") << shortDigest << false;
        ReferenceFile epoch2 = good;
        epoch2.knowledgeBaseRouteId->keyEpoch = 2;
        QTest::newRow("key epoch 2") << epoch2 << false;
        ReferenceFile version2 = good;
        version2.knowledgeBaseRouteId->algorithmVersion = 2;
        QTest::newRow("algorithm 2") << version2 << false;
        ReferenceFile missing = good;
        missing.fileContentRouteId.reset();
        QTest::newRow("missing route id") << missing << false;
    }

    void remoteReference()
    {
        QFETCH(ReferenceFile, file);
        QFETCH(bool, remote);
        QCOMPARE(file.isRemote(), remote);
    }

    void inputBinding_data()
    {
        QTest::addColumn<RunInputBinding>("binding");
        QTest::addColumn<bool>("valid");
        const RunInputBinding voice{RunInputOrigin::voice, QStringLiteral("session"), QStringLiteral("gen"),
                                    QStringLiteral("turn")};
        QTest::newRow("text, empty") << RunInputBinding{} << true;
        // The default origin is text, and text must carry no media ids; a single one makes the
        // binding invalid.
        QTest::newRow("text with an id") << RunInputBinding{.mediaSessionId = QStringLiteral("s")} << false;
        QTest::newRow("voice") << voice << true;
        RunInputBinding trailingBlank = voice;
        // Blanks at either end are refused, not trimmed away, so an id has to be clean before it
        // gets here.
        trailingBlank.inputTurnId = QStringLiteral("turn ");
        QTest::newRow("turn id ends with a blank") << trailingBlank << false;
        RunInputBinding leadingBlank = voice;
        leadingBlank.mediaSessionId = QStringLiteral(" session");
        QTest::newRow("session id starts with a blank") << leadingBlank << false;
        RunInputBinding longGeneration = voice;
        // The limit for the generation is inclusive: 65 characters fail here and 64 pass in the
        // row below.
        longGeneration.mediaSessionGeneration = QString(65, QLatin1Char('g'));
        QTest::newRow("generation of 65") << longGeneration << false;
        RunInputBinding generation64 = voice;
        generation64.mediaSessionGeneration = QString(64, QLatin1Char('g'));
        QTest::newRow("generation of 64") << generation64 << true;
        RunInputBinding session129 = voice;
        session129.mediaSessionId = QString(129, QLatin1Char('s'));
        QTest::newRow("session of 129") << session129 << false;
        RunInputBinding emptyTurn = voice;
        emptyTurn.inputTurnId.clear();
        QTest::newRow("voice without turn") << emptyTurn << false;
    }

    void inputBinding()
    {
        QFETCH(RunInputBinding, binding);
        QFETCH(bool, valid);
        QCOMPARE(binding.isValid(), valid);
    }

    void historyTrust_data()
    {
        QTest::addColumn<RunApprovalHistoryEvidence>("history");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("with decisions") << trustedHistory() << true;
        RunApprovalHistoryEvidence window101 = trustedHistory();
        // 101 fails while the empty history further down passes with 100, so 100 is the largest
        // accepted window. The smallest is above 0.
        window101.windowSize = 101;
        QTest::newRow("window 101") << window101 << false;
        RunApprovalHistoryEvidence window0 = trustedHistory();
        window0.windowSize = 0;
        QTest::newRow("window 0") << window0 << false;
        // No counts and no decision agree with each other, so an empty history is accepted.
        QTest::newRow("empty history") << RunApprovalHistoryEvidence{.windowSize = 100, .advisoryOnly = true} << true;
        QTest::newRow("zero counts with a decision")
            << RunApprovalHistoryEvidence{.lastDecision = RunApprovalHistoryDecision::approved,
                                          .windowSize = 5,
                                          .advisoryOnly = true}
            << false;
        RunApprovalHistoryEvidence notAdvisory = trustedHistory();
        notAdvisory.advisoryOnly = false;
        QTest::newRow("not advisory") << notAdvisory << false;
        RunApprovalHistoryEvidence noTime = trustedHistory();
        // A decision has to come with its time; the counts alone do not make up for it.
        noTime.lastDecisionAt.reset();
        QTest::newRow("decision without time") << noTime << false;
    }

    void historyTrust()
    {
        QFETCH(RunApprovalHistoryEvidence, history);
        QFETCH(bool, trusted);
        QCOMPARE(history.isTrustedProjection(), trusted);
    }

    void parameterTrust_data()
    {
        using K = RunApprovalParameterValidationKind;
        QTest::addColumn<RunApprovalParameterSafetySummary>("summary");
        QTest::addColumn<bool>("trusted");
        // The summary is filled by position: the kind, three counts, then two flags. For
        // notApplicable the counts have to be zero, and a first count of 1 is enough to fail the
        // next row.
        QTest::newRow("not applicable, zero counts")
            << RunApprovalParameterSafetySummary{K::notApplicable, 0, 0, 0, true, true} << true;
        QTest::newRow("not applicable, a count")
            << RunApprovalParameterSafetySummary{K::notApplicable, 1, 0, 0, true, true} << false;
        QTest::newRow("bounded, validated")
            << RunApprovalParameterSafetySummary{K::boundedStructure, 3, 2, 1, true, true} << true;
        // The last count is 0 here, while the accepted row above has 1.
        QTest::newRow("analyzed, nothing validated")
            << RunApprovalParameterSafetySummary{K::hostPolicyAnalyzed, 3, 2, 0, true, true} << false;
        // This differs from the accepted boundedStructure row in the first flag alone.
        QTest::newRow("raw values kept") << RunApprovalParameterSafetySummary{K::boundedStructure, 3, 2, 1, false, true}
                                         << false;
        QTest::newRow("unspecified") << RunApprovalParameterSafetySummary{K::unspecified, 0, 0, 0, true, true} << false;
    }

    void parameterTrust()
    {
        QFETCH(RunApprovalParameterSafetySummary, summary);
        QFETCH(bool, trusted);
        QCOMPARE(summary.isTrustedProjection(), trusted);
    }

    void reviewTrust()
    {
        // Fields are given by position, so reordering them in the struct would change this value.
        // The parameter summary and the history are each acceptable on their own, and the review
        // needs both.
        RunApprovalReview review{RunApprovalReviewerKind::hostPolicy,
                                 RunApprovalReviewRecommendation::approve,
                                 {},
                                 {},
                                 true,
                                 true,
                                 RunApprovalParameterSafetySummary{RunApprovalParameterValidationKind::boundedStructure,
                                                                   1, 1, 1, true, true},
                                 trustedHistory()};
        // The complete review has to pass first, or the three refusals below would prove nothing
        // about the field each one changes.
        QVERIFY(review.isTrustedProjection());
        RunApprovalReview noHistory = review;
        noHistory.history.reset();
        QVERIFY(!noHistory.isTrustedProjection());
        RunApprovalReview notIsolated = review;
        notIsolated.isolated = false;
        QVERIFY(!notIsolated.isTrustedProjection());
        RunApprovalReview unspecifiedKind = review;
        unspecifiedKind.reviewerKind = RunApprovalReviewerKind::unspecified;
        QVERIFY(!unspecifiedKind.isTrustedProjection());
    }

    // A non-empty summary is returned as it is. Otherwise the text is built from the description's
    // lines.
    void shortDescription_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("summary wins") << "Sum" << "# H\nline" << "Sum";
        QTest::newRow("empty") << "" << "" << "";
        // The heading and the blank line are dropped, then the first two remaining lines are
        // joined with a space, so "Third" is left out.
        QTest::newRow("heading, blank, three lines") << "" << "# Title\n\nFirst\nSecond\nThird" << "First Second";
        // The leading blank keeps the hash from marking a heading, yet it is gone from the result.
        // The heading check therefore has to see the line before it is trimmed.
        QTest::newRow("indented hash is text") << "" << " # not a heading\nnext" << "# not a heading next";
        QTest::newRow("only headings") << "" << "# a\n## b" << "";
        // clang-format on
    }

    void shortDescription()
    {
        QFETCH(QString, summary);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        SkillInfo skill;
        skill.summary = summary;
        skill.description = description;
        QCOMPARE(skill.shortDescription(), expected);
    }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output is included here, after the class
// definition it refers to.
APP_TEST(TestRuntimeModels)
#include "test_runtime_models.moc"
