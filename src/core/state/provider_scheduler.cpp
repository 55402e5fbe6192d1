#include "core/state/provider_scheduler.h"

#include "core/state/provider_container.h"
#include "core/state/provider_element.h"

#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <algorithm>

ProviderScheduler::ProviderScheduler()
    : m_thread(QThread::currentThread())
{
}

ProviderScheduler::~ProviderScheduler() = default;

void ProviderScheduler::openBatch()
{
    Q_ASSERT_X(QThread::currentThread() == m_thread, "ProviderContainer", "used off its thread");
    ++m_depth;
}

void ProviderScheduler::closeBatch()
{
    if (--m_depth == 0)
        flush();
}

void ProviderScheduler::scheduleRebuild(ProviderElementBase *element)
{
    m_dirty.push_back(element);
}

void ProviderScheduler::scheduleDisposeCheck(ProviderElementBase *element)
{
    m_disposeCandidates.push_back(element);
    if (m_disposePosted)
        return;
    m_disposePosted = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { runDisposeChecks(); }, Qt::QueuedConnection);
}

void ProviderScheduler::forget(ProviderElementBase *element)
{
    std::erase(m_dirty, element);
    std::erase(m_disposeCandidates, element);
}

void ProviderScheduler::flush()
{
    if (m_flushing)
        return;
    m_flushing = true;
    ++m_depth;
    // A build reads its inputs through ensureBuilt(), so a dirty input rebuilds
    // first and a diamond rebuilds its bottom once; whatever that already
    // rebuilt is no longer dirty when its turn comes.
    while (!m_dirty.empty()) {
        ProviderElementBase *element = m_dirty.front();
        m_dirty.erase(m_dirty.begin());
        // Nothing listens: it rebuilds on its next read.
        if (element->isDirty() && element->hasListeners())
            element->rebuild();
    }
    --m_depth;
    m_flushing = false;
}

void ProviderScheduler::runDisposeChecks()
{
    m_disposePosted = false;
    openBatch();
    while (!m_disposeCandidates.empty()) {
        ProviderElementBase *element = m_disposeCandidates.back();
        m_disposeCandidates.pop_back();
        if (element->canAutoDispose())
            element->container().disposeElement(*element);
    }
    closeBatch();
}
