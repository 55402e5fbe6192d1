#pragma once

#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>

// A run that lost its chat view and goes on in the background.
struct BackgroundRunBinding
{
    QString projectId;
    QString threadId;
    QString runId;

    bool operator==(const BackgroundRunBinding &) const = default;
};

template <>
struct std::hash<BackgroundRunBinding>
{
    std::size_t operator()(const BackgroundRunBinding &b) const noexcept
    {
        return static_cast<std::size_t>(qHashMulti(0, b.projectId, b.threadId, b.runId));
    }
};

// Background runs by thread id, at most one per thread. Emptied by every
// change of profile, identity generation or space.
class BackgroundRunRegistry final : public Notifier<QMap<QString, BackgroundRunBinding>>
{
public:
    QMap<QString, BackgroundRunBinding> build() override;

    // Ignored with an empty id or when the thread already holds an equal binding.
    void track(const BackgroundRunBinding &binding);
    // Only when the thread's binding has that run id.
    void remove(const QString &threadId, const QString &runId);
};

extern const NotifierProvider<BackgroundRunRegistry> backgroundRunRegistryProvider;

// One signal at once, then the run's watch signal by signal until it ends; a
// failed watch ends the stream with its error.
extern const StreamProviderFamily<RunWatchSignal, BackgroundRunBinding> backgroundRunWatcherProvider;
