#include "packages/pagewright/ffi/native_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<qint64> g_liveBlocks{0};
}

void *nativeAllocZeroed(std::size_t size)
{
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
