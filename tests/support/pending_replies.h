/*
 * Lets a test decide when and how each awaited reply ends. Slots stay in the list in the order of
 * the wait() calls, so the first call is index 0.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Replies a test hands out by hand: each co_await wait() suspends until the
// test completes or fails that slot (or returns at once when it already has).
template <typename T>
class PendingReplies final
{
public:
    struct Slot
    {
        std::coroutine_handle<> handle;
        std::optional<T> value;
        std::exception_ptr error;
    };

    struct Awaiter
    {
        std::shared_ptr<Slot> slot;
        bool await_ready() const noexcept { return slot->value || slot->error; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { slot->handle = handle; }
        T await_resume() const
        {
            // An error takes precedence over a value in the same slot.
            if (slot->error)
                std::rethrow_exception(slot->error);
            return *slot->value;
        }
    };

    Awaiter wait()
    {
        m_slots.push_back(std::make_shared<Slot>());
        return {m_slots.back()};
    }
    int count() const { return int(m_slots.size()); }
    void complete(int index, T value)
    {
        // The local pointer keeps the slot alive while resumed code adds more slots; an unknown
        // index throws std::out_of_range.
        auto slot = m_slots.at(index);
        slot->value = std::move(value);
        if (slot->handle)
            std::exchange(slot->handle, {}).resume();
    }
    void fail(int index, std::exception_ptr error)
    {
        auto slot = m_slots.at(index);
        slot->error = std::move(error);
        if (slot->handle)
            std::exchange(slot->handle, {}).resume();
    }

private:
    std::vector<std::shared_ptr<Slot>> m_slots;
};
