/*
 * String and byte helpers for picked video files: format from the name, time as text, and a check
 * of the first bytes.
 */
#include "features/video_tools/domain/video_format_utils.h"

namespace video_tools {

std::optional<QString> containerFormat(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at either end gives none: ".mp4" and "clip." have no format, while "a.b.mkv" gives
    // "MKV".
    if (dot <= 0 || dot == fileName.size() - 1)
        return std::nullopt;
    return fileName.mid(dot + 1).toUpper();
}

QString formatModifiedTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isPlainlyNotVideo(const QByteArray &head)
{
    if (head.isEmpty())
        return false;
    const auto starts = [&head](const char *bytes, qsizetype size) {
        // The length is passed along because the TIFF marks hold a NUL, which would end a plain C
        // string too early.
        return head.size() >= size && head.startsWith(QByteArray::fromRawData(bytes, size));
    };
    if (starts("\xFF\xD8\xFF", 3) || starts("\x89PNG", 4) || starts("GIF8", 4) || starts("II*\0", 4)
        || starts("MM\0*", 4) || (starts("RIFF", 4) && head.size() >= 12 && head.mid(8, 4) == "WEBP"))
        return true;
    bool text = true;
    for (const char byte : head) {
        const uchar b = uchar(byte);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F) {
            text = false;
            break;
        }
    }
    // A BMP header holds sizes in binary, so "BM" text stays text.
    return text || (starts("BM", 2) && head.size() >= 14);
}

} // namespace video_tools
