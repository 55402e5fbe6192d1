/*
 * Walks a message's wire bytes against its descriptor before protobuf parses them, and refuses a
 * known field whose wire type does not fit the schema, which the stock parser would keep as an
 * unknown field. The walk stores no values; decodeValidated parses only after it succeeds. Packed
 * runs and nested messages are read inside a pushed length limit, which must be popped before the
 * enclosing level goes on.
 */
#include "protocol/wire/validating_decoder.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::internal::WireFormat;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

namespace {

// The stock parser's nesting limit.
constexpr int kMaxDepth = 100;

// The run must end on an element boundary: 6 bytes of fixed32 give one element, then fail on the
// last 2. An empty run passes.
bool readPackedElements(CodedInputStream &in, WireFormatLite::WireType elementType)
{
    int length = 0;
    // Compared before PushLimit, which would quietly shorten a length reaching past the enclosing
    // limit.
    if (!in.ReadVarintSizeAsInt(&length) || length > in.BytesUntilLimit())
        return false;
    const auto limit = in.PushLimit(length);
    bool ok = true;
    while (ok && in.BytesUntilLimit() > 0) {
        switch (elementType) {
        case WireFormatLite::WIRETYPE_VARINT: {
            uint64_t value = 0;
            ok = in.ReadVarint64(&value);
            break;
        }
        case WireFormatLite::WIRETYPE_FIXED32: {
            uint32_t value = 0;
            ok = in.ReadLittleEndian32(&value);
            break;
        }
        case WireFormatLite::WIRETYPE_FIXED64: {
            uint64_t value = 0;
            ok = in.ReadLittleEndian64(&value);
            break;
        }
        default:
            ok = false;
        }
    }
    in.PopLimit(limit);
    return ok;
}

bool validateFields(CodedInputStream &in, const Descriptor &descriptor, int depth)
{
    // The root has depth 0, so 100 nested levels pass and the next one fails, which also bounds
    // the recursion.
    if (depth > kMaxDepth)
        return false;
    while (in.BytesUntilLimit() > 0) {
        const uint32_t tag = in.ReadTagNoLastTag();
        // A failed tag read gives 0 as well. Tags 1 to 7 are not 0 but carry field number 0, which
        // is invalid.
        if (tag == 0 || WireFormatLite::GetTagFieldNumber(tag) == 0)
            return false;
        const auto wireType = WireFormatLite::GetTagWireType(tag);
        // SkipField consumes the end tag of a group it skips, so one met here has no start.
        if (wireType == WireFormatLite::WIRETYPE_END_GROUP)
            return false;
        const FieldDescriptor *field = descriptor.FindFieldByNumber(WireFormatLite::GetTagFieldNumber(tag));
        // Fields the schema lacks are no error, but they must still be skippable.
        if (!field) {
            if (!WireFormatLite::SkipField(&in, tag))
                return false;
            continue;
        }
        const auto expected = WireFormat::WireTypeForFieldType(field->type());
        // Repeated numbers, bools and enums may arrive packed or not, whatever the schema
        // declares; unpacked elements go on to the wire type check.
        if (field->is_packable() && wireType == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (!readPackedElements(in, expected))
                return false;
            continue;
        }
        if (wireType != expected)
            return false;
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
            int length = 0;
            if (!in.ReadVarintSizeAsInt(&length) || length > in.BytesUntilLimit())
                return false;
            const auto limit = in.PushLimit(length);
            const bool ok = validateFields(in, *field->message_type(), depth + 1);
            in.PopLimit(limit);
            if (!ok)
                return false;
            continue;
        }
        // Skipping a string or bytes value fails when its length runs past the limit.
        if (!WireFormatLite::SkipField(&in, tag))
            return false;
    }
    return true;
}

} // namespace

bool isWellFormedEncoding(std::string_view bytes, const Descriptor &descriptor)
{
    // The stream and the parser take int sizes, so this test must precede the casts, including the
    // one in decodeValidated.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    CodedInputStream in(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()));
    const auto limit = in.PushLimit(static_cast<int>(bytes.size()));
    const bool ok = validateFields(in, descriptor, 0);
    in.PopLimit(limit);
    return ok;
}

bool decodeValidated(std::string_view bytes, google::protobuf::Message &message)
{
    message.Clear();
    if (!isWellFormedEncoding(bytes, *message.GetDescriptor())
        || !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        // A failed parse can leave the message partly filled.
        message.Clear();
        return false;
    }
    return true;
}

bool decodeValidated(const QByteArray &bytes, google::protobuf::Message &message)
{
    return decodeValidated(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), message);
}
