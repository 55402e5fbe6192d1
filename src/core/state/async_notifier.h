#pragma once

#include "core/async/stream.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QCoro/QCoroTask>

#include <exception>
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

    // keepAlive holds whatever the task's coroutine uses (its notifier, its
    // Ref) until the task ends, even when the state is gone by then.
    void adopt(QCoro::Task<T> task, std::shared_ptr<void> keepAlive);
    // The subscription ends with the build.
    void adopt(const Stream<T> &stream)
    {
        startLoading();
        const BuildTicket ticket = this->ticket();
        auto subscription = std::make_shared<StreamSubscription>(stream.subscribe(
            [this, ticket](const T &value) { complete(ticket, AsyncValue<T>::data(value)); },
            [this, ticket](std::exception_ptr error) { complete(ticket, AsyncValue<T>::error(std::move(error))); }));
        this->addDisposer([subscription] { subscription->cancel(); });
    }

    void complete(const BuildTicket &ticket, AsyncValue<T> value)
    {
        if (ticket.isCurrent())
            this->setState(value.copyWithPrevious(previousValue()));
    }

private:
    void startLoading() { this->setState(AsyncValue<T>::loading().copyWithPrevious(previousValue())); }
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
void AsyncElement<T>::adopt(QCoro::Task<T> task, std::shared_ptr<void> keepAlive)
{
    startLoading();
    // Tasks start eagerly; the result may land right here, during the build.
    awaitBuildResult<T>(std::move(task), this, this->ticket(), std::move(keepAlive));
}

// An asynchronous notifier: build() is a task; its state is AsyncValue<T>.
template <typename T>
class AsyncNotifier : public NotifierOf<AsyncValue<T>>
{
public:
    using ValueType = T;

    virtual QCoro::Task<T> build() = 0;
};

template <typename N>
using AsyncNotifierElement = NotifierElementOf<N, AsyncElement<typename N::ValueType>>;

template <typename N>
using AsyncNotifierProvider = NotifierProviderOf<AsyncNotifierElement<N>>;

template <typename N, typename Arg>
using AsyncNotifierProviderFamily = ConstructingFamily<AsyncNotifierProvider<N>, Arg>;

// A value computed by a task: QCoro::Task<T> build(Ref &).
template <typename T>
class FutureProvider final : public ProviderOfKind<RecipeElement<AsyncElement<T>, QCoro::Task<T>>>
{
public:
    using ProviderOfKind<RecipeElement<AsyncElement<T>, QCoro::Task<T>>>::ProviderOfKind;

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) -> QCoro::Task<T> { co_return value; });
    }
};

template <typename T, typename Arg>
using FutureProviderFamily = FunctionFamily<FutureProvider<T>, Arg>;

// The latest event of a stream: Stream<T> build(Ref &).
template <typename T>
using StreamProvider = ProviderOfKind<RecipeElement<AsyncElement<T>, Stream<T>>>;

template <typename T, typename Arg>
using StreamProviderFamily = FunctionFamily<StreamProvider<T>, Arg>;
