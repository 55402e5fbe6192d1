#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QtGlobal>

namespace google::protobuf {
class Timestamp;
} // namespace google::protobuf

// A timestamp from microseconds since 1970-01-01 UTC: seconds rounded down,
// nanos the non-negative remainder (always a multiple of 1,000).
google::protobuf::Timestamp timestampFromMicros(qint64 microsSinceEpoch);

// The current UTC time as a timestamp.
google::protobuf::Timestamp timestampNow();

// The current UTC time in milliseconds (microseconds divided by 1,000, rounded down).
qint64 currentUnixMillis();

// The time a timestamp names, in UTC, to the millisecond (rounded down).
QDateTime dateTimeFromTimestamp(const google::protobuf::Timestamp &timestamp);
