#pragma once

#include <QtCore/QtGlobal>

#include <cstddef>
#include <vector>

// Zero-filled native blocks handed to the engine, counted so that leaks show.
void *nativeAllocZeroed(std::size_t size);
void nativeFree(void *block);
qint64 liveNativeBlocks();

// Keeps a few freed blocks of one size for reuse; a kept block does not
// count as live. A block taken again has its first `cleared` bytes zeroed,
// the part whose old contents could be read; the rest is only ever read
// where it was written first. For the large blocks that every job needs: a
// fresh one costs page faults and, once freed, an unmap that interrupts
// every core the process runs on. Used from one thread.
class NativeBlockPool final
{
public:
    NativeBlockPool(std::size_t size, std::size_t cleared, std::size_t capacity);
    ~NativeBlockPool();
    NativeBlockPool(const NativeBlockPool &) = delete;
    NativeBlockPool &operator=(const NativeBlockPool &) = delete;

    void *take();
    void give(void *block);

private:
    std::size_t m_size;
    std::size_t m_cleared;
    std::size_t m_capacity;
    std::vector<void *> m_spare;
};
