#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

enum class ThreadSelectionResult { selected, invalidIdentity, projectUnavailable };
QString enumName(ThreadSelectionResult value);

enum class ThreadLifecycleReconciliation { reconciled, pending };
QString enumName(ThreadLifecycleReconciliation value);

struct ThreadLifecycleMutationResult
{
    ThreadLifecycleReconciliation reconciliation = ThreadLifecycleReconciliation::reconciled;

    bool operator==(const ThreadLifecycleMutationResult &) const = default;
};

// A lifecycle change the node agent applied whose follow-up (choosing another
// thread) failed. thread is the record the node agent returned.
struct ThreadLifecyclePendingReconciliation
{
    llmpb::Thread thread;
    llmpb::ThreadLifecycleAction action = llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED;
    QString replacementTitle;
    quint64 commitSequence = 0;

    // The thread id, NUL, the action's number.
    QString identity() const;
    bool operator==(const ThreadLifecyclePendingReconciliation &other) const;
};

using ThreadLifecyclePendingMap = QMap<QString, ThreadLifecyclePendingReconciliation>;

// What the screens offer to retry, by identity.
class ThreadLifecyclePendingReconciliationsNotifier final : public Notifier<ThreadLifecyclePendingMap>
{
public:
    ThreadLifecyclePendingMap build() override { return {}; }
    void put(const ThreadLifecyclePendingReconciliation &entry);
    void remove(const QString &identity);
};

extern const NotifierProvider<ThreadLifecyclePendingReconciliationsNotifier>
    threadLifecyclePendingReconciliationsProvider;

// The one place that changes the current thread or a thread's lifecycle. Its
// state is the busy flag: while it is set every asynchronous operation
// returns none at once. Mutations the node agent must apply once keep their
// request id until the call succeeded, so a retry repeats the same request.
class ThreadBranchController final : public Notifier<bool>
{
public:
    bool build() override { return false; }

    ThreadSelectionResult selectThread(const QString &projectId, const llmpb::Thread &thread);
    QCoro::Task<std::optional<ChatProject>> forkCurrentThreadAtMessage(QString messageId);
    QCoro::Task<std::optional<ChatProject>> createRootThread(ChatProject project, QString title);
    QCoro::Task<std::optional<llmpb::Thread>> renameThread(llmpb::Thread thread, QString title);
    QCoro::Task<std::optional<ThreadLifecycleMutationResult>> mutateLifecycle(llmpb::Thread thread,
                                                                              llmpb::ThreadLifecycleAction action,
                                                                              QString replacementTitle);
    QCoro::Task<std::optional<ThreadLifecycleMutationResult>> retryLifecycleReconciliation(
        ThreadLifecyclePendingReconciliation entry);

private:
    struct CommittedMutation
    {
        llmpb::Thread thread;
        quint64 sequence = 0;
    };

    QCoro::Task<> selectReplacement(llmpb::Thread thread, quint64 sequence, QString replacementTitle);
    QCoro::Task<std::optional<ThreadLifecycleMutationResult>> runLifecycle(llmpb::Thread thread,
                                                                           llmpb::ThreadLifecycleAction action,
                                                                           QString replacementTitle);
    void refreshThreadViews(const QString &projectId);
    void dropOtherCommittedMutations(const QString &threadId, const QString &keptKey);
    static QString requestIdFor(QHash<QString, QString> &ids, const QString &key);

    QHash<QString, QString> m_forkRequestIds;
    QHash<QString, QString> m_lifecycleRequestIds;
    QHash<QString, QString> m_rootThreadRequestIds;
    QHash<QString, QString> m_replacementRequestIds;
    QHash<QString, CommittedMutation> m_committed;
    quint64 m_commitSequence = 0;
};

extern const NotifierProvider<ThreadBranchController> threadBranchControllerProvider;
