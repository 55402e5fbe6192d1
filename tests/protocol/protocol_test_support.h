#pragma once

#include "base/errors.h"

#include <google/protobuf/message.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

// The wire bytes of a message.
inline QByteArray encodedBytes(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

// The message of the application error fn throws, or an empty string.
inline QString appErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}
