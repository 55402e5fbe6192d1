/*
 * Finds the container a provider's state belongs to, and creates, keeps and disposes the elements
 * there. A lookup walks from the asking container towards the root, stops at the first one scoped
 * for the provider and builds the element on first use, from a matching override if there is one.
 * Containers of one tree share the root's scheduler, so a batch opened in a scope also covers its
 * parents. Subscriptions hold a weak reference to the listener node, whose element pointer is null
 * once the link is cut.
 */
#include "core/state/provider_container.h"

#include "core/state/provider_scheduler.h"

#include <algorithm>
#include <unordered_map>

Subscription::Subscription(std::weak_ptr<ProviderListenerNode> node)
    : m_node(std::move(node))
{
}

Subscription::~Subscription()
{
    close();
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_node(std::exchange(other.m_node, {}))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        close();
        m_node = std::exchange(other.m_node, {});
    }
    return *this;
}

void Subscription::close()
{
    // Emptying m_node first makes a second close() do nothing; a node whose element was disposed
    // has a null pointer and is left alone.
    if (auto node = std::exchange(m_node, {}).lock()) {
        if (node->element)
            node->element->removeListener(node);
    }
}

bool Subscription::isActive() const
{
    auto node = m_node.lock();
    return node && node->element;
}

struct ProviderContainer::Private
{
    ProviderContainer *parent = nullptr;
    std::shared_ptr<ProviderScheduler> scheduler;
    std::vector<Override> overrides;
    std::unordered_map<const ProviderBase *, std::unique_ptr<ProviderElementBase>> elements;
    // Answers of isScopedHere() by address; they can be kept because the overrides are set only in
    // the constructor.
    mutable std::unordered_map<const ProviderOrFamily *, bool> scoped;
    int children = 0;
};

ProviderContainer::ProviderContainer(std::vector<Override> overrides, ProviderContainer *parent)
    : d(std::make_unique<Private>())
{
    d->parent = parent;
    d->overrides = std::move(overrides);
    if (parent) {
        d->scheduler = parent->d->scheduler;
        ++parent->d->children;
    } else {
        d->scheduler = std::make_shared<ProviderScheduler>();
    }
}

ProviderContainer::~ProviderContainer()
{
    Q_ASSERT_X(d->children == 0, "ProviderContainer", "a scope outlives its parent");
    // Dependants before what they watch: later-built states go first.
    std::vector<ProviderElementBase *> order;
    for (const auto &[provider, element] : d->elements)
        order.push_back(element.get());
    // An element gets its number when its first build ends, so one first built inside another's
    // build has the lower number. Numbers 1, 3, 2 are disposed as 3, 2, 1; never-built elements
    // have 0 and go last.
    std::sort(order.begin(), order.end(), [](auto *a, auto *b) { return a->buildOrder() > b->buildOrder(); });
    for (auto *element : order)
        element->dispose();
    // Freed only after all are disposed, since disposing one element still reaches into those it
    // watches.
    d->elements.clear();
    if (d->parent)
        --d->parent->d->children;
}

ProviderContainer *ProviderContainer::parent() const
{
    return d->parent;
}

ProviderScheduler &ProviderContainer::scheduler() const
{
    return *d->scheduler;
}

const Override *ProviderContainer::overrideFor(const ProviderBase &provider) const
{
    const Override *forFamily = nullptr;
    // An override of the provider itself wins at once, wherever it stands in the list; a family
    // override is only remembered, and the last one counts.
    for (const auto &o : d->overrides) {
        if (&o.target() == &provider)
            return &o;
        if (provider.family() && &o.target() == provider.family())
            forFamily = &o;
    }
    return forFamily;
}

bool ProviderContainer::isScopedHere(const ProviderOrFamily &target) const
{
    if (auto it = d->scoped.find(&target); it != d->scoped.end())
        return it->second;
    d->scoped[&target] = false; // a dependency cycle ends here
    bool scoped = std::any_of(d->overrides.begin(), d->overrides.end(),
                              [&](const Override &o) { return &o.target() == &target; });
    if (!scoped) {
        // A family member is scoped wherever its family is, so overriding the family moves its
        // members too.
        if (const auto *provider = dynamic_cast<const ProviderBase *>(&target); provider && provider->family())
            scoped = isScopedHere(*provider->family());
    }
    if (!scoped) {
        const auto &deps = target.options().dependencies;
        scoped = std::any_of(deps.begin(), deps.end(), [&](const ProviderOrFamily *dep) { return isScopedHere(*dep); });
    }
    d->scoped[&target] = scoped;
    return scoped;
}

ProviderContainer *ProviderContainer::ownerOf(const ProviderBase &provider) const
{
    auto *c = const_cast<ProviderContainer *>(this);
    // The root is not asked: it takes whatever no scope claims. With root > A > B and only A
    // overriding p, B finds p in A and an unrelated q in the root.
    for (; c->d->parent; c = c->d->parent) {
        if (c->isScopedHere(provider))
            return c;
    }
    return c;
}

ProviderElementBase &ProviderContainer::element(const ProviderBase &provider)
{
    ProviderContainer *owner = ownerOf(provider);
    // operator[] leaves an empty slot if creating the element throws, so the slot's content is
    // tested, not the key's presence.
    auto &slot = owner->d->elements[&provider];
    if (!slot) {
        const Override *o = owner->overrideFor(provider);
        slot = o ? o->createElement(provider) : provider.createElement();
        // Mounted in the owner, so the element's container() is the one that stores it, whichever
        // scope asked first.
        slot->mount(*owner, *d->scheduler);
    }
    return *slot;
}

bool ProviderContainer::exists(const ProviderBase &provider) const
{
    const auto &elements = ownerOf(provider)->d->elements;
    auto it = elements.find(&provider);
    return it != elements.end() && it->second;
}

void ProviderContainer::invalidate(const ProviderOrFamily &target)
{
    // Holds rebuilds back until the marking is done; a rebuild could add elements to a map still
    // being walked.
    ProviderBatch batch(scheduler());
    if (const auto *provider = dynamic_cast<const ProviderBase *>(&target)) {
        const auto &elements = ownerOf(*provider)->d->elements;
        if (auto it = elements.find(provider); it != elements.end() && it->second)
            it->second->invalidate();
        return;
    }
    // A family: every member, here and in the containers above.
    for (ProviderContainer *c = this; c; c = c->d->parent) {
        for (const auto &[provider, element] : c->d->elements) {
            if (provider->family() == &target)
                element->invalidate();
        }
    }
}

void ProviderContainer::disposeElement(ProviderElementBase &element)
{
    auto it = d->elements.find(&element.provider());
    // The provider may already have a newer element here; only the very one passed in is removed.
    if (it == d->elements.end() || it->second.get() != &element)
        return;
    // Taken out of the map before disposing, so a disposer that reads this provider again doesn't
    // get the element that is going away.
    auto owned = std::move(it->second);
    d->elements.erase(it);
    owned->dispose();
}
