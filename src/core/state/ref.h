/*
 * Gives a provider's build access to other providers through the element being built. watch()
 * builds the dependency first and records it on that element, while read() and notifier() go
 * straight to the container. listen() ties its subscription to the build by way of onDispose().
 */
#pragma once

#include "core/state/provider_container.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a build sees: watch (subscribe: a change rebuilds this provider), read
// (no subscription), onDispose (runs when this build is replaced or the state
// disposed), keepAlive (no auto-dispose until the next build). Used after the
// provider was disposed, it throws StateError (mounted() tells).
class Ref final
{
public:
    explicit Ref(ProviderElementBase &element)
        : m_element(&element)
    {
    }
    Q_DISABLE_COPY_MOVE(Ref)

    template <typename S>
    S watch(const ProviderOf<S> &provider);
    template <typename S, typename R>
    R watch(const Selection<S, R> &selection);
    template <typename S>
    S read(const ProviderOf<S> &provider);
    template <typename P>
    typename P::NotifierType &notifier(const P &provider);
    // Ends with this build.
    template <typename S, typename Fn>
    void listen(const ProviderOf<S> &provider, Fn onChange, bool fireImmediately = false);

    void onDispose(std::function<void()> fn);
    void keepAlive();
    void invalidateSelf();
    void invalidate(const ProviderOrFamily &target);
    bool mounted() const { return m_element != nullptr; }
    ProviderContainer &container() const;
    ProviderElementBase &element() const;

private:
    friend class ProviderElementBase;
    void detach() { m_element = nullptr; }

    ProviderElementBase *m_element;
};

template <typename S>
S Ref::watch(const ProviderOf<S> &provider)
{
    ProviderElementBase &self = element();
    auto &dependency = self.container().typedElement(provider);
    dependency.ensureBuilt();
    // Recorded before state() is called, so the dependency is already registered if that call
    // throws.
    self.addDependency(dependency, {});
    return dependency.state();
}

template <typename S, typename R>
R Ref::watch(const Selection<S, R> &selection)
{
    ProviderElementBase &self = element();
    auto &dependency = self.container().typedElement(*selection.provider);
    dependency.ensureBuilt();
    // Shared by copies of the filter below, so that they compare with the same last part.
    auto last = std::make_shared<std::optional<R>>();
    // Without a usable state this stays empty, and the filter then accepts the next value whatever
    // it is.
    if (dependency.hasState() && !dependency.buildError())
        *last = selection.select(dependency.currentState());
    // With a last part of 3, a next state that selects 3 gives false; one that selects 4 stores 4
    // and gives true.
    self.addDependency(dependency, [last, select = selection.select](const void *next) {
        R part = select(*static_cast<const S *>(next));
        if (*last && **last == part)
            return false;
        *last = std::move(part);
        return true;
    });
    return selection.select(dependency.state());
}

template <typename S>
S Ref::read(const ProviderOf<S> &provider)
{
    return element().container().read(provider);
}

template <typename P>
typename P::NotifierType &Ref::notifier(const P &provider)
{
    return element().container().notifier(provider);
}

template <typename S, typename Fn>
void Ref::listen(const ProviderOf<S> &provider, Fn onChange, bool fireImmediately)
{
    // std::function needs a copyable callable, and the shared pointer gives the disposer one
    // whatever Subscription itself allows.
    auto subscription =
        std::make_shared<Subscription>(element().container().listen(provider, std::move(onChange), fireImmediately));
    onDispose([subscription] { subscription->close(); });
}
