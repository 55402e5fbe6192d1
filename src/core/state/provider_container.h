#pragma once

#include "core/state/provider.h"
#include "core/state/provider_element.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ProviderScheduler;

// Ends a listen() when it goes (or on close()); safe after the container died.
class Subscription final
{
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<ProviderListenerNode> node);
    ~Subscription();
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    void close();
    bool isActive() const;

private:
    std::weak_ptr<ProviderListenerNode> m_node;
};

// Owns the states of providers. A child scope (parent given) overrides a few
// providers for a subtree: a provider resolves in the nearest container that
// overrides it or one of its declared dependencies, else in the root.
// A parent must outlive its children. UI thread only.
class ProviderContainer final
{
public:
    explicit ProviderContainer(std::vector<Override> overrides = {}, ProviderContainer *parent = nullptr);
    ~ProviderContainer();
    Q_DISABLE_COPY_MOVE(ProviderContainer)

    ProviderContainer *parent() const;

    // The current value, without subscribing.
    template <typename S>
    S read(const ProviderOf<S> &provider);
    template <typename S, typename R>
    R read(const Selection<S, R> &selection);
    // The notifier of a notifier provider (built first).
    template <typename P>
    typename P::NotifierType &notifier(const P &provider);

    // onChange(const S *previous, const S &next) runs on every real change
    // (and at once with previous == nullptr when fireImmediately).
    template <typename S, typename Fn>
    [[nodiscard]] Subscription listen(const ProviderOf<S> &provider, Fn onChange, bool fireImmediately = false);
    template <typename S, typename R, typename Fn>
    [[nodiscard]] Subscription listen(const Selection<S, R> &selection, Fn onChange, bool fireImmediately = false);

    // The state is rebuilt now when something listens, else on the next read;
    // results of the old build still under way are dropped.
    void invalidate(const ProviderOrFamily &target);
    template <typename S>
    S refresh(const ProviderOf<S> &provider);

    // Whether the provider has a state in the container it resolves to.
    bool exists(const ProviderBase &provider) const;

    // Used by Ref and the provider kinds.
    ProviderElementBase &element(const ProviderBase &provider);
    template <typename S>
    ProviderElement<S> &typedElement(const ProviderOf<S> &provider)
    {
        return static_cast<ProviderElement<S> &>(element(provider));
    }
    ProviderScheduler &scheduler() const;
    void disposeElement(ProviderElementBase &element);

private:
    struct Private;
    ProviderContainer *ownerOf(const ProviderBase &provider) const;
    bool isScopedHere(const ProviderOrFamily &target) const;
    const Override *overrideFor(const ProviderBase &provider) const;

    std::unique_ptr<Private> d;
};

// Listener plumbing shared by the container, Ref and ProviderWatcher.
template <typename Fn>
void fireNow(ProviderElementBase &element, const std::shared_ptr<ProviderListenerNode> &node, Fn call)
{
    try {
        call();
    } catch (...) {
        element.removeListener(node);
        throw;
    }
}

template <typename S, typename Fn>
std::shared_ptr<ProviderListenerNode> listenToElement(ProviderElement<S> &element, Fn onChange, bool fireImmediately)
{
    element.ensureBuilt();
    auto node = element.addListener([onChange](const void *previous, const void *next) {
        onChange(static_cast<const S *>(previous), *static_cast<const S *>(next));
    });
    if (fireImmediately)
        fireNow(element, node, [&] { onChange(static_cast<const S *>(nullptr), element.state()); });
    return node;
}

template <typename S, typename R, typename Fn>
std::shared_ptr<ProviderListenerNode> listenToSelection(ProviderElement<S> &element, std::function<R(const S &)> select,
                                                        Fn onChange, bool fireImmediately)
{
    element.ensureBuilt();
    auto last = std::make_shared<std::optional<R>>();
    if (element.hasState() && !element.buildError())
        *last = select(element.currentState());
    auto node = element.addListener([last, select, onChange](const void *, const void *next) {
        R part = select(*static_cast<const S *>(next));
        if (*last && **last == part)
            return;
        std::optional<R> previous = std::exchange(*last, part);
        onChange(previous ? &*previous : static_cast<const R *>(nullptr), part);
    });
    if (fireImmediately)
        fireNow(element, node, [&] { onChange(static_cast<const R *>(nullptr), select(element.state())); });
    return node;
}

template <typename S>
S ProviderContainer::read(const ProviderOf<S> &provider)
{
    ProviderBatch batch(scheduler());
    auto &e = typedElement(provider);
    e.scheduleDisposeCheck(); // runs later: a failed build must not keep it either
    return e.state();
}

template <typename S, typename R>
R ProviderContainer::read(const Selection<S, R> &selection)
{
    return selection.select(read(*selection.provider));
}

template <typename P>
typename P::NotifierType &ProviderContainer::notifier(const P &provider)
{
    ProviderBatch batch(scheduler());
    auto &e = static_cast<typename P::ElementType &>(element(provider));
    e.scheduleDisposeCheck();
    return e.notifier();
}

template <typename S, typename Fn>
Subscription ProviderContainer::listen(const ProviderOf<S> &provider, Fn onChange, bool fireImmediately)
{
    ProviderBatch batch(scheduler());
    return Subscription(listenToElement(typedElement(provider), std::move(onChange), fireImmediately));
}

template <typename S, typename R, typename Fn>
Subscription ProviderContainer::listen(const Selection<S, R> &selection, Fn onChange, bool fireImmediately)
{
    ProviderBatch batch(scheduler());
    return Subscription(
        listenToSelection(typedElement(*selection.provider), selection.select, std::move(onChange), fireImmediately));
}

template <typename S>
S ProviderContainer::refresh(const ProviderOf<S> &provider)
{
    invalidate(provider);
    return read(provider);
}
