#include "packages/pagewright/types/data_source.h"

#include <algorithm>
#include <cstring>

QCoro::Task<qint64> DataSource::readInto(qint64 offset, qint64 count, char *into)
{
    auto reading = readAt(offset, count);
    const QByteArray bytes = co_await reading;
    const qint64 n = std::clamp<qint64>(bytes.size(), 0, count);
    std::memcpy(into, bytes.constData(), size_t(n));
    co_return n;
}
