#pragma once

#include <QtCore/QString>

#include <initializer_list>

// The text form of an enumeration value (each enum has an enumName overload): "Type.value" (logs and state errors
// show it). A value outside the name list prints its number.
QString qualifiedEnumText(const char *type, std::initializer_list<const char *> names, int value);
