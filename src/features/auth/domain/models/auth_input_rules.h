#pragma once

#include <QtCore/QString>

// The shortest password registration and reset accept, in UTF-16 code units.
inline constexpr int kMinPasswordLength = 8;

// One or more characters that are neither blank nor "@", an "@", the same,
// a dot, the same again: the whole text, nothing trimmed.
bool isValidAuthEmail(const QString &text);

// Where the auth-required page returns after a login: the trimmed location
// when it is a path of this application other than that page itself, else "/".
QString normalizedAuthReturnTo(const QString &returnTo);
