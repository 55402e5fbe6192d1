#pragma once

#include <QtCore/QTimer>

#include <coroutine>

// co_await NextEventLoopPass(): resumes on the next pass of the calling
// thread's event loop, never inside the current call.
struct NextEventLoopPass
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
