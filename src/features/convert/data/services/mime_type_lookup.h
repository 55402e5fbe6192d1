#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// Our own MIME type lookup by header bytes, then by file extension. Its
// answers are shown to the user and decide the detection, so it never asks
// the system's database, whose answers differ between machines.
class MimeTypeLookup final
{
public:
    MimeTypeLookup() = delete;

    // The first signature the header matches, else the type of the text
    // after the path's last dot (lower-cased), else none.
    static std::optional<QString> lookup(const QString &path, const QByteArray &header);
    static std::optional<QString> bySignature(const QByteArray &header);
    // extension: without the dot, any letter case.
    static std::optional<QString> byExtension(const QString &extension);
};
