#pragma once

#include "base/errors.h"

#include <QtCore/QtGlobal>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProviderBase;
class ProviderContainer;
class ProviderElementBase;
class ProviderScheduler;
class Ref;

// One listener of an element: an external listen(), or a dependant's watch.
struct ProviderListenerNode
{
    ProviderElementBase *element = nullptr;   // null once removed
    ProviderElementBase *dependant = nullptr; // set for a watch
    std::function<void(const void *previous, const void *next)> onChange;
};

// Tells whether the build that took it is still the element's current one.
class BuildTicket final
{
public:
    BuildTicket() = default;
    BuildTicket(std::weak_ptr<const std::uint64_t> generation, std::uint64_t value)
        : m_generation(std::move(generation))
        , m_value(value)
    {
    }
    bool isCurrent() const
    {
        auto g = m_generation.lock();
        return g && *g == m_value;
    }

private:
    std::weak_ptr<const std::uint64_t> m_generation;
    std::uint64_t m_value = 0;
};

// Public entries open a batch; when the outermost one closes, dependants whose
// inputs changed and that something listens to are rebuilt.
class ProviderBatch final
{
public:
    explicit ProviderBatch(ProviderScheduler &scheduler);
    ~ProviderBatch();
    Q_DISABLE_COPY_MOVE(ProviderBatch)

private:
    ProviderScheduler &m_scheduler;
};

// The state of one provider inside one container. The untyped machinery lives
// here; ProviderElement<S> adds the value.
class ProviderElementBase
{
public:
    explicit ProviderElementBase(const ProviderBase &provider);
    virtual ~ProviderElementBase();
    Q_DISABLE_COPY_MOVE(ProviderElementBase)

    const ProviderBase &provider() const { return m_provider; }
    ProviderContainer &container() const { return *m_container; }
    ProviderScheduler &scheduler() const { return *m_scheduler; }
    Ref &ref() const { return *m_ref; }
    const std::shared_ptr<Ref> &sharedRef() const { return m_ref; }

    void mount(ProviderContainer &container, ProviderScheduler &scheduler);
    // Builds when never built or when an input changed since.
    void ensureBuilt();
    void rebuild();
    void markDirty();
    void invalidate();
    void dispose();
    bool isDirty() const { return m_dirty; }
    bool isDisposed() const { return m_disposed; }
    std::uint64_t buildOrder() const { return m_buildOrder; }

    std::shared_ptr<ProviderListenerNode> addListener(std::function<void(const void *, const void *)> onChange);
    void removeListener(const std::shared_ptr<ProviderListenerNode> &node);
    bool hasListeners() const { return !m_listeners.empty(); }
    // This build depends on other: a change of other rebuilds this one (when
    // changed, if given, says the change matters).
    void addDependency(ProviderElementBase &other, std::function<bool(const void *next)> changed);

    void addDisposer(std::function<void()> fn);
    void keepAlive() { m_keepAlive = true; }
    bool canAutoDispose() const;
    // Queues an auto-dispose check (runs from the event loop).
    void scheduleDisposeCheck();

    BuildTicket ticket() const { return BuildTicket(m_generation, *m_generation); }
    std::exception_ptr buildError() const { return m_error; }

protected:
    // Runs the provider's recipe and stores the state (published after it).
    virtual void performBuild() = 0;
    virtual void beginBuild() {}
    virtual void endBuild(bool succeeded) { Q_UNUSED(succeeded) }
    bool isBuilding() const { return m_building; }
    void notifyListeners(const void *previous, const void *next);

private:
    void tearDownBuild();

    const ProviderBase &m_provider;
    ProviderContainer *m_container = nullptr;
    ProviderScheduler *m_scheduler = nullptr;
    std::shared_ptr<Ref> m_ref;
    std::vector<std::shared_ptr<ProviderListenerNode>> m_listeners;
    std::vector<std::shared_ptr<ProviderListenerNode>> m_dependencies;
    std::vector<std::function<void()>> m_disposers;
    std::shared_ptr<std::uint64_t> m_generation = std::make_shared<std::uint64_t>(0);
    std::exception_ptr m_error;
    std::uint64_t m_buildOrder = 0;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    bool m_keepAlive = false;
    bool m_disposed = false;
};

// An element holding a value of type S. Listeners hear of a new value only when
// it differs from the last (operator==; types without it always notify).
template <typename S>
class ProviderElement : public ProviderElementBase
{
public:
    using State = S;
    using ProviderElementBase::ProviderElementBase;

    // The current value, building first; rethrows a failed build.
    const S &state()
    {
        ensureBuilt();
        if (buildError())
            std::rethrow_exception(buildError());
        return currentState();
    }
    bool hasState() const { return m_state.has_value(); }
    const S &currentState() const
    {
        if (!m_state)
            throw StateError(QStringLiteral("Provider has no state yet"));
        return *m_state;
    }

    // What a build produced (keepAlive matters only to asynchronous kinds).
    void adopt(S value, std::shared_ptr<void> keepAlive = {})
    {
        Q_UNUSED(keepAlive)
        setState(std::move(value));
    }

    void setState(S next)
    {
        if (isBuilding()) {
            m_state = std::move(next);
            return;
        }
        ProviderBatch batch(scheduler());
        std::optional<S> previous = std::move(m_state);
        m_state = std::move(next);
        publish(previous);
    }

protected:
    void beginBuild() override { m_beforeBuild = m_state; }
    void endBuild(bool succeeded) override
    {
        std::optional<S> previous = std::move(m_beforeBuild);
        m_beforeBuild.reset();
        if (succeeded && m_state)
            publish(previous);
    }

private:
    void publish(const std::optional<S> &previous)
    {
        if constexpr (std::equality_comparable<S>) {
            if (previous && *previous == *m_state)
                return;
        }
        // A listener may set a newer value; the others still get this one.
        const S next = *m_state;
        notifyListeners(previous ? &*previous : nullptr, &next);
    }

    std::optional<S> m_state;
    std::optional<S> m_beforeBuild;
};
