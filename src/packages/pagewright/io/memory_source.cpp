/*
 * Serves clamped ranges of an array as views that share its memory, so a view must not outlive the
 * source's bytes.
 */
#include "packages/pagewright/io/memory_source.h"

#include <algorithm>

MemorySource::MemorySource(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

qint64 MemorySource::length() const
{
    return m_bytes.size();
}

QByteArray MemorySource::readNow(qint64 offset, qint64 count) const
{
    const qint64 size = m_bytes.size();
    const qint64 start = std::clamp<qint64>(offset, 0, size);
    qint64 wantedEnd = 0;
    // An overflowing sum would wrap: a huge count reads to the end, a hugely negative one reads
    // nothing.
    if (__builtin_add_overflow(offset, count, &wantedEnd))
        wantedEnd = count > 0 ? size : start;
    // The end comes from the unclamped offset: of 100 bytes, offset -10 and count 30 give bytes 0
    // to 20.
    const qint64 end = std::clamp<qint64>(wantedEnd, start, size);
    return QByteArray::fromRawData(m_bytes.constData() + start, end - start);
}

QCoro::Task<QByteArray> MemorySource::readAt(qint64 offset, qint64 count)
{
    co_return readNow(offset, count);
}
