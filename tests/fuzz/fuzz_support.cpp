/*
 * Turns the fuzzer's raw bytes into what parsers take, text or a file on disk that lives as long
 * as its FileOf, and turns a broken property into an exception.
 */
#include "fuzz/fuzz_support.h"

#include "fuzz/fuzz_targets.h"

#include <QtCore/QDir>
#include <QtCore/QStringDecoder>

#include <cstring>

namespace Fuzz {

QByteArray copyOf(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size());
}

std::optional<QString> utf8Text(QByteArrayView bytes)
{
    // Stateless makes a character cut off at the end an error, not a remainder kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

const Target *find(const std::vector<Target> &group, const char *name)
{
    for (const Target &target : group) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

void require(bool holds, const char *property)
{
    if (!holds)
        throw PropertyViolation(property);
}

FileOf::FileOf(QByteArrayView bytes, const char *suffix)
    : m_file(QDir::temp().filePath(QStringLiteral("fuzz_XXXXXX.") + QString::fromLatin1(suffix)))
{
    if (!m_file.open() || m_file.write(bytes.data(), bytes.size()) != bytes.size())
        qFatal("cannot write the input file");
    // Readers open the path themselves and would miss bytes still in this object's buffer.
    m_file.flush();
}

} // namespace Fuzz
