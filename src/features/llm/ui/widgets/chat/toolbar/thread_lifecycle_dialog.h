#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class FilterChip;
class QStackedLayout;
class QVBoxLayout;
class QLabel;

// The body of the lifecycle dialog: the project's threads of one bucket with
// their lifecycle actions. One operation at a time; only the newest load's
// result or failure is applied.
class ThreadLifecycleView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadLifecycleView)

public:
    ThreadLifecycleView(ProviderContainer &container, ChatProject project, QWidget *parent = nullptr);
    ~ThreadLifecycleView() override;

    llmpb::ThreadLifecycleFilter filter() const { return m_filter; }
    bool loading() const { return m_loading; }
    const QList<llmpb::Thread> &threads() const { return m_threads; }
    const QString &busyThreadId() const { return m_busyThreadId; }

    void setFilter(llmpb::ThreadLifecycleFilter filter);
    QCoro::Task<> load();
    QCoro::Task<> mutate(llmpb::Thread thread, llmpb::ThreadLifecycleAction action);
    QCoro::Task<> purge(llmpb::Thread thread);

private:
    void rebuild();
    QWidget *tile(const llmpb::Thread &thread);

    ProviderContainer &m_container;
    ChatProject m_project;
    llmpb::ThreadLifecycleFilter m_filter = llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE;
    QList<llmpb::Thread> m_threads;
    bool m_loading = true;
    QString m_busyThreadId;
    int m_loadSequence = 0;
    // A purge keeps its request id per thread and scope until one succeeds.
    QHash<QString, QString> m_purgeRequestIds;
    QList<FilterChip *> m_chips;
    QStackedLayout *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

class ThreadLifecycleDialog final
{
public:
    ThreadLifecycleDialog() = delete;

    // Completes when the dialog is closed. The caller checks that the project
    // has a current thread id.
    static QCoro::Task<> show(QWidget *parent, ProviderContainer &container, ChatProject project);
};
