/*
 * Guards a notifier's access to its provider through m_ref, which is empty until attach().
 */
#include "core/state/notifier.h"

#include "core/state/ref.h"

NotifierBase::~NotifierBase() = default;

bool NotifierBase::mounted() const
{
    return m_ref && m_ref->mounted();
}

Ref &NotifierBase::ref() const
{
    if (!m_ref)
        throw StateError(QStringLiteral("Notifier used before its provider was built"));
    m_ref->element(); // throws once disposed
    return *m_ref;
}

ProviderElementBase *NotifierBase::element() const
{
    // Tests mounted() first, since Ref::element() throws once disposed.
    return mounted() ? &m_ref->element() : nullptr;
}
