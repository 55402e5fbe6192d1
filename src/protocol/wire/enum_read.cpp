/*
 * Looks a number up in an enumeration's descriptor; a null descriptor defines none.
 */
#include "protocol/wire/enum_read.h"

#include <google/protobuf/descriptor.h>

bool isDefinedEnumNumber(const google::protobuf::EnumDescriptor *descriptor, int number)
{
    return descriptor && descriptor->FindValueByNumber(number) != nullptr;
}
