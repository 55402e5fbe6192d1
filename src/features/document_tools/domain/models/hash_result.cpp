/*
 * Finds which digest of a file a typed value equals, by comparing it with the stored ones in a
 * fixed order and returning the first match's label.
 */
#include "features/document_tools/domain/models/hash_result.h"

#include <array>
#include <utility>

std::optional<QString> HashResult::getMatchedType(const QString &input) const
{
    const QString wanted = input.toLower().trimmed();
    const std::array<std::pair<const char *, const QString *>, 5> candidates{{
        {"MD5", &md5},
        {"SHA-1", &sha1},
        {"SHA-256", &sha256},
        {"SHA-512", &sha512},
        {"CRC32", &crc32},
    }};
    for (const auto &[label, value] : candidates) {
        // The stored value is lowered too, because crc32 is kept in upper case.
        if (wanted == value->toLower())
            return QString::fromLatin1(label);
    }
    return std::nullopt;
}
