/*
 * Provides scripted gateways and clients for the thread, collaboration, inbox and memory dialogs,
 * with builders for their messages and helpers that find dialogs and read notices. A test fills
 * the reply fields, lets the dialog call the fake, then inspects the recorded requests. Where a
 * fake has `holds`, a call is recorded first, then waits, then uses up a queued failure and
 * answers last, so a held call is already visible and its outcome can still be changed. The two
 * service structs put a fake client inside a real LLMGrpcService, so the service's own code runs
 * on top of the scripted replies.
 */
#pragma once

#include "llm_provider_fakes.h"

#include "base/errors.h"
#include "features/llm/data/services/llm_gateways.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <exception>
#include <optional>

// The thread gateway the workspace dialogs call: scripted threads,
// checkpoints and answers, every call recorded. A call named in `holds`
// waits until the test releases it; an error queued for a call fails it once.
class DialogThreadGateway final : public ThreadGateway
{
public:
    ~DialogThreadGateway() override;
    // One record shape serves the different calls; values a call does not have keep their
    // defaults. The records are filled by position, so the order of these fields must match the
    // append calls below.
    struct Call
    {
        QString name;
        QString requestId;
        // The two list calls by project put the project id in this field, as the record has no
        // field of its own for it.
        QString threadId;
        QString checkpointId;
        // The thread version the caller expects, as sent with restore, retry and compact; 0 for
        // the other calls.
        qint64 version = 0;
        qint64 revision = 0;
        llmpb::ThreadLifecycleFilter filter = llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED;
    };

    QCoro::Task<QList<llmpb::Thread>> listUserThreads(QString projectId) override
    {
        // Recorded before the wait, so a test can see that the call was made while it is still
        // held.
        calls.append({QStringLiteral("listUserThreads"), {}, projectId});
        co_await holds.pass(QStringLiteral("listUserThreads"));
        failIfQueued(QStringLiteral("listUserThreads"));
        // The list is read after the hold, so threads set while the call waits are the ones
        // returned.
        co_return QList<llmpb::Thread>(userThreads);
    }
    QCoro::Task<QList<llmpb::Thread>> listProjectThreads(QString projectId,
                                                         llmpb::ThreadLifecycleFilter filter) override
    {
        // The filter is recorded but not applied: the same `projectThreads` come back for each
        // lifecycle filter, and a test that switches filters has to change the list itself.
        calls.append({QStringLiteral("listProjectThreads"), {}, projectId, {}, 0, 0, filter});
        co_await holds.pass(QStringLiteral("listProjectThreads"));
        failIfQueued(QStringLiteral("listProjectThreads"));
        co_return QList<llmpb::Thread>(projectThreads);
    }
    QCoro::Task<QList<llmpb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) override
    {
        // The thread id does not select anything; the scripted checkpoints are returned for
        // whichever thread is asked.
        calls.append({QStringLiteral("listThreadCheckpoints"), {}, threadId});
        co_await holds.pass(QStringLiteral("listThreadCheckpoints"));
        failIfQueued(QStringLiteral("listThreadCheckpoints"));
        co_return QList<llmpb::ThreadCheckpoint>(checkpoints);
    }
    QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                      QString threadId) override
    {
        // The recorded name is "preview", not the method's name. Holds, queued failures and
        // callsNamed() must use this short form, and likewise "restore", "retry" and "compact"
        // below.
        calls.append({QStringLiteral("preview"), {}, threadId, checkpointId});
        co_await holds.pass(QStringLiteral("preview"));
        failIfQueued(QStringLiteral("preview"));
        co_return llmpb::ThreadCheckpointRestorePreview(previewReply);
    }
    QCoro::Task<> restoreThreadCheckpoint(QString checkpointId, qint64 expectedHistoryRevision,
                                          qint64 expectedThreadVersion, QString requestId, QString threadId) override
    {
        // The arguments arrive with the history revision first, while the record takes the thread
        // version first. Both are qint64, so a mix-up would compile unnoticed.
        calls.append({QStringLiteral("restore"), requestId, threadId, checkpointId, expectedThreadVersion,
                      expectedHistoryRevision});
        co_await holds.pass(QStringLiteral("restore"));
        // Success changes nothing in the fake: a test that expects the dialog to show a restored
        // state must update the threads or checkpoints itself before they are listed again.
        failIfQueued(QStringLiteral("restore"));
    }
    QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(qint64 expectedThreadVersion, QString failedCheckpointId,
                                                               QString requestId, QString threadId) override
    {
        calls.append({QStringLiteral("retry"), requestId, threadId, failedCheckpointId, expectedThreadVersion});
        co_await holds.pass(QStringLiteral("retry"));
        failIfQueued(QStringLiteral("retry"));
        // An empty checkpoint is enough to signal success; its id and status are unset, so nothing
        // should be checked against them.
        co_return llmpb::ThreadCheckpoint{};
    }
    QCoro::Task<llmpb::ThreadCheckpoint> compactThread(qint64 expectedThreadVersion, QString threadId,
                                                       QString requestId) override
    {
        // The empty braces fill the checkpoint id, which this call does not have, so that the
        // version lands in its own field.
        calls.append({QStringLiteral("compact"), requestId, threadId, {}, expectedThreadVersion});
        co_await holds.pass(QStringLiteral("compact"));
        failIfQueued(QStringLiteral("compact"));
        co_return llmpb::ThreadCheckpoint{};
    }

    // This and the ancestry call answer with an empty list and leave no record, so callsNamed()
    // cannot show that they happened.
    QCoro::Task<QList<llmpb::Thread>> listThreadTree(QString) override { co_return QList<llmpb::Thread>{}; }
    QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(QString) override { co_return QList<llmpb::Thread>{}; }
    // With no co_await or co_return in its body this is a plain function, so the error leaves at
    // the call itself and not when the task is awaited. The same holds for the throwing overrides
    // below. A dialog that starts to use one of them needs a scripted reply here.
    QCoro::Task<llmpb::Thread> createUserThread(QString, QString, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> forkThread(QString, QString, QString, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> renameThread(qint64, QString, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> mutateThreadLifecycle(llmpb::ThreadLifecycleAction, qint64, QString, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(qint64, QString, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(qint64, QString, llmpb::ThreadPurgeScope, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> setThreadPermissionProfile(qint64, ThreadPermissionProfileChoice, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> setThreadToolApprovalPolicy(qint64, llmpb::ThreadToolApprovalPolicy, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<llmpb::Thread> setThreadMemoryMode(qint64, llmpb::ThreadMemoryMode, QString) override
    {
        throw StateError(QStringLiteral("unused"));
    }

    // Returns copies in call order, so the result stays as it was when later calls come in. A name
    // that was not called, or is misspelled, gives an empty list.
    QList<Call> callsNamed(const QString &name) const
    {
        QList<Call> named;
        for (const Call &call : calls)
            if (call.name == name)
                named.append(call);
        return named;
    }
    // Fails the next call of that name.
    void failNext(const QString &name) { failures.append(name); }

    QList<llmpb::Thread> userThreads;
    QList<llmpb::Thread> projectThreads;
    QList<llmpb::ThreadCheckpoint> checkpoints;
    llmpb::ThreadCheckpointRestorePreview previewReply;
    QList<Call> calls;
    // A name may be queued more than once; each entry fails one call.
    QStringList failures;
    // Keyed by the same names as the records, and passed before the failure check.
    CallHolds holds;

private:
    // Takes out one matching entry and throws if there was one. With "retry" queued twice, two
    // retries fail with "retry failed" and the third succeeds. As it runs after the hold, a
    // failure can still be queued while the call is waiting.
    void failIfQueued(const QString &name)
    {
        if (failures.removeOne(name))
            throw StateError(name + QStringLiteral(" failed"));
    }
};

// An active thread in project "p". Tests vary the id, title, version, kind and parent; a different
// lifecycle state has to be set on the result.
inline llmpb::Thread dialogThread(const QString &id, const QString &title = {}, qint64 version = 1,
                                  llmpb::ThreadKind kind = llmpb::THREAD_KIND_USER, const QString &parent = {})
{
    llmpb::Thread thread;
    thread.set_thread_id(toWire(id));
    thread.set_project_id("p");
    thread.set_title(toWire(title));
    thread.set_version(version);
    thread.set_kind(kind);
    thread.set_parent_thread_id(toWire(parent));
    thread.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ACTIVE);
    return thread;
}

// The offsets, revision and token counts are the same for each checkpoint made here, so tests that
// compare displayed numbers depend on these values: a range of 0 to 12, revision 2, and 1200
// tokens in and 300 out.
inline llmpb::ThreadCheckpoint dialogCheckpoint(const QString &id, llmpb::ThreadCheckpointStatus status,
                                                const QString &threadId = QStringLiteral("t"))
{
    llmpb::ThreadCheckpoint checkpoint;
    checkpoint.set_checkpoint_id(toWire(id));
    checkpoint.set_thread_id(toWire(threadId));
    checkpoint.set_status(status);
    checkpoint.set_trigger(llmpb::THREAD_CHECKPOINT_TRIGGER_AUTO);
    checkpoint.set_source_start_offset(0);
    checkpoint.set_source_end_offset(12);
    checkpoint.set_revision(2);
    checkpoint.set_input_tokens(1200);
    checkpoint.set_output_tokens(300);
    // Asking for the mutable summary makes it present, whatever status was passed. A test for a
    // checkpoint without a summary must clear it.
    checkpoint.mutable_summary()->set_task_context(toWire(QStringLiteral("整理发布说明")));
    return checkpoint;
}

#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtWidgets/QApplication>

// Runs queued work a few rounds.
inline void settleDialogs(int rounds = 6)
{
    // Work done in one round may queue more, such as a resumed coroutine that updates a widget, so
    // a single drain can stop too early. The count is fixed and no condition is checked.
    for (int i = 0; i < rounds; ++i)
        drainEvents();
}

// The visible dialog of that name, wherever it sits.
inline ResponsiveDialog *visibleDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A visible top-level widget with this name ends the search, and the cast gives null if it
        // is not a ResponsiveDialog.
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<ResponsiveDialog *>(widget);
        // Looks through all matches, because a hidden dialog of the same name may come before the
        // visible one; findChild would stop at the first.
        for (auto *child : widget->findChildren<ResponsiveDialog *>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

// Gives an empty string when there is no notice, so a comparison with the expected text simply
// fails in that case.
inline QString lastNoticeText(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

// Returns 0 when no notice is present.
inline int lastNoticeId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->id : 0;
}

#include "core/async/stream.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "support/fake_clock.h"

#include <QtCore/QHash>

// The thread client behind the collaboration gateway: pages by token, a watch
// the test feeds, mark-read calls and target reads.
class CollaborationThreadClient final : public LlmThreadClient
{
public:
    ~CollaborationThreadClient() override;
    QCoro::Task<ThreadCollaborationPage> listThreadCollaboration(llmpb::ListThreadCollaborationRequest request) override
    {
        // The request is kept whole, so tests can check the token and filters of each page load.
        lists.append(request);
        co_await holds.pass(QStringLiteral("list"));
        if (failures.removeOne(QStringLiteral("list")))
            throw StateError(QStringLiteral("list failed"));
        // Pages are looked up by the request's token: a request without one gets the page stored
        // under the empty key. An unknown token yields a default page and not an error, so a wrong
        // token shows up as missing rows.
        co_return ThreadCollaborationPage(pages.value(fromWire(request.page_token())));
    }
    Stream<llmpb::AgentMessage> watchThreadCollaboration(llmpb::WatchThreadCollaborationRequest request) override
    {
        watches.append(request);
        // Each watch gets a new controller and the member points to the latest. A test that feeds
        // messages after a reconnect must read `watch` again and not keep the old pointer.
        watch = std::make_shared<StreamController<llmpb::AgentMessage>>();
        return watch->stream();
    }
    QCoro::Task<int> markAgentMessagesRead(llmpb::MarkAgentMessagesReadRequest request) override
    {
        marks.append(request);
        co_await holds.pass(QStringLiteral("mark"));
        if (failures.removeOne(QStringLiteral("mark")))
            throw StateError(QStringLiteral("mark failed"));
        // The count is 0 however many ids were sent; check `marks` to see what was asked for.
        co_return 0;
    }
    QCoro::Task<llmpb::Thread> getThread(llmpb::GetThreadRequest request) override
    {
        reads.append(request);
        // The hold and the failure of this read go by the name "send", while the request itself
        // lands in `reads`.
        co_await holds.pass(QStringLiteral("send"));
        if (failures.removeOne(QStringLiteral("send")))
            throw StateError(QStringLiteral("send failed"));
        co_return llmpb::Thread{};
    }

    QHash<QString, ThreadCollaborationPage> pages;
    QList<llmpb::ListThreadCollaborationRequest> lists;
    QList<llmpb::WatchThreadCollaborationRequest> watches;
    // Null until the first watch call, so wait for an entry in `watches` before feeding it.
    std::shared_ptr<StreamController<llmpb::AgentMessage>> watch;
    QList<llmpb::MarkAgentMessagesReadRequest> marks;
    QList<llmpb::GetThreadRequest> reads;
    QStringList failures;
    CallHolds holds;
};

// A gateway bound to the collaboration client (the other clients are this edition's).
struct CollaborationService
{
    // The clock and the client come before the service because its initializer uses both; moving
    // them below it would hand over members that are not built yet.
    FakeClock clock;
    // Shared with the service, so a test scripts and inspects through this pointer the same object
    // the service calls.
    std::shared_ptr<CollaborationThreadClient> thread = std::make_shared<CollaborationThreadClient>();
    LLMGrpcService service{LlmServiceClients{std::make_shared<LlmProjectClient>(), std::make_shared<LlmRunClient>(),
                                             thread, std::make_shared<LlmGoalClient>(),
                                             std::make_shared<LlmProjectInboxClient>(),
                                             std::make_shared<LlmPermissionProfileClient>()},
                           clock};
};

// The result counts as delivered and already read. A test about unread messages has to change the
// read status on the returned message.
inline llmpb::AgentMessage agentMessage(
    const QString &id, const QString &source, const QString &target, qint64 sequence,
    llmpb::AgentMessageExecutionStatus execution = llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED)
{
    llmpb::AgentMessage message;
    message.set_message_id(toWire(id));
    message.set_source_thread_id(toWire(source));
    message.set_target_thread_id(toWire(target));
    message.set_kind(llmpb::AGENT_MESSAGE_KIND_RESULT);
    message.set_status(llmpb::AGENT_MESSAGE_STATUS_DELIVERED);
    message.set_execution_status(execution);
    message.set_read_status(llmpb::AGENT_MESSAGE_READ_STATUS_READ);
    message.set_activity_sequence(sequence);
    message.set_content(toWire(QStringLiteral("请检查发布说明中的版本号。")));
    return message;
}

#include "features/llm/presentation/providers/llm_run_workspace_providers.h"

// The inbox: pages by token, every request recorded.
class FakeInboxGateway final : public ProjectInboxGateway
{
public:
    ~FakeInboxGateway() override;
    // The arguments of one list request, in the order in which they are passed.
    struct ListCall
    {
        QList<llmpb::ProjectInboxItemKind> kinds;
        QString pageToken;
        QString projectId;
        bool unreadOnly = false;
    };
    QCoro::Task<ProjectInboxPage> listProjectInbox(QList<llmpb::ProjectInboxItemKind> kinds, QString pageToken,
                                                   QString projectId, bool unreadOnly) override
    {
        lists.append({kinds, pageToken, projectId, unreadOnly});
        co_await holds.pass(QStringLiteral("list"));
        if (failures.removeOne(QStringLiteral("list")))
            throw StateError(QStringLiteral("list failed"));
        // The first kind alone decides the key. With page token "p2" and a first kind numbered 3
        // the key is "p2#3"; without kinds it is just "p2".
        const QString key = kinds.isEmpty() ? pageToken : pageToken + QLatin1Char('#') + QString::number(kinds.first());
        // A filtered request without a page of its own falls back to the plain token's page,
        // unfiltered. Neither the project id nor the unread flag affects the choice; they are just
        // recorded.
        co_return ProjectInboxPage(pages.contains(key) ? pages.value(key) : pages.value(pageToken));
    }
    QCoro::Task<int> markProjectInboxItemsRead(QStringList itemIds, QString projectId) override
    {
        // Flattened to one string for easy comparison: ids a and b in project p are recorded as
        // "a,b@p".
        marks.append(itemIds.join(u',') + QLatin1Char('@') + projectId);
        co_await holds.pass(QStringLiteral("mark"));
        if (failures.removeOne(QStringLiteral("mark")))
            throw StateError(QStringLiteral("mark failed"));
        co_return markAnswer;
    }

    // By page token, or by token, '#' and the kind's number for a filtered page.
    QHash<QString, ProjectInboxPage> pages;
    QList<ListCall> lists;
    QStringList marks;
    // Returned as it stands and not counted from the ids, so a test sets the number it wants the
    // caller to see.
    int markAnswer = 0;
    QStringList failures;
    CallHolds holds;
};

// The item is unread unless told otherwise, and it waits for the user whatever its kind is.
inline llmpb::ProjectInboxItem inboxItem(const QString &id, llmpb::ProjectInboxItemKind kind, const QString &threadId,
                                         llmpb::ProjectInboxReadStatus read = llmpb::PROJECT_INBOX_READ_STATUS_UNREAD)
{
    llmpb::ProjectInboxItem item;
    item.set_item_id(toWire(id));
    item.set_kind(kind);
    item.set_attention_kind(llmpb::PROJECT_INBOX_ATTENTION_KIND_WAITING_USER);
    item.set_read_status(read);
    item.set_thread_id(toWire(threadId));
    item.set_display_text(toWire(QStringLiteral("子任务等待你确认发布范围")));
    return item;
}

// The memory list of the history dialog; everything else empty.
class MemoryListGateway final : public RunWorkspaceGateway
{
public:
    ~MemoryListGateway() override;
    QCoro::Task<RunWorkspace> getRunWorkspace(QString) override { co_return RunWorkspace{}; }
    QCoro::Task<RunPlan> getRunPlan(QString) override { co_return RunPlan{}; }
    QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString) override
    {
        co_return QList<RunPlanRevisionSummary>{};
    }
    QCoro::Task<RunCostSummary> getRunCostSummary(QString) override { co_return RunCostSummary{}; }
    QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> listConnectorActions(QString) override
    {
        co_return QList<llmpb::ConnectorActionAuditRecord>{};
    }
    QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString) override { co_return QList<RunApproval>{}; }
    QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, bool, int, QList<ProjectMemoryStatus>,
                                                          QList<ProjectMemoryTrust>) override
    {
        // Recorded before the failure check, so failed loads count as well.
        listed.append(projectId);
        // Unlike the queued failures of the other fakes, this flag is not used up: calls keep
        // failing until the test clears it, which is how a retry can be made to succeed.
        if (fails)
            throw StateError(QStringLiteral("memories failed"));
        // The limit and the status and trust filters are ignored, so `memories` must hold just
        // what the dialog is meant to receive.
        co_return QList<ProjectMemory>(memories);
    }
    QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString) override { co_return ProjectConceptGraph{}; }
    QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString) override
    {
        co_return RunRuntimeMetricsSummary{};
    }
    Stream<RunWatchSignal> watchRun(QString) override { return {}; }

    QList<ProjectMemory> memories;
    QStringList listed;
    bool fails = false;
};

// The project client of the memory history: forget and rebuild answer, previews are counted.
class MemoryProjectClient final : public LlmProjectClient
{
public:
    ~MemoryProjectClient() override;
    QCoro::Task<ProjectMemoryImportPlan> previewProjectMemoryImport(llmpb::PreviewProjectMemoryImportRequest) override
    {
        ++previews;
        // The plan hash is the one field filled in; the rest of the plan keeps its defaults.
        co_return ProjectMemoryImportPlan{.planSha256 = QStringLiteral("plan-sha")};
    }
    QCoro::Task<> forgetProjectMemory(llmpb::ForgetProjectMemoryRequest request) override
    {
        forgets.append(request);
        // This makes the body a coroutine. Without it the function would reach its end without
        // returning a task.
        co_return;
    }
    QCoro::Task<ProjectMemoryIndexRebuildReport> rebuildProjectMemoryIndex(
        llmpb::RebuildProjectMemoryIndexRequest) override
    {
        // The same two numbers come back for each rebuild, so a notice built from them can be
        // compared with fixed text.
        co_return ProjectMemoryIndexRebuildReport{12, 2};
    }
    int previews = 0;
    QList<llmpb::ForgetProjectMemoryRequest> forgets;
};

// Puts the memory client into the project slot of a real service. As the service is built from
// `clock` and `project`, both must stay declared above it.
struct MemoryService
{
    FakeClock clock;
    std::shared_ptr<MemoryProjectClient> project = std::make_shared<MemoryProjectClient>();
    LLMGrpcService service{LlmServiceClients{project, std::make_shared<LlmRunClient>(),
                                             std::make_shared<LlmThreadClient>(), std::make_shared<LlmGoalClient>(),
                                             std::make_shared<LlmProjectInboxClient>(),
                                             std::make_shared<LlmPermissionProfileClient>()},
                           clock};
};
