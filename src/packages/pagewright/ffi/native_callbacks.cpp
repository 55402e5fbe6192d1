/*
 * Gives each bound action its own plain C function pointer. The functions are 1024 trampolines
 * generated at compile time, one per slot of a fixed pool, because the callback type has no
 * argument that could tell calls apart. A call enters raise, which finds the slot's action under
 * the pool mutex and runs it at once or posts it to the application's event loop. The generation
 * counter tells a queued call whether its slot still has the same owner.
 */
#include "packages/pagewright/ffi/native_callbacks.h"

#include "base/errors.h"

#include <QtCore/QCoreApplication>

#include <array>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr int kSlots = 1024;

struct Slot
{
    quint64 generation = 0;
    std::shared_ptr<std::function<void()>> action;
    bool direct = false;
};

struct Pool
{
    std::mutex mutex;
    std::array<Slot, kSlots> slots;
    int open = 0;
    int nextFree = 0;
};

Pool &pool()
{
    static Pool p;
    return p;
}

// The action is copied out and the lock dropped before it is called; the mutex is not recursive,
// so an action that opens or closes a callback would otherwise deadlock.
void raise(int slot)
{
    auto &p = pool();
    quint64 generation;
    std::shared_ptr<std::function<void()>> direct;
    {
        std::lock_guard lock(p.mutex);
        if (!p.slots[slot].action)
            return;
        generation = p.slots[slot].generation;
        if (p.slots[slot].direct)
            direct = p.slots[slot].action;
    }
    if (direct) {
        (*direct)();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [slot, generation] {
            std::shared_ptr<std::function<void()>> action;
            {
                auto &p = pool();
                std::lock_guard lock(p.mutex);
                // Opening and closing both raise the generation: a call queued at 1 finds 2 after
                // a close and 3 after a reopening, and is dropped.
                if (p.slots[slot].generation != generation)
                    return;
                action = p.slots[slot].action;
            }
            if (action)
                (*action)();
        },
        Qt::QueuedConnection);
}

template <int N>
void trampoline()
{
    raise(N);
}

template <int... N>
constexpr std::array<PdfEngineChannelFn, sizeof...(N)> makeTrampolines(std::integer_sequence<int, N...>)
{
    return {&trampoline<N>...};
}

constexpr auto kTrampolines = makeTrampolines(std::make_integer_sequence<int, kSlots>{});

} // namespace

namespace {

NativeCallbacks::Callback openSlot(std::function<void()> action, bool direct)
{
    auto &p = pool();
    std::lock_guard lock(p.mutex);
    for (int i = 0; i < kSlots; ++i) {
        // Starts after the last slot handed out and wraps round: with nextFree at 1023, i = 1
        // gives slot 0.
        const int slot = (p.nextFree + i) % kSlots;
        if (!p.slots[slot].action) {
            p.slots[slot].action = std::make_shared<std::function<void()>>(std::move(action));
            p.slots[slot].direct = direct;
            ++p.slots[slot].generation;
            ++p.open;
            p.nextFree = (slot + 1) % kSlots;
            return {kTrampolines[slot], slot};
        }
    }
    throw StateError(QStringLiteral("No native callback slot is free"));
}

} // namespace

NativeCallbacks::Callback NativeCallbacks::open(std::function<void()> action)
{
    return openSlot(std::move(action), false);
}

NativeCallbacks::Callback NativeCallbacks::openDirect(std::function<void()> action)
{
    return openSlot(std::move(action), true);
}

void NativeCallbacks::close(const Callback &callback)
{
    if (callback.slot < 0 || callback.slot >= kSlots)
        return;
    auto &p = pool();
    std::lock_guard lock(p.mutex);
    Slot &slot = p.slots[callback.slot];
    if (!slot.action)
        return;
    slot.action.reset();
    slot.direct = false;
    ++slot.generation;
    --p.open;
}

int NativeCallbacks::openCount()
{
    auto &p = pool();
    std::lock_guard lock(p.mutex);
    return p.open;
}
