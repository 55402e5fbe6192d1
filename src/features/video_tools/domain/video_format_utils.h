#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace video_tools {

// The text after the name's last ".", upper-cased; none when there is none
// or the only "." is the first character.
std::optional<QString> containerFormat(const QString &fileName);
// "2024-03-05 07:08:09".
QString formatModifiedTime(const QDateTime &time);

// How many first bytes isPlainlyNotVideo looks at.
inline constexpr int kVideoHeadBytes = 64;
// True when a file's first bytes say it is something else: text (no control
// bytes but white space) or a picture (JPEG, PNG, GIF, BMP, TIFF, WebP).
// Anything else may be a video; an empty head says nothing.
bool isPlainlyNotVideo(const QByteArray &head);

} // namespace video_tools
