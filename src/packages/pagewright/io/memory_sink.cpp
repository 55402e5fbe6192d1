/*
 * Gathers chunks in one array, which taking swaps for an empty one.
 */
#include "packages/pagewright/io/memory_sink.h"

QCoro::Task<> MemorySink::write(QByteArray chunk)
{
    m_bytes.append(chunk);
    co_return;
}

QByteArray MemorySink::takeBytes()
{
    return std::exchange(m_bytes, {});
}
