/*
 * Runs the life of one provider state: build, go stale, rebuild, dispose. rebuild() undoes the
 * previous build, runs the recipe and then publishes the result; a change in a watched element
 * comes back through a listener node as markDirty(), which queues the next rebuild with the
 * scheduler. Both ends of a link share its node, and a null element pointer in it means the link
 * is cut. mount() has to come before any build, because it supplies the scheduler and the Ref.
 */
#include "core/state/provider_element.h"

#include "core/log/log.h"
#include "core/state/provider.h"
#include "core/state/provider_scheduler.h"
#include "core/state/ref.h"

#include <algorithm>
#include <utility>

namespace {

const TaggedLogger &logger()
{
    static const TaggedLogger instance(QStringLiteral("ProviderContainer"));
    return instance;
}

QString nameOf(const ProviderBase &provider)
{
    const QString &name = provider.options().name;
    return name.isEmpty() ? QStringLiteral("provider") : name;
}

} // namespace

ProviderBatch::ProviderBatch(ProviderScheduler &scheduler)
    : m_scheduler(scheduler)
{
    m_scheduler.openBatch();
}

ProviderBatch::~ProviderBatch()
{
    m_scheduler.closeBatch();
}

ProviderElementBase::ProviderElementBase(const ProviderBase &provider)
    : m_provider(provider)
{
}

ProviderElementBase::~ProviderElementBase()
{
    dispose();
}

void ProviderElementBase::mount(ProviderContainer &container, ProviderScheduler &scheduler)
{
    m_container = &container;
    m_scheduler = &scheduler;
    m_ref = std::make_shared<Ref>(*this);
}

void ProviderElementBase::ensureBuilt()
{
    if (!m_built || m_dirty)
        rebuild();
}

void ProviderElementBase::rebuild()
{
    // Still building means the recipe asked for its own state, directly or through others.
    // Throwing before the teardown leaves the running build's links intact.
    if (m_building)
        throw StateError(QStringLiteral("%1 depends on itself").arg(nameOf(m_provider)));
    ProviderBatch batch(*m_scheduler);
    tearDownBuild();
    // Cleared before the recipe runs, so an input that changes during the build can mark this
    // element dirty again.
    m_dirty = false;
    m_error = nullptr;
    m_building = true;
    beginBuild();
    try {
        performBuild();
    } catch (...) {
        m_error = std::current_exception();
    }
    m_building = false;
    m_built = true;
    // Given once and kept through rebuilds; 0 stands for never built.
    if (m_buildOrder == 0)
        m_buildOrder = m_scheduler->nextBuildOrder();
    // m_building is already off, so a listener that sets the state while the result is published
    // goes through the normal notifying path.
    endBuild(!m_error);
    if (m_error) {
        logger().w(QStringLiteral("%1 failed to build").arg(nameOf(m_provider)), LogError(m_error));
        // Dependants read the error on their rebuild; plain listeners keep the last value.
        const auto listeners = m_listeners;
        for (const auto &node : listeners) {
            if (node->dependant && node->element == this)
                node->dependant->markDirty();
        }
    }
}

void ProviderElementBase::markDirty()
{
    if (m_dirty || m_disposed)
        return;
    m_dirty = true;
    // Results still coming for the build being replaced are stale from now on.
    ++*m_generation;
    if (m_scheduler)
        m_scheduler->scheduleRebuild(this);
}

void ProviderElementBase::invalidate()
{
    ProviderBatch batch(*m_scheduler);
    // A state that was never built needs no mark: ensureBuilt() builds it anyway.
    if (m_built)
        markDirty();
}

void ProviderElementBase::tearDownBuild()
{
    // Makes tickets of the old build stale. One taken at 4 fails after markDirty() moves the count
    // to 5; the teardown moves it to 6, which the new build's tickets carry.
    ++*m_generation;
    // The list is swapped out first, so a disposer that registers another one doesn't change the
    // vector being walked.
    auto disposers = std::exchange(m_disposers, {});
    for (auto &fn : disposers) {
        try {
            fn();
        } catch (...) {
            logger().w(QStringLiteral("%1: onDispose failed").arg(nameOf(m_provider)),
                       LogError(std::current_exception()));
        }
    }
    // Links are dropped on each teardown, so the element depends only on what its latest build
    // watched.
    auto dependencies = std::exchange(m_dependencies, {});
    for (const auto &node : dependencies) {
        if (node->element)
            node->element->removeListener(node);
    }
    // A build's keepAlive() doesn't carry over; the next build has to ask again.
    m_keepAlive = false;
}

void ProviderElementBase::dispose()
{
    if (m_disposed)
        return;
    tearDownBuild();
    m_disposed = true;
    // Copies of the shared Ref can outlive this element, for example in a running task, so it is
    // cut loose here.
    if (m_ref)
        m_ref->detach();
    // Subscriptions see the null pointer as inactive, and a later removeListener() returns at
    // once.
    for (const auto &node : std::exchange(m_listeners, {}))
        node->element = nullptr;
    if (m_scheduler)
        m_scheduler->forget(this);
}

std::shared_ptr<ProviderListenerNode> ProviderElementBase::addListener(
    std::function<void(const void *, const void *)> onChange)
{
    auto node = std::make_shared<ProviderListenerNode>();
    node->element = this;
    node->onChange = std::move(onChange);
    m_listeners.push_back(node);
    return node;
}

void ProviderElementBase::removeListener(const std::shared_ptr<ProviderListenerNode> &node)
{
    // Also covers a node removed earlier, whose element is null.
    if (node->element != this)
        return;
    node->element = nullptr;
    std::erase(m_listeners, node);
    if (m_listeners.empty())
        scheduleDisposeCheck();
}

void ProviderElementBase::addDependency(ProviderElementBase &other, std::function<bool(const void *next)> changed)
{
    // The callback holds a bare this, which works because tearDownBuild() removes the node before
    // this element is gone.
    auto node = other.addListener([this, changed = std::move(changed)](const void *, const void *next) {
        if (!changed || changed(next))
            markDirty();
    });
    // Lets a failed build of the other element, which publishes no value, still mark this one
    // dirty.
    node->dependant = this;
    m_dependencies.push_back(std::move(node));
}

void ProviderElementBase::addDisposer(std::function<void()> fn)
{
    m_disposers.push_back(std::move(fn));
}

bool ProviderElementBase::canAutoDispose() const
{
    return m_provider.options().autoDispose && !m_keepAlive && !m_disposed && !m_building && m_listeners.empty();
}

void ProviderElementBase::scheduleDisposeCheck()
{
    if (m_scheduler && !m_disposed && m_provider.options().autoDispose)
        m_scheduler->scheduleDisposeCheck(this);
}

void ProviderElementBase::notifyListeners(const void *previous, const void *next)
{
    // Walks a copy because a callback may add or remove listeners. If the first one closes the
    // second's subscription, the second is still in the copy but its element is null, so it is
    // skipped; one added now waits for the next change.
    const auto listeners = m_listeners;
    for (const auto &node : listeners) {
        if (node->element != this)
            continue;
        try {
            node->onChange(previous, next);
        } catch (...) {
            logger().e(QStringLiteral("%1: a listener failed").arg(nameOf(m_provider)),
                       LogError(std::current_exception()));
        }
    }
}
