#pragma once

#include <QtCore/QString>

#include <exception>

// Rewrites a log message so it carries no credential, private key or user path,
// and cuts it at 2,048 UTF-16 code units. Total; redacting twice changes nothing.
QString sanitizeLogText(const QString &text);

// Only the credential rules of sanitizeLogText: private keys, Bearer and Basic
// credentials, secret key-value pairs, known key prefixes and JWTs. Paths,
// control characters and the length stay as they are.
QString redactCredentials(const QString &text);

// A harmless type name for an error object: the demangled name when it is 1 to
// 160 characters out of letters, digits, "_", "<", ">", ".", "," and space,
// else "UnknownError". The error's own text is never used.
QString safeLogErrorType(const std::exception &error);
QString safeLogErrorType(const std::exception_ptr &error);
QString safeLogErrorTypeName(const QString &typeName);

// Routes qDebug output into the log at debug level as "[debugPrint] " plus the
// redacted text. Only the first call installs the handler.
void installSafeDebugPrint();
