#pragma once

#include <functional>
#include <memory>

template <typename T>
class PdfTask;

// A one-shot cancellation flag with at most one bound callback.
class CancelHook final
{
public:
    CancelHook() = default;
    CancelHook(const CancelHook &) = delete;
    CancelHook &operator=(const CancelHook &) = delete;

    static std::shared_ptr<CancelHook> create() { return std::make_shared<CancelHook>(); }

    bool isCancelled() const { return m_cancelled; }
    // Runs callback at once when already cancelled; otherwise replaces the
    // binding (only the latest one counts).
    void bind(std::function<void()> callback);
    void cancel();
    void unbind();

    // Binds the task's cancel, so cancelling this hook reaches the step that
    // runs now.
    template <typename T>
    PdfTask<T> guard(PdfTask<T> task)
    {
        bind([task] { task.cancel(); });
        return task;
    }

private:
    bool m_cancelled = false;
    std::function<void()> m_callback;
};
