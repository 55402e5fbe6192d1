#pragma once

#include <google/protobuf/generated_enum_reflection.h>

namespace google::protobuf {
class EnumDescriptor;
} // namespace google::protobuf

bool isDefinedEnumNumber(const google::protobuf::EnumDescriptor *descriptor, int number);

// How the project reads an enumeration field: a number the schema does not
// define reads as the default (value 0). The message itself keeps the raw
// number, so encoding it again passes the number on unchanged.
template <typename E>
E readEnum(E value)
{
    return isDefinedEnumNumber(google::protobuf::GetEnumDescriptor<E>(), static_cast<int>(value)) ? value : E{};
}
