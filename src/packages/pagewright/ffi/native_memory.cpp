/*
 * Allocates zeroed native blocks and counts those in use; a pool recycles blocks of one size, and
 * the count goes down when a block becomes spare and up when it is taken again.
 */
#include "packages/pagewright/ffi/native_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<qint64> g_liveBlocks{0};
}

void *nativeAllocZeroed(std::size_t size)
{
    // calloc may return null for size 0, which would look like exhausted memory.
    void *block = std::calloc(1, size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    ++g_liveBlocks;
    return block;
}

void nativeFree(void *block)
{
    if (!block)
        return;
    std::free(block);
    --g_liveBlocks;
}

qint64 liveNativeBlocks()
{
    return g_liveBlocks.load();
}

NativeBlockPool::NativeBlockPool(std::size_t size, std::size_t cleared, std::size_t capacity)
    : m_size(size)
    , m_cleared(std::min(cleared, size))
    , m_capacity(capacity)
{
    m_spare.reserve(capacity);
}

NativeBlockPool::~NativeBlockPool()
{
    // Spare blocks have already left the count, so nativeFree would subtract them twice.
    for (void *block : m_spare)
        std::free(block);
}

void *NativeBlockPool::take()
{
    if (m_spare.empty())
        return nativeAllocZeroed(m_size);
    void *block = m_spare.back();
    m_spare.pop_back();
    std::memset(block, 0, m_cleared);
    ++g_liveBlocks;
    return block;
}

void NativeBlockPool::give(void *block)
{
    if (!block)
        return;
    if (m_spare.size() >= m_capacity) {
        nativeFree(block);
        return;
    }
    m_spare.push_back(block);
    --g_liveBlocks;
}
