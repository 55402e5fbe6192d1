#pragma once

#include "core/state/provider.h"
#include "core/state/provider_element.h"

#include <functional>
#include <memory>
#include <utility>

// Common part of notifiers. The container owns a notifier through a
// shared_ptr for as long as its provider's state lives; one notifier serves
// every rebuild of that state. A method that awaits keeps `auto self = retain();`
// and checks mounted() after each co_await.
class NotifierBase : public std::enable_shared_from_this<NotifierBase>
{
public:
    NotifierBase() = default;
    virtual ~NotifierBase();
    Q_DISABLE_COPY_MOVE(NotifierBase)

    bool mounted() const;
    std::shared_ptr<NotifierBase> retain() { return shared_from_this(); }

    // Machinery: called by the element that owns this notifier.
    void attach(std::shared_ptr<Ref> ref) { m_ref = std::move(ref); }

protected:
    // Throws StateError once the provider was disposed.
    Ref &ref() const;
    // The owning element, or null once disposed.
    ProviderElementBase *element() const;

private:
    std::shared_ptr<Ref> m_ref;
};

// A notifier whose state is an S.
template <typename S>
class NotifierOf : public NotifierBase
{
public:
    using StateType = S;

    // Throws StateError before the first build or after disposal.
    const S &state() const
    {
        auto *e = element();
        if (!e)
            throw StateError(QStringLiteral("Notifier used after its provider was disposed"));
        return static_cast<ProviderElement<S> *>(e)->currentState();
    }
    // Dropped once disposed: a late result must not land anywhere.
    void setState(S next)
    {
        if (auto *e = element())
            static_cast<ProviderElement<S> *>(e)->setState(std::move(next));
    }
};

// build() gives the first state (and the state after an invalidate or a change
// of something it watched); methods change it with setState().
template <typename S>
class Notifier : public NotifierOf<S>
{
public:
    virtual S build() = 0;
};

// Creates its notifier on the first build and keeps it for every rebuild;
// Base::adopt() takes what build() returns.
template <typename N, typename Base>
class NotifierElementOf final : public Base
{
public:
    using Recipe = std::function<std::shared_ptr<N>()>;

    NotifierElementOf(const ProviderBase &provider, Recipe recipe)
        : Base(provider)
        , m_recipe(std::move(recipe))
    {
    }

    using NotifierType = N;

    N &notifier()
    {
        this->ensureBuilt();
        if (!m_notifier)
            std::rethrow_exception(this->buildError());
        return *m_notifier;
    }

protected:
    void performBuild() override
    {
        if (!m_notifier) {
            m_notifier = m_recipe();
            m_notifier->attach(this->sharedRef());
        }
        this->adopt(m_notifier->build(), m_notifier);
    }

private:
    Recipe m_recipe;
    std::shared_ptr<N> m_notifier;
};

template <typename N>
using NotifierElement = NotifierElementOf<N, ProviderElement<typename N::StateType>>;

// A notifier provider of element kind E; default-constructs its notifier.
template <typename E>
class NotifierProviderOf final : public ProviderOfKind<E>
{
public:
    using Base = ProviderOfKind<E>;
    using NotifierType = typename E::NotifierType;
    using Base::Base;

    explicit NotifierProviderOf(ProviderOptions options = {})
        : Base([] { return std::make_shared<typename E::NotifierType>(); }, std::move(options))
    {
    }
};

template <typename N>
using NotifierProvider = NotifierProviderOf<NotifierElement<N>>;

// Members build N(arg).
template <typename N, typename Arg>
using NotifierProviderFamily = ConstructingFamily<NotifierProvider<N>, Arg>;
