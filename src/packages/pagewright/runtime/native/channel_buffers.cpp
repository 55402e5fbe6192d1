/*
 * Gives the channel code typed access to raw shared blocks, in which the engine and the host leave
 * lengths, flag bits and data at fixed offsets. Plain fields are copied in and out, while the
 * flags word is only touched atomically, so bits set by one side are not lost to the other. Read
 * buffers are allocated and freed one by one; write buffers circulate through a process-wide pool.
 */
#include "packages/pagewright/runtime/native/channel_buffers.h"

#include "base/errors.h"
#include "packages/pagewright/ffi/native_memory.h"
#include "platform/pdf_engine/pdf_engine.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
using L = PdfChannelLayout;

// The copy works at an address of any alignment and breaks no aliasing rule, which a cast to
// qint64 could.
qint64 readI64(const char *block, int offset)
{
    qint64 v;
    std::memcpy(&v, block + offset, 8);
    return v;
}

// The offset must be aligned for a uint32_t, as atomic_ref requires.
std::atomic_ref<uint32_t> flagWord(char *block, int offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(block + offset));
}

// Enough for the jobs a few lanes have queued; never destroyed, since a
// buffer can come back while the process ends. A reused buffer starts with
// cleared fields; its data area is read only up to the chunk the engine
// wrote.
NativeBlockPool &writeBuffers()
{
    static auto *pool = new NativeBlockPool(L::kWriteBufferSize, L::kWriteData, 8);
    return *pool;
}

} // namespace

// Zeroed memory means that no flag is set and no length is left over before the first request.
ReadChannelBuffer ReadChannelBuffer::allocate()
{
    return ReadChannelBuffer(nativeAllocZeroed(L::kReadBufferSize));
}

qint64 ReadChannelBuffer::requestOffset() const
{
    return readI64(m_block, L::kReadRequestOffset);
}

qint64 ReadChannelBuffer::requestCount() const
{
    return readI64(m_block, L::kReadRequestCount);
}

void ReadChannelBuffer::setResponseLength(qint64 length)
{
    std::memcpy(m_block + L::kReadResponseLength, &length, 8);
}

void ReadChannelBuffer::setFlags(uint32_t bits)
{
    flagWord(m_block, L::kReadFlags).fetch_or(bits);
}

void ReadChannelBuffer::clearFlags(uint32_t bits)
{
    flagWord(m_block, L::kReadFlags).fetch_and(~bits);
}

uint32_t ReadChannelBuffer::flags() const
{
    return flagWord(m_block, L::kReadFlags).load();
}

char *ReadChannelBuffer::responseData() const
{
    return m_block + L::kReadData;
}

qint64 ReadChannelBuffer::responseCapacity()
{
    return L::kReadDataCapacity;
}

void ReadChannelBuffer::free()
{
    nativeFree(m_block);
    m_block = nullptr;
}

WriteChannelBuffer WriteChannelBuffer::allocate()
{
    return WriteChannelBuffer(writeBuffers().take());
}

qint64 WriteChannelBuffer::chunkLength() const
{
    return readI64(m_block, L::kWriteChunkLength);
}

void WriteChannelBuffer::setFlags(uint32_t bits)
{
    flagWord(m_block, L::kWriteFlags).fetch_or(bits);
}

void WriteChannelBuffer::clearFlags(uint32_t bits)
{
    flagWord(m_block, L::kWriteFlags).fetch_and(~bits);
}

uint32_t WriteChannelBuffer::flags() const
{
    return flagWord(m_block, L::kWriteFlags).load();
}

// Both 0 and the full capacity pass the check. The array does not own its bytes, so a caller that
// needs them after the buffer is reused must copy them.
QByteArray WriteChannelBuffer::viewChunkData(qint64 length) const
{
    if (length < 0 || length > L::kWriteDataCapacity)
        throw ArgumentError(QStringLiteral("invalid chunk length"));
    return QByteArray::fromRawData(m_block + L::kWriteData, qsizetype(length));
}

// Only this object's pointer is cleared; another wrapper over the same block must not be used any
// more.
void WriteChannelBuffer::free()
{
    writeBuffers().give(m_block);
    m_block = nullptr;
}
