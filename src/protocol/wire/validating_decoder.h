#pragma once

#include <QtCore/QByteArray>

#include <optional>
#include <string_view>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// Every decode of node-agent bytes goes through here. The stock parser files a
// known field that arrives with the wrong wire type among the unknown fields;
// this decoder rejects it instead, walking the bytes against the descriptor
// first. Unknown field numbers are still accepted and kept.

// True when bytes are a well-formed encoding of the described message: no
// truncation, and every known field (nested messages and map entries too) has
// its declared wire type; repeated scalars may come packed or unpacked.
bool isWellFormedEncoding(std::string_view bytes, const google::protobuf::Descriptor &descriptor);

// Decodes bytes into message (cleared first). On failure the message is
// cleared again and false is returned.
bool decodeValidated(std::string_view bytes, google::protobuf::Message &message);
bool decodeValidated(const QByteArray &bytes, google::protobuf::Message &message);

// The decoded message, or nothing when bytes are not a valid encoding of M.
template <typename M>
std::optional<M> decodeAs(const QByteArray &bytes)
{
    M message;
    if (!decodeValidated(bytes, message))
        return std::nullopt;
    return message;
}
