/*
 * Checks, without any network call, that the request builders, response readers and permission
 * rules of the assistant's protocol layer give the expected messages or the expected error text.
 * Qt Test runs the private slots in turn, and a slot with a "_data" partner runs once per row of
 * the table that the partner fills. Expected results are stated in two ways: exact wire bytes,
 * which also pin field numbers and omitted fields, and error texts, where an empty string means
 * the build succeeded. Table rows can hold a whole builder call as a function object, which runs
 * later, inside the test body. The test slots share no state, so their order does not matter.
 */
#include "base/errors.h"
#include "protocol/llm/connector_requests.h"
#include "protocol/llm/goal_requests.h"
#include "protocol/llm/permission_rules.h"
#include "protocol/llm/project_requests.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/skill_secrets.h"
#include "protocol/llm/thread_requests.h"

#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <functional>

namespace {

// The spaced hex lets an expected value be read as protobuf records. For example, "12 01 71" is
// field 2, length-delimited (0x12 = 2 * 8 + 2), one byte long, holding 'q'. Fields left at their
// default without explicit presence add no bytes, so a comparison also shows what a builder did
// not set.
QByteArray wire(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString()).toHex(' ');
}

// Gives distinct, non-blank ids, "id-0" up to "id-(count - 1)". Trimming, blank removal and
// duplicate removal therefore leave the count as it is, which the limit rows for 100 and 101 ids
// depend on. A count of 0 gives an empty list.
QStringList ids(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QStringLiteral("id-%1").arg(i));
    return result;
}

// The message of the ArgumentError that build throws, or "" when it builds.
QString failureOf(const std::function<void()> &build)
{
    // Just these two types are turned into text. Another exception type leaves this function and
    // fails the running test, so a StateError has to be checked with QVERIFY_THROWS_EXCEPTION
    // instead, as memoryMutations() does.
    try {
        build();
    } catch (const ArgumentError &error) {
        return error.message();
    } catch (const FormatError &error) {
        return error.message();
    }
    // Reached only when build returned normally. An error with an empty message would look the
    // same, so expected failures need a non-empty text.
    return QString();
}

// The access that permissionDecision() asks about. Rules built from the same helper match it
// exactly; the table varies it or uses pluginInvoke() to get rules that do not match.
llmpb::AgentResourceAccess microphoneCapture()
{
    llmpb::AgentResourceAccess access;
    access.mutable_device()->set_kind(llmpb::AGENT_DEVICE_KIND_MICROPHONE);
    access.mutable_device()->set_operation(llmpb::AGENT_DEVICE_OPERATION_CAPTURE);
    return access;
}

// Sets the plugin part instead of the device part, so a rule made from it concerns a different
// sort of resource than microphoneCapture().
llmpb::AgentResourceAccess pluginInvoke()
{
    llmpb::AgentResourceAccess access;
    access.mutable_plugin()->set_operation(llmpb::AGENT_PLUGIN_OPERATION_INVOKE);
    return access;
}

// Appends one rule, so the order of the calls is the order of the rules, and that order affects
// the decision. With std::nullopt the rule's access stays absent, which is not the same as an
// access that is present but empty.
void addRule(llmpb::AgentConfiguredPermissionProfile &profile, const std::optional<llmpb::AgentResourceAccess> &access,
             llmpb::AgentPermissionDecision decision)
{
    llmpb::AgentPermissionRule *rule = profile.add_rules();
    if (access)
        *rule->mutable_access() = *access;
    rule->set_decision(decision);
}

} // namespace

using Build = std::function<void()>;
// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so the types used as
// table columns are declared to it here, at global scope as the macro requires.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(llmpb::AgentConfiguredPermissionProfile)
Q_DECLARE_METATYPE(llmpb::AgentPermissionDecision)

// The builders, readers and rules of the assistant's requests.
class TestLlmRequests final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs these slots by name: X_data() fills the table before X() runs. Renaming one
    // without the other breaks the pair, and QFETCH then finds no data.
    void uploadChunks_data();
    void uploadChunks();
    void uploadMetadataFrame();
    void secretsAreWipedOnEveryPath_data();
    void secretsAreWipedOnEveryPath();
    void startResponseSuccess();
    void usageAnalyticsDays_data();
    void usageAnalyticsDays();
    void validationTexts_data();
    void validationTexts();
    void markReadNormalisesIds();
    void threadRequestsFixedValues();
    void projectSelections();
    void approvalReviewer();
    void projectDefaults();
    void settingsRanges_data();
    void settingsRanges();
    void memoryFileSizes_data();
    void memoryFileSizes();
    void memoryMutations();
    void goalRequests();
    void permissionDecision_data();
    void permissionDecision();
    void pagedRequests();
};

void TestLlmRequests::uploadChunks_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QList<int>>("chunkSizes");
    // A full chunk is 262,144 bytes (256 * 1024). For 600,000 bytes two full chunks take 524,288
    // and the last one carries the remaining 75,712.
    QTest::newRow("600,000 bytes") << 600'000 << QList<int>{262'144, 262'144, 75'712};
    QTest::newRow("65,536 bytes") << 65'536 << QList<int>{65'536};
    // At an exact multiple of the chunk size no empty trailing chunk may follow. The next row, one
    // byte longer, must yield a second chunk of 1 byte.
    QTest::newRow("exactly one chunk") << 262'144 << QList<int>{262'144};
    QTest::newRow("one byte over") << 262'145 << QList<int>{262'144, 1};
    // An empty block yields no chunk frames at all, not one frame with an empty chunk.
    QTest::newRow("empty block") << 0 << QList<int>{};
}

void TestLlmRequests::uploadChunks()
{
    QFETCH(int, blockSize);
    QFETCH(QList<int>, chunkSizes);
    // The block starts uninitialised because the loop writes each byte. The values run 3, 10, 17
    // and so on modulo 256, so neighbouring bytes differ and a byte lost or repeated at a chunk
    // border shows up in the joined result.
    QByteArray block(blockSize, Qt::Uninitialized);
    for (int i = 0; i < blockSize; ++i)
        block[i] = char(i * 7 + 3);
    const auto frames = buildUploadChunkFrames(block);
    QList<int> sizes;
    QByteArray joined;
    for (const auto &frame : frames) {
        // The frame message is a oneof. The chunk builder must produce chunk frames only; the
        // metadata frame comes from its own builder, tested in uploadMetadataFrame().
        QCOMPARE(frame.frame_case(), llmpb::UploadRunAttachmentRequest::kChunk);
        sizes.append(int(frame.chunk().size()));
        joined.append(QByteArray::fromStdString(frame.chunk()));
    }
    QCOMPARE(sizes, chunkSizes);
    // Sizes alone would not reveal chunks with wrong content or order, so the joined bytes are
    // compared with the source as well. For the empty block both sides have length 0 and compare
    // equal.
    QVERIFY(joined == block);
}

void TestLlmRequests::uploadMetadataFrame()
{
    // The declared size is passed in as a number; this builder does not receive the file's bytes.
    const auto frame = buildUploadMetadataFrame(QStringLiteral("p"), QStringLiteral("a.pdf"),
                                                llmpb::ATTACHMENT_KIND_FILE, QStringLiteral("application/pdf"),
                                                600'000);
    QCOMPARE(frame.frame_case(), llmpb::UploadRunAttachmentRequest::kMetadata);
    QCOMPARE(frame.metadata().declared_size(), 600'000);
    QCOMPARE(frame.metadata().name(), "a.pdf");
    // The kind check is a separate function that throws for folders and returns quietly for
    // images.
    QCOMPARE(failureOf([] { requireUploadableAttachmentKind(llmpb::ATTACHMENT_KIND_FOLDER); }),
             QStringLiteral("Remote folder attachments are not supported"));
    QCOMPARE(failureOf([] { requireUploadableAttachmentKind(llmpb::ATTACHMENT_KIND_IMAGE); }), QString());
}

void TestLlmRequests::secretsAreWipedOnEveryPath_data()
{
    QTest::addColumn<bool>("regenerate");
    QTest::addColumn<bool>("callFails");
    // The four rows cross both request types with both outcomes, so the wipe is checked on normal
    // scope exit and during exception unwinding.
    QTest::newRow("start succeeds") << false << false;
    QTest::newRow("start fails") << false << true;
    QTest::newRow("regenerate succeeds") << true << false;
    QTest::newRow("regenerate fails") << true << true;
}

void TestLlmRequests::secretsAreWipedOnEveryPath()
{
    QFETCH(bool, regenerate);
    QFETCH(bool, callFails);
    // A short secret lives inside the string object, a long one on the heap.
    QByteArray shortSecret("pin-1234");
    // This value is 44 bytes long and the short one 8. The final comparisons use these lengths
    // because wiping overwrites the bytes and keeps the array size.
    QByteArray longSecret("sk-live-0123456789abcdefghijklmnopqrstuvwxyz");
    // The entries hold pointers to the two byte arrays, not copies. The arrays must outlive the
    // list and the wipe, and zeroing through the pointers is what changes the locals checked at
    // the end.
    const QList<SkillSecretInputFields> secrets{
        {QStringLiteral("skill"), QStringLiteral("dep-a"), QByteArray(32, 'h'), &shortSecret},
        {QStringLiteral("skill"), QStringLiteral("dep-b"), QByteArray(32, 'k'), &longSecret}};

    // Both messages are declared outside the try block because they are inspected after the wipe
    // object is gone. Declared inside, they would be destroyed first and inputs would dangle.
    llmpb::StartRunRequest start;
    llmpb::RegenerateRunRequest again;
    google::protobuf::RepeatedPtrField<llmpb::RunSkillSecretInput> *inputs = nullptr;
    bool threw = false;
    QList<std::pair<const char *, size_t>> buffers;
    try {
        // The wipe guard lives in the try block, so it is destroyed at the block's end or, when
        // the simulated call throws, before the catch body runs. Either way the wiping is over
        // when the checks below start.
        SkillSecretWipe wipe(secrets);
        if (regenerate) {
            again = buildRegenerateRunRequest(QStringLiteral("run"), QStringLiteral("req"), secrets);
            // The guard is given the outer message, after the built request has been assigned to
            // it. It thus covers the same object that inputs points into and that is checked
            // later.
            wipe.watch(&again);
            inputs = again.mutable_skill_secret_inputs();
        } else {
            start = buildStartRunRequest(buildChatRequest({}), QStringLiteral("req"), buildTextInputContext(), secrets,
                                         std::nullopt);
            wipe.watch(&start);
            inputs = start.mutable_skill_secret_inputs();
        }
        QCOMPARE(inputs->size(), 2);
        // Building must not wipe anything yet: the caller's secret is still intact here and the
        // request holds an equal copy.
        QCOMPARE(inputs->Get(1).value(), longSecret.toStdString());
        QCOMPARE(inputs->Get(0).dependency_id(), "dep-a");
        // Addresses and lengths are recorded while the secrets are still present, since after the
        // wipe the strings report length 0. Reading through these pointers later relies on the
        // wipe emptying the strings without releasing their storage.
        for (const auto &input : *inputs)
            buffers.append({input.value().data(), input.value().size()});
        if (callFails)
            throw StateError(QStringLiteral("call failed"));
    } catch (const StateError &) {
        threw = true;
    }
    // Confirms that the row took the path it names; without this a failing row could pass although
    // nothing was thrown.
    QCOMPARE(threw, callFails);
    for (const auto &input : *inputs) {
        // Only the secret value is emptied. The identifying fields of the same entry stay, as the
        // skill id shows.
        QVERIFY(input.value().empty());
        QCOMPARE(input.skill_id(), "skill");
    }
    // The message's own buffers hold zeros where the secret was.
    for (const auto &[data, size] : buffers)
        QVERIFY(std::all_of(data, data + size, [](char c) { return c == 0; }));
    QCOMPARE(shortSecret, QByteArray(8, '\0'));
    QCOMPARE(longSecret, QByteArray(44, '\0'));
}

void TestLlmRequests::startResponseSuccess()
{
    llmpb::StartRunResponse response;
    response.set_success(true);
    // Success needs three things together: the flag, a run, and a non-empty run id. The steps add
    // them one at a time, so the flag alone fails here and the flag with an empty run fails next.
    QVERIFY(!isSuccessfulStart(response));
    // Calling the mutable accessor is enough to make the run present, with an empty id.
    response.mutable_run();
    QVERIFY(!isSuccessfulStart(response));
    response.mutable_run()->set_run_id("r");
    QVERIFY(isSuccessfulStart(response));
    // The run with its id is still there, so this shows that the flag is required as well.
    response.set_success(false);
    QVERIFY(!isSuccessfulStart(response));

    llmpb::Run found;
    found.set_run_id("r2");
    // A run found by lookup is wrapped into a start response that passes the same check, so
    // callers can treat both ways of obtaining a run alike.
    QVERIFY(isSuccessfulStart(startResponseForFoundRun(found)));
    // Field 2 holds "q" and field 3 holds "t". Field 1 is absent.
    QCOMPARE(wire(buildRunStartLookupRequest(QStringLiteral("q"), QStringLiteral("t"))),
             QByteArray("12 01 71 1a 01 74"));
}

void TestLlmRequests::usageAnalyticsDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("failure");
    QTest::newRow("7") << 7 << QString();
    QTest::newRow("30") << 30 << QString();
    QTest::newRow("90") << 90 << QString();
    // 14 lies between two accepted values and is still refused, so the rule is a fixed set of day
    // counts and not a range.
    QTest::newRow("14") << 14 << QStringLiteral("days");
    QTest::newRow("0") << 0 << QStringLiteral("days");
}

void TestLlmRequests::usageAnalyticsDays()
{
    QFETCH(int, days);
    QFETCH(QString, failure);
    // The error text is just the argument's name. The second call below is made only for accepted
    // values, as it would throw otherwise.
    QCOMPARE(failureOf([days] { buildUsageAnalyticsRequest(days, 330); }), failure);
    if (failure.isEmpty())
        QCOMPARE(buildUsageAnalyticsRequest(days, 330).utc_offset_minutes(), 330);
}

void TestLlmRequests::validationTexts_data()
{
    // The builders do not run while the table is filled; validationTexts() runs them through
    // failureOf(). Lambdas that use the local archive constant capture it by value because this
    // function has returned by then.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("failure");
    const QString lifecycle = QStringLiteral("invalid Thread lifecycle mutation");
    const QString readMarks = QStringLiteral("invalid collaboration read request");
    const QString inboxRead = QStringLiteral("invalid project inbox read mutation");
    const QString inboxQuery = QStringLiteral("invalid project inbox query");
    const QString restore = QStringLiteral("invalid checkpoint restore request");
    const auto archive = llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE;

    // clang-format off
    QTest::newRow("fork ok") << Build([] { buildForkThreadRequest("r", "t", "m", ""); }) << QString();
    // The message id is two spaces, so blank counts as missing. The row above shows that the last
    // argument may be empty.
    QTest::newRow("fork blank message") << Build([] { buildForkThreadRequest("r", "t", "  ", "x"); })
                                        << QStringLiteral("invalid Thread fork request");
    QTest::newRow("lifecycle ok") << Build([=] { buildMutateThreadLifecycleRequest("r", "t", 1, archive); }) << QString();
    // A version of 0 is refused and 1 is accepted, so the smallest valid version is 1.
    QTest::newRow("lifecycle version 0") << Build([=] { buildMutateThreadLifecycleRequest("r", "t", 0, archive); })
                                         << lifecycle;
    QTest::newRow("lifecycle unspecified action")
        << Build([] { buildMutateThreadLifecycleRequest("r", "t", 4, llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED); })
        << lifecycle;
    QTest::newRow("lifecycle blank thread") << Build([=] { buildMutateThreadLifecycleRequest("r", " ", 4, archive); })
                                            << lifecycle;
    QTest::newRow("preview blank checkpoint") << Build([] { buildPreviewThreadCheckpointRestoreRequest("t", ""); })
                                              << QStringLiteral("invalid checkpoint restore preview request");
    // The last two arguments have different lower bounds: the version must be at least 1, while
    // the revision may be 0. The two rows below break one bound each.
    QTest::newRow("restore revision 0") << Build([] { buildRestoreThreadCheckpointRequest("r", "t", "c", 1, 0); })
                                        << QString();
    QTest::newRow("restore version 0") << Build([] { buildRestoreThreadCheckpointRequest("r", "t", "c", 0, 0); })
                                       << restore;
    QTest::newRow("restore revision -1") << Build([] { buildRestoreThreadCheckpointRequest("r", "t", "c", 1, -1); })
                                         << restore;
    QTest::newRow("retry version 0") << Build([] { buildRetryThreadCheckpointRequest("r", "t", "c", 0); })
                                     << QStringLiteral("invalid checkpoint retry request");
    QTest::newRow("collaboration unspecified direction")
        << Build([] { buildListThreadCollaborationRequest("t", llmpb::AGENT_MESSAGE_DIRECTION_UNSPECIFIED, "", false, false); })
        << QStringLiteral("invalid collaboration activity query");
    // A cursor of 0 is valid, as the next row shows; only negative values are refused.
    QTest::newRow("collaboration cursor -1") << Build([] { buildWatchThreadCollaborationRequest("t", -1); })
                                             << QStringLiteral("invalid collaboration activity cursor");
    QTest::newRow("collaboration cursor 0") << Build([] { buildWatchThreadCollaborationRequest("t", 0); }) << QString();
    QTest::newRow("read 0 ids") << Build([] { buildMarkAgentMessagesReadRequest("t", {}); }) << readMarks;
    // Blank ids are dropped before the count is judged, so a list of two blanks fails just like an
    // empty list.
    QTest::newRow("read only blank ids") << Build([] { buildMarkAgentMessagesReadRequest("t", {" ", ""}); }) << readMarks;
    // 100 ids is the upper limit and 101 is refused. The inbox rows below check the same limits
    // for their own builder, with its own error text.
    QTest::newRow("read 100 ids") << Build([] { buildMarkAgentMessagesReadRequest("t", ids(100)); }) << QString();
    QTest::newRow("read 101 ids") << Build([] { buildMarkAgentMessagesReadRequest("t", ids(101)); }) << readMarks;
    QTest::newRow("read blank thread") << Build([] { buildMarkAgentMessagesReadRequest(" ", ids(1)); }) << readMarks;
    QTest::newRow("inbox read 0 ids") << Build([] { buildMarkProjectInboxItemsReadRequest("p", {}); }) << inboxRead;
    QTest::newRow("inbox read 1 id") << Build([] { buildMarkProjectInboxItemsReadRequest("p", ids(1)); }) << QString();
    QTest::newRow("inbox read 100 ids") << Build([] { buildMarkProjectInboxItemsReadRequest("p", ids(100)); }) << QString();
    QTest::newRow("inbox read 101 ids") << Build([] { buildMarkProjectInboxItemsReadRequest("p", ids(101)); })
                                        << inboxRead;
    QTest::newRow("inbox read blank project") << Build([] { buildMarkProjectInboxItemsReadRequest("", ids(1)); })
                                              << inboxRead;
    QTest::newRow("inbox query blank project") << Build([] { buildListProjectInboxRequest(" ", {}, false, ""); })
                                               << inboxQuery;
    QTest::newRow("inbox query unspecified kind")
        << Build([] { buildListProjectInboxRequest("p", {llmpb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED}, false, ""); })
        << inboxQuery;
    QTest::newRow("memory page size 0")
        << Build([] { buildListProjectMemoriesRequest("p", {}, {}, 0, false, std::nullopt); }) << QStringLiteral("pageSize");
    // 200 is the largest accepted page size. The neighbouring rows refuse 0 and 201, and the error
    // names the argument.
    QTest::newRow("memory page size 200")
        << Build([] { buildListProjectMemoriesRequest("p", {}, {}, 200, false, std::nullopt); }) << QString();
    QTest::newRow("memory page size 201")
        << Build([] { buildListProjectMemoriesRequest("p", {}, {}, 201, false, std::nullopt); }) << QStringLiteral("pageSize");
    // clang-format on
}

void TestLlmRequests::validationTexts()
{
    QFETCH(Build, build);
    QFETCH(QString, failure);
    QCOMPARE(failureOf(build), failure);
}

void TestLlmRequests::markReadNormalisesIds()
{
    // Ids are trimmed first, then blanks and repeats are dropped: " a" and "a " both become "a",
    // "" disappears and "b" stays. The result keeps first-seen order. The thread id is trimmed
    // too.
    const auto marks = buildMarkAgentMessagesReadRequest(QStringLiteral(" t "), {" a", "a ", "", "b"});
    QCOMPARE(marks.thread_id(), "t");
    QCOMPARE(marks.message_ids_size(), 2);
    QCOMPARE(marks.message_ids(0), "a");
    QCOMPARE(marks.message_ids(1), "b");
    const auto inbox = buildMarkProjectInboxItemsReadRequest(QStringLiteral("p"), {"x", " x", "  "});
    QCOMPARE(inbox.item_ids_size(), 1);
}

void TestLlmRequests::threadRequestsFixedValues()
{
    const auto create = buildCreateUserThreadRequest(QStringLiteral("r"), QStringLiteral("p"), QStringLiteral("T"));
    // The caller supplies fields 1, 2 and 6 ("r", "p", "T"). Fields 5 and 7, both 1, are added by
    // the builder.
    QCOMPARE(wire(create), QByteArray("0a 01 72 12 01 70 28 01 32 01 54 38 01"));
    QCOMPARE(buildListThreadTreeRequest(QStringLiteral("p")).lifecycle_filter(), llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE);
    QCOMPARE(buildWatchThreadCollaborationRequest(QStringLiteral("t"), 5).direction(),
             llmpb::AGENT_MESSAGE_DIRECTION_ALL);
    const auto list = buildListThreadsRequest(QStringLiteral("p"), QString(), llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE);
    // Field 1 is "p", field 6 is 100 (0x64) and field 8 is 1. The empty second argument leaves no
    // bytes.
    QCOMPARE(wire(list), QByteArray("0a 01 70 30 64 40 01"));
    // A rename carries only the title: no fields 7, 8 or 9.
    const auto rename = buildUpdateThreadRequest(QStringLiteral("t"), QStringLiteral("r"), 3, QStringLiteral("N"));
    QCOMPARE(wire(rename), QByteArray("0a 01 74 12 01 72 18 03 22 01 4e"));
    // The overload taking a profile reference leaves the title out in the same way: after fields 1
    // to 3 comes only field 9 (0x4a), a two-byte nested message whose field 1 is 1.
    const auto profile =
        buildUpdateThreadRequest(QStringLiteral("t"), QStringLiteral("r"), 3,
                                 builtInProfileRef(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED));
    QCOMPARE(wire(profile), QByteArray("0a 01 74 12 01 72 18 03 4a 02 08 01"));
    // The builders for purging and clearing set the confirmation flag themselves. Callers have no
    // argument for it, so any question to the user has to come before the request is built.
    QVERIFY(buildPurgeThreadRequest("r", "t", 2, llmpb::THREAD_PURGE_SCOPE_SUBTREE).confirmed());
    QVERIFY(buildClearThreadMessagesRequest("r", "t", 2).confirmed());
    QVERIFY(buildRateThreadMessageRequest("t", "m", 1).feedback().empty());
    // A blank request id is replaced by a random (version 4) UUID, while a non-blank one is
    // trimmed and kept. Text that is not a UUID would parse to a null QUuid, whose version is not
    // Random, and fail here.
    const auto compact = buildCompactThreadRequest(QStringLiteral("   "), QStringLiteral("t"), 2);
    QCOMPARE(QUuid::fromString(QString::fromStdString(compact.request_id())).version(), QUuid::Random);
    QCOMPARE(buildCompactThreadRequest(QStringLiteral(" k "), QStringLiteral("t"), 2).request_id(), "k");
}

void TestLlmRequests::projectSelections()
{
    ProjectUpdate emptyTools;
    // An engaged optional holding an empty list means "clear the selection", while an unset
    // optional means "leave it alone". A repeated field cannot show this difference on the wire,
    // so a separate clear flag does.
    emptyTools.selectedToolIds = QStringList();
    const auto cleared = buildUpdateProjectRequest(QStringLiteral("p"), emptyTools);
    QVERIFY(cleared.clear_selected_tool_ids());
    QCOMPARE(cleared.selected_tool_ids_size(), 0);
    // Field 2 is "p" and field 14 is true. The byte 70 appears twice with different roles: first
    // as the letter 'p', then as the tag 14 * 8.
    QCOMPARE(wire(cleared), QByteArray("12 01 70 70 01"));

    const auto untouched = buildUpdateProjectRequest(QStringLiteral("p"), {});
    // With nothing set in the update, only the project id is sent.
    QCOMPARE(wire(untouched), QByteArray("12 01 70"));

    ProjectUpdate chosen;
    chosen.selectedToolIds = QStringList{QStringLiteral("a")};
    chosen.selectedSkillIds = QStringList();
    // An engaged but null string still counts as a change: the prompt is sent as an empty value,
    // seen as "2a 00" (field 5, length 0) in the bytes below.
    chosen.systemPrompt = QString();
    const auto picked = buildUpdateProjectRequest(QStringLiteral("p"), chosen);
    QVERIFY(!picked.clear_selected_tool_ids());
    QVERIFY(picked.clear_selected_skill_ids());
    QVERIFY(picked.has_system_prompt());
    // After the id come the empty field 5, then field 12 with the one tool "a", then field 15, the
    // clear flag for skills. No clear flag for tools is sent, because a non-empty list was given.
    QCOMPARE(wire(picked), QByteArray("12 01 70 2a 00 62 01 61 78 01"));
}

void TestLlmRequests::approvalReviewer()
{
    const auto off = buildApprovalReviewerConfig(std::nullopt);
    QCOMPARE(off.mode(), llmpb::APPROVAL_REVIEWER_MODE_DISABLED);
    // Disabled is a non-zero enum value, so it is written explicitly and the message is not empty.
    QCOMPARE(wire(off), QByteArray("08 01"));
    const auto on = buildApprovalReviewerConfig(QStringLiteral("ollama"));
    QCOMPARE(on.mode(), llmpb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
    QCOMPARE(on.provider_id(), "ollama");
    QCOMPARE(buildValidateApprovalReviewerRequest(QStringLiteral(" ollama ")).provider_id(), "ollama");
}

void TestLlmRequests::projectDefaults()
{
    const llmpb::Project bare;
    // The project has neither a settings nor an agent configuration record, so the readers supply
    // default values instead of the zeros protobuf would return.
    const ProjectSettingsValues settings = projectSettingsOf(bare);
    QCOMPARE(settings.temperature, 0.7);
    QCOMPARE(settings.maxTokens, 262'144);
    QCOMPARE(settings.topP, 1.0);
    QCOMPARE(settings.frequencyPenalty, 0.0);
    QCOMPARE(settings.candidateMemoryTtlDays, 30);
    const AgentConfigValues config = agentConfigOf(bare);
    QCOMPARE(config, (AgentConfigValues{.maxSteps = 10}));
    QCOMPARE(approvalReviewerOf(bare).mode(), llmpb::APPROVAL_REVIEWER_MODE_DISABLED);

    namespace common = tessaramundelion::client::common;
    llmpb::WorkspaceInfo workspace;
    QCOMPARE(workspaceFailureCode(workspace), std::nullopt);
    // Touching the failure makes it present without a usable code. A present failure must not read
    // as none or as success, so both an unset code and the success code are reported as an
    // internal error; other codes such as the missing directory pass through.
    workspace.mutable_failure();
    QCOMPARE(workspaceFailureCode(workspace), common::ERROR_CODE_INTERNAL_ERROR);
    workspace.mutable_failure()->set_code(common::ERROR_CODE_SUCCESS);
    QCOMPARE(workspaceFailureCode(workspace), common::ERROR_CODE_INTERNAL_ERROR);
    workspace.mutable_failure()->set_code(common::ERROR_CODE_DIR_NOT_FOUND);
    QCOMPARE(workspaceFailureCode(workspace), common::ERROR_CODE_DIR_NOT_FOUND);

    llmpb::Project set;
    *set.mutable_settings() = buildProjectSettings(
        {.temperature = 1.5, .maxTokens = 4096, .topP = 0.5, .frequencyPenalty = -1.0, .candidateMemoryTtlDays = 7});
    // Setting 0 also makes the agent configuration present, so the default of 10 steps must not
    // replace it.
    set.mutable_agent_config()->set_max_steps(0);
    QCOMPARE(projectSettingsOf(set), (ProjectSettingsValues{1.5, 4096, 0.5, -1.0, 7}));
    // A present record is read as it is, even with zero values.
    QCOMPARE(agentConfigOf(set).maxSteps, 0);
}

void TestLlmRequests::settingsRanges_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("failure");
    // The values are, in order, temperature, maximum tokens, topP, frequency penalty and retention
    // days. This row and the next put each at its lower and upper limit, and the limits themselves
    // are accepted.
    QTest::newRow("edges low") << Build([] { buildProjectSettings({0.0, 1, 0.0, -2.0, 1}); }) << QString();
    QTest::newRow("edges high") << Build([] { buildProjectSettings({2.0, 1'048'576, 1.0, 2.0, 365}); }) << QString();
    // The refused rows break one value each and keep the others in range, so the name in the error
    // can come only from that value.
    QTest::newRow("temperature") << Build([] {
        buildProjectSettings({2.01, 1, 0.0, 0.0, 1});
    }) << QStringLiteral("temperature");
    QTest::newRow("max tokens") << Build([] {
        buildProjectSettings({1.0, 0, 0.0, 0.0, 1});
    }) << QStringLiteral("maxTokens");
    QTest::newRow("retention") << Build([] {
        buildProjectSettings({1.0, 1, 0.0, 0.0, 366});
    }) << QStringLiteral("candidateMemoryTtlDays");
    QTest::newRow("steps 50") << Build([] { buildAgentConfig({.maxSteps = 50}); }) << QString();
    QTest::newRow("steps 51") << Build([] { buildAgentConfig({.maxSteps = 51}); }) << QStringLiteral("maxSteps");
}

void TestLlmRequests::settingsRanges()
{
    QFETCH(Build, build);
    QFETCH(QString, failure);
    QCOMPARE(failureOf(build), failure);
}

void TestLlmRequests::memoryFileSizes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("failure");
    const QString size = QStringLiteral("Invalid project memory import file size");
    // Field 2 (export id) of 524,284 bytes: tag, three length bytes, text.
    QByteArray largest = QByteArray::fromHex("12fcff1f") + QByteArray(524'284, 'e');
    // Zero bytes are a valid encoding of an empty protobuf message, so parsing would not catch an
    // empty file; the size check has to.
    QTest::newRow("empty") << QByteArray() << size;
    // The byte is a varint tag with no value after it, so the size is fine and the parser fails.
    QTest::newRow("1 byte, not a bundle")
        << QByteArray::fromHex("08") << QStringLiteral("Invalid project memory protobuf bundle");
    QTest::newRow("2 bytes") << QByteArray::fromHex("0801") << QString();
    // The second byte announces five bytes of content, but the input ends there.
    QTest::newRow("2 bytes, not a bundle")
        << QByteArray::fromHex("0a05") << QStringLiteral("Invalid project memory protobuf bundle");
    QTest::newRow("524,288 bytes") << largest << QString();
    // The extra byte would also break the parsing, as it starts a field that has no data. Getting
    // the size error shows that the size is checked first.
    QTest::newRow("524,289 bytes") << largest + 'e' << size;
}

void TestLlmRequests::memoryFileSizes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, failure);
    QCOMPARE(failureOf([&file] { readProjectMemoryFile(file); }), failure);
    if (failure.isEmpty()) {
        const auto bundle = readProjectMemoryFile(file);
        const auto import = buildImportProjectMemoriesRequest(QStringLiteral("p"), bundle, QStringLiteral("plan"));
        QVERIFY(import.confirmed());
        // Byte equality works because the accepted files hold a single field with the shortest
        // possible varints, which is how the serializer writes them back.
        QCOMPARE(import.bundle().SerializeAsString(), file.toStdString());
    }
}

void TestLlmRequests::memoryMutations()
{
    // An active candidate with update stamp 99. The builders take their expected stamp and old
    // text from this record, so it has to reflect what the user was looking at.
    ProjectMemoryItemState item{QStringLiteral("i"), llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE,
                                llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE, 99, QStringLiteral("old")};
    const auto confirm = buildConfirmProjectMemoryRequest(QStringLiteral("p"), item);
    // Confirming raises the trust level from candidate to verified and passes on stamp 99 as the
    // expected one.
    QCOMPARE(confirm.trust_level(), llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
    QCOMPARE(confirm.expected_updated_at(), 99);
    QVERIFY(confirm.workspace_id().empty());
    // The new text is trimmed, and the item's current text goes along as the target of the
    // correction.
    const auto correct = buildCorrectProjectMemoryRequest(QStringLiteral("p"), item, QStringLiteral(" new "));
    QCOMPARE(correct.corrected_text(), "new");
    QCOMPARE(correct.corrected_target_text(), "old");
    QVERIFY(correct.correction_evidence().empty());
    // 4096 characters is the longest accepted correction; one more is refused with the text below.
    QCOMPARE(failureOf([&] { buildCorrectProjectMemoryRequest("p", item, QString(4096, 'x')); }), QString());
    QCOMPARE(failureOf([&] { buildCorrectProjectMemoryRequest("p", item, QString(4097, 'x')); }),
             QStringLiteral("Active memory and corrected text are required"));
    QCOMPARE(buildRevokeProjectMemoryRequest(QStringLiteral("p"), item).reason(),
             llmpb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST);
    // This change comes last because the earlier requests are built from an active item. Revoking
    // an item that is already revoked raises a StateError, which failureOf() would let through.
    item.status = llmpb::WORKSPACE_MEMORY_STATUS_REVOKED;
    QVERIFY_THROWS_EXCEPTION(StateError, buildRevokeProjectMemoryRequest(QStringLiteral("p"), item));
    QVERIFY(buildRebuildProjectMemoryIndexRequest(QStringLiteral("p")).confirmed());
}

void TestLlmRequests::goalRequests()
{
    GoalDefinition goal;
    goal.objective = QStringLiteral(" ship ");
    // Both descriptions are blank, one of spaces and one null. Criteria without a description are
    // dropped silently, so the request is built with none instead of failing.
    goal.criteria = {
        {QStringLiteral("c1"), QStringLiteral("  "), llmpb::GOAL_CRITERION_VERIFICATION_USER, std::nullopt},
        {QStringLiteral("c2"), QString(), llmpb::GOAL_CRITERION_VERIFICATION_SYSTEM, std::nullopt}};
    // Each amount equals its field number, so in the bytes below tag and value rise together (08
    // 01, 10 02, ...) and two swapped fields would be noticed.
    goal.budget = {
        .maxTokens = 1, .maxCredits = 2, .maxDurationSeconds = 3, .maxRuns = 4, .maxConsecutiveNoProgressRuns = 5};
    goal.permissionProfile = builtInProfileRef(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
    const auto create = buildCreateGoalRequest(QStringLiteral("p"), goal);
    QCOMPARE(create.completion_criteria_size(), 0);
    QVERIFY(!create.has_deadline_at());
    QCOMPARE(wire(create.budget()), QByteArray("08 01 10 02 18 03 20 04 28 05"));

    // The same goal object is reused with one description filled in. The second criterion is still
    // blank and is dropped again, which leaves one.
    goal.criteria[0].description = QStringLiteral(" done ");
    // The time is at UTC+1 (3600 seconds), so 03:04:05.678 becomes 02:04:05 UTC in whole seconds,
    // and the 678 milliseconds become 678,000,000 nanoseconds.
    goal.deadline = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone(3600));
    const auto update = buildUpdateGoalRequest(QStringLiteral("g"), 4, goal, false);
    QCOMPARE(update.completion_criteria_size(), 1);
    QCOMPARE(update.completion_criteria(0).description(), "done");
    QCOMPARE(update.objective(), "ship");
    QCOMPARE(update.deadline_at().seconds(), QDateTime(QDate(2024, 1, 2), QTime(2, 4, 5), Qt::UTC).toSecsSinceEpoch());
    QCOMPARE(update.deadline_at().nanos(), 678'000'000);
    // The value passed is false, yet the field must be present, so that switching the option off
    // differs from not mentioning it.
    QVERIFY(update.has_unattended_continuation_enabled());
    QCOMPARE(update.revision_source(), llmpb::GOAL_REVISION_SOURCE_USER);
    QCOMPARE(update.revision_reason(), "Goal definition updated by the user.");

    // An outcome belongs only to completion. For a paused goal the completion that was passed in
    // is ignored.
    QVERIFY(!buildSetGoalStatusRequest("g", 4, llmpb::GOAL_STATUS_PAUSED, GoalCompletion{}).has_outcome());
    // Completing without details still sends an outcome, marked as verified, with an empty summary
    // and no criteria.
    const auto bare = buildSetGoalStatusRequest("g", 4, llmpb::GOAL_STATUS_COMPLETED, std::nullopt);
    QVERIFY(bare.has_outcome());
    QVERIFY(bare.outcome().verified());
    QVERIFY(bare.outcome().summary().empty());
    QCOMPARE(bare.outcome().criteria_size(), 0);
    GoalCompletion completion{QStringLiteral(" all good "),
                              {{QStringLiteral("c1"),
                                QStringLiteral(" d "),
                                llmpb::GOAL_CRITERION_VERIFICATION_USER,
                                QStringLiteral(" ev "),
                                {"a"},
                                {"r"}}}};
    const auto done = buildSetGoalStatusRequest("g", 4, llmpb::GOAL_STATUS_COMPLETED, completion);
    QCOMPARE(done.outcome().summary(), "all good");
    // The completion has no status for its criteria; the builder marks them as satisfied. Texts
    // are trimmed as in the goal itself.
    QCOMPARE(done.outcome().criteria(0).status(), llmpb::GOAL_CRITERION_STATUS_SATISFIED);
    QCOMPARE(done.outcome().criteria(0).evidence_summary(), "ev");
    // The completion time is left unset in the request.
    QVERIFY(!done.outcome().has_completed_at());
}

void TestLlmRequests::permissionDecision_data()
{
    QTest::addColumn<llmpb::AgentConfiguredPermissionProfile>("profile");
    QTest::addColumn<llmpb::AgentPermissionDecision>("decision");
    using P = llmpb::AgentConfiguredPermissionProfile;

    // Without a matching rule the answer is deny, so access has to be granted explicitly.
    QTest::newRow("no rules") << P() << llmpb::AGENT_PERMISSION_DECISION_DENY;
    P other;
    addRule(other, pluginInvoke(), llmpb::AGENT_PERMISSION_DECISION_ALLOW);
    // A rule without an access matches nothing. It is not a wildcard, or this profile would allow
    // the request.
    addRule(other, std::nullopt, llmpb::AGENT_PERMISSION_DECISION_ALLOW);
    QTest::newRow("no matching rule") << other << llmpb::AGENT_PERMISSION_DECISION_DENY;
    P wrongOperation;
    llmpb::AgentResourceAccess playback = microphoneCapture();
    // The device kind still matches and only the operation differs. An unspecified operation does
    // not stand for all operations.
    playback.mutable_device()->set_operation(llmpb::AGENT_DEVICE_OPERATION_UNSPECIFIED);
    addRule(wrongOperation, playback, llmpb::AGENT_PERMISSION_DECISION_ALLOW);
    QTest::newRow("same kind, other operation") << wrongOperation << llmpb::AGENT_PERMISSION_DECISION_DENY;
    P two;
    addRule(two, microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_ALLOW);
    addRule(two, pluginInvoke(), llmpb::AGENT_PERMISSION_DECISION_DENY);
    // Rules 1 and 3 match, allow and then ask, and the last match decides. The deny between them
    // is about another resource and is skipped; it does not win merely by being stricter.
    addRule(two, microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_ASK);
    QTest::newRow("the later match decides") << two << llmpb::AGENT_PERMISSION_DECISION_ASK;
    P one;
    addRule(one, microphoneCapture(), llmpb::AGENT_PERMISSION_DECISION_ALLOW);
    // The last rule in the list does not match, so the earlier match stands: what counts is the
    // last matching rule, not the last rule.
    addRule(one, pluginInvoke(), llmpb::AGENT_PERMISSION_DECISION_DENY);
    QTest::newRow("a later rule for something else") << one << llmpb::AGENT_PERMISSION_DECISION_ALLOW;
    P unknown;
    // The number 9 is no known decision. The rule does match, so the result is unspecified and not
    // the deny given when nothing matches; callers must handle that value too.
    addRule(unknown, microphoneCapture(), llmpb::AgentPermissionDecision(9));
    QTest::newRow("unknown decision number") << unknown << llmpb::AGENT_PERMISSION_DECISION_UNSPECIFIED;
}

void TestLlmRequests::permissionDecision()
{
    QFETCH(llmpb::AgentConfiguredPermissionProfile, profile);
    QFETCH(llmpb::AgentPermissionDecision, decision);
    // The requested access is the same in all rows; only the profile's rules change.
    QCOMPARE(decidePermission(profile.rules(), microphoneCapture()), decision);
}

void TestLlmRequests::pagedRequests()
{
    // Field 2 is 100 (0x64), a page size the caller did not pass.
    QCOMPARE(wire(buildListConnectorActionsRequest(QStringLiteral("r"))), QByteArray("0a 01 72 10 64"));
    const auto authority = buildExecutionRouteReadAuthority(QStringLiteral("p"), 2, QStringLiteral("s"), 3);
    const auto first = buildListExecutionRoutesForRunRequest(QStringLiteral("r"), authority, std::nullopt);
    // The first page is asked for by leaving the cursor out, not by sending an empty one. Passing
    // a cursor, as below, sets the field.
    QVERIFY(!first.has_after());
    QCOMPARE(first.page_size(), 100u);
    routepb::ExecutionRouteRunCursor cursor;
    cursor.set_created_at_unix_milliseconds(5);
    QVERIFY(buildListExecutionRoutesForRunRequest(QStringLiteral("r"), authority, cursor).has_after());
    const auto pairing = buildCreateRemotePairingRequest("q", "p", "t", "r", "ABCDEFGH23");
    // The builder takes no lifetime, and the field stays at 0.
    QCOMPARE(pairing.lifetime_seconds(), 0);
    QCOMPARE(pairing.pairing_code(), "ABCDEFGH23");
    const auto action = buildConnectorActionReference("a", "ap", QByteArray(32, '\x01'));
    QCOMPARE(action.ByteSizeLong(), size_t(3 + 5 + 35));
    QVERIFY(buildProjectConceptGraphRequest("p").workspace_id().empty());
    QCOMPARE(buildProjectConceptGraphRequest("p").max_edges(), 80);
    const auto artifacts = buildArtifactAccessRequest("a", true);
    // Passing true selects the folder that contains the artifact as the target.
    QCOMPARE(artifacts.target(), llmpb::RUN_ARTIFACT_ACCESS_TARGET_CONTAINING_DIRECTORY);
    QVERIFY(buildListRunsRequest("t", 20, "").include_completed());
    // This and the next two requests have built-in limits that differ: 50 runs, 100 messages and
    // 50 projects (0x32 in field 2). The empty page token adds no bytes to the project request.
    QCOMPARE(buildRuntimeMetricsSummaryRequest("t").max_runs(), 50u);
    QCOMPARE(buildListThreadMessagesRequest("t", "").page_size(), 100);
    QCOMPARE(wire(buildListProjectsRequest(QString())), QByteArray("10 32"));
    // A thread without a profile of its own falls back to the standard built-in one.
    QCOMPARE(effectiveThreadProfile(llmpb::Thread()).built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLlmRequests)
#include "test_llm_requests.moc"
