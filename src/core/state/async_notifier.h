#pragma once

#include "core/async/stream.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// An element whose state is AsyncValue<T>. Each build starts loading (keeping
// the previous data) and takes a ticket; a result is applied only while that
// build is still current, so a result arriving after an invalidate, a rebuild
// or a disposal is dropped.
template <typename T>
class AsyncElement : public ProviderElement<AsyncValue<T>>
{
public:
    using ProviderElement<AsyncValue<T>>::ProviderElement;

    void complete(const BuildTicket &ticket, AsyncValue<T> value)
    {
        if (!ticket.isCurrent())
            return;
        this->setState(value.copyWithPrevious(previousValue()));
    }

protected:
    BuildTicket startLoading()
    {
        this->setState(AsyncValue<T>::loading().copyWithPrevious(previousValue()));
        return this->ticket();
    }

    // keepAlive holds whatever the task's coroutine uses (its notifier, its Ref)
    // until the task ends, even when the state is gone by then.
    void awaitTask(QCoro::Task<T> task, std::shared_ptr<void> keepAlive);

    void listenTo(const Stream<T> &stream)
    {
        const BuildTicket ticket = this->ticket();
        auto subscription = std::make_shared<StreamSubscription>(stream.subscribe(
            [this, ticket](const T &value) { complete(ticket, AsyncValue<T>::data(value)); },
            [this, ticket](std::exception_ptr error) { complete(ticket, AsyncValue<T>::error(std::move(error))); }));
        this->addDisposer([subscription] { subscription->cancel(); });
    }

private:
    AsyncValue<T> previousValue() const { return this->hasState() ? this->currentState() : AsyncValue<T>(); }
};

template <typename T>
QCoro::Task<> awaitBuildResult(QCoro::Task<T> task, AsyncElement<T> *element, BuildTicket ticket,
                               std::shared_ptr<void> keepAlive)
{
    std::optional<AsyncValue<T>> outcome;
    try {
        outcome = AsyncValue<T>::data(co_await std::move(task));
    } catch (...) {
        outcome = AsyncValue<T>::error(std::current_exception());
    }
    keepAlive.reset();
    // The ticket is current only while the element lives.
    if (ticket.isCurrent())
        element->complete(ticket, std::move(*outcome));
}

template <typename T>
void AsyncElement<T>::awaitTask(QCoro::Task<T> task, std::shared_ptr<void> keepAlive)
{
    // Tasks start eagerly; the result may land right here, during the build.
    awaitBuildResult<T>(std::move(task), this, this->ticket(), std::move(keepAlive));
}

// An asynchronous notifier: build() is a task; its state is AsyncValue<T>.
template <typename T>
class AsyncNotifier : public NotifierBase
{
public:
    using ValueType = T;
    using StateType = AsyncValue<T>;

    virtual QCoro::Task<T> build() = 0;

    const AsyncValue<T> &state() const
    {
        auto *e = element();
        if (!e)
            throw StateError(QStringLiteral("Notifier used after its provider was disposed"));
        return static_cast<ProviderElement<AsyncValue<T>> *>(e)->currentState();
    }
    // Dropped once disposed.
    void setState(AsyncValue<T> next)
    {
        if (auto *e = element())
            static_cast<ProviderElement<AsyncValue<T>> *>(e)->setState(std::move(next));
    }
};

template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::ValueType>
{
public:
    using Recipe = std::function<std::shared_ptr<N>()>;

    AsyncNotifierElement(const ProviderBase &provider, Recipe recipe)
        : AsyncElement<typename N::ValueType>(provider), m_recipe(std::move(recipe))
    {
    }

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
        this->startLoading();
        this->awaitTask(m_notifier->build(), m_notifier);
    }

private:
    Recipe m_recipe;
    std::shared_ptr<N> m_notifier;
};

template <typename N>
class AsyncNotifierProvider final : public ProviderOfKind<AsyncNotifierElement<N>>
{
public:
    using NotifierType = N;
    using Base = ProviderOfKind<AsyncNotifierElement<N>>;
    using Base::Base;

    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base([] { return std::make_shared<N>(); }, std::move(options))
    {
    }
};

template <typename N, typename Arg>
using AsyncNotifierProviderFamily = ConstructingFamily<AsyncNotifierProvider<N>, Arg>;

// A value computed by a task: QCoro::Task<T> build(Ref &).
template <typename T>
class FutureElement final : public AsyncElement<T>
{
public:
    using Recipe = std::function<QCoro::Task<T>(Ref &)>;

    FutureElement(const ProviderBase &provider, Recipe recipe)
        : AsyncElement<T>(provider), m_recipe(std::move(recipe))
    {
    }

protected:
    void performBuild() override
    {
        this->startLoading();
        // A coroutine lambda lives in its closure: keep a copy (and the Ref)
        // alive until the task ends, whatever happens to this element.
        struct Keep
        {
            Recipe recipe;
            std::shared_ptr<Ref> ref;
        };
        auto keep = std::make_shared<Keep>(Keep{m_recipe, this->sharedRef()});
        this->awaitTask(keep->recipe(*keep->ref), keep);
    }

private:
    Recipe m_recipe;
};

template <typename T>
class FutureProvider final : public ProviderOfKind<FutureElement<T>>
{
public:
    using ProviderOfKind<FutureElement<T>>::ProviderOfKind;

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) -> QCoro::Task<T> { co_return value; });
    }
};

template <typename T, typename Arg>
using FutureProviderFamily = FunctionFamily<FutureProvider<T>, Arg>;

// The latest event of a stream: Stream<T> build(Ref &). The subscription ends
// with the build.
template <typename T>
class StreamElement final : public AsyncElement<T>
{
public:
    using Recipe = std::function<Stream<T>(Ref &)>;

    StreamElement(const ProviderBase &provider, Recipe recipe)
        : AsyncElement<T>(provider), m_recipe(std::move(recipe))
    {
    }

protected:
    void performBuild() override
    {
        this->startLoading();
        this->listenTo(m_recipe(this->ref()));
    }

private:
    Recipe m_recipe;
};

template <typename T>
class StreamProvider final : public ProviderOfKind<StreamElement<T>>
{
public:
    using ProviderOfKind<StreamElement<T>>::ProviderOfKind;
};

template <typename T, typename Arg>
using StreamProviderFamily = FunctionFamily<StreamProvider<T>, Arg>;
