#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <google/protobuf/repeated_ptr_field.h>

#include <string>

// Text as the wire carries it: UTF-8.
std::string toWire(const QString &text);
QString fromWire(const std::string &text);

// True when the text is empty after trimming white space.
bool isBlank(const QString &text);

void appendWire(google::protobuf::RepeatedPtrField<std::string> *target, const QStringList &values);

// Ids trimmed, empty ones dropped, duplicates removed keeping the first.
QStringList normalizedIds(const QStringList &ids);

// Throws ArgumentError with the message unless the condition holds.
void requireArgument(bool condition, const char *message);

// A fresh random (version 4) UUID without braces.
QString freshRequestId();
