#pragma once

#include "llm_provider_fakes.h"

#include "core/utils/errors.h"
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
    struct Call
    {
        QString name;
        QString requestId;
        QString threadId;
        QString checkpointId;
        qint64 version = 0;
        qint64 revision = 0;
        llmpb::ThreadLifecycleFilter filter = llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED;
    };

    QCoro::Task<QList<llmpb::Thread>> listUserThreads(QString projectId) override
    {
        calls.append({QStringLiteral("listUserThreads"), {}, projectId});
        co_await holds.pass(QStringLiteral("listUserThreads"));
        failIfQueued(QStringLiteral("listUserThreads"));
        co_return QList<llmpb::Thread>(userThreads);
    }
    QCoro::Task<QList<llmpb::Thread>> listProjectThreads(QString projectId, llmpb::ThreadLifecycleFilter filter) override
    {
        calls.append({QStringLiteral("listProjectThreads"), {}, projectId, {}, 0, 0, filter});
        co_await holds.pass(QStringLiteral("listProjectThreads"));
        failIfQueued(QStringLiteral("listProjectThreads"));
        co_return QList<llmpb::Thread>(projectThreads);
    }
    QCoro::Task<QList<llmpb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) override
    {
        calls.append({QStringLiteral("listThreadCheckpoints"), {}, threadId});
        co_await holds.pass(QStringLiteral("listThreadCheckpoints"));
        failIfQueued(QStringLiteral("listThreadCheckpoints"));
        co_return QList<llmpb::ThreadCheckpoint>(checkpoints);
    }
    QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                      QString threadId) override
    {
        calls.append({QStringLiteral("preview"), {}, threadId, checkpointId});
        co_await holds.pass(QStringLiteral("preview"));
        failIfQueued(QStringLiteral("preview"));
        co_return llmpb::ThreadCheckpointRestorePreview(previewReply);
    }
    QCoro::Task<> restoreThreadCheckpoint(QString checkpointId, qint64 expectedHistoryRevision,
                                          qint64 expectedThreadVersion, QString requestId, QString threadId) override
    {
        calls.append({QStringLiteral("restore"), requestId, threadId, checkpointId, expectedThreadVersion,
                      expectedHistoryRevision});
        co_await holds.pass(QStringLiteral("restore"));
        failIfQueued(QStringLiteral("restore"));
    }
    QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(qint64 expectedThreadVersion, QString failedCheckpointId,
                                                               QString requestId, QString threadId) override
    {
        calls.append({QStringLiteral("retry"), requestId, threadId, failedCheckpointId, expectedThreadVersion});
        co_await holds.pass(QStringLiteral("retry"));
        failIfQueued(QStringLiteral("retry"));
        co_return llmpb::ThreadCheckpoint{};
    }
    QCoro::Task<llmpb::ThreadCheckpoint> compactThread(qint64 expectedThreadVersion, QString threadId,
                                                       QString requestId) override
    {
        calls.append({QStringLiteral("compact"), requestId, threadId, {}, expectedThreadVersion});
        co_await holds.pass(QStringLiteral("compact"));
        failIfQueued(QStringLiteral("compact"));
        co_return llmpb::ThreadCheckpoint{};
    }

    QCoro::Task<QList<llmpb::Thread>> listThreadTree(QString) override { co_return QList<llmpb::Thread>{}; }
    QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(QString) override { co_return QList<llmpb::Thread>{}; }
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
    QStringList failures;
    CallHolds holds;

private:
    void failIfQueued(const QString &name)
    {
        if (failures.removeOne(name))
            throw StateError(name + QStringLiteral(" failed"));
    }
};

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
    checkpoint.mutable_summary()->set_task_context(toWire(QStringLiteral("整理发布说明")));
    return checkpoint;
}

#include "core/widgets/dialogs/app_dialog.h"
#include "core/feedback/app_feedback_notifier.h"

#include <QtWidgets/QApplication>

// Runs queued work a few rounds.
inline void settleDialogs(int rounds = 6)
{
    for (int i = 0; i < rounds; ++i)
        drainEvents();
}

// The visible dialog of that name, wherever it sits.
inline ResponsiveDialog *visibleDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<ResponsiveDialog *>(widget);
        for (auto *child : widget->findChildren<ResponsiveDialog *>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

inline QString lastNoticeText(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

inline int lastNoticeId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->id : 0;
}
