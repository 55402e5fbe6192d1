/*
 * Implements the application's exception types and turns held exceptions into text. The functions
 * taking an exception_ptr rethrow it to learn its type, and give an empty string for a null one.
 */
#include "base/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

FileSystemError::FileSystemError(QString message, QString path, int osError)
    : AppException(std::move(message))
    , m_path(std::move(path))
    , m_osError(osError)
{
}

namespace {

QString demangle(const char *mangled)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free as the deleter. If it fails, the mangled
    // name is used.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

} // namespace

QString exceptionTypeName(const std::exception &error)
{
    return demangle(typeid(error).name());
}

QString exceptionTypeName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionTypeName(e);
    } catch (...) {
        // Covers thrown values outside std::exception, such as an int; the type is available only
        // inside the handler.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QString();
    }
}

QString exceptionMessage(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

QString exceptionTextForm(const std::exception_ptr &error)
{
    if (!exceptionAs<std::exception>(error))
        return {};
    const QString label = exceptionAs<StateError>(error) ? QStringLiteral("Bad state: ")
                                                         : QStringLiteral("Exception: ");
    return label + exceptionMessage(error);
}

// Removes one label only: "Exception: Exception: x" without "Exception:" becomes "Exception: x".
QString withoutLeadingLabel(const QString &text, QStringView label)
{
    if (!text.startsWith(label))
        return text;
    qsizetype at = label.size();
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return text.mid(at);
}
