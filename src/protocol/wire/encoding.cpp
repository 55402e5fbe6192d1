/*
 * Serializes through a coded stream, because deterministic output is switched on there.
 */
#include "protocol/wire/encoding.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <string>

QByteArray encodeDeterministic(const google::protobuf::Message &message)
{
    std::string bytes;
    {
        // The inner scope ends both streams before bytes is read: the coded stream trims unused
        // buffer space when destroyed.
        google::protobuf::io::StringOutputStream output(&bytes);
        google::protobuf::io::CodedOutputStream coded(&output);
        coded.SetSerializationDeterministic(true);
        message.SerializeToCodedStream(&coded);
    }
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
