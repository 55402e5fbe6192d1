#pragma once

#include <QtCore/QSettings>

// The settings file format of the application's own stores: the INI syntax
// QSettings writes, read by a reader of our own. Qt's INI reader hands every
// "@Variant(…)" value to QDataStream, which trusts the sizes it reads; a
// few bytes in a damaged file then ask for gigabytes. This reader gives
// strings, string lists, byte arrays and nothing else: a value the stores
// never write ("@Variant(…)", "@Rect(…)", …) reads as a SettingsUnreadValue,
// which the stores treat as absent and the writer gives back as it was. The
// file name ends in ".conf", so the default place is the same file as before.
QSettings::Format settingsFileFormat();

// A typed value the reader does not decode, with the bytes the file held
// after "=", so rewriting the file keeps the line byte for byte.
struct SettingsUnreadValue
{
    QByteArray raw;
    bool operator==(const SettingsUnreadValue &) const = default;
};
Q_DECLARE_METATYPE(SettingsUnreadValue)

// The two halves, for tests: what a file holds, and the file for a map. As
// Qt's INI reader, the reader keeps every line it can read and skips the
// others (QSettings drops the whole map when a reader fails); it fails only
// for a file above its budget (64 MiB).
bool readSettingsFile(QIODevice &device, QSettings::SettingsMap &map);
bool writeSettingsFile(QIODevice &device, const QSettings::SettingsMap &map);
