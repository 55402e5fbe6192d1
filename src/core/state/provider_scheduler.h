#pragma once

#include <QtCore/QObject>

#include <cstdint>
#include <vector>

class ProviderElementBase;
class QThread;

// Shared by a root container and its scopes: the pending rebuilds (run when
// the outermost batch closes) and the auto-dispose checks (run from the event
// loop, so a notifier just read stays usable for the current call).
class ProviderScheduler final
{
public:
    ProviderScheduler();
    ~ProviderScheduler();
    Q_DISABLE_COPY_MOVE(ProviderScheduler)

    void openBatch();
    void closeBatch();
    void scheduleRebuild(ProviderElementBase *element);
    void scheduleDisposeCheck(ProviderElementBase *element);
    void forget(ProviderElementBase *element);
    std::uint64_t nextBuildOrder() { return ++m_buildOrder; }

private:
    void flush();
    void runDisposeChecks();

    QObject m_context;
    QThread *m_thread;
    std::vector<ProviderElementBase *> m_dirty;
    std::vector<ProviderElementBase *> m_disposeCandidates;
    std::uint64_t m_buildOrder = 0;
    int m_depth = 0;
    bool m_flushing = false;
    bool m_disposePosted = false;
};
