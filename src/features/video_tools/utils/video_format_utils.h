#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace video_tools {

// "1023 B", "1.5 KB", "5.0 MB", "1.00 GB": units of 1,024, halves away from zero.
QString formatFileSize(qint64 bytes);
// The text after the name's last ".", upper-cased; none when there is none
// or the only "." is the first character.
std::optional<QString> containerFormat(const QString &fileName);
// "2024-03-05 07:08:09".
QString formatModifiedTime(const QDateTime &time);

} // namespace video_tools
