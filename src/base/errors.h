#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

// Base of the application's own exceptions: a user-facing or log-safe message.
class AppException : public std::exception
{
public:
    explicit AppException(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A caller passed a value the operation cannot accept.
class ArgumentError : public AppException
{
public:
    using AppException::AppException;
};

// A number lies outside the range the operation accepts; the message names it and the bounds.
class RangeError : public ArgumentError
{
public:
    using ArgumentError::ArgumentError;
};

// An invariant does not hold (the operation cannot go on in this state).
class StateError : public AppException
{
public:
    using AppException::AppException;
};

// A file-system call failed; path names the entry it was about.
class FileSystemError : public AppException
{
public:
    FileSystemError(QString message, QString path, int osError = 0);

    const QString &path() const noexcept { return m_path; }
    int osError() const noexcept { return m_osError; }

private:
    QString m_path;
    int m_osError = 0;
};

// The run-time type name of an exception (demangled), for logs and tests.
QString exceptionTypeName(const std::exception &error);
QString exceptionTypeName(const std::exception_ptr &error);

// The failure held by error when it is an E (or derives from one), else
// nullptr. The object lives as long as error holds it.
template <typename E>
const E *exceptionAs(const std::exception_ptr &error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

// The failure's own message, as its thrower wrote it: an AppException's
// message, another exception's what(); empty for anything else. The rule
// of the tools whose failures already read as the user's sentence.
QString exceptionMessage(const std::exception_ptr &error);
// The text form of an error as its owner prints it: "Bad state: " and the
// message for a StateError, "Exception: " and the message (or what()) for any
// other exception, empty for anything else.
QString exceptionTextForm(const std::exception_ptr &error);
// The text without one leading label (compared exactly) and the white space after it.
QString withoutLeadingLabel(const QString &text, QStringView label);

// Bytes or text do not have the form the operation needs.
class FormatError : public AppException
{
public:
    using AppException::AppException;
};

// The operation does not exist for this kind of input.
class UnsupportedOperationError : public AppException
{
public:
    using AppException::AppException;
};
