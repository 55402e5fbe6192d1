/*
 * Supplies the fallbacks for sources and sinks: readInto goes through readAt and a copy, while the
 * direct read and write throw unless a subclass overrides them.
 */
#include "packages/pagewright/types/data_source.h"

#include "packages/pagewright/types/data_sink.h"

#include "base/errors.h"

#include <algorithm>
#include <cstring>

QCoro::Task<qint64> DataSource::readInto(qint64 offset, qint64 count, char *into)
{
    auto reading = readAt(offset, count);
    const QByteArray bytes = co_await reading;
    // Keeps the copy within `into`: if 5000 bytes arrive for a count of 4096, only 4096 are copied
    // and reported.
    const qint64 n = std::clamp<qint64>(bytes.size(), 0, count);
    std::memcpy(into, bytes.constData(), size_t(n));
    co_return n;
}

qint64 DataSource::readIntoNow(qint64, qint64, char *)
{
    throw StateError(QStringLiteral("source reads only through the event loop"));
}

void DataSink::writeNow(const char *, qint64)
{
    throw StateError(QStringLiteral("sink writes only through the event loop"));
}
