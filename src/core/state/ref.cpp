/*
 * Forwards a build's requests to its element or container, all through element(), so each throws
 * StateError once detach() has cleared the pointer.
 */
#include "core/state/ref.h"

ProviderElementBase &Ref::element() const
{
    if (!m_element)
        throw StateError(QStringLiteral("Ref used after its provider was disposed"));
    return *m_element;
}

ProviderContainer &Ref::container() const
{
    return element().container();
}

void Ref::onDispose(std::function<void()> fn)
{
    element().addDisposer(std::move(fn));
}

void Ref::keepAlive()
{
    element().keepAlive();
}

void Ref::invalidateSelf()
{
    element().invalidate();
}

void Ref::invalidate(const ProviderOrFamily &target)
{
    container().invalidate(target);
}
