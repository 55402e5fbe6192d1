/*
 * Converts between counts since 1970 and protobuf timestamps, with floorDiv making earlier times
 * round down like later ones.
 */
#include "protocol/wire/timestamps.h"

#include <google/protobuf/timestamp.pb.h>

#include <chrono>

namespace {

// Needs a positive divisor. C++ division truncates toward zero, so -1 / 1000 gives 0 with
// remainder -1 and is lowered to -1.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if (value % divisor < 0)
        --quotient;
    return quotient;
}

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

google::protobuf::Timestamp timestampFromMicros(qint64 microsSinceEpoch)
{
    const qint64 seconds = floorDiv(microsSinceEpoch, 1'000'000);
    google::protobuf::Timestamp timestamp;
    timestamp.set_seconds(seconds);
    // For -1 microsecond, seconds is -1 and the remainder 999,999, giving 999,999,000 nanos, which
    // fits an int.
    timestamp.set_nanos(static_cast<int>((microsSinceEpoch - seconds * 1'000'000) * 1'000));
    return timestamp;
}

google::protobuf::Timestamp timestampNow()
{
    return timestampFromMicros(nowMicros());
}

qint64 currentUnixMillis()
{
    return floorDiv(nowMicros(), 1'000);
}

QDateTime dateTimeFromTimestamp(const google::protobuf::Timestamp &timestamp)
{
    return QDateTime::fromMSecsSinceEpoch(timestamp.seconds() * 1000 + timestamp.nanos() / 1'000'000, Qt::UTC);
}
