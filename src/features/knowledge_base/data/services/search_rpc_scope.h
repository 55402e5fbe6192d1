#pragma once

#include "core/connection/grpc_transport_error.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <set>

// One call started under a SearchRpcScope; the call installs how it is
// cancelled (a gRPC context's TryCancel) once it has started.
class SearchRpcCall final
{
public:
    void onCancel(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    // Runs the installed cancel at most once.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_cancel)
            m_cancel();
    }
    bool isCancelled() const { return m_cancelled; }

private:
    std::function<void()> m_cancel;
    bool m_cancelled = false;
};

// The cancellation scope of one search or one catalogue load. Callers hold it
// through a shared pointer; every call started under it stays in the in-flight
// set until it ends.
class SearchRpcScope final : public std::enable_shared_from_this<SearchRpcScope>
{
public:
    template <typename T>
    using Call = std::function<QCoro::Task<T>(SearchRpcCall &)>;

    // Fails with transport status 1 "搜索请求已取消" on a cancelled scope,
    // without starting the call.
    template <typename T>
    QCoro::Task<T> run(Call<T> call);

    // Cancels once; walks a copy, so a call that ends while being cancelled
    // cannot disturb the walk.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        const auto calls = m_inFlight;
        for (const auto &call : calls)
            call->cancel();
    }

    bool isCancelled() const { return m_cancelled; }
    std::size_t inFlightCount() const { return m_inFlight.size(); }

private:
    bool m_cancelled = false;
    std::set<std::shared_ptr<SearchRpcCall>> m_inFlight;
};

inline GrpcTransportError searchCancelledError()
{
    return GrpcTransportError(1, QStringLiteral("搜索请求已取消"));
}

template <typename T>
QCoro::Task<T> SearchRpcScope::run(Call<T> call)
{
    if (m_cancelled)
        throw searchCancelledError();
    auto self = shared_from_this();
    auto handle = std::make_shared<SearchRpcCall>();
    m_inFlight.insert(handle);
    struct Leave
    {
        std::shared_ptr<SearchRpcScope> scope;
        std::shared_ptr<SearchRpcCall> handle;
        ~Leave() { scope->m_inFlight.erase(handle); }
    } leave{self, handle};
    auto task = call(*handle);
    T result = co_await std::move(task);
    co_return result;
}
