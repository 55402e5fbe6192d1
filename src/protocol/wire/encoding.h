#pragma once

#include <QtCore/QByteArray>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The message's wire bytes with map entries in a fixed order, so that equal
// messages always give equal bytes (for comparing two records by encoding).
QByteArray encodeDeterministic(const google::protobuf::Message &message);
