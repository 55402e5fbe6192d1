/*
 * Turns facts about a video file, such as its size, name and first bytes, into display text and
 * one yes-or-no guess. The functions keep no state and open no file: the caller passes in what it
 * has read. Only formatFileSize leans on another one, scaled, for its rounding.
 */
#include "features/video_tools/utils/video_format_utils.h"

namespace video_tools {

namespace {

// bytes / unit with the given decimals, rounded half away from zero in integers.
QString scaled(qint64 bytes, qint64 unit, int decimals, const char *name)
{
    const qint64 factor = decimals == 2 ? 100 : 10;
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    // Whole and rest are scaled apart, so bytes * factor is never formed. For 1,536 bytes in KB:
    // whole 1, rest 512, parts 10 + 11264 / 2048 = 15, shown as "1.5 KB".
    const qint64 parts = whole * factor + (rest * factor * 2 + unit) / (2 * unit);
    return QStringLiteral("%1.%2 %3")
        .arg(parts / factor)
        .arg(parts % factor, decimals, 10, QLatin1Char('0'))
        .arg(QLatin1String(name));
}

} // namespace

QString formatFileSize(qint64 bytes)
{
    static constexpr qint64 kib = 1024;
    static constexpr qint64 mib = kib * 1024;
    static constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < mib)
        return scaled(bytes, kib, 1, "KB");
    if (bytes < gib)
        return scaled(bytes, mib, 1, "MB");
    return scaled(bytes, gib, 2, "GB");
}

std::optional<QString> containerFormat(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name ending in a dot gives none too; "a.tar.gz" gives "GZ".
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
    // The size is passed along because some signatures hold a zero byte, which would end a plain C
    // string early.
    const auto starts = [&head](const char *bytes, qsizetype size) {
        return head.size() >= size && head.startsWith(QByteArray::fromRawData(bytes, size));
    };
    // RIFF alone decides nothing, since AVI files start with it too; WEBP at byte 8 does.
    if (starts("\xFF\xD8\xFF", 3) || starts("\x89PNG", 4) || starts("GIF8", 4) || starts("II*\0", 4)
        || starts("MM\0*", 4)
        || (starts("RIFF", 4) && head.size() >= 12 && head.mid(8, 4) == "WEBP"))
        return true;
    bool text = true;
    for (const char byte : head) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // bytes without this cast.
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
