#pragma once

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/provider_awaiters.h"
#include "core/state/providers.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

// The settled value of an asynchronous provider, waited for in a nested loop.
template <typename T>
QCoro::Task<AsyncValue<T>> settledOf(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    SettledValue<T> settled(container, provider);
    AsyncValue<T> value = co_await std::move(settled);
    co_return value;
}

template <typename T>
AsyncValue<T> settle(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    return waitForTask(settledOf(container, provider));
}

inline void flushEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs one operation of the notifier to its end, with the events it posted.
inline void runDictionaryOperation(QCoro::Task<> task)
{
    waitForTask(std::move(task));
    flushEvents();
}

// Writes a fixture file; a test cannot go on without it.
inline QString writeDictionaryFixture(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

inline QString writeDictionaryFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writeDictionaryFixture(dir.filePath(name), bytes);
}

template <typename W>
W *child(QWidget *root, const QString &name)
{
    W *found = root->findChild<W *>(name);
    if (!found)
        qWarning() << "missing" << name;
    return found;
}

// Every notice published while it lives.
class NoticeLog final
{
public:
    explicit NoticeLog(ProviderContainer &container)
        : m_subscription(container.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                      const std::optional<AppFeedbackEvent> &event) {
            if (event)
                messages << event->message;
        }))
    {
    }
    std::optional<QString> last() const
    {
        return messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.last());
    }
    QStringList messages;

private:
    Subscription m_subscription;
};

// The operation ran to its end once loading is off again with an outcome.
inline bool operationDone(ProviderContainer &container)
{
    const DictionaryOperationState state = container.read(analysisOperationProvider);
    return !state.isLoading && (state.message || state.error);
}
