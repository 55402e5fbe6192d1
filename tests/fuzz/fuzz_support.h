#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QTemporaryFile>

#include <optional>
#include <stdexcept>

// What the fuzz targets share.
namespace Fuzz {

QByteArray copyOf(QByteArrayView bytes);
// Strict UTF-8 or nothing, as the application's readers take text.
std::optional<QString> utf8Text(QByteArrayView bytes);

// A property of a parser that did not hold: never an AppException, so both
// libFuzzer and the corpus replay report it.
class PropertyViolation final : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};
// Throws PropertyViolation naming the property unless it holds.
void require(bool holds, const char *property);

// Path-based services read the bytes from a file of their own.
class FileOf final
{
public:
    explicit FileOf(QByteArrayView bytes, const char *suffix);
    QString path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

} // namespace Fuzz
