#pragma once

#include <QtCore/QString>

#include <optional>

// The digests of one file.
struct HashResult
{
    QString md5; // lower-case hexadecimal
    QString sha1;
    QString sha256;
    QString sha512;
    QString crc32; // 8 upper-case hexadecimal digits
    qint64 fileSize = 0;

    // "MD5", "SHA-1", "SHA-256", "SHA-512" or "CRC32" for the first value equal
    // to the input (case and surrounding white space ignored).
    std::optional<QString> getMatchedType(const QString &input) const;

    bool operator==(const HashResult &) const = default;
};
